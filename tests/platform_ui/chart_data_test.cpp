// The chart's point storage, min/max pyramid, column reduction and tick arithmetic (Qt-free).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/core/datetime.h"
#include "platform/ui/ChartData.h"
#include "platform/ui/ChartTicks.h"
#include "tests/support/ScopedTZ.h"

namespace {

struct BruteColumn {
    std::size_t count = 0;
    double min = std::numeric_limits<double>::infinity();
    double max = -std::numeric_limits<double>::infinity();
};

// Column membership by the same edges, min/max by scanning every point.
std::vector<BruteColumn> BruteForce(const std::vector<double>& xs, const std::vector<double>& ys, double x0, double x1,
                                    int columns)
{
    std::vector<BruteColumn> out{std::size_t(columns)};
    for (std::size_t i = 0; i < xs.size(); ++i) {
        if (xs[i] < x0 || xs[i] > x1)
            continue;
        // A first guess, then settled on the edges themselves.
        int c = std::clamp(int((xs[i] - x0) / (x1 - x0) * columns), 0, columns - 1);
        while (c > 0 && xs[i] < ColumnEdge(x0, x1, columns, c)) --c;
        while (c + 1 < columns && xs[i] >= ColumnEdge(x0, x1, columns, c + 1)) ++c;
        BruteColumn& b = out[std::size_t(c)];
        ++b.count;
        b.min = std::min(b.min, ys[i]);
        b.max = std::max(b.max, ys[i]);
    }
    return out;
}

void ExpectSameColumns(const TChartPoints& pts, const std::vector<double>& xs, const std::vector<double>& ys, double x0,
                       double x1, int columns, const char* what)
{
    std::vector<TChartColumn> got;
    ReduceColumns(pts, x0, x1, columns, got);
    const std::vector<BruteColumn> want = BruteForce(xs, ys, x0, x1, columns);
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t c = 0; c < want.size(); ++c) {
        ASSERT_EQ(got[c].last - got[c].first, want[c].count) << what << " column " << c;
        if (want[c].count == 0)
            continue;
        ASSERT_EQ(got[c].min, want[c].min) << what << " column " << c;
        ASSERT_EQ(got[c].max, want[c].max) << what << " column " << c;
    }
}

}  // namespace

// Random walks with uneven X steps (and repeated X) reduced at zoom levels from a few points per
// column to thousands; each column must match a scan of all points.
TEST(ChartReduce, ColumnsMatchBruteForceAtEveryZoom)
{
    struct Case {
        const char* name;
        std::size_t points;
        double from, to;  // visible range as fractions of the X span
        int columns;
    };
    const Case cases[] = {
        {"whole range, many per column", 200000, 0.0, 1.0, 97},
        {"whole range, wide", 600000, 0.0, 1.0, 1200},
        {"page over a chunk edge", 600000, 0.37, 0.52, 300},
        {"few per column", 200000, 0.5, 0.5006, 200},
        {"fewer points than columns", 200000, 0.1, 0.1002, 400},
        {"range beyond the data", 5000, -0.3, 1.4, 150},
        {"range before the data", 5000, -0.5, -0.1, 50},
        {"tiny series", 70, 0.0, 1.0, 7},
        {"one column", 100000, 0.2, 0.9, 1},
    };
    std::mt19937_64 rng(12345);
    for (const Case& tc : cases) {
        std::uniform_real_distribution<double> step(0.0, 2.0), noise(-1.0, 1.0);
        std::vector<double> xs, ys;
        TChartPoints pts;
        double x = 1000.0, y = 0.0;
        for (std::size_t i = 0; i < tc.points; ++i) {
            x += (i % 17 == 3) ? 0.0 : step(rng);  // some repeated X values
            y += noise(rng);
            xs.push_back(x);
            ys.push_back(y);
            pts.Add(x, y);
        }
        const double span = xs.back() - xs.front();
        const double x0 = xs.front() + tc.from * span, x1 = xs.front() + tc.to * span;
        ExpectSameColumns(pts, xs, ys, x0, x1, tc.columns, tc.name);
        // Ranges that start and end exactly on points.
        const std::size_t a = tc.points / 3, b = tc.points - 1 - tc.points / 5;
        ExpectSameColumns(pts, xs, ys, xs[a], xs[b], tc.columns, tc.name);
    }
}

