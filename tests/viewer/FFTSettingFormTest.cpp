// The band settings dialog: defaults at the first start, loading and storing, the checks in their order,
// the reset button, and the window and overlap lists.
#include <memory>

#include <QCoreApplication>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include "measurement/SettingFile.h"
#include "platform/core/exceptions.h"
#include "platform/core/files.h"
#include "platform/core/sysutils.h"
#include "tests/viewer/TextFit.h"
#include "tests/viewer/ViewerTestSupport.h"
#include "viewer/FFTSettingForm.h"

namespace {

using namespace viewer_test;

class FFTSettingFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        // The separator is set to a point, and the store and G_FFTInfo are reset, so a test that
        // changed them cannot leak into the next.
        SetDecimalSeparator('.');
        SettingFileResetForTest();
        G_FFTInfo = fft_info{};
    }

    void TearDown() override
    {
        // The responder captures this fixture by reference and reaches the dialog, so it is
        // removed before the dialog is freed, as is the global FFTSetting_Form.
        Application->SetModalResponder(nullptr);
        FFTSetting_Form = nullptr;
        dialog.reset();
        SettingFileResetForTest();
        // The resets are repeated here so that a failing test leaves nothing behind either.
        SetDecimalSeparator('.');
        G_FFTInfo = fft_info{};
    }

    // Opens the store over the temp folder's file (which may hold content) and creates the dialog as the
    // program entry does.
    TFFTSetting_Form& create(const std::string& ini = "")
    {
        // With no ini the file is left as it is; in a fresh temp folder it does not exist yet,
        // which makes this the first start.
        if (!ini.empty())
            WriteFile(path(), ini);
        SettingFileInit(path());
        dialog = std::make_unique<TFFTSetting_Form>(Application);
        FFTSetting_Form = dialog.get();
        // DoCreate runs the dialog's creation code, which on a first start applies and stores the
        // defaults, as the first-start test checks.
        dialog->DoCreate();
        return *dialog;
    }

    std::map<std::string, std::string> stored()
    {
        // The store is written out first, so the file read back holds what was applied; keys come
        // as section/key, for example FFT/WindowCycle.
        SettingFileUpdate();
        return ReadIni(path());
    }

    std::vector<std::string> editTexts() const
    {
        // G_RangeStart and G_RangeEnd are global arrays of the five edit pairs; their texts come
        // in band order, start then end, as kValidBands lists them.
        std::vector<std::string> texts;
        for (int k = 0; k < 5; ++k) {
            texts.push_back(G_RangeStart[k]->text());
            texts.push_back(G_RangeEnd[k]->text());
        }
        return texts;
    }

    // Fills the controls as a user would before pressing the set button.
    void type(const std::string& window, const std::string& overlap, const std::vector<std::string>& bands)
    {
        dialog->cmb_WindowCycle->setText(window);
        dialog->cmb_Overlap->setText(overlap);
        for (int k = 0; k < 5; ++k) {
            // Band k takes bands[2k] and bands[2k + 1]; the check boxes are left as they are.
            G_RangeStart[k]->setText(bands[2 * k]);
            G_RangeEnd[k]->setText(bands[2 * k + 1]);
        }
    }

    std::string path() const { return temp.file("setting_bv.ini"); }

    TempFolder temp;
    std::unique_ptr<TFFTSetting_Form> dialog;
};

// The default band edges as the dialog shows them after loading, delta first.
const std::vector<std::string> kValidBands = {"0.5", "4", "4", "8", "8", "13", "13", "30", "30", "100"};

