#pragma once
// Whether every caption, text and list item of a window fits its control at the control's present size,
// measured with the control's own font (QFontMetrics / QFontMetricsF). Any window of the program can be
// checked: TextsThatDoNotFit(form) walks all its controls, hidden ones too.
//
// The room a text has, by kind of control:
// - label with a fixed size: its width and height. Label that follows its text (auto size): from its left
//   edge to the nearest control of the same parent that starts to its right on the same rows, else to the
//   parent's right edge; whatever lies there would cover the text or be covered by it.
// - push button: the style's contents rectangle (inside the button's frame).
// - check box, radio button, each item of a radio group: the style's text rectangle, right of the
//   indicator and its spacing. Radio group title: from where the style puts it to the group's right edge.
// - list (combo box) and edit: the line edit's text area, its width less its 2-pixel margins and text
//   margins. A line edit shifts its text to the left as soon as the text's advance, rounded, plus the
//   one-pixel cursor does not fit there ("±100mV" then shows as ":100mV"), so that is what it needs.
// For the others a text needs its ink: from where it starts to its last drawn pixel (the blank after the
// last stroke may overhang the edge unseen).
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"

namespace viewer_test {

struct Misfit {
    std::string where;  // kind and place of the control
    std::string text;
    int needed;  // pixels
    int room;    // pixels
};

namespace text_fit_detail {

inline std::vector<QString> Lines(const std::string& text)
{
    std::vector<QString> lines;
    for (const QString& line : QString::fromStdString(text).split(QLatin1Char('\n'))) lines.push_back(line);
    return lines;
}

// Width of the ink of one line drawn from x = 0: up to its last pixel that is not blank. The advance of
// the last character includes the blank after its last stroke, and per-character metrics are rounded to
// whole pixels, so the line is drawn in the font and its columns are looked at.
inline int InkWidth(const QFont& font, const QString& line)
{
    QString text = line;
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    if (text.isEmpty())
        return 0;
    const QFontMetrics fm(font);
    const int pad = fm.height();
    QImage image(fm.horizontalAdvance(text) + 2 * pad, 3 * pad, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(pad, pad + fm.ascent(), text);
    }
    for (int x = image.width() - 1; x >= 0; --x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) < 255)
                return x - pad + 1;
        }
    }
    return 0;
}

// What a line edit needs so as not to shift its text: the advance rounded, plus the cursor.
inline int LineEditNeed(const QFont& font, const QString& line)
{
    return QFontMetrics(font).horizontalAdvance(line) + 1;
}

// The text area of a line edit: inside its frame, its fixed 2-pixel margins and its text margins.
inline int LineEditRoom(const QLineEdit* e)
{
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QRect contents = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
    const QMargins margins = e->textMargins();
    return contents.width() - 2 * 2 - margins.left() - margins.right();
}

inline int ButtonTextRoom(const QAbstractButton* b, QStyle::SubElement element)
{
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.rect = b->rect();
    opt.text = b->text();
    return b->style()->subElementRect(element, &opt, b).width();
}

inline std::string Where(const TControl& c, const char* kind)
{
    std::ostringstream out;
    out << kind;
    if (!c.name().empty())
        out << " " << c.name();
    out << " at " << c.left() << "," << c.top() << " (" << c.width() << " x " << c.height() << ")";
    return out.str();
}

// Room of a label that follows its text: up to the nearest sibling that starts to its right on its rows.
inline int AutoLabelRoom(const TLabel& label)
{
    const TWinControl* parent = label.parent();
    int right = parent ? parent->clientWidth() : label.left() + label.width();
    if (!parent)
        return right - label.left();
    const int top = label.top();
    const int bottom = label.top() + std::max(label.height(), 1);
    for (int i = 0; i < parent->ControlCount(); ++i) {
        const TControl* other = parent->Controls(i);
        if (other == &label || other->left() <= label.left())
            continue;
        if (other->top() < bottom && other->top() + std::max(other->height(), 1) > top)
            right = std::min(right, other->left());
    }
    return right - label.left();
}

inline void Check(std::vector<Misfit>& out, const std::string& where, const QString& text, int needed, int room)
{
    if (!text.isEmpty() && needed > room)
        out.push_back({where, text.toStdString(), needed, room});
}

