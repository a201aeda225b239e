// calcWavelet over one channel of 8 hours at 250 Hz (7,200,000 samples), window 256, overlap 64,
// keeping every frame's result as the viewer does. Reports the time per run and samples per second.
// Run: <build>/bench/bench_wavelet

#include "dsp/FftFunc.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kSamples = 7200000;

const std::vector<double>& channel()
{
    // Built once on first call and shared by every iteration; seed 7 gives the same input on every
    // run: a 10 Hz sine of amplitude 50 plus noise of standard deviation 20.
    static const std::vector<double> data = [] {
        std::mt19937 gen(7);
        std::normal_distribution<double> noise(0.0, 20.0);
        std::vector<double> v(kSamples);
        for (int i = 0; i < kSamples; ++i)
            v[i] = 50.0 * std::sin(2 * 3.141592653589793 * 10.0 * i / 250.0) + noise(gen);
        return v;
    }();
    return data;
}

void BM_CalcWavelet_8h_250Hz(benchmark::State& state)
{
    const std::vector<double>& samples = channel();
    calcWavelet wavelet;
    size_t frames = 0;
    for (auto _ : state) {
        std::vector<fft_result> kept;
        std::vector<fft_result> result;
        // Set up at the top of each iteration, before any sample is fed; a false return ends the
        // benchmark with an error.
        if (!wavelet.setFFTInfo(256, 64, 250.0, 1)) {
            state.SkipWithError("setFFTInfo failed");
            break;
        }
        for (int i = 0; i < kSamples; ++i) {
            double x = samples[i];
            // Fed one sample per call; each true return appends result[0] to kept.
            if (wavelet.getWaveletResult(&x, result))
                kept.push_back(result[0]);
        }
        // The result after the last sample is appended too, so frames counts it.
        wavelet.getLastResult(result);
        kept.push_back(result[0]);
        frames = kept.size();
        benchmark::DoNotOptimize(kept.data());
    }
    state.counters["frames"] = static_cast<double>(frames);
    // kIsRate divides the total samples by elapsed time, giving samples per second over all
    // iterations.
    state.counters["samples_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kSamples, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_CalcWavelet_8h_250Hz)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK_MAIN();
