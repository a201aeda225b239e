#include "dsp/FirFilter.h"

#include "dsp/ConvolutionFFT.h"
#include "dsp/FFT.h"
#include "dsp/FiltFunc.h"
#include "dsp/FirDesign.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

void FiltFunc::FIRInit(double lpf, double hpf, double bsf, double bsfWidth, double sampleRate)
{
    firLpf = lpf;
    firHpf = hpf;
    firBsf = bsf;
    firBsfWidth = bsfWidth + bsfWidth;
    firSampleRate = sampleRate;
}

std::vector<double> FiltFunc::FIRFilt(std::vector<double> x)
{
    if (firLpf == 0 && firHpf == 0 && firBsf == 0)
        return x;

    // Any failure of a stage is answered by its result alone: nothing is shown.
    std::vector<double> y;
    try {
        y = FilterData(std::move(x), firSampleRate, firHpf, firLpf);
    } catch (...) {
        return {};
    }
    if (!(firBsf > 0))
        return y;
    try {
        return NotchFilter(y, firSampleRate, firBsf, firBsfWidth);
    } catch (...) {
        return y;
    }
}

std::vector<double> FilterData(std::vector<double> x, double SFreq, double LFreq, double HFreq)
{
    // a band-stop between the edges (0 < HFreq < LFreq) gets 2 Hz transitions
    const double bandStopWidth = (HFreq >= LFreq || HFreq == 0) ? 0.0 : 2.0;
    return OverlapAddFilter(std::move(x), CreateFilter(SFreq, LFreq, HFreq, bandStopWidth));
}

std::vector<double> NotchFilter(std::vector<double> x, double SFreq, double centre, double width)
{
    const double q = 0.005 * centre * 0.5;
    const double w2 = 0.5 * width;
    return OverlapAddFilter(std::move(x), CreateFilter(SFreq, (q + centre) + w2, (centre - q) - w2, w2));
}

long long OverlapAddCost(long long extendedLength, long long nh, int exponent)
{
    // Segments times the work of one transform, plus a penalty on long transforms.
    const double e = exponent;
    const double n = std::exp2(e);
    const double ext = static_cast<double>(extendedLength);
    const double segments = std::ceil(ext / (n - static_cast<double>(nh) + 1.0));
    return static_cast<int64_t>(segments * n * (e + 1.0) + 0.00004 * n * ext);
}

OverlapAddSizes GetOverlapAddSizes(long long nx, long long nh)
{
    OverlapAddSizes z{};
    if (nh < 2 || nx < 0)
        return z;  // a one-tap kernel needs no transform
    z.edgeLength = std::min(nx, nh) - 1;
    z.extendedLength = nx + 2 * z.edgeLength;
    z.minFFTLength = 2 * nh - 1;
    const double e0 = std::ceil(std::log2(static_cast<double>(z.minFFTLength)));
    if (z.extendedLength < z.minFFTLength) {
        z.fftLength = static_cast<long long>(std::exp2(e0));
    } else {
        // the first (shortest) of equal costs wins
        const double e1 = std::ceil(std::log2(static_cast<double>(z.extendedLength)));
        long long bestCost = 0;
        for (int e = static_cast<int>(e0); e <= static_cast<int>(e1); ++e) {
            const long long cost = OverlapAddCost(z.extendedLength, nh, e);
            if (z.fftLength == 0 || cost < bestCost) {
                z.fftLength = 1LL << e;
                bestCost = cost;
            }
        }
    }
    z.segmentLength = z.fftLength - nh + 1;
    z.segments = static_cast<long long>(
        std::ceil(static_cast<double>(z.extendedLength) / static_cast<double>(z.segmentLength)));
    z.delayShift = (nh - 1) / 2 + z.edgeLength;
    return z;
}

