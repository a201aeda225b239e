// Controls, forms and the application object, driven offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "tests/platform_ui/ui_test_app.h"

namespace {

// One message box as the responder received it: the text, caption and flag value passed to it, in
// that order.
struct Asked {
    std::string text, caption;
    int flags;
};

// Records every message box and answers it.
class BoxRecorder {
public:
    // Installs a responder that appends each request to asked and returns answer, which defaults
    // to IDOK. The responder it replaces is kept in old_. The lambda captures this, so the
    // recorder must outlive every box asked while it is installed.
    explicit BoxRecorder(int answer = IDOK)
    {
        old_ = TestApp().SetMessageBoxResponder([this, answer](const std::string& t, const std::string& c, int f) {
            asked.push_back({t, c, f});
            return answer;
        });
    }
    // Puts back the responder that was installed before this one. Recorders therefore nest by
    // scope, and each test leaves the application as it found it.
    ~BoxRecorder() { TestApp().SetMessageBoxResponder(old_); }
    // Requests in the order they were asked, so index 0 is always the first box shown.
    std::vector<Asked> asked;

private:
    // The responder returned by SetMessageBoxResponder when this recorder installed its own.
    MessageBoxResponder old_;
};

// What a user does: a key typed into a widget.
void typeKey(QWidget* w, const QString& text)
{
    // The key code is Qt::Key_unknown and only the text is set, so the widget sees a typed
    // character rather than a particular key. sendEvent delivers press and release synchronously,
    // so the effect is visible as soon as typeKey returns.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

// One of each control whose handlers count their runs, in a known first state.
struct Rig {
    // Declared first because members are built in declaration order: the controls below pass &form
    // as their owner while the form already exists.
    TForm form;
    TEdit* edit = new TEdit(&form);
    TCheckBox* check = new TCheckBox(&form);
    TRadioButton* radioA = new TRadioButton(&form);
    TRadioButton* radioB = new TRadioButton(&form);
    TRadioGroup* group = new TRadioGroup(&form);
    TComboBox* combo = new TComboBox(&form);
    TButton* button = new TButton(&form);
    // Total runs of the one handler shared by all seven controls, so any firing anywhere adds to
    // it.
    int runs = 0;

    // The first state is set before any handler is attached, so these changes add nothing to runs.
    // Afterwards the edit holds "a", radioA is checked and radioB is not, the group and the combo
    // are at item 0, and the check box is unchecked.
    Rig()
    {
        edit->setText("a");
        radioA->setChecked(true);
        group->setItems({"one", "two"});
        group->setItemIndex(0);
        combo->setItems({"5秒", "10秒", "15秒"});
        combo->setItemIndex(0);
        // One lambda serves every control, so runs is the sum over all of them and a stray firing
        // from a sibling also shows up.
        const TNotifyEvent count = [this](TObject*) { ++runs; };
        edit->OnChange = count;
        check->OnClick = count;
        radioA->OnClick = count;
        radioB->OnClick = count;
        group->OnClick = count;
        combo->OnChange = count;
        button->OnClick = count;
    }
};

// One row of the firing table: a label for failure output, the action, the expected number of
// handler runs, and a predicate on the state the action must leave.
struct FiringCase {
    const char* what;
    std::function<void(Rig&)> act;
    int runs;
    std::function<bool(Rig&)> after;  // the state the action leaves
};

// Rules the table pins down. Setting a value a control already holds runs nothing. A new value set
// by code runs the handler once for the edit, check box, radio button and radio group. For the
// combo box, only a pick or typing by the user runs it. Clicking an already checked radio button
// runs nothing. radioB taking the check unchecks radioA without radioA's handler running, hence 1
// and not 2. Typing "x" leaves the combo text matching no item, so itemIndex becomes -1.
const FiringCase kFiring[] = {
    {"edit set to the same text", [](Rig& r) { r.edit->setText("a"); }, 0,
     [](Rig& r) { return r.edit->text() == "a"; }},
    {"edit set to a new text", [](Rig& r) { r.edit->setText("b"); }, 1, [](Rig& r) { return r.edit->text() == "b"; }},
    {"edit typed into by the user", [](Rig& r) { typeKey(r.edit->widget(), "z"); }, 1,
     [](Rig& r) { return r.edit->text() == "az"; }},
    {"check box set to the same", [](Rig& r) { r.check->setChecked(false); }, 0,
     [](Rig& r) { return !r.check->checked(); }},
    {"check box set to a new value", [](Rig& r) { r.check->setChecked(true); }, 1,
     [](Rig& r) { return r.check->checked(); }},
    {"check box clicked by the user", [](Rig& r) { static_cast<QCheckBox*>(r.check->widget())->click(); }, 1,
     [](Rig& r) { return r.check->checked(); }},
    {"radio button set to the same", [](Rig& r) { r.radioA->setChecked(true); }, 0,
     [](Rig& r) { return r.radioA->checked(); }},
    {"radio button set to a new value (the sibling unchecks silently)", [](Rig& r) { r.radioB->setChecked(true); }, 1,
     [](Rig& r) { return r.radioB->checked() && !r.radioA->checked(); }},
    {"radio button clicked by the user", [](Rig& r) { static_cast<QRadioButton*>(r.radioB->widget())->click(); }, 1,
     [](Rig& r) { return r.radioB->checked() && !r.radioA->checked(); }},
    {"checked radio button clicked again", [](Rig& r) { static_cast<QRadioButton*>(r.radioA->widget())->click(); }, 0,
     [](Rig& r) { return r.radioA->checked(); }},
    {"radio group set to the same position", [](Rig& r) { r.group->setItemIndex(0); }, 0,
     [](Rig& r) { return r.group->itemIndex() == 0; }},
    {"radio group set to a new position", [](Rig& r) { r.group->setItemIndex(1); }, 1,
     [](Rig& r) { return r.group->itemIndex() == 1; }},
    {"radio group item clicked by the user",
     [](Rig& r) { r.group->widget()->findChildren<QRadioButton*>().at(1)->click(); }, 1,
     [](Rig& r) { return r.group->itemIndex() == 1; }},
    {"combo box position set by code", [](Rig& r) { r.combo->setItemIndex(2); }, 0,
     [](Rig& r) { return r.combo->itemIndex() == 2 && r.combo->text() == "15秒"; }},
    {"combo box text set by code", [](Rig& r) { r.combo->setText("10秒"); }, 0,
     [](Rig& r) { return r.combo->itemIndex() == 1; }},
    {"combo box item picked by the user", [](Rig& r) { emit static_cast<QComboBox*>(r.combo->widget())->activated(1); },
     1, [](Rig& r) { return r.combo->itemIndex() == 1; }},
    {"combo box typed into by the user",
     [](Rig& r) { typeKey(static_cast<QComboBox*>(r.combo->widget())->lineEdit(), "x"); }, 1,
     [](Rig& r) { return r.combo->itemIndex() == -1; }},
    {"button clicked by the user", [](Rig& r) { static_cast<QPushButton*>(r.button->widget())->click(); }, 1,
     [](Rig&) { return true; }},
};

}  // namespace

// Each case gets a fresh Rig, so neither counts nor state carry from one row to the next. The form
// is shown before the action, as it would be for a user.
TEST(FiringRules, HandlersRunExactlyWhenTheRulesSay)
{
    TestApp();
    for (const auto& c : kFiring) {
        Rig rig;
        rig.form.Show();
        c.act(rig);
        // Streaming c.what names the failing row in the output, since every row runs inside the
        // same test.
        EXPECT_EQ(rig.runs, c.runs) << c.what;
        EXPECT_TRUE(c.after(rig)) << c.what;
    }
}

// Changes made by code run the handlers even on a disabled check box and a hidden edit: one run
// each, 2 in all. The same lines check that setting the value neither re-enables nor shows the
// control.
TEST(FiringRules, HandlersRunOnHiddenAndDisabledControlsSetByCode)
{
    TestApp();
    Rig rig;
    rig.check->setEnabled(false);
    rig.check->setChecked(true);
    rig.edit->hide();
    rig.edit->setText("new");
    EXPECT_EQ(rig.runs, 2);
    EXPECT_FALSE(rig.check->enabled());
    EXPECT_FALSE(rig.edit->visible());
}

// Three timers queued before Run fire from its loop at 0, 5 and 10 ms: the nested-throw button,
// the std::exception button, then the main form's Close. The test only ends if Run returns once
// that form closes, and laterRuns == 1 shows the loop got that far after both exceptions.
TEST(ExceptionDisplay, AThrowingHandlerIsShownAndTheLoopGoesOn)
{
    TApplication& app = TestApp();
    BoxRecorder boxes;
    TForm main;
    auto* thrower = new TButton(&main);
    auto* plain = new TButton(&main);
    auto* check = new TCheckBox(&main);
    bool afterNested = false;
    int laterRuns = 0;
    check->OnClick = [](TObject*) { throw EConvertError("'abc' is not a valid floating point value"); };
    // The nested handler's exception ends the outer handler too and is shown once.
    thrower->OnClick = [&](TObject*) {
        // The nested OnClick throws out through setChecked, so afterNested stays false. The check
        // state has already changed by then, since the test expects checked() to be true. The
        // exception is shown once, as asked[0].
        check->setChecked(true);
        afterNested = true;
    };
    // An exception not of the platform's type: the test expects a box with empty text rather than
    // its what() string.
    plain->OnClick = [](TObject*) { throw std::runtime_error("not a platform exception"); };
    main.OnClose = [&](TObject*, TCloseAction&) { ++laterRuns; };

    // The previous main form is saved and put back after Run, so later tests keep theirs.
    TForm* oldMain = app.MainForm();
    app.setMainForm(&main);
    QTimer::singleShot(0, [&] { static_cast<QPushButton*>(thrower->widget())->click(); });
    QTimer::singleShot(5, [&] { static_cast<QPushButton*>(plain->widget())->click(); });
    QTimer::singleShot(10, [&] { main.Close(); });
    app.Run();
    app.setMainForm(oldMain);

    // Exactly two boxes: the nested EConvertError, with the message and MB_ICONERROR, and the
    // runtime_error, with empty text. Neither exception was shown twice or swallowed.
    ASSERT_EQ(boxes.asked.size(), 2u);
    EXPECT_EQ(boxes.asked[0].text, "'abc' is not a valid floating point value");
    EXPECT_EQ(boxes.asked[0].flags, MB_ICONERROR);
    EXPECT_EQ(boxes.asked[1].text, "");
    EXPECT_FALSE(afterNested);
    EXPECT_TRUE(check->checked());
    EXPECT_EQ(laterRuns, 1);
    EXPECT_FALSE(main.visible());
    // Zero after the loop means no dispatch stayed counted as running even though both handlers
    // left by throwing.
    EXPECT_EQ(app.dispatchDepth(), 0);
}

// The same display rules with no loop running. The platform exception's message is shown verbatim,
// a std::logic_error gives empty text, and Dispatch catches even a thrown int and shows an empty
// box. The depth is back to 0 afterwards.
TEST(ExceptionDisplay, ShowExceptionAndTheDispatcherOutsideTheLoop)
{
    TApplication& app = TestApp();
    BoxRecorder boxes;
    app.ShowException(EFOpenError("Cannot open file \"x\". denied"));
    app.ShowException(std::logic_error("hidden"));
    app.Dispatch([](TObject*) { throw 42; }, nullptr);
    ASSERT_EQ(boxes.asked.size(), 3u);
    EXPECT_EQ(boxes.asked[0].text, "Cannot open file \"x\". denied");
    EXPECT_EQ(boxes.asked[1].text, "");
    EXPECT_EQ(boxes.asked[2].text, "");
    EXPECT_EQ(app.dispatchDepth(), 0);
}

// Both app.MessageBox and the free ShowMessageBox reach the installed responder with text, caption
// and flags unchanged, and return its answer as given.
TEST(MessageBox, ResponderSeesTheFourFlagKindsAndTheFacadeReachesIt)
{
    TApplication& app = TestApp();
    struct Kind {
        int flags;
        int answer;
    };
    // The flag values are the same four that the next test pairs with icons and buttons. 52 is
    // tried with both IDYES and IDNO so that either answer is passed back.
    const Kind kinds[] = {{16, IDOK}, {48, IDOK}, {64, IDOK}, {52, IDYES}, {52, IDNO}};
    for (const auto& k : kinds) {
        // A fresh recorder per kind answers k.answer and starts with an empty list, so the size
        // check counts only this iteration.
        BoxRecorder boxes(k.answer);
        EXPECT_EQ(app.MessageBox("本文", "Caption", k.flags), k.answer);
        EXPECT_EQ(ShowMessageBox("下から", "Information", k.flags), k.answer);
        ASSERT_EQ(boxes.asked.size(), 2u);
        EXPECT_EQ(boxes.asked[0].text, "本文");
        EXPECT_EQ(boxes.asked[0].caption, "Caption");
        EXPECT_EQ(boxes.asked[0].flags, k.flags);
        EXPECT_EQ(boxes.asked[1].text, "下から");
    }
}

// With no BoxRecorder in scope, MessageBox opens a real QMessageBox and does not return until a
// button is pressed. A zero timer therefore fires from inside the box's own modal loop, inspects
// the active modal widget and presses the button for the row.
TEST(MessageBox, TheRealBoxHasTheIconAndButtonsOfItsFlags)
{
    TApplication& app = TestApp();
    struct Kind {
        int flags;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton press;
        int answer;
    };
    // 16 gives Critical with Ok, 48 Warning with Ok, 64 Information with Ok, and 52 Warning with
    // Yes and No. For 52 the pressed button decides between IDYES and IDNO.
    const Kind kinds[] = {
        {16, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok, IDOK},
        {48, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok, IDOK},
        {64, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok, IDOK},
        {52, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, IDYES},
        {52, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No, IDNO},
    };
    for (const auto& k : kinds) {
        QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons seenButtons;
        QString seenText;
        // The ASSERT inside the lambda only leaves the lambda. A missing box then leaves
        // MessageBox waiting rather than failing at once.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seenIcon = box->icon();
            seenButtons = box->standardButtons();
            seenText = box->text();
            // Pressing the row's button ends the box's loop. MessageBox then returns the mapped
            // answer, checked on the next line.
            box->button(k.press)->click();
        });
        EXPECT_EQ(app.MessageBox("日本語の本文", "Warning", k.flags), k.answer);
        EXPECT_EQ(seenIcon, k.icon) << k.flags;
        EXPECT_EQ(seenButtons, k.buttons) << k.flags;
        EXPECT_EQ(seenText, QString::fromUtf8("日本語の本文"));
    }
}

