#pragma once
// Our stand-in for the form library: forms and controls over Qt 6 Widgets. Controls sit at absolute
// pixel positions in their parent (no Qt layouts). Strings are UTF-8; QString stays inside platform/ui.
//
// When handlers run (the form code relies on this exactly):
// - TEdit::setText runs OnChange inside the setter, only when the text differs.
// - TCheckBox::setChecked and TRadioGroup::setItemIndex run OnClick only when the value changes;
//   TRadioButton::setChecked runs OnClick when it becomes checked (unchecking a sibling runs nothing).
// - TComboBox::setItemIndex and setText run nothing.
// - The user's own actions run the same handlers; a combo box runs OnChange when the user picks an item
//   or types (a typed text gives itemIndex -1).
// Every handler call goes through the application object's dispatcher (Application.h): the outermost
// call catches every exception and shows it; a handler started by a setter inside another handler lets
// its exception travel out to the outer handler, as the form library does.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/colors.h"

class QWidget;
class TWinControl;
class TForm;

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

// Modal results.
enum : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
// Border icons are a set of these bits; 0 (or false) means none: no system menu, no close box.
using TBorderIcons = int;
enum : int { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };

// A list of texts owned by a list control; changing it updates the control.
class TStrings {
public:
    int Add(const std::string& s);
    void Insert(int index, const std::string& s);
    void Delete(int index);
    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    // EListError "List index out of bounds (%d)" when the index is outside.
    std::string Strings(int index) const;
    void setStrings(int index, const std::string& s);
    const std::string& operator[](int index) const;
    int IndexOf(const std::string& s) const;
    void Assign(const std::vector<std::string>& items);
    const std::vector<std::string>& items() const { return items_; }

    std::function<void()> OnChange;  // for the owning control

private:
    void changed();
    std::vector<std::string> items_;
};

// One control around one QWidget. The control owns its widget. A control given a parent belongs to it:
// the parent deletes the controls it still holds when it is destroyed; a control deleted earlier leaves
// its parent. Another class may wrap its own QWidget subclass through the public constructor (the chart
// does); such a widget paints itself.
class TControl : public TObject {
public:
    TControl(TWinControl* parent, QWidget* widget);
    ~TControl() override;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    QWidget* widget() const { return widget_; }
    TWinControl* parent() const { return parent_; }
    std::string name() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    int left() const;
    int top() const;
    int width() const;
    int height() const;
    virtual void setLeft(int v);
    virtual void setTop(int v);
    virtual void setWidth(int v);
    virtual void setHeight(int v);
    virtual void setBounds(int l, int t, int w, int h);
    virtual int clientWidth() const;
    virtual int clientHeight() const;

    // The control's own visibility flag (true for a visible control on a hidden form).
    bool visible() const;
    virtual void setVisible(bool v);
    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    bool enabled() const;
    virtual void setEnabled(bool v);

    // Font height in the form library's convention: negative = pixel height of the characters.
    int fontHeight() const;
    virtual void setFontHeight(int h);
    std::string fontName() const;
    virtual void setFontName(const std::string& name);
    bool fontBold() const;
    void setFontBold(bool on);
    TColor fontColor() const;
    virtual void setFontColor(TColor c);
    TColor color() const { return color_; }
    virtual void setColor(TColor c);

    // Labels, images and speed buttons are drawn on their parent in the form library (non-windowed):
    // they lie beneath every windowed control of the same parent, whatever the order of creation.
    // BringToFront and SendToBack move a control within its own layer.
    bool windowed() const { return !graphic_; }
    void BringToFront();
    void SendToBack();
    void Repaint();
    void Invalidate();
    // Writes what the control shows now to a PNG file; false when it cannot be written.
    bool SaveToPng(const std::string& path) const;

protected:
    // Runs a handler with this control as the sender through the application's dispatcher.
    void fire(const TNotifyEvent& handler);
    // The control's geometry changed (after setBounds and its relatives).
    virtual void boundsChanged() {}
    // Called by the constructor of a non-windowed control: moves it to the top of its parent's
    // non-windowed layer, beneath the windowed controls.
    void makeGraphic();

private:
    friend class TWinControl;
    QWidget* widget_;
    TWinControl* parent_;
    std::string name_;
    int tag_ = 0;
    TColor color_ = clBtnFace;
    int fontHeight_ = 0;  // 0 = the parent's font
    bool graphic_ = false;
};

