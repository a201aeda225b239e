// Spectrogram speed on one channel of 8 hours at 250 Hz (7,200,000 samples in the chart):
// - the frames with W 256 / O 64, read from the chart as the view does, against feeding the same
//   calculator straight from a vector (the floor);
// - one page of the colour map at 1200 x 408 pixels with W 128 / O 64: the 8-hour page (112,499
//   columns) and a 30-second page, each against painting every column as listed;
// - paging on the colour map with 30-second pages (the next-page button, charts and map together).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include <unistd.h>

#include "measurement/SettingFile.h"
#include "platform/ui/Application.h"
#include "viewer/Canvas.h"
#include "viewer/Main.h"

namespace {

constexpr int kRate = 250;
constexpr int kSamples = 8 * 3600 * kRate;  // 7,200,000
constexpr int kEightHours = 13;             // time range list positions
constexpr int kThirtySeconds = 3;

TApplication& App()
{
    static int argc = 1;
    static char name[] = "bench_spectrogram";
    static char* argv[] = {name, nullptr};
    static TApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return new TApplication(argc, argv);
    }();
    return *app;
}

// The main window with the log's first channel in Chart1 and the map shown for it, as a load and the
// display switch leave them, but without running either.
TMainForm& Window()
{
    static TMainForm* form = [] {
        App();
        const std::string folder = std::filesystem::temp_directory_path() /
                                   ("bench_spectrogram_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        SetSettingFileFolder(folder);
        auto* f = new TMainForm(Application);
        MainForm = f;
        f->DoCreate();
        f->setWindowState(wsNormal);
        f->setClientSize(1300, 845);

        G_Sample = kRate;
        G_McpCnt = 4;
        G_UseCHNum = 1;
        G_UseCH[0] = 1;
        G_DataNum = kSamples;
        TChartSeries* series = G_TChart[0]->Series(0);
        series->Reserve(kSamples);
        std::mt19937 rng(1);
        std::normal_distribution<double> noise(0.0, 8.0);
        const double step = 4.0 / 86400000.0;
        for (int i = 0; i < kSamples; ++i) {
            const double t = double(i) / kRate;
            series->AddXY(i * step, 60 * std::sin(2 * M_PI * 10 * t) + 25 * std::sin(2 * M_PI * 1.3 * t) + noise(rng));
        }
        G_C_CH[0]->setEnabled(true);
        f->R_CH1->setChecked(true);
        f->RG_DispSelect->OnClick = nullptr;  // the switch is made by hand below
        f->RG_DispSelect->setItemIndex(1);
        f->changeChart(1);
        f->E_Hz_Start->setText("0");
        f->E_Hz_End->setText("125");
        f->WaveletCanvas->setBounds(97, 231, 1200, 408);
        ResizeCanvas(f->WaveletCanvas);
        f->ColorBar->setBounds(1, 231, 95, 204);
        ResizeCanvas(f->ColorBar);
        return f;
    }();
    return *form;
}

void UseWindow(int W, int O)
{
    G_FFTInfo = fft_info{};
    G_FFTInfo.windowCycle = W;
    G_FFTInfo.overlap = O;
    G_FFTInfo.waveEnable[2] = true;
    G_FFTInfo.waveRange[2][0] = 8;
    G_FFTInfo.waveRange[2][1] = 13;
}

void BM_FramesFromTheChart(benchmark::State& state)
{
    TMainForm& f = Window();
    UseWindow(256, 64);
    for (auto _ : state) {
        if (!f.execFFT())
            state.SkipWithError("no frames");
        benchmark::DoNotOptimize(G_WavletResult.data());
    }
    state.counters["frames"] = double(G_WavletResult.size());
}
BENCHMARK(BM_FramesFromTheChart)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: the same calculator fed from a plain vector, the frames kept the same way.
void BM_FramesFromAVector(benchmark::State& state)
{
    Window();
    std::vector<double> samples(kSamples);
    for (int i = 0; i < kSamples; ++i) samples[i] = G_TChart[0]->Series(0)->YValue(i);
    for (auto _ : state) {
        calcWavelet calc;
        calc.setFFTInfo(256, 64, kRate, 1);
        std::vector<fft_result> frames;
        frames.reserve(kSamples / 192 + 2);
        std::vector<fft_result> out;
        for (double x : samples)
            if (calc.getWaveletResult(&x, out))
                frames.push_back(std::move(out[0]));
        calc.getLastResult(out);
        frames.push_back(std::move(out[0]));
        benchmark::DoNotOptimize(frames.data());
    }
}
BENCHMARK(BM_FramesFromAVector)->Unit(benchmark::kMillisecond)->Iterations(3);

// One page drawn by the view (arg 1) or with every column painted as listed (arg 0).
void DrawPage(benchmark::State& state, int position)
{
    TMainForm& f = Window();
    UseWindow(128, 64);
    if (!f.execFFT())
        state.SkipWithError("no frames");
    f.C_TimeRange->setItemIndex(position);
    f.L_Present->setText("1");
    const bool fast = state.range(0) == 1;
    int P = 0;
    f.getPageDataNum(&P, nullptr);
    for (auto _ : state) {
        if (fast) {
            f.chgFftDisp();
        } else {
            f.InitCanvas(128, 64, P);
            f.setY_axis(0);
            f.setSpecificfreq(&G_FFTInfo);
            const int F = static_cast<int>((f.WaveletCanvas->width() - 70) / G_Scale_w + 0.5);
            std::vector<double> zero(static_cast<size_t>(G_YlimIndex_end) + 1, 0.0);
            for (int j = 0; j < F; ++j)
                f.CalcWaveletColor(j, j < int(G_WavletResult.size()) ? G_WavletResult[j].power : zero);
        }
    }
    state.counters["columns"] = (f.WaveletCanvas->width() - 70) / G_Scale_w;
}

void BM_DrawEightHourPage(benchmark::State& state) { DrawPage(state, kEightHours); }
BENCHMARK(BM_DrawEightHourPage)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DrawThirtySecondPage(benchmark::State& state) { DrawPage(state, kThirtySeconds); }
BENCHMARK(BM_DrawThirtySecondPage)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The next-page button on the map with 30-second pages.
void BM_NextPageOnTheMap(benchmark::State& state)
{
    TMainForm& f = Window();
    UseWindow(256, 64);
    if (!f.execFFT())
        state.SkipWithError("no frames");
    f.C_TimeRange->setItemIndex(kThirtySeconds);
    f.L_Present->setText("1");
    for (auto _ : state) {
        f.btn_Next->Click();
        if (f.L_Present->text() == f.L_All->caption()) {
            state.PauseTiming();
            f.L_Present->setText("1");
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_NextPageOnTheMap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
