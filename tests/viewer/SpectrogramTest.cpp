// The spectrogram view on loaded logs: the display switch, the frames, the update button's checks, the
// last page, paging with bad fields, band settings that need mending, and the pictures of the demo log.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>

#include "conversion/DataConvertForm.h"
#include "platform/core/files.h"
#include "tests/viewer/LogViewTestSupport.h"
#include "viewer/FFTSettingForm.h"

namespace {

using namespace viewer_test;

const std::string kDemoFolder = std::string(TEST_DATA_DIR) + "/../../examples/";
const std::string kBandKeys = "1=0.500000-4.000000-1\r\n2=4.000000-8.000000-1\r\n3=8.000000-13.000000-1\r\n"
                              "4=13.000000-30.000000-1\r\n5=30.000000-100.000000-1\r\n";

class SpectrogramTest : public LogViewTest {
protected:
    void TearDown() override
    {
        FFTSetting_Form = nullptr;
        dialog.reset();
        G_FFTInfo = fft_info{};
        LogViewTest::TearDown();
    }

    // The main window and the band settings dialog, in the program entry's order.
    TMainForm& start(const std::string& ini = "[FILTER]\r\nENABLE=0\r\n")
    {
        G_FFTInfo = fft_info{};
        TMainForm& f = create(ini);
        dialog = std::make_unique<TFFTSetting_Form>(Application);
        FFTSetting_Form = dialog.get();
        dialog->DoCreate();
        // The designed size reaches the images only through a resize.
        f.onFormResize(&f);
        return f;
    }

    // Two channels at 250 Hz: a 10 Hz sine of amplitude 40 on CH1 and a 30 Hz one on CH2, plus an offset.
    void load(int rows, int intervalMs = 4)
    {
        open(write("rec_0001.csv", MakeLog("Time,CH1,CH2", rows, intervalMs, 2, [intervalMs](int r, int c) {
                       const double t = r * intervalMs / 1000.0;
                       return 5 + 40 * std::sin(2 * M_PI * (c == 0 ? 10 : 30) * t);
                   })));
        ASSERT_GT(G_McpCnt, 0);
    }

    void showMap() { form->RG_DispSelect->ClickItem(1); }

    // The frames the view should hold: the chosen chart's values, inversion undone, through a calculator.
    static std::vector<fft_result> expectedFrames(int channel, int W, int O, double sign)
    {
        calcWavelet calc;
        EXPECT_TRUE(calc.setFFTInfo(W, O, G_Sample, 1));
        std::vector<fft_result> frames;
        std::vector<fft_result> out;
        TChartSeries* s = G_TChart[channel]->Series(0);
        for (int i = 0; i < s->Count(); ++i) {
            double x = sign * s->YValue(i);
            if (calc.getWaveletResult(&x, out))
                frames.push_back(out[0]);
        }
        calc.getLastResult(out);
        frames.push_back(out[0]);
        return frames;
    }

    TColor pixel(int x, int y) { return form->WaveletCanvas->Canvas()->Pixel(x, y); }

    void shoot(const std::string& name)
    {
        Application->ProcessMessages();
        const std::string path = ProgramFolder() + name;
        ASSERT_TRUE(form->SaveToPng(path));
        EXPECT_GT(FileSize(path), 0);
    }

