// Forward FFT of N complex points, and FFTW 3 (planned with FFTW_ESTIMATE) on the same sizes in the
// same run. Each FFT row carries fftw_ns and ratio (our time over FFTW's), both taken as the best of
// five timed batches so the two are measured alike; the BM_FFTW rows give FFTW under the benchmark's
// own timing.
// Run: <build>/bench/bench_fft

#include "dsp/FFT.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "tests/support/Signals.h"

namespace {

using test_support::RandomValues;

// Best of five batches, in ns per call.
template <class F>
double bestNanosPerCall(int N, F&& call)
{
    using clock = std::chrono::steady_clock;
    const int iters = std::max(20, (1 << 23) / N);
    double best = 1e300;
    for (int rep = 0; rep < 5; ++rep) {
        const auto t0 = clock::now();
        for (int k = 0; k < iters; ++k) call();
        best = std::min(best, std::chrono::duration<double, std::nano>(clock::now() - t0).count() / iters);
    }
    return best;
}

struct FftwForward {
    explicit FftwForward(int N) : n(N)
    {
        in = fftw_alloc_complex(N);
        out = fftw_alloc_complex(N);
        plan = fftw_plan_dft_1d(N, in, out, FFTW_FORWARD, FFTW_ESTIMATE);
        const std::vector<double> re = RandomValues(N, 1), im = RandomValues(N, 2);
        for (int i = 0; i < N; ++i) {
            in[i][0] = re[i];
            in[i][1] = im[i];
        }
    }
    ~FftwForward()
    {
        fftw_destroy_plan(plan);
        fftw_free(in);
        fftw_free(out);
    }
    void run()
    {
        fftw_execute(plan);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    int n;
    fftw_complex* in;
    fftw_complex* out;
    fftw_plan plan;
};

void BM_FFT_Forward(benchmark::State& state)
{
    const int N = static_cast<int>(state.range(0));
    const std::vector<double> re0 = RandomValues(N, 1), im0 = RandomValues(N, 2);
    std::vector<double> re(N), im(N);
    // The transform works in place and scales by 1/N, so every call starts from a fresh copy of the
    // input (repeated transforms would sink into denormals and zeros); the copy is counted in.
    auto call = [&] {
        std::copy(re0.begin(), re0.end(), re.begin());
        std::copy(im0.begin(), im0.end(), im.begin());
        FFT(re.data(), im.data(), N, FORWARD);
        benchmark::DoNotOptimize(re.data());
        benchmark::DoNotOptimize(im.data());
        benchmark::ClobberMemory();
    };
    for (auto _ : state) call();

    FftwForward fftw(N);
    const double oursNs = bestNanosPerCall(N, call);
    const double fftwNs = bestNanosPerCall(N, [&] { fftw.run(); });
    state.counters["ns"] = oursNs;
    state.counters["fftw_ns"] = fftwNs;
    state.counters["ratio"] = oursNs / fftwNs;
}

void BM_FFTW_Forward(benchmark::State& state)
{
    FftwForward fftw(static_cast<int>(state.range(0)));
    for (auto _ : state) fftw.run();
}

}  // namespace

BENCHMARK(BM_FFT_Forward)->Arg(256)->Arg(1024)->Arg(4096)->Arg(8192);
BENCHMARK(BM_FFTW_Forward)->Arg(256)->Arg(1024)->Arg(4096)->Arg(8192);
BENCHMARK_MAIN();
