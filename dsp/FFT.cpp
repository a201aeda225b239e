#include "dsp/FFT.h"
#include "dsp/SimdVector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

namespace {

constexpr int kMinFFTSize = 8;
constexpr int kMaxFFTSize = 1048576;
constexpr double kLn2 = 0.6931471805599453;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;
constexpr double kSqrtHalf = 0.7071067811865476;

const char* const kInvalidFFT = "Invalid FFT type or size.";
const char* const kInvalidWindow = "Incorrect window type in WindowFFTData";

// The butterflies run on the vector types of dsp/SimdVector.h: pairs of doubles at the x86-64 baseline,
// quads where the processor has AVX2. Both paths do the same arithmetic in the same order (no fused
// multiply-add), so they give identical results.
using namespace simd;
typedef int v8si __attribute__((vector_size(32)));

template <class V>
SIMD_INLINE V vgather(const double* p, int stride)
{
    if constexpr (kLanes<V> == 2)
        return V{p[0], p[stride]};
    else
        return V{p[0], p[stride], p[2 * stride], p[3 * stride]};
}

// p[0], p[2], p[4], ...
template <class V>
SIMD_INLINE V vevens(const double* p)
{
    const V a = vload<V>(p), b = vload<V>(p + kLanes<V>);
    if constexpr (kLanes<V> == 2)
        return __builtin_shuffle(a, b, v2i{0, 2});
    else
        return __builtin_shuffle(a, b, v4i{0, 2, 4, 6});
}

template <class V>
SIMD_INLINE V vramp(int k)
{
    if constexpr (kLanes<V> == 2)
        return V{double(k), double(k + 1)};
    else
        return V{double(k), double(k + 1), double(k + 2), double(k + 3)};
}

bool isPowerOfTwoInRange(int N) { return N >= kMinFFTSize && N <= kMaxFFTSize && (N & (N - 1)) == 0; }

int log2Of(int N) { return static_cast<int>(std::log(static_cast<double>(N)) / kLn2 + 0.5); }

// Zero-filled array from the non-throwing new; null when it cannot be had.
template <typename T>
std::unique_ptr<T[]> allocZeroed(long long n)
{
    if (n < 0)
        return nullptr;
    return std::unique_ptr<T[]>(new (std::nothrow) T[static_cast<size_t>(n)]());
}

void buildBitReversal(int* rev, int N)
{
    rev[0] = 0;
    int l = 1;
    int m = N;
    while (m > 1) {
        m /= 2;
        for (int i = 0; i < l; ++i) rev[i + l] = rev[i] + m;
        l *= 2;
    }
}

// sin and cos for 0 <= x < pi/4 by their Taylor series (terms up to x^17 and x^18), within one
// unit in the last place of the library functions; unlike those they vectorise.
template <class V>
SIMD_INLINE V vsin(const V& x)
{
    const V z = x * x;
    const V p =
        -1.0 / 6 +
        z * (1.0 / 120 +
             z * (-1.0 / 5040 +
                  z * (1.0 / 362880 +
                       z * (-1.0 / 39916800 +
                            z * (1.0 / 6227020800.0 + z * (-1.0 / 1307674368000.0 + z * (1.0 / 355687428096000.0)))))));
    return x + x * z * p;
}

template <class V>
SIMD_INLINE V vcos(const V& x)
{
    const V z = x * x;
    const V q =
        1.0 / 24 +
        z * (-1.0 / 720 +
             z * (1.0 / 40320 +
                  z * (-1.0 / 3628800 +
                       z * (1.0 / 479001600 + z * (-1.0 / 87178291200.0 +
                                                   z * (1.0 / 20922789888000.0 + z * (-1.0 / 6402373705728000.0)))))));
    const V hz = 0.5 * z;
    const V w = 1.0 - hz;
    return w + (((1.0 - w) - hz) + z * z * q);
}

template <class V>
SIMD_INLINE V vreverse(const V& v)
{
    if constexpr (kLanes<V> == 2)
        return __builtin_shuffle(v, v2i{1, 0});
    else
        return __builtin_shuffle(v, v4i{3, 2, 1, 0});
}

// The cosine-sine pairs for k = 1 .. N/8 - 1 and their three octant images, W values of k at a time
// (N >= 16). A short last block is taken as the last W values, overlapping the one before; the
// overlap is recomputed to the same values.
template <class V>
SIMD_INLINE void fillOctants(double* twRe, double* twIm, int N, double sigma)
{
    const int n8 = N / 8, n4 = N / 4, n2 = N / 2;
    constexpr int W = kLanes<V>;
    const double step = kTwoPi / N;
    if (n8 - 1 < W) {
        for (int k = 1; k < n8; ++k) {
            const V theta = step * vramp<V>(k);
            const double c = vcos(theta)[0];
            const double s = vsin(theta)[0];
            twRe[k] = c;
            twIm[k] = sigma * s;
            twRe[n4 - k] = s;
            twIm[n4 - k] = sigma * c;
            twRe[n4 + k] = -s;
            twIm[n4 + k] = sigma * c;
            twRe[n2 - k] = -c;
            twIm[n2 - k] = sigma * s;
        }
        return;
    }
    for (int k = 1; k < n8; k += W) {
        if (k + W > n8)
            k = n8 - W;
        const V theta = step * vramp<V>(k);
        const V c = vcos(theta);
        const V s = vsin(theta);
        const V cr = vreverse(c);
        const V sr = vreverse(s);
        vstore(twRe + k, c);
        vstore(twIm + k, sigma * s);
        vstore(twRe + n4 - k - (W - 1), sr);
        vstore(twIm + n4 - k - (W - 1), sigma * cr);
        vstore(twRe + n4 + k, -s);
        vstore(twIm + n4 + k, sigma * c);
        vstore(twRe + n2 - k - (W - 1), -cr);
        vstore(twIm + n2 - k - (W - 1), sigma * sr);
    }
}

// The butterflies of stages 1 and 2 for one group of four values. Their twiddles are w[0] = 1 and
// w[N/4] = 0 + j*s, so no product is needed: (0 + js)(p + jq) = -s*q + j*s*p.
template <class T>
SIMD_INLINE void firstTwoButterflies(T& x0r, T& x0i, T& x1r, T& x1i, T& x2r, T& x2i, T& x3r, T& x3i, double s)
{
    const T y0r = x0r + x1r, y0i = x0i + x1i;
    const T y1r = x0r - x1r, y1i = x0i - x1i;
    const T y2r = x2r + x3r, y2i = x2i + x3i;
    const T y3r = x2r - x3r, y3i = x2i - x3i;
    const T tr = -s * y3i, ti = s * y3r;
    x0r = y0r + y2r;
    x0i = y0i + y2i;
    x2r = y0r - y2r;
    x2i = y0i - y2i;
    x1r = y1r + tr;
    x1i = y1i + ti;
    x3r = y1r - tr;
    x3i = y1i - ti;
}

// Stages 1 and 2 in one pass, from in to out. With quads, four groups at a time: transposed so that
// each vector holds the same member of four groups.
template <class V>
SIMD_INLINE void passFirstTwo(const double* inRe, const double* inIm, double* outRe, double* outIm, double s, int N)
{
    int d = 0;
    if constexpr (kLanes<V> == 4) {
        for (; d + 16 <= N; d += 16) {
            v4d x0r, x1r, x2r, x3r, x0i, x1i, x2i, x3i;
            loadTransposed(inRe + d, x0r, x1r, x2r, x3r);
            loadTransposed(inIm + d, x0i, x1i, x2i, x3i);
            firstTwoButterflies(x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i, s);
            storeTransposed(outRe + d, x0r, x1r, x2r, x3r);
            storeTransposed(outIm + d, x0i, x1i, x2i, x3i);
        }
    }
    for (; d < N; d += 4) {
        double x0r = inRe[d], x0i = inIm[d];
        double x1r = inRe[d + 1], x1i = inIm[d + 1];
        double x2r = inRe[d + 2], x2i = inIm[d + 2];
        double x3r = inRe[d + 3], x3i = inIm[d + 3];
        firstTwoButterflies(x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i, s);
        outRe[d] = x0r;
        outIm[d] = x0i;
        outRe[d + 1] = x1r;
        outIm[d + 1] = x1i;
        outRe[d + 2] = x2r;
        outIm[d + 2] = x2i;
        outRe[d + 3] = x3r;
        outIm[d + 3] = x3i;
    }
}

// The bit-reversal table, eight entries at a time once the doubling has reached eight.
template <class V>
SIMD_INLINE void buildBitReversalFast(int* rev, int N)
{
    rev[0] = 0;
    int l = 1;
    int m = N;
    while (m > 1) {
        m /= 2;
        if (l >= 8) {
            for (int i = 0; i < l; i += 8) {
                v8si r;
                std::memcpy(&r, rev + i, sizeof r);
                r += m;
                std::memcpy(rev + i + l, &r, sizeof r);
            }
        } else {
            for (int i = 0; i < l; ++i) rev[i + l] = rev[i] + m;
        }
        l *= 2;
    }
}

// dst[i] = src[rev[i]]. For i < N/4, rev[i] is a multiple of 4 and src[rev[i] + 0..3] belong at
// dst[i], dst[i + N/2], dst[i + N/4] and dst[i + 3N/4]; with quads, four such rows are loaded and
// transposed.
template <class V>
SIMD_INLINE void permute(const double* src, double* dst, const int* rev, int N)
{
    if constexpr (kLanes<V> == 4) {
        if (N >= 16) {
            const int q = N / 4;
            for (int i = 0; i < q; i += 4) {
                v4d a = vload<V>(src + rev[i]), b = vload<V>(src + rev[i + 1]);
                v4d c = vload<V>(src + rev[i + 2]), d = vload<V>(src + rev[i + 3]);
                transpose4(a, b, c, d);
                vstore(dst + i, a);
                vstore(dst + i + 2 * q, b);
                vstore(dst + i + q, c);
                vstore(dst + i + 3 * q, d);
            }
            return;
        }
    }
    for (int i = 0; i < N; ++i) dst[i] = src[rev[i]];
}

// Two consecutive stages in one pass: half-sizes c and 2c (c >= 4), twiddle strides n and n/2.
// Each group of four values is read once and written once, with exactly the butterflies of the two
// stages, so in and out may be the same pair.
template <class V>
SIMD_INLINE void passTwo(const double* inRe, const double* inIm, double* outRe, double* outIm, const double* twRe,
                         const double* twIm, int c, int n, int N)
{
    const int h = n / 2;
    // Twiddles depend on j only: fetch them once and sweep every group with them. The last pass of
    // an even stage count (h = 1) has one group and reads them almost contiguously.
    for (int j = 0; j < c; j += kLanes<V>) {
        V w1r, w1i, war, wai, wbr, wbi;
        if (h == 1) {
            w1r = vevens<V>(twRe + 2 * j);
            w1i = vevens<V>(twIm + 2 * j);
            war = vload<V>(twRe + j);
            wai = vload<V>(twIm + j);
            wbr = vload<V>(twRe + c + j);
            wbi = vload<V>(twIm + c + j);
        } else {
            w1r = vgather<V>(twRe + j * n, n);
            w1i = vgather<V>(twIm + j * n, n);
            war = vgather<V>(twRe + j * h, h);
            wai = vgather<V>(twIm + j * h, h);
            wbr = vgather<V>(twRe + (c + j) * h, h);
            wbi = vgather<V>(twIm + (c + j) * h, h);
        }
        for (int d = 0; d < N; d += 4 * c) {
            const int i0 = d + j, i1 = i0 + c, i2 = i1 + c, i3 = i2 + c;
            const V x0r = vload<V>(inRe + i0), x0i = vload<V>(inIm + i0);
            const V x1r = vload<V>(inRe + i1), x1i = vload<V>(inIm + i1);
            V tr, ti;
            cmul(w1r, w1i, x1r, x1i, tr, ti);
            const V y0r = x0r + tr, y0i = x0i + ti;
            const V y1r = x0r - tr, y1i = x0i - ti;
            const V x2r = vload<V>(inRe + i2), x2i = vload<V>(inIm + i2);
            const V x3r = vload<V>(inRe + i3), x3i = vload<V>(inIm + i3);
            cmul(w1r, w1i, x3r, x3i, tr, ti);
            const V y2r = x2r + tr, y2i = x2i + ti;
            const V y3r = x2r - tr, y3i = x2i - ti;
            cmul(war, wai, y2r, y2i, tr, ti);
            vstore(outRe + i0, y0r + tr);
            vstore(outIm + i0, y0i + ti);
            vstore(outRe + i2, y0r - tr);
            vstore(outIm + i2, y0i - ti);
            cmul(wbr, wbi, y3r, y3i, tr, ti);
            vstore(outRe + i1, y1r + tr);
            vstore(outIm + i1, y1i + ti);
            vstore(outRe + i3, y1r - tr);
            vstore(outIm + i3, y1i - ti);
        }
    }
}

// The last stage alone (half-size N/2, twiddle stride 1), in place.
template <class V>
SIMD_INLINE void passLast(double* re, double* im, const double* twRe, const double* twIm, int N)
{
    const int c = N / 2;
    for (int j = 0; j < c; j += kLanes<V>) {
        const V wr = vload<V>(twRe + j), wi = vload<V>(twIm + j);
        const V pr = vload<V>(re + c + j), pi = vload<V>(im + c + j);
        V tr, ti;
        cmul(wr, wi, pr, pi, tr, ti);
        const V ar = vload<V>(re + j), ai = vload<V>(im + j);
        vstore(re + j, ar + tr);
        vstore(im + j, ai + ti);
        vstore(re + c + j, ar - tr);
        vstore(im + c + j, ai - ti);
    }
}

// All log2N stages, two at a time. Every stage reads one pair and writes the other, so after log2N
// stages the result lies in re/im when log2N is odd and in the scratch pair when it is even. The
// fused passes keep that: the first goes scratch -> re/im, the rest run in place, except that for
// an even count the last one writes back into the scratch pair.
template <class V>
SIMD_INLINE void runStages(double* re, double* im, double* scratchRe, double* scratchIm, const double* twRe,
                           const double* twIm, int N, int log2N)
{
    passFirstTwo<V>(scratchRe, scratchIm, re, im, twIm[N / 4], N);
    int c = 4;
    int stagesLeft = log2N - 2;
    while (stagesLeft >= 2) {
        const bool last = (stagesLeft == 2);
        passTwo<V>(re, im, last ? scratchRe : re, last ? scratchIm : im, twRe, twIm, c, N / (2 * c), N);
        c *= 4;
        stagesLeft -= 2;
    }
    if (stagesLeft == 1)
        passLast<V>(re, im, twRe, twIm, N);
}

template <class V>
SIMD_INLINE void scaleInto(double* dstRe, double* dstIm, const double* srcRe, const double* srcIm, double s, int N)
{
    for (int i = 0; i < N; i += kLanes<V>) {
        vstore(dstRe + i, vload<V>(srcRe + i) * s);
        vstore(dstIm + i, vload<V>(srcIm + i) * s);
    }
}

template <class V>
SIMD_INLINE void bitReverseInput(const double* re, const double* im, double* scratchRe, double* scratchIm, int* rev,
                                 int N)
{
    buildBitReversalFast<V>(rev, N);
    permute<V>(re, scratchRe, rev, N);
    permute<V>(im, scratchIm, rev, N);
}

// Each kernel exists twice: for the x86-64 baseline and, chosen at run time, for AVX2.
#define FFT_KERNELS(SUFFIX, V)                                                                                       \
    void bitReverseInput##SUFFIX(const double* re, const double* im, double* sRe, double* sIm, int* rev, int N)      \
    {                                                                                                                \
        bitReverseInput<V>(re, im, sRe, sIm, rev, N);                                                                \
    }                                                                                                                \
    void fillOctants##SUFFIX(double* twRe, double* twIm, int N, double sigma)                                        \
    {                                                                                                                \
        fillOctants<V>(twRe, twIm, N, sigma);                                                                        \
    }                                                                                                                \
    void runStages##SUFFIX(double* re, double* im, double* sRe, double* sIm, const double* twRe, const double* twIm, \
                           int N, int log2N)                                                                         \
    {                                                                                                                \
        runStages<V>(re, im, sRe, sIm, twRe, twIm, N, log2N);                                                        \
    }                                                                                                                \
    void scaleInto##SUFFIX(double* dstRe, double* dstIm, const double* srcRe, const double* srcIm, double s, int N)  \
    {                                                                                                                \
        scaleInto<V>(dstRe, dstIm, srcRe, srcIm, s, N);                                                              \
    }

