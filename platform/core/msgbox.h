#pragma once
// Message-box facade: code below the user interface (the log reader, the time routines) reaches the
// application object's message box and message pump through here. The application object installs its
// handlers at start-up; tests install responders that record the question and answer it.
#include <functional>
#include <string>

// Flags and answers of the platform's message box.
enum : int {
    MB_OK = 0x00,
    MB_YESNO = 0x04,
    MB_ICONERROR = 0x10,  // 16
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,      // 48
    MB_ICONINFORMATION = 0x40,  // 64
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

using MessageBoxHandler = std::function<int(const std::string& text, const std::string& caption, int flags)>;
using ProcessMessagesHandler = std::function<void()>;

// Shows a modal message box (UTF-8 texts) and gives the answer. Without a handler the text goes to
// stderr and the answer is IDOK (IDNO for a Yes/No question).
int ShowMessageBox(const std::string& text, const std::string& caption, int flags);
// Lets pending window messages run; does nothing without a handler.
void ProcessPendingMessages();

// Install a handler; each returns the one it replaces. An empty function restores the default.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
ProcessMessagesHandler SetProcessMessagesHandler(ProcessMessagesHandler handler);