namespace {
// A small dialog in the way the form code builds one.
struct Dialog : TForm {
    // OnShow fills this label, so a responder that reads it can tell whether OnShow ran before it.
    TLabel* message = new TLabel(this);
    TButton* ok = new TButton(this);
    TButton* cancel = new TButton(this);
    // ok sets this to true and cancel to false. Neither button has a modal result, so ShowModal's
    // result does not come from them.
    bool answer = false;
    // Incremented in OnClose; every test expects exactly 1 per showing, whatever ended it.
    int closes = 0;
    // When set, OnShow throws before setting the label caption.
    bool throwOnShow = false;
    // setBorderIcons(false) leaves the form without a system menu. Later tests show that this
    // removes the close-button and system-menu window hints and stops the window system from
    // closing it.
    explicit Dialog(TObject* owner = nullptr) : TForm(owner)
    {
        setCaption("確認事項");
        setBorderIcons(false);
        setClientSize(325, 133);
        setPosition(poScreenCenter);
        ok->setBounds(64, 96, 75, 25);
        cancel->setBounds(200, 96, 75, 25);
        // Both handlers record the choice and then Close(). A modal loop waiting on the form ends
        // through that close, not through a modal result.
        ok->OnClick = [this](TObject*) {
            answer = true;
            Close();
        };
        cancel->OnClick = [this](TObject*) {
            answer = false;
            Close();
        };
        // Throwing here lets the OnShow test check that the form still becomes visible and the
        // exception is reported.
        OnShow = [this](TObject*) {
            if (throwOnShow)
                throw Exception("show failed");
            message->setCaption("一行目\n二行目");
        };
        OnClose = [this](TObject*, TCloseAction&) { ++closes; };
    }
};
}  // namespace

