#pragma once
// Helpers shared by the platform/ui sources (not for the form code): text and colour conversion,
// the font mapping, and the scope that makes a Qt event the outermost handler call.
#include <QColor>
#include <QFont>
#include <QString>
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

// A family that exists here for a font name of the form library (Tahoma and the Windows Japanese UI
// fonts are not installed: they map to a sans-serif face that renders Japanese).
QString mappedFontFamily(const std::string& name);
// Pixel size for a font height in the form library's convention (negative = character pixels).
int fontPixelSize(int height);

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