    std::unique_ptr<TFFTSetting_Form> dialog;
};

constexpr TColor kViolet = RGB(128, 0, 255);

TEST_F(SpectrogramTest, SwitchingToTheMapResetsTheRangesComputesTheChosenChannelAndDraws)
{
    start();
    load(20000);
    form->E_Hz_End->setText("40");
    form->E_Power_End->setText("50");
    form->R_CH2->Click();
    showMap();
    EXPECT_TRUE(recorder.messages.empty());

    EXPECT_EQ(form->E_Hz_Start->text(), "0");
    EXPECT_EQ(form->E_Hz_End->text(), "125");
    EXPECT_EQ(form->E_Power_Start->text(), "0");
    EXPECT_EQ(form->E_Power_End->text(), "1000");
    EXPECT_EQ(G_WS_CH, 1);
    EXPECT_TRUE(G_is_FFT_Initialized);
    EXPECT_TRUE(form->WaveletCanvas->visible());
    EXPECT_TRUE(form->ColorBar->visible());
    EXPECT_TRUE(form->btn_FftUpdate->visible());
    EXPECT_FALSE(form->ChartAnno->visible());
    EXPECT_FALSE(form->Chart1->visible());
    EXPECT_FALSE(form->R_CH1->visible());
    EXPECT_TRUE(form->Chart2->visible());
    EXPECT_EQ(form->Chart2->top(), G_HeadSize);
    EXPECT_EQ(form->Chart2->height(), 100);
    EXPECT_EQ(form->R_CH2->top(), G_HeadSize);

    // One frame per hop of 192 samples after the first window, and the part-filled last one.
    const std::vector<fft_result> frames = expectedFrames(1, 256, 64, 1);
    ASSERT_EQ(G_WavletResult.size(), frames.size());
    EXPECT_EQ(frames.size(), static_cast<size_t>((20000 - 256) / 192 + 1 + 1));
    for (size_t f = 0; f < frames.size(); ++f) ASSERT_EQ(G_WavletResult[f].power, frames[f].power) << f;
    // The 30 Hz sine of amplitude 40 puts 400 into bin 30 / (250 / 256) = 30.72, spread over bins 30 and 31.
    EXPECT_GT(G_WavletResult[0].power[31], 100);

    double lo = 0;
    double hi = 0;
    m_cwavelet.getPowerRange(&lo, &hi);
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", hi / (250.0 / 256));
    EXPECT_EQ(form->L_PowerMax->caption(), text);
    std::snprintf(text, sizeof text, "%.1f", lo / (250.0 / 256));
    EXPECT_EQ(form->L_PowerMin->caption(), text);

    // Back to the waveforms: the charts are laid out again and the map's controls hide.
    form->RG_DispSelect->ClickItem(0);
    EXPECT_EQ(G_WS_CH, -1);
    EXPECT_TRUE(form->Chart1->visible());
    EXPECT_TRUE(form->Chart2->visible());
    EXPECT_FALSE(form->WaveletCanvas->visible());
    EXPECT_FALSE(form->btn_FftUpdate->visible());
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(SpectrogramTest, InversionGivesTheSameFrames)
{
    start();
    load(6000);
    showMap();
    const std::vector<fft_result> plain = G_WavletResult;
    form->chk_Rev->Click();
    ASSERT_TRUE(form->chk_Rev->checked());
    EXPECT_LT(G_TChart[0]->Series(0)->YValue(10), 0);  // the chart shows the inverted curve
    ASSERT_TRUE(G_is_FFT_Initialized);
    ASSERT_EQ(G_WavletResult.size(), plain.size());
    for (size_t f = 0; f < plain.size(); ++f) EXPECT_EQ(G_WavletResult[f].power, plain[f].power) << f;
}

TEST_F(SpectrogramTest, UpdateButtonChecksTheRangesInOrder)
{
    struct Case {
        const char* name;
        std::string hs, he, ps, pe;
        std::string message;  // empty: computes and draws
        std::string hsAfter, heAfter, psAfter, peAfter;
    };
    const std::string notNumber = "表示周波数には数値を指定してください";
    const std::string badRange = "表示周波数の範囲が不正です";
    const std::string powerNotNumber = "Power値には数値を指定してください";
    const std::string badPower = "Power値の範囲が不正です";
    const Case cases[] = {
        {"a frequency that is no number", "a", "10", "x", "1", notNumber, "a", "10", "x", "1"},
        {"above half the rate", "0", "600", "0", "100", badRange, "0", "125", "0", "100"},
        {"start above end", "20", "10", "0", "100", badRange, "0", "125", "0", "100"},
        {"negative start", "-1", "10", "0", "100", badRange, "0", "125", "0", "100"},
        {"start at half the rate", "125", "125", "0", "100", badRange, "0", "125", "0", "100"},
        {"a power that is no number", "0", "50", "0", "lots", powerNotNumber, "0", "50", "0", "1000"},
        {"equal powers", "0", "50", "5", "5", badPower, "0", "50", "0", "1000"},
        {"negative power", "0", "50", "-1", "100", badPower, "0", "50", "0", "1000"},
        {"valid", "2.5", "50", "10", "200", "", "2.5", "50", "10", "200"},
    };
    start();
    load(6000);
    showMap();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->E_Hz_Start->setText(c.hs);
        form->E_Hz_End->setText(c.he);
        form->E_Power_Start->setText(c.ps);
        form->E_Power_End->setText(c.pe);
        G_WavletResult.clear();
        recorder.messages.clear();
        form->btn_FftUpdate->Click();
        if (c.message.empty()) {
            EXPECT_TRUE(recorder.messages.empty());
            EXPECT_FALSE(G_WavletResult.empty());
            EXPECT_TRUE(form->WaveletCanvas->visible());
            EXPECT_EQ(G_PowerEnd, 200);
        } else {
            ASSERT_EQ(recorder.messages.size(), 1u);
            EXPECT_EQ(recorder.messages[0].text, c.message);
            EXPECT_EQ(recorder.messages[0].caption, "Warning");
            EXPECT_EQ(recorder.messages[0].flags, 48);
            EXPECT_TRUE(G_WavletResult.empty());  // nothing computed
        }
        EXPECT_EQ(form->E_Hz_Start->text(), c.hsAfter);
        EXPECT_EQ(form->E_Hz_End->text(), c.heAfter);
        EXPECT_EQ(form->E_Power_Start->text(), c.psAfter);
        EXPECT_EQ(form->E_Power_End->text(), c.peAfter);
    }
}

TEST_F(SpectrogramTest, ARateOfAThirdOfAKilohertzResetsTheUpperFrequencyTo166)
{
    start();
    load(3000, 3);
    showMap();
    EXPECT_EQ(form->E_Hz_End->text(), "166");
    form->E_Hz_End->setText("200");
    form->btn_FftUpdate->Click();
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(form->E_Hz_End->text(), "166");
}

TEST_F(SpectrogramTest, ColumnsPastTheLastFrameArePaintedVioletOnTheLastPage)
{
    start();
    load(20000);  // 30-second pages of 7500 samples: pages 1 and 2 full, page 3 a third
    showMap();
    const int width = form->WaveletCanvas->width();
    const int bottom = form->WaveletCanvas->height() - 41;
    auto violetColumns = [&] {
        int n = 0;
        for (int x = 75; x < width; ++x) {
            bool violet = true;
            for (int y = 0; y <= bottom && violet; y += 7) violet = pixel(x, y) == kViolet;
            n += violet;
        }
        return n;
    };
    EXPECT_EQ(violetColumns(), 0);
    EXPECT_EQ(form->L_All->caption(), "3");
    form->btn_Next->Click();
    form->btn_Next->Click();
    ASSERT_EQ(form->L_Present->text(), "3");
    // Page 3 holds 5000 of its 7500 samples: about the last third of the map is violet to the bottom.
    const int violet = violetColumns();
    EXPECT_NEAR(violet, (width - 75) / 3.0, 0.03 * width);
    EXPECT_EQ(pixel(width - 1, 0), kViolet);
    EXPECT_EQ(pixel(width - 1, bottom), kViolet);
    EXPECT_NE(pixel(80, bottom / 2), kViolet);
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(SpectrogramTest, PagingWithAFieldThatFailsTheChecksKeepsTheLastValidRangeQuietly)
{
    start();
    load(20000);
    showMap();
    form->E_Hz_End->setText("50");
    form->E_Power_End->setText("300");
    form->btn_FftUpdate->Click();
    const int end = G_YlimIndex_end;
    ASSERT_EQ(end, static_cast<int>(50 * 256 / 250.0 + 0.5) - 1);

    struct Case {
        std::string hs, he, ps, pe;
    };
    const Case cases[] = {{"0", "abc", "0", "300"},
                          {"0", "900", "0", "300"},
                          {"60", "50", "x", "300"},
                          {"0", "50", "500", "300"},
                          {"", "", "", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hs + " " + c.he + " " + c.ps + " " + c.pe);
        form->E_Hz_Start->setText(c.hs);
        form->E_Hz_End->setText(c.he);
        form->E_Power_Start->setText(c.ps);
        form->E_Power_End->setText(c.pe);
        form->btn_Next->Click();
        form->btn_Back->Click();
        EXPECT_TRUE(recorder.messages.empty());
        EXPECT_EQ(G_YlimIndex_end, end);
        EXPECT_EQ(G_PowerEnd, 300);
        EXPECT_TRUE(form->WaveletCanvas->visible());
    }
}

TEST_F(SpectrogramTest, AWindowNotLongerThanItsOverlapFallsBackToTheDefaultsAndTellsOnce)
{
    // Only an edited settings file brings such a pair: 128 with an overlap of 128.
    start("[FILTER]\r\nENABLE=0\r\n[FFT]\r\nWindowCycle=0\r\nOverlap=4\r\n" + kBandKeys);
    ASSERT_EQ(G_FFTInfo.windowCycle, 128);
    ASSERT_EQ(G_FFTInfo.overlap, 128);
    load(6000);
    showMap();
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].caption, "Warning");
    EXPECT_TRUE(G_is_FFT_Initialized);
    EXPECT_EQ(m_cwavelet.windowLength, 256);
    EXPECT_EQ(m_cwavelet.overlapLength, 64);
    EXPECT_EQ(G_WavletResult.size(), static_cast<size_t>((6000 - 256) / 192 + 2));
    form->btn_Next->Click();
    form->btn_FftUpdate->Click();
    EXPECT_EQ(recorder.messages.size(), 1u);
}

