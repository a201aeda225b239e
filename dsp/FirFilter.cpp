#include "dsp/FirFilter.h"

#include "dsp/FFT.h"
#include "dsp/FiltFunc.h"
#include "dsp/FirDesign.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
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
        return z;   // a one-tap kernel needs no transform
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

std::vector<double> OverlapAddFilter(std::vector<double> x, std::vector<double> kernel)
{
    if (kernel.size() == 1) {
        const double k = kernel[0];
        for (double& v : x)
            v *= k;
        return x;
    }
    if (kernel.empty())
        throw std::length_error("OverlapAddFilter: empty kernel");
    if (x.size() > static_cast<size_t>(INT_MAX) || kernel.size() > static_cast<size_t>(INT_MAX / 2))
        throw std::length_error("OverlapAddFilter: signal or kernel too long");

    const int nx = static_cast<int>(x.size());
    const int nh = static_cast<int>(kernel.size());
    const int edge = std::min(nx, nh) - 1;
    if (static_cast<long long>(nx) + 2LL * edge > INT_MAX)
        throw std::length_error("OverlapAddFilter: signal too long");

    const long long fftLength = GetOverlapAddSizes(nx, nh).fftLength;
    // The transform refuses such lengths anyway; they do not fit its int argument.
    if (fftLength > INT_MAX)
        throw std::invalid_argument("Invalid FFT type or size.");
    const int n = static_cast<int>(fftLength);

    // Scaling by n cancels the forward transform's 1/n: the pair holds the unscaled spectrum.
    std::vector<double> re(n, 0.0), im(n, 0.0);
    for (int k = 0; k < nh; ++k)
        re[k] = kernel[k] * n;
    FFT(re.data(), im.data(), n, FORWARD);

    return OneDimensionOverLapFilter(std::move(x), re, im, nh, edge);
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

    // The signal extended by odd reflection about its end samples (which keeps constants and straight
    // lines as they are) is read segment by segment, never built as a whole. The reflections read
    // the first and last E + 1 samples, kept aside because the output overwrites x as it goes.
    const long long extended = nx + 2 * E;
    const long long keep = std::min(nx, E + 1);
    const std::vector<double> head(x.begin(), x.begin() + keep);
    const std::vector<double> tail(x.end() - keep, x.end());
    auto fillExtended = [&](double* dst, long long from, long long to) {
        long long t = from;
        for (; t < to && t < E; ++t)   // 2 x[0] - x[E - t]
            *dst++ = 2 * head[0] - head[E - t];
        const double* mid = x.data() - E;
        for (; t < to && t < E + nx; ++t)
            *dst++ = mid[t];
        for (; t < to; ++t)   // 2 x[nx - 1] - x[nx - 2 - j], j = t - E - nx
            *dst++ = 2 * tail[E] - tail[E - 1 - (t - E - nx)];
    };

    const long long segmentLength = n - nh + 1;
    const long long overlap = nh - 1;
    const long long segments =
        static_cast<long long>(std::ceil(static_cast<double>(extended) / static_cast<double>(segmentLength)));
    const long long shift = (nh - 1) / 2 + E;

    // Overlap-add. Segment i adds its n values at positions s = start - shift onwards. The last nh - 1
    // of them overlap the next segment and wait in carry; the first segmentLength are then final and
    // go into x, whose samples at those positions no later segment reads. Every position is summed
    // as 0 + first contribution + second, in segment order. Only positions 0 to nx - 1 are kept, so a
    // segment that adds beyond them is not transformed.
    std::vector<double> carry(static_cast<size_t>(overlap), 0.0);
    std::vector<double> segment;
    double* out = x.data();
    long long s = -shift;
    for (long long i = 0; i < segments; ++i) {
        const long long start = i * segmentLength;
        s = start - shift;
        if (s >= nx)
            break;
        // one buffer goes round through every segment's transform
        segment.assign(static_cast<size_t>(n), 0.0);
        fillExtended(segment.data(), start, std::min(start + segmentLength, extended));

        segment = FFTMultiplyRepeated(spectrumRe, spectrumIm, std::move(segment));

        const double* p = segment.data();
        for (long long k = 0; k < overlap; ++k)
            segment[k] = carry[k] + p[k];
        for (long long k = overlap; k < n; ++k)
            segment[k] = 0.0 + p[k];
        const long long from = std::max(0LL, s), to = std::min(s + segmentLength, nx);
        for (long long q = from; q < to; ++q)
            out[q] = p[q - s];
        std::copy(segment.begin() + segmentLength, segment.end(), carry.begin());
        s += segmentLength;
    }
    // the overlap of the last segment is final too
    const long long from = std::max(0LL, s), to = std::min(s + overlap, nx);
    for (long long q = from; q < to; ++q)
        out[q] = carry[q - s];
    return x;
}

std::vector<double> FFTMultiplyRepeated(const std::vector<double>& spectrumRe,
                                        const std::vector<double>& spectrumIm, std::vector<double> segment)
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