FFT_KERNELS(Base, v2d)

// FFT_FORCE_BASELINE (a compile definition) keeps to the baseline kernels, to test them on AVX2 machines.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(FFT_FORCE_BASELINE)
#define FFT_HAVE_AVX2_PATH 1
#pragma GCC push_options
#pragma GCC target("avx2")
FFT_KERNELS(Avx2, v4d)
#pragma GCC pop_options

#define FFT_DISPATCH(NAME, ...)             \
    do {                                    \
        if (haveAvx2())                     \
            return NAME##Avx2(__VA_ARGS__); \
        return NAME##Base(__VA_ARGS__);     \
    } while (0)
#else
#define FFT_DISPATCH(NAME, ...) return NAME##Base(__VA_ARGS__)
#endif

void bitReverseInputBest(const double* re, const double* im, double* sRe, double* sIm, int* rev, int N)
{
    FFT_DISPATCH(bitReverseInput, re, im, sRe, sIm, rev, N);
}

void fillOctantsBest(double* twRe, double* twIm, int N, double sigma)
{
    FFT_DISPATCH(fillOctants, twRe, twIm, N, sigma);
}

void runStagesBest(double* re, double* im, double* sRe, double* sIm, const double* twRe, const double* twIm, int N,
                   int log2N)
{
    FFT_DISPATCH(runStages, re, im, sRe, sIm, twRe, twIm, N, log2N);
}