TEST_F(SpectrogramTest, AWindowLengthChangedAfterTheFramesComputesThemAgainBeforeDrawing)
{
    start();
    load(20000);
    showMap();
    ASSERT_EQ(G_WavletResult[0].power.size(), 128u);
    // The dialog applies 1024 / 256; the next page is drawn from frames of the new length.
    Application->SetModalResponder([&](TForm&) {
        dialog->cmb_WindowCycle->setItemIndex(3);
        dialog->cmb_Overlap->setItemIndex(5);
        dialog->btn_Set->Click();
        return mrCancel;
    });
    form->B_WaveletSetting->Click();
    ASSERT_EQ(recorder.messages.size(), 1u);          // the dialog's confirmation
    EXPECT_EQ(G_WavletResult[0].power.size(), 128u);  // nothing recomputed by the dialog itself
    form->btn_Next->Click();
    EXPECT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(G_WavletResult[0].power.size(), 512u);
    EXPECT_EQ(G_WavletResult.size(), static_cast<size_t>((20000 - 1024) / 768 + 2));
    EXPECT_EQ(m_WindowCycle, 1024);

    // A typed length the transform refuses: paging draws the kept frames quietly, the update button
    // ends in the transform's error, which the application shows (a standard exception: no text).
    Application->SetModalResponder([&](TForm&) {
        dialog->cmb_WindowCycle->setText("300");
        dialog->btn_Set->Click();
        return mrCancel;
    });
    form->B_WaveletSetting->Click();
    ASSERT_EQ(G_FFTInfo.windowCycle, 300);
    recorder.messages.clear();
    form->btn_Next->Click();
    form->btn_Back->Click();
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_TRUE(form->WaveletCanvas->visible());
    EXPECT_EQ(G_WavletResult[0].power.size(), 512u);
    form->btn_FftUpdate->Click();
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].text, "");
    EXPECT_FALSE(form->WaveletCanvas->visible());
}

