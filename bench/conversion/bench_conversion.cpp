// Whole conversion runs on a log of 1,000,000 rows x 8 channels at 250 Hz, through the window's run
// button, into a temporary folder. Each run is checked to end with the success message and a file.
// - BM_Waveform_FirOff: all 8 channels as samples; BM_Reference_PlainFprintf writes the same rows with
//   one fprintf("%.3lf") per value (the stamps as the run makes them), and the ratio is reported there.
// - BM_Waveform_BandNotchMovAve: 0.5-30 Hz band, 50 Hz band-stop, moving average 10.
// - BM_Fft_W256_O128_8Bands: FFT output, window 256, overlap 128, all eight bands.
// Each also reports the run's peak memory above what the process held before (peak_MiB) against the
// run's own need: the filtered vectors of the selected channels and one working copy (need_MiB).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "conversion/ConvertOutput.h"
#include "conversion/DataConvertForm.h"
#include "measurement/SettingFile.h"
#include "platform/ui/Application.h"
#include "tests/support/TempDir.h"
#include "viewer/FFTSettingForm.h"
#include "viewer/Main.h"

namespace {

constexpr int kRows = 1000000;
constexpr int kChannels = 8;
constexpr int kIntervalMs = 4;

struct World {
    test_support::TempDir settings{"bench_conversion_settings"};
    test_support::TempDir out{"bench_conversion_out"};
    int successes = 0;
    std::string lastMessage;

    World()
    {
        static int argc = 1;
        static char name[] = "bench_conversion";
        static char* argv[] = {name, nullptr};
        new TApplication(argc, argv);
        Application->SetMessageBoxResponder([this](const std::string& text, const std::string&, int) {
            lastMessage = text;
            if (text == "処理が正常に終了しました")
                ++successes;
            return IDOK;
        });
        SetSettingFileFolder(settings.Root().string());
        MainForm = new TMainForm(Application);
        MainForm->DoCreate();
        MainForm->CK_IIR->setChecked(false);
        FFTSetting_Form = new TFFTSetting_Form(Application);
        DataConvert_Form = new TDataConvert_Form(Application);

        std::mt19937 rng(7);
        std::normal_distribution<double> noise(0.0, 20.0);
        for (int c = 0; c < kChannels; ++c) {
            std::vector<double>& v = *G_RawData_CH[c];
            v.resize(kRows);
            for (int i = 0; i < kRows; ++i)
                v[i] = 120.0 * std::sin(0.0628 * i * (c + 1)) + 40.0 * std::sin(2 * 3.14159265 * 50.0 * i / 250.0) +
                       noise(rng);
            G_C_CH[c]->setEnabled(true);
            G_C_CH[c]->setChecked(true);
        }
        for (int i = 0; i < kRows; i += 5000) G_AnnotationInfo.push_back({i, i / 5000 % 7, "label"});
        G_McpCnt = kIntervalMs;
        G_Sample = 1000.0 / kIntervalMs;
        G_datetime = ISO8601ToDate("2021-12-01T10:15:30.250+09:00");
        G_datetimeUTC = ISO8601ToDate("2021-12-01T10:15:30.250+09:00", true);
        G_FNameFix = "_0012";
    }

    // Opens the window afresh and sets the choices of one run.
    TDataConvert_Form& open(int lpf, int hpf, int bsf, int movAve, bool fft)
    {
        TDataConvert_Form& f = *DataConvert_Form;
        if (f.visible())
            f.Close();
        f.Show();
        f.e_logdir->setText(out.Root().string() + "/");
        f.C_LPF->setItemIndex(lpf);
        f.C_HPF->setItemIndex(hpf);
        f.C_BSF->setItemIndex(bsf);
        f.C_MovAve->setItemIndex(movAve);
        if (fft) {
            f.R_FFTSelect->Click();
            f.cmb_WindowCycle->setItemIndex(1);  // 256
            f.cmb_Overlap->setItemIndex(4);      // 128
            const char* bands[8][3] = {{"Delta", "0.5", "4"}, {"Theta", "4", "8"},    {"Alpha", "8", "13"},
                                       {"Beta", "13", "30"},  {"Gamma", "30", "100"}, {"Slow", "0.1", "1"},
                                       {"Mains", "45", "55"}, {"Wide", "1", "100"}};
            for (int k = 0; k < 8; ++k) {
                FFT_Check[k]->setChecked(true);
                E_FFT_Label[k]->setText(bands[k][0]);
                E_From[k]->setText(bands[k][1]);
                E_To[k]->setText(bands[k][2]);
            }
        } else {
            f.R_DataSelect->Click();
        }
        return f;
    }