// A control that holds other controls.
class TWinControl : public TControl {
public:
    TWinControl(TWinControl* parent, QWidget* widget);
    ~TWinControl() override;
    // Where the children's widgets go (the widget itself unless a subclass scrolls or frames them).
    virtual QWidget* clientWidget() const;
    int ControlCount() const { return static_cast<int>(children_.size()); }
    TControl* Controls(int index) const { return children_.at(index); }

private:
    friend class TControl;
    std::vector<TControl*> children_;
};

class TFormWindow;  // the form's top-level QWidget (platform/ui internals)

// A form: a top-level window whose client area scrolls when the form is larger than its window.
// OnCreate runs when the application object creates the form (CreateForm) or when DoCreate is called;
// OnShow each time the window is shown (an exception there is reported and the window shown all the
// same); OnClose when it is closed (caHide by default; caNone keeps it open); OnResize on every resize.
// Closing the application's main form ends the message loop. A form without the system menu has no
// close box: the window system cannot close it, only the program (Close, a modal result) can.
class TForm : public TWinControl {
public:
    explicit TForm(TObject* Owner = nullptr);
    ~TForm() override;

    TObject* owner() const { return owner_; }
    std::string caption() const { return caption_; }
    // An empty caption leaves the title bar empty.
    void setCaption(const std::string& s);
    void setClientWidth(int w);
    void setClientHeight(int h);
    void setClientSize(int w, int h);
    int clientWidth() const override;
    int clientHeight() const override;
    TPosition position() const { return position_; }
    void setPosition(TPosition p);
    TWindowState windowState() const;
    void setWindowState(TWindowState s);
    bool autoScroll() const { return autoScroll_; }
    void setAutoScroll(bool on);
    TFormBorderStyle borderStyle() const { return borderStyle_; }
    void setBorderStyle(TFormBorderStyle s);
    TBorderIcons borderIcons() const { return borderIcons_; }
    void setBorderIcons(TBorderIcons icons);
    void setScaled(bool) {}  // no scaling: positions are pixels
    void setVisible(bool v) override;
    void setColor(TColor c) override;
    QWidget* clientWidget() const override;

    void Show();
    void Hide();
    // Asks to close: runs OnClose; unless it answers caNone the window hides (and a modal showing ends).
    void Close();
    // Shows the form modally; returns when the form closes, with its modal result. A modal responder
    // (TApplication::SetModalResponder) answers instead of a user. While it is shown, the window that
    // opened it (the active window, else the application's main form) owns it, so the modal window
    // stays above the window it blocks.
    int ShowModal();
    bool modal() const { return modal_; }
    int ModalResult() const { return modalResult_; }
    int modalResult() const { return modalResult_; }
    // A non-zero result while the form is shown modally closes it.
    void setModalResult(int r);
    // Runs OnCreate through the dispatcher.
    void DoCreate();

    TNotifyEvent OnCreate;
    TNotifyEvent OnShow;
    TNotifyEvent OnResize;
    TCloseEvent OnClose;

private:
    friend class TFormWindow;
    friend class TControl;
    friend class TOpenDialog;
    void windowShown();
    void windowResized();
    bool closeRequested();  // true when the window may close
    // Runs OnClose through the dispatcher with caHide to start from; false when the handler failed.
    bool runOnClose(TCloseAction& action);
    void updateScrollArea();
    void takeOwnerWindow();
    void placeOnScreen();
    void applyWindowFlags();