TEST_F(SpectrogramTest, AMapWithNoChannelTellsSoAndAnEmptyChannelStartsAtItsFirstFrame)
{
    start();
    load(6000);
    showMap();
    // As after a switch with no radio button checked.
    G_WS_CH = -1;
    G_WavletResult.clear();
    EXPECT_FALSE(form->execFFT());
    EXPECT_TRUE(G_WavletResult.empty());
    EXPECT_TRUE(recorder.messages.empty());  // computing says nothing
    form->chgFftDisp();
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].text, "CHが選択されていません");
    EXPECT_EQ(recorder.messages[0].caption, "Warning");

    form->RG_DispSelect->ClickItem(0);
    form->R_CH1->Click();
    showMap();
    ASSERT_EQ(G_WS_CH, 0);
    G_TChart[0]->Series(0)->Clear();
    recorder.messages.clear();
    EXPECT_NO_THROW(form->chgFftDisp());
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_TRUE(form->WaveletCanvas->visible());
    EXPECT_NE(pixel(80, 10), kViolet);  // frame 0 of the earlier computation
}

TEST_F(SpectrogramTest, BandSettingsButtonShowsTheDialogModallyAndRecomputesNothing)
{
    start();
    load(6000);
    showMap();
    const auto frames = G_WavletResult.size();
    TForm* shown = nullptr;
    Application->SetModalResponder([&](TForm& f) {
        shown = &f;
        return mrCancel;
    });
    form->B_WaveletSetting->Click();
    EXPECT_EQ(shown, FFTSetting_Form);
    EXPECT_EQ(G_WavletResult.size(), frames);
    EXPECT_TRUE(recorder.messages.empty());
}

