#pragma once
// Helpers shared by the platform/ui sources (not for the form code): text and colour conversion,
// the font mapping, and the scope that makes a Qt event the outermost handler call.
#include <QColor>
#include <QFont>
#include <QWidget>
#include <QString>
#include <QStringList>
#include <string>

#include "platform/core/colors.h"

inline QString toQ(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string fromQ(const QString& s) { return s.toUtf8().toStdString(); }

inline QColor toQColor(TColor c)
{
    const TColor rgb = ColorToRGB(c);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}
inline TColor fromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// The families to draw a font name of the form library with, in the order Qt tries them per character:
// the named face when it is installed (Tahoma comes from Wine's metric-compatible font, see
// RegisterMetricFonts), then a Japanese face for the glyphs it lacks. A name not installed here maps to
// the Japanese face alone, which has Latin glyphs too.
QStringList mappedFontFamilies(const std::string& name);
// Makes the fonts of Debian's fonts-wine package (Tahoma's metrics) known to Qt when the system does not
// list them; their folder is not one that fontconfig searches. Needs the QGuiApplication; harmless when
// the package is missing (the Japanese face then draws everything).
void RegisterMetricFonts();
// Pixel size for a font height in the form library's convention (negative = character pixels).
int fontPixelSize(int height);

// The window that owns a modal window or message box about to open: the active window, else the modal
// window being shown, else the application's main form while it is shown; never self; null when none.
QWidget* OwnerWindow(const QWidget* self = nullptr);

// While alive, handler calls count as outermost again: used around Qt events and nested event loops,
// so that no exception ever travels through Qt.
class OutermostScope {
public:
    OutermostScope();
    ~OutermostScope();
    OutermostScope(const OutermostScope&) = delete;
    OutermostScope& operator=(const OutermostScope&) = delete;

private:
    int saved_;
};