void scaleIntoBest(double* dstRe, double* dstIm, const double* srcRe, const double* srcIm, double s, int N)
{
    FFT_DISPATCH(scaleInto, dstRe, dstIm, srcRe, srcIm, s, N);
}

}  // namespace

int RequiredFFTSize(int n)
{
    int size = kMinFFTSize;
    while (size < n && size < kMaxFFTSize) size *= 2;
    return size;
}

int IsValidFFTSize(int N)
{
    if (!isPowerOfTwoInRange(N))
        return 0;
    return log2Of(N);
}

void FillTwiddleArray(double* twRe, double* twIm, int N, TTransFormType type)
{
    if (!isPowerOfTwoInRange(N))
        return;  // no table of that length; FFT never asks for one
    const double sigma = (type == FORWARD) ? -1.0 : 1.0;
    const int n8 = N / 8;
    const int n4 = N / 4;

    twRe[0] = 1.0;
    twIm[0] = 0.0;
    twRe[n4] = 0.0;
    twIm[n4] = sigma;
    twRe[n8] = kSqrtHalf;
    twIm[n8] = sigma * kSqrtHalf;
    twRe[3 * n8] = -kSqrtHalf;
    twIm[3 * n8] = sigma * kSqrtHalf;
    if (N < 16)
        return;
    fillOctantsBest(twRe, twIm, N, sigma);
}

