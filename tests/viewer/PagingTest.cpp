// Paging, axes and layout of a loaded log: samples per page, the page count, the page field's clamping,
// the shown start kept across durations, the time display switch, the voltage labels and the stacking.
#include "tests/support/ScopedTZ.h"
#include "tests/viewer/LogViewTestSupport.h"

namespace {

using namespace viewer_test;

double Ramp(int row, int) { return row % 100; }

class PagingTest : public LogViewTest {
protected:
    void load(int rows, int intervalMs, const std::string& header = "Time,CH1", int columns = 1)
    {
        open(write("page_1.csv", MakeLog(header, rows, intervalMs, columns, Ramp)));
        ASSERT_TRUE(recorder.messages.empty());
        ASSERT_EQ(G_DataNum, rows);
    }
    double shownSeconds() const { return shownStart() * 86400.0; }
    double shownLengthSeconds() const
    {
        return (G_TChart[0]->BottomAxis().maximum() - G_TChart[0]->BottomAxis().minimum()) * 86400.0;
    }
};

TEST_F(PagingTest, SamplesPerPageAndPageCountFollowTheRateAndTheDuration)
{
    struct Case {
        int intervalMs;
        int rows;
        int position;
        int pageSamples;
        int unitSamples;
        const char* pages;
    };
    const Case cases[] = {
        {4, 100000, 3, 7500, 250, "14"},      // 13 full pages and a part
        {4, 97500, 3, 7500, 250, "14"},       // 13 full pages and an empty fourteenth
        {3, 2000, 0, 1665, 333, "2"},         // 5 x 333
        {3, 2000, 4, 19980, 333, "1"},        // 60 x 333
        {3, 2000, 5, 100000, 20000, "1"},     // 5 x 20000
        {4, 2000, 13, 7200000, 900000, "1"},  // 8 x 900000
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        create("[VIEW]\r\nTimeRange=" + std::to_string(c.position) + "\r\n[FILTER]\r\nENABLE=0\r\n");
        load(c.rows, c.intervalMs);
        int page = -1;
        int unit = -1;
        form->getPageDataNum(&page, &unit);
        EXPECT_EQ(page, c.pageSamples);
        EXPECT_EQ(unit, c.unitSamples);
        form->getPageDataNum(nullptr, nullptr);
        EXPECT_EQ(form->L_All->caption(), c.pages);
        // Each window spans exactly its duration.
        const double seconds[] = {5, 10, 15, 30, 60, 300, 600, 900, 1800, 3600, 7200, 10800, 14400, 28800};
        EXPECT_NEAR(shownLengthSeconds(), seconds[c.position], 1e-6);
        EXPECT_NEAR(form->getTimeDuration() * 86400.0, seconds[c.position], 1e-9);
        form.reset();
    }
}

TEST_F(PagingTest, EveryDurationOfTheListGivesItsPageAtTwoHundredFiftyHertz)
{
    struct Case {
        const char* item;
        double seconds;
        int pageSamples;
        int unitSamples;
    };
    const Case cases[] = {
        {"5秒", 5, 1250, 250},
        {"10秒", 10, 2500, 250},
        {"15秒", 15, 3750, 250},
        {"30秒", 30, 7500, 250},
        {"1分", 60, 15000, 250},
        {"5分", 300, 75000, 15000},
        {"10分", 600, 150000, 15000},
        {"15分", 900, 225000, 15000},
        {"30分", 1800, 450000, 15000},
        {"1時間", 3600, 900000, 15000},
        {"2時間", 7200, 1800000, 900000},
        {"3時間", 10800, 2700000, 900000},
        {"4時間", 14400, 3600000, 900000},
        {"8時間", 28800, 7200000, 900000},
    };
    create();
    load(100, 4, "Time,CH1,CH2", 2);
    ASSERT_EQ(form->C_TimeRange->Items()->Count(), 14);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const int position = form->C_TimeRange->Items()->IndexOf(c.item);
        ASSERT_GE(position, 0);
        form->C_TimeRange->SelectItem(position);
        int page = -1;
        int unit = -1;
        form->getPageDataNum(&page, &unit);
        EXPECT_EQ(page, c.pageSamples);
        EXPECT_EQ(unit, c.unitSamples);
        EXPECT_NEAR(form->getTimeDuration() * 86400.0, c.seconds, 1e-9);
        EXPECT_EQ(form->L_All->caption(), "1");
        // Every used chart shows the page with one-second labels and four minor ticks.
        for (int ch = 1; ch <= 2; ++ch) {
            const TChartAxis& axis = G_TChart[ch - 1]->BottomAxis();
            EXPECT_NEAR(axis.minimum(), 0, 1e-12);
            EXPECT_NEAR((axis.maximum() - axis.minimum()) * 86400.0, c.seconds, 1e-6);
            EXPECT_NEAR(axis.increment() * 86400.0, 1.0, 1e-9);
            EXPECT_EQ(axis.minorTickCount(), 4);
        }
    }
}

