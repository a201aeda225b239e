// The conversion window: its opening, its stored settings, the reset, the folder browser, the controls a
// run holds and the check of the FFT settings.
#include <QImage>
#include <QWidget>

#include "platform/core/files.h"
#include "tests/conversion/ConversionTestSupport.h"

namespace {

using namespace conversion_test;

// A fixture over ConversionTest that adds the settings file's path and a way to reopen the window
// from that file.
class WindowTest : public ConversionTest {
protected:
    // The ini file that closing the window writes and that reopenFromFile reads back.
    std::string settingsPath() const { return settings.file("setting_bv.ini"); }

    // A fresh window reads the file the last close wrote, as the next start of the program does.
    void reopenFromFile()
    {
        // Closing writes the current choices to the settings file.
        form->Close();
        // Resets the settings state and points it at the file again, so the new window reads what
        // was written rather than anything still held in memory.
        SettingFileResetForTest();
        SettingFileInit(settingsPath());
        form = std::make_unique<TDataConvert_Form>(Application);
        // The global DataConvert_Form is pointed at the new window in place of the closed one.
        DataConvert_Form = form.get();
        form->Show();
    }
};

TEST_F(WindowTest, FirstOpeningShowsTheDefaultsAndTheMainWindowsChoices)
{
    loadLog({{1, {1}}, {2, {1}}}, 4);
    // Unchecking the main window's second channel means only C_CH[0] should open checked, while
    // both boxes of the log's channels stay enabled.
    G_C_CH[1]->setChecked(false);
    form->Show();

    EXPECT_EQ(form->caption(), "データ保存");
    EXPECT_EQ(form->e_logdir->text(), ProgramFolder());
    EXPECT_EQ(form->cmb_WindowCycle->text(), "256");
    EXPECT_EQ(form->cmb_Overlap->text(), "64");
    // An opening writes lowercase "delta" and whole limits such as "4", replacing the form's own
    // "Delta" and "4.0" shown in the next test.
    const char* names[8] = {"delta", "Theta", "Alpha", "Beta", "Gamma", "", "", ""};
    const char* froms[8] = {"0.5", "4", "8", "13", "30", "0", "0", "0"};
    const char* tos[8] = {"4", "8", "13", "30", "100", "0", "0", "0"};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(E_FFT_Label[k]->text(), names[k]) << k;
        EXPECT_EQ(E_From[k]->text(), froms[k]) << k;
        EXPECT_EQ(E_To[k]->text(), tos[k]) << k;
        EXPECT_FALSE(FFT_Check[k]->checked()) << k;
        EXPECT_EQ(C_CH[k]->enabled(), k < 2) << k;
        EXPECT_EQ(C_CH[k]->checked(), k == 0) << k;
    }
    EXPECT_TRUE(form->C_isAnno->checked());
    EXPECT_TRUE(form->R_DataSelect->checked());
    EXPECT_FALSE(form->R_FFTSelect->checked());
    for (TComboBox* list : {form->C_HPF, form->C_LPF, form->C_BSF, form->C_BSF_W, form->C_MovAve})
        EXPECT_EQ(list->itemIndex(), 0);
    EXPECT_EQ(form->C_HPF->text(), "NONE");
    EXPECT_EQ(form->C_BSF->items(), (std::vector<std::string>{"NONE", "50.0Hz", "60.0Hz"}));
    EXPECT_EQ(form->C_BSF_W->items(), (std::vector<std::string>{"1", "3", "5"}));
}

