#pragma once
// The application object: message loop, message box, modal forms and the exception display that every
// handler call goes through. Tests answer every window through the responders below and run offscreen.
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/msgbox.h"
#include "platform/ui/Controls.h"

class QApplication;
class QTranslator;

// No display to show the windows on: the platform Qt would start needs a display server and none is named.
class ENoDisplay : public Exception {
    using Exception::Exception;
};

// Answer a message box: (text, caption, flags) -> IDOK / IDYES / IDNO.
using MessageBoxResponder = std::function<int(const std::string& text, const std::string& caption, int flags)>;
// Answer the open dialog: read initialDir()/filter(), set fileName(), return true for a chosen file.
using OpenDialogResponder = std::function<bool(TOpenDialog& dialog)>;
// Answer the folder browser: change folder and return true to confirm.
using FolderResponder = std::function<bool(const std::string& caption, const std::string& root, std::string& folder)>;
// Answer a modal form: it is shown and its OnShow has run; the responder may use its controls (a click
// that closes the form ends the showing with the form's modal result). When the form is still open,
// the responder's result becomes the modal result and the form closes.
using ModalResponder = std::function<int(TForm& form)>;

class TApplication : public TObject {
public:
    // Creates the QApplication when none exists yet (then sets LC_NUMERIC back to "C"), makes itself
    // the global Application and installs the message-box and message-pump handlers of platform/core.
    // Before that, raises ENoDisplay ("No display found: ...", one line) when every platform Qt would
    // try needs a display that is not named (the "-platform" argument, else QT_QPA_PLATFORM, else the
    // X11 or Wayland display of the environment). A named display that does not answer is found only
    // by Qt's own start, which would abort the process: the constructor then writes the same kind of
    // line to stderr and ends the process with status 1 instead.
    TApplication(int& argc, char** argv);
    ~TApplication() override;  // deletes the forms it created

    void Initialize() {}
    bool MainFormOnTaskBar = true;
    std::string title() const { return title_; }
    void setTitle(const std::string& t) { title_ = t; }

    // Creates a form owned by the application (the first one becomes the main form), sets ref, then
    // runs the form's OnCreate.
    template <class T>
    void CreateForm(T*& ref)
    {
        T* form = new T(this);
        ref = form;
        adoptForm(form);
    }
    TForm* MainForm() const { return mainForm_; }
    void setMainForm(TForm* f) { mainForm_ = f; }

    // Shows the main form and runs the message loop until it closes (or Terminate).
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    void ProcessMessages();

    // flags: 16 error, 48 warning, 64 information (each with OK), 52 Yes/No with the warning icon.
    // Returns IDOK, IDYES (6) or IDNO.
    int MessageBox(const std::string& text, const std::string& caption, int flags);

    // The exception display: a platform Exception shows its message, any other exception an empty one.
    void ShowException(const std::exception& e);
    // Shows the exception being handled (call inside a catch block).
    void ShowCurrentException();
    // Runs a handler; the outermost call catches every exception and shows it, a nested call (a
    // handler started by a setter inside another handler) lets it travel to the outer one.
    void Dispatch(const TNotifyEvent& handler, TObject* sender);
    void Call(const std::function<void()>& fn);
    int dispatchDepth() const { return depth_; }

    // Test hooks; each returns the one it replaces, an empty function restores the real window.
    MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder r);
    OpenDialogResponder SetOpenDialogResponder(OpenDialogResponder r);
    FolderResponder SetFolderResponder(FolderResponder r);
    ModalResponder SetModalResponder(ModalResponder r);
    const OpenDialogResponder& openDialogResponder() const { return openResponder_; }
    const FolderResponder& folderResponder() const { return folderResponder_; }
    const ModalResponder& modalResponder() const { return modalResponder_; }

private:
    friend class OutermostScope;
    void adoptForm(TForm* form);

    QApplication* qapp_ = nullptr;    // ours to delete when we created it
    QTranslator* qtTexts_ = nullptr;  // Qt's own texts in the user's language, when it has them
    std::string title_;
    std::vector<TForm*> forms_;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    int depth_ = 0;
    void* loop_ = nullptr;  // the running QEventLoop of Run
    MessageBoxResponder msgResponder_;
    OpenDialogResponder openResponder_;
    FolderResponder folderResponder_;
    ModalResponder modalResponder_;
    MessageBoxHandler oldMsgHandler_;
    ProcessMessagesHandler oldPumpHandler_;
};

extern TApplication* Application;