namespace {

// 0: as many threads as the work and the processor make worth while.
std::atomic<int> gOverlapAddThreads{0};

// Below this many transformed values a run stays on the caller's thread: starting threads would cost
// more than they save.
constexpr long long kMinValuesPerThread = 1LL << 18;
// Runs of segment pairs per thread: several, so that threads that finish early take over more.
constexpr long long kRunsPerThread = 4;

int threadsFor(long long pairs, long long n)
{
    const int forced = gOverlapAddThreads.load();
    long long t = forced;
    if (t <= 0) {
        t = std::max(1u, std::thread::hardware_concurrency());
        t = std::min(t, pairs * n / kMinValuesPerThread);
    }
    return static_cast<int>(std::max(1LL, std::min(t, pairs)));
}

// The transform length of the overlap-add (2 nh - 1 <= 2^20). Each transform carries two segments of
// n - nh + 1 samples; the work per transform grows as n log2 n, and above 2^15 a transform's two
// arrays no longer stay in a core's second-level cache: each doubling then costs about 30 % more
// than the count says (BM_OverlapAddLength in bench/dsp/bench_fir.cpp).
int lengthFor(long long extended, long long nh)
{
    const long long minLength = 2 * nh - 1;
    int e = 3;
    while ((1LL << e) < minLength) ++e;
    int best = e;
    double bestCost = 0;
    for (int k = e; k <= 20; ++k) {
        const long long n = 1LL << k;
        if (k > e && n / 2 >= extended + nh)
            break;  // a shorter transform already held the whole signal
        const long long segments = (extended + (n - nh)) / (n - nh + 1);
        const long long pairs = (segments + 1) / 2;
        double cost = static_cast<double>(pairs) * static_cast<double>(n) * (k + 2);
        if (k > 15)
            cost *= 1.0 + 0.3 * (k - 15);
        if (k == e || cost < bestCost) {
            best = k;
            bestCost = cost;
        }
    }
    return 1 << best;
}

// The overlap-add of x, extended by E reflected samples at each end, with the kernel of nh taps whose
// spectrum hr/hi is in the transform's storage order. The result goes into x itself: every output
// position is written only once no segment reads the input there any more.
//
// Segments 2p and 2p + 1 travel together in one transform (real and imaginary part). Runs of such
// pairs are independent work; each output position is the sum of at most two segments' values, the
// earlier one's first, whichever run computed them, so the result is the same for any thread count.
std::vector<double> overlapAdd(std::vector<double> x, const ConvolutionFFT& fft, const std::vector<double>& hr,
                               const std::vector<double>& hi, long long nh, long long E)
{
    const long long nx = static_cast<long long>(x.size());
    const long long n = fft.Size();
    const long long extended = nx + 2 * E;
    const long long segmentLength = n - nh + 1;
    const long long overlap = nh - 1;
    const long long shift = (nh - 1) / 2 + E;
    // Segments whose values all fall past the last output position are not transformed.
    const long long segments =
        std::min(static_cast<long long>(std::ceil(static_cast<double>(extended) / static_cast<double>(segmentLength))),
                 (nx + shift + segmentLength - 1) / segmentLength);
    if (segments <= 0)
        return x;
    const long long pairs = (segments + 1) / 2;

    // The reflections read the first and last E + 1 samples, kept aside because the output overwrites x.
    const long long keep = std::min(nx, E + 1);
    const std::vector<double> head(x.begin(), x.begin() + keep);
    const std::vector<double> tail(x.end() - keep, x.end());
    double* const out = x.data();
    const double* const mid = x.data() - E;
    auto fillSegment = [&](double* dst, long long i) {
        const long long from = i * segmentLength;
        const long long to = std::min(from + segmentLength, extended);
        long long t = from;
        for (; t < to && t < E; ++t)  // 2 x[0] - x[E - t]
            *dst++ = 2 * head[0] - head[E - t];
        const long long midEnd = std::min(to, E + nx);
        if (t < midEnd) {
            std::copy(mid + t, mid + midEnd, dst);
            dst += midEnd - t;
            t = midEnd;
        }
        for (; t < to; ++t)  // 2 x[nx - 1] - x[nx - 2 - j], j = t - E - nx
            *dst++ = 2 * tail[E] - tail[E - 1 - (t - E - nx)];
        std::fill(dst, dst + (n - (to - from)), 0.0);
    };
    auto put = [&](long long q, double v) {
        if (q >= 0 && q < nx)
            out[q] = v;
    };

    // Runs of pairs are handed out one at a time, so a thread that the system holds back delays no
    // one. With segments shorter than the kernel more than two would meet at one position; only
    // direct calls with an unusual spectrum do that, and they run on one thread.
    const int threads = segmentLength >= nh ? threadsFor(pairs, n) : 1;
    const long long chunks = threads == 1 ? 1 : std::min(pairs, static_cast<long long>(threads) * kRunsPerThread);

    // Where two runs meet, the earlier run's overlap and the later run's first values are summed in
    // that order by whichever of the two finishes second; the first one leaves its values here.
    struct Meeting {
        std::mutex lock;
        std::vector<double> waiting;
        bool filled = false;
    };
    std::vector<Meeting> meetings(static_cast<size_t>(chunks));  // entry c: between runs c - 1 and c
    auto meet = [&](long long c, bool later, const double* values) {
        Meeting& m = meetings[static_cast<size_t>(c)];
        std::lock_guard<std::mutex> guard(m.lock);
        if (!m.filled) {
            m.waiting.assign(values, values + overlap);
            m.filled = true;
            return;
        }
        const long long s = (2 * (pairs * c / chunks)) * segmentLength - shift;
        for (long long k = 0; k < overlap; ++k) put(s + k, later ? m.waiting[k] + values[k] : values[k] + m.waiting[k]);
        std::vector<double>().swap(m.waiting);
    };

    struct Scratch {
        std::vector<double> re, im, carry;
    };
    auto runChunk = [&](long long c, Scratch& w) {
        const long long p0 = pairs * c / chunks, p1 = pairs * (c + 1) / chunks;
        w.carry.assign(static_cast<size_t>(overlap), 0.0);
        double* carry = w.carry.data();
        auto emit = [&](long long i, double* d) {
            const long long s = i * segmentLength - shift;
            if (i == 2 * p0 && c > 0) {
                meet(c, true, d);
            } else {
                // in place: with segments shorter than the kernel the carry reaches on into d's overlap
                for (long long k = 0; k < overlap; ++k) {
                    d[k] = carry[k] + d[k];
                    put(s + k, d[k]);
                }
            }
            const long long from = std::max(overlap, -s), to = std::min(segmentLength, nx - s);
            if (from < to)
                std::copy(d + from, d + to, out + s + from);
            std::copy(d + segmentLength, d + n, carry);
        };
        for (long long p = p0; p < p1; ++p) {
            const long long a = 2 * p, b = a + 1;
            fillSegment(w.re.data(), a);
            if (b < segments)
                fillSegment(w.im.data(), b);
            else
                std::fill(w.im.begin(), w.im.end(), 0.0);
            fft.Convolve(w.re.data(), w.im.data(), hr.data(), hi.data());
            emit(a, w.re.data());
            if (b < segments)
                emit(b, w.im.data());
        }
        if (c + 1 < chunks) {
            meet(c + 1, false, carry);
        } else {
            // the overlap of the last segment is final too
            const long long s = segments * segmentLength - shift;
            for (long long k = 0; k < overlap; ++k) put(s + k, carry[k]);
        }
    };

    std::atomic<long long> nextChunk{0};
    std::atomic<bool> failed{false};
    std::vector<std::exception_ptr> errors(static_cast<size_t>(threads));
    auto work = [&](int t) {
        try {
            Scratch w{std::vector<double>(static_cast<size_t>(n)), std::vector<double>(static_cast<size_t>(n)), {}};
            for (long long c = nextChunk++; c < chunks && !failed; c = nextChunk++) runChunk(c, w);
        } catch (...) {
            errors[t] = std::current_exception();
            failed = true;
        }
    };
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t) {
        try {
            workers.emplace_back(work, t);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the others share the runs
        }
    }
    work(0);
    for (std::thread& w : workers) w.join();
    for (const std::exception_ptr& e : errors) {
        if (e)
            std::rethrow_exception(e);
    }