TEST_F(WindowTest, ControlsCarryTheirCaptionsItemsAndDefaults)
{
    // Without Show, these are the values the form has as constructed.
    EXPECT_EQ(form->windowState(), wsMaximized);
    EXPECT_EQ(form->borderIcons(), biSystemMenu | biMaximize);
    EXPECT_TRUE(form->autoScroll());

    struct Caption {
        std::string shown, expected;
    };
    const Caption captions[] = {
        {form->Label25->caption(), "1. 出力先のディレクトリを選択してください"},
        {form->Label3->caption(), "出力ディレクトリ"},
        {form->Label26->caption(), "2. 対象CHおよび、FIRフィルターを選択してください"},
        {form->Label1->caption(), "対象CH"},
        {form->Label5->caption(), "フィルター"},
        {form->Label2->caption(), "HPF"},
        {form->Label4->caption(), "LPF"},
        {form->Label29->caption(), "BSF"},
        {form->Label30->caption(), "BSF Width"},
        {form->Label28->caption(), "Moving Average"},
        {form->Label27->caption(), "3. 波形出力かFFT出力のどちらかを選択してください"},
        {form->R_DataSelect->caption(), "波形出力"},
        {form->R_FFTSelect->caption(), "FFT出力"},
        {form->Label6->caption(), "Window Size (Points)"},
        {form->Label7->caption(), "Overlap Size (Points)"},
        {form->Label17->caption(), "特定周波数範囲(0Hz - 100Hz)"},
        {form->btn_Exec->caption(), "保存実行"},
        {form->btn_Close->caption(), "閉じる"},
        {form->btn_Reset->caption(), "初期値に戻す"},
        {form->C_CH1->caption(), "CH1"},
        {form->C_CH8->caption(), "CH8"},
        {form->C_ChZ->caption(), "ChZ"},
        {form->C_ChR->caption(), "ChR"},
        {form->C_ChL->caption(), "ChL"},
    };
    // The pairs are read before the loop, so a failure prints the shown caption beside the
    // expected one.
    for (const Caption& c : captions) EXPECT_EQ(c.shown, c.expected);

    struct List {
        TComboBox* list;
        std::vector<std::string> items;
        std::string text;
    };
    const List lists[] = {
        {form->C_HPF, {"NONE", "12.5Hz", "7.5Hz", "3.5Hz", "1.5Hz", "0.5Hz", "0.1Hz"}, "NONE"},
        {form->C_LPF, {"NONE", "100Hz", "50Hz", "40Hz", "30Hz", "13Hz", "8Hz", "4Hz", "0.5Hz"}, "NONE"},
        {form->C_BSF, {"NONE", "50.0Hz", "60.0Hz"}, "NONE"},
        {form->C_BSF_W, {"1", "3", "5"}, "1"},
        {form->C_MovAve, {"NONE", "2", "4", "6", "8", "10"}, "NONE"},
        {form->cmb_WindowCycle, {"128", "256", "512", "1024", "2048", "4096", "8192"}, "256"},
        {form->cmb_Overlap, {"0", "16", "32", "64", "128", "256", "512", "1024", "2048", "4096"}, "64"},
    };
    for (const List& l : lists) {
        // The expected current text names the list in a failure.
        SCOPED_TRACE(l.text);
        EXPECT_EQ(l.list->items(), l.items);
        EXPECT_EQ(l.list->text(), l.text);
    }

    // The form's own band texts, before an opening replaces them; all rows off.
    const char* rows[8][3] = {
        {"Delta", "0.5", "4.0"},
        {"Theta", "4.0", "8.0"},
        {"Alpha", "8.0", "13.0"},
        {"Beta", "13.0", "30.0"},
        {"Gamma", "30.0", "100.0"},
        {"", "", ""},
        {"", "", ""},
        {"", "", ""}};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(E_FFT_Label[k]->text(), rows[k][0]) << k;
        EXPECT_EQ(E_From[k]->text(), rows[k][1]) << k;
        EXPECT_EQ(E_To[k]->text(), rows[k][2]) << k;
        EXPECT_FALSE(FFT_Check[k]->checked()) << k;
    }
    EXPECT_TRUE(form->R_DataSelect->checked());
    EXPECT_TRUE(form->C_isAnno->checked());
    // Annotation is checked but hidden before any opening.
    EXPECT_FALSE(form->C_isAnno->visible());
}

TEST_F(WindowTest, FilterListsStartFromTheMainWindowOnlyWhileItFilters)
{
    loadLog({{1, {1}}}, 4);
    // The main window's lists are set while its filter is off, so this first opening must ignore
    // them and reset the window's lists to index 0, overriding the window's own LPF index 2.
    main->C_LPF->setItemIndex(4);
    main->C_HPF->setItemIndex(5);
    main->C_BSF->setItemIndex(1);
    main->C_BSF_W->setItemIndex(2);
    main->C_MovAve->setItemIndex(3);
    form->C_LPF->setItemIndex(2);
    form->Show();
    EXPECT_EQ(form->C_LPF->itemIndex(), 0);
    form->Close();

    G_McpCnt = 0;  // switch the main window's filter on without a filter pass
    main->CK_IIR->setChecked(true);
    G_McpCnt = 4;
    form->Show();
    // The main window's indices are taken over as they stand. LPF index 4 in
    // NONE,100Hz,50Hz,40Hz,30Hz is 30Hz, HPF index 5 is 0.5Hz, BSF index 1 is 50.0Hz, BSF width
    // index 2 is 5, and moving average index 3 is 6.
    EXPECT_EQ(form->C_LPF->text(), "30Hz");
    EXPECT_EQ(form->C_HPF->text(), "0.5Hz");
    EXPECT_EQ(form->C_BSF->text(), "50.0Hz");
    EXPECT_EQ(form->C_BSF_W->text(), "5");
    EXPECT_EQ(form->C_MovAve->text(), "6");
}

