// The main window's start-up, empty view, menu switching, closing and the conversion window's queries.
#include <cmath>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>
#include <QWidget>

#include "conversion/DataConvertForm.h"
#include "measurement/SettingFile.h"
#include "platform/core/files.h"
#include "platform/core/sysutils.h"
#include "tests/viewer/ViewerTestSupport.h"
#include "viewer/FFTSettingForm.h"
#include "viewer/LoadingForm.h"
#include "viewer/Main.h"
#include "viewer/Project.h"

namespace {

using namespace viewer_test;

// Each test gets its own temporary settings folder and a recorder of message boxes, and owns the
// main window it creates. The global MainForm points into that window, so the global has to be
// cleared whenever the window goes.
class MainWindowTest : public ::testing::Test {
protected:
    // The settings folder is switched before any window exists, so every create() in the test
    // reads and writes setting_bv.ini in the temporary folder rather than in the program folder.
    void SetUp() override { UseSettingsFolder(temp.folder()); }

    void TearDown() override
    {
        // The window is freed before the global is cleared and before the settings are forgotten,
        // so nothing from this test reaches the next one through MainForm.
        form.reset();
        MainForm = nullptr;
        ForgetSettings();
    }

    // Creates the main window as the program entry does: construction, then its create handler.
    TMainForm& create()
    {
        // MainForm is set before DoCreate, so any code run from the create handler that goes
        // through the global finds this window. Replacing an earlier form here frees it.
        form = std::make_unique<TMainForm>(Application);
        MainForm = form.get();
        form->DoCreate();
        return *form;
    }

    // Closes the window and lets the next start-up read the file afresh.
    std::map<std::string, std::string> closeAndRead()
    {
        // The tests below show that closing is what writes the file (the first start creates it
        // only here). The reset then makes ReadIni see what was written, and the map is keyed
        // "SECTION/Key".
        form->Close();
        SettingFileResetForTest();
        return ReadIni(settingsPath());
    }

    // This is the file create() reads at start-up and Close() writes, inside the folder set in
    // SetUp.
    std::string settingsPath() const { return temp.file("setting_bv.ini"); }

    // The controls that long work disables (and the empty view keeps disabled).
    static std::vector<TControl*> menuControls(TMainForm& f)
    {
        // These 20 controls are all disabled on the empty view. After onMenu, every non-checkbox
        // here and CK_IIR become enabled, while the channel boxes follow only the loaded channels.
        return {f.C_CH1,      f.C_CH2,        f.C_CH3,  f.C_CH4,     f.C_CH5,         f.C_CH6,
                f.C_CH7,      f.C_CH8,        f.CK_IIR, f.L_Present, f.RG_DispSelect, f.RG_TimeDispSelect,
                f.C_HPF,      f.C_LPF,        f.C_BSF,  f.C_BSF_W,   f.C_MovAve,      f.C_TimeRange,
                f.C_VolValue, f.B_DataConvert};
    }
    static std::vector<TControl*> alwaysEnabled(TMainForm& f)
    {
        // These stay enabled from start-up on, even with no log. Several of them are also
        // spectrogram controls, so they are enabled yet hidden until dispWavletMenu(true).
        return {f.B_FileSelect, f.B_WaveletSetting, f.chk_Rev,       f.btn_Back,    f.btn_Next, f.btn_FftUpdate,
                f.E_Hz_Start,   f.E_Hz_End,         f.E_Power_Start, f.E_Power_End, f.R_CH1,    f.R_CH8};
    }
    static std::vector<TControl*> spectrogramControls(TMainForm& f)
    {
        // These are shown and hidden together by dispWavletMenu and start hidden.
        return {f.WaveletCanvas, f.L_CapPower, f.L_CapHz,       f.E_Hz_Start, f.E_Hz_End,   f.E_Power_Start,
                f.E_Power_End,   f.Label5,     f.Label6,        f.Label7,     f.L_PowerMin, f.L_PowerMax,
                f.Label3,        f.ColorBar,   f.btn_FftUpdate, f.L_Unit};
    }

