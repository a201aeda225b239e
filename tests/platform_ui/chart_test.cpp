// The chart control: series, axis rules, labels and what it draws (offscreen).
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/datetime.h"
#include "platform/core/exceptions.h"
#include "platform/ui/Chart.h"
#include "tests/platform_ui/ui_test_app.h"
#include "tests/support/ScopedTZ.h"

namespace {

constexpr double kSec = 1.0 / 86400.0;

class ChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        chart = std::make_unique<TChart>(nullptr);
        chart->setBounds(0, 0, 1200, 80);
    }
    QImage Render()
    {
        QImage img(chart->width(), chart->height(), QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        chart->Draw(p, img.rect());
        return img;
    }
    static std::vector<std::string> Texts(const std::vector<TChartAxisLabel>& labels)
    {
        std::vector<std::string> out;
        for (const TChartAxisLabel& l : labels) out.push_back(l.text);
        return out;
    }
    // Pixels of exactly this colour inside rect.
    static int CountColor(const QImage& img, const QRect& rect, QColor c)
    {
        int n = 0;
        const QRect r = rect.intersected(img.rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += img.pixelColor(x, y) == c;
        return n;
    }
    std::unique_ptr<TChart> chart;
};

}  // namespace

// A minimum above the maximum is refused with the platform's text and leaves the range as it was;
// setting Minimum := 0, Maximum := end, Minimum := start moves any page to any other.
TEST_F(ChartTest, AxisRangeOrderRule)
{
    struct Step {
        char op;  // 'n' minimum, 'x' maximum, 'b' both
        double a, b;
        const char* error;  // nullptr: accepted
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        double min, max;  // the range afterwards
    };
    const char* minText = "Axis Minimum Value must be <= Maximum";
    const char* maxText = "Axis Maximum Value must be >= Minimum";
    const std::vector<Case> cases = {
        {"forward page in the safe order",
         {{'n', 0, 0, nullptr}, {'x', 60, 0, nullptr}, {'n', 30, 0, nullptr}},
         30,
         60},
        {"back to an earlier page", {{'n', 0, 0, nullptr}, {'x', 30, 0, nullptr}, {'n', 0, 0, nullptr}}, 0, 30},
        {"minimum beyond the maximum", {{'n', 31, 0, minText}}, 10, 20},
        {"minimum equal to the maximum", {{'n', 20, 0, nullptr}}, 20, 20},
        {"maximum below the minimum", {{'x', 9.5, 0, maxText}}, 10, 20},
        {"later page set minimum first", {{'n', 40, 0, minText}, {'x', 50, 0, nullptr}, {'n', 40, 0, nullptr}}, 40, 50},
        {"both at once", {{'b', -5, 5, nullptr}}, -5, 5},
        {"both reversed", {{'b', 5, -5, minText}}, 10, 20},
    };
    for (const Case& c : cases) {
        TChartAxis& axis = chart->BottomAxis();
        axis.SetMinMax(10, 20);
        for (const Step& s : c.steps) {
            auto run = [&] {
                if (s.op == 'n')
                    axis.setMinimum(s.a);
                if (s.op == 'x')
                    axis.setMaximum(s.a);
                if (s.op == 'b')
                    axis.SetMinMax(s.a, s.b);
            };
            if (s.error) {
                try {
                    run();
                    ADD_FAILURE() << c.name << ": no exception";
                } catch (const Exception& e) {
                    EXPECT_EQ(e.Message(), s.error) << c.name;
                }
            } else {
                EXPECT_NO_THROW(run()) << c.name;
            }
        }
        EXPECT_EQ(axis.minimum(), c.min) << c.name;
        EXPECT_EQ(axis.maximum(), c.max) << c.name;
    }
}