TEST_F(FFTSettingFormTest, ControlsSitAtTheirPlacesWithTheirTexts)
{
    TFFTSetting_Form& d = create();
    EXPECT_EQ(d.caption(), "");
    EXPECT_EQ(d.borderStyle(), bsDialog);
    EXPECT_EQ(d.borderIcons(), biSystemMenu);
    // The client size is 308 by 304; the frame test checks that the window cannot leave it.
    EXPECT_EQ(d.clientWidth(), 308);
    EXPECT_EQ(d.clientHeight(), 304);
    EXPECT_EQ(d.Label1->caption(), "Window Size (Points)");
    EXPECT_TRUE(d.Label1->fontBold());
    EXPECT_EQ(d.Label3->caption(), "特定周波数範囲(0Hz - 100Hz)");
    EXPECT_EQ(d.cmb_WindowCycle->items(),
              (std::vector<std::string>{"128", "256", "512", "1024", "2048", "4096", "8192"}));
    EXPECT_EQ(d.cmb_Overlap->items(),
              (std::vector<std::string>{"0", "16", "32", "64", "128", "256", "512", "1024", "2048", "4096"}));
    EXPECT_EQ(d.btn_Reset->caption(), "初期値に戻す");
    EXPECT_EQ(d.btn_Set->caption(), "設定");
    EXPECT_EQ(d.position(), poMainFormCenter);
    EXPECT_EQ(d.fontName(), "Tahoma");
    EXPECT_EQ(d.fontHeight(), -11);
    EXPECT_EQ(d.Label2->caption(), "Overlap Size (Points)");
    EXPECT_TRUE(d.Label2->fontBold());
    EXPECT_TRUE(d.Label3->fontBold());
    // Before onShow the lists already show 256 and 64, the defaults applied at creation.
    EXPECT_EQ(d.cmb_WindowCycle->text(), "256");
    EXPECT_EQ(d.cmb_Overlap->text(), "64");

    struct Place {
        TControl* control;
        int left, top, width, height;
    };
    // Left, top, width and height of each control, in pixels.
    const Place places[] = {
        {d.Label1, 10, 13, 118, 13},        {d.cmb_WindowCycle, 140, 10, 145, 21}, {d.Label2, 10, 48, 118, 13},
        {d.cmb_Overlap, 140, 45, 145, 21},  {d.Label3, 10, 88, 168, 13},           {d.btn_Reset, 34, 269, 120, 25},
        {d.btn_Set, 178, 269, 120, 25},     {d.Chk_Gamma, 23, 209, 52, 17},        {d.txt_DeltaStart, 98, 109, 64, 21},
        {d.txt_GammaEnd, 198, 209, 64, 21},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.control->name());
        EXPECT_EQ(p.control->left(), p.left);
        EXPECT_EQ(p.control->top(), p.top);
        EXPECT_EQ(p.control->width(), p.width);
        EXPECT_EQ(p.control->height(), p.height);
    }

    struct Row {
        TCheckBox* box;
        const char* name;
        TEdit* start;
        TLabel* dash;
        TEdit* end;
        TLabel* unit;
        int top, dashTop, unitTop;
    };
    // dashTop and unitTop differ from row to row and from the edit's top, so each is listed.
    const Row rows[] = {
        {d.Chk_Delta, "delta", d.txt_DeltaStart, d.Label5, d.txt_DeltaEnd, d.Label6, 109, 115, 115},
        {d.Chk_Theta, "theta", d.txt_ThetaStart, d.Label11, d.txt_ThetaEnd, d.Label7, 134, 142, 137},
        {d.Chk_Alpha, "alpha", d.txt_AlphaStart, d.Label12, d.txt_AlphaEnd, d.Label8, 159, 169, 164},
        {d.Chk_Beta, "beta", d.txt_BetaStart, d.Label13, d.txt_BetaEnd, d.Label9, 184, 196, 191},
        {d.Chk_Gamma, "gamma", d.txt_GammaStart, d.Label14, d.txt_GammaEnd, d.Label10, 209, 218, 218},
    };
    for (int k = 0; k < 5; ++k) {
        const Row& r = rows[k];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.box->caption(), r.name);
        // The global arrays must hold this row's very controls, in delta to gamma order, since the
        // fixture types and reads through them.
        EXPECT_EQ(G_WaveEna[k], r.box);
        EXPECT_EQ(G_RangeStart[k], r.start);
        EXPECT_EQ(G_RangeEnd[k], r.end);
        EXPECT_EQ(r.box->left(), 23);
        EXPECT_EQ(r.box->top(), r.top);
        EXPECT_EQ(r.start->left(), 98);
        EXPECT_EQ(r.end->left(), 198);
        EXPECT_EQ(r.start->top(), r.top);
        EXPECT_EQ(r.dash->caption(), "Hz - ");
        EXPECT_EQ(r.dash->left(), 169);
        EXPECT_EQ(r.dash->top(), r.dashTop);
        EXPECT_EQ(r.unit->caption(), "Hz");
        EXPECT_EQ(r.unit->left(), 273);
        EXPECT_EQ(r.unit->top(), r.unitTop);
    }
}