void Transform(double* re, double* im, double* scratchRe, double* scratchIm, double* twRe, double* twIm, int N)
{
    if (!isPowerOfTwoInRange(N))
        return;
    runStagesBest(re, im, scratchRe, scratchIm, twRe, twIm, N, log2Of(N));
}

void ReArrangeInput(double* srcRe, double* srcIm, double* dstRe, double* dstIm, int* table, int N)
{
    // Only a power of two gets a complete table; for other lengths its tail would index at random.
    if (N < 1 || (N & (N - 1)) != 0)
        return;
    buildBitReversal(table, N);
    for (int i = 0; i < N; ++i) {
        dstRe[i] = srcRe[table[i]];
        dstIm[i] = srcIm[table[i]];
    }
}

void FFT(double* re, double* im, int N, TTransFormType type)
{
    if (!isPowerOfTwoInRange(N))
        throw std::invalid_argument(kInvalidFFT);
    const int log2N = log2Of(N);
    if (log2N == 0 || (type != FORWARD && type != INVERSE))
        throw std::invalid_argument(kInvalidFFT);

    // The five scratch arrays share one zero-filled block: one allocation instead of five, and a
    // block of this size adjusts the allocator's thresholds after its first release, so repeated
    // calls do not hand the heap back to the system and fault it in again every time.
    const size_t n = static_cast<size_t>(N);
    const size_t bytes = (n + n + n / 2 + n / 2) * sizeof(double) + n * sizeof(int);
    std::unique_ptr<std::byte[]> block(new (std::nothrow) std::byte[bytes]());
    if (!block)
        throw std::bad_alloc();
    double* scratchRe = reinterpret_cast<double*>(block.get());
    double* scratchIm = scratchRe + n;
    double* twRe = scratchIm + n;
    double* twIm = twRe + n / 2;
    int* rev = reinterpret_cast<int*>(twIm + n / 2);

    bitReverseInputBest(re, im, scratchRe, scratchIm, rev, N);
    FillTwiddleArray(twRe, twIm, N, type);
    Transform(re, im, scratchRe, scratchIm, twRe, twIm, N);

    // The scaling is folded into the copy back when the result lies in the scratch pair.
    const double s = (type == FORWARD) ? 1.0 / N : 1.0;
    if (log2N % 2 == 1) {
        if (type == FORWARD)
            scaleIntoBest(re, im, re, im, s, N);
    } else {
        scaleIntoBest(re, im, scratchRe, scratchIm, s, N);
    }
}