TEST_F(PagingTest, BackAndNextStopAtBothEnds)
{
    create();
    load(100000, 4);  // 14 pages of 30 s
    form->btn_Back->Click();
    EXPECT_EQ(form->L_Present->text(), "1");
    EXPECT_NEAR(shownSeconds(), 0, 1e-6);
    for (int i = 0; i < 20; ++i) form->btn_Next->Click();
    EXPECT_EQ(form->L_Present->text(), "14");
    EXPECT_NEAR(shownSeconds(), 13 * 30.0, 1e-6);
    form->btn_Back->Click();
    EXPECT_EQ(form->L_Present->text(), "13");
    EXPECT_NEAR(shownSeconds(), 12 * 30.0, 1e-6);
    EXPECT_NEAR(form->ChartAnno->BottomAxis().minimum() * 86400.0, 12 * 30.0, 1e-6);

    // A page field that is no number goes back to 1 first.
    form->L_Present->TypeText("x");
    EXPECT_EQ(form->L_Present->text(), "1");
}

TEST_F(PagingTest, PageFieldIsClampedToTheExistingPages)
{
    struct Case {
        const char* typed;
        const char* page;
    };
    const Case cases[] = {{"", "1"},   {"0", "1"}, {"-3", "1"},        {"abc", "1"},
                          {"99", "4"}, {"3", "3"}, {"2147483647", "4"}};
    create();
    load(25000, 4);  // 4 pages of 30 s
    ASSERT_EQ(form->L_All->caption(), "4");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        form->L_Present->TypeText("2");
        form->L_Present->TypeText(c.typed);
        EXPECT_EQ(form->L_Present->text(), c.page);
        EXPECT_NEAR(shownSeconds(), (std::stoi(c.page) - 1) * 30.0, 1e-6);
    }
}

// Page n starts at the duration added n - 1 times, one addition after the other; from the seventh page
// on that sum and (n - 1) x the duration part in the last bits. The starts were worked out apart from the
// program, by adding 5 / 86400 or 30 / 86400 to 0.0 in a row in Python (IEEE doubles); the products they
// differ from are in the comments. In the clock display the first row's date-time is added last, which
// rounds that difference away, so those rows check the order of the sum and the base.
TEST_F(PagingTest, PageStartIsTheDurationAddedOncePerEarlierPage)
{
    struct Case {
        int position;
        int page;
        int timeDisplay;
        double start;  // days from the first row
    };
    const Case cases[] = {
        {0, 7, 0, 0x1.6c16c16c16c16p-12},   // 6 x 5 s: 0x1.6c16c16c16c17p-12
        {0, 101, 0, 0x1.7b425ed097b4ap-8},  // 100 x 5 s: 0x1.7b425ed097b43p-8
        {3, 14, 0, 0x1.27d27d27d27d2p-8},   // 13 x 30 s: 0x1.27d27d27d27d3p-8
        {3, 17, 0, 0x1.6c16c16c16c15p-8},   // 16 x 30 s: 0x1.6c16c16c16c17p-8
        {0, 7, 1, 0x1.6c16c16c16c16p-12},   // then the first row's date-time
        {3, 14, 1, 0x1.27d27d27d27d2p-8},
    };
    create();
    load(5000, 100);  // 10 Hz: 101 pages of 5 s, 17 of 30 s
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + ", page " + std::to_string(c.page) + ", display " +
                     std::to_string(c.timeDisplay));
        form->RG_TimeDispSelect->ClickItem(c.timeDisplay);
        form->C_TimeRange->SelectItem(c.position);
        form->L_Present->TypeText(std::to_string(c.page));
        ASSERT_EQ(form->L_Present->text(), std::to_string(c.page));
        const TDateTime duration = form->getTimeDuration();
        const TDateTime base = c.timeDisplay == 1 ? G_datetime : 0.0;
        for (TChart* chart : {G_TChart[0], form->ChartAnno}) {
            EXPECT_EQ(chart->BottomAxis().minimum(), c.start + base);
            EXPECT_EQ(chart->BottomAxis().maximum(), (c.start + base) + duration);
        }
    }
}