// Every index range against a scan, for sizes around the block edges.
TEST(ChartReduce, MinMaxOfAnyRangeMatchesScan)
{
    std::mt19937 rng(7);
    std::normal_distribution<double> g(0.0, 100.0);
    TChartPoints pts;
    std::vector<double> ys;
    for (int i = 0; i < 64 * 37 + 11; ++i) {  // many levels, a ragged end
        ys.push_back(g(rng));
        pts.Add(i, ys.back());
    }
    std::uniform_int_distribution<std::size_t> pick(0, ys.size());
    for (int k = 0; k < 3000; ++k) {
        std::size_t a = pick(rng), b = pick(rng);
        if (a > b)
            std::swap(a, b);
        if (a == b)
            continue;
        double mn = ys[a], mx = ys[a];
        for (std::size_t i = a; i < b; ++i) mn = std::min(mn, ys[i]), mx = std::max(mx, ys[i]);
        const TMinMax m = pts.MinMaxY(a, b);
        ASSERT_EQ(m.min, mn) << a << ".." << b;
        ASSERT_EQ(m.max, mx) << a << ".." << b;
    }
}

// A smaller X inserts in order; changed Y values reach the pyramid.
TEST(ChartReduce, InsertsAndRewritesKeepThePyramidRight)
{
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> u(-5.0, 5.0);
    TChartPoints pts;
    std::vector<double> xs, ys;
    auto add = [&](double x, double y) {
        const std::size_t at = pts.Add(x, y);
        const auto it = std::upper_bound(xs.begin(), xs.end(), x);
        EXPECT_EQ(at, std::size_t(it - xs.begin()));
        ys.insert(ys.begin() + (it - xs.begin()), y);
        xs.insert(it, x);
    };
    for (int i = 0; i < 270000; ++i) add(i * 2.0, u(rng));  // over a chunk edge
    add(1001.0, 1e6);                                       // into the middle, above everything
    add(-3.0, -1e6);                                        // before the first
    add(2000.0, 7.0);                                       // equal to an existing X: goes after it
    for (int i = 0; i < 300; ++i) add(i * 2.0 + 10000.0, u(rng));
    ASSERT_EQ(pts.Count(), xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i) {
        ASSERT_EQ(pts.X(i), xs[i]) << i;
        ASSERT_EQ(pts.Y(i), ys[i]) << i;
    }
    ExpectSameColumns(pts, xs, ys, xs.front(), xs.back(), 333, "after inserts");

    for (std::size_t i : {std::size_t(0), std::size_t(64), std::size_t(2049), pts.Count() - 1}) {
        pts.SetY(i, -7e6 - double(i));
        ys[i] = -7e6 - double(i);
    }
    ExpectSameColumns(pts, xs, ys, xs.front(), xs.back(), 333, "after SetY");
    EXPECT_EQ(pts.MinMaxY(0, pts.Count()).min, -7e6 - double(pts.Count() - 1));

    pts.Clear();
    EXPECT_EQ(pts.Count(), 0u);
    EXPECT_EQ(pts.PyramidLevels(), 0u);
    pts.Add(1.0, 2.0);
    EXPECT_EQ(pts.MinMaxY(0, 1).max, 2.0);
}

// NaN samples never become a column's min or max; a column of NaN only is drawn as nothing.
TEST(ChartReduce, NaNIsSkipped)
{
    TChartPoints pts;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < 1000; ++i) pts.Add(i, i < 500 ? nan : double(i % 7));
    const TMinMax all = pts.MinMaxY(0, 1000);
    EXPECT_EQ(all.min, 0.0);
    EXPECT_EQ(all.max, 6.0);
    std::vector<TChartColumn> cols;
    std::vector<TChartVertex> line;
    ReducePolyline(pts, 0, 999, 10, 4, cols, line);
    for (const TChartVertex& v : line) EXPECT_FALSE(std::isnan(v.y));
    EXPECT_GE(line.size(), 5u * 4u);  // the five columns with numbers
}