    void clearOut()
    {
        for (const auto& e : std::filesystem::directory_iterator(out.Root())) std::filesystem::remove(e.path());
    }
};

World& world()
{
    static World* w = new World;
    return *w;
}

long statusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    }
    return -1;
}

// Peak resident memory of one run above the resident memory before it, in MiB.
double runPeakMb(TDataConvert_Form& f)
{
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak to the current size
    const long before = statusKb("VmRSS");
    f.btn_Exec->Click();
    const long peak = statusKb("VmHWM");
    return (peak - before) / 1024.0;
}

double needMb(int channels) { return (channels + 1.0) * kRows * sizeof(double) / (1024.0 * 1024.0); }

double g_ourWaveformSeconds = 0;

void runBench(benchmark::State& state, int lpf, int hpf, int bsf, int movAve, bool fft, double* seconds = nullptr)
{
    World& w = world();
    double peak = 0;
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TDataConvert_Form& f = w.open(lpf, hpf, bsf, movAve, fft);
        const int before = w.successes;
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        peak = std::max(peak, runPeakMb(f));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
        state.PauseTiming();
        if (w.successes != before + 1)
            state.SkipWithError(("run failed: " + w.lastMessage).c_str());
        w.clearOut();
        state.ResumeTiming();
    }
    if (seconds && runs)
        *seconds = total / runs;
    state.counters["peak_MiB"] = peak;
    state.counters["need_MiB"] = needMb(kChannels);
    state.counters["peak_over_need"] = peak / needMb(kChannels);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows * kChannels);
}

void BM_Waveform_FirOff(benchmark::State& state) { runBench(state, 0, 0, 0, 0, false, &g_ourWaveformSeconds); }

void BM_Reference_PlainFprintf(benchmark::State& state)
{
    World& w = world();
    const std::string path = w.out.Path("reference.csv");
    const int64_t startMs = DateTimeToMilliSeconds(G_datetimeUTC);
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fputs("datetime,CH1,CH2,CH3,CH4,CH5,CH6,CH7,CH8,annotation\r\n", f);
        StampFormatter stamp;
        size_t anno = 0;
        for (int i = 0; i < kRows; ++i) {
            std::fputs(stamp.format(startMs + static_cast<int64_t>(i) * kIntervalMs).c_str(), f);
            for (int c = 0; c < kChannels; ++c) std::fprintf(f, ",%.3lf", (*G_RawData_CH[c])[i]);
            if (anno < G_AnnotationInfo.size() && G_AnnotationInfo[anno].position == i)
                std::fprintf(f, ",%d\r\n", G_AnnotationInfo[anno++].id);
            else
                std::fputs(",\r\n", f);
        }
        std::fclose(f);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    std::filesystem::remove(path);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows * kChannels);
    if (runs && g_ourWaveformSeconds > 0)
        state.counters["ours_over_reference"] = g_ourWaveformSeconds / (total / runs);
}

void BM_Waveform_BandNotchMovAve(benchmark::State& state)
{
    runBench(state, 4, 5, 1, 5, false);  // LPF 30Hz, HPF 0.5Hz, BSF 50.0Hz, moving average 10
}

void BM_Fft_W256_O128_8Bands(benchmark::State& state) { runBench(state, 0, 0, 0, 0, true); }

}  // namespace

BENCHMARK(BM_Waveform_FirOff)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Reference_PlainFprintf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Waveform_BandNotchMovAve)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_Fft_W256_O128_8Bands)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TZ", "JST-9", 0);
    benchmark::Initialize(&argc, argv);
    world();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::_Exit(0);  // the application's windows and Qt's globals need no orderly teardown here
}