TEST_F(PagingTest, ChangingTheDurationKeepsTheShownStart)
{
    struct Case {
        const char* page;  // at 30 s per page
        int newPosition;
        const char* newPage;
        double start;  // seconds
    };
    const Case cases[] = {
        {"4", 4, "2", 60},   // 1:30 to 2:00 lies in the second minute
        {"3", 4, "2", 60},   // a start of exactly 1:00
        {"4", 0, "19", 90},  // 1:30 in 5-second pages
        {"14", 9, "1", 0},
    };
    create();
    load(100000, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        form->C_TimeRange->SelectItem(3);
        form->L_Present->TypeText(c.page);
        form->C_TimeRange->SelectItem(c.newPosition);
        EXPECT_EQ(form->L_Present->text(), c.newPage);
        EXPECT_NEAR(shownSeconds(), c.start, 1e-6);
    }

    // A typed text that names no duration: the item and the page stay.
    form->C_TimeRange->SelectItem(3);
    form->L_Present->TypeText("5");
    form->C_TimeRange->TypeText("7秒");
    EXPECT_EQ(form->C_TimeRange->itemIndex(), 3);
    EXPECT_EQ(form->L_Present->text(), "5");
    EXPECT_NEAR(shownSeconds(), 120, 1e-6);
    form->btn_Next->Click();
    EXPECT_NEAR(shownSeconds(), 150, 1e-6);
}

TEST_F(PagingTest, LargeLogAsksBeforePagesOfAnHourAndCancelKeepsThePage)
{
    create();
    load(100000, 4);
    form->L_Present->TypeText("3");
    G_FilesizeFlag = true;
    answerConfirmation(false);
    form->C_TimeRange->SelectItem(8);  // 30 minutes: no question
    EXPECT_EQ(confirmations, 0);
    form->C_TimeRange->SelectItem(3);
    form->L_Present->TypeText("3");
    form->C_TimeRange->SelectItem(9);
    EXPECT_EQ(confirmations, 1);
    EXPECT_EQ(form->C_TimeRange->itemIndex(), 9);
    EXPECT_EQ(form->L_Present->text(), "3");
    EXPECT_NEAR(shownLengthSeconds(), 30, 1e-6);

    answerConfirmation(true);
    form->C_TimeRange->SelectItem(13);
    EXPECT_EQ(confirmations, 2);
    EXPECT_EQ(form->L_Present->text(), "1");
    EXPECT_NEAR(shownLengthSeconds(), 8 * 3600, 1e-6);
    G_FilesizeFlag = false;
}

