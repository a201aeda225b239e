// One channel of 3,600,000 samples (one hour at 1000 Hz) through FiltFunc::FIRFilt for the system's
// longest and most used kernels. Items are samples. Before timing, each result is checked once against
// the direct convolution sum over the reflected signal at a spread of positions (both ends in full);
// the largest deviation relative to the signal's scale is reported as max_rel_err.
#include "dsp/FiltFunc.h"
#include "dsp/FirDesign.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "tests/support/Signals.h"

namespace {

constexpr int kSamples = 3600000;
constexpr double kRate = 1000.0;

const std::vector<double>& channel()
{
    static const std::vector<double> x = [] {
        std::mt19937 rng(5);
        std::normal_distribution<double> noise(0.0, 30.0);
        std::vector<double> v(kSamples);
        for (int i = 0; i < kSamples; ++i)
            v[i] = 200.0 * std::sin(2 * 3.141592653589793 * 10.0 * i / kRate) +
                   80.0 * std::sin(2 * 3.141592653589793 * 50.0 * i / kRate) + 150.0 + noise(rng);
        return v;
    }();
    return x;
}

double maxRelativeError(const std::vector<double>& x, const std::vector<double>& kernel, const std::vector<double>& y)
{
    if (y.size() != x.size())
        return INFINITY;
    const long long nx = static_cast<long long>(x.size());
    const double scale = test_support::FilterScale(x, kernel);
    double worst = 0;
    const long long ends = 2 * static_cast<long long>(kernel.size());
    const long long step = 997;
    for (long long j = 0; j < nx; j += (j < ends || j >= nx - ends) ? 1 : step)
        worst = std::max(worst, std::fabs(y[j] - test_support::DirectSum(x, kernel, j)) / scale);
    return worst;
}

void BM_FIRFilt(benchmark::State& state, double lpf, double hpf, double bsf, double width)
{
    const std::vector<double>& x = channel();
    FiltFunc f;
    f.FIRInit(lpf, hpf, bsf, width, kRate);

    // the kernel of the one stage that runs (the band stage is one tap 1.0 when only a band-stop is set)
    const double q = 0.005 * bsf * 0.5, w2 = 0.5 * (width + width);
    const std::vector<double> kernel =
        bsf > 0 ? CreateFilter(kRate, (q + bsf) + w2, (bsf - q) - w2, w2) : CreateFilter(kRate, hpf, lpf, 0);
    const double err = maxRelativeError(x, kernel, f.FIRFilt(x));
    if (!(err <= 1e-9))
        state.SkipWithError("result differs from the direct sum by more than 1e-9");

    // The caller's copy of the channel (FIRFilt takes it by value) is made outside the timing.
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<double> copy = x;
        state.ResumeTiming();
        std::vector<double> y = f.FIRFilt(std::move(copy));
        benchmark::DoNotOptimize(y.data());
        state.PauseTiming();
        y = std::vector<double>();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSamples));
    state.counters["taps"] = static_cast<double>(kernel.size());
    state.counters["max_rel_err"] = err;
}

BENCHMARK_CAPTURE(BM_FIRFilt, lowpass_100Hz, 100.0, 0.0, 0.0, 2.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FIRFilt, bandstop_50Hz_w2, 0.0, 0.0, 50.0, 2.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FIRFilt, band_0_5_to_30Hz, 30.0, 0.5, 0.0, 2.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FIRFilt, highpass_0_1Hz, 0.0, 0.1, 0.0, 2.0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