// A modal responder stands in for the real modal loop. It is called with the form after OnShow,
// while visible, and its return value decides ShowModal's result unless a click has already closed
// the form. In every row the form ends closed exactly once, hidden and no longer modal, and no
// message box is asked.
TEST(ModalForm, ResponderAnswersAfterOnShowAndTheFormCloses)
{
    TApplication& app = TestApp();
    BoxRecorder boxes;
    struct Case {
        const char* what;
        std::function<int(Dialog&)> respond;
        int result;
        bool answer;
    };
    const Case cases[] = {
        {"OK clicked",
         [](Dialog& d) {
             d.ok->Click();
             // mrNone after a click that closed the form: ShowModal returns mrCancel, since
             // neither button carries a modal result.
             return mrNone;
         },
         mrCancel, true},
        {"Cancel clicked",
         [](Dialog& d) {
             d.cancel->Click();
             return mrNone;
         },
         mrCancel, false},
        {"closed without a button", [](Dialog&) { return mrCancel; }, mrCancel, false},
        {"answered with a result", [](Dialog&) { return mrOk; }, mrOk, false},
    };
    for (const auto& c : cases) {
        Dialog dlg;
        std::string seenMessage;
        bool wasVisible = false;
        // SetModalResponder returns the previous responder, which is restored right after
        // ShowModal so later tests get the real loop again.
        const auto old = app.SetModalResponder([&](TForm& f) {
            auto& d = static_cast<Dialog&>(f);
            seenMessage = d.message->caption();
            wasVisible = d.visible();
            return c.respond(d);
        });
        EXPECT_EQ(dlg.ShowModal(), c.result) << c.what;
        app.SetModalResponder(old);
        EXPECT_EQ(seenMessage, "一行目\n二行目") << c.what;
        EXPECT_TRUE(wasVisible) << c.what;
        EXPECT_EQ(dlg.answer, c.answer) << c.what;
        EXPECT_EQ(dlg.closes, 1) << c.what;
        EXPECT_FALSE(dlg.visible()) << c.what;
        EXPECT_FALSE(dlg.modal()) << c.what;
    }
    EXPECT_TRUE(boxes.asked.empty());
}