TEST_F(WindowTest, ModelTwoLogsShowTheZRLPanelAndModelOneLogsBringTheEightBoxesBack)
{
    // The third argument loads a model-2 log on channels 3, 5 and 7, whose entries map to ChZ, ChR
    // and ChL in the separate panel.
    loadLog({{3, {1}}, {5, {1}}, {7, {1}}}, 4, true);
    form->Show();
    EXPECT_TRUE(form->P_Zorv2_CH->visible());
    EXPECT_FALSE(form->P_Zorv1_CH->visible());
    EXPECT_EQ(C_CH[2], form->C_ChZ);
    EXPECT_EQ(C_CH[4], form->C_ChR);
    EXPECT_EQ(C_CH[6], form->C_ChL);
    EXPECT_EQ(form->C_ChZ->caption(), "ChZ");
    EXPECT_TRUE(form->C_ChR->checked());
    EXPECT_TRUE(form->C_ChL->enabled());
    form->Close();

    // The model-1 state is set by hand, without another load. The next opening must point C_CH
    // back at the eight boxes and swap the panels.
    G_iszorv2 = false;
    G_C_CH[2] = main->C_CH3;
    G_C_CH[4] = main->C_CH5;
    G_C_CH[6] = main->C_CH7;
    form->Show();
    EXPECT_TRUE(form->P_Zorv1_CH->visible());
    EXPECT_FALSE(form->P_Zorv2_CH->visible());
    EXPECT_EQ(C_CH[2], form->C_CH3);
    EXPECT_EQ(C_CH[4], form->C_CH5);
    EXPECT_EQ(C_CH[6], form->C_CH7);
}

TEST_F(WindowTest, ClosingStoresTheChoicesAndTheNextOpeningRestoresThem)
{
    loadLog({{1, {1}}}, 4);
    form->Show();
    form->e_logdir->setText("/data/out/");
    const char* names[8] = {"Delta", "", "X", "", "", "", "", ""};
    for (int k = 0; k < 8; ++k) E_FFT_Label[k]->setText(names[k]);
    E_From[1]->setText("2.5");
    E_To[1]->setText("7");
    FFT_Check[1]->setChecked(true);
    E_From[2]->setText("abc");  // not a number: stored as 0 to 0
    FFT_Check[2]->setChecked(true);
    form->cmb_WindowCycle->setItemIndex(4);
    form->cmb_Overlap->setItemIndex(0);
    form->C_isAnno->setChecked(false);
    form->Close();

    // Rows are keyed from 1, and each holds from-to-checked with six decimals. The names are
    // joined with "-": "Delta","","X" and five empty names give "Delta--X-----". The window size
    // and overlap are stored as list indices, not values.
    const std::map<std::string, std::string> ini = viewer_test::ReadIni(settingsPath());
    EXPECT_EQ(ini.at("OUTPUT/ConvPath"), "/data/out/");
    EXPECT_EQ(ini.at("OUTPUT/LabelName"), "Delta--X-----");
    EXPECT_EQ(ini.at("OUTPUT/1"), "0.500000-4.000000-0");
    EXPECT_EQ(ini.at("OUTPUT/2"), "2.500000-7.000000-1");
    // Row 3's upper limit "13" is lost as well, since the bad lower limit stores the whole row as
    // 0 to 0.
    EXPECT_EQ(ini.at("OUTPUT/3"), "0.000000-0.000000-1");
    EXPECT_EQ(ini.at("OUTPUT/WindowCycle"), "4");
    EXPECT_EQ(ini.at("OUTPUT/Overlap"), "0");
    EXPECT_EQ(ini.at("OUTPUT/isAnnotation"), "0");

    // The reopening shows limits in shortest form ("2.5", "7", "0") and maps index 4 back to 2048.
    reopenFromFile();
    EXPECT_EQ(form->e_logdir->text(), "/data/out/");
    for (int k = 0; k < 8; ++k) EXPECT_EQ(E_FFT_Label[k]->text(), names[k]) << k;
    EXPECT_EQ(E_From[1]->text(), "2.5");
    EXPECT_EQ(E_To[1]->text(), "7");
    EXPECT_TRUE(FFT_Check[1]->checked());
    EXPECT_EQ(E_From[2]->text(), "0");
    EXPECT_TRUE(FFT_Check[2]->checked());
    EXPECT_FALSE(FFT_Check[0]->checked());
    EXPECT_EQ(form->cmb_WindowCycle->text(), "2048");
    EXPECT_EQ(form->cmb_Overlap->text(), "0");
    EXPECT_FALSE(form->C_isAnno->checked());
}