    return x;
}

}  // namespace

int ConvolutionLength(long long nx, long long nh)
{
    if (nh < 2 || nx < 1 || 2 * nh - 1 > (1LL << 20))
        return 0;
    return lengthFor(nx + 2 * (std::min(nx, nh) - 1), nh);
}

void SetOverlapAddThreads(int threads) { gOverlapAddThreads.store(std::max(0, threads)); }

std::vector<double> OverlapAddFilter(std::vector<double> x, std::vector<double> kernel)
{
    if (kernel.size() == 1) {
        const double k = kernel[0];
        for (double& v : x) v *= k;
        return x;
    }
    if (kernel.empty())
        throw std::length_error("OverlapAddFilter: empty kernel");
    if (x.size() > static_cast<size_t>(INT_MAX) || kernel.size() > static_cast<size_t>(INT_MAX / 2))
        throw std::length_error("OverlapAddFilter: signal or kernel too long");

    const int nx = static_cast<int>(x.size());
    const int nh = static_cast<int>(kernel.size());
    const int edge = std::min(nx, nh) - 1;
    if (edge < 0)
        throw std::length_error("OverlapAddFilter: no reflection of an empty signal");
    if (static_cast<long long>(nx) + 2LL * edge > INT_MAX)
        throw std::length_error("OverlapAddFilter: signal too long");
    if (2LL * nh - 1 > (1LL << 20))
        throw std::invalid_argument("Invalid FFT type or size.");

    const int n = ConvolutionLength(nx, nh);
    const std::shared_ptr<const ConvolutionFFT> fft = ConvolutionFFT::ForLength(n);
    // computed once and used by every segment
    std::vector<double> hr(n), hi(n);
    fft->KernelSpectrum(kernel.data(), nh, hr.data(), hi.data());
    return overlapAdd(std::move(x), *fft, hr, hi, nh, edge);
}

