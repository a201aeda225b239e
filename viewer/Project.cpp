// Program entry: the application object, the four windows in their order, and the message loop.
#include <cstdio>
#include <memory>

#include "conversion/DataConvertForm.h"
#include "platform/core/exceptions.h"
#include "platform/core/msgbox.h"
#include "platform/ui/Application.h"
#include "viewer/FFTSettingForm.h"
#include "viewer/LoadingForm.h"
#include "viewer/Main.h"
#include "viewer/Project.h"

void ReleaseSpectrumCalculators()
{
    m_cwavelet.fft.fft_term();
    m_cwaveletconv.fft.fft_term();
}

int ProgramMain(int argc, char** argv)
{
    std::unique_ptr<TApplication> app;
    try {
        app = std::make_unique<TApplication>(argc, argv);
    } catch (const ENoDisplay& e) {
        // Nothing can be shown: one line for the terminal, and a failure status for the caller.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        // No application object to show it: the facade writes it out.
        ShowMessageBox(e.what(), "Error", MB_ICONERROR);
        return 0;
    }
    try {
        Application->Initialize();
        Application->MainFormOnTaskBar = true;
        // The main window opens the settings store, which the band settings dialog reads while it is
        // created: the main window comes first.
        Application->CreateForm(MainForm);
        Application->CreateForm(FFTSetting_Form);
        Application->CreateForm(Loading_Form);
        Application->CreateForm(DataConvert_Form);
        Application->Run();
    } catch (const std::exception& e) {
        Application->ShowException(e);
    } catch (...) {
        Application->ShowException(Exception(""));
    }
    ReleaseSpectrumCalculators();
    return 0;
}