// A button with a modal result ends the showing by itself. ShowModal returns mrOk although the
// responder then returns mrCancel, and OnClose still runs once.
TEST(ModalForm, AButtonWithAModalResultEndsTheShowing)
{
    TApplication& app = TestApp();
    Dialog dlg;
    // Clearing OnClick keeps the Dialog's Close() from running, so the only thing that can end the
    // showing is the button's modal result.
    dlg.ok->OnClick = nullptr;
    dlg.ok->setModalResult(mrOk);
    const auto old = app.SetModalResponder([](TForm& f) {
        static_cast<Dialog&>(f).ok->Click();
        return mrCancel;  // not used: the form closed itself
    });
    EXPECT_EQ(dlg.ShowModal(), mrOk);
    app.SetModalResponder(old);
    EXPECT_EQ(dlg.closes, 1);
}

// OnShow throwing does not stop the showing. The message is shown in one box, the form is still
// visible to the responder, and the responder's mrOk comes back.
TEST(ModalForm, AnExceptionInOnShowIsReportedAndTheFormShownAllTheSame)
{
    TApplication& app = TestApp();
    BoxRecorder boxes;
    Dialog dlg;
    dlg.throwOnShow = true;
    bool wasVisible = false;
    const auto old = app.SetModalResponder([&](TForm& f) {
        wasVisible = f.visible();
        return mrOk;
    });
    EXPECT_EQ(dlg.ShowModal(), mrOk);
    app.SetModalResponder(old);
    EXPECT_TRUE(wasVisible);
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, "show failed");
}

// Without a responder, ShowModal runs a real modal loop. The zero timer fires inside it once the
// form is shown, and a real click on OK closes it. The result is mrCancel because OK has no modal
// result here.
TEST(ModalForm, TheRealModalLoopReturnsWhenTheFormCloses)
{
    TestApp();
    Dialog dlg;
    bool clicked = false;
    QTimer::singleShot(0, [&] {
        clicked = dlg.visible();
        static_cast<QPushButton*>(dlg.ok->widget())->click();
    });
    EXPECT_EQ(dlg.ShowModal(), mrCancel);
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(dlg.answer);
    EXPECT_EQ(dlg.closes, 1);
    EXPECT_FALSE(dlg.visible());
}