    TempFolder temp;
    MessageRecorder recorder;
    std::unique_ptr<TMainForm> form;
};

// Both start-up and resetDisp must leave this state: no channels in use, nothing counted, the
// first display item chosen, and all eight charts, labels and channel boxes off.
void ExpectEmptyView(TMainForm& f)
{
    EXPECT_EQ(f.caption(), "Kelmira");
    EXPECT_EQ(G_UseCHNum, 0);
    EXPECT_EQ(G_McpCnt, 0);
    EXPECT_EQ(G_DataNum, 0);
    EXPECT_EQ(f.RG_DispSelect->itemIndex(), 0);
    for (int k = 0; k < 8; ++k) {
        EXPECT_FALSE(G_C_CH[k]->checked()) << k;
        EXPECT_FALSE(G_TChart[k]->visible()) << k;
        EXPECT_FALSE(G_L_CH[k]->visible()) << k;
    }
    EXPECT_FALSE(f.ChartAnno->visible());
    EXPECT_FALSE(f.L_Anno->visible());
    EXPECT_EQ(f.L_MeasureTime->caption(), "");
    EXPECT_EQ(f.L_SampleRate->caption(), "");
}

// With no settings file, start-up shows the list defaults and raises no message box.
TEST_F(MainWindowTest, FirstStartWithoutSettingsFileShowsTheDefaults)
{
    TMainForm& f = create();

    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_EQ(f.C_TimeRange->text(), "30秒");
    EXPECT_EQ(f.C_VolValue->text(), "±10mV");
    EXPECT_EQ(f.C_LPF->text(), "30Hz");
    EXPECT_EQ(f.C_HPF->text(), "0.5Hz");
    EXPECT_EQ(f.C_BSF->text(), "NONE");
    EXPECT_EQ(f.C_BSF_W->text(), "1");
    EXPECT_EQ(f.C_MovAve->text(), "NONE");
    EXPECT_TRUE(f.CK_IIR->checked());
    EXPECT_FALSE(f.chk_Rev->checked());
    EXPECT_EQ(f.RG_TimeDispSelect->itemIndex(), 0);
    EXPECT_EQ(f.E_Hz_Start->text(), "0");
    EXPECT_EQ(f.E_Hz_End->text(), "100");
    EXPECT_EQ(G_FilePath, ProgramFolder());
    EXPECT_EQ(G_HeadSize, 121);

    // The stored filter switch is on, yet the empty view keeps the menu disabled.
    for (TControl* c : menuControls(f)) EXPECT_FALSE(c->enabled());
    // The file button and the paging and spectrum fields need no log to be enabled.
    for (TControl* c : alwaysEnabled(f)) EXPECT_TRUE(c->enabled());
    for (TControl* c : spectrogramControls(f)) EXPECT_FALSE(c->visible());
    ExpectEmptyView(f);

    // The arrays follow the display channels.
    const TChart* charts[8] = {f.Chart1, f.Chart2, f.Chart3, f.Chart4, f.Chart5, f.Chart6, f.Chart7, f.Chart8};
    // The raw-data pointer table is compared by address, so G_RawData_CH[k] must be the vector of
    // channel k + 1 itself.
    const std::vector<double>* data[8] = {&G_RawData_CH1, &G_RawData_CH2, &G_RawData_CH3, &G_RawData_CH4,
                                          &G_RawData_CH5, &G_RawData_CH6, &G_RawData_CH7, &G_RawData_CH8};
    // Index k always maps to display channel k + 1, for the chart, both captions and the fixed
    // axis setup.
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(G_TChart[k], charts[k]);
        EXPECT_EQ(G_RawData_CH[k], data[k]);
        EXPECT_EQ(G_L_CH[k]->caption(), "CH" + std::to_string(k + 1));
        EXPECT_EQ(G_C_CH[k]->caption(), "CH" + std::to_string(k + 1));
        EXPECT_EQ(G_TChart[k]->BottomAxis().dateTimeFormat(), "hh:nn:ss");
        EXPECT_FALSE(G_TChart[k]->BottomAxis().automatic());
        EXPECT_EQ(G_TChart[k]->LeftAxis().labelsSize(), 70);
        EXPECT_TRUE(G_TChart[k]->Title().visible());
    }

