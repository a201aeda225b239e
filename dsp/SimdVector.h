#pragma once
// GCC vector types and the small helpers the FFT kernels (dsp/FFT.cpp, dsp/ConvolutionFFT.cpp) share:
// pairs of doubles at the x86-64 baseline (SSE2), quads where the processor has AVX2. Internal to dsp.
//
// A kernel is a template over the vector type, instantiated once for pairs and once for quads inside
// `#pragma GCC target("avx2")`. The helpers are always inlined into it, so no quad crosses a call.

#include <cstring>

#if defined(__GNUC__) && !defined(__clang__)
// Quads are never passed between functions built for different processors (see above).
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
#define SIMD_INLINE inline __attribute__((always_inline))

namespace simd {

typedef double v2d __attribute__((vector_size(16)));
typedef double v4d __attribute__((vector_size(32)));
typedef long long v2i __attribute__((vector_size(16)));
typedef long long v4i __attribute__((vector_size(32)));

template <class V>
constexpr int kLanes = sizeof(V) / sizeof(double);

// Loads and stores go through memcpy so the caller's arrays need no particular alignment.
template <class V>
SIMD_INLINE V vload(const double* p)
{
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class V>
SIMD_INLINE void vstore(double* p, const V& v)
{
    std::memcpy(p, &v, sizeof v);
}

// Complex product (a + jb)(p + jq), on scalars or vectors. No fused multiply-add, so pairs and quads
// give the same bits.
template <class V>
SIMD_INLINE void cmul(const V& a, const V& b, const V& p, const V& q, V& re, V& im)
{
    re = a * p - b * q;
    im = a * q + b * p;
}

// 4x4 transpose of rows a, b, c, d.
SIMD_INLINE void transpose4(v4d& a, v4d& b, v4d& c, v4d& d)
{
    const v4d t0 = __builtin_shuffle(a, b, v4i{0, 4, 2, 6});
    const v4d t1 = __builtin_shuffle(a, b, v4i{1, 5, 3, 7});
    const v4d t2 = __builtin_shuffle(c, d, v4i{0, 4, 2, 6});
    const v4d t3 = __builtin_shuffle(c, d, v4i{1, 5, 3, 7});
    a = __builtin_shuffle(t0, t2, v4i{0, 1, 4, 5});
    b = __builtin_shuffle(t1, t3, v4i{0, 1, 4, 5});
    c = __builtin_shuffle(t0, t2, v4i{2, 3, 6, 7});
    d = __builtin_shuffle(t1, t3, v4i{2, 3, 6, 7});
}

// Sixteen values from p as four quads, transposed: quad k holds member k of each block of four.
SIMD_INLINE void loadTransposed(const double* p, v4d& x0, v4d& x1, v4d& x2, v4d& x3)
{
    x0 = vload<v4d>(p);
    x1 = vload<v4d>(p + 4);
    x2 = vload<v4d>(p + 8);
    x3 = vload<v4d>(p + 12);
    transpose4(x0, x1, x2, x3);
}

// Its inverse: the quads transposed back (in place) and stored as sixteen values at p.
SIMD_INLINE void storeTransposed(double* p, v4d& x0, v4d& x1, v4d& x2, v4d& x3)
{
    transpose4(x0, x1, x2, x3);
    vstore(p, x0);
    vstore(p + 4, x1);
    vstore(p + 8, x2);
    vstore(p + 12, x3);
}

#if defined(__x86_64__) && defined(__GNUC__)
// Whether the processor running us has AVX2; asked once.
inline bool haveAvx2()
{
    static const bool yes = [] {
        __builtin_cpu_init();  // may run before the library's own start-up code
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return yes;
}
#else
inline bool haveAvx2() { return false; }
#endif

}  // namespace simd