void DFT(double* re, double* im, int N, int type)
{
    const long long n = std::max(N, 0);
    auto sumRe = allocZeroed<double>(n);
    auto sumIm = allocZeroed<double>(n);
    auto cosT = allocZeroed<double>(n);
    auto sinT = allocZeroed<double>(n);
    if (!sumRe || !sumIm || !cosT || !sinT || (type != 0 && type != 1))
        throw std::bad_alloc();
    if (N < 1)
        return;

    const double sign = (type == 0) ? -1.0 : 1.0;
    for (int i = 0; i < N; ++i) {
        const double theta = kTwoPi * i / N;
        cosT[i] = std::cos(theta);
        sinT[i] = sign * std::sin(theta);
    }
    for (long long k = 0; k < N; ++k) {
        double accRe = 0.0, accIm = 0.0;
        for (long long m = 0; m < N; ++m) {
            const long long idx = (k * m) % N;
            const double wr = cosT[idx], wi = sinT[idx];
            accRe += re[m] * wr - im[m] * wi;
            accIm += re[m] * wi + im[m] * wr;
        }
        sumRe[k] = accRe;
        sumIm[k] = accIm;
    }
    for (int k = 0; k < N; ++k) {
        re[k] = (type == 0) ? sumRe[k] / N : sumRe[k];
        im[k] = (type == 0) ? sumIm[k] / N : sumIm[k];
    }
}

