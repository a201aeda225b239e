#pragma once
// Shared fixture of the conversion tests: the main window, the band settings dialog and the conversion
// window as the program creates them, a log put straight into the main window's globals, and the
// output folder.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversion/ConvertOutput.h"
#include "conversion/DataConvertForm.h"
#include "measurement/SettingFile.h"
#include "platform/core/datetime.h"
#include "platform/core/sysutils.h"
#include "tests/support/ScopedTZ.h"
#include "tests/viewer/ViewerTestSupport.h"
#include "viewer/FFTSettingForm.h"
#include "viewer/Main.h"

namespace conversion_test {

using viewer_test::Message;
using viewer_test::MessageRecorder;
using viewer_test::TempFolder;

// The start of every test log: 10:15:30.250 on 1 Dec 2021 in a zone nine hours east of UTC.
inline const char* const kStartIso = "2021-12-01T10:15:30.250+09:00";

// The lines of a written file, each without its CR LF; a last line without one is left out.
inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

class ConversionTest : public ::testing::Test {
public:
    void SetUp() override
    {
        viewer_test::EnsureApplication();
        viewer_test::UseSettingsFolder(settings.folder());
        main = std::make_unique<TMainForm>(Application);
        MainForm = main.get();
        main->DoCreate();
        // The stored filter switch is on by default; the conversion tests choose their filters themselves.
        main->CK_IIR->setChecked(false);
        dialog = std::make_unique<TFFTSetting_Form>(Application);
        FFTSetting_Form = dialog.get();
        form = std::make_unique<TDataConvert_Form>(Application);
        DataConvert_Form = form.get();
    }

    void TearDown() override
    {
        SetOutputStreamOpenerForTest({});
        form.reset();
        DataConvert_Form = nullptr;
        dialog.reset();
        FFTSetting_Form = nullptr;
        main.reset();
        MainForm = nullptr;
        for (std::vector<double>* v : {&G_RawData_CH1, &G_RawData_CH2, &G_RawData_CH3, &G_RawData_CH4, &G_RawData_CH5,
                                       &G_RawData_CH6, &G_RawData_CH7, &G_RawData_CH8})
            v->clear();
        G_AnnotationInfo.clear();
        G_McpCnt = 0;
        G_Sample = 0;
        G_datetime = 0;
        G_datetimeUTC = 0;
        G_FNameFix.clear();
        G_iszorv2 = false;
        viewer_test::ForgetSettings();
    }

    // Puts a log into the main window's globals as a load leaves them: display channel -> samples. The
    // log's channel boxes are enabled and checked; so are the model-2 boxes for channels 3, 5 and 7.
    void loadLog(const std::map<int, std::vector<double>>& channels, int intervalMs, bool model2 = false)
    {
        G_iszorv2 = model2;
        if (model2) {
            G_C_CH[2] = main->C_ChZ;
            G_C_CH[4] = main->C_ChR;
            G_C_CH[6] = main->C_ChL;
        }
        for (const auto& [channel, samples] : channels) {
            *G_RawData_CH[channel - 1] = samples;
            G_C_CH[channel - 1]->setEnabled(true);
            G_C_CH[channel - 1]->setChecked(true);
        }
        G_McpCnt = intervalMs;
        G_Sample = 1000.0 / intervalMs;
        setStart(kStartIso);
        G_FNameFix = "_0012";
    }

    // The first row's date-time as a load leaves it: local time and the instant in UTC.
    static void setStart(const std::string& iso)
    {
        G_datetime = ISO8601ToDate(iso);
        G_datetimeUTC = ISO8601ToDate(iso, true);
    }

    // Opens the window afresh (its show handler runs) with the output folder typed in.
    void open()
    {
        if (form->visible())
            form->Close();
        form->Show();
        form->e_logdir->setText(out.folder());
    }

    void run() { form->btn_Exec->Click(); }

    // The files of the output folder, by name.
    std::vector<std::string> outputFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(out.folder()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string outputText(const std::string& name) const { return test_support::ReadFileBytes(out.file(name)); }

    std::vector<std::string> messageTexts() const
    {
        std::vector<std::string> texts;
        for (const Message& m : recorder.messages) texts.push_back(m.text);
        return texts;
    }

    // The controls a run disables, and the ones it leaves alone.
    std::vector<TControl*> runControls() const
    {
        TDataConvert_Form& f = *form;
        std::vector<TControl*> c = {f.btn_Exec,    f.R_DataSelect, f.R_FFTSelect, f.cmb_WindowCycle,
                                    f.cmb_Overlap, f.btn_Reset,    f.C_HPF,       f.C_LPF,
                                    f.C_BSF,       f.C_BSF_W,      f.C_MovAve};
        for (int k = 0; k < 8; ++k) {
            c.push_back(E_FFT_Label[k]);
            c.push_back(E_From[k]);
            c.push_back(E_To[k]);
        }
        return c;
    }
    std::vector<TControl*> freeControls() const
    {
        TDataConvert_Form& f = *form;
        std::vector<TControl*> c = {f.e_logdir, f.SpeedButton1, f.btn_Close, f.C_CH1};
        for (int k = 0; k < 8; ++k) c.push_back(FFT_Check[k]);
        return c;
    }
    bool allEnabled(const std::vector<TControl*>& controls) const
    {
        for (TControl* c : controls) {
            if (!c->enabled())
                return false;
        }
        return true;
    }

    test_support::ScopedTZ zone{"JST-9"};
    TempFolder settings;
    TempFolder out;
    MessageRecorder recorder;
    std::unique_ptr<TMainForm> main;
    std::unique_ptr<TFFTSetting_Form> dialog;
    std::unique_ptr<TDataConvert_Form> form;
};

}  // namespace conversion_test