// No title text (the window system would show the program's name for an empty one), a dialog frame of
// fixed size, and of the buttons only the close box.
TEST_F(FFTSettingFormTest, TheFrameHasNoTitleAFixedSizeAndOnlyTheCloseBox)
{
    TFFTSetting_Form& d = create();
    d.Show();
    const QString title = d.widget()->windowHandle()->title();
    // An empty title would show the application's name, so that name is tested in its place and
    // must be blank too.
    const QString shown = title.isEmpty() ? QCoreApplication::applicationName() : title;
    EXPECT_EQ(shown.trimmed().toStdString(), "");
    const Qt::WindowFlags flags = d.widget()->windowFlags();
    EXPECT_EQ(d.widget()->windowType(), Qt::Dialog);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinMaxButtonsHint);
    // Equal minimum and maximum sizes fix the window at 308 by 304.
    EXPECT_EQ(d.widget()->minimumSize(), QSize(308, 304));
    EXPECT_EQ(d.widget()->maximumSize(), QSize(308, 304));
    d.Hide();
}

TEST_F(FFTSettingFormTest, FirstStartAppliesAndStoresTheDefaultsWithoutAMessage)
{
    MessageRecorder recorder;
    create();
    EXPECT_TRUE(recorder.messages.empty());

    EXPECT_EQ(G_FFTInfo.windowCycle, 256);
    EXPECT_EQ(G_FFTInfo.overlap, 64);
    const double bands[5][2] = {{0.5, 4}, {4, 8}, {8, 13}, {13, 30}, {30, 100}};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(G_FFTInfo.waveRange[k][0], bands[k][0]);
        EXPECT_EQ(G_FFTInfo.waveRange[k][1], bands[k][1]);
        EXPECT_FALSE(G_FFTInfo.waveEnable[k]);
    }
    const auto ini = stored();
    // The lists are stored by position: 256 is item 1 of the window list and 64 is item 3 of the
    // overlap list.
    EXPECT_EQ(ini.at("FFT/WindowCycle"), "1");
    EXPECT_EQ(ini.at("FFT/Overlap"), "3");
    // A band is stored as start-end-box with six decimals, with 0 for an unchecked box.
    EXPECT_EQ(ini.at("FFT/1"), "0.500000-4.000000-0");
    EXPECT_EQ(ini.at("FFT/5"), "30.000000-100.000000-0");

    fft_info copy;
    // getWaveletSetting copies the applied settings into the caller's struct.
    dialog->getWaveletSetting(&copy);
    EXPECT_EQ(copy.windowCycle, 256);
    EXPECT_EQ(copy.waveRange[4][1], 100);
}

TEST_F(FFTSettingFormTest, ShowingLoadsTheStoredTextsAndResetPutsItsOwn)
{
    create();
    dialog->onShow(nullptr);
    EXPECT_EQ(dialog->cmb_WindowCycle->text(), "256");
    EXPECT_EQ(dialog->cmb_Overlap->text(), "64");
    EXPECT_EQ(editTexts(), kValidBands);
    for (TCheckBox* box : G_WaveEna) EXPECT_FALSE(box->checked());

    dialog->Chk_Alpha->setChecked(true);
    dialog->cmb_WindowCycle->setItemIndex(4);
    dialog->btn_Reset->Click();
    // Reset writes its own texts with one decimal (4.0 where loading gave 4), sets both lists back
    // to 256 and 64, and unchecks alpha.
    EXPECT_EQ(editTexts(),
              (std::vector<std::string>{"0.5", "4.0", "4.0", "8.0", "8.0", "13.0", "13.0", "30.0", "30.0", "100.0"}));
    EXPECT_EQ(dialog->cmb_WindowCycle->text(), "256");
    EXPECT_EQ(dialog->cmb_Overlap->text(), "64");
    EXPECT_FALSE(dialog->Chk_Alpha->checked());
}