std::vector<double> OneDimensionOverLapFilter(std::vector<double> x, const std::vector<double>& spectrumRe,
                                              const std::vector<double>& spectrumIm, int nh, int edgeLength)
{
    const long long nx = static_cast<long long>(x.size());
    const long long n = static_cast<long long>(spectrumRe.size());
    const long long E = edgeLength;
    if (E < 0)
        throw std::length_error("OneDimensionOverLapFilter: negative edge length");
    if (E > 0 && E > nx - 1)
        throw std::out_of_range("OneDimensionOverLapFilter: edge longer than the signal");
    if (spectrumIm.size() != spectrumRe.size() || nh < 1 || n - nh + 1 < 1)
        throw std::invalid_argument("OneDimensionOverLapFilter: spectrum does not fit the kernel");
    if (n > INT_MAX)
        throw std::invalid_argument("Invalid FFT type or size.");

    const std::shared_ptr<const ConvolutionFFT> fft = ConvolutionFFT::ForLength(static_cast<int>(n));
    std::vector<double> hr(n), hi(n);
    fft->KernelSpectrumFromNatural(spectrumRe.data(), spectrumIm.data(), hr.data(), hi.data());
    return overlapAdd(std::move(x), *fft, hr, hi, nh, E);
}

std::vector<double> FFTMultiplyRepeated(const std::vector<double>& spectrumRe, const std::vector<double>& spectrumIm,
                                        std::vector<double> segment)
{
    const size_t n = segment.size();
    if (spectrumRe.size() < n || spectrumIm.size() < n)
        throw std::invalid_argument("FFTMultiplyRepeated: spectrum shorter than the segment");
    if (n > static_cast<size_t>(INT_MAX))
        throw std::invalid_argument("Invalid FFT type or size.");

    std::unique_ptr<double[]> im(new (std::nothrow) double[n]());
    if (!im)
        throw std::bad_alloc();

    double* re = segment.data();
    FFT(re, im.get(), static_cast<int>(n), FORWARD);
    const double* hr = spectrumRe.data();
    const double* hi = spectrumIm.data();
    double* ii = im.get();
    for (size_t k = 0; k < n; ++k) {
        const double a = re[k], b = ii[k];
        re[k] = hr[k] * a - hi[k] * b;
        ii[k] = hr[k] * b + hi[k] * a;
    }
    FFT(re, ii, static_cast<int>(n), INVERSE);
    return segment;
}

int NextFastLen(int n)
{
    if (n <= 1)
        return 1;
    if (n > (1 << 30))
        throw std::length_error("NextFastLen: no int power of two holds this length");
    return static_cast<int>(std::exp2(std::ceil(std::log2(static_cast<double>(n)))));
}
