#pragma once
// A main window with a log loaded through its file button, for the loading, paging and filtering tests:
// the open dialog, the confirmation dialog and the message boxes are answered by the test.
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "measurement/SettingFile.h"
#include "platform/core/datetime.h"
#include "platform/core/sysutils.h"
#include "tests/viewer/ViewerTestSupport.h"
#include "viewer/LoadingForm.h"
#include "viewer/Main.h"

namespace viewer_test {

constexpr double kMsPerDay = 86400000.0;

// A log's text: the header, then `rows` rows stamped `intervalMs` apart from 2021-12-01T10:00:00Z, with
// value(row, column) in each channel column.
inline std::string MakeLog(const std::string& header, int rows, int intervalMs, int columns,
                           const std::function<double(int, int)>& value)
{
    std::string text = header + "\r\n";
    char buf[64];
    for (int r = 0; r < rows; ++r) {
        const long long ms = 36000000LL + static_cast<long long>(r) * intervalMs;
        const long long day = ms / kMsPerDay;
        const long long t = ms % static_cast<long long>(kMsPerDay);
        std::snprintf(buf, sizeof buf, "2021-12-%02lldT%02lld:%02lld:%02lld.%03lldZ", 1 + day, t / 3600000,
                      t / 60000 % 60, t / 1000 % 60, t % 1000);
        text += buf;
        for (int c = 0; c < columns; ++c) {
            std::snprintf(buf, sizeof buf, ",%.3f", value(r, c));
            text += buf;
        }
        text += "\r\n";
    }
    return text;
}

class LogViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseSettingsFolder(temp.folder());
        G_Flag = false;
        loading = std::make_unique<TLoading_Form>(Application);
        Loading_Form = loading.get();
    }

    void TearDown() override
    {
        Application->SetOpenDialogResponder(nullptr);
        Application->SetModalResponder(nullptr);
        form.reset();
        MainForm = nullptr;
        Loading_Form = nullptr;
        loading.reset();
        G_Flag = false;
        ForgetSettings();
    }

    // The main window as the program entry makes it, at its designed size; `ini` is the settings file.
    TMainForm& create(const std::string& ini = "[FILTER]\r\nENABLE=0\r\n")
    {
        if (!ini.empty())
            WriteFile(temp.file("setting_bv.ini"), ini);
        form = std::make_unique<TMainForm>(Application);
        MainForm = form.get();
        form->DoCreate();
        form->setWindowState(wsNormal);
        form->setClientSize(1300, 845);
        return *form;
    }

    std::string write(const std::string& name, const std::string& content)
    {
        const std::string path = temp.file(name);
        WriteFile(path, content);
        return path;
    }

    // Presses the file button and chooses path (an empty path cancels the dialog).
    void open(const std::string& path)
    {
        Application->SetOpenDialogResponder([this, path](TOpenDialog& dialog) {
            dialogDir = dialog.initialDir();
            dialogFilter = dialog.filter();
            dialog.setFileName(path);
            return !path.empty();
        });
        form->B_FileSelect->Click();
    }

    // Answers the confirmation dialog with OK or Cancel and counts the questions.
    void answerConfirmation(bool ok)
    {
        Application->SetModalResponder([this, ok](TForm& f) {
            ++confirmations;
            auto& d = static_cast<TLoading_Form&>(f);
            (ok ? d.btn_OK : d.btn_Cancel)->Click();
            return mrNone;
        });
    }

    TChartSeries* series(int displayChannel) const { return G_TChart[displayChannel - 1]->Series(0); }
    std::vector<double> ys(int displayChannel) const
    {
        std::vector<double> v;
        TChartSeries* s = series(displayChannel);
        for (int i = 0; i < s->Count(); ++i) v.push_back(s->YValue(i));
        return v;
    }
    double shownStart(int displayChannel = 1) const { return G_TChart[displayChannel - 1]->BottomAxis().minimum(); }

    TempFolder temp;
    MessageRecorder recorder;
    std::unique_ptr<TLoading_Form> loading;
    std::unique_ptr<TMainForm> form;
    std::string dialogDir;
    std::string dialogFilter;
    int confirmations = 0;
};

}  // namespace viewer_test