    TObject* owner_;
    std::string caption_;
    TFormWindow* window_;
    QWidget* content_;
    TPosition position_ = poDesigned;
    TWindowState state_ = wsNormal;
    bool autoScroll_ = true;
    TFormBorderStyle borderStyle_ = bsSizeable;
    TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
    std::vector<TObject*> components_;  // owned objects that are not controls (the open dialog)
    bool modal_ = false;
    bool placed_ = false;
    int modalResult_ = mrNone;
    int designWidth_ = 0;
    int designHeight_ = 0;
    void* modalLoop_ = nullptr;  // the QEventLoop of a running modal showing
    bool modalDone_ = false;
    bool shownOnce_ = false;
};

class TLabel : public TControl {
public:
    explicit TLabel(TWinControl* parent);
    std::string caption() const { return caption_; }
    // "\n" breaks the line.
    void setCaption(const std::string& s);
    // On by default: the label takes the size of its text. Giving a width or height turns it off.
    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool on);
    bool transparent() const { return transparent_; }
    void setTransparent(bool on);
    // A colour paints the background (the label becomes opaque).
    void setColor(TColor c) override;
    void setFontHeight(int h) override;
    void setFontName(const std::string& name) override;
    void setWidth(int v) override;
    void setHeight(int v) override;
    void setBounds(int l, int t, int w, int h) override;

private:
    void fit();
    std::string caption_;
    bool autoSize_ = true;
    bool transparent_ = true;
};

// Form building: a control of kind T at its designed place (left, top, width, height).
template <class T>
T* Place(TWinControl* parent, int left, int top, int width, int height)
{
    T* c = new T(parent);
    c->setBounds(left, top, width, height);
    return c;
}

// A label that follows its text, at its designed place.
TLabel* AutoLabel(TWinControl* parent, int left, int top, const std::string& caption);

// Base of the push, check and radio buttons: a Qt button (QAbstractButton) that shows the caption.
class TButtonControl : public TControl {
public:
    std::string caption() const;
    void setCaption(const std::string& s);
    TNotifyEvent OnClick;

protected:
    TButtonControl(TWinControl* parent, QWidget* button);
    bool checked() const;
    // Sets the check with the button's signals blocked; false when it was so already.
    bool setCheckedQuietly(bool on);
};

// Push button. Click() acts as the user's click: it runs OnClick, then a non-zero modal result of the
// button becomes the modal result of its form.
class TButton : public TButtonControl {
public:
    explicit TButton(TWinControl* parent);
    int modalResult() const { return modalResult_; }
    void setModalResult(int r) { modalResult_ = r; }
    void Click();

protected:
    TButton(TWinControl* parent, QWidget* widget);

private:
    void connectClick();
    int modalResult_ = mrNone;
};

class TBitBtn : public TButton {
public:
    explicit TBitBtn(TWinControl* parent);
};

class TSpeedButton : public TButton {
public:
    explicit TSpeedButton(TWinControl* parent);
};

class TCheckBox : public TButtonControl {
public:
    explicit TCheckBox(TWinControl* parent);
    using TButtonControl::checked;
    void setChecked(bool on);
    // The user's click: toggles the check and runs OnClick.
    void Click();
};

// Radio buttons with the same parent exclude one another.
class TRadioButton : public TButtonControl {
public:
    explicit TRadioButton(TWinControl* parent);
    using TButtonControl::checked;
    void setChecked(bool on);
    // The user's click: checks the button (OnClick runs when it was not checked).
    void Click();

private:
    void uncheckSiblings();
};

class TRadioGroup : public TWinControl {
public:
    explicit TRadioGroup(TWinControl* parent);
    ~TRadioGroup() override;
    std::string caption() const;
    void setCaption(const std::string& s);
    int columns() const { return columns_; }
    void setColumns(int n);
    TStrings* Items() { return &items_; }
    std::vector<std::string> items() const { return items_.items(); }
    void setItems(const std::vector<std::string>& items) { items_.Assign(items); }
    // -1 = none.
    int itemIndex() const { return itemIndex_; }
    void setItemIndex(int i);
    // The user's click on item i.
    void ClickItem(int i);
    TNotifyEvent OnClick;

protected:
    void boundsChanged() override;

private:
    void rebuild();
    void arrange();
    void showIndex();
    TStrings items_;
    int columns_ = 1;
    int itemIndex_ = -1;
    std::vector<QWidget*> buttons_;
};