    // The spectrogram surface starts black.
    TBitmap* surface = f.WaveletCanvas->Picture()->Bitmap();
    // The corners (0, 0) and (112, 36) are the first and last pixels of the 113 x 37 bitmap.
    ASSERT_EQ(surface->width(), 113);
    ASSERT_EQ(surface->height(), 37);
    EXPECT_EQ(surface->Canvas()->Pixel(0, 0), clBlack);
    EXPECT_EQ(surface->Canvas()->Pixel(112, 36), clBlack);
}

// List settings are stored as item positions. For example, TimeRange "3" is the fourth item, which
// the paging tests list as 30 s and which shows as "30秒". The filter switch is stored as 1 even
// though the empty view kept the menu disabled.
TEST_F(MainWindowTest, ClosingTheFirstStartCreatesTheFileWithTheDefaults)
{
    create();
    ASSERT_FALSE(FileExists(settingsPath()));
    const auto ini = closeAndRead();

    ASSERT_TRUE(FileExists(settingsPath()));
    const std::map<std::string, std::string> expected = {
        {"FILE/SavePath", ProgramFolder()},
        {"VIEW/TimeRange", "3"},
        {"VIEW/VoltRange", "2"},
        {"VIEW/isRev", "0"},
        {"VIEW/RimeDispSetting", "0"},
        {"FILTER/ENABLE", "1"},
        {"FILTER/LPF", "4"},
        {"FILTER/HPF", "5"},
        {"FILTER/BSF", "0"},
        {"FILTER/BSF_W", "0"},
        {"FILTER/MVMEAN", "0"},
        {"FFT/DispWaveRange", "0.000000-100.000000"},
    };
    // An absent key compares as "<missing>" rather than making at() throw, so one failure names
    // the key and the other keys are still checked.
    for (const auto& [key, value] : expected) EXPECT_EQ(ini.count(key) ? ini.at(key) : "<missing>", value) << key;
}

TEST_F(MainWindowTest, StoredSettingsAreRestoredAndWrittenBackUnchanged)
{
    WriteFile(settingsPath(), "[FILE]\r\nSavePath=/data/logs/\r\n"
                              "[VIEW]\r\nTimeRange=9\r\nVoltRange=6\r\nisRev=1\r\nRimeDispSetting=1\r\n"
                              "[FILTER]\r\nLPF=2\r\nHPF=1\r\nENABLE=0\r\nBSF=2\r\nBSF_W=1\r\nMVMEAN=3\r\n"
                              "[FFT]\r\nDispWaveRange=1.500000-40.000000\r\n");
    // The file is read before start-up, so comparing it with what closing writes proves that a
    // full round trip leaves every key unchanged.
    const auto stored = ReadIni(settingsPath());

    TMainForm& f = create();
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_EQ(G_FilePath, "/data/logs/");
    // Positions index the lists: TimeRange 9 gives the tenth duration, VoltRange 6 gives ±100uV,
    // HPF 1 gives 12.5Hz, and MVMEAN 3 gives "6".
    EXPECT_EQ(f.C_TimeRange->text(), "1時間");
    EXPECT_EQ(f.C_VolValue->text(), "±100uV");
    EXPECT_TRUE(f.chk_Rev->checked());
    EXPECT_EQ(f.RG_TimeDispSelect->itemIndex(), 1);
    EXPECT_EQ(f.C_LPF->text(), "50Hz");
    EXPECT_EQ(f.C_HPF->text(), "12.5Hz");
    EXPECT_FALSE(f.CK_IIR->checked());
    EXPECT_EQ(f.C_BSF->text(), "60Hz");
    EXPECT_EQ(f.C_BSF_W->text(), "3");
    EXPECT_EQ(f.C_MovAve->text(), "6");
    // The stored "1.500000-40.000000" is shown without trailing zeros, as "1.5" and "40".
    EXPECT_EQ(f.E_Hz_Start->text(), "1.5");
    EXPECT_EQ(f.E_Hz_End->text(), "40");
    for (TControl* c : menuControls(f)) EXPECT_FALSE(c->enabled());
    ExpectEmptyView(f);

    EXPECT_EQ(closeAndRead(), stored);
}

