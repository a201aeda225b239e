/*
 * Tests the message-box facade. A handler installed with SetMessageBoxHandler receives the text,
 * caption and flags and returns the answer. Once the earlier handler is restored, the box answers
 * IDNO.
 */
#include "platform/core/msgbox.h"

#include <gtest/gtest.h>

TEST(MessageBoxFacade, ResponderSeesQuestionAndAnswers)
{
    std::string seenText, seenCaption;
    int seenFlags = -1;
    auto previous = SetMessageBoxHandler([&](const std::string& t, const std::string& c, int f) {
        seenText = t;
        seenCaption = c;
        seenFlags = f;
        return IDYES;
    });
    EXPECT_EQ(ShowMessageBox("本当に?", "Warning", MB_YESNO | MB_ICONWARNING), IDYES);
    EXPECT_EQ(seenText, "本当に?");
    EXPECT_EQ(seenCaption, "Warning");
    // The combined MB_YESNO | MB_ICONWARNING flags arrive as 52, the same number passed directly
    // below.
    EXPECT_EQ(seenFlags, 52);
    SetMessageBoxHandler(previous);
    EXPECT_EQ(ShowMessageBox("q", "Warning", 52), IDNO);  // no handler: the safe answer
}
