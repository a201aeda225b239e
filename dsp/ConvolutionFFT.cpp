#include "dsp/ConvolutionFFT.h"
#include "dsp/SimdVector.h"

#include <cmath>
#include <utility>
#include <map>
#include <mutex>
#include <stdexcept>

namespace {

constexpr int kMinSize = 8;
constexpr int kMaxSize = 1048576;
constexpr double kTwoPi = 6.283185307179586;

// Radix-4 decimation in frequency forward (natural order in, bit-reversed order out) and its exact
// adjoint backward (bit-reversed in, natural out). Each radix-4 stage is two radix-2 stages folded
// together, so the order is plain bit reversal; the last stage (quarter size 1) has no twiddles.
//
// The kernels run on the vector types of dsp/SimdVector.h.
using namespace simd;

// (ar + j ai)(wr - j wi)
template <class V>
SIMD_INLINE void mulConj(const V& ar, const V& ai, const V& wr, const V& wi, V& r, V& i)
{
    r = ar * wr + ai * wi;
    i = ai * wr - ar * wi;
}

// Leading radix-2 stage of an odd stage count, half size h: (a, b) -> (a + b, (a - b) w^j).
template <class V>
SIMD_INLINE void forwardRadix2(double* re, double* im, const double* wr, const double* wi, int h)
{
    for (int j = 0; j < h; j += kLanes<V>) {
        const V ar = vload<V>(re + j), ai = vload<V>(im + j);
        const V br = vload<V>(re + j + h), bi = vload<V>(im + j + h);
        vstore(re + j, ar + br);
        vstore(im + j, ai + bi);
        V r, i;
        cmul(ar - br, ai - bi, vload<V>(wr + j), vload<V>(wi + j), r, i);
        vstore(re + j + h, r);
        vstore(im + j + h, i);
    }
}

// Its adjoint: (a, b) -> (a + b conj(w^j), a - b conj(w^j)).
template <class V>
SIMD_INLINE void backwardRadix2(double* re, double* im, const double* wr, const double* wi, int h)
{
    for (int j = 0; j < h; j += kLanes<V>) {
        const V ar = vload<V>(re + j), ai = vload<V>(im + j);
        V tr, ti;
        mulConj(vload<V>(re + j + h), vload<V>(im + j + h), vload<V>(wr + j), vload<V>(wi + j), tr, ti);
        vstore(re + j, ar + tr);
        vstore(im + j, ai + ti);
        vstore(re + j + h, ar - tr);
        vstore(im + j + h, ai - ti);
    }
}

// One radix-4 stage of quarter size q (q >= lanes) over blocks of 4q:
//   c0 = t0 + t2, c1 = (t0 - t2) w^2j, c2 = (t1 + t3) w^j, c3 = (t1 - t3) w^3j
// with t0 = a0 + a2, t1 = a0 - a2, t2 = a1 + a3, t3 = -j (a1 - a3).
template <class V>
SIMD_INLINE void forwardRadix4(double* re, double* im, const double* tw, int q, int n)
{
    const double *w1r = tw, *w1i = tw + q, *w2r = tw + 2 * q, *w2i = tw + 3 * q, *w3r = tw + 4 * q, *w3i = tw + 5 * q;
    for (int b = 0; b < n; b += 4 * q) {
        double* r = re + b;
        double* i = im + b;
        for (int j = 0; j < q; j += kLanes<V>) {
            const V a0r = vload<V>(r + j), a0i = vload<V>(i + j);
            const V a1r = vload<V>(r + j + q), a1i = vload<V>(i + j + q);
            const V a2r = vload<V>(r + j + 2 * q), a2i = vload<V>(i + j + 2 * q);
            const V a3r = vload<V>(r + j + 3 * q), a3i = vload<V>(i + j + 3 * q);
            const V t0r = a0r + a2r, t0i = a0i + a2i, t1r = a0r - a2r, t1i = a0i - a2i;
            const V t2r = a1r + a3r, t2i = a1i + a3i, dr = a1r - a3r, di = a1i - a3i;
            vstore(r + j, t0r + t2r);
            vstore(i + j, t0i + t2i);
            V yr, yi;
            cmul(t0r - t2r, t0i - t2i, vload<V>(w2r + j), vload<V>(w2i + j), yr, yi);
            vstore(r + j + q, yr);
            vstore(i + j + q, yi);
            cmul(t1r + di, t1i - dr, vload<V>(w1r + j), vload<V>(w1i + j), yr, yi);
            vstore(r + j + 2 * q, yr);
            vstore(i + j + 2 * q, yi);
            cmul(t1r - di, t1i + dr, vload<V>(w3r + j), vload<V>(w3i + j), yr, yi);
            vstore(r + j + 3 * q, yr);
            vstore(i + j + 3 * q, yi);
        }
    }
}

// Its adjoint: u1 = c1 conj(w^2j), u2 = c2 conj(w^j), u3 = c3 conj(w^3j); t0 = c0 + u1, t2 = c0 - u1,
// t1 = u2 + u3, d = u2 - u3; a0 = t0 + t1, a2 = t0 - t1, a1 = t2 + j d, a3 = t2 - j d.
template <class V>
SIMD_INLINE void backwardRadix4(double* re, double* im, const double* tw, int q, int n)
{
    const double *w1r = tw, *w1i = tw + q, *w2r = tw + 2 * q, *w2i = tw + 3 * q, *w3r = tw + 4 * q, *w3i = tw + 5 * q;
    for (int b = 0; b < n; b += 4 * q) {
        double* r = re + b;
        double* i = im + b;
        for (int j = 0; j < q; j += kLanes<V>) {
            const V c0r = vload<V>(r + j), c0i = vload<V>(i + j);
            V u1r, u1i, u2r, u2i, u3r, u3i;
            mulConj(vload<V>(r + j + q), vload<V>(i + j + q), vload<V>(w2r + j), vload<V>(w2i + j), u1r, u1i);
            mulConj(vload<V>(r + j + 2 * q), vload<V>(i + j + 2 * q), vload<V>(w1r + j), vload<V>(w1i + j), u2r, u2i);
            mulConj(vload<V>(r + j + 3 * q), vload<V>(i + j + 3 * q), vload<V>(w3r + j), vload<V>(w3i + j), u3r, u3i);
            const V t0r = c0r + u1r, t0i = c0i + u1i, t2r = c0r - u1r, t2i = c0i - u1i;
            const V t1r = u2r + u3r, t1i = u2i + u3i, dr = u2r - u3r, di = u2i - u3i;
            vstore(r + j, t0r + t1r);
            vstore(i + j, t0i + t1i);
            vstore(r + j + 2 * q, t0r - t1r);
            vstore(i + j + 2 * q, t0i - t1i);
            vstore(r + j + q, t2r - di);
            vstore(i + j + q, t2i + dr);
            vstore(r + j + 3 * q, t2r + di);
            vstore(i + j + 3 * q, t2i - dr);
        }
    }
}

// The last stage's butterflies (quarter size 1, no twiddles), on scalars or on vectors that each
// hold the same member of several blocks.
template <class T>
SIMD_INLINE void forwardLast(T& x0r, T& x0i, T& x1r, T& x1i, T& x2r, T& x2i, T& x3r, T& x3i)
{
    const T t0r = x0r + x2r, t0i = x0i + x2i, t1r = x0r - x2r, t1i = x0i - x2i;
    const T t2r = x1r + x3r, t2i = x1i + x3i, dr = x1r - x3r, di = x1i - x3i;
    x0r = t0r + t2r;
    x0i = t0i + t2i;
    x1r = t0r - t2r;
    x1i = t0i - t2i;
    x2r = t1r + di;
    x2i = t1i - dr;
    x3r = t1r - di;
    x3i = t1i + dr;
}

template <class T>
SIMD_INLINE void backwardLast(T& x0r, T& x0i, T& x1r, T& x1i, T& x2r, T& x2i, T& x3r, T& x3i)
{
    const T t0r = x0r + x1r, t0i = x0i + x1i, t2r = x0r - x1r, t2i = x0i - x1i;
    const T t1r = x2r + x3r, t1i = x2i + x3i, dr = x2r - x3r, di = x2i - x3i;
    x0r = t0r + t1r;
    x0i = t0i + t1i;
    x2r = t0r - t1r;
    x2i = t0i - t1i;
    x1r = t2r - di;
    x1i = t2i + dr;
    x3r = t2r + di;
    x3i = t2i - dr;
}

struct Stages {
    const double* tw;
    const int* q;
    const size_t* at;
    int count;
    bool firstRadix2;
    int n;
};

template <class V>
SIMD_INLINE void forwardStages(double* re, double* im, const Stages& s)
{
    if (s.firstRadix2)
        forwardRadix2<V>(re, im, s.tw, s.tw + s.n / 2, s.n / 2);
    for (int k = 0; k < s.count; ++k) forwardRadix4<V>(re, im, s.tw + s.at[k], s.q[k], s.n);
}

template <class V>
SIMD_INLINE void backwardStages(double* re, double* im, const Stages& s)
{
    for (int k = s.count - 1; k >= 0; --k) backwardRadix4<V>(re, im, s.tw + s.at[k], s.q[k], s.n);
    if (s.firstRadix2)
        backwardRadix2<V>(re, im, s.tw, s.tw + s.n / 2, s.n / 2);
}

// Forward last stage, product with the kernel spectrum and backward last stage in one pass, on
// blocks of four in natural storage order.
SIMD_INLINE void middleNarrow(double* re, double* im, const double* hr, const double* hi, int n)
{
    for (int b = 0; b < n; b += 4) {
        double xr[4], xi[4];
        for (int k = 0; k < 4; ++k) {
            xr[k] = re[b + k];
            xi[k] = im[b + k];
        }
        forwardLast(xr[0], xi[0], xr[1], xi[1], xr[2], xi[2], xr[3], xi[3]);
        for (int k = 0; k < 4; ++k) {
            const double a = xr[k], c = xi[k];
            cmul(a, c, hr[b + k], hi[b + k], xr[k], xi[k]);
        }
        backwardLast(xr[0], xi[0], xr[1], xi[1], xr[2], xi[2], xr[3], xi[3]);
        for (int k = 0; k < 4; ++k) {
            re[b + k] = xr[k];
            im[b + k] = xi[k];
        }
    }
}

// The same on four blocks at a time: transposed so that each quad holds one member of the four blocks.
// The kernel spectrum is stored in that transposed order, so the data are transposed back only once.
SIMD_INLINE void middleWide(double* re, double* im, const double* hr, const double* hi, int n)
{
    for (int b = 0; b < n; b += 16) {
        v4d x0r, x1r, x2r, x3r, x0i, x1i, x2i, x3i;
        loadTransposed(re + b, x0r, x1r, x2r, x3r);
        loadTransposed(im + b, x0i, x1i, x2i, x3i);
        forwardLast(x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i);
        v4d* xs[4][2] = {{&x0r, &x0i}, {&x1r, &x1i}, {&x2r, &x2i}, {&x3r, &x3i}};
        for (int k = 0; k < 4; ++k) {
            const v4d a = *xs[k][0], c = *xs[k][1];
            const v4d pr = vload<v4d>(hr + b + 4 * k), pi = vload<v4d>(hi + b + 4 * k);
            cmul(a, c, pr, pi, *xs[k][0], *xs[k][1]);
        }
        backwardLast(x0r, x0i, x1r, x1i, x2r, x2i, x3r, x3i);
        storeTransposed(re + b, x0r, x1r, x2r, x3r);
        storeTransposed(im + b, x0i, x1i, x2i, x3i);
    }
}

void forwardBase(double* re, double* im, const Stages& s) { forwardStages<v2d>(re, im, s); }

void convolveBase(double* re, double* im, const double* hr, const double* hi, const Stages& s)
{
    forwardStages<v2d>(re, im, s);
    middleNarrow(re, im, hr, hi, s.n);
    backwardStages<v2d>(re, im, s);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define CONV_HAVE_AVX2_PATH 1
#pragma GCC push_options
#pragma GCC target("avx2")
void forwardAvx2(double* re, double* im, const Stages& s) { forwardStages<v4d>(re, im, s); }

void convolveAvx2(double* re, double* im, const double* hr, const double* hi, const Stages& s)
{
    forwardStages<v4d>(re, im, s);
    middleWide(re, im, hr, hi, s.n);
    backwardStages<v4d>(re, im, s);
}
#pragma GCC pop_options
#endif

int bitReverse(int v, int bits)
{
    int r = 0;
    for (int b = 0; b < bits; ++b) {
        r = (r << 1) | (v & 1);
        v >>= 1;
    }
    return r;
}

}  // namespace

ConvolutionFFT::ConvolutionFFT(int n, bool wide)
{
    if (n < kMinSize || n > kMaxSize || (n & (n - 1)) != 0)
        throw std::invalid_argument("Invalid FFT type or size.");
    n_ = n;
    log2n_ = 0;
    while ((1 << log2n_) < n) ++log2n_;
    wide_ = wide && haveAvx2() && n >= 16;
    firstRadix2_ = (log2n_ % 2) == 1;

    // w^k = e^(-j 2 pi k / n) for k < 3n/4 from one cosine and sine each; every stage's table is a
    // subsample of it.
    const int baseCount = 3 * n / 4;
    std::vector<double> baseRe(baseCount), baseIm(baseCount);
    for (int k = 0; k < baseCount; ++k) {
        const double a = kTwoPi * k / n;
        baseRe[k] = std::cos(a);
        baseIm[k] = -std::sin(a);
    }
    if (firstRadix2_) {
        for (int j = 0; j < n / 2; ++j) tw_.push_back(baseRe[j]);
        for (int j = 0; j < n / 2; ++j) tw_.push_back(baseIm[j]);
    }
    for (int q = firstRadix2_ ? n / 8 : n / 4; q >= 4; q /= 4) {
        stageQ_.push_back(q);
        stageAt_.push_back(tw_.size());
        const int stride = n / (4 * q);  // w of this stage is e^(-j 2 pi / 4q)
        for (int m = 1; m <= 3; ++m) {
            for (int j = 0; j < q; ++j) tw_.push_back(baseRe[m * j * stride]);
            for (int j = 0; j < q; ++j) tw_.push_back(baseIm[m * j * stride]);
        }
    }
}

std::shared_ptr<const ConvolutionFFT> ConvolutionFFT::ForLength(int n)
{
    static std::mutex lock;
    static std::map<int, std::shared_ptr<const ConvolutionFFT>> cache;
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(n);
    if (it != cache.end())
        return it->second;
    auto plan = std::make_shared<const ConvolutionFFT>(n);
    cache.emplace(n, plan);
    return plan;
}

void ConvolutionFFT::Forward(double* re, double* im) const
{
    const Stages s{tw_.data(), stageQ_.data(), stageAt_.data(), static_cast<int>(stageQ_.size()), firstRadix2_, n_};
#ifdef CONV_HAVE_AVX2_PATH
    if (wide_)
        forwardAvx2(re, im, s);
    else
#endif
        forwardBase(re, im, s);
    for (int b = 0; b < n_; b += 4)
        forwardLast(re[b], im[b], re[b + 1], im[b + 1], re[b + 2], im[b + 2], re[b + 3], im[b + 3]);
    if (wide_) {
        // into the transposed order of the blocks of 16
        for (int b = 0; b < n_; b += 16) {
            for (int r = 0; r < 4; ++r) {
                for (int c = r + 1; c < 4; ++c) {
                    std::swap(re[b + 4 * r + c], re[b + 4 * c + r]);
                    std::swap(im[b + 4 * r + c], im[b + 4 * c + r]);
                }
            }
        }
    }
}

int ConvolutionFFT::FrequencyAt(int p) const
{
    const int s = wide_ ? ((p & ~15) | ((p & 3) << 2) | ((p >> 2) & 3)) : p;
    return bitReverse(s, log2n_);
}

void ConvolutionFFT::KernelSpectrum(const double* kernel, int nh, double* hRe, double* hIm) const
{
    if (nh < 0 || nh > n_)
        throw std::invalid_argument("ConvolutionFFT: kernel longer than the transform");
    for (int k = 0; k < n_; ++k) {
        hRe[k] = k < nh ? kernel[k] : 0.0;
        hIm[k] = 0.0;
    }
    Forward(hRe, hIm);
    const double s = 1.0 / n_;
    for (int k = 0; k < n_; ++k) {
        hRe[k] *= s;
        hIm[k] *= s;
    }
}

void ConvolutionFFT::KernelSpectrumFromNatural(const double* re, const double* im, double* hRe, double* hIm) const
{
    const double s = 1.0 / n_;
    for (int p = 0; p < n_; ++p) {
        const int f = FrequencyAt(p);
        hRe[p] = re[f] * s;
        hIm[p] = im[f] * s;
    }
}

void ConvolutionFFT::Convolve(double* re, double* im, const double* hRe, const double* hIm) const
{
    const Stages s{tw_.data(), stageQ_.data(), stageAt_.data(), static_cast<int>(stageQ_.size()), firstRadix2_, n_};
#ifdef CONV_HAVE_AVX2_PATH
    if (wide_) {
        convolveAvx2(re, im, hRe, hIm, s);
        return;
    }
#endif
    convolveBase(re, im, hRe, hIm, s);
}
