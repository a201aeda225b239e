// Filtering and inversion of a loaded log: the filter-choice checks and the curves after a refusal, the
// IIR cascade per channel from rest, the moving average at the channel's ends, the sign carried once, and
// work started during a pass.
#include <cmath>

#include <QTimer>

#include "dsp/FiltFunc.h"
#include "dsp/FilterValue.h"
#include "tests/viewer/LogViewTestSupport.h"

namespace {

using namespace viewer_test;

// Channel 1 a ramp, channel 2 far from where channel 1 ends.
double RampAndOffset(int row, int column) { return column == 0 ? row * 0.5 : 5000.0 - row; }

class FilteringTest : public LogViewTest {
protected:
    void load(int rows, int intervalMs)
    {
        open(write("filt_1.csv", MakeLog("Time,CH1,CH2", rows, intervalMs, 2, RampAndOffset)));
        ASSERT_EQ(G_DataNum, rows);
    }
    // The main window as at start, with no log: the filter switch restored on checks nothing before the
    // load (an earlier case's log would still count otherwise).
    void createWithNoLog(const std::string& ini)
    {
        G_McpCnt = 0;
        create(ini);
        EXPECT_TRUE(recorder.messages.empty()) << "a check before the load";
    }
    void setFilters(int lpf, int hpf, int bsf, int bsfWidth, int movAve)
    {
        form->C_LPF->setItemIndex(lpf);
        form->C_HPF->setItemIndex(hpf);
        form->C_BSF->setItemIndex(bsf);
        form->C_BSF_W->setItemIndex(bsfWidth);
        form->C_MovAve->setItemIndex(movAve);
    }
    // The refusals in order, each as information, and both channels filtered by what the lists now say.
    void expectRefused(const std::vector<std::string>& messages, double sign = 1.0)
    {
        std::vector<std::string> shown;
        for (const auto& m : recorder.messages) {
            shown.push_back(m.text);
            EXPECT_EQ(m.caption, "information");
            EXPECT_EQ(m.flags, MB_ICONINFORMATION);
        }
        EXPECT_EQ(shown, messages);
        for (int ch = 1; ch <= 2; ++ch) {
            SCOPED_TRACE("CH" + std::to_string(ch));
            EXPECT_EQ(ys(ch), expected(*G_RawData_CH[ch - 1], get_LPF_Value(form->C_LPF->itemIndex()),
                                       get_HPF_Value(form->C_HPF->itemIndex()), get_BSF_Value(form->C_BSF->itemIndex()),
                                       get_BSFWidth_Value(form->C_BSF_W->itemIndex()),
                                       get_MoveAve_Value(form->C_MovAve->itemIndex()), sign));
        }
    }
    // The list position whose value is `value`, from the filter tables (0 is none).
    static int positionOf(double (*valueAt)(int), double value)
    {
        for (int p = 0; p < 20; ++p) {
            if (valueAt(p) == value)
                return p;
        }
        ADD_FAILURE() << value << " is in no list";
        return 0;
    }
    // What the charts must show: the cascade from rest, then the signed moving average.
    static std::vector<double> expected(const std::vector<double>& raw, double lpf, double hpf, double bsf,
                                        double bsfWidth, int movAve, double sign)
    {
        FiltFunc filter;
        filter.IIRInit(lpf, hpf, bsf, bsfWidth, G_Sample);
        std::vector<double> y(raw.size());
        for (std::size_t j = 0; j < raw.size(); ++j) {
            double in = raw[j];
            filter.IIRFilt(&in, &y[j], 1);
            y[j] *= sign;
        }
        if (movAve == 0)
            return y;
        std::vector<double> m;
        MovingAverage(y, movAve, m);
        return m;
    }
};

TEST_F(FilteringTest, FilterChoicesAreCheckedAgainstEachOtherAndHalfTheRate)
{
    const char* const kCombination = "フィルター設定の組み合わせが不正です";
    const char* const kHalfRate = "LPFにサンプリング周波数の1/2以上の値を設定できません";
    struct Case {
        int intervalMs;
        int lpf, hpf;
        const char* message;  // none: accepted
        int lpfAfter, hpfAfter;
    };
    const Case cases[] = {
        {4, 1, 0, nullptr, 1, 0},       // 100 Hz at 250 Hz
        {5, 1, 0, kHalfRate, 0, 0},     // 100 Hz at 200 Hz: exactly half
        {10, 1, 5, kHalfRate, 0, 5},    // 100 Hz at 100 Hz
        {4, 8, 5, nullptr, 8, 5},       // 0.5 Hz and 0.5 Hz
        {4, 8, 4, kCombination, 0, 0},  // a 1.5 Hz high-pass above a 0.5 Hz low-pass
        {4, 0, 1, nullptr, 0, 1},       // a high-pass alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.intervalMs) + " ms, " + std::to_string(c.lpf) + "/" + std::to_string(c.hpf));
        create();
        load(300, c.intervalMs);
        setFilters(0, 0, 0, 0, 0);
        form->CK_IIR->setChecked(true);  // runs the pass with every stage off
        recorder.messages.clear();
        form->C_HPF->setItemIndex(c.hpf);
        form->C_LPF->SelectItem(c.lpf);
        if (c.message) {
            expectRefused({c.message});
        } else {
            EXPECT_TRUE(recorder.messages.empty());
            EXPECT_EQ(ys(1), expected(G_RawData_CH1, get_LPF_Value(c.lpf), get_HPF_Value(c.hpf), 0, 2, 0, 1));
        }
        EXPECT_EQ(form->C_LPF->itemIndex(), c.lpfAfter);
        EXPECT_EQ(form->C_HPF->itemIndex(), c.hpfAfter);
        EXPECT_TRUE(form->C_LPF->enabled());
        form.reset();
    }
}

// A high-pass or a band-stop at or above half the rate is refused as the low-pass is, after it, so that
// no stage turns every sample into NaN or infinity; below half the rate the curves are filtered. What a
// refusal leaves in the lists is checked again and may be refused in turn.
TEST_F(FilteringTest, HighPassAndBandStopAtOrAboveHalfTheRateAreRefused)
{
    const char* const kLowPass = "LPFにサンプリング周波数の1/2以上の値を設定できません";
    const char* const kHighPass = "HPFにサンプリング周波数の1/2以上の値を設定できません";
    const char* const kBandStop = "BSFにサンプリング周波数の1/2以上の値を設定できません";
    struct Case {
        int intervalMs;
        int lpf, hpf, bsf;                  // list positions
        std::vector<std::string> messages;  // none: accepted
        int lpfAfter, hpfAfter, bsfAfter;
    };
    const Case cases[] = {
        {40, 0, 1, 0, {kHighPass}, 0, 0, 0},  // 12.5 Hz at 25 Hz: exactly half
        {39, 0, 1, 0, {}, 0, 1, 0},           // 12.5 Hz at 25.6 Hz
        {67, 0, 2, 0, {kHighPass}, 0, 0, 0},  // 7.5 Hz at 14.9 Hz
        {999, 0, 6, 0, {}, 0, 6, 0},          // 0.1 Hz at 1.001 Hz
        {20, 0, 0, 1, {kBandStop}, 0, 0, 0},  // 50 Hz at 50 Hz
        {10, 0, 0, 1, {kBandStop}, 0, 0, 0},  // 50 Hz at 100 Hz: exactly half
        {9, 0, 0, 1, {}, 0, 0, 1},            // 50 Hz at 111 Hz
        {9, 0, 0, 2, {kBandStop}, 0, 0, 0},   // 60 Hz at 111 Hz
        {8, 0, 0, 2, {}, 0, 0, 2},            // 60 Hz at 125 Hz
        {9, 0, 5, 2, {kBandStop}, 0, 5, 0},   // 60 Hz at 111 Hz: the 0.5 Hz high-pass stays applied
        // 13 Hz low-pass, 12.5 Hz high-pass and 50 Hz band-stop at 25 Hz: named in that order.
        {40, 5, 1, 1, {kLowPass, kHighPass, kBandStop}, 0, 0, 0},
        {40, 0, 1, 1, {kHighPass, kBandStop}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.intervalMs) + " ms, " + std::to_string(c.lpf) + "/" + std::to_string(c.hpf) +
                     "/" + std::to_string(c.bsf));
        create();
        load(300, c.intervalMs);
        setFilters(0, 0, 0, 0, 0);
        form->CK_IIR->setChecked(true);  // runs the pass with every stage off
        recorder.messages.clear();
        form->C_LPF->setItemIndex(c.lpf);
        form->C_HPF->setItemIndex(c.hpf);
        form->C_BSF->SelectItem(c.bsf);
        if (!c.messages.empty()) {
            expectRefused(c.messages);
        } else {
            EXPECT_TRUE(recorder.messages.empty());
            for (int ch = 1; ch <= 2; ++ch) {
                const std::vector<double> shown = ys(ch);
                EXPECT_EQ(shown,
                          expected(*G_RawData_CH[ch - 1], 0, get_HPF_Value(c.hpf), get_BSF_Value(c.bsf), 2, 0, 1));
                for (double y : shown) ASSERT_TRUE(std::isfinite(y));
            }
        }
        EXPECT_EQ(form->C_LPF->itemIndex(), c.lpfAfter);
        EXPECT_EQ(form->C_HPF->itemIndex(), c.hpfAfter);
        EXPECT_EQ(form->C_BSF->itemIndex(), c.bsfAfter);
        EXPECT_TRUE(form->C_BSF->enabled());
        form.reset();
    }