TEST_F(MainWindowTest, ClosingStoresTheShownFrequencyRangeOrZeroToHundred)
{
    struct Case {
        const char* start;
        const char* end;
        const char* stored;
    };
    // If either field is not a number, including an empty one, the default range 0-100 is stored.
    // A valid pair is written with six decimals on both ends.
    const Case cases[] = {
        {"abc", "100", "0.000000-100.000000"}, {"5", "abc", "0.000000-100.000000"}, {"", "50", "0.000000-100.000000"},
        {"2.5", "40", "2.500000-40.000000"},   {"0", "100", "0.000000-100.000000"},
    };
    // Each case builds a fresh window. closeAndRead resets the store, so every case starts from
    // what the previous close wrote.
    for (const Case& c : cases) {
        create();
        form->E_Hz_Start->setText(c.start);
        form->E_Hz_End->setText(c.end);
        const auto ini = closeAndRead();
        EXPECT_EQ(ini.at("FFT/DispWaveRange"), c.stored) << c.start << " - " << c.end;
        EXPECT_TRUE(recorder.messages.empty());
    }
}

TEST_F(MainWindowTest, TypedListTextIsStoredAsMissingAndTheNextStartUsesTheDefault)
{
    create();
    // Typed text that names no item leaves the list with no position. Closing stores that as "-1",
    // and the next start-up falls back to the default item.
    form->C_LPF->TypeText("20Hz");
    form->C_VolValue->TypeText("±7mV");
    const auto ini = closeAndRead();
    EXPECT_EQ(ini.at("FILTER/LPF"), "-1");
    EXPECT_EQ(ini.at("VIEW/VoltRange"), "-1");

    TMainForm& again = create();
    EXPECT_EQ(again.C_LPF->text(), "30Hz");
    EXPECT_EQ(again.C_VolValue->text(), "±10mV");
}

TEST_F(MainWindowTest, UnreadableSettingsFileIsReportedAndTheStartUpGoesOn)
{
    // Exists as a regular file, but every read of it fails.
    std::filesystem::create_symlink("/proc/self/mem", settingsPath());

    TMainForm& f = create();

    ASSERT_EQ(recorder.messages.size(), 1u);
    // rfind(prefix, 0) == 0 holds only when the text begins with the prefix. The rest of the
    // message is not fixed by the test.
    EXPECT_EQ(recorder.messages[0].text.rfind("Cannot open file \"" + settingsPath() + "\".", 0), 0u)
        << recorder.messages[0].text;
    EXPECT_EQ(recorder.messages[0].flags, MB_ICONERROR);

    // The store without its object: fixed values, and what it leaves untouched keeps the form's own.
    EXPECT_EQ(G_FilePath, ProgramFolder());
    EXPECT_EQ(f.C_TimeRange->text(), "30秒");
    // Without the store, voltage and filter lists keep the form's own design values, which differ
    // from the first-start defaults (±50mV, no filters, IIR off).
    EXPECT_EQ(f.C_VolValue->text(), "±50mV");
    EXPECT_EQ(f.C_LPF->text(), "NONE");
    EXPECT_EQ(f.C_HPF->text(), "NONE");
    EXPECT_FALSE(f.CK_IIR->checked());
    EXPECT_FALSE(f.chk_Rev->checked());
    EXPECT_EQ(f.E_Hz_Start->text(), "0");
    EXPECT_EQ(f.E_Hz_End->text(), "100");
    EXPECT_EQ(G_HeadSize, 121);
    for (int k = 0; k < 8; ++k) ASSERT_NE(G_TChart[k], nullptr);
    for (TControl* c : menuControls(f)) EXPECT_FALSE(c->enabled());
    ExpectEmptyView(f);

    // Closing writes nothing without the store's object.
    form->Close();
    // No new message box appears, and the symlink is still a symlink, which shows the close did
    // not replace it with a written file.
    EXPECT_EQ(recorder.messages.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_symlink(settingsPath()));
}

