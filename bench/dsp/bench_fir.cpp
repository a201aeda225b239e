// One channel of 3,600,000 samples (one hour at 1000 Hz) through FiltFunc::FIRFilt for the system's
// longest and most used kernels, on one thread and on all (threads = 0). Items are samples, times are
// wall-clock. Before timing, each result is checked once against the direct convolution sum over the
// reflected signal at a spread of positions (both ends in full); the largest deviation relative to the
// signal's scale is reported as max_rel_err. Every thread count must give the bits of one thread.
//
// Reference in the same run: the same overlap-add (same kernel, reflection, transform length and
// segments) over FFTW 3's real transforms (r2c / c2r, planned with FFTW_MEASURE, one thread). The
// one-thread rows carry its rate as fftw_items_per_second and ours over it as ratio, both as the best
// of five runs; BM_FftwOverlapAdd gives it under the benchmark's own timing.
//
// BM_OverlapAddLength runs one filter's overlap-add at fixed transform lengths, one thread, to see
// where the length rule should land.
// Run: <build>/bench/bench_fir
#include "dsp/FFT.h"
#include "dsp/FiltFunc.h"
#include "dsp/FirDesign.h"
#include "dsp/FirFilter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <fftw3.h>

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

// The kernel of the one stage that runs (the band stage is one tap 1.0 when only a band-stop is set).
std::vector<double> stageKernel(double lpf, double hpf, double bsf, double width)
{
    const double q = 0.005 * bsf * 0.5, w2 = 0.5 * (width + width);
    return bsf > 0 ? CreateFilter(kRate, (q + bsf) + w2, (bsf - q) - w2, w2) : CreateFilter(kRate, hpf, lpf, 0);
}

// The overlap-add over FFTW's real transforms: plans and buffers made once, then run() filters x.
class FftwOverlapAdd {
public:
    FftwOverlapAdd(const std::vector<double>& kernel, int n) : nh_(static_cast<int>(kernel.size())), n_(n)
    {
        in_ = fftw_alloc_real(n);
        spec_ = fftw_alloc_complex(n / 2 + 1);
        h_ = fftw_alloc_complex(n / 2 + 1);
        forward_ = fftw_plan_dft_r2c_1d(n, in_, spec_, FFTW_MEASURE);
        backward_ = fftw_plan_dft_c2r_1d(n, spec_, in_, FFTW_MEASURE);
        std::fill(in_, in_ + n, 0.0);
        for (int k = 0; k < nh_; ++k) in_[k] = kernel[k] / n;  // c2r does not scale
        fftw_execute(forward_);
        std::memcpy(h_, spec_, sizeof(fftw_complex) * (n / 2 + 1));
    }
    ~FftwOverlapAdd()
    {
        fftw_destroy_plan(forward_);
        fftw_destroy_plan(backward_);
        fftw_free(in_);
        fftw_free(spec_);
        fftw_free(h_);
    }

    // y: nx values, allocated by the caller. Overlaps wait in carry, as in our overlap-add.
    void run(const std::vector<double>& x, std::vector<double>& y)
    {
        const long long nx = static_cast<long long>(x.size());
        const long long E = std::min<long long>(nx, nh_) - 1;
        const long long ext = nx + 2 * E, seg = n_ - nh_ + 1, shift = (nh_ - 1) / 2 + E, overlap = nh_ - 1;
        carry_.assign(static_cast<size_t>(overlap), 0.0);
        long long s = -shift;
        for (long long start = 0; start < ext && start - shift < nx; start += seg) {
            s = start - shift;
            const long long to = std::min(start + seg, ext);
            long long t = start;
            for (; t < to && t < E; ++t) in_[t - start] = 2 * x[0] - x[E - t];
            const long long midEnd = std::min(to, E + nx);
            if (t < midEnd) {
                std::copy(x.data() + (t - E), x.data() + (midEnd - E), in_ + (t - start));
                t = midEnd;
            }
            for (; t < to; ++t) in_[t - start] = 2 * x[nx - 1] - x[nx - 2 - (t - E - nx)];
            std::fill(in_ + (to - start), in_ + n_, 0.0);
            fftw_execute(forward_);
            for (int k = 0; k <= n_ / 2; ++k) {
                const double a = spec_[k][0], b = spec_[k][1];
                spec_[k][0] = a * h_[k][0] - b * h_[k][1];
                spec_[k][1] = a * h_[k][1] + b * h_[k][0];
            }
            fftw_execute(backward_);
            for (long long k = 0; k < overlap; ++k) in_[k] += carry_[k];
            for (long long q = std::max(0LL, s); q < std::min(s + seg, nx); ++q) y[q] = in_[q - s];
            std::copy(in_ + seg, in_ + n_, carry_.begin());
        }
        s += seg;
        for (long long q = std::max(0LL, s); q < std::min(s + overlap, nx); ++q) y[q] = carry_[q - s];
    }

private:
    int nh_, n_;
    double* in_;
    fftw_complex* spec_;
    fftw_complex* h_;
    fftw_plan forward_, backward_;
    std::vector<double> carry_;
};