void RealSigDFT(double* x, double* re, double* im, int N)
{
    const long long n = std::max(N, 0);
    auto cosT = allocZeroed<double>(n);
    auto sinT = allocZeroed<double>(n);
    if (!cosT || !sinT)
        throw std::bad_alloc();
    if (N < 1)
        return;

    for (int i = 0; i < N; ++i) {
        const double theta = kTwoPi * i / N;
        cosT[i] = std::cos(theta);
        sinT[i] = -std::sin(theta);
    }
    for (long long k = 0; k <= N / 2; ++k) {
        double accRe = 0.0, accIm = 0.0;
        for (long long m = 0; m < N; ++m) {
            const long long idx = (k * m) % N;
            accRe += x[m] * cosT[idx];
            accIm += x[m] * sinT[idx];
        }
        re[k] = accRe / N;
        im[k] = accIm / N;
    }
    if (N >= 4) {
        for (int k = 1; k < N / 2; ++k) {
            re[N - k] = re[k];
            im[N - k] = -im[k];
        }
    }
}

double SingleFreqDFT(double* x, int N, double f)
{
    if (N < 1)
        return 0.0;
    const double theta = kPi * f;
    const double rotRe = std::cos(theta);
    const double rotIm = -std::sin(theta);
    double phRe = 1.0, phIm = 0.0;
    double accRe = 0.0, accIm = 0.0;
    for (int i = 0; i < N; ++i) {
        accRe += x[i] * phRe;
        accIm += x[i] * phIm;
        const double nr = phRe * rotRe - phIm * rotIm;
        const double ni = phRe * rotIm + phIm * rotRe;
        phRe = nr;
        phIm = ni;
    }
    return std::sqrt(accRe * accRe + accIm * accIm);
}

double Goertzel(double* x, int N, double f)
{
    const double coefficient = 2.0 * std::cos(kPi * f);
    double s1 = 0.0, s2 = 0.0;
    for (int i = 0; i < N; ++i) {
        const double s = coefficient * s1 + x[i] - s2;
        s2 = s1;
        s1 = s;
    }
    const double p = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return p > 0.0 ? std::sqrt(p) : 1e-12;
}

