// The confirmation dialog: the answer survives the dialog and a close without an answer keeps it.
#include <memory>

#include <gtest/gtest.h>

#include "tests/viewer/ViewerTestSupport.h"
#include "viewer/LoadingForm.h"

namespace {

using namespace viewer_test;

enum class Answer { Ok, Cancel, CloseBox };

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
            if (answer == Answer::Ok) d.btn_OK->Click();
            if (answer == Answer::Cancel) d.btn_Cancel->Click();
            return mrCancel;  // the close box when no button was pressed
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
    const Step steps[] = {{Answer::CloseBox, false}, {Answer::Ok, true},      {Answer::CloseBox, true},
                          {Answer::Cancel, false},   {Answer::CloseBox, false}, {Answer::Ok, true}};
    for (const Step& s : steps) {
        const std::string question = ask(s.answer);
        EXPECT_EQ(question, "データサイズが大きい為処理に時間がかかります。\nよろしいですか？");
        EXPECT_EQ(Loading_Form->getBtnFlag(), s.flag) << static_cast<int>(s.answer);
        EXPECT_FALSE(Loading_Form->visible());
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
