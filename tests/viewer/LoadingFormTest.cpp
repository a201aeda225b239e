// The confirmation dialog: the answer survives the dialog, a close by the program without an answer keeps
// it, and nothing but its buttons closes it.
#include <functional>
#include <memory>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "tests/viewer/ViewerTestSupport.h"
#include "viewer/LoadingForm.h"

namespace {

using namespace viewer_test;

enum class Answer { Ok, Cancel, NoButton };

class LoadingFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        G_Flag = false;
        dialog = std::make_unique<TLoading_Form>(Application);
        Loading_Form = dialog.get();
    }
    void TearDown() override
    {
        Application->SetModalResponder(nullptr);
        Loading_Form = nullptr;
        dialog.reset();
        G_Flag = false;
    }

    // Shows the dialog as the callers do and answers it; gives the question that was shown.
    std::string ask(Answer answer)
    {
        std::string question;
        Application->SetModalResponder([&](TForm& form) {
            auto& d = static_cast<TLoading_Form&>(form);
            question = d.L_Message->caption();
            if (answer == Answer::Ok)
                d.btn_OK->Click();
            if (answer == Answer::Cancel)
                d.btn_Cancel->Click();
            return mrCancel;  // closed by the program when no button was pressed
        });
        Loading_Form->ShowModal();
        return question;
    }

    std::unique_ptr<TLoading_Form> dialog;
};

TEST_F(LoadingFormTest, FormSettings)
{
    EXPECT_EQ(dialog->caption(), "確認事項");
    EXPECT_EQ(dialog->borderIcons(), 0);
    // A title bar with the caption and no button: no system menu, no minimise, maximise or close box.
    const Qt::WindowFlags flags = dialog->widget()->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);  // else Qt adds the usual buttons
    EXPECT_FALSE(flags & (Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
    EXPECT_EQ(dialog->clientWidth(), 325);
    EXPECT_EQ(dialog->clientHeight(), 133);
    EXPECT_EQ(dialog->btn_OK->caption(), "OK");
    EXPECT_EQ(dialog->btn_Cancel->caption(), "Cancel");
}

TEST_F(LoadingFormTest, EachShowingAsksAndTheLastAnswerIsKept)
{
    struct Step {
        Answer answer;
        bool flag;
    };
    // No answer yet reads as "stop"; a close without a button keeps whatever was answered last.
    const Step steps[] = {{Answer::NoButton, false}, {Answer::Ok, true},        {Answer::NoButton, true},
                          {Answer::Cancel, false},   {Answer::NoButton, false}, {Answer::Ok, true}};
    for (const Step& s : steps) {
        const std::string question = ask(s.answer);
        EXPECT_EQ(question, "データサイズが大きい為処理に時間がかかります。\nよろしいですか？");
        EXPECT_EQ(Loading_Form->getBtnFlag(), s.flag) << static_cast<int>(s.answer);
        EXPECT_FALSE(Loading_Form->visible());
    }
}

// The window manager's close and Escape do not end the question: only OK or Cancel answers it.
TEST_F(LoadingFormTest, OnlyItsButtonsEndTheQuestion)
{
    const auto windowSystemClose = [](TLoading_Form& d) { d.widget()->windowHandle()->close(); };
    const auto escape = [](TLoading_Form& d) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(d.btn_OK->widget(), &key);
    };
    struct Case {
        const char* what;
        std::function<void(TLoading_Form&)> attempt;
        bool ok;
    };
    const Case cases[] = {
        {"window manager, then OK", windowSystemClose, true},
        {"window manager, then Cancel", windowSystemClose, false},
        {"Escape, then OK", escape, true},
        {"Escape, then Cancel", escape, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        G_Flag = !c.ok;
        bool openAfterwards = false;
        // Timers of this scope: when the attempt ends the showing, the answer never comes.
        QTimer attempt, answer;
        attempt.setSingleShot(true);
        answer.setSingleShot(true);
        QObject::connect(&attempt, &QTimer::timeout, [&] {
            c.attempt(*dialog);
            answer.start(0);
        });
        QObject::connect(&answer, &QTimer::timeout, [&] {
            openAfterwards = dialog->visible();
            (c.ok ? dialog->btn_OK : dialog->btn_Cancel)->Click();
        });
        attempt.start(0);
        Loading_Form->ShowModal();
        EXPECT_TRUE(openAfterwards);
        EXPECT_EQ(Loading_Form->getBtnFlag(), c.ok);
        EXPECT_FALSE(dialog->visible());
    }
}

TEST_F(LoadingFormTest, TheQuestionTakesTwoLines)
{
    ask(Answer::Ok);
    TLabel oneLine(dialog.get());
    oneLine.setCaption("データサイズが大きい為処理に時間がかかります。");
    EXPECT_GE(dialog->L_Message->height(), 2 * oneLine.height() - 2);
    EXPECT_GE(dialog->L_Message->width(), oneLine.width());
    EXPECT_EQ(dialog->L_Message->left(), 40);
    EXPECT_EQ(dialog->L_Message->top(), 32);
}

}  // namespace
