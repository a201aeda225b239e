// Qt's own texts (message box buttons, file dialogs) follow the user's language from the start: each
// case starts the application object afresh in a child process with its own environment.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/ui/Application.h"

namespace {

// In the child: the language from LANG alone, the application object, one Yes/No message box. Exits 0
// when its buttons read yes and no, else 1 with what they read.
[[noreturn]] void StartAndAsk(const char* lang, const QString& yes, const QString& no)
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) ::unsetenv(name);
    ::setenv("LANG", lang, 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "test_platform_ui";
    static char* argv[] = {name, nullptr};
    auto* app = new TApplication(argc, argv);
    QString shownYes, shownNo;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            std::_Exit(2);
        shownYes = box->button(QMessageBox::Yes)->text();
        shownNo = box->button(QMessageBox::No)->text();
        box->button(QMessageBox::No)->click();
    });
    app->MessageBox("続けますか", "確認", MB_YESNO | MB_ICONWARNING);
    std::fprintf(stderr, "buttons: %s / %s\n", shownYes.toUtf8().constData(), shownNo.toUtf8().constData());
    std::fflush(stderr);
    // Taking Qt down among the exit-time destructors crashes in its own globals: leave at once.
    std::_Exit(shownYes == yes && shownNo == no ? 0 : 1);
}

}  // namespace

TEST(QtTexts, MessageBoxButtonsFollowTheUsersLanguage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* lang;
        const char* yes;
        const char* no;
    };
    const Case cases[] = {
        {"ja_JP.UTF-8", "はい(&Y)", "いいえ(&N)"},
        {"C", "&Yes", "&No"},
        {"en_US.UTF-8", "&Yes", "&No"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        EXPECT_EXIT(StartAndAsk(c.lang, QString::fromUtf8(c.yes), QString::fromUtf8(c.no)),
                    testing::ExitedWithCode(0), "");
    }
}
