#pragma once
// The one application object of the platform_ui test program (QApplication included). Every test of
// this program that needs widgets calls TestApp() first; nothing else may create a QApplication.
#include "platform/ui/Application.h"

inline TApplication& TestApp()
{
    static int argc = 1;
    static char name[] = "test_platform_ui";
    static char* argv[] = {name, nullptr};
    // Never destroyed: taking QApplication down among the exit-time destructors crashes in Qt's own
    // globals, which are gone by then.
    static TApplication* app = new TApplication(argc, argv);
    return *app;
}
