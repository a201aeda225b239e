// The main window's long operations on real logs, through its handlers, offscreen:
// - the load of a 1,000,000-row log of 8 channels, from the chosen path to the loaded view, filter switch
//   off and on (three IIR stages and a moving average of 10), against a plain fgets + strtod loop that
//   reads the same file into eight vectors in the same run (no pandas here to compare with);
// - an 8-hour log at 250 Hz (7,200,000 rows x 8 channels): its load with the peak resident memory of the
//   whole program against the file's size, a filter pass, a page flip at every page length with all eight
//   charts repainted, and the time display switch.
// The logs are written into a temporary folder when the program starts.
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <QWidget>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/FgetsStrtod.h"
#include "measurement/SettingFile.h"
#include "platform/core/files.h"
#include "platform/ui/Application.h"
#include "tests/support/TempDir.h"
#include "viewer/LoadingForm.h"
#include "viewer/Main.h"

namespace {

constexpr int kChannels = 8;
constexpr int kMillionRows = 1000000;
constexpr int kEightHourRows = 8 * 3600 * 250;

test_support::TempDir& Folder()
{
    static test_support::TempDir dir{"bench_log_view"};
    return dir;
}

// "%.3f" of v, written by hand: the generator writes 60 million numbers.
char* PutValue(char* p, double v)
{
    long long m = std::llround(v * 1000.0);
    if (m < 0) {
        *p++ = '-';
        m = -m;
    }
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + m % 10);
        m /= 10;
    } while (m > 0 || n < 4);
    while (n > 3) *p++ = digits[--n];
    *p++ = '.';
    while (n > 0) *p++ = digits[--n];
    return p;
}

// A log of `rows` rows 4 ms apart from 2021-12-01T10:00:00.000, eight channels of rhythms and noise.
std::string WriteLog(const std::string& name, int rows)
{
    const std::string path = Folder().Path(name);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot write " + path);
    std::fputs("Time,CH1,CH2,CH3,CH4,CH5,CH6,CH7,CH8,annotation\r\n", f);
    std::mt19937 rng(1);
    std::normal_distribution<double> noise(0.0, 8.0);
    std::vector<char> buf(1 << 20);
    char* p = buf.data();
    for (int i = 0; i < rows; ++i) {
        const long long ms = 36000000LL + 4LL * i;
        p += std::snprintf(p, 32, "2021-12-01T%02lld:%02lld:%02lld.%03lld", ms / 3600000, ms / 60000 % 60,
                           ms / 1000 % 60, ms % 1000);
        const double t = i * 0.004;
        for (int c = 0; c < kChannels; ++c) {
            *p++ = ',';
            p = PutValue(p, 40.0 * std::sin(2 * M_PI * (8.0 + c) * t) + 15.0 * std::sin(2 * M_PI * 1.3 * t + c) +
                                noise(rng));
        }
        std::memcpy(p, ",\r\n", 3);
        p += 3;
        if (p - buf.data() > (1 << 20) - 512) {
            std::fwrite(buf.data(), 1, std::size_t(p - buf.data()), f);
            p = buf.data();
        }
    }
    std::fwrite(buf.data(), 1, std::size_t(p - buf.data()), f);
    std::fclose(f);
    return path;
}

const std::string& MillionRowLog()
{
    static const std::string path = WriteLog("bench_20211201_100000.csv", kMillionRows);
    return path;
}

const std::string& EightHourLog()
{
    static const std::string path = WriteLog("long_20211201_100000.csv", kEightHourRows);
    return path;
}

double PeakRssBytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) * 1024.0;
}

// Resident memory on huge pages now (first touch of fresh memory costs far less on them).
double AnonHugeBytes()
{
    FILE* f = std::fopen("/proc/self/smaps_rollup", "r");
    if (!f)
        return 0;
    char line[256];
    double kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "AnonHugePages: %lf kB", &kb) == 1)
            break;
    std::fclose(f);
    return kb * 1024.0;
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// The main window at its designed size, shown offscreen; every question answered with OK.
struct Viewer {
    std::unique_ptr<TApplication> app;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TLoading_Form> confirmation;
    std::string chosen;

    Viewer()
    {
        static int argc = 1;
        static char name[] = "bench_log_view";
        static char* argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<TApplication>(argc, argv);
        SetSettingFileFolder(Folder().Root().string() + "/");
        app->SetMessageBoxResponder([](const std::string&, const std::string&, int) { return IDOK; });
        app->SetModalResponder([](TForm& f) {
            if (auto* d = dynamic_cast<TLoading_Form*>(&f))
                d->btn_OK->Click();
            return mrOk;
        });
        app->SetOpenDialogResponder([this](TOpenDialog& d) {
            d.setFileName(chosen);
            return true;
        });
        confirmation = std::make_unique<TLoading_Form>(app.get());
        Loading_Form = confirmation.get();
        form = std::make_unique<TMainForm>(app.get());
        MainForm = form.get();
        form->DoCreate();
        form->setWindowState(wsNormal);
        form->setClientSize(1300, 845);
        form->Show();
        app->ProcessMessages();
    }

    void filters(bool on)
    {
        form->C_LPF->setItemIndex(4);  // 30 Hz
        form->C_HPF->setItemIndex(5);  // 0.5 Hz
        form->C_BSF->setItemIndex(1);  // 50 Hz
        form->C_BSF_W->setItemIndex(0);
        form->C_MovAve->setItemIndex(5);  // 10 samples
        form->CK_IIR->setChecked(on);
    }