double Bessel(double x)
{
    double sum = 1.0;
    double term = 1.0;  // (x/2)^k / k!
    for (int k = 1; k <= 9; ++k) {
        term *= (x / 2.0) / k;
        sum += term * term;
    }
    return sum;
}

namespace {

// Taper value of one window kind at position k (1-based) of a taper of length L.
double taperValue(TWindowType kind, int k, int L, double beta)
{
    const double g = L + 1;
    const double theta = kTwoPi * k / g;
    const double t = (2.0 * k - L - 1) / g;
    switch (kind) {
    case wtKaiser: {
        const double r = 1.0 - t * t;
        return Bessel(beta * std::sqrt(r > 0.0 ? r : 0.0)) / Bessel(beta);
    }
    case wtSincPower: {
        if (t == 0.0)
            return 1.0;
        const double arg = kPi * (kPi * t);
        return std::pow(std::sin(arg) / arg, beta);
    }
    case wtHann: return 0.5 - 0.5 * std::cos(theta);
    case wtHamming: return 0.54 - 0.46 * std::cos(theta);
    case wtBlackman: return 0.42 - 0.5 * std::cos(theta) + 0.08 * std::cos(2 * theta);
    case wtFlatTop:
        return 1.0 - 1.93293488969227 * std::cos(theta) + 1.28349769674027 * std::cos(2 * theta) -
               0.38130801681619 * std::cos(3 * theta) + 0.02929730258511 * std::cos(4 * theta);
    case wtBlackmanHarris:
        return 0.35875 - 0.48829 * std::cos(theta) + 0.14128 * std::cos(2 * theta) - 0.01168 * std::cos(3 * theta);
    case wtCosineSum4:
        return 0.3535819 - 0.4891775 * std::cos(theta) + 0.1365995 * std::cos(2 * theta) -
               0.0106411 * std::cos(3 * theta);
    case wtNuttall:
        return 0.355768 - 0.487396 * std::cos(theta) + 0.144232 * std::cos(2 * theta) - 0.012604 * std::cos(3 * theta);
    case wtCosineSum4B:
        return 0.402 - 0.498 * std::cos(theta) + 0.098 * std::cos(2 * theta) + 0.001 * std::cos(3 * theta);
    case wtTrapezoid: return static_cast<double>(k) / ((L + 1) / 2);
    case wtGauss: {
        const double a = 2.7183 * t;
        return std::exp(-(a * a));
    }
    case wtSinePower: return std::pow(std::sin(kPi * k / g), beta);
    default: return 1.0;
    }
}

}  // namespace

void WindowData(double* data, int N, TWindowType kind, double flatFraction, double shape, bool unityGain)
{
    if (kind == wtNone)
        return;
    if (N < 0)
        N = 0;  // a negative length is an empty one
    const bool noFlat = (kind == wtKaiser || kind == wtFlatTop);
    if (noFlat)
        flatFraction = 0.0;

    auto w = allocZeroed<double>(static_cast<long long>(N) + 2);
    if (!w)
        throw std::bad_alloc();

    int M = static_cast<int>(std::min(1.0, std::max(0.0, flatFraction)) * N);
    if (M % 2 != 0)
        M += 1;
    if (M > N)
        M = N;

    if (kind < wtKaiser || kind > wtSinePower)
        throw std::invalid_argument(kInvalidWindow);

    const double beta = std::min(10.0, std::max(0.0, shape));
    const int L = N - M;
    const int h = L / 2;

    for (int k = 1; k <= h; ++k) w[k - 1] = taperValue(kind, k, L, beta);
    for (int i = 0; i < h; ++i) w[N - 1 - i] = w[i];
    if (noFlat) {
        // No flat top: an odd length's centre sample is the formula at the centre.
        if (L % 2 == 1)
            w[h] = taperValue(kind, h + 1, L, beta);
    } else {
        for (int i = h; i < N - h; ++i) w[i] = 1.0;
    }

    if (unityGain && N > 0) {
        double sum = 0.0;
        for (int i = 0; i < N; ++i) sum += w[i];
        const double mean = sum / N;
        if (mean != 0.0) {
            for (int i = 0; i < N; ++i) w[i] /= mean;
        }
    }
    for (int i = 0; i < N; ++i) data[i] *= w[i];
}
