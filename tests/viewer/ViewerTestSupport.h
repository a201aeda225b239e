#pragma once
// Shared helpers of the viewer tests: one application object for the test program, temporary
// folders, the settings store over a test folder, a recorder for message boxes and a reader for the
// settings file.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "measurement/SettingFile.h"
#include "platform/core/sysutils.h"
#include "platform/ui/Application.h"
#include "tests/support/TempDir.h"
#include "viewer/Main.h"

namespace viewer_test {

// The test program's application object; created on first use and kept to the end of the run.
inline TApplication* EnsureApplication()
{
    static TApplication* app = [] {
        static int argc = 1;
        static char name[] = "test_viewer";
        static char* argv[] = {name, nullptr};
        return new TApplication(argc, argv);
    }();
    Application = app;
    return app;
}

// A fresh folder below the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    // Ends with "/", as the program's folders do.
    std::string folder() const { return dir_.Root().string() + "/"; }
    std::string file(const std::string& name) const { return dir_.Path(name); }

private:
    test_support::TempDir dir_;
};

// A test's start: "." as decimal separator and a settings store read afresh from folder.
inline void UseSettingsFolder(const std::string& folder)
{
    SetDecimalSeparator('.');
    SettingFileResetForTest();
    SetSettingFileFolder(folder);
}

// A test's end: the store forgotten and pointed back at the program's own folder.
inline void ForgetSettings()
{
    SettingFileResetForTest();
    SetSettingFileFolder("");
}

struct Message {
    std::string text;
    std::string caption;
    int flags;
};

// Answers every message box with OK (or Yes) and records it while it lives.
class MessageRecorder {
public:
    MessageRecorder()
    {
        old_ = EnsureApplication()->SetMessageBoxResponder(
            [this](const std::string& text, const std::string& caption, int flags) {
                messages.push_back({text, caption, flags});
                return (flags & 0x0F) == MB_YESNO ? IDYES : IDOK;
            });
    }
    ~MessageRecorder() { Application->SetMessageBoxResponder(old_); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    std::vector<Message> messages;

private:
    MessageBoxResponder old_;
};

// The settings file as "SECTION/key" -> value.
inline std::map<std::string, std::string> ReadIni(const std::string& path)
{
    std::map<std::string, std::string> values;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::string section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const auto eq = line.find('=');
        if (eq != std::string::npos)
            values[section + "/" + line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

inline void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
}

}  // namespace viewer_test