TEST_F(FFTSettingFormTest, SetAppliesStoresConfirmsAndClosesAndTheNextShowingLoadsIt)
{
    create();
    // The responder acts for the user while the dialog is modal. Its return is the modal result,
    // mrCancel as for the close box, so what is applied comes from Set alone.
    Application->SetModalResponder([&](TForm&) {
        type("1024", "256", {"1", "3.5", "4", "8", "8", "12.25", "13", "30", "30", "99"});
        dialog->Chk_Beta->setChecked(true);
        dialog->btn_Set->Click();
        return mrCancel;
    });
    MessageRecorder recorder;
    dialog->ShowModal();
    // Only the confirmation appears; Set raised no warning.
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].text, "設定が変更されました");
    EXPECT_EQ(recorder.messages[0].caption, "Info");
    EXPECT_EQ(recorder.messages[0].flags, 64);
    // Set hid the dialog itself.
    EXPECT_FALSE(dialog->visible());

    EXPECT_EQ(G_FFTInfo.windowCycle, 1024);
    EXPECT_EQ(G_FFTInfo.overlap, 256);
    EXPECT_EQ(G_FFTInfo.waveRange[2][1], 12.25);
    EXPECT_TRUE(G_FFTInfo.waveEnable[3]);
    // Alpha was never checked; only beta's box counts.
    EXPECT_FALSE(G_FFTInfo.waveEnable[2]);
    const auto ini = stored();
    // 1024 is item 3 of the window list and 256 is item 5 of the overlap list.
    EXPECT_EQ(ini.at("FFT/WindowCycle"), "3");
    EXPECT_EQ(ini.at("FFT/Overlap"), "5");
    EXPECT_EQ(ini.at("FFT/3"), "8.000000-12.250000-0");
    EXPECT_EQ(ini.at("FFT/4"), "13.000000-30.000000-1");

    // A new start reads it back.
    SettingFileResetForTest();
    G_FFTInfo = fft_info{};
    dialog.reset();
    create();
    EXPECT_EQ(G_FFTInfo.windowCycle, 1024);
    // The stored 12.250000 shows as 12.25 after loading.
    EXPECT_EQ(dialog->txt_AlphaEnd->text(), "12.25");
    EXPECT_TRUE(dialog->Chk_Beta->checked());
}

TEST_F(FFTSettingFormTest, ChecksReportTheFirstFailureInOrderAndApplyNothing)
{
    struct Case {
        const char* name;
        std::string window, overlap;
        int band;  // -1: all bands valid
        std::string start, end;
        std::string message;  // empty: passes
    };
    const std::string windowMessage = "Window Sizeより大きな値をOverlap Sizeに指定できません";
    // This test checks no box, so the band checks run on disabled bands too. A typed window that
    // is no list item passes, while an empty edit or 8Hz fails like a number out of range.
    const Case cases[] = {
        {"equal window and overlap", "128", "128", -1, "", "", windowMessage},
        {"overlap above window", "256", "512", -1, "", "", windowMessage},
        {"window above overlap", "256", "128", -1, "", "", ""},
        {"a typed window that is no item", "300", "64", -1, "", "", ""},
        {"delta over the whole range", "256", "64", 0, "0", "100", ""},
        {"start at 100", "256", "64", 0, "100", "100.5", "deltaの設定値が不正です"},
        {"end at 0", "256", "64", 1, "0", "0", "thetaの設定値が不正です"},
        {"start equal to end", "256", "64", 2, "10", "10", "alphaの設定値が不正です"},
        {"start just below 100", "256", "64", 3, "99.9", "100", ""},
        {"end above 100", "256", "64", 3, "13", "100.5", "betaの設定値が不正です"},
        {"negative start", "256", "64", 4, "-1", "10", "gammaの設定値が不正です"},
        {"an empty edit of a disabled band", "256", "64", 4, "", "100", "gammaの設定値が不正です"},
        {"a text that is no number", "256", "64", 1, "4", "8Hz", "thetaの設定値が不正です"},
    };
    create();
    // Taken after creation, to show that each failed Set applied nothing.
    const fft_info before = G_FFTInfo;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> bands = kValidBands;
        if (c.band >= 0) {
            bands[2 * c.band] = c.start;
            bands[2 * c.band + 1] = c.end;
        }
        type(c.window, c.overlap, bands);
        MessageRecorder recorder;
        // inputCheck returns true exactly when no message is expected, and a failure shows one
        // warning.
        EXPECT_EQ(dialog->inputCheck(), c.message.empty());
        if (c.message.empty()) {
            EXPECT_TRUE(recorder.messages.empty());
            continue;
        }
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(recorder.messages[0].text, c.message);
        EXPECT_EQ(recorder.messages[0].caption, "Warning");
        EXPECT_EQ(recorder.messages[0].flags, 48);

        // Set shows the same message and leaves settings and dialog as they were.
        recorder.messages.clear();
        dialog->btn_SetClick(dialog->btn_Set);
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(recorder.messages[0].text, c.message);
        EXPECT_EQ(G_FFTInfo.windowCycle, before.windowCycle);
        // Spot checks of the window and the gamma start stand for the whole struct.
        EXPECT_EQ(G_FFTInfo.waveRange[4][0], before.waveRange[4][0]);
    }

    // Several bad bands: only the first in band order is reported.
    type("256", "64", {"0.5", "4", "4", "x", "8", "13", "13", "300", "30", "100"});
    MessageRecorder recorder;
    // Two bands fail here: theta on x and beta on an end of 300.
    EXPECT_FALSE(dialog->inputCheck());
    ASSERT_EQ(recorder.messages.size(), 1u);
    // Theta comes before beta in band order, so only theta is named.
    EXPECT_EQ(recorder.messages[0].text, "thetaの設定値が不正です");
}