TEST(ModalForm, OnCloseMayKeepTheFormOpen)
{
    TestApp();
    Dialog dlg;
    // refusals-- > 0 is true on the first close (1, then 0) and false on the second (0, then -1).
    // So only the first close is refused and the final value is -1.
    int refusals = 1;
    dlg.OnClose = [&](TObject*, TCloseAction& action) {
        if (refusals-- > 0)
            action = caNone;
    };
    // The first Close at 0 ms is refused through caNone. The check at 5 ms then sees the form
    // still visible and closes it for good, which ends ShowModal.
    QTimer::singleShot(0, [&] { dlg.Close(); });
    QTimer::singleShot(5, [&] {
        EXPECT_TRUE(dlg.visible());
        dlg.Close();
    });
    EXPECT_EQ(dlg.ShowModal(), mrCancel);
    EXPECT_EQ(refusals, -1);
}

// The window system closes a form with the system menu as Close() does; a form without one has no close
// box, so the window system's close (a key or a button of the window manager) leaves it open. Escape
// closes neither.
TEST(ModalForm, OnlyAFormWithTheSystemMenuIsClosedByTheWindowSystem)
{
    TestApp();
    // Closes the native window as a window manager would, bypassing Close().
    const auto windowSystemClose = [](Dialog& d) { d.widget()->windowHandle()->close(); };
    // Only a key press is sent, and to the OK button's widget, so focus has no effect on where the
    // key lands.
    const auto escape = [](Dialog& d) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(d.ok->widget(), &key);
    };
    // closes says whether the attempt alone should end the showing.
    struct Case {
        const char* what;
        TBorderIcons icons;
        std::function<void(Dialog&)> attempt;
        bool closes;
    };
    const Case cases[] = {
        {"close box", biSystemMenu, windowSystemClose, true},
        {"no close box", 0, windowSystemClose, false},
        {"Escape, no close box", 0, escape, false},
        {"Escape, close box", biSystemMenu, escape, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dialog dlg;
        dlg.setBorderIcons(c.icons);
        bool openAfterwards = false;
        // Timers of this scope: when the attempt ends the showing, the answer never comes.
        QTimer attempt, answer;
        attempt.setSingleShot(true);
        answer.setSingleShot(true);
        // After the attempt, answer is queued at 0 ms. If the form is still open, answer records
        // that and clicks OK, which sets answer to true and closes the form. So dlg.answer == true
        // means the attempt left the form open, and in both paths OnClose runs once.
        QObject::connect(&attempt, &QTimer::timeout, [&] {
            c.attempt(dlg);
            answer.start(0);
        });
        QObject::connect(&answer, &QTimer::timeout, [&] {
            openAfterwards = dlg.visible();
            dlg.ok->Click();
        });
        attempt.start(0);
        dlg.ShowModal();
        EXPECT_EQ(openAfterwards, !c.closes);
        EXPECT_EQ(dlg.answer, !c.closes);
        EXPECT_EQ(dlg.closes, 1);
        EXPECT_FALSE(dlg.visible());
    }
}

// The window system shows the program's name for an empty title: a form shows its caption and, for an
// empty one, nothing; also when the caption changes on a window that already exists.
TEST(Form, TheTitleBarShowsTheCaptionAndNothingElse)
{
    TestApp();
    // shown stands for what the title bar displays: an empty window title is replaced by the
    // application name before trimming.
    const auto shown = [](const TForm& f) {
        const QString title = f.widget()->windowHandle()->title();
        return (title.isEmpty() ? QCoreApplication::applicationName() : title).trimmed().toStdString();
    };
    // Each const char* is copied into a std::string, so SCOPED_TRACE and the comparisons get a
    // string value.
    for (const std::string caption : {"", "確認事項", "Band"}) {
        SCOPED_TRACE(caption);
        TForm before;
        before.setCaption(caption);
        // winId() forces the native window to be created, so windowHandle() is not null. before
        // gets its caption before the window exists; after changes it once the window exists.
        before.widget()->winId();
        EXPECT_EQ(shown(before), caption);
        EXPECT_EQ(before.caption(), caption);
        TForm after;
        after.setCaption("x");
        after.widget()->winId();
        after.setCaption(caption);
        EXPECT_EQ(shown(after), caption);
        EXPECT_EQ(after.caption(), caption);
    }
    // A form never given a caption must also show nothing and report an empty caption.
    TForm untitled;
    untitled.widget()->winId();
    EXPECT_EQ(shown(untitled), "");
    EXPECT_EQ(untitled.caption(), "");
}