inline void CheckControl(const TControl& c, std::vector<Misfit>& out)
{
    const QWidget* w = c.widget();
    const QFont font = w->font();
    if (const auto* label = dynamic_cast<const TLabel*>(&c)) {
        if (label->caption().empty())
            return;
        const std::string where = Where(c, label->autoSize() ? "auto-size label" : "label");
        const int room = label->autoSize() ? AutoLabelRoom(*label) : c.width();
        for (const QString& line : Lines(label->caption())) Check(out, where, line, InkWidth(font, line), room);
        if (!label->autoSize()) {
            const QRect all = QFontMetrics(font).boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop,
                                                              QString::fromStdString(label->caption()));
            Check(out, where + " (height)", QString::fromStdString(label->caption()), all.height(), c.height());
        }
        return;
    }
    if (const auto* box = qobject_cast<const QCheckBox*>(w)) {
        for (const QString& line : Lines(box->text().toStdString()))
            Check(out, Where(c, "check box"), line, InkWidth(font, line),
                  ButtonTextRoom(box, QStyle::SE_CheckBoxContents));
        return;
    }
    if (const auto* radio = qobject_cast<const QRadioButton*>(w)) {
        for (const QString& line : Lines(radio->text().toStdString()))
            Check(out, Where(c, "radio button"), line, InkWidth(font, line),
                  ButtonTextRoom(radio, QStyle::SE_RadioButtonContents));
        return;
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
        for (const QString& line : Lines(button->text().toStdString()))
            Check(out, Where(c, "button"), line, InkWidth(font, line),
                  ButtonTextRoom(button, QStyle::SE_PushButtonContents));
        return;
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(w)) {
        const std::string where = Where(c, "radio group");
        if (!group->title().isEmpty()) {
            QStyleOptionGroupBox opt;
            opt.initFrom(group);
            opt.rect = group->rect();
            opt.text = group->title();
            opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            const QRect title =
                group->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, group);
            QFont bold = font;  // the heavier of the faces the styles draw titles in
            bold.setBold(true);
            Check(out, where + " title", group->title(), InkWidth(bold, group->title()), group->width() - title.left());
        }
        for (const QRadioButton* item : group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
            Check(out, where + " item", item->text(), InkWidth(item->font(), item->text()),
                  ButtonTextRoom(item, QStyle::SE_RadioButtonContents));
        return;
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
        // The line edit takes the style's edit field when the list is laid out (not before it is shown).
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.rect = combo->rect();
        opt.editable = combo->isEditable();
        opt.subControls = QStyle::SC_All;
        const QRect field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
        const QLineEdit* edit = combo->lineEdit();
        const QMargins margins = edit ? edit->textMargins() : QMargins();
        const int room = field.width() - 2 * 2 - margins.left() - margins.right();
        const QFont itemFont = edit ? edit->font() : font;
        const auto* list = dynamic_cast<const TComboBox*>(&c);
        std::vector<std::string> texts = list ? list->items() : std::vector<std::string>{};
        if (list)
            texts.push_back(list->text());
        for (const std::string& s : texts) {
            const QString text = QString::fromStdString(s);
            Check(out, Where(c, "list"), text, text.isEmpty() ? 0 : LineEditNeed(itemFont, text), room);
        }
        return;
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
        if (!edit->text().isEmpty())
            Check(out, Where(c, "edit"), edit->text(), LineEditNeed(font, edit->text()), LineEditRoom(edit));
        return;
    }
    if (const auto* panel = dynamic_cast<const TPanel*>(&c)) {
        for (const QString& line : Lines(panel->caption()))
            Check(out, Where(c, "panel"), line, InkWidth(font, line), c.width() - 4);
    }
}

inline void Walk(const TWinControl& parent, std::vector<Misfit>& out)
{
    for (int i = 0; i < parent.ControlCount(); ++i) {
        const TControl* c = parent.Controls(i);
        CheckControl(*c, out);
        if (const auto* holder = dynamic_cast<const TWinControl*>(c))
            Walk(*holder, out);
    }
}

}  // namespace text_fit_detail

// Every text of the window's controls that does not fit (see above); empty when all fit.
inline std::vector<Misfit> TextsThatDoNotFit(const TWinControl& window)
{
    std::vector<Misfit> out;
    text_fit_detail::Walk(window, out);
    return out;
}

// One line per misfit, for a test's failure message.
inline std::string Describe(const std::vector<Misfit>& misfits)
{
    std::ostringstream out;
    for (const Misfit& m : misfits)
        out << m.where << ": \"" << m.text << "\" needs " << m.needed << " px, has " << m.room << " px\n";
    return out.str();
}

}  // namespace viewer_test