// The polyline: exact points while a column holds few, four vertices per fuller column, and the
// neighbours outside the range so the line reaches both edges.
TEST(ChartReduce, PolylineShape)
{
    TChartPoints pts;
    for (int i = 0; i < 100000; ++i) pts.Add(i / 250.0, std::sin(i * 0.01));
    std::vector<TChartColumn> cols;
    std::vector<TChartVertex> line;

    ReducePolyline(pts, 100.0, 105.0, 1200, 4, cols, line);  // 1250 points on 1200 columns
    EXPECT_EQ(line.size(), 1251u + 2u);
    EXPECT_LT(line.front().x, 0.0);
    EXPECT_GT(line.back().x, 1200.0);
    for (std::size_t i = 1; i < line.size(); ++i) EXPECT_LE(line[i - 1].x, line[i].x);

    ReducePolyline(pts, 0.0, pts.X(pts.Count() - 1), 1000, 4, cols, line);  // 100 per column
    EXPECT_EQ(line.size(), 4u * 1000u);
    EXPECT_DOUBLE_EQ(line[0].x, 0.5);
    EXPECT_EQ(line[0].y, pts.Y(0));
}

TEST(ChartTicks, DateTimeLabels)
{
    const double sec = 1.0 / 86400.0;
    struct Case {
        const char* format;
        double t;
        const char* text;
    };
    const Case cases[] = {
        {"hh:nn:ss", 0.0, "00:00:00"},
        {"hh:nn:ss", 1.0 * sec, "00:00:01"},
        {"hh:nn:ss", 0.5 + 61 * sec, "12:01:01"},
        {"hh:nn:ss", 45000.0 + 13 * 3600 * sec + 5 * 60 * sec + 9 * sec, "13:05:09"},  // date part ignored
        {"hh:nn:ss", 3599.9996 * sec, "01:00:00"},                                     // rounds to the ms
        {"hh:nn:ss", 1.0 - 0.0004 * sec, "00:00:00"},                                  // wraps at midnight
        {"hh:nn:ss.zzz", 7.25 * sec, "00:00:07.250"},
        {"h:n:s", 3725 * sec, "1:2:5"},
        {"'at' hh", 0.75, "at 18"},
        {"HH:NN:SS", 10 * sec, "00:00:10"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatDateTimeLabel(c.format, c.t), c.text) << c.format << " " << c.t;
}

// Whether TickValues and MinorTickValues take a value of type Scale as their scale, by position.
template <typename Scale>
constexpr bool kTakesAsScale = requires(Scale n)
{
    TickValues(0.0, 1.0, 0.1, n);
    MinorTickValues(0.0, 1.0, 0.1, 4, n);
};

TEST(ChartTicks, LabelStepsAndTicks)
{
    const double sec = 1.0 / 86400.0;
    struct Case {
        double span;  // days or units
        int lengthPx;
        int extentPx;
        double increment;
        bool dateTime;
        double step;
    };
    const Case cases[] = {
        {5 * sec, 1100, 60, sec, true, sec},                // 5 s page: every second
        {30 * sec, 1100, 60, sec, true, 2 * sec},           // 30 s page
        {1800 * sec, 1100, 60, sec, true, 120 * sec},       // 30 min page
        {8 * 3600 * sec, 1100, 60, sec, true, 1800 * sec},  // 8 h page
        {5 * sec, 1100, 60, 15 * sec, true, 15 * sec},      // a large increment wins
        {10.0, 100, 20, 0.0, false, 2.0},
        {1000.0, 500, 20, 0.0, false, 50.0},
        {0.3, 300, 20, 0.0, false, 0.02},
    };
    for (const Case& c : cases) {
        const double step = ChooseLabelStep(10.0, 10.0 + c.span, c.lengthPx, c.extentPx, c.increment, c.dateTime);
        EXPECT_NEAR(step, c.step, c.step * 1e-9) << c.span;
        // The labels never overlap.
        EXPECT_GE(step / c.span * c.lengthPx, c.extentPx * (1 - 1e-9));
    }
    EXPECT_EQ(ChooseLabelStep(5.0, 5.0, 100, 10, 0.0, false), 0.0);

    const std::vector<double> ticks = TickValues(-0.25, 1.0, 0.25);
    EXPECT_EQ(ticks, (std::vector<double>{-0.25, 0.0, 0.25, 0.5, 0.75, 1.0}));
    const std::vector<double> minor = MinorTickValues(0.0, 2.0, 1.0, 4);
    ASSERT_EQ(minor.size(), 8u);
    EXPECT_DOUBLE_EQ(minor[0], 0.2);
    EXPECT_DOUBLE_EQ(minor[7], 1.8);
    EXPECT_TRUE(TickValues(0.0, 1e9, 1e-9).empty());  // too many: none rather than a hang
    // Far from 0, where k + 1 == k in doubles: a few ticks, no hang.
    EXPECT_LE(TickValues(1e20, 1e20 + 1e5, 1e4).size(), 11u);
    EXPECT_LE(MinorTickValues(1e20, 1e20 + 1e5, 1e4, 4).size(), 44u);
    // A count passed by position never lands in the scale: such a call does not compile.
    static_assert(!kTakesAsScale<int>);
    static_assert(kTakesAsScale<TickScale>);
}

// A page of the time axis starts and ends on whole seconds; its first and last labels must be drawn
// whatever the date and time of day, where the page's edges carry the rounding of values near 45000.
TEST(ChartTicks, APageGetsTheLabelsOnBothItsEdgesWhateverItsStart)
{
    test_support::ScopedTZ tz("UTC");
    struct Case {
        const char* stamp;  // first row of the log; null for elapsed time
        int pageSeconds;
        int page;
        const char* first;
        const char* last;
        int labels;
    };
    const Case cases[] = {
        {"2021-12-01T14:00:00.000+09:00", 5, 1, "05:00:00", "05:00:05", 6},
        {"2021-12-01T14:00:00.000+09:00", 5, 2, "05:00:05", "05:00:10", 6},
        {"2021-12-01T10:00:00.000Z", 5, 3, "10:00:10", "10:00:15", 6},
        {"2024-03-15T14:00:00.000+09:00", 5, 1, "05:00:00", "05:00:05", 6},
        {"2023-07-02T13:37:00.000+09:00", 5, 1, "04:37:00", "04:37:05", 6},
        {"2030-01-01T23:59:50.000Z", 5, 1, "23:59:50", "23:59:55", 6},
        {"2021-12-01T19:00:00.000+09:00", 30, 2, "10:00:30", "10:01:00", 16},
        {nullptr, 5, 1, "00:00:00", "00:00:05", 6},
        {nullptr, 5, 2, "00:00:05", "00:00:10", 6},
        {nullptr, 5, 5000, "06:56:35", "06:56:40", 6},
        {nullptr, 3600, 3, "02:00:00", "03:00:00", 13},
    };
    const double sec = 1.0 / 86400.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stamp ? c.stamp : "elapsed") + " page " + std::to_string(c.page));
        const double base = c.stamp ? ISO8601ToDate(c.stamp) : 0.0;
        // The page window as the main window sets it: the duration added once per earlier page, then the base.
        const double duration = c.pageSeconds / 86400.0;
        double lo = 0;
        for (int k = 1; k < c.page; ++k) lo += duration;
        lo += base;
        const double hi = lo + duration;
        const double step = ChooseLabelStep(lo, hi, 1100, 60, sec, true);
        const std::vector<double> labels = TickValues(lo, hi, step, TickScale::DateTime);
        EXPECT_EQ(int(labels.size()), c.labels);
        ASSERT_FALSE(labels.empty());
        EXPECT_EQ(FormatDateTimeLabel("hh:nn:ss", labels.front()), c.first);
        EXPECT_EQ(FormatDateTimeLabel("hh:nn:ss", labels.back()), c.last);
        // Drawn on the axis, not a pixel beside it.
        EXPECT_GE(labels.front(), lo);
        EXPECT_LE(labels.back(), hi);
    }
}