// Custom labels replace the automatic ones, only those inside the range show, and clearing them
// brings the automatic labels back.
TEST_F(ChartTest, CustomLabelsReplaceAutomaticOnes)
{
    TLineSeries* s = new TLineSeries(chart.get());
    for (int i = 0; i < 100; ++i) s->AddXY(i, i % 10);
    TChartAxis& left = chart->LeftAxis();
    left.setAutomatic(false);
    left.setMinimum(0);
    left.setMaximum(1000);
    left.setMinimum(-1000);
    left.Items().Clear();
    left.Items().Add(1000, "1");
    left.Items().Add(0, " 0[mV]");
    left.Items().Add(-1000, "-1");
    left.Items().Add(5000, "outside");
    EXPECT_EQ(Texts(left.VisibleLabels()), (std::vector<std::string>{"1", " 0[mV]", "-1"}));
    EXPECT_EQ(left.Items().Count(), 4);
    EXPECT_EQ(left.Items().Item(1).text, " 0[mV]");
    EXPECT_THROW(left.Items().Item(4), EListError);

    left.Items().Clear();
    const std::vector<TChartAxisLabel> automatic = left.VisibleLabels();
    ASSERT_FALSE(automatic.empty());
    for (const TChartAxisLabel& l : automatic) {
        EXPECT_GE(l.value, -1000);
        EXPECT_LE(l.value, 1000);
        EXPECT_NE(l.text.find_first_of("0123456789"), std::string::npos) << l.text;
    }
}

// Date-time X values give "hh:nn:ss" labels, each second on a 5-second page and wider clock steps on
// long pages; elapsed time and clock time alike.
TEST_F(ChartTest, DateTimeLabels)
{
    TLineSeries* s = new TLineSeries(chart.get());
    s->XValues().setDateTime(true);
    const double day = 46000.0;  // a clock-time base
    for (int i = 0; i < 3 * 3600 * 4; ++i) s->AddXY(day + 10 * 3600 * kSec + i * 0.25 * kSec, i % 50);
    TChartAxis& bottom = chart->BottomAxis();
    bottom.setAutomatic(false);
    bottom.setDateTimeFormat("hh:nn:ss");
    bottom.setIncrement(kSec);
    struct Case {
        double start, length;  // seconds
        std::vector<std::string> first;
        std::size_t count;
    };
    const std::vector<Case> cases = {
        {0, 5, {"00:00:00", "00:00:01", "00:00:02"}, 6},
        {36000 + 25, 5, {"10:00:25", "10:00:26"}, 6},
        {3600 + 1800, 1800, {"01:30:00", "01:32:00", "01:34:00"}, 16},
        {0, 8 * 3600, {"00:00:00", "00:30:00", "01:00:00"}, 17},
    };
    for (const Case& c : cases) {
        const double base = c.start >= 36000 ? day : 0.0;
        const double start = base + c.start * kSec;
        bottom.setMinimum(0);
        bottom.setMaximum(start + c.length * kSec);
        bottom.setMinimum(start);
        const std::vector<std::string> texts = Texts(bottom.VisibleLabels());
        ASSERT_GE(texts.size(), c.first.size()) << c.start;
        EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + long(c.first.size())), c.first);
        EXPECT_EQ(texts.size(), c.count) << c.start;
    }
    // Plain numbers without the date-time flag.
    s->XValues().setDateTime(false);
    bottom.SetMinMax(0, 10);
    EXPECT_EQ(Texts(bottom.VisibleLabels()).front(), "0");
}