    // A load with the filter switch on meets the same check: a 50 Hz log with the 50 Hz band-stop and the
    // 0.5 Hz high-pass shows the high-pass alone, and tells once.
    recorder.messages.clear();
    createWithNoLog("[FILTER]\r\nENABLE=1\r\nLPF=0\r\nHPF=5\r\nBSF=1\r\nBSF_W=0\r\nMVMEAN=0\r\n");
    open(write("fifty_1.csv", MakeLog("Time,CH1,CH2", 300, 20, 2, RampAndOffset)));
    EXPECT_EQ(G_DataNum, 300);
    EXPECT_EQ(form->C_BSF->itemIndex(), 0);
    EXPECT_EQ(form->C_HPF->itemIndex(), 5);
    expectRefused({kBandStop});
    EXPECT_TRUE(form->C_BSF->enabled());
}

// A refused choice of the user's leaves the curves filtered by what the lists now say, not by the filters
// applied before it.
TEST_F(FilteringTest, RefusedChoiceShowsTheCurvesOfTheListsAsTheyAreLeft)
{
    struct Case {
        const char* what;
        int intervalMs;
        double lpf, hpf;              // applied first, through the lists
        TComboBox* TMainForm::*list;  // then the user's choice
        double (*valueAt)(int);
        double chosen;
        const char* message;
        double lpfAfter, hpfAfter;  // what the curves then show
    };
    const Case cases[] = {
        {"12.5 Hz high-pass above an 8 Hz low-pass", 4, 8, 0.1, &TMainForm::C_HPF, get_HPF_Value, 12.5,
         "フィルター設定の組み合わせが不正です", 0, 0},
        {"50 Hz low-pass at 100 Hz", 10, 30, 0.5, &TMainForm::C_LPF, get_LPF_Value, 50,
         "LPFにサンプリング周波数の1/2以上の値を設定できません", 0, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.messages.clear();
        create();
        load(3000, c.intervalMs);
        setFilters(0, 0, 0, 0, 0);
        form->CK_IIR->Click();
        form->C_HPF->SelectItem(positionOf(get_HPF_Value, c.hpf));
        form->C_LPF->SelectItem(positionOf(get_LPF_Value, c.lpf));
        ASSERT_TRUE(recorder.messages.empty());
        ASSERT_EQ(ys(1), expected(G_RawData_CH1, c.lpf, c.hpf, 0, 2, 0, 1));

        (form.get()->*c.list)->SelectItem(positionOf(c.valueAt, c.chosen));
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(recorder.messages[0].text, c.message);
        EXPECT_EQ(recorder.messages[0].caption, "information");
        EXPECT_EQ(recorder.messages[0].flags, MB_ICONINFORMATION);
        EXPECT_EQ(form->C_LPF->itemIndex(), positionOf(get_LPF_Value, c.lpfAfter));
        EXPECT_EQ(form->C_HPF->itemIndex(), positionOf(get_HPF_Value, c.hpfAfter));
        for (int ch = 1; ch <= 2; ++ch) {
            SCOPED_TRACE("CH" + std::to_string(ch));
            EXPECT_EQ(ys(ch), expected(*G_RawData_CH[ch - 1], c.lpfAfter, c.hpfAfter, 0, 2, 0, 1));
        }
        EXPECT_TRUE(form->C_LPF->enabled());
        form.reset();
    }
}

// Wherever the check runs, a refusal and the one that follows it are told in order, and the curves keep
// the moving average and the sign. 0.5 Hz low-pass, 1.5 Hz high-pass, 50 Hz band-stop of 6 Hz and a
// moving average of 4 at 100 Hz.
TEST_F(FilteringTest, ChainedRefusalsAreToldInTurnWhereverTheCheckRuns)
{
    const std::string kNone = "[FILTER]\r\nENABLE=1\r\nLPF=0\r\nHPF=0\r\nBSF=0\r\nBSF_W=0\r\nMVMEAN=0\r\n";
    struct Case {
        const char* what;
        std::string ini;
        std::function<void()> check;  // none: the load checks
        double sign;
    };
    const Case cases[] = {
        {"a list chosen", kNone, [this] { form->C_BSF->SelectItem(1); }, 1},
        {"the filter switch turned on", kNone,
         [this] {
             form->CK_IIR->Click();
             form->CK_IIR->Click();
         },
         1},
        {"the inversion switch", kNone, [this] { form->chk_Rev->Click(); }, -1},
        {"a load", "[FILTER]\r\nENABLE=1\r\nLPF=8\r\nHPF=4\r\nBSF=1\r\nBSF_W=1\r\nMVMEAN=2\r\n", nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.messages.clear();
        createWithNoLog(c.ini);
        load(300, 10);
        if (c.check) {
            ASSERT_TRUE(recorder.messages.empty());
            setFilters(8, 4, 1, 1, 2);
            c.check();
        }
        expectRefused({"フィルター設定の組み合わせが不正です", "BSFにサンプリング周波数の1/2以上の値を設定できません"},
                      c.sign);
        EXPECT_EQ(form->C_LPF->itemIndex(), 0);
        EXPECT_EQ(form->C_HPF->itemIndex(), 0);
        EXPECT_EQ(form->C_BSF->itemIndex(), 0);
        EXPECT_EQ(form->C_BSF_W->itemIndex(), 1);
        EXPECT_EQ(form->C_MovAve->itemIndex(), 2);
        EXPECT_TRUE(form->CK_IIR->checked());
        EXPECT_TRUE(form->C_LPF->enabled());
        form.reset();
    }
}

TEST_F(FilteringTest, ShownCurvesCarryTheFilterTheMovingAverageAndTheSignOnce)
{
    struct Case {
        const char* what;
        bool filterOn;
        int lpf, hpf, bsf, bsfWidth, movAve;  // list positions
    };
    const Case cases[] = {
        {"switch off", false, 4, 5, 1, 1, 5},
        {"switch on, every stage off", true, 0, 0, 0, 0, 0},
        {"every stage", true, 4, 5, 1, 2, 0},
        {"every stage and a moving average of 10", true, 4, 5, 1, 2, 5},
        {"a moving average of 2 alone", true, 0, 0, 0, 0, 1},
    };
    create();
    load(3000, 4);
    for (const Case& c : cases) {
        for (bool inverted : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (inverted ? ", inverted" : ""));
            setFilters(c.lpf, c.hpf, c.bsf, c.bsfWidth, c.movAve);
            if (form->chk_Rev->checked() != inverted)
                form->chk_Rev->setChecked(inverted);
            form->CK_IIR->setChecked(c.filterOn);
            form->execIIR();
            const double sign = inverted ? -1.0 : 1.0;
            for (int ch = 1; ch <= 2; ++ch) {
                const std::vector<double>& raw = *G_RawData_CH[ch - 1];
                if (!c.filterOn) {
                    std::vector<double> signedRaw;
                    for (double v : raw) signedRaw.push_back(sign * v);
                    EXPECT_EQ(ys(ch), signedRaw);
                    continue;
                }
                // Every channel from rest: channel 2 shows no trace of where channel 1 ended.
                EXPECT_EQ(ys(ch), expected(raw, get_LPF_Value(c.lpf), get_HPF_Value(c.hpf), get_BSF_Value(c.bsf),
                                           get_BSFWidth_Value(c.bsfWidth), get_MoveAve_Value(c.movAve), sign));
                EXPECT_NEAR(series(ch)->XValue(2999) * kMsPerDay, 2999 * 4.0, 1e-3);
            }
            EXPECT_EQ(G_RawData_CH1[10], 5.0) << "the raw samples never change";
        }
    }
}

TEST_F(FilteringTest, MovingAverageCountsOnlyTheSamplesInsideTheChannel)
{
    std::vector<double> ramp;
    for (int j = 0; j < 20; ++j) ramp.push_back(j * j);
    std::vector<double> m;
    MovingAverage(ramp, 2, m);
    EXPECT_EQ(m[0], 0);                  // sample 0 alone
    EXPECT_EQ(m[5], (16.0 + 25.0) / 2);  // samples 4 and 5
    MovingAverage(ramp, 10, m);
    EXPECT_EQ(m[0], (0 + 1 + 4 + 9 + 16) / 5.0);                  // samples 0 to 4
    EXPECT_EQ(m[19], (196 + 225 + 256 + 289 + 324 + 361) / 6.0);  // samples 14 to 19
    EXPECT_EQ(m[10], (25 + 36 + 49 + 64 + 81 + 100 + 121 + 144 + 169 + 196) / 10.0);

    // Inverted with no frequency chosen: the negated mean of the raw neighbours.
    create();
    load(50, 4);
    setFilters(0, 0, 0, 0, 1);
    form->chk_Rev->setChecked(true);
    form->CK_IIR->setChecked(true);
    EXPECT_EQ(series(1)->YValue(0), -G_RawData_CH1[0]);
    EXPECT_EQ(series(1)->YValue(7), -(G_RawData_CH1[6] + G_RawData_CH1[7]) / 2);
}

TEST_F(FilteringTest, MovingAverageMovesTheProgressBarAndRunsTheMessageLoopEveryTenThousandSamples)
{
    create();
    load(30000, 4);
    setFilters(4, 0, 0, 0, 2);
    std::vector<int> positions;
    QTimer pump;
    QObject::connect(&pump, &QTimer::timeout, [&] { positions.push_back(form->ProgressBar1->position()); });
    pump.start(0);
    form->CK_IIR->Click();
    pump.stop();
    // Each channel: the filter's loop, then the moving average's, each at samples 0, 10,000 and 20,000.
    const std::vector<int> channel = {0, 10000, 20000, 0, 10000, 20000};
    std::vector<int> both = channel;
    both.insert(both.end(), channel.begin(), channel.end());
    EXPECT_EQ(positions, both);
    EXPECT_EQ(form->ProgressBar1->position(), 0);
    EXPECT_EQ(ys(1), expected(G_RawData_CH1, 30, 0, 0, 2, 4, 1));
    EXPECT_EQ(ys(2), expected(G_RawData_CH2, 30, 0, 0, 2, 4, 1));
}

TEST_F(FilteringTest, FilterSwitchDisablesTheMenuDuringThePassAndEnablesItAfterwards)
{
    create();
    load(30000, 4);
    bool disabledDuringPass = false;
    QTimer::singleShot(0, [&] { disabledDuringPass = !form->C_LPF->enabled() && !form->CK_IIR->enabled(); });
    setFilters(0, 0, 0, 0, 0);
    form->CK_IIR->Click();
    EXPECT_TRUE(disabledDuringPass);
    EXPECT_TRUE(form->C_LPF->enabled());
    EXPECT_TRUE(form->CK_IIR->enabled());
    EXPECT_EQ(ys(1), G_RawData_CH1);

    // A list change with the switch off redraws nothing.
    form->CK_IIR->Click();
    const std::vector<double> before = ys(2);
    form->C_LPF->SelectItem(8);
    EXPECT_EQ(ys(2), before);
}

TEST_F(FilteringTest, InversionClickedDuringAPassEndsWhollyInverted)
{
    create();
    load(30000, 4);
    setFilters(4, 5, 0, 0, 2);
    QTimer::singleShot(0, [this] { form->chk_Rev->Click(); });
    form->CK_IIR->Click();
    EXPECT_TRUE(form->chk_Rev->checked());
    EXPECT_EQ(ys(1), expected(G_RawData_CH1, 30, 0.5, 0, 2, 4, -1.0));
    EXPECT_EQ(ys(2), expected(G_RawData_CH2, 30, 0.5, 0, 2, 4, -1.0));
    EXPECT_EQ(G_TChart[0]->LeftAxis().Items().Item(0).text, "-10");
    EXPECT_TRUE(form->CK_IIR->enabled());
}

// With the filter switch off, the redraw after an inversion change disables nothing. A switch clicked
// meanwhile takes effect over the whole redrawn view, not over the channels left before it.
TEST_F(FilteringTest, SwitchesClickedDuringARawRedrawEndInTheirFinalState)
{
    create();
    load(30000, 4);
    setFilters(4, 5, 0, 0, 2);
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        bool filtered;
        int timeDisplay;
    };
    const Case cases[] = {
        {"filter switch on", [this] { form->CK_IIR->Click(); }, true, 0},
        {"clock time", [this] { form->RG_TimeDispSelect->ClickItem(1); }, false, 1},
        {"filter switch on, then inversion back",
         [this] {
             form->CK_IIR->Click();
             form->chk_Rev->Click();
         },
         true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->CK_IIR->setChecked(false);
        form->RG_TimeDispSelect->ClickItem(0);
        int ran = 0;
        QTimer::singleShot(0, [&] {
            ++ran;
            ASSERT_TRUE(form->longWorkRunning());
            c.meanwhile();
        });
        form->chk_Rev->Click();
        EXPECT_EQ(ran, 1);
        const double sign = form->chk_Rev->checked() ? -1.0 : 1.0;
        EXPECT_EQ(form->CK_IIR->checked(), c.filtered);
        EXPECT_EQ(form->RG_TimeDispSelect->itemIndex(), c.timeDisplay);
        for (int channel : {1, 2}) {
            SCOPED_TRACE(channel);
            const std::vector<double>& raw = channel == 1 ? G_RawData_CH1 : G_RawData_CH2;
            const std::vector<double> shown = c.filtered ? expected(raw, 30, 0.5, 0, 2, 4, sign)
                                                         : expected(raw, 0, 0, 0, 0, 0, sign);
            EXPECT_EQ(ys(channel), shown);
            EXPECT_DOUBLE_EQ(series(channel)->XValue(0), TimeBaseOf(c.timeDisplay));
        }
        EXPECT_TRUE(form->CK_IIR->enabled());
        EXPECT_TRUE(recorder.messages.empty());
    }
}

TEST_F(FilteringTest, LargeLogAsksBeforeTheFilterSwitchRedraws)
{
    create();
    load(300, 4);
    G_FilesizeFlag = true;
    const std::vector<double> before = ys(1);
    setFilters(4, 0, 0, 0, 0);
    answerConfirmation(false);
    form->CK_IIR->Click();
    EXPECT_EQ(confirmations, 1);
    EXPECT_TRUE(form->CK_IIR->checked());
    EXPECT_EQ(ys(1), before);

    answerConfirmation(true);
    form->CK_IIR->Click();
    form->CK_IIR->Click();
    EXPECT_EQ(confirmations, 3);
    EXPECT_EQ(ys(1), expected(G_RawData_CH1, 30, 0, 0, 2, 0, 1));
    G_FilesizeFlag = false;
}

TEST_F(FilteringTest, PlatformErrorDuringAPassEnablesTheControlsAgain)
{
    create();
    load(300, 4);
    form->CK_IIR->setChecked(true);
    G_TChart[6]->RemoveAllSeries();  // the pass meets a chart without its series
    recorder.messages.clear();
    form->C_LPF->SelectItem(5);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].flags & 0xF0, MB_ICONERROR);
    for (TControl* c : std::initializer_list<TControl*>{form->CK_IIR, form->C_LPF, form->C_TimeRange, form->L_Present,
                                                        form->C_CH1, form->B_DataConvert})
        EXPECT_TRUE(c->enabled());
    // Nothing is left running: the next click works.
    form->chk_Rev->Click();
    EXPECT_EQ(G_TChart[0]->LeftAxis().Items().Item(0).text, "-10");
}

}  // namespace