// The message loop runs inside the computation: what the user does meanwhile ends in the view of the
// final state, computed once more and drawn once at the end.
TEST_F(SpectrogramTest, WorkStartedDuringAComputationEndsInTheFinalState)
{
    start();
    load(60000);
    showMap();
    const std::vector<fft_result> plain = G_WavletResult;

    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        std::string page;
        double sign;
    };
    const Case cases[] = {
        {"next page", [&] { form->btn_Next->Click(); }, "2", 1},
        {"update with a new range",
         [&] {
             form->E_Hz_End->setText("40");
             form->btn_FftUpdate->Click();
         },
         "2", 1},
        {"inversion", [&] { form->chk_Rev->Click(); }, "2", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int ran = 0;
        QTimer::singleShot(0, [&] {
            ++ran;
            c.meanwhile();
        });
        form->btn_FftUpdate->Click();
        EXPECT_EQ(ran, 1);
        EXPECT_TRUE(recorder.messages.empty());
        EXPECT_EQ(form->L_Present->text(), c.page);
        EXPECT_TRUE(G_is_FFT_Initialized);
        EXPECT_TRUE(form->WaveletCanvas->visible());
        ASSERT_EQ(G_WavletResult.size(), plain.size());
        for (size_t f = 0; f < plain.size(); f += 50) ASSERT_EQ(G_WavletResult[f].power, plain[f].power) << f;
        EXPECT_EQ(G_TChart[0]->Series(0)->YValue(10) * c.sign > 0, G_RawData_CH1[10] > 0);

        // What is shown is the drawing of the final state.
        const QImage shown = form->WaveletCanvas->Picture()->Bitmap()->image().copy();
        form->chgFftDisp();
        EXPECT_TRUE(shown == form->WaveletCanvas->Picture()->Bitmap()->image());
    }
    EXPECT_EQ(G_YlimIndex_end, static_cast<int>(40 * 256 / 250.0 + 0.5) - 1);
}

// A filter list changed in the colour-map display computes the frames and draws the map after the pass;
// the menu stays disabled until the map is drawn, so that no list and no conversion starts inside it.
TEST_F(SpectrogramTest, FilterListChangeKeepsTheMenuDisabledUntilTheMapIsDrawn)
{
    start();
    load(30000);
    form->CK_IIR->Click();
    showMap();
    ASSERT_TRUE(G_is_FFT_Initialized);
    std::vector<bool> menuEnabled;  // at each turn of the message loop after the pass
    QTimer pump;
    QObject::connect(&pump, &QTimer::timeout, [&] {
        if (!form->longWorkRunning())
            menuEnabled.push_back(form->C_LPF->enabled() || form->B_DataConvert->enabled());
    });
    pump.start(0);
    form->C_LPF->SelectItem(4);
    pump.stop();
    EXPECT_TRUE(recorder.messages.empty());
    ASSERT_FALSE(menuEnabled.empty()) << "the frames and the drawing let the message loop run";
    EXPECT_EQ(menuEnabled, std::vector<bool>(menuEnabled.size(), false));
    EXPECT_TRUE(G_is_FFT_Initialized);
    EXPECT_TRUE(form->WaveletCanvas->visible());
    EXPECT_TRUE(form->C_LPF->enabled());
    EXPECT_TRUE(form->B_DataConvert->enabled());
}

// A refused filter choice in the colour-map display computes the map again from the curves that the
// lists now give: at 100 Hz a 50 Hz low-pass is refused, and CH2's 30 Hz tone is no longer halved by the
// 30 Hz low-pass applied before.
TEST_F(SpectrogramTest, RefusedFilterChoiceComputesTheMapOfTheCurvesTheListsNowGive)
{
    start();
    load(20000, 10);
    form->R_CH2->Click();
    form->CK_IIR->Click();  // the default 30 Hz low-pass and 0.5 Hz high-pass
    showMap();
    const std::vector<fft_result> before = G_WavletResult;
    recorder.messages.clear();
    form->C_LPF->SelectItem(2);  // 50 Hz
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(form->C_LPF->itemIndex(), 0);
    EXPECT_TRUE(form->WaveletCanvas->visible());
    const std::vector<fft_result> frames = expectedFrames(1, 256, 64, 1);
    ASSERT_EQ(G_WavletResult.size(), frames.size());
    for (size_t f = 0; f < frames.size(); ++f) ASSERT_EQ(G_WavletResult[f].power, frames[f].power) << f;
    // 30 Hz is bin 30 / (100 / 256) = 76.8.
    EXPECT_GT(G_WavletResult[10].power[77], 1.5 * before[10].power[77]);
}