// Pages of a month-long log, their starts summed page after page as the main window sums them, keep
// the labels of both their edges on the drawn axis, in the elapsed and in the clock display: the sum
// drifts from the whole seconds by more than a plain value's rounding allowance from page 35,190 on.
TEST_F(ChartTest, PagedDateTimeAxisLabelsBothEdgesOfEveryPage)
{
    test_support::ScopedTZ tz("UTC");
    // A channel chart as the main window sets it up.
    chart->setBounds(0, 0, 1170, 100);
    chart->LeftAxis().setLabelsSize(70);
    TChartAxis& bottom = chart->BottomAxis();
    bottom.setDateTimeFormat("hh:nn:ss");
    bottom.setAutomatic(false);
    bottom.setIncrement(kSec);
    bottom.setMinorTickCount(4);
    TLineSeries* s = new TLineSeries(chart.get());
    s->XValues().setDateTime(true);
    const auto clockText = [](long long ms) {
        ms %= 86400000;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60);
        return std::string(buf);
    };
    const double duration = 5 * kSec;
    const int pages = 31 * 86400 / 5 + 1;
    for (const char* stamp : {static_cast<const char*>(nullptr), "2021-12-01T05:00:00.000Z"}) {
        SCOPED_TRACE(stamp ? stamp : "elapsed");
        const double base = stamp ? ISO8601ToDate(stamp) : 0.0;
        const long long baseMs = std::llround(base * 86400000.0);
        s->Clear();
        s->AddXY(base, 0);
        s->AddXY(base + 31.0, 0);
        double start = 0;
        for (int page = 1; page <= pages; ++page) {
            if (page > 1)
                start += duration;
            // The first pages, those around the first one that drifts too far, then every 97th.
            if (!(page <= 3 || std::abs(page - 35190) <= 2 || page % 97 == 0 || page == pages))
                continue;
            bottom.SetMinMax(start + base, start + base + duration);
            const std::vector<std::string> texts = Texts(bottom.VisibleLabels());
            const long long loMs = baseMs + (page - 1) * 5000LL;
            std::vector<std::string> due;
            for (long long k = 0; k <= 5; ++k) due.push_back(clockText(loMs + 1000 * k));
            if (texts != due) {
                ADD_FAILURE() << "page " << page << ": " << texts.size() << " labels, "
                              << (texts.empty() ? "" : texts.front() + " ... " + texts.back()) << "; due "
                              << due.front() << " ... " << due.back();
                break;
            }
        }
    }
}

// AddXY keeps X ascending (a smaller X is inserted in order, its label and colour with it); index
// errors are list errors; Clear empties.
TEST_F(ChartTest, SeriesPointsAndLabels)
{
    TPointSeries* s = new TPointSeries(chart.get());
    EXPECT_EQ(chart->SeriesCount(), 1);
    EXPECT_EQ(chart->Series(0), s);
    s->AddXY(1.0, 10, "a");
    s->AddXY(3.0, 30, "c", clBlue);
    EXPECT_EQ(s->AddXY(2.0, 20, "b"), 1);
    EXPECT_EQ(s->AddXY(0.5, 5), 0);
    ASSERT_EQ(s->Count(), 4);
    const double xs[] = {0.5, 1.0, 2.0, 3.0};
    const char* labels[] = {"", "a", "b", "c"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s->XValue(i), xs[i]);
        EXPECT_EQ(s->YValue(i), xs[i] * 10);
        EXPECT_EQ(s->Label(i), labels[i]);
    }
    EXPECT_EQ(s->ValueColor(3), clBlue);
    EXPECT_EQ(s->ValueColor(2), s->color());
    EXPECT_THROW(s->YValue(4), EListError);
    EXPECT_THROW(s->XValue(-1), EListError);
    s->setXValue(0, 0.25);
    s->YValues().setValue(3, -1);
    EXPECT_EQ(s->XValues().Value(0), 0.25);
    EXPECT_EQ(s->YValue(3), -1);
    s->Clear();
    EXPECT_EQ(s->Count(), 0);
    EXPECT_EQ(s->Points().Count(), 0u);
    delete s;  // leaves the chart's list
    EXPECT_EQ(chart->SeriesCount(), 0);
}

// A single spike among a million flat points still shows on the whole-range page: the column's
// min/max carries it.
TEST_F(ChartTest, LineSeriesKeepsSpikesWhenReduced)
{
    chart->setBorderVisible(false);
    chart->LeftAxis().setAutomatic(false);
    chart->LeftAxis().SetMinMax(-100, 100);
    chart->BottomAxis().setAutomatic(false);
    TLineSeries* s = new TLineSeries(chart.get());
    s->setColor(clRed);
    const int n = 1000000, spike = 654321;
    for (int i = 0; i < n; ++i) s->AddXY(i, i == spike ? 95.0 : 0.0);
    chart->BottomAxis().SetMinMax(0, n - 1);
    const QImage img = Render();
    const QRect plot = chart->PlotRect();
    const int column = plot.left() + int(double(spike) / (n - 1) * plot.width());
    const QColor red(255, 0, 0);
    // Red in the top part of the plot only around the spike's column.
    const QRect top(plot.left(), plot.top(), plot.width(), plot.height() / 4);
    EXPECT_GT(CountColor(img, QRect(column - 1, plot.top(), 3, plot.height() / 4), red), 0);
    EXPECT_EQ(CountColor(img, top, red), CountColor(img, QRect(column - 1, plot.top(), 3, plot.height() / 4), red));
    // The flat line runs across the whole plot.
    const int zeroRow = plot.top() + (plot.height() - 1) / 2;
    EXPECT_GT(CountColor(img, QRect(plot.left(), zeroRow - 1, plot.width(), 3), red), plot.width() * 9 / 10);
}