TEST_F(MainWindowTest, StoredRangeThatDoesNotReadBackIsReportedAndTheStartUpCompletes)
{
    struct Case {
        const char* stored;
        const char* start;
        const char* end;
    };
    // "5": the low end is read, then the high end is missing; a minus sign splits the first number.
    const Case cases[] = {{"5", "5", "100"}, {"-5.000000-100.000000", "0", "100"}, {"1,5-40", "0", "100"}};
    for (const Case& c : cases) {
        // isRev sits in an earlier section than the range, so checking it shows that an unreadable
        // range does not undo what was read before it.
        WriteFile(settingsPath(), std::string("[VIEW]\r\nisRev=1\r\n[FFT]\r\nDispWaveRange=") + c.stored + "\r\n");
        // Messages are cleared per case so that the count of one reflects this start-up alone.
        recorder.messages.clear();
        TMainForm& f = create();

        ASSERT_EQ(recorder.messages.size(), 1u) << c.stored;
        EXPECT_EQ(recorder.messages[0].flags, MB_ICONERROR);
        EXPECT_EQ(f.E_Hz_Start->text(), c.start);
        EXPECT_EQ(f.E_Hz_End->text(), c.end);
        // What comes after the range still ran.
        EXPECT_TRUE(f.chk_Rev->checked());
        EXPECT_EQ(G_HeadSize, 121);
        for (TControl* ctl : spectrogramControls(f)) EXPECT_FALSE(ctl->visible());
        for (TControl* ctl : menuControls(f)) EXPECT_FALSE(ctl->enabled());
        ExpectEmptyView(f);
        // The window and the store are dropped inside the loop because the next case rewrites the
        // file and must be read afresh.
        form.reset();
        SettingFileResetForTest();
    }
}

TEST_F(MainWindowTest, StoredPositionsOutsideTheListsLeaveNoChoice)
{
    // Every list position here is outside its list, either past the end or negative, and
    // RimeDispSetting 5 is outside the two-item switch.
    WriteFile(settingsPath(), "[VIEW]\r\nTimeRange=99\r\nVoltRange=8\r\nRimeDispSetting=5\r\n"
                              "[FILTER]\r\nLPF=-3\r\nHPF=7\r\nENABLE=1\r\nBSF=3\r\nBSF_W=-2\r\nMVMEAN=6\r\n");
    TMainForm& f = create();
    EXPECT_TRUE(recorder.messages.empty());
    for (TComboBox* list : {f.C_TimeRange, f.C_VolValue, f.C_LPF, f.C_HPF, f.C_BSF, f.C_BSF_W, f.C_MovAve}) {
        EXPECT_EQ(list->itemIndex(), -1);
        EXPECT_EQ(list->text(), "");
    }
    // The out-of-range 5 leaves the time-display switch on its second item, and closing stores it
    // back as "1".
    EXPECT_EQ(f.RG_TimeDispSelect->itemIndex(), 1);

    // Stored as missing, so the next start-up takes the defaults.
    const auto ini = closeAndRead();
    // Positions with no choice are written as "-1", like typed text, so the next start-up uses the
    // defaults.
    for (const char* key : {"VIEW/TimeRange", "VIEW/VoltRange", "FILTER/LPF", "FILTER/HPF", "FILTER/BSF",
                            "FILTER/BSF_W", "FILTER/MVMEAN"})
        EXPECT_EQ(ini.at(key), "-1") << key;
    EXPECT_EQ(ini.at("VIEW/RimeDispSetting"), "1");
}