TEST_F(FFTSettingFormTest, ListsTakeDecimalDigitsOnly)
{
    create();
    // Hex, signs, spaces on either side, a minus and an empty text all fail the integer
    // conversion.
    const std::string texts[] = {"0x100", "+256", " 256", "256 ", "-64", "abc", ""};
    for (const std::string& text : texts) {
        SCOPED_TRACE("'" + text + "'");
        type(text, "64", kValidBands);
        // try/catch is used rather than EXPECT_THROW, to check that the message quotes the text as
        // typed.
        try {
            dialog->inputCheck();
            ADD_FAILURE() << "no conversion error";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid integer value");
        }
        // The overlap list is converted the same way, behind a valid window.
        type("256", text, kValidBands);
        EXPECT_THROW(dialog->inputCheck(), EConvertError);
    }
    // Through the button the error reaches the application's display and nothing is applied.
    type("0x100", "64", kValidBands);
    MessageRecorder recorder;
    // Through the button the exception does not reach the test; it is shown as one message.
    dialog->btn_Set->Click();
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].text, "'0x100' is not a valid integer value");
    // Still the 256 applied at creation.
    EXPECT_EQ(G_FFTInfo.windowCycle, 256);
}

TEST_F(FFTSettingFormTest, ATypedWindowIsAppliedButItsPositionIsWhatIsStored)
{
    create();
    type("300", "64", kValidBands);
    dialog->btn_SetClick(nullptr);
    EXPECT_EQ(G_FFTInfo.windowCycle, 300);
    // 300 is no list item, so its position is −1; the file keeps a position, never the typed
    // value.
    EXPECT_EQ(stored().at("FFT/WindowCycle"), "-1");
    // The next showing loads the store's default for a negative position.
    dialog->onShow(nullptr);
    EXPECT_EQ(dialog->cmb_WindowCycle->text(), "256");
    EXPECT_EQ(G_FFTInfo.windowCycle, 256);
}

TEST_F(FFTSettingFormTest, AStoredPositionBeyondItsListGivesTheDefaultItem)
{
    const std::string bands = "1=1.000000-4.000000-1\r\n2=4.000000-8.000000-0\r\n3=8.000000-13.000000-0\r\n"
                              "4=13.000000-30.000000-0\r\n5=30.000000-100.000000-1\r\n";
    // Window positions run 0 to 6 and overlap positions 0 to 9, so 7 and 10 are each one past the
    // end.
    create("[FFT]\r\nWindowCycle=7\r\nOverlap=10\r\n" + bands);
    EXPECT_EQ(dialog->cmb_WindowCycle->text(), "256");
    EXPECT_EQ(dialog->cmb_Overlap->text(), "64");
    EXPECT_EQ(G_FFTInfo.windowCycle, 256);
    EXPECT_EQ(G_FFTInfo.overlap, 64);
    // The bands still load from their own keys although both positions were out of range.
    EXPECT_EQ(G_FFTInfo.waveRange[0][0], 1);
    EXPECT_TRUE(G_FFTInfo.waveEnable[0]);
    EXPECT_TRUE(G_FFTInfo.waveEnable[4]);
    EXPECT_TRUE(dialog->Chk_Gamma->checked());

    // The last item of each list still loads.
    SettingFileResetForTest();
    dialog.reset();
    create("[FFT]\r\nWindowCycle=6\r\nOverlap=9\r\n" + bands);
    // 6 and 9 are the last positions, 8192 and 4096.
    EXPECT_EQ(G_FFTInfo.windowCycle, 8192);
    EXPECT_EQ(G_FFTInfo.overlap, 4096);
}