// Page starts summed page after page, as the main window sums them, drift from their whole seconds more
// the further the page; yet over logs of up to 31 days every page whose edges lie on labels keeps a label
// on both edges, and a log that starts a millisecond or more off a label gets none on its edges.
TEST(ChartTicks, EveryPageOfAMonthLongLogKeepsItsEdgeLabels)
{
    test_support::ScopedTZ tz("UTC");
    const char* const logs[] = {
        nullptr,  // elapsed display
        "2021-12-01T05:00:00.000Z",
        "2021-12-01T05:00:00.001Z",
        "2021-12-01T05:00:00.004Z",
    };
    const int pageLengths[] = {5, 10, 15, 30, 60, 300, 600, 900, 1800, 3600};  // seconds
    const auto clockText = [](long long ms) {
        ms %= 86400000;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60);
        return std::string(buf);
    };
    const double sec = 1.0 / 86400.0;
    const auto ms = [](double dateTime) { return std::llround(dateTime * 86400000.0); };
    for (const char* stamp : logs) {
        const double base = stamp ? ISO8601ToDate(stamp) : 0.0;
        for (int seconds : pageLengths) {
            SCOPED_TRACE(std::string(stamp ? stamp : "elapsed") + ", pages of " + std::to_string(seconds) + " s");
            const double duration = seconds / 86400.0;
            const long long pageMs = seconds * 1000LL;
            const int pages = int(31 * 86400 / seconds) + 1;  // 31 days of rows, then the empty last page
            double start = 0;
            for (int page = 1; page <= pages; ++page) {
                if (page > 1)
                    start += duration;
                // The first pages, those around one known to have lost its first label to the sum's
                // rounding, and the last one. Edges off the labels by a millisecond stay off them whatever
                // that rounding, so these pages are enough there; edges on the labels are checked on all.
                const bool picked = page <= 3 || std::abs(page - 35190) <= 2 || page == pages;
                if (!picked && ms(base) % 1000 != 0)
                    continue;
                const double lo = start + base, hi = lo + duration;
                const double step = ChooseLabelStep(lo, hi, 1100, 60, sec, true);
                const std::vector<double> labels = TickValues(lo, hi, step, TickScale::DateTime);
                // The labels due, worked out in whole milliseconds.
                const long long stepMs = std::llround(step * 86400000.0);
                const long long loMs = ms(base) + (page - 1) * pageMs, hiMs = loMs + pageMs;
                const long long firstMs = (loMs + stepMs - 1) / stepMs * stepMs, lastMs = hiMs / stepMs * stepMs;
                const std::size_t count = std::size_t((lastMs - firstMs) / stepMs + 1);
                // The failure names the first page that goes wrong.
                if (labels.size() != count || ms(labels.front()) != firstMs || ms(labels.back()) != lastMs ||
                    labels.front() < lo || labels.back() > hi) {
                    ADD_FAILURE() << "page " << page << ": " << labels.size() << " labels, "
                                  << (labels.empty() ? "" : FormatDateTimeLabel("hh:nn:ss", labels.front())) << " to "
                                  << (labels.empty() ? "" : FormatDateTimeLabel("hh:nn:ss", labels.back())) << "; due "
                                  << count << ", " << clockText(firstMs) << " to " << clockText(lastMs);
                    break;
                }
                // Label texts and minor ticks on the picked pages.
                if (!picked)
                    continue;
                SCOPED_TRACE("page " + std::to_string(page));
                EXPECT_EQ(FormatDateTimeLabel("hh:nn:ss", labels.front()), clockText(firstMs));
                EXPECT_EQ(FormatDateTimeLabel("hh:nn:ss", labels.back()), clockText(lastMs));
                // Minor ticks stay inside the page and between labels on its edges.
                const std::vector<double> minor = MinorTickValues(lo, hi, step, 4, TickScale::DateTime);
                ASSERT_FALSE(minor.empty());
                EXPECT_GE(minor.front(), lo);
                EXPECT_LE(minor.back(), hi);
                if (firstMs == loMs && lastMs == hiMs) {
                    EXPECT_EQ(minor.size(), 4 * (labels.size() - 1));
                }
            }
        }
    }
    // The half-millisecond allowance is the date-time axes' own: 5e-9 past a label is on it as a
    // date-time (0.4 ms), not as a plain value.
    EXPECT_EQ(TickValues(5e-9, 10 * sec, sec, TickScale::DateTime).front(), 5e-9);
    EXPECT_EQ(TickValues(5e-9, 10 * sec, sec).front(), sec);
}