// The annotation chart's look: triangles and navy marks with white text and frame over a callout.
TEST_F(ChartTest, PointSeriesMarksRender)
{
    chart->setBounds(0, 0, 1200, 90);
    chart->setMargins(0, 0, 0, 0);
    chart->setBorderVisible(false);
    chart->LeftAxis().setAutomatic(false);
    chart->LeftAxis().SetMinMax(-200, 200);
    chart->RightAxis().setVisible(false);
    chart->BottomAxis().setAutomatic(false);
    chart->BottomAxis().SetMinMax(0, 60 * kSec);
    TPointSeries* s = new TPointSeries(chart.get());
    s->XValues().setDateTime(true);
    s->setColor(clRed);
    s->Pointer().setStyle(TPointerStyle::Triangle);
    TSeriesMarks& marks = s->Marks();
    marks.setVisible(true);
    marks.setColor(clNavy);
    marks.Font().setColor(clWhite);
    marks.Font().setHeight(-13);
    marks.Frame().setColor(clWhite);
    marks.Frame().setWidth(2);
    marks.setArrowLength(20);
    s->AddXY(30 * kSec, 0, "Marker A");
    s->AddXY(90 * kSec, 0, "off the page");

    const QImage img = Render();
    const QRect plot = chart->PlotRect();
    const int px = plot.left() + plot.width() / 2;
    const int py = plot.top() + (plot.height() - 1) / 2;
    const QColor navy(0, 0, 128), white(255, 255, 255), red(255, 0, 0);
    // The triangle at the point, the box above the callout.
    EXPECT_GT(CountColor(img, QRect(px - 4, py - 4, 9, 9), red), 10);
    const QRect above(px - 60, 0, 120, py - 20);
    EXPECT_GT(CountColor(img, above, navy), 100);
    EXPECT_GT(CountColor(img, above, white), 40);  // frame and text
    EXPECT_EQ(CountColor(img, QRect(0, 0, plot.left() + plot.width() / 4, chart->height()), navy), 0);
    EXPECT_EQ(CountColor(img, QRect(px + 200, 0, 1200, chart->height()), navy), 0);  // the off-page mark
}

// Values that are no numbers, infinities and far-off points draw without harm, in both series kinds
// and with automatic axes.
TEST_F(ChartTest, BadValuesDrawSafely)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    TLineSeries* line = new TLineSeries(chart.get());
    TPointSeries* points = new TPointSeries(chart.get());
    points->Marks().setVisible(true);
    const double xs[] = {-1e300, 0, 1, 2, nan, 3, 4, inf, 5};
    const double ys[] = {0, nan, inf, -inf, 1, 1e300, -1e300, 2, 3};
    for (std::size_t i = 0; i < std::size(xs); ++i) {
        line->AddXY(xs[i], ys[i]);
        points->AddXY(xs[i], ys[i], "p");
    }
    for (bool automatic : {true, false}) {
        chart->LeftAxis().setAutomatic(automatic);
        chart->BottomAxis().setAutomatic(automatic);
        chart->BottomAxis().SetMinMax(0.5, 4.5);
        const QImage img = Render();
        EXPECT_FALSE(img.isNull());
    }
    chart->BottomAxis().SetMinMax(2, 2);  // an empty range
    EXPECT_FALSE(Render().isNull());
}

// Through the widget: a shown chart paints itself (not blank).
TEST_F(ChartTest, WidgetGrabIsNotBlank)
{
    TLineSeries* s = new TLineSeries(chart.get());
    for (int i = 0; i < 1000; ++i) s->AddXY(i, (i * 37) % 100);
    chart->Title().setCaption("\n");
    const QImage img = chart->widget()->grab().toImage();
    ASSERT_EQ(img.size(), QSize(1200, 80));
    const QColor first = img.pixelColor(0, 0);
    int differing = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) differing += img.pixelColor(x, y) != first;
    EXPECT_GT(differing, 1000);
}