TEST_F(FFTSettingFormTest, ResetThenTheCloseBoxChangesNothing)
{
    create();
    type("512", "128", kValidBands);
    dialog->btn_SetClick(nullptr);
    Application->SetModalResponder([&](TForm&) {
        // Reset changes only the controls; leaving by the close box applies and stores nothing, so
        // 512 and its position 2 stay.
        dialog->btn_Reset->Click();
        return mrCancel;  // the close box
    });
    dialog->ShowModal();
    EXPECT_EQ(G_FFTInfo.windowCycle, 512);
    // Position 2 is 512, written by the earlier Set.
    EXPECT_EQ(stored().at("FFT/WindowCycle"), "2");
    dialog->onShow(nullptr);
    EXPECT_EQ(dialog->cmb_WindowCycle->text(), "512");
}

TEST_F(FFTSettingFormTest, BandRuleOnTwoNumbers)
{
    create();
    struct Case {
        double start, end;
        bool valid;
    };
    // The cases fit start ≥ 0, end ≤ 100 and start < end; 100 to 100 fails on the last rule.
    const Case cases[] = {{0, 100, true},   {99.5, 100, true}, {0, 0, false},     {-1, 10, false},
                          {50, 150, false}, {20, 10, false},   {100, 100, false}, {0.5, 4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.end));
        // inputNumCheck takes two numbers, so no text conversion is involved.
        EXPECT_EQ(dialog->inputNumCheck(c.start, c.end), c.valid);
    }
}

TEST_F(FFTSettingFormTest, FirstStartWithADecimalCommaAppliesAndStoresTheDefaults)
{
    SetDecimalSeparator(',');
    MessageRecorder recorder;
    create();
    EXPECT_TRUE(recorder.messages.empty());
    // The defaults are numbers, so the separator does not change them.
    EXPECT_EQ(G_FFTInfo.waveRange[0][0], 0.5);
    EXPECT_EQ(G_FFTInfo.waveRange[4][1], 100);
    // The file keeps points: storing does not follow the user's separator.
    EXPECT_EQ(stored().at("FFT/1"), "0.500000-4.000000-0");
    // The reset texts show the user's separator and pass the checks.
    EXPECT_EQ(dialog->txt_DeltaStart->text(), "0,5");
    EXPECT_EQ(dialog->txt_GammaEnd->text(), "100,0");
    // The comma texts are read with the comma separator set, so they pass.
    EXPECT_TRUE(dialog->inputCheck());
}

TEST_F(FFTSettingFormTest, EveryCaptionTextAndListItemFitsItsControl)
{
    create();
    dialog->onShow(nullptr);
    const std::vector<Misfit> loaded = TextsThatDoNotFit(*dialog);
    EXPECT_TRUE(loaded.empty()) << Describe(loaded);
    // The reset texts are the longest the dialog puts into its edits.
    dialog->btn_Reset->Click();
    const std::vector<Misfit> reset = TextsThatDoNotFit(*dialog);
    EXPECT_TRUE(reset.empty()) << Describe(reset);
}

// A picture of the dialog, beside the test program, to look at.
TEST_F(FFTSettingFormTest, WritesAPictureOfTheDialog)
{
    create();
    dialog->onShow(nullptr);
    // Alpha is checked so that the picture shows one checked box among unchecked ones.
    dialog->Chk_Alpha->setChecked(true);
    const std::string png = ProgramFolder() + "band_settings_dialog.png";
    ASSERT_TRUE(dialog->SaveToPng(png));
    EXPECT_GT(FileSize(png), 0);
}

}  // namespace