// Best of five runs, in seconds; setup() runs untimed before each.
template <class S, class F>
double bestSeconds(S&& setup, F&& call)
{
    double best = 1e300;
    for (int rep = 0; rep < 5; ++rep) {
        setup();
        const auto t0 = std::chrono::steady_clock::now();
        call();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

void BM_FIRFilt(benchmark::State& state, double lpf, double hpf, double bsf, double width)
{
    const int threads = static_cast<int>(state.range(0));
    const std::vector<double>& x = channel();
    FiltFunc f;
    f.FIRInit(lpf, hpf, bsf, width, kRate);
    const std::vector<double> kernel = stageKernel(lpf, hpf, bsf, width);

    SetOverlapAddThreads(1);
    const std::vector<double> one = f.FIRFilt(x);
    SetOverlapAddThreads(threads);
    const std::vector<double> mine = f.FIRFilt(x);
    const double err = maxRelativeError(x, kernel, mine);
    if (!(err <= 1e-9))
        state.SkipWithError("result differs from the direct sum by more than 1e-9");
    else if (mine != one)
        state.SkipWithError("result differs from the one-thread result");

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
    state.counters["fft_length"] = ConvolutionLength(kSamples, static_cast<long long>(kernel.size()));
    state.counters["max_rel_err"] = err;
    state.counters["threads"] = threads > 0 ? threads : static_cast<double>(std::thread::hardware_concurrency());

    if (threads == 1) {
        FftwOverlapAdd ref(kernel, ConvolutionLength(kSamples, static_cast<long long>(kernel.size())));
        // both write into memory that is already there: the caller's copy for ours, a buffer for FFTW's
        std::vector<double> y(x.size());
        ref.run(x, y);
        const double refErr = maxRelativeError(x, kernel, y);
        if (!(refErr <= 1e-9))
            state.SkipWithError("FFTW reference differs from the direct sum by more than 1e-9");
        std::vector<double> copy, result;
        const double oursSec = bestSeconds(
            [&] {
                copy = x;
                result = std::vector<double>();
            },
            [&] {
                result = f.FIRFilt(std::move(copy));
                benchmark::DoNotOptimize(result.data());
            });
        const double fftwSec = bestSeconds([] {},
                                           [&] {
                                               ref.run(x, y);
                                               benchmark::DoNotOptimize(y.data());
                                           });
        state.counters["fftw_items_per_second"] = kSamples / fftwSec;
        state.counters["ratio"] = fftwSec / oursSec;  // above 1: faster than FFTW
    }
    SetOverlapAddThreads(0);
}

void BM_FftwOverlapAdd(benchmark::State& state)
{
    const std::vector<double>& x = channel();
    const std::vector<double> kernel = CreateFilter(kRate, 0.5, 30, 0);
    const int n = state.range(0) > 0 ? static_cast<int>(state.range(0))
                                     : ConvolutionLength(kSamples, static_cast<long long>(kernel.size()));
    FftwOverlapAdd ref(kernel, n);
    std::vector<double> y(x.size());
    ref.run(x, y);
    const double err = maxRelativeError(x, kernel, y);
    if (!(err <= 1e-9))
        state.SkipWithError("result differs from the direct sum by more than 1e-9");
    for (auto _ : state) {
        ref.run(x, y);
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSamples));
    state.counters["fft_length"] = n;
    state.counters["max_rel_err"] = err;
}

void BM_OverlapAddLength(benchmark::State& state, double lpf, double hpf)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<double>& x = channel();
    const std::vector<double> kernel = CreateFilter(kRate, hpf, lpf, 0);
    const int nh = static_cast<int>(kernel.size());
    std::vector<double> re(n, 0.0), im(n, 0.0);
    for (int k = 0; k < nh; ++k) re[k] = kernel[k] * n;
    FFT(re.data(), im.data(), n, FORWARD);
    SetOverlapAddThreads(1);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<double> copy = x;
        state.ResumeTiming();
        std::vector<double> y = OneDimensionOverLapFilter(std::move(copy), re, im, nh, nh - 1);
        benchmark::DoNotOptimize(y.data());
        state.PauseTiming();
        y = std::vector<double>();
        state.ResumeTiming();
    }
    SetOverlapAddThreads(0);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSamples));
}

}  // namespace

BENCHMARK_CAPTURE(BM_FIRFilt, lowpass_100Hz, 100.0, 0.0, 0.0, 2.0)
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FIRFilt, bandstop_50Hz_w2, 0.0, 0.0, 50.0, 2.0)
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FIRFilt, band_0_5_to_30Hz, 30.0, 0.5, 0.0, 2.0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FIRFilt, highpass_0_1Hz, 0.0, 0.1, 0.0, 2.0)
    ->Arg(1)
    ->Arg(0)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FftwOverlapAdd)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OverlapAddLength, band_0_5_to_30Hz, 30.0, 0.5)
    ->RangeMultiplier(2)
    ->Range(16384, 262144)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OverlapAddLength, highpass_0_1Hz, 0.0, 0.1)
    ->RangeMultiplier(2)
    ->Range(131072, 524288)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OverlapAddLength, lowpass_100Hz, 100.0, 0.0)
    ->RangeMultiplier(2)
    ->Range(512, 8192)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