TEST_F(PagingTest, TimeDisplaySwitchMovesEveryPointAndMarkAndKeepsThePage)
{
    create();
    write("annotation_1.xml",
          "<?xml version=\"1.0\"?><data><annotation_labels><annotation_label><id>1</id>"
          "<label>a</label></annotation_label></annotation_labels><annotations>"
          "<annotation><id>1</id><position>99999</position></annotation>"
          "<annotation><id>1</id><position>7</position></annotation>"
          "</annotations></data>");
    load(100000, 4, "Time,CH1,CH2", 2);
    form->L_Present->TypeText("3");
    const TDateTime first = G_datetime;

    form->RG_TimeDispSelect->ClickItem(1);
    EXPECT_EQ(form->L_Present->text(), "3");
    EXPECT_NEAR((shownStart() - first) * 86400.0, 60, 1e-6);
    EXPECT_NEAR((form->ChartAnno->BottomAxis().minimum() - first) * 86400.0, 60, 1e-6);
    for (int ch = 1; ch <= 2; ++ch) {
        for (int n : {0, 1, 54321, 99999}) EXPECT_NEAR((series(ch)->XValue(n) - first) * kMsPerDay, n * 4.0, 1e-3);
        EXPECT_EQ(series(ch)->XValue(0), first);
    }
    TChartSeries* marks = form->ChartAnno->Series(0);
    ASSERT_EQ(marks->Count(), 2);
    EXPECT_EQ(marks->XValue(0), series(1)->XValue(7));
    EXPECT_EQ(marks->XValue(1), series(1)->XValue(99999));
    EXPECT_EQ(marks->Label(1), "a");

    // Back to elapsed time: the same values as the load gave, whatever the route.
    form->RG_TimeDispSelect->ClickItem(0);
    EXPECT_EQ(series(2)->XValue(99999), RowX(0, 99999, 4));
    EXPECT_EQ(marks->XValue(1), series(1)->XValue(99999));
    EXPECT_NEAR(shownSeconds(), 60, 1e-6);
}