    void load(const std::string& path)
    {
        chosen = path;
        form->B_FileSelect->Click();
        if (G_McpCnt != 4)
            throw std::runtime_error("the log did not load: " + path);
    }

    void repaintCharts()
    {
        for (TChart* chart : G_TChart) chart->widget()->repaint();
        form->ChartAnno->widget()->repaint();
    }
};

Viewer& View()
{
    static Viewer* v = new Viewer;
    return *v;
}

double g_referenceSeconds = 0;

void BM_FgetsStrtodLoop(benchmark::State& state)
{
    const std::string& path = MillionRowLog();
    double secs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<double> data[kChannels];
        bench_support::FgetsStrtodRead(path, data, kChannels);
        benchmark::DoNotOptimize(data);
        secs += Seconds(t0, std::chrono::steady_clock::now());
        if (data[0].size() != std::size_t(kMillionRows))
            state.SkipWithError("row count");
    }
    g_referenceSeconds = secs / double(state.iterations());
}

void LoadMillionRows(benchmark::State& state, bool filtered)
{
    Viewer& v = View();
    const std::string& path = MillionRowLog();
    v.filters(false);
    double secs = 0;
    for (auto _ : state) {
        // Switched on with no log of this size loaded yet, so that only the load's own pass runs.
        state.PauseTiming();
        v.form->resetDisp();
        v.filters(filtered);
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        v.load(path);
        secs += Seconds(t0, std::chrono::steady_clock::now());
    }
    const double mean = secs / double(state.iterations());
    if (g_referenceSeconds > 0)
        state.counters["x_fgets_strtod_time"] = mean / g_referenceSeconds;
    state.counters["file_MB"] = double(FileSize(path)) / 1e6;
    state.SetLabel(filtered ? "filter on: 3 IIR stages, moving average 10" : "filter off");
}

void BM_LoadMillionRows(benchmark::State& state) { LoadMillionRows(state, false); }

void BM_LoadMillionRowsFiltered(benchmark::State& state) { LoadMillionRows(state, true); }

bool g_eightHoursLoaded = false;

void LoadEightHours()
{
    Viewer& v = View();
    if (g_eightHoursLoaded)
        return;
    v.filters(false);
    v.load(EightHourLog());
    g_eightHoursLoaded = true;
}

// First of the 8-hour benchmarks, and run before the 1,000,000-row ones: the peak resident memory of the
// whole program is then that of this load.
void BM_LoadEightHours(benchmark::State& state)
{
    Viewer& v = View();
    const std::string& path = EightHourLog();
    v.filters(false);
    for (auto _ : state) {
        v.load(path);
    }
    g_eightHoursLoaded = true;
    const double fileBytes = double(FileSize(path));
    state.counters["file_MB"] = fileBytes / 1e6;
    state.counters["peak_rss_MB"] = PeakRssBytes() / 1e6;
    state.counters["peak_rss_per_file_size"] = PeakRssBytes() / fileBytes;
    state.counters["huge_page_MB"] = AnonHugeBytes() / 1e6;
}

void BM_FilterPassEightHours(benchmark::State& state)
{
    Viewer& v = View();
    LoadEightHours();
    v.filters(false);
    v.form->C_LPF->setItemIndex(4);
    v.form->C_HPF->setItemIndex(5);
    v.form->C_BSF->setItemIndex(1);
    v.form->C_MovAve->setItemIndex(5);
    v.form->CK_IIR->setChecked(true);  // the first pass, not timed
    for (auto _ : state) v.form->C_IIRValueChange(v.form->C_LPF);
    state.SetLabel("3 IIR stages, moving average 10, 8 channels");
    // Back to the raw curves for the benchmarks after this one.
    v.form->CK_IIR->setChecked(false);
}

void BM_PageFlipEightHours(benchmark::State& state)
{
    Viewer& v = View();
    LoadEightHours();
    const int position = int(state.range(0));
    v.form->C_TimeRange->SelectItem(position);
    v.form->L_Present->setText("1");
    v.repaintCharts();
    bool forward = true;
    for (auto _ : state) {
        // One page on, or back when the last page was reached.
        if (forward)
            v.form->btn_Next->Click();
        else
            v.form->btn_Back->Click();
        v.repaintCharts();
        const std::string page = v.form->L_Present->text();
        if (page == v.form->L_All->caption())
            forward = false;
        if (page == "1")
            forward = true;
    }
    state.SetLabel(v.form->C_TimeRange->text() + " pages, 8 charts of 7,200,000 points repainted");
}

void BM_TimeDisplaySwitchEightHours(benchmark::State& state)
{
    Viewer& v = View();
    LoadEightHours();
    for (auto _ : state) v.form->RG_TimeDispSelect->ClickItem(1 - v.form->RG_TimeDispSelect->itemIndex());
    state.SetLabel("57,600,000 points and the annotation marks");
}

}  // namespace

BENCHMARK(BM_LoadEightHours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_FilterPassEightHours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_PageFlipEightHours)->DenseRange(0, 13)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TimeDisplaySwitchEightHours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_FgetsStrtodLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LoadMillionRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);
BENCHMARK(BM_LoadMillionRowsFiltered)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    View();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The windows belong to the application object, which Qt tears down at exit.
    std::fflush(stdout);
    std::_Exit(0);
}