TEST_F(MainWindowTest, SettingsFileThatCannotBeWrittenIsReportedAndTheWindowStillCloses)
{
    // The folder does not exist. Start-up finds no file and stays silent, and only the write at
    // closing fails.
    SetSettingFileFolder(temp.file("missing/folder") + "/");
    TMainForm& f = create();
    ASSERT_TRUE(recorder.messages.empty());
    f.Show();
    f.Close();
    ASSERT_EQ(recorder.messages.size(), 1u);
    // The close reports the failed write, yet the window still ends hidden.
    EXPECT_EQ(recorder.messages[0].text.rfind("Cannot create file", 0), 0u) << recorder.messages[0].text;
    EXPECT_FALSE(f.visible());
}

TEST_F(MainWindowTest, MenuSwitchingEnablesOnlyTheLoadedChannelsBoxes)
{
    TMainForm& f = create();
    G_UseCHNum = 3;
    // G_UseCH holds 1-based display channel numbers for the first G_UseCHNum entries and -1 after
    // them. Channels 2, 5 and 8 are boxes 1, 4 and 7, hence the expected row.
    const int32_t map[8] = {2, 5, 8, -1, -1, -1, -1, -1};
    std::copy(std::begin(map), std::end(map), G_UseCH);

    f.onMenu();
    const bool expected[8] = {false, true, false, false, true, false, false, true};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(G_C_CH[k]->enabled(), expected[k]) << k;
    for (TControl* c : menuControls(f)) {
        // Checkboxes other than CK_IIR are the channel boxes, which were checked one by one above.
        if (dynamic_cast<TCheckBox*>(c) == nullptr || c == f.CK_IIR) {
            EXPECT_TRUE(c->enabled());
        }
    }

    // The empty view again: everything of the menu off, the globals of the log cleared.
    G_McpCnt = 4;
    G_DataNum = 100;
    G_C_CH[1]->setChecked(true);
    G_TChart[1]->setVisible(true);
    f.ChartAnno->setVisible(true);
    f.L_SampleRate->setCaption("250");
    f.resetDisp();
    for (TControl* c : menuControls(f)) EXPECT_FALSE(c->enabled());
    ExpectEmptyView(f);
}

TEST_F(MainWindowTest, SpectrogramControlsFollowDispWavletMenu)
{
    TMainForm& f = create();
    f.dispWavletMenu(true);
    for (TControl* c : spectrogramControls(f)) EXPECT_TRUE(c->visible());
    f.dispWavletMenu(false);
    for (TControl* c : spectrogramControls(f)) EXPECT_FALSE(c->visible());
}

TEST_F(MainWindowTest, ConversionButtonOpensTheConversionWindowOnlyWithALog)
{
    create();
    auto conversion = std::make_unique<TDataConvert_Form>(Application);
    DataConvert_Form = conversion.get();
    std::vector<TForm*> shown;
    // The previous responder is kept so it can be restored at the end. This one records the modal
    // form and answers OK without showing anything.
    const ModalResponder old = Application->SetModalResponder([&](TForm& modal) {
        shown.push_back(&modal);
        return mrOk;
    });

    // With G_McpCnt at 0 the button only informs the user, and no modal window opens.
    form->B_DataConvertClick(form->B_DataConvert);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].text, "先に対象のファイルを選択してください");
    EXPECT_EQ(recorder.messages[0].caption, "Information");
    EXPECT_EQ(recorder.messages[0].flags, MB_ICONINFORMATION);
    EXPECT_TRUE(shown.empty());

    // Any non-zero G_McpCnt counts as a loaded log, so the second click opens the conversion
    // window as a modal and adds no message.
    G_McpCnt = 4;
    form->B_DataConvertClick(form->B_DataConvert);
    EXPECT_EQ(recorder.messages.size(), 1u);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], DataConvert_Form);

    // The globals are restored because the conversion window is freed when the test ends.
    Application->SetModalResponder(old);
    G_McpCnt = 0;
    DataConvert_Form = nullptr;
}