// Editable drop-down list.
class TComboBox : public TControl {
public:
    explicit TComboBox(TWinControl* parent);
    TStrings* Items() { return &items_; }
    std::vector<std::string> items() const { return items_.items(); }
    void setItems(const std::vector<std::string>& items) { items_.Assign(items); }
    // -1 when nothing is chosen or the text was typed.
    int itemIndex() const { return itemIndex_; }
    // Runs nothing.
    void setItemIndex(int i);
    std::string text() const;
    // Runs nothing; the position becomes the item with that text, else -1.
    void setText(const std::string& s);
    // The user's actions: picking item i, typing a text. Both run OnChange.
    void SelectItem(int i);
    void TypeText(const std::string& s);
    TNotifyEvent OnChange;

private:
    void rebuild();
    TStrings items_;
    int itemIndex_ = -1;
};

class TEdit : public TControl {
public:
    explicit TEdit(TWinControl* parent);
    std::string text() const;
    // Runs OnChange when the text differs.
    void setText(const std::string& s);
    bool readOnly() const;
    void setReadOnly(bool on);
    // The user typing a text (runs OnChange when it differs).
    void TypeText(const std::string& s);
    TNotifyEvent OnChange;
};

class TPanel : public TWinControl {
public:
    explicit TPanel(TWinControl* parent);
    std::string caption() const { return caption_; }
    void setCaption(const std::string& s);
    // The panel paints its own background in this colour (clBtnFace unless set).
    void setColor(TColor c) override;

private:
    std::string caption_;
};

class TProgressBar : public TControl {
public:
    explicit TProgressBar(TWinControl* parent);
    int min() const;
    int max() const;
    int position() const;
    void setMin(int v);
    void setMax(int v);
    void setPosition(int v);
};

// File open dialog. Filter "text|pattern|text|pattern", patterns separated by ";". A responder
// (TApplication::SetOpenDialogResponder) answers instead of a user. A form as the owner deletes the
// dialog with itself; a dialog deleted earlier leaves its form.
class TOpenDialog : public TObject {
public:
    explicit TOpenDialog(TObject* Owner = nullptr);
    ~TOpenDialog() override;
    TOpenDialog(const TOpenDialog&) = delete;
    TOpenDialog& operator=(const TOpenDialog&) = delete;
    std::string initialDir() const { return initialDir_; }
    void setInitialDir(const std::string& s) { initialDir_ = s; }
    std::string fileName() const { return fileName_; }
    void setFileName(const std::string& s) { fileName_ = s; }
    std::string filter() const { return filter_; }
    void setFilter(const std::string& s) { filter_ = s; }
    std::string title() const { return title_; }
    void setTitle(const std::string& s) { title_ = s; }
    // True when the user chose a file (then fileName() is its full path).
    bool Execute();

private:
    TForm* form_;  // the owner when it is a form, else null
    std::string initialDir_, fileName_, filter_, title_;
};

// Folder browser options.
using TSelectDirExtOpts = int;
enum : int { sdNewFolder = 1, sdShowEdit = 2, sdShowShares = 4, sdNewUI = 8, sdShowFiles = 16, sdValidateDir = 32 };

// Folder browser: starts at folder; when the user confirms, folder becomes the chosen one and the
// result is true; on cancel folder stays and the result is false. A responder
// (TApplication::SetFolderResponder) answers instead of a user.
bool SelectDirectory(const std::string& caption, const std::string& root, std::string& folder,
                     TSelectDirExtOpts options = sdNewUI, TWinControl* parent = nullptr);
bool SelectDirectory(const std::string& caption, const std::string& root, std::string& folder, TWinControl* parent);