TEST_F(WindowTest, StoredNamesOfFewerThanEightPartsStopTheOpeningAtTheFirstMissingRow)
{
    struct Case {
        std::string stored;
        std::vector<std::string> names;  // the first rows, named from the stored parts
    };
    // An empty text is one empty name, so the second row is the first missing one.
    const Case cases[] = {{"A-B-C", {"A", "B", "C"}}, {"", {""}}, {"-", {"", ""}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("stored \"" + c.stored + "\"");
        loadLog({{1, {1}}}, 4);
        form->Show();
        // Starting from the defaults makes the rows past the stored parts predictable.
        form->btn_ResetClick(form.get());
        form->cmb_WindowCycle->setItemIndex(2);
        form->Close();
        SetLabelName(c.stored);
        SetWindowCycle(1, 5);
        // Only messages from the next opening are counted.
        recorder.messages.clear();
        form->Show();
        for (size_t k = 0; k < c.names.size(); ++k) EXPECT_EQ(E_FFT_Label[k]->text(), c.names[k]) << k;
        const char* defaults[8] = {"delta", "Theta", "Alpha", "Beta", "Gamma", "", "", ""};
        EXPECT_EQ(E_FFT_Label[c.names.size()]->text(),
                  defaults[c.names.size()]);  // from the missing part on, as before
        // The list still shows 512, the choice made before the close, even after SetWindowCycle
        // changed the stored value. The opening stops at the missing name before it reaches the
        // window size.
        EXPECT_EQ(form->cmb_WindowCycle->text(), "512");
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(recorder.messages[0].flags, MB_ICONERROR);
        form->Close();
    }
}

TEST_F(WindowTest, ResetWritesWholeLimitsWithoutDecimals)
{
    loadLog({{1, {1}}}, 4);
    form->Show();
    FFT_Check[3]->setChecked(true);
    E_FFT_Label[0]->setText("Mine");
    form->cmb_WindowCycle->setItemIndex(6);
    // The reset undoes the checked row, the custom name and the 8192 window. It writes whole
    // limits such as "4" and "100", where the constructed form showed "4.0" and "100.0".
    form->btn_Reset->Click();
    EXPECT_EQ(E_FFT_Label[0]->text(), "delta");
    EXPECT_EQ(E_To[0]->text(), "4");
    EXPECT_EQ(E_To[4]->text(), "100");
    EXPECT_FALSE(FFT_Check[3]->checked());
    EXPECT_EQ(form->cmb_WindowCycle->text(), "256");
    EXPECT_EQ(form->cmb_Overlap->text(), "64");
}

TEST_F(WindowTest, FolderBrowserStartsAtTheTypedFolderAndKeepsItOnCancel)
{
    loadLog({{1, {1}}}, 4);
    form->Show();
    form->e_logdir->setText("/start/");
    std::string asked;
    std::string caption;
    bool confirm = true;
    // The previous responder is kept and restored at the end, so later tests keep their own.
    const FolderResponder old = Application->SetFolderResponder(
        [&](const std::string& c, const std::string&, std::string& folder) {
            caption = c;
            asked = folder;
            folder = "/chosen";
            return confirm;
        });
    form->SpeedButton1->Click();
    EXPECT_EQ(caption, "フォルダを選択してください。");
    EXPECT_EQ(asked, "/start/");
    EXPECT_EQ(form->e_logdir->text(), "/chosen");
    // On cancel the responder still writes "/chosen" but returns false, and the field keeps the
    // text it already had.
    confirm = false;
    form->SpeedButton1->Click();
    EXPECT_EQ(form->e_logdir->text(), "/chosen");
    Application->SetFolderResponder(old);
}

TEST_F(WindowTest, SetBtnStatusHoldsOnlyTheRunsControls)
{
    loadLog({{1, {1}}, {3, {1}}}, 4);
    form->Show();
    // runControls() and freeControls() split the window's controls into those a run holds and the
    // rest.
    form->setBtnStatus(false);
    for (TControl* c : runControls()) EXPECT_FALSE(c->enabled()) << c->name();
    EXPECT_TRUE(allEnabled(freeControls()));
    form->setBtnStatus(true);
    EXPECT_TRUE(allEnabled(runControls()));
}

TEST_F(WindowTest, SettingCheckRefusesTheFirstBadBandWithItsMessage)
{
    // At 100 Hz half the rate is 50 Hz. An upper limit may reach 50, but a lower limit may not.
    loadLog({{1, {1}}}, 10);  // 100 Hz
    form->Show();
    struct Row {
        int row;
        const char *name, *from, *to;
    };
    struct Case {
        const char* what;
        int window, overlap;
        std::vector<Row> rows;  // checked rows
        std::string message;    // empty: accepted
    };
    // Each case expects only the first problem found, with 1-based row numbers; "-0" is refused
    // like a negative, and a lone blank counts as a name.
    const Case cases[] = {
        {"overlap equal to the window",
         256,
         256,
         {{0, "A", "1", "2"}},
         "Window周期より大きな値をOverlapに指定できません"},
        {"no band", 256, 64, {}, "特定周波数範囲がひとつも選択されていません"},
        {"empty name on row 3",
         256,
         64,
         {{0, "A", "1", "2"}, {2, "", "1", "2"}},
         "3番目の特定周波数範囲の名称が空白です"},
        {"a blank is a name", 256, 64, {{0, " ", "1", "2"}}, ""},
        {"name with a dash",
         256,
         64,
         {{1, "low-alpha", "8", "10"}},
         "2番目の特定周波数範囲の名称に「-」は使用できません"},
        {"limit not a number", 256, 64, {{2, "Alpha", "x", "13"}}, "Alphaの設定値が不正です。"},
        {"negative limit", 256, 64, {{2, "Alpha", "-1", "13"}}, "Alphaの設定値が不正です。"},
        {"negative zero", 256, 64, {{2, "Alpha", "-0", "13"}}, "Alphaの設定値が不正です。"},
        {"reversed", 256, 64, {{2, "Alpha", "13", "8"}}, "Alphaの設定値が不正です。"},
        {"above half the rate",
         256,
         64,
         {{4, "Gamma", "30", "100"}},
         "Gammaの設定値が不正です。サンプリング周波数の1/2以上の値は指定できません。"},
        {"up to half the rate", 256, 64, {{4, "Gamma", "30", "50"}}, ""},
        {"lower limit at half the rate",
         256,
         64,
         {{4, "Gamma", "50", "60"}},
         "Gammaの設定値が不正です。サンプリング周波数の1/2以上の値は指定できません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset before each case turns all rows off and restores the default texts, so only the
        // listed rows are checked.
        form->btn_ResetClick(form.get());
        for (const Row& r : c.rows) {
            FFT_Check[r.row]->setChecked(true);
            E_FFT_Label[r.row]->setText(r.name);
            E_From[r.row]->setText(r.from);
            E_To[r.row]->setText(r.to);
        }
        recorder.messages.clear();
        const bool ok = form->WavletSettingCheck(c.window, c.overlap);
        EXPECT_EQ(ok, c.message.empty());
        if (c.message.empty()) {
            EXPECT_TRUE(recorder.messages.empty());
        } else {
            // A refusal shows exactly one warning box.
            ASSERT_EQ(recorder.messages.size(), 1u);
            EXPECT_EQ(recorder.messages[0].text, c.message);
            EXPECT_EQ(recorder.messages[0].caption, "Warning");
            EXPECT_EQ(recorder.messages[0].flags, MB_ICONWARNING);
        }
    }
}

TEST_F(WindowTest, SettingCheckListsTheCheckedRowsInOrder)
{
    loadLog({{1, {1}}}, 4);
    form->Show();
    // Row 0 is preset to 9..9 to show that rows left unchecked are cleared to 0.
    G_FreqSetting[0] = {9, 9};
    FFT_Check[1]->setChecked(true);
    FFT_Check[4]->setChecked(true);
    // Theta 4-8 and Gamma 30-100 are the defaults of the two checked rows.
    ASSERT_TRUE(form->WavletSettingCheck(256, 64));
    EXPECT_EQ(G_FreqSetCount, 2);
    EXPECT_EQ(G_FreqSetIndex[0], 1);
    EXPECT_EQ(G_FreqSetIndex[1], 4);
    // The index list holds the checked rows in order; the entry after the last one reads 0.
    EXPECT_EQ(G_FreqSetIndex[2], 0);
    for (int k = 0; k < 8; ++k) {
        const bool set = k == 1 || k == 4;
        EXPECT_EQ(G_FreqSetting[k].from, set ? (k == 1 ? 4.0 : 30.0) : 0.0) << k;
        EXPECT_EQ(G_FreqSetting[k].to, set ? (k == 1 ? 8.0 : 100.0) : 0.0) << k;
    }
    // With this log's rate and a 256-point window, 4.0 Hz maps to index 4 and 0 Hz to index 0.
    EXPECT_EQ(form->getIndex(256, 4.0), 4);
    EXPECT_EQ(form->getIndex(256, 0.0), 0);
}

}  // namespace
