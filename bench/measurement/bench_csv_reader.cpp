// Reading a 1,000,000-row log of 8 channels into per-channel sample vectors, against a plain
// fgets + strtod loop over the same file in the same run.
//
// Both loops grow their eight vectors from empty on every pass with push_back. Argument 1 ("warm
// heap") lets the allocator keep freed memory between passes, so a pass pays the growth (copies)
// but not the kernel's first touch of fresh pages; argument 0 hands the memory back to the system
// before every pass, so the vectors fault in 128 MB of new pages each time (very slow on virtual
// machines, and the same cost for both loops).
#include "measurement/csvReader.h"
#include "bench/support/FgetsStrtod.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 1000000;
constexpr int kChannels = 8;
constexpr double kPi = 3.14159265358979323846;

// The log lives in a fresh temporary folder for the whole run.
class TestLog {
public:
    TestLog()
    {
        path_ = dir_.Path("bench_20211201_100000.csv");
        FILE* f = std::fopen(path_.c_str(), "wb");
        if (!f)
            throw std::runtime_error("cannot write " + path_);
        std::fputs("Time,CH1,CH2,CH3,CH4,CH5,CH6,CH7,CH8,annotation\r\n", f);
        std::mt19937 rng(1);
        std::normal_distribution<double> noise(0.0, 8.0);
        int h = 10, m = 0, s = 0, ms = 0;
        for (int i = 0; i < kRows; ++i) {
            const double t = i * 0.004;
            std::fprintf(f, "2021-12-01T%02d:%02d:%02d.%03d", h, m, s, ms);
            for (int c = 0; c < kChannels; ++c) {
                const double v = 40.0 * std::sin(2 * kPi * (8.0 + c) * t) + 15.0 * std::sin(2 * kPi * 1.3 * t + c) +
                                 noise(rng);
                std::fprintf(f, ",%.3f", v);
            }
            std::fputs(",\r\n", f);
            if ((ms += 4) == 1000) {
                ms = 0;
                if (++s == 60) {
                    s = 0;
                    if (++m == 60) {
                        m = 0;
                        ++h;
                    }
                }
            }
        }
        std::fclose(f);
        bytes_ = static_cast<int64_t>(fs::file_size(path_));
    }
    const std::string& path() const { return path_; }
    int64_t bytes() const { return bytes_; }

private:
    test_support::TempDir dir_{"bench_csv_reader"};
    std::string path_;
    int64_t bytes_ = 0;
};

const TestLog& testLog()
{
    static TestLog log;
    return log;
}

double g_referenceMBps[2] = {0, 0};  // the fgets + strtod loop by mode, measured first

void startPass(const benchmark::State& state)
{
    if (state.range(0) == 0)
        malloc_trim(0);
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// MB/s over the passes' own wall-clock time (memory handed back before a pass is not counted).
double reportRate(benchmark::State& state, int64_t bytesPerPass, double secs, bool reference)
{
    state.SetBytesProcessed(state.iterations() * bytesPerPass);
    const double mbps = static_cast<double>(bytesPerPass) * static_cast<double>(state.iterations()) / 1e6 / secs;
    state.counters["MB_per_s"] = mbps;
    const double ref = g_referenceMBps[state.range(0) != 0];
    if (!reference && ref > 0)
        state.counters["x_fgets_strtod"] = mbps / ref;
    state.SetLabel(
        std::to_string(bytesPerPass / 1000000) + " MB log, " + (state.range(0) ? "warm heap" : "fresh memory"));
    return mbps;
}

void BM_FgetsStrtodLoop(benchmark::State& state)
{
    const TestLog& log = testLog();
    double secs = 0;
    size_t rows = 0;
    for (auto _ : state) {
        startPass(state);
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<double> data[kChannels];
        bench_support::FgetsStrtodRead(log.path(), data, kChannels);
        rows = data[0].size();
        benchmark::DoNotOptimize(data);
        secs += seconds(t0, std::chrono::steady_clock::now());
    }
    if (rows != static_cast<size_t>(kRows))
        state.SkipWithError("row count");
    g_referenceMBps[state.range(0) != 0] = reportRate(state, log.bytes(), secs, true);
}

void BM_CsvReader(benchmark::State& state)
{
    const TestLog& log = testLog();
    double secs = 0;
    size_t rows = 0;
    for (auto _ : state) {
        startPass(state);
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<double> data[kChannels];
        int32_t chMap[8], chCount = 0;
        double interval = 0;
        bool model2 = false;
        if (!csvOpen(log.path()) || !csvChGet(chMap, &chCount, &interval, &model2)) {
            state.SkipWithError("header");
            break;
        }
        double values[8] = {};
        TDateTime first = 0;
        bool more = csvDataGetFirst(values, &first);
        while (more) {
            for (int i = 0; i < chCount; ++i) data[chMap[i] - 1].push_back(values[i]);
            more = csvDataGet(values);
        }
        csvClose();
        rows = data[0].size();
        benchmark::DoNotOptimize(data);
        secs += seconds(t0, std::chrono::steady_clock::now());
        if (interval != 4.0)
            state.SkipWithError("interval");
    }
    if (rows != static_cast<size_t>(kRows))
        state.SkipWithError("row count");
    reportRate(state, log.bytes(), secs, false);
}

}  // namespace

// The reference first, so that the reader's figure can be given as a multiple of it.
BENCHMARK(BM_FgetsStrtodLoop)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CsvReader)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv)
{
    // Large blocks from the heap rather than from mmap, so that "warm heap" passes can reuse them.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    testLog();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