// Dialog's constructor values read back: the caption, a 325×133 client area, and neither
// close-button nor system-menu hint because its border icons were switched off.
TEST(Form, CaptionSizePositionBorderAndScrolling)
{
    TestApp();
    Dialog dlg;
    EXPECT_EQ(dlg.caption(), "確認事項");
    EXPECT_EQ(dlg.clientWidth(), 325);
    EXPECT_EQ(dlg.clientHeight(), 133);
    EXPECT_FALSE(dlg.widget()->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dlg.widget()->windowFlags() & Qt::WindowSystemMenuHint);
    int created = 0;
    dlg.OnCreate = [&](TObject*) { ++created; };
    // DoCreate runs OnCreate, which was assigned after construction; it is counted once.
    dlg.DoCreate();
    EXPECT_EQ(created, 1);
    dlg.Show();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // poScreenCenter puts the frame's centre within 1 pixel of the centre of the primary screen's
    // available area, on both axes.
    EXPECT_NEAR(dlg.widget()->frameGeometry().center().x(), screen.center().x(), 1);
    EXPECT_NEAR(dlg.widget()->frameGeometry().center().y(), screen.center().y(), 1);
    dlg.Hide();

    // A form larger than its window scrolls over its whole designed area.
    TForm big;
    int resized = 0;
    big.OnResize = [&](TObject*) { ++resized; };
    big.setClientSize(300, 200);
    auto* far = new TButton(&big);
    // The button reaches 1200+89 = 1289 across and 800+30 = 830 down, far past the 300×200 client
    // size. The client widget must grow to at least that, so everything can be scrolled to.
    far->setBounds(1200, 800, 89, 30);
    big.Show();
    EXPECT_GE(resized, 1);
    EXPECT_GE(big.clientWidget()->width(), 1289);
    EXPECT_GE(big.clientWidget()->height(), 830);
    big.setWindowState(wsMaximized);
    // processEvents lets the maximize request go through before windowState() is read back.
    QApplication::processEvents();
    EXPECT_EQ(big.windowState(), wsMaximized);
}