TEST_F(MainWindowTest, SettingInfoGivesTheBoxesAndTheFilterPositionsOnlyWhileFilteringIsOn)
{
    TMainForm& f = create();
    // A model-2 log: display channels 3, 5 and 7 are the boxes of the second panel.
    G_C_CH[2] = f.C_ChZ;
    G_C_CH[4] = f.C_ChR;
    G_C_CH[6] = f.C_ChL;
    G_UseCHNum = 3;
    const int32_t map[8] = {7, 5, 3, -1, -1, -1, -1, -1};
    std::copy(std::begin(map), std::end(map), G_UseCH);
    f.onMenu();
    f.C_ChZ->setChecked(true);
    // C_CH3 is no longer in the table, so its check is not reported. Only C_ChZ, at index 2, shows
    // as checked.
    f.C_CH3->setChecked(true);  // no longer in the array
    f.C_BSF->setItemIndex(2);
    // Typed text in the moving-average list has no position, which is why the filtering case
    // expects -1 for it.
    f.C_MovAve->TypeText("3");

    struct Case {
        bool filterOn;
        int lpf, hpf, bsf, bsfWidth, movAve;
    };
    // With filtering on, the outputs are the list positions: the defaults 4 and 5, the BSF item 2
    // chosen above, and width position 0. With filtering off, every filter output is 0.
    const Case cases[] = {{true, 4, 5, 2, 0, -1}, {false, 0, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        f.CK_IIR->setChecked(c.filterOn);
        bool checked[8];
        bool enabled[8];
        // The 99 sentinels show that each pointer is written in both cases.
        int lpf = 99, hpf = 99, bsf = 99, bsfWidth = 99, movAve = 99;
        f.getSettingInfo(checked, enabled, &lpf, &hpf, &bsf, &bsfWidth, &movAve);
        EXPECT_EQ(lpf, c.lpf);
        EXPECT_EQ(hpf, c.hpf);
        EXPECT_EQ(bsf, c.bsf);
        EXPECT_EQ(bsfWidth, c.bsfWidth);
        EXPECT_EQ(movAve, c.movAve);
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(checked[k], k == 2) << k;
            EXPECT_EQ(enabled[k], k == 2 || k == 4 || k == 6) << k;
        }
    }

    // The measured date is a TDateTime in days and the prefix is a plain string; both getters hand
    // them back unchanged.
    G_datetime = 46000.5;
    G_FNameFix = "_0001";
    TDateTime when = 0;
    std::string prefix;
    f.getMeasuredDate(&when);
    f.getFilePrefix(&prefix);
    EXPECT_EQ(when, 46000.5);
    EXPECT_EQ(prefix, "_0001");
    G_datetime = 0;
    G_FNameFix.clear();
}