// A load, a filter pass and the redraw after an inversion change let the message loop run. A click on an
// enabled control that starts work (a disabled one takes no click) starts nothing inside them; the
// display switch takes effect with the map that the work computes when it ends.
TEST_F(SpectrogramTest, ButtonsThatStartWorkWaitForALoadOrAFilterPass)
{
    start();
    load(30000);
    TDataConvert_Form conversion(Application);
    DataConvert_Form = &conversion;
    std::vector<std::string> modals;
    Application->SetModalResponder([&](TForm& f) {
        modals.push_back(f.caption());
        return mrCancel;
    });

    struct Case {
        const char* name;
        std::function<void()> work;
        bool displaySwitchEnabled;
    };
    const Case cases[] = {
        {"load", [&] { load(30000); }, false},
        {"filter pass", [&] { form->CK_IIR->Click(); }, false},
        {"redraw after an inversion change", [&] { form->chk_Rev->Click(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->RG_DispSelect->ClickItem(0);
        form->CK_IIR->setChecked(false);
        G_is_FFT_Initialized = false;
        modals.clear();
        int ran = 0;
        bool computedInside = false;
        QTimer::singleShot(0, [&] {
            ++ran;
            EXPECT_TRUE(form->longWorkRunning());
            for (TButton* button : std::initializer_list<TButton*>{form->B_WaveletSetting, form->B_DataConvert}) {
                if (button->enabled())
                    button->Click();
            }
            EXPECT_EQ(form->RG_DispSelect->enabled(), c.displaySwitchEnabled);
            if (form->RG_DispSelect->enabled())
                form->RG_DispSelect->ClickItem(1);
            computedInside = G_is_FFT_Initialized;
        });
        c.work();
        EXPECT_EQ(ran, 1);
        EXPECT_TRUE(modals.empty()) << modals.front();
        EXPECT_FALSE(computedInside);
        EXPECT_TRUE(recorder.messages.empty());
        if (!c.displaySwitchEnabled)
            continue;
        // The map of the curves as the redraw left them, computed after it.
        ASSERT_EQ(form->RG_DispSelect->itemIndex(), 1);
        EXPECT_TRUE(G_is_FFT_Initialized);
        EXPECT_TRUE(form->WaveletCanvas->visible());
        const std::vector<fft_result> frames = expectedFrames(0, 256, 64, form->chk_Rev->checked() ? -1 : 1);
        ASSERT_EQ(G_WavletResult.size(), frames.size());
        for (size_t f = 0; f < frames.size(); f += 50) EXPECT_EQ(G_WavletResult[f].power, frames[f].power) << f;
    }
    // Once the work is done, both buttons open their windows.
    form->B_WaveletSetting->Click();
    form->B_DataConvert->Click();
    EXPECT_EQ(modals, (std::vector<std::string>{"", "データ保存"}));
    DataConvert_Form = nullptr;
}

// Pictures of the colour map of the demo log, beside the test program, to look at.
TEST_F(SpectrogramTest, WritesPicturesOfTheDemoLogsColourMap)
{
    start("[VIEW]\r\nVoltRange=5\r\n[FILTER]\r\nENABLE=0\r\n[FFT]\r\nWindowCycle=1\r\nOverlap=3\r\n" + kBandKeys);
    open(kDemoFolder + "demo_20211201_100000.csv");
    ASSERT_TRUE(recorder.messages.empty());
    form->R_CH1->Click();
    showMap();
    form->E_Hz_End->setText("40");
    form->E_Power_End->setText("50");
    form->btn_FftUpdate->Click();
    ASSERT_TRUE(recorder.messages.empty());
    shoot("demo_spectrogram_first_page.png");

    form->L_Present->setText(form->L_All->caption());
    shoot("demo_spectrogram_last_page.png");
    // One five-minute page: the two minutes of the recording, then violet past its last frame.
    form->C_TimeRange->SelectItem(5);
    shoot("demo_spectrogram_5min_page.png");
    form->C_TimeRange->SelectItem(3);

    // The bands switched off in the dialog.
    Application->SetModalResponder([&](TForm&) {
        for (TCheckBox* box : G_WaveEna) box->setChecked(false);
        dialog->btn_Set->Click();
        return mrCancel;
    });
    form->B_WaveletSetting->Click();
    form->L_Present->setText("1");
    form->btn_FftUpdate->Click();
    shoot("demo_spectrogram_bands_off.png");
}

}  // namespace