TEST(Form, TahomaDrawsTheLatinTextWithItsMetricsAndAJapaneseFaceTheRest)
{
    TestApp();
    TForm form;
    // Height -11 gives a pixel size of 11, checked below. The label takes the form's font and
    // reports the form's family name as its own.
    form.setFontName("Tahoma");
    form.setFontHeight(-11);
    auto* label = new TLabel(&form);
    label->setCaption("データサイズが大きい\nよろしいですか？");
    const QFont font = label->widget()->font();
    EXPECT_EQ(font.pixelSize(), 11);
    EXPECT_EQ(label->fontName(), "Tahoma");
    // Exactly two families: the first draws Latin text, the second serves Japanese characters the
    // first lacks.
    ASSERT_EQ(font.families().size(), 2);
    // The second family is a Japanese face. The font database lists a face under its name in the
    // user's language (under a Japanese locale "IPA Pゴシック", not "IPAPGothic"), so ask it about the
    // face the family resolves to.
    QFont japanese = font;
    japanese.setFamilies({font.families()[1]});
    // QFontInfo reports the face the family actually resolves to. That name is what the font
    // database files the writing systems under.
    const QString resolved = QFontInfo(japanese).family();
    EXPECT_TRUE(QFontDatabase::writingSystems(resolved).contains(QFontDatabase::Japanese))
        << font.families()[1].toStdString() << " resolves to " << resolved.toStdString();
    // Advances of Tahoma at 11 and 19 pixels (the windows' designed sizes assume them).
    const QFontMetricsF small(font);
    // Advance widths of two Latin strings at 11 and 19 pixels, within half a pixel. The test ties
    // the windows' designed sizes to these widths.
    EXPECT_NEAR(small.horizontalAdvance(QStringLiteral("±100mV")), 41.8, 0.5);
    QFont large = font;
    large.setPixelSize(19);
    EXPECT_NEAR(QFontMetricsF(large).horizontalAdvance(QStringLiteral("Annotation")), 90.8, 0.5);
    // A Japanese text is drawn in the Japanese face, not in boxes or another fallback: the same pixels
    // as that face draws on its own.
    EXPECT_EQ(QFontMetrics(font).horizontalAdvance(QStringLiteral("電圧範囲")),
              QFontMetrics(japanese).horizontalAdvance(QStringLiteral("電圧範囲")));
    // Draws the same Japanese string black on a white 120×20 image. Identical images from the
    // two-family font and from the Japanese family alone show that every glyph came from that
    // face.
    auto drawn = [](const QFont& f) {
        QImage img(120, 20, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(2, 15, QStringLiteral("電圧範囲の設定"));
        return img;
    };
    EXPECT_EQ(drawn(font), drawn(japanese));
    // A label sized by its caption gets shorter when two lines become one, and still has some
    // width.
    const int twoLines = label->height();
    label->setCaption("一行");
    EXPECT_LT(label->height(), twoLines);
    EXPECT_GT(label->width(), 0);
    // A height of -19 is kept as given, and the label grows to at least 19 pixels.
    label->setFontHeight(-19);
    EXPECT_EQ(label->fontHeight(), -19);
    EXPECT_GE(label->height(), 19);

    auto* fixed = new TLabel(&form);
    // After explicit bounds, a longer caption leaves the size at 52×21. Giving the label a colour
    // makes transparent() false.
    fixed->setBounds(504, 8, 52, 21);
    fixed->setColor(clSkyBlue);
    fixed->setCaption("電圧範囲の長い見出し");
    EXPECT_EQ(fixed->width(), 52);
    EXPECT_EQ(fixed->height(), 21);
    EXPECT_FALSE(fixed->transparent());
}

TEST(Controls, ListsProgressBarAndOwnership)
{
    TestApp();
    TForm form;
    auto* group = new TRadioGroup(&form);
    group->setBounds(94, 8, 170, 37);
    group->setColumns(2);
    group->Items()->Add("波形");
    group->Items()->Add("Wavelet");
    group->setCaption("表示選択");
    // -1 while no item has been chosen, even though two items exist.
    EXPECT_EQ(group->itemIndex(), -1);
    const auto buttons = group->widget()->findChildren<QRadioButton*>();
    ASSERT_EQ(buttons.size(), 2);
    // Two columns put the two buttons in one row: the same y, with the first to the left.
    EXPECT_LT(buttons[0]->x(), buttons[1]->x());  // two columns side by side
    EXPECT_EQ(buttons[0]->y(), buttons[1]->y());
    // Index 2 is past the last of the two items and raises EListError.
    EXPECT_THROW(group->Items()->Strings(2), EListError);

    auto* bar = new TProgressBar(&form);
    bar->setMax(500);
    bar->setPosition(250);
    EXPECT_EQ(bar->position(), 250);
    bar->setPosition(900);
    // A position above the maximum is clamped: 900 with max 500 reads back as 500.
    EXPECT_EQ(bar->position(), 500);

    auto* panel = new TPanel(&form);
    auto* inside = new TCheckBox(panel);
    inside->setBounds(2, 5, 50, 17);
    // A control owned by the panel gets the panel's widget as its Qt parent.
    EXPECT_EQ(inside->widget()->parentWidget(), panel->widget());
    // 3 is the group, the bar and the panel; the check box inside the panel is not counted for the
    // form.
    EXPECT_EQ(form.ControlCount(), 3);
    // Deleting the panel removes it and the check box it owns, and the form's count drops to 2.
    delete panel;  // takes its box with it and leaves the form
    EXPECT_EQ(form.ControlCount(), 2);
    panel = new TPanel(&form);
    panel->setEnabled(false);
    auto* box = new TCheckBox(panel);
    // enabled() reports the control's own flag, so a box in a disabled panel still reads true.
    EXPECT_TRUE(box->enabled());  // its own flag, whatever the panel's
}

TEST(Controls, PanelPaintsItsOwnBackgroundOverWhatLiesBelow)
{
    TestApp();
    struct Case {
        const char* what;
        bool setColour;
        TColor colour;
        TColor seen;
    };
    // With no colour set, the panel shows the button-face colour converted by ColorToRGB, the same
    // as when that colour is set explicitly. A set colour such as clMoneyGreen appears as is.
    const Case cases[] = {
        {"default colour", false, 0, ColorToRGB(clBtnFace)},
        {"button face set", true, clBtnFace, ColorToRGB(clBtnFace)},
        {"own colour", true, clMoneyGreen, clMoneyGreen},
    };
    for (const auto& c : cases) {
        TForm form;
        form.setClientSize(200, 100);
        form.setColor(clRed);  // the panel takes none of its parent's colour
        auto* below = new TLabel(&form);
        below->setBounds(0, 0, 200, 100);
        below->setColor(clSkyBlue);
        auto* panel = new TPanel(&form);
        panel->setBounds(20, 20, 100, 50);
        if (c.setColour)
            panel->setColor(c.colour);
        form.Show();
        // grab() renders the client widget into an image.
        const QImage shot = form.clientWidget()->grab().toImage();
        // (70, 45) lies inside the panel, which spans 20 to 120 across and 20 to 70 down. (150,
        // 80) is outside the panel but inside the sky-blue label that covers the whole 200×100
        // area.
        const QColor inside = shot.pixelColor(70, 45);
        EXPECT_EQ(RGB(inside.red(), inside.green(), inside.blue()), c.seen) << c.what;
        const QColor outside = shot.pixelColor(150, 80);
        EXPECT_EQ(RGB(outside.red(), outside.green(), outside.blue()), clSkyBlue) << c.what;
    }
}

// An open dialog owned by a form goes with the form; one deleted first leaves the form, which then does
// not delete it again; one without a form owner is the program's to delete.
TEST(Dialogs, AFormDeletesTheOpenDialogItOwns)
{
    TestApp();
    // Counts its own destruction, so the test can tell who deleted the dialog and how many times.
    struct Watched : TOpenDialog {
        Watched(TObject* owner, int& deletions) : TOpenDialog(owner), deletions_(deletions) {}
        ~Watched() override { ++deletions_; }
        int& deletions_;
    };
    struct Case {
        const char* what;
        bool formOwner;
        bool deleteFirst;
        int deletedWithTheForm;
    };
    // Owned: the form deletes the dialog, giving 1. Deleted first: the one count comes from the
    // explicit delete, and the form must not add a second. No owner: deleting the form leaves the
    // dialog alone, giving 0.
    const Case cases[] = {
        {"owned", true, false, 1},
        {"deleted first", true, true, 1},
        {"no owner", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int deletions = 0;
        auto* form = new TForm;
        auto* dialog = new Watched(c.formOwner ? form : nullptr, deletions);
        if (c.deleteFirst)
            delete dialog;
        delete form;
        EXPECT_EQ(deletions, c.deletedWithTheForm);
        // Only the no-owner row reaches 0, and the test then frees that dialog itself.
        if (deletions == 0)
            delete dialog;
    }
}

TEST(Dialogs, OpenDialogAndFolderBrowserResponders)
{
    TApplication& app = TestApp();
    TOpenDialog dialog;
    dialog.setInitialDir("/data/logs/");
    dialog.setFilter("ログファイル (*.csv)|*.csv");
    std::string seenDir, seenFilter;
    // The responder sees initialDir and filter exactly as set, and can set the file name.
    // Returning true makes Execute return true and keep that name.
    auto oldOpen = app.SetOpenDialogResponder([&](TOpenDialog& d) {
        seenDir = d.initialDir();
        seenFilter = d.filter();
        d.setFileName("/data/logs/a.csv");
        return true;
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(seenDir, "/data/logs/");
    EXPECT_EQ(seenFilter, "ログファイル (*.csv)|*.csv");
    EXPECT_EQ(dialog.fileName(), "/data/logs/a.csv");
    app.SetOpenDialogResponder([](TOpenDialog&) { return false; });
    EXPECT_FALSE(dialog.Execute());
    app.SetOpenDialogResponder(oldOpen);

    std::string seenCaption;
    auto oldFolder = app.SetFolderResponder(
        [&](const std::string& caption, const std::string& root, std::string& folder) {
            seenCaption = caption;
            EXPECT_EQ(root, "");
            if (folder != "/tmp/start")
                return false;
            folder = "/tmp/chosen";
            return true;
        });
    std::string folder = "/tmp/start";
    EXPECT_TRUE(SelectDirectory("フォルダを選択してください。", "", folder, sdNewUI, nullptr));
    EXPECT_EQ(folder, "/tmp/chosen");
    EXPECT_EQ(seenCaption, "フォルダを選択してください。");
    // The folder is now "/tmp/chosen", not "/tmp/start", so the responder returns false and the
    // caller's folder stays as it was.
    EXPECT_FALSE(SelectDirectory("x", "", folder, nullptr));  // cancelled: the folder stays
    EXPECT_EQ(folder, "/tmp/chosen");
    app.SetFolderResponder(oldFolder);
}

TEST(Dialogs, TheRealDialogsStartWhereTheyAreToldAndReturnTheChoice)
{
    TApplication& app = TestApp();
    // Both responders are cleared so Execute and SelectDirectory open real QFileDialogs. The
    // returned responders are restored at the end.
    const auto oldOpen = app.SetOpenDialogResponder(nullptr);
    const auto oldFolder = app.SetFolderResponder(nullptr);
    // The process id in the name keeps concurrent test runs from sharing the directory. It gets a
    // "sub" folder and an empty a.csv to pick.
    const QString base = QDir::tempPath() + QStringLiteral("/uictl_dialogs_") +
                         QString::number(QCoreApplication::applicationPid());
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/sub")));
    {
        QFile f(base + QStringLiteral("/a.csv"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    TOpenDialog dialog;
    dialog.setInitialDir(base.toStdString() + "/");
    dialog.setFilter("ログファイル (*.csv)|*.csv");
    QString seenDir;
    QStringList seenFilters;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        seenDir = d->directory().absolutePath();
        seenFilters = d->nameFilters();
        d->selectFile(base + QStringLiteral("/a.csv"));
        // accept is invoked by name through the meta-object system with a direct connection, so
        // the dialog confirms the selected file at once, as a user's OK would.
        QMetaObject::invokeMethod(d, "accept", Qt::DirectConnection);
    });
    EXPECT_TRUE(dialog.Execute());
    // The trailing slash given to setInitialDir does not appear in absolutePath, so the directory
    // compares equal to base.
    EXPECT_EQ(seenDir, base);
    // The "description|pattern" filter becomes a single Qt name filter: the part before the bar,
    // which already names the pattern.
    EXPECT_EQ(seenFilters, QStringList{QString::fromUtf8("ログファイル (*.csv)")});
    EXPECT_EQ(dialog.fileName(), (base + QStringLiteral("/a.csv")).toStdString());

    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        // Rejecting makes Execute return false. fileName is not checked after that.
        d->reject();
    });
    EXPECT_FALSE(dialog.Execute());

    // The folder browser opens at the folder passed in and uses the caption as its window title.
    // Cancelling it leaves the folder unchanged.
    std::string folder = base.toStdString() + "/sub";
    QString seenTitle;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        seenTitle = d->windowTitle();
        seenDir = d->directory().absolutePath();
        d->reject();
    });
    EXPECT_FALSE(SelectDirectory("フォルダを選択してください。", "", folder, sdNewUI, nullptr));
    EXPECT_EQ(seenTitle, QString::fromUtf8("フォルダを選択してください。"));
    EXPECT_EQ(seenDir, base + QStringLiteral("/sub"));
    EXPECT_EQ(folder, base.toStdString() + "/sub");

    app.SetOpenDialogResponder(oldOpen);
    app.SetFolderResponder(oldFolder);
    QDir(base).removeRecursively();
}

TEST(Locale, NumbersKeepThePointAfterTheApplicationStarts)
{
    TestApp();
    char buf[32];
    // After the application has started, the C library must still format 2.5 with a point as the
    // decimal separator.
    std::snprintf(buf, sizeof buf, "%.1f", 2.5);
    EXPECT_STREQ(buf, "2.5");
}