// A model-2 log stamped in Japanese time and read in UTC starts at 05:00:00, a whole second whose value
// in days lies a rounding error off its multiple of one second.
TEST_F(PagingTest, EveryPageShowsTheLabelOfItsStartInBothTimeDisplays)
{
    test_support::ScopedTZ tz("UTC");
    std::string text = "Time,ChL,ChR,ChZ\r\n";
    char row[64];
    for (int r = 0; r < 3000; ++r) {
        std::snprintf(row, sizeof row, "2021-12-01T14:00:%02d.%03d+09:00,1,2,3\r\n", r * 4 / 1000, r * 4 % 1000);
        text += row;
    }
    create("[VIEW]\r\nTimeRange=0\r\n[FILTER]\r\nENABLE=0\r\n");
    open(write("model2_1.csv", text));
    ASSERT_TRUE(recorder.messages.empty());
    ASSERT_EQ(G_UseCHNum, 3);
    struct Case {
        int display;
        const char* page;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {0, "1", "00:00:00", "00:00:05"},
        {0, "2", "00:00:05", "00:00:10"},
        {1, "1", "05:00:00", "05:00:05"},
        {1, "2", "05:00:05", "05:00:10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.display) + " page " + c.page);
        form->RG_TimeDispSelect->ClickItem(c.display);
        form->L_Present->TypeText(c.page);
        for (int i = 0; i < G_UseCHNum; ++i) {
            const std::vector<TChartAxisLabel> labels = G_TChart[G_UseCH[i] - 1]->BottomAxis().VisibleLabels();
            ASSERT_FALSE(labels.empty());
            EXPECT_EQ(labels.front().text, c.first);
            EXPECT_EQ(labels.back().text, c.last);
        }
    }
}

TEST_F(PagingTest, VoltageLabelsNameTheRecordedValues)
{
    struct Case {
        const char* item;  // typed when it is no item
        bool inverted;
        double r;
        const char* top;
        const char* middle;
        const char* bottom;
    };
    const Case cases[] = {
        {"±1mV", false, 1000, "1", " 0[mV]", "-1"},      {"±100mV", true, 100000, "-100", " 0[mV]", "100"},
        {"±50mV", false, 50000, "50", " 0[mV]", "-50"},  {"±10mV", true, 10000, "-10", " 0[mV]", "10"},
        {"±500uV", true, 500, "-500", " 0[uV] ", "500"}, {"±200uV", false, 200, "200", " 0[uV] ", "-200"},
        {"±100uV", true, 100, "-100", " 0[uV] ", "100"}, {"±50uV", false, 50, "50", " 0[uV] ", "-50"},
        {"±3uV", false, 200, "200", " 0[uV] ", "-200"},
    };
    create();
    load(100, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        if (form->chk_Rev->checked() != c.inverted)
            form->chk_Rev->Click();
        if (form->C_VolValue->Items()->IndexOf(c.item) >= 0)
            form->C_VolValue->SelectItem(form->C_VolValue->Items()->IndexOf(c.item));
        else
            form->C_VolValue->TypeText(c.item);
        for (TChart* chart : G_TChart) {
            const TChartAxis& axis = chart->LeftAxis();
            EXPECT_EQ(axis.minimum(), -c.r);
            EXPECT_EQ(axis.maximum(), c.r);
            ASSERT_EQ(axis.Items().Count(), 3);
            EXPECT_EQ(axis.Items().Item(0).value, c.r);
            EXPECT_EQ(axis.Items().Item(0).text, c.top);
            EXPECT_EQ(axis.Items().Item(1).text, c.middle);
            EXPECT_EQ(axis.Items().Item(2).value, -c.r);
            EXPECT_EQ(axis.Items().Item(2).text, c.bottom);
        }
        EXPECT_TRUE(form->C_VolValue->enabled());
    }
    ASSERT_EQ(form->ChartAnno->LeftAxis().Items().Count(), 1);
    EXPECT_EQ(form->ChartAnno->LeftAxis().Items().Item(0).text, "buttons");
}

TEST_F(PagingTest, CheckedChannelsStackBelowTheControlsWithTheAnnotationChartUnderThem)
{
    create();
    write("annotation_1.xml", "<?xml version=\"1.0\"?><data><annotations><annotation><id>1</id>"
                              "<position>7</position></annotation></annotations></data>");
    load(100, 4, "Time,CH1,CH3,CH6", 3);
    ASSERT_EQ(form->height(), 845);
    const int tops[] = {121, 302, 483};
    const int charts[] = {0, 2, 5};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(G_TChart[charts[i]]->top(), tops[i]);
        EXPECT_EQ(G_TChart[charts[i]]->height(), 181);
        EXPECT_EQ(G_TChart[charts[i]]->width(), 1170);
        EXPECT_EQ(G_L_CH[charts[i]]->top(), tops[i]);
        EXPECT_TRUE(G_L_CH[charts[i]]->visible());
    }
    EXPECT_FALSE(G_TChart[1]->visible());
    EXPECT_EQ(form->ChartAnno->top(), 664);
    EXPECT_EQ(form->ChartAnno->height(), 90);
    EXPECT_EQ(form->L_Anno->top(), 664);
    EXPECT_TRUE(form->L_Anno->visible());

    // The spectrogram's channel moves to the first shown one when its chart goes.
    form->R_CH3->Click();
    form->C_CH3->Click();
    EXPECT_FALSE(G_TChart[2]->visible());
    EXPECT_TRUE(form->R_CH1->checked());
    EXPECT_EQ(G_TChart[5]->top(), 121 + (845 - 121) / 3);

    // A resize lays the charts out again.
    form->Show();
    form->setClientSize(1000, 600);
    Application->ProcessMessages();
    EXPECT_EQ(G_TChart[0]->width(), 900);
    EXPECT_EQ(G_TChart[0]->height(), (600 - 121) / 3);
    EXPECT_EQ(form->ChartAnno->width(), 900);
    EXPECT_EQ(form->WaveletCanvas->top(), 231);
    EXPECT_EQ(form->WaveletCanvas->height(), 600 - 50 - 231);
    EXPECT_EQ(form->ColorBar->height(), (600 - 50 - 231) / 2);
}

}  // namespace