// A series whose X lie on a grid keeps only the start and the step: the same X values, searches and
// columns as when every value is stored, without the X arrays; any change off the grid writes them out.
TEST(ChartReduce, EvenlySpacedXBehaveLikeStoredValues)
{
    const double x0 = 46000.25, step = 4.0 / 86400000.0;
    const std::size_t n = 600000;  // over two chunks
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> noise(-50.0, 50.0);
    std::vector<double> xs, ys;
    TChartPoints even, stored;
    even.SetXGrid(x0, step);
    for (std::size_t i = 0; i < n; ++i) {
        xs.push_back(x0 + double(i) * step);
        ys.push_back(noise(rng));
        even.Add(xs.back(), ys.back());
        stored.Add(xs.back(), ys.back());
    }
    ASSERT_TRUE(even.EvenX());
    EXPECT_LT(even.MemoryBytes(), stored.MemoryBytes() * 6 / 10);
    for (std::size_t i : {std::size_t(0), std::size_t(1), n / 2, n - 1}) EXPECT_EQ(even.X(i), stored.X(i));
    for (double at : {x0 - 1.0, x0, xs[12345], xs[12345] + step / 3, xs[n - 1], x0 + 1.0}) {
        EXPECT_EQ(even.LowerBoundX(at), stored.LowerBoundX(at));
        EXPECT_EQ(even.UpperBoundX(at), stored.UpperBoundX(at));
    }
    ExpectSameColumns(even, xs, ys, xs[1000], xs[400000], 1200, "even grid");

    // A new start moves every point at once.
    even.SetXGrid(x0 - 46000.0, step);
    EXPECT_TRUE(even.EvenX());
    EXPECT_EQ(even.X(n - 1), (x0 - 46000.0) + double(n - 1) * step);

    // Off the grid: an appended X, an inserted one and a rewritten one all write the values out.
    struct Case {
        const char* what;
        void (*change)(TChartPoints&, double, double);
    };
    const Case cases[] = {
        {"append off the grid", [](TChartPoints& p, double a, double d) { p.Add(a + 1e6 * d, 1.0); }},
        {"insert", [](TChartPoints& p, double a, double d) { p.Add(a + 2.5 * d, 1.0); }},
        {"rewrite", [](TChartPoints& p, double a, double d) { p.SetX(3, a + 3.5 * d); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TChartPoints p;
        p.SetXGrid(x0, step);
        for (int i = 0; i < 10; ++i) p.Add(x0 + double(i) * step, i);
        c.change(p, x0, step);
        EXPECT_FALSE(p.EvenX());
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(p.X(i), x0 + double(i) * step);
        for (std::size_t i = 1; i < p.Count(); ++i) EXPECT_LE(p.X(i - 1), p.X(i));
    }

    // Two points per grid step are stored value by value.
    TChartPoints pairs;
    for (int i = 0; i < 6; ++i) pairs.Add(0, i);
    pairs.SetXGrid(10.0, 2.0, 2);
    EXPECT_FALSE(pairs.EvenX());
    EXPECT_EQ(pairs.X(5), 14.0);
    pairs.Clear();
    EXPECT_FALSE(pairs.EvenX());
}
