/*
 * Qt-backed controls in the style of a form library. TControl owns one QWidget and deletes it;
 * TWinControl also owns its child controls, which place their widgets in its clientWidget. TForm
 * is a top-level window whose controls sit in a scroll area's content widget. Events reach user
 * handlers through dispatch or callOutermost: with an Application the call goes to it, and without
 * one a std::exception is printed to stderr. Non-windowed ("graphic") controls are kept stacked
 * below their windowed siblings. Modal showing, file and folder dialogs are answered by
 * Application's responders when it has them, and by a local QEventLoop or a Qt dialog otherwise.
 */
#include "platform/ui/Controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QProxyStyle>
#include <QStyleOptionComplex>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <cstdio>

#include "platform/core/exceptions.h"
#include "platform/ui/Application.h"
#include "platform/ui/QtBridge.h"

namespace {
// Runs a notify handler for sender. An empty handler does nothing. With an Application the call
// and its error handling are left to Application->Dispatch. Without one, a std::exception from the
// handler is printed and does not pass on into the Qt signal that started it. Exceptions of other
// types are not caught here.
void dispatch(const TNotifyEvent& handler, TObject* sender)
{
    if (!handler)
        return;
    if (Application) {
        Application->Dispatch(handler, sender);
        return;
    }
    try {
        handler(sender);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
}

// Runs fn with an OutermostScope held for the whole call, whether Application or this function
// runs it. Without an Application, std::exception is caught and printed, as in dispatch.
void callOutermost(const std::function<void()>& fn)
{
    OutermostScope scope;
    if (Application) {
        Application->Call(fn);
        return;
    }
    try {
        fn();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
}

// The search starts at c itself, so a TForm passed in is its own form. Returns null when neither c
// nor any parent is a form.
TForm* parentForm(TControl* c)
{
    for (TControl* p = c; p; p = p->parent()) {
        if (auto* f = dynamic_cast<TForm*>(p))
            return f;
    }
    return nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// TStrings

int TStrings::Add(const std::string& s)
{
    items_.push_back(s);
    changed();
    // The index is read after OnChange has run.
    return Count() - 1;
}

void TStrings::Insert(int index, const std::string& s)
{
    // index == Count() is allowed and appends.
    if (index < 0 || index > Count())
        throw EListError::OutOfBounds(index);
    items_.insert(items_.begin() + index, s);
    changed();
}

void TStrings::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw EListError::OutOfBounds(index);
    items_.erase(items_.begin() + index);
    changed();
}

void TStrings::Clear()
{
    items_.clear();
    changed();
}

// Goes through operator[], so it has the same bounds check and throws EListError the same way.
std::string TStrings::Strings(int index) const { return (*this)[index]; }

void TStrings::setStrings(int index, const std::string& s)
{
    if (index < 0 || index >= Count())
        throw EListError::OutOfBounds(index);
    items_[static_cast<size_t>(index)] = s;
    changed();
}

const std::string& TStrings::operator[](int index) const
{
    if (index < 0 || index >= Count())
        throw EListError::OutOfBounds(index);
    return items_[static_cast<size_t>(index)];
}

int TStrings::IndexOf(const std::string& s) const
{
    const auto it = std::find(items_.begin(), items_.end(), s);
    // The first equal string wins; -1 when there is none.
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TStrings::Assign(const std::vector<std::string>& items)
{
    items_ = items;
    changed();
}

// Every mutating member ends here, so OnChange sees the list already changed.
void TStrings::changed()
{
    if (OnChange)
        OnChange();
}

// ---------------------------------------------------------------------------------------------
// TControl, TWinControl

TControl::TControl(TWinControl* parent, QWidget* widget) : widget_(widget), parent_(parent)
{
    // A control without a parent (a form) keeps its widget as a top-level window. Otherwise the
    // widget goes into the parent's clientWidget (for a form, the scroll content) and the control
    // joins children_, which the parent's destructor deletes.
    if (parent_) {
        widget_->setParent(parent_->clientWidget());
        parent_->children_.push_back(this);
        // A windowed control is opaque: what is drawn on its parent below it never shows through.
        widget_->setAutoFillBackground(true);
        widget_->show();  // shown with its parent unless hidden later
    }
}

TControl::~TControl()
{
    // Leaving the parent's list is what lets TWinControl's destructor loop end.
    if (parent_) {
        auto& list = parent_->children_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    if (widget_) {
        // Signals are blocked and connections dropped before the delete. Slots capture this, and
        // none of them may run while the widget is being torn down under a half-destroyed control.
        widget_->blockSignals(true);
        QObject::disconnect(widget_, nullptr, nullptr, nullptr);
        delete widget_;
    }
}

int TControl::left() const { return widget_->x(); }
int TControl::top() const { return widget_->y(); }
int TControl::width() const { return widget_->width(); }
int TControl::height() const { return widget_->height(); }

void TControl::setLeft(int v) { setBounds(v, top(), width(), height()); }
void TControl::setTop(int v) { setBounds(left(), v, width(), height()); }
void TControl::setWidth(int v) { setBounds(left(), top(), v, height()); }
void TControl::setHeight(int v) { setBounds(left(), top(), width(), v); }

// Negative sizes become 0. boundsChanged lets a subclass react (TRadioGroup arranges its buttons).
// A control placed directly on a form also updates the form's scroll extent.
void TControl::setBounds(int l, int t, int w, int h)
{
    widget_->setGeometry(l, t, std::max(0, w), std::max(0, h));
    boundsChanged();
    if (auto* form = dynamic_cast<TForm*>(parent_))
        form->updateScrollArea();
}

int TControl::clientWidth() const { return width(); }
int TControl::clientHeight() const { return height(); }

// isHidden is the widget's own flag, so a control counts as visible while its parent is hidden.
bool TControl::visible() const { return !widget_->isHidden(); }

void TControl::setVisible(bool v)
{
    widget_->setVisible(v);
    if (auto* form = dynamic_cast<TForm*>(parent_))
        form->updateScrollArea();
}

// The control's own flag, whatever its parent's state.
bool TControl::enabled() const { return !widget_->testAttribute(Qt::WA_ForceDisabled); }

void TControl::setEnabled(bool v) { widget_->setEnabled(v); }

// A height set through setFontHeight is returned as stored. Otherwise it is derived from the
// widget's font as a negative pixel count: from points at 96 per inch, rounded, so 8 pt gives
// -(10.67 + 0.5) truncated = -11.
int TControl::fontHeight() const
{
    if (fontHeight_ != 0)
        return fontHeight_;
    const QFont f = widget_->font();
    return f.pixelSize() > 0 ? -f.pixelSize() : -static_cast<int>(f.pointSizeF() * 96 / 72 + 0.5);
}

void TControl::setFontHeight(int h)
{
    fontHeight_ = h;
    QFont f = widget_->font();
    f.setPixelSize(fontPixelSize(h));
    widget_->setFont(f);
}

std::string TControl::fontName() const { return fromQ(widget_->font().family()); }

void TControl::setFontName(const std::string& name)
{
    QFont f = widget_->font();
    f.setFamilies(mappedFontFamilies(name));
    widget_->setFont(f);
}

bool TControl::fontBold() const { return widget_->font().bold(); }

void TControl::setFontBold(bool on)
{
    QFont f = widget_->font();
    f.setBold(on);
    widget_->setFont(f);
}

TColor TControl::fontColor() const { return fromQColor(widget_->palette().color(QPalette::WindowText)); }

// Three roles are set so that the text of labels (WindowText), buttons (ButtonText) and edits and
// lists (Text) all take the colour.
void TControl::setFontColor(TColor c)
{
    QPalette p = widget_->palette();
    const QColor q = toQColor(c);
    p.setColor(QPalette::WindowText, q);
    p.setColor(QPalette::ButtonText, q);
    p.setColor(QPalette::Text, q);
    widget_->setPalette(p);
}

void TControl::setColor(TColor c)
{
    color_ = c;
    QPalette p = widget_->palette();
    const QColor q = toQColor(c);
    p.setColor(QPalette::Window, q);
    p.setColor(QPalette::Base, q);
    p.setColor(QPalette::Button, q);
    widget_->setPalette(p);
    // A windowed control always fills its background. A graphic one fills it only for a colour
    // other than clBtnFace and clDefault, so by default it keeps showing its parent's background.
    widget_->setAutoFillBackground(!graphic_ || (c != clBtnFace && c != clDefault));
}

namespace {
// Set by makeGraphic and read by lowestWindowedSibling to tell the two stacking layers apart.
const char* const kGraphicProperty = "nonWindowedControl";

bool isGraphic(const QWidget* w) { return w->property(kGraphicProperty).toBool(); }

// The bottom of the windowed layer among w's siblings (in the stacking order that children() keeps);
// null when w has no windowed sibling.
QWidget* lowestWindowedSibling(const QWidget* w)
{
    const QWidget* parent = w->parentWidget();
    if (!parent)
        return nullptr;
    // Qt keeps children() back to front, so the first windowed sibling found is the lowest one.
    for (QObject* o : parent->children()) {
        auto* sibling = qobject_cast<QWidget*>(o);
        if (sibling && sibling != w && !sibling->isWindow() && !isGraphic(sibling))
            return sibling;
    }
    return nullptr;
}
}  // namespace

void TControl::makeGraphic()
{
    graphic_ = true;
    widget_->setProperty(kGraphicProperty, true);
    widget_->setAutoFillBackground(false);  // drawn on the parent's background
    // Puts the new graphic control above the other graphic controls but still under every windowed
    // sibling.
    BringToFront();
}

// A windowed control goes to the very top. A graphic one is raised and then dropped just under the
// lowest windowed sibling, so it tops the graphic layer without covering any windowed control.
void TControl::BringToFront()
{
    widget_->raise();
    if (!graphic_)
        return;
    if (QWidget* lowest = lowestWindowedSibling(widget_))
        widget_->stackUnder(lowest);
}

// A graphic control goes to the very bottom. A windowed one goes just under the lowest other
// windowed sibling, e.g. [g1, g2, W1, W2, w] becomes [g1, g2, w, W1, W2], so graphic controls stay
// below it. With no windowed sibling it is raised above all the graphic ones.
void TControl::SendToBack()
{
    if (graphic_) {
        widget_->lower();
        return;
    }
    if (QWidget* lowest = lowestWindowedSibling(widget_))
        widget_->stackUnder(lowest);
    else
        widget_->raise();
}
// repaint draws at once; Invalidate's update only schedules a paint.
void TControl::Repaint() { widget_->repaint(); }
void TControl::Invalidate() { widget_->update(); }

// grab renders the widget into a pixmap. False when the file cannot be written.
bool TControl::SaveToPng(const std::string& path) const { return widget_->grab().save(toQ(path), "PNG"); }

void TControl::fire(const TNotifyEvent& handler) { dispatch(handler, this); }

TWinControl::TWinControl(TWinControl* parent, QWidget* widget) : TControl(parent, widget) {}

TWinControl::~TWinControl()
{
    // Children first, while their widgets still live.
    while (!children_.empty()) delete children_.back();
}

// Where child widgets are placed; TForm returns its scroll content instead.
QWidget* TWinControl::clientWidget() const { return widget(); }

// ---------------------------------------------------------------------------------------------
// TForm

class TFormWindow : public QWidget {
public:
    // The scroll area has no layout holding it; resizeEvent keeps it covering the whole window.
    // The controls live in content.
    TFormWindow() : QWidget(nullptr, Qt::Window)
    {
        scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        // The content fills what the scroll bars leave visible and is never smaller than the controls'
        // extent (its minimum size): a bar appears only for the direction that does not fit.
        scroll->setWidgetResizable(true);
        content = new QWidget;
        scroll->setWidget(content);
    }
    TForm* form = nullptr;
    QScrollArea* scroll;
    QWidget* content;

protected:
    void showEvent(QShowEvent* e) override
    {
        QWidget::showEvent(e);
        // Only shows the program causes. A spontaneous show from the window system, such as
        // restoring from minimized, fires no OnShow. form is null once the TForm is gone.
        if (form && !e->spontaneous())
            form->windowShown();
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        // Keeps the scroll area covering the window, since no layout does.
        scroll->setGeometry(rect());
        if (form)
            form->windowResized();
    }
    void closeEvent(QCloseEvent* e) override
    {
        // The window's close box: the same as Close(). Without one, the window manager may still offer
        // a close of its own (a key, a menu, a button it draws anyway): refused.
        e->ignore();
        // Without biSystemMenu the request is refused silently; with it, Close decides through
        // OnClose whether the window goes.
        if (!form || !(form->borderIcons() & biSystemMenu))
            return;
        TForm* f = form;
        callOutermost([f] { f->Close(); });
    }
    void hideEvent(QHideEvent* e) override
    {
        QWidget::hideEvent(e);
        // Hiding a modal form from code quits its loop, so ShowModal returns; ShowModal then turns
        // a missing result into mrCancel.
        if (form && form->modalLoop_ && !e->spontaneous())
            static_cast<QEventLoop*>(form->modalLoop_)->quit();
    }
};

// No parent: the window is top-level. 640×480 until a client size is set, and an empty caption
// shows as a blank title.
TForm::TForm(TObject* Owner) : TWinControl(nullptr, new TFormWindow), owner_(Owner)
{
    window_ = static_cast<TFormWindow*>(widget());
    window_->form = this;
    content_ = window_->content;
    window_->resize(640, 480);
    applyWindowFlags();
    setCaption(std::string());
}

TForm::~TForm()
{
    // The components it owns go first; each one leaves the list as it goes.
    while (!components_.empty()) delete components_.back();
    // The window widget outlives this body until the base destructors delete it; a null form keeps
    // its events from calling into the dead form.
    window_->form = nullptr;
    if (Application && Application->MainForm() == this)
        Application->setMainForm(nullptr);
}

QWidget* TForm::clientWidget() const { return content_; }

void TForm::setCaption(const std::string& s)
{
    caption_ = s;
    // The window system shows the program's name in place of an empty title; a blank shows nothing.
    window_->setWindowTitle(s.empty() ? QStringLiteral(" ") : toQ(s));
}

void TForm::setClientWidth(int w) { setClientSize(w, window_->height()); }
void TForm::setClientHeight(int h) { setClientSize(window_->width(), h); }

// The design size is kept. Sizeable and borderless styles only resize, while the other styles fix
// the size so the user cannot change it. The whole window is the client area, as clientWidth
// shows.
void TForm::setClientSize(int w, int h)
{
    designWidth_ = w;
    designHeight_ = h;
    if (borderStyle_ == bsSizeable || borderStyle_ == bsSizeToolWin || borderStyle_ == bsNone)
        window_->resize(w, h);
    else
        window_->setFixedSize(w, h);
    updateScrollArea();
}

int TForm::clientWidth() const { return window_->width(); }
int TForm::clientHeight() const { return window_->height(); }

void TForm::setPosition(TPosition p)
{
    position_ = p;
    placed_ = false;
}

// While hidden, the requested state is reported. Once shown, the window system's actual state is.
TWindowState TForm::windowState() const
{
    if (!window_->isVisible())
        return state_;
    const Qt::WindowStates s = window_->windowState();
    if (s & Qt::WindowMinimized)
        return wsMinimized;
    if (s & Qt::WindowMaximized)
        return wsMaximized;
    return wsNormal;
}

void TForm::setWindowState(TWindowState s)
{
    state_ = s;
    // A hidden window only remembers the state; Show applies it.
    if (!window_->isVisible())
        return;
    if (s == wsMaximized)
        window_->showMaximized();
    else if (s == wsMinimized)
        window_->showMinimized();
    else
        window_->showNormal();
}

void TForm::setAutoScroll(bool on)
{
    autoScroll_ = on;
    updateScrollArea();
}

void TForm::setBorderStyle(TFormBorderStyle s)
{
    borderStyle_ = s;
    applyWindowFlags();
}

void TForm::setBorderIcons(TBorderIcons icons)
{
    borderIcons_ = icons;
    applyWindowFlags();
}

// CustomizeWindowHint makes only the hinted buttons appear. A dialog never gets minimize or
// maximize buttons, and the close button needs biSystemMenu. Qt hides a visible widget when its
// flags change, so it is shown again at the end.
void TForm::applyWindowFlags()
{
    const bool wasVisible = window_->isVisible();
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
    if (borderStyle_ == bsNone) {
        flags |= Qt::FramelessWindowHint;
    } else {
        flags |= Qt::WindowTitleHint;
        if (borderStyle_ == bsDialog)
            flags |= Qt::Dialog;
        if (borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin)
            flags |= Qt::Tool;
        if (borderIcons_ & biSystemMenu) {
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            if (borderStyle_ != bsDialog && (borderIcons_ & biMinimize))
                flags |= Qt::WindowMinimizeButtonHint;
            if (borderStyle_ != bsDialog && (borderIcons_ & biMaximize))
                flags |= Qt::WindowMaximizeButtonHint;
        }
    }
    window_->setWindowFlags(flags);
    const bool fixed = borderStyle_ == bsSingle || borderStyle_ == bsDialog || borderStyle_ == bsToolWindow;
    // Fixed styles freeze the current size; the other styles lift every limit.
    if (fixed) {
        window_->setFixedSize(window_->size());
    } else {
        window_->setMinimumSize(0, 0);
        window_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    if (wasVisible)
        window_->show();
}

// The content widget covers the window, so it takes the colour too; otherwise its old background
// would show over the window's.
void TForm::setColor(TColor c)
{
    TControl::setColor(c);
    QPalette p = content_->palette();
    p.setColor(QPalette::Window, toQColor(c));
    content_->setPalette(p);
    content_->setAutoFillBackground(true);
}

// With autoScroll the content's minimum size is the extent of its visible child widgets: a control
// at x 10 and 75 wide makes right 85. Without it the minimum is 0×0, so the content shrinks to the
// viewport and nothing scrolls.
void TForm::updateScrollArea()
{
    int right = 0;
    int bottom = 0;
    if (autoScroll_) {
        for (QObject* o : content_->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || w->isHidden())
                continue;
            right = std::max(right, w->x() + w->width());
            bottom = std::max(bottom, w->y() + w->height());
        }
    }
    window_->scroll->setHorizontalScrollBarPolicy(autoScroll_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    window_->scroll->setVerticalScrollBarPolicy(autoScroll_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // An unchanged extent skips the relayout that would otherwise follow every move.
    if (content_->minimumSize() == QSize(right, bottom))
        return;
    content_->setMinimumSize(right, bottom);
    // The scroll area sizes its content again on a layout request.
    QEvent relayout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(window_->scroll, &relayout);
}

// All four centre positions centre on the primary screen's available area. The frame size includes
// the title bar, which is only known once the window is shown; hence the second call from
// windowShown.
void TForm::placeOnScreen()
{
    // Centred each time the window is shown, as the form library does.
    if (state_ != wsNormal)
        return;
    if (position_ != poScreenCenter && position_ != poDesktopCenter && position_ != poMainFormCenter &&
        position_ != poOwnerFormCenter)
        return;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize frame = window_->frameGeometry().size();
    window_->move(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
}

void TForm::setVisible(bool v)
{
    if (v)
        Show();
    else
        Hide();
}

void TForm::Show()
{
    placeOnScreen();
    if (state_ == wsMaximized)
        window_->showMaximized();
    else if (state_ == wsMinimized)
        window_->showMinimized();
    else
        window_->show();
    // The raise is skipped on the offscreen platform.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        window_->raise();
}

void TForm::Hide() { window_->hide(); }

// Runs for each program-caused show, not just the first.
void TForm::windowShown()
{
    placeOnScreen();  // again, now that the frame is known
    updateScrollArea();
    TForm* self = this;
    callOutermost([self] {
        if (self->OnShow)
            self->OnShow(self);
    });
}

void TForm::windowResized()
{
    updateScrollArea();
    TForm* self = this;
    callOutermost([self] {
        if (self->OnResize)
            self->OnResize(self);
    });
}

bool TForm::runOnClose(TCloseAction& action)
{
    // caHide is the action when OnClose is missing or leaves it unchanged.
    action = caHide;
    if (!OnClose)
        return true;
    bool finished = false;
    TForm* self = this;
    auto run = [self, &action, &finished] {
        self->OnClose(self, action);
        finished = true;
    };
    if (Application)
        Application->Call(run);
    else
        run();
    // finished is set only after OnClose returns. If Application->Call catches an exception from
    // it, false is returned and the close is abandoned. Without an Application the exception
    // passes on.
    return finished;
}

bool TForm::closeRequested()
{
    TCloseAction action;
    // True only when OnClose ran to its end and did not answer caNone.
    return runOnClose(action) && action != caNone;
}

void TForm::Close()
{
    // A modal form's Close becomes an mrCancel result, which asks OnClose through setModalResult.
    if (modal_) {
        setModalResult(mrCancel);
        return;
    }
    TCloseAction action;
    if (!runOnClose(action) || action == caNone)
        return;
    // caMinimize minimizes; any other action that gets here hides.
    if (action == caMinimize)
        window_->showMinimized();
    else
        window_->hide();
    // Closing the main form ends the application.
    if (Application && Application->MainForm() == this)
        Application->Terminate();
}

void TForm::setModalResult(int r)
{
    // The result is always stored. It ends a modal showing only when the form is modal, the result
    // is not mrNone and the showing is not already done. modalDone_ keeps OnClose from being asked
    // twice.
    modalResult_ = r;
    if (!modal_ || r == mrNone || modalDone_)
        return;
    // OnClose refused: mrNone again, and the form stays up.
    if (!closeRequested()) {
        modalResult_ = mrNone;
        return;
    }
    modalDone_ = true;
    if (modalLoop_)
        static_cast<QEventLoop*>(modalLoop_)->quit();
}

int TForm::ShowModal()
{
    // A nested call while modal returns the current result without showing again.
    if (modal_)
        return modalResult_;
    modal_ = true;
    modalDone_ = false;
    modalResult_ = mrNone;
    struct Reset {
        TForm* f;
        // Runs on every return and on exceptions: the form leaves modal state, is hidden and is
        // made non-modal again.
        ~Reset()
        {
            f->modal_ = false;
            f->modalLoop_ = nullptr;
            f->window_->hide();
            f->window_->setWindowModality(Qt::NonModal);
        }
    } reset{this};

    takeOwnerWindow();
    if (Application && Application->modalResponder()) {
        Show();
        // The responder answers synchronously after Show. If a button or setModalResult already
        // ended the showing, that result stands; otherwise mrNone counts as mrCancel.
        const int answer = Application->modalResponder()(*this);
        if (!modalDone_) {
            modalResult_ = answer == mrNone ? mrCancel : answer;
            // A responder's answer ends the showing even when OnClose would keep the form open.
            closeRequested();
            modalDone_ = true;
        }
        return modalResult_;
    }

    // Application modality blocks input to every other window while the loop runs.
    window_->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    modalLoop_ = &loop;
    Show();
    // Show can already end the showing (an OnShow that sets a result), so the loop only starts
    // when it is still open. It ends through setModalResult or through hideEvent.
    if (!modalDone_) {
        OutermostScope scope;
        loop.exec();
    }
    if (!modalDone_ && modalResult_ == mrNone)
        modalResult_ = mrCancel;  // hidden some other way
    return modalResult_;
}

void TForm::takeOwnerWindow()
{
    QWidget* owner = OwnerWindow(window_);
    // winId creates the native window, so windowHandle is not null below.
    window_->winId();  // the native window that takes the owner
    if (QWindow* handle = window_->windowHandle())
        handle->setTransientParent(owner ? owner->windowHandle() : nullptr);
}

void TForm::DoCreate()
{
    TForm* self = this;
    callOutermost([self] {
        if (self->OnCreate)
            self->OnCreate(self);
    });
}

// ---------------------------------------------------------------------------------------------
// TLabel

namespace {
// A Qt widget that tells its control when its font changes (sizes and places depend on it).
template <class Base>
class FontWatchingWidget : public Base {
public:
    // Called on each QEvent::FontChange, which Qt also sends when an inherited font changes.
    std::function<void()> onFontChange;

protected:
    void changeEvent(QEvent* e) override
    {
        Base::changeEvent(e);
        if (e->type() == QEvent::FontChange && onFontChange)
            onFontChange();
    }
};

using LabelWidget = FontWatchingWidget<QLabel>;

// A static_cast: only valid for a widget made by TLabel.
LabelWidget* labelOf(QWidget* w) { return static_cast<LabelWidget*>(w); }
}  // namespace

TLabel::TLabel(TWinControl* parent) : TControl(parent, new LabelWidget)
{
    makeGraphic();
    auto* label = labelOf(widget());
    // Plain text, so a caption containing '<' is not read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setContentsMargins(0, 0, 0, 0);
    label->onFontChange = [this] { fit(); };
    fit();
}

void TLabel::setCaption(const std::string& s)
{
    caption_ = s;
    labelOf(widget())->setText(toQ(s));
    fit();
}

void TLabel::setAutoSize(bool on)
{
    autoSize_ = on;
    fit();
}

// The large rectangle lets multi-line text be measured unwrapped. The height is at least one line,
// so an empty caption keeps a line's height with width 0.
void TLabel::fit()
{
    if (!autoSize_)
        return;
    auto* label = labelOf(widget());
    const QFontMetrics fm(label->font());
    const QRect r = fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, label->text());
    label->resize(std::max(r.width(), 0), std::max(r.height(), fm.height()));
}

void TLabel::setTransparent(bool on)
{
    transparent_ = on;
    // A transparent label does not fill, so its parent's background shows through.
    widget()->setAutoFillBackground(!on);
}

void TLabel::setColor(TColor c)
{
    TControl::setColor(c);
    // A label given a colour becomes opaque so that the colour shows.
    setTransparent(false);
}

void TLabel::setFontHeight(int h)
{
    TControl::setFontHeight(h);
    fit();
}

void TLabel::setFontName(const std::string& name)
{
    TControl::setFontName(name);
    fit();
}

void TLabel::setWidth(int v)
{
    // An explicit size ends auto sizing; setAutoSize(true) turns it back on.
    autoSize_ = false;
    TControl::setWidth(v);
}

void TLabel::setHeight(int v)
{
    autoSize_ = false;
    TControl::setHeight(v);
}

void TLabel::setBounds(int l, int t, int w, int h)
{
    // Only a change of size ends auto sizing, so setLeft and setTop, which pass the current size,
    // keep it.
    if (w != width() || h != height())
        autoSize_ = false;
    TControl::setBounds(l, t, w, h);
}

// ---------------------------------------------------------------------------------------------
// Buttons

namespace {
// The form library's check boxes and radio buttons draw a 13-pixel mark with the text 3 pixels after it;
// its designed sizes count on that (a 52-pixel box holds "gamma" in Tahoma 8 pt). The desktop styles'
// larger marks and wider gaps would clip such texts.
class CompactIndicatorStyle : public QProxyStyle {
public:
    static constexpr int kIndicator = 13;
    static constexpr int kSpacing = 3;

    int pixelMetric(PixelMetric metric, const QStyleOption* opt, const QWidget* w) const override
    {
        switch (metric) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight: return kIndicator;
        case PM_CheckBoxLabelSpacing:
        case PM_RadioButtonLabelSpacing: return kSpacing;
        default: return QProxyStyle::pixelMetric(metric, opt, w);
        }
    }
};

QStyle* compactIndicatorStyle()
{
    // Lives as long as the program: widgets do not own their style.
    static QStyle* style = new CompactIndicatorStyle;
    return style;
}
}  // namespace

TButtonControl::TButtonControl(TWinControl* parent, QWidget* button) : TControl(parent, button)
{
    // Only check boxes and radio buttons get the compact marks; push buttons keep the desktop
    // style.
    if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
        button->setStyle(compactIndicatorStyle());
}

std::string TButtonControl::caption() const { return fromQ(static_cast<QAbstractButton*>(widget())->text()); }
void TButtonControl::setCaption(const std::string& s) { static_cast<QAbstractButton*>(widget())->setText(toQ(s)); }
bool TButtonControl::checked() const { return static_cast<QAbstractButton*>(widget())->isChecked(); }

// Returns whether the state changed. Signals are blocked, so toggled reaches no slot and no
// OnClick follows from it.
bool TButtonControl::setCheckedQuietly(bool on)
{
    auto* b = static_cast<QAbstractButton*>(widget());
    if (b->isChecked() == on)
        return false;
    const QSignalBlocker block(b);
    b->setChecked(on);
    return true;
}

TButton::TButton(TWinControl* parent) : TButton(parent, new QPushButton) {}

TButton::TButton(TWinControl* parent, QWidget* widget) : TButtonControl(parent, widget)
{
    // Default size 75×25.
    widget->resize(75, 25);
    connectClick();
}

void TButton::connectClick()
{
    auto* b = static_cast<QAbstractButton*>(widget());
    // With b as the context, the connection ends when the widget is destroyed.
    QObject::connect(b, &QAbstractButton::clicked, b, [this] { Click(); });
}

// OnClick runs first, then a non-zero modal result goes to the nearest form. On a form that is not
// modal, setModalResult only stores it.
void TButton::Click()
{
    fire(OnClick);
    if (modalResult_ != mrNone) {
        if (TForm* f = parentForm(this))
            f->setModalResult(modalResult_);
    }
}

// A plain push button, with TButton's size and click handling.
TBitBtn::TBitBtn(TWinControl* parent) : TButton(parent, new QPushButton) {}

namespace {
QWidget* flatButton()
{
    auto* b = new QToolButton;
    b->setAutoRaise(true);
    return b;
}
}  // namespace

// A flat tool button that is drawn on its parent's background like other graphic controls, 23×22.
TSpeedButton::TSpeedButton(TWinControl* parent) : TButton(parent, flatButton())
{
    makeGraphic();
    widget()->resize(23, 22);
}

// ---------------------------------------------------------------------------------------------
// Check box, radio button

TCheckBox::TCheckBox(TWinControl* parent) : TButtonControl(parent, new QCheckBox)
{
    auto* b = static_cast<QCheckBox*>(widget());
    b->resize(97, 17);
    // The user's click has toggled the box already.
    QObject::connect(b, &QCheckBox::clicked, b, [this] { fire(OnClick); });
}

// OnClick fires only when the state actually changes.
void TCheckBox::setChecked(bool on)
{
    if (setCheckedQuietly(on))
        fire(OnClick);
}

// Toggles, so OnClick always fires.
void TCheckBox::Click() { setChecked(!checked()); }

TRadioButton::TRadioButton(TWinControl* parent) : TButtonControl(parent, new QRadioButton)
{
    auto* b = static_cast<QRadioButton*>(widget());
    b->setAutoExclusive(false);  // we uncheck the siblings ourselves, without events
    b->resize(113, 17);
    QObject::connect(b, &QRadioButton::clicked, b, [this](bool nowChecked) {
        // Without auto exclusion, a click on the checked button unchecks it; the check is put back
        // with no OnClick.
        if (!nowChecked) {  // a click on the checked button leaves it checked
            setCheckedQuietly(true);
            return;
        }
        uncheckSiblings();
        fire(OnClick);
    });
}

void TRadioButton::setChecked(bool on)
{
    // Unchecking from code fires nothing and leaves the siblings alone.
    if (setCheckedQuietly(on) && on) {
        uncheckSiblings();
        fire(OnClick);
    }
}

void TRadioButton::Click() { setChecked(true); }

// Every TRadioButton with the same parent is unchecked quietly and gets no OnClick.
void TRadioButton::uncheckSiblings()
{
    if (!parent())
        return;
    for (int i = 0; i < parent()->ControlCount(); ++i) {
        auto* other = dynamic_cast<TRadioButton*>(parent()->Controls(i));
        if (other && other != this)
            other->setCheckedQuietly(false);
    }
}

// ---------------------------------------------------------------------------------------------
// TRadioGroup

namespace {
// The buttons' places depend on the caption's font height.
using GroupWidget = FontWatchingWidget<QGroupBox>;
}  // namespace

// A change of the items rebuilds the buttons; a font change re-places them.
TRadioGroup::TRadioGroup(TWinControl* parent) : TWinControl(parent, new GroupWidget)
{
    widget()->resize(185, 105);
    items_.OnChange = [this] { rebuild(); };
    static_cast<GroupWidget*>(widget())->onFontChange = [this] { arrange(); };
}

TRadioGroup::~TRadioGroup()
{
    // Cleared so that neither callback runs on a half-destroyed group while its members and widget
    // are torn down.
    items_.OnChange = nullptr;
    static_cast<GroupWidget*>(widget())->onFontChange = nullptr;
}

std::string TRadioGroup::caption() const { return fromQ(static_cast<QGroupBox*>(widget())->title()); }
void TRadioGroup::setCaption(const std::string& s) { static_cast<QGroupBox*>(widget())->setTitle(toQ(s)); }

void TRadioGroup::setColumns(int n)
{
    // 1 to 16 columns; 0 becomes 1, 20 becomes 16.
    columns_ = std::clamp(n, 1, 16);
    arrange();
}

void TRadioGroup::rebuild()
{
    // The buttons are plain QRadioButtons owned by the group widget, not TControls, so they are
    // not in children_ and are deleted here.
    for (QWidget* b : buttons_) delete b;
    buttons_.clear();
    for (int i = 0; i < items_.Count(); ++i) {
        auto* b = new QRadioButton(toQ(items_[i]), widget());
        b->setStyle(compactIndicatorStyle());
        b->setAutoExclusive(false);
        QObject::connect(b, &QRadioButton::clicked, b, [this, i] { ClickItem(i); });
        b->show();
        buttons_.push_back(b);
    }
    // An index past the new items becomes -1 without OnClick.
    if (itemIndex_ >= items_.Count())
        itemIndex_ = -1;
    arrange();
    showIndex();
}

// Buttons fill column by column below the caption. With 5 items in 2 columns, a 185×105 box and a
// 13-pixel font: perColumn 3, width (185 - 10) / 2 = 87, free 105 - 13 - 5 = 87, so each button is
// 29 high and the first row starts at 14. Item 3 starts column two at x 95. free is at least
// perColumn, so each button is at least 1 high.
void TRadioGroup::arrange()
{
    const int n = static_cast<int>(buttons_.size());
    if (n == 0)
        return;
    const int perColumn = (n + columns_ - 1) / columns_;
    const int textHeight = QFontMetrics(widget()->font()).height();
    const int buttonWidth = std::max(1, (width() - 10) / columns_);
    const int free = std::max(perColumn, height() - textHeight - 5);
    const int buttonHeight = free / perColumn;
    const int topMargin = textHeight + 1 + (free % perColumn) / 2;
    for (int i = 0; i < n; ++i) {
        const int x = (i / perColumn) * buttonWidth + 8;
        const int y = (i % perColumn) * buttonHeight + topMargin;
        buttons_[static_cast<size_t>(i)]->setGeometry(x, y, buttonWidth, buttonHeight);
    }
}

void TRadioGroup::boundsChanged() { arrange(); }

void TRadioGroup::showIndex()
{
    // Signals are blocked, so setting the checks sends no clicked.
    for (size_t i = 0; i < buttons_.size(); ++i) {
        auto* b = static_cast<QRadioButton*>(buttons_[i]);
        const QSignalBlocker block(b);
        b->setChecked(static_cast<int>(i) == itemIndex_);
    }
}

void TRadioGroup::setItemIndex(int i)
{
    // Out of range is clamped: 7 with 3 items gives 2, anything below -1 gives -1, and with no
    // items every value gives -1. OnClick fires only when the index changes.
    i = std::clamp(i, -1, items_.Count() - 1);
    if (i == itemIndex_)
        return;
    itemIndex_ = i;
    showIndex();
    fire(OnClick);
}

void TRadioGroup::ClickItem(int i)
{
    // Clicking the checked button unchecked it (no auto exclusion); the checks are restored with
    // no OnClick.
    if (i == itemIndex_) {
        showIndex();
        return;
    }
    setItemIndex(i);
}

// ---------------------------------------------------------------------------------------------
// TComboBox

namespace {
QComboBox* comboOf(QWidget* w) { return static_cast<QComboBox*>(w); }

// The form library's lists are narrow (60 pixels for "±100mV"): a slim arrow and a one-pixel frame leave
// the text its room. A line edit shifts its text as soon as the text and its one-pixel cursor do not fit
// between its own 2-pixel margins, so a 60-pixel list shows 43 pixels of text: "±100mV" in Tahoma 8 pt.
class CompactComboStyle : public QProxyStyle {
public:
    static constexpr int kArrow = 11;
    static constexpr int kFrame = 1;

    // For a 60-pixel combo box the edit field is 60 - 2 - 11 = 47 pixels wide, which leaves the 43
    // pixels of text after the line edit's 2-pixel margins.
    QRect subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc,
                         const QWidget* w) const override
    {
        if (cc != CC_ComboBox)
            return QProxyStyle::subControlRect(cc, opt, sc, w);
        const QRect r = opt->rect;
        const int inner = r.height() - 2 * kFrame;
        switch (sc) {
        case SC_ComboBoxArrow: return QRect(r.right() - kFrame - kArrow + 1, r.top() + kFrame, kArrow, inner);
        case SC_ComboBoxEditField:
            return QRect(r.left() + kFrame, r.top() + kFrame, r.width() - 2 * kFrame - kArrow, inner);
        default: return QProxyStyle::subControlRect(cc, opt, sc, w);
        }
    }
};

QStyle* compactComboStyle()
{
    // Lives as long as the program: widgets do not own their style.
    static QStyle* style = new CompactComboStyle;
    return style;
}
}  // namespace

TComboBox::TComboBox(TWinControl* parent) : TControl(parent, new QComboBox)
{
    auto* c = comboOf(widget());
    c->setStyle(compactComboStyle());
    // Editable, but typed text is never added as an item and nothing completes it.
    c->setEditable(true);
    c->lineEdit()->setTextMargins(0, 0, 0, 0);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setCompleter(nullptr);
    c->resize(145, 21);
    items_.OnChange = [this] { rebuild(); };
    // activated comes only from the user's choice, so setting the index from code fires no
    // OnChange.
    QObject::connect(c, &QComboBox::activated, c, [this](int i) {
        itemIndex_ = i;
        fire(OnChange);
    });
    // textEdited comes only from typing; typed text selects no item.
    QObject::connect(c->lineEdit(), &QLineEdit::textEdited, c, [this](const QString&) {
        itemIndex_ = -1;
        fire(OnChange);
    });
}

// Signals are blocked while the list refills. The typed text survives unless the list became
// empty, and an index past the new items becomes -1.
void TComboBox::rebuild()
{
    auto* c = comboOf(widget());
    const QSignalBlocker block(c);
    const QString text = c->lineEdit()->text();
    c->clear();
    for (const auto& s : items_.items()) c->addItem(toQ(s));
    if (itemIndex_ >= items_.Count())
        itemIndex_ = -1;
    c->setCurrentIndex(itemIndex_);
    c->lineEdit()->setText(items_.Count() == 0 ? QString() : text);
}

void TComboBox::setItemIndex(int i)
{
    // Unlike TRadioGroup, out of range gives -1 rather than being clamped. No OnChange.
    if (i < -1 || i >= items_.Count())
        i = -1;
    itemIndex_ = i;
    auto* c = comboOf(widget());
    const QSignalBlocker block(c);
    c->setCurrentIndex(i);
    c->lineEdit()->setText(i >= 0 ? toQ(items_[i]) : QString());
}

std::string TComboBox::text() const { return fromQ(comboOf(widget())->lineEdit()->text()); }

void TComboBox::setText(const std::string& s)
{
    auto* c = comboOf(widget());
    const QSignalBlocker block(c);
    // The index of the first item equal to s, or -1; no OnChange.
    itemIndex_ = items_.IndexOf(s);
    c->setCurrentIndex(itemIndex_);
    c->lineEdit()->setText(toQ(s));
}

// Stands for the user's choice: an index out of range is ignored, otherwise OnChange fires.
void TComboBox::SelectItem(int i)
{
    if (i < 0 || i >= items_.Count())
        return;
    setItemIndex(i);
    fire(OnChange);
}

// Stands for typing: the text is set, no item is selected and OnChange fires once.
void TComboBox::TypeText(const std::string& s)
{
    auto* c = comboOf(widget());
    {
        const QSignalBlocker block(c);
        c->lineEdit()->setText(toQ(s));
    }
    itemIndex_ = -1;
    fire(OnChange);
}

// ---------------------------------------------------------------------------------------------
// TEdit, TPanel, TProgressBar

TEdit::TEdit(TWinControl* parent) : TControl(parent, new QLineEdit)
{
    auto* e = static_cast<QLineEdit*>(widget());
    e->resize(121, 21);
    // textEdited comes only from the user; setText fires OnChange itself.
    QObject::connect(e, &QLineEdit::textEdited, e, [this](const QString&) { fire(OnChange); });
}

std::string TEdit::text() const { return fromQ(static_cast<QLineEdit*>(widget())->text()); }

void TEdit::setText(const std::string& s)
{
    auto* e = static_cast<QLineEdit*>(widget());
    const QString q = toQ(s);
    // An unchanged text fires no OnChange.
    if (e->text() == q)
        return;
    {
        const QSignalBlocker block(e);
        e->setText(q);
    }
    fire(OnChange);
}

bool TEdit::readOnly() const { return static_cast<QLineEdit*>(widget())->isReadOnly(); }
void TEdit::setReadOnly(bool on) { static_cast<QLineEdit*>(widget())->setReadOnly(on); }

void TEdit::TypeText(const std::string& s) { setText(s); }

namespace {
// Fills its rectangle with its own colour, draws the raised one-pixel frame and then the centred
// caption. The first painter is closed before QFrame::paintEvent opens its own, since a widget has
// one active painter at a time.
class PanelWidget : public QFrame {
public:
    PanelWidget()
    {
        setFrameStyle(QFrame::Panel | QFrame::Raised);
        setLineWidth(1);
    }
    QString caption;
    QColor background = toQColor(clBtnFace);

protected:
    // Opaque like the form library's panel: whatever lies below it stays hidden.
    void paintEvent(QPaintEvent* e) override
    {
        {
            QPainter p(this);
            p.fillRect(rect(), background);
        }
        QFrame::paintEvent(e);
        if (caption.isEmpty())
            return;
        QPainter p(this);
        p.drawText(rect(), Qt::AlignCenter, caption);
    }
};
}  // namespace

// Default size 185×41.
TPanel::TPanel(TWinControl* parent) : TWinControl(parent, new PanelWidget) { widget()->resize(185, 41); }

void TPanel::setColor(TColor c)
{
    TWinControl::setColor(c);
    // The palette change alone would not show: paintEvent fills with this colour.
    static_cast<PanelWidget*>(widget())->background = toQColor(c);
    widget()->update();
}

void TPanel::setCaption(const std::string& s)
{
    caption_ = s;
    static_cast<PanelWidget*>(widget())->caption = toQ(s);
    widget()->update();
}

TProgressBar::TProgressBar(TWinControl* parent) : TControl(parent, new QProgressBar)
{
    auto* p = static_cast<QProgressBar*>(widget());
    p->setTextVisible(false);
    p->setRange(0, 100);
    p->setValue(0);
    p->resize(150, 17);
}

int TProgressBar::min() const { return static_cast<QProgressBar*>(widget())->minimum(); }
int TProgressBar::max() const { return static_cast<QProgressBar*>(widget())->maximum(); }
int TProgressBar::position() const { return static_cast<QProgressBar*>(widget())->value(); }

void TProgressBar::setMin(int v)
{
    auto* p = static_cast<QProgressBar*>(widget());
    p->setMinimum(v);
}

void TProgressBar::setMax(int v)
{
    auto* p = static_cast<QProgressBar*>(widget());
    p->setMaximum(v);
}

void TProgressBar::setPosition(int v)
{
    auto* p = static_cast<QProgressBar*>(widget());
    // A position outside the current range is clamped to it.
    p->setValue(std::clamp(v, p->minimum(), p->maximum()));
}

// ---------------------------------------------------------------------------------------------
// Dialogs

namespace {
// "text|pattern|text|pattern" with patterns separated by ";" -> Qt's "text (pattern pattern);;...".
QString qtFilter(const std::string& filter)
{
    // Pairs of text and patterns: "Text|*.txt;*.log|All|*.*" gives "Text (*.txt *.log);;All
    // (*.*)". A text that already ends in its "(patterns)" is kept as it is, and a last text with
    // no patterns is dropped.
    const QStringList parts = toQ(filter).split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString text = parts[i].trimmed();
        const QString patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        const QString suffix = QStringLiteral("(") + patterns + QStringLiteral(")");
        out << (text.endsWith(suffix) ? text : text + QStringLiteral(" ") + suffix);
    }
    return out.join(QStringLiteral(";;"));
}
}  // namespace

TOpenDialog::TOpenDialog(TObject* Owner) : form_(dynamic_cast<TForm*>(Owner))
{
    // With a form as Owner, the dialog is on the form's component list, and the form's destructor
    // deletes it.
    if (form_)
        form_->components_.push_back(this);
}

TOpenDialog::~TOpenDialog()
{
    if (form_) {
        auto& list = form_->components_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

bool TOpenDialog::Execute()
{
    // A responder replaces the dialog entirely.
    if (Application && Application->openDialogResponder())
        return Application->openDialogResponder()(*this);
    QFileDialog dialog(OwnerWindow(), toQ(title_), toQ(initialDir_), qtFilter(filter_));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!fileName_.empty())
        dialog.selectFile(toQ(fileName_));
    int result;
    {
        OutermostScope scope;
        result = dialog.exec();
    }
    // On cancel, false is returned and fileName_ keeps its old value.
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    fileName_ = fromQ(dialog.selectedFiles().first());
    return true;
}

// The options are not used. The dialog starts in folder when it is set, otherwise in root, and
// belongs to parent's window or to OwnerWindow.
bool SelectDirectory(const std::string& caption, const std::string& root, std::string& folder,
                     TSelectDirExtOpts /*options*/, TWinControl* parent)
{
    if (Application && Application->folderResponder())
        return Application->folderResponder()(caption, root, folder);
    QWidget* owner = parent ? parent->widget()->window() : OwnerWindow();
    QString chosen;
    {
        OutermostScope scope;
        chosen = QFileDialog::getExistingDirectory(owner, toQ(caption), toQ(folder.empty() ? root : folder));
    }
    // An empty choice means cancel; folder is left unchanged.
    if (chosen.isEmpty())
        return false;
    folder = fromQ(chosen);
    return true;
}

bool SelectDirectory(const std::string& caption, const std::string& root, std::string& folder, TWinControl* parent)
{
    return SelectDirectory(caption, root, folder, sdNewUI, parent);
}

TLabel* AutoLabel(TWinControl* parent, int left, int top, const std::string& caption)
{
    TLabel* l = new TLabel(parent);
    l->setLeft(left);
    l->setTop(top);
    // Auto size is on before the caption is set, so setCaption's fit sizes the label to it.
    l->setAutoSize(true);
    l->setCaption(caption);
    return l;
}
