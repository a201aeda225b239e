// The viewer's IIR filter pass: every channel from rest, one value per IIRFilt call, with the
// low-pass, high-pass and notch all on. Items are samples.
#include "dsp/FiltFunc.h"

#include <random>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

constexpr int kChannels = 8;
constexpr int kSamples = 1000000;

const std::vector<std::vector<double>>& channels()
{
    static const std::vector<std::vector<double>> data = [] {
        std::mt19937 rng(1);
        std::normal_distribution<double> d(0.0, 50.0);
        std::vector<std::vector<double>> c(kChannels, std::vector<double>(kSamples));
        for (auto& ch : c)
            for (double& v : ch) v = d(rng);
        return c;
    }();
    return data;
}

// As the viewer does it: a fresh object per pass, IIRInit before each channel, count 1.
void BM_IIRFilt_ViewerPass(benchmark::State& state)
{
    const auto& in = channels();
    std::vector<double> out(kSamples);
    for (auto _ : state) {
        FiltFunc f;
        for (int c = 0; c < kChannels; ++c) {
            f.IIRInit(100, 0.5, 50, 2, 1000);
            const double* x = in[c].data();
            double* y = out.data();
            for (int j = 0; j < kSamples; ++j) f.IIRFilt(const_cast<double*>(x + j), y + j, 1);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * kChannels * static_cast<int64_t>(kSamples));
}
BENCHMARK(BM_IIRFilt_ViewerPass)->Unit(benchmark::kMillisecond);

// All eight channels in one call per time step.
void BM_IIRFilt_EightPerCall(benchmark::State& state)
{
    const auto& in = channels();
    std::vector<double> out(static_cast<size_t>(kSamples) * kChannels);
    for (auto _ : state) {
        FiltFunc f;
        f.IIRInit(100, 0.5, 50, 2, 1000);
        double step[kChannels];
        for (int j = 0; j < kSamples; ++j) {
            for (int c = 0; c < kChannels; ++c) step[c] = in[c][j];
            f.IIRFilt(step, &out[static_cast<size_t>(j) * kChannels], kChannels);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kChannels * static_cast<int64_t>(kSamples));
}
BENCHMARK(BM_IIRFilt_EightPerCall)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