TEST_F(MainWindowTest, ProgramEntryCreatesTheFourWindowsAndRunsUntilTheMainWindowCloses)
{
    TApplication* const testApp = Application;
    bool windowsSeen = false;
    // A zero timer fires only once an event loop runs, which here is the one inside ProgramMain.
    // At that point the entry's own Application and its four windows are checked, and closing the
    // main window ends the loop.
    QTimer::singleShot(0, [&] {
        windowsSeen = Application != testApp && MainForm != nullptr && Application->MainForm() == MainForm &&
                      FFTSetting_Form != nullptr && Loading_Form != nullptr && DataConvert_Form != nullptr &&
                      MainForm->visible();
        // Spectrum runs that never ended: the program frees their frames as it ends.
        m_cwavelet.setFFTInfo(256, 64, 250.0, 8);
        m_cwaveletconv.setFFTInfo(256, 64, 250.0, 8);
        if (MainForm)
            MainForm->Close();
    });
    // argv needs mutable char pointers, so the name is a static array rather than a literal.
    static char name[] = "biosignal_viewer";
    char* argv[] = {name, nullptr};
    const int result = ProgramMain(1, argv);
    // The entry's application object and its windows are gone; the test program's own takes over again.
    Application = testApp;
    MainForm = nullptr;
    FFTSetting_Form = nullptr;
    Loading_Form = nullptr;
    DataConvert_Form = nullptr;

    EXPECT_EQ(result, 0);
    EXPECT_TRUE(windowsSeen);
    // The file exists only because closing the main window wrote it.
    EXPECT_TRUE(FileExists(settingsPath()));
    for (const calcWavelet* calculator : {&m_cwavelet, &m_cwaveletconv}) {
        EXPECT_TRUE(calculator->fft.frameRe.empty());
        EXPECT_TRUE(calculator->fft.frameIm.empty());
        EXPECT_TRUE(calculator->fft.frameCarry.empty());
    }
}

TEST_F(MainWindowTest, TheModelOnePanelHidesTheModelTwoBoxesBelowIt)
{
    TMainForm& f = create();
    f.setWindowState(wsNormal);
    f.setClientSize(1300, 845);
    // What the window shows over the model-1 panel is that panel alone, none of the boxes below it.
    const TPanel* panel = f.P_Zorv1_CH;
    // The window's pixels over the panel's rectangle are compared with the panel rendered alone.
    // Any pixel that differs means something from below shows through or is drawn over the panel.
    const QImage window =
        f.clientWidget()->grab(QRect(panel->left(), panel->top(), panel->width(), panel->height())).toImage();
    const QImage alone = panel->widget()->grab().toImage();
    ASSERT_EQ(window.size(), alone.size());
    int differing = 0;
    for (int y = 0; y < alone.height(); ++y)
        for (int x = 0; x < alone.width(); ++x) differing += window.pixel(x, y) != alone.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

// Pictures of the window at its designed size, beside the test program, to look at.
TEST_F(MainWindowTest, WritesPicturesOfTheMainWindow)
{
    TMainForm& f = create();
    f.setWindowState(wsNormal);
    f.setClientSize(1300, 845);
    const std::string startUp = ProgramFolder() + "main_window.png";
    // The pictures are written beside the test program. The test checks only that saving succeeds
    // and that the files are not empty.
    ASSERT_TRUE(f.SaveToPng(startUp));

    // Every control shown, to check the places.
    for (int k = 0; k < 8; ++k) {
        G_TChart[k]->setVisible(true);
        G_L_CH[k]->setVisible(true);
        G_TChart[k]->LeftAxis().SetMinMax(-100, 100);
        G_TChart[k]->BottomAxis().SetMinMax(0, 30.0 / 86400);
        TChartSeries* series = G_TChart[k]->Series(0);
        series->XValues().setDateTime(true);
        // 7500 points 4 ms apart span exactly the 30 s set on the bottom axis. An amplitude of 80
        // stays inside the ±100 left axis.
        for (int i = 0; i < 7500; ++i) series->AddXY(i * 0.004 / 86400, 80 * std::sin(i * 0.05 + k));
    }
    f.ChartAnno->setVisible(true);
    f.L_Anno->setVisible(true);
    f.dispWavletMenu(true);
    f.onMenu();
    const std::string all = ProgramFolder() + "main_window_all.png";
    ASSERT_TRUE(f.SaveToPng(all));
    EXPECT_GT(FileSize(startUp), 0);
    EXPECT_GT(FileSize(all), 0);
}

}  // namespace
