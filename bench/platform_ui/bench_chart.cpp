// Chart speed and memory: eight charts of 7,200,000 points each (8 hours at 250 Hz, X as date-times).
// Repaint of one 1200 x 80 chart into an image for pages of 5 s, 30 min and 8 h; appending all points
// of one chart; bytes per point of the points and their min/max pyramid.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "platform/ui/Chart.h"

namespace {

constexpr double kSec = 1.0 / 86400.0;
constexpr int kRate = 250;
constexpr std::size_t kPoints = std::size_t(8) * 3600 * kRate;  // 7,200,000
constexpr int kCharts = 8;
constexpr double kStart = 46000.0 + 9 * 3600 * kSec;  // a clock time: 09:00:00

QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_chart";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// One channel's samples: a few rhythms plus noise, in microvolts.
const std::vector<double>& Samples()
{
    static const std::vector<double> ys = [] {
        std::vector<double> v(kPoints);
        std::mt19937 rng(1);
        std::normal_distribution<double> noise(0.0, 8.0);
        for (std::size_t i = 0; i < kPoints; ++i) {
            const double t = double(i) / kRate;
            v[i] = 60 * std::sin(2 * M_PI * 10 * t) + 25 * std::sin(2 * M_PI * 1.3 * t) + noise(rng);
        }
        return v;
    }();
    return ys;
}

// X as the viewer builds it: a running sum of the row interval from the first row's date-time.
const std::vector<double>& Times()
{
    static const std::vector<double> xs = [] {
        std::vector<double> v(kPoints);
        const double step = 4.0 / 86400000.0;
        double x = kStart;
        for (std::size_t i = 0; i < kPoints; ++i, x += step) v[i] = x;
        return v;
    }();
    return xs;
}

// A channel chart set up as the main window sets its charts.
std::unique_ptr<TChart> MakeChart()
{
    auto chart = std::make_unique<TChart>(nullptr);
    chart->setBounds(0, 0, 1200, 80);
    chart->setBorderVisible(false);
    chart->Title().setCaption("\n");
    chart->LeftAxis().setLabelsSize(70);
    chart->LeftAxis().setAutomatic(false);
    chart->LeftAxis().setMinimum(0);
    chart->LeftAxis().setMaximum(200);
    chart->LeftAxis().setMinimum(-200);
    chart->LeftAxis().Items().Add(200, "200");
    chart->LeftAxis().Items().Add(0, " 0[uV] ");
    chart->LeftAxis().Items().Add(-200, "-200");
    TChartAxis& bottom = chart->BottomAxis();
    bottom.setAutomatic(false);
    bottom.setDateTimeFormat("hh:nn:ss");
    bottom.MinorGrid().setVisible(true);
    bottom.MinorGrid().setStyle(TChartPenStyle::Dot);
    bottom.setMinorTickCount(4);
    bottom.setTickLength(2);
    bottom.setIncrement(kSec);
    auto* series = new TLineSeries(chart.get());
    series->XValues().setDateTime(true);
    return chart;
}

void Fill(TChart& chart)
{
    TChartSeries* s = chart.Series(0);
    const std::vector<double>& xs = Times();
    const std::vector<double>& ys = Samples();
    for (std::size_t i = 0; i < kPoints; ++i) s->AddXY(xs[i], ys[i]);
}

std::vector<std::unique_ptr<TChart>>& Charts()
{
    static std::vector<std::unique_ptr<TChart>> charts = [] {
        std::vector<std::unique_ptr<TChart>> v;
        for (int k = 0; k < kCharts; ++k) {
            v.push_back(MakeChart());
            Fill(*v.back());
        }
        return v;
    }();
    return charts;
}

void BM_AppendAllPoints(benchmark::State& state)
{
    App();
    Times();
    Samples();
    double bytesPerPoint = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TChart> chart = MakeChart();
        state.ResumeTiming();
        Fill(*chart);
        state.PauseTiming();
        const TChartSeries* s = chart->Series(0);
        bytesPerPoint = double(s->MemoryBytes()) / double(s->Count());
        chart.reset();
        state.ResumeTiming();
    }
    state.counters["points"] = double(kPoints);
    state.counters["bytes_per_point"] = bytesPerPoint;
    state.counters["ratio_to_16B"] = bytesPerPoint / 16.0;
}
BENCHMARK(BM_AppendAllPoints)->Unit(benchmark::kMillisecond)->Iterations(3);

// Repaint of one chart for one page length; successive iterations walk over the pages and the charts.
void BM_Repaint(benchmark::State& state)
{
    App();
    std::vector<std::unique_ptr<TChart>>& charts = Charts();
    const double pageSeconds = double(state.range(0));
    const double page = pageSeconds * kSec;
    const int pages = std::max(1, int(8 * 3600 / pageSeconds));
    QImage image(1200, 80, QImage::Format_ARGB32_Premultiplied);
    std::size_t k = 0;
    for (auto _ : state) {
        TChart& chart = *charts[k % kCharts];
        const int n = int((k * 7919) % std::size_t(pages));  // pages spread over the log
        const double start = kStart + n * page;
        TChartAxis& bottom = chart.BottomAxis();
        bottom.setMinimum(0);
        bottom.setMaximum(start + page);
        bottom.setMinimum(start);
        QPainter p(&image);
        chart.Draw(p, image.rect());
        p.end();
        benchmark::DoNotOptimize(image.constBits());
        ++k;
    }
    const TChartSeries* s = charts[0]->Series(0);
    state.counters["bytes_per_point"] = double(s->MemoryBytes()) / double(s->Count());
    state.SetLabel(pageSeconds == 5 ? "5 s page" : pageSeconds == 1800 ? "30 min page" : "8 h page");
}
BENCHMARK(BM_Repaint)->Arg(5)->Arg(1800)->Arg(8 * 3600)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
