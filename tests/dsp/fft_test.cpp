/*
 * Tests the FFT module's checks on size and type, its size helpers, its twiddle and bit-reversal
 * tables, the transforms, the reference routines and the window functions. The transform results
 * are compared three ways: against DFT within a tolerance, bit for bit against a local radix-2
 * rebuild made from the module's own twiddle and reordering routines, and by round trip. Forward
 * results carry a 1/N scale and inverse results do not, which sets every tolerance. The window
 * tests trace the taper formulas by hand for N = 8 and 12 and check the flat-part, gain and
 * shape-clamping rules.
 */
#include "dsp/FFT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/Signals.h"

namespace {

constexpr double kPi = 3.141592653589793;
// The twiddle value one eighth of the way round the circle, where real and imaginary magnitudes
// are equal; the tables are checked against this literal with exact equality, so they must produce
// this double bit for bit.
constexpr double kC = 0.7071067811865476;

using test_support::RandomValues;

// Returns the largest |a[i] - b[i]| over the length of a, so b must be at least as long; an empty
// a gives 0.
double maxAbsDiff(const std::vector<double>& a, const std::vector<double>& b)
{
    double m = 0.0;
    for (size_t i = 0; i < a.size(); ++i) m = std::max(m, std::fabs(a[i] - b[i]));
    return m;
}

// Doubles from `from` while the value is at most `to`, e.g. (8, 64) gives 8, 16, 32, 64; `from`
// must be positive, because 0 never grows.
std::vector<int> powersOfTwo(int from, int to)
{
    std::vector<int> v;
    for (int n = from; n <= to; n *= 2) v.push_back(n);
    return v;
}

// ---- validation ----

TEST(FFT, RejectsInvalidSizeOrTypeWithoutTouchingTheArrays)
{
    struct Case {
        int N;
        int type;
    };
    // 4 is below the smallest size, 12 is no power of two, 0 and -8 are not positive, 2097152 is
    // above the 1048576 cap, 2 and -1 are types outside forward and inverse, and 1000 pairs a bad
    // size with type 1.
    const Case cases[] = {{4, 0}, {12, 0}, {0, 0}, {-8, 0}, {2097152, 0}, {1024, 2}, {1024, -1}, {1000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("N=" + std::to_string(c.N) + " type=" + std::to_string(c.type));
        // The arrays are at least 16 long, so a call that wrongly wrote for a tiny or negative N
        // would stay inside them and show up in the comparison; for 2097152 the length is N
        // itself.
        const size_t len = std::max(c.N, 16);
        const std::vector<double> re0 = RandomValues(static_cast<int>(len), 1);
        const std::vector<double> im0 = RandomValues(static_cast<int>(len), 2);
        std::vector<double> re = re0, im = im0;
        try {
            // The catch takes only std::invalid_argument, so any other exception escapes and fails
            // the test.
            FFT(re.data(), im.data(), c.N, static_cast<TTransFormType>(c.type));
            FAIL() << "no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Invalid FFT type or size.");
        }
        // Equality with the copies shows that the refusal comes before any write.
        EXPECT_EQ(re, re0);
        EXPECT_EQ(im, im0);
    }
}

TEST(FFT, SizeFunctions)
{
    // Sizes round up to a power of two, at least 8 and at most 1048576: 1000 goes to 1024, and
    // 1048577 and INT_MAX are capped at 1048576 instead of rounding up past it.
    const std::pair<int, int> required[] = {
        {-5, 8},
        {0, 8},
        {1, 8},
        {8, 8},
        {9, 16},
        {16, 16},
        {17, 32},
        {1000, 1024},
        {1048576, 1048576},
        {1048577, 1048576},
        {2147483647, 1048576}};
    for (auto [n, expected] : required) EXPECT_EQ(RequiredFFTSize(n), expected) << "n=" << n;

    // A valid size gives log2 N, e.g. 1024 gives 10; anything else, including powers of two
    // outside 8..1048576 such as 2, 4 and 2097152, gives 0.
    const std::pair<int, int> valid[] = {{1024, 10},   {8, 3}, {16, 4}, {1048576, 20}, {1000, 0}, {4, 0},
                                         {2097152, 0}, {0, 0}, {-8, 0}, {12, 0},       {2, 0},    {1, 0}};
    for (auto [n, expected] : valid) EXPECT_EQ(IsValidFFTSize(n), expected) << "N=" << n;
}

// ---- twiddles and bit reversal ----

TEST(FFT, TwiddlesOfEightAreTheFourFixedEntries)
{
    struct Case {
        TTransFormType type;
        double sigma;
    };
    // sigma is the sign of the imaginary parts: negative for the forward transform, positive for
    // the inverse.
    for (const Case c : {Case{FORWARD, -1.0}, Case{INVERSE, 1.0}}) {
        double twRe[4], twIm[4];
        FillTwiddleArray(twRe, twIm, 8, c.type);
        // The entries at 0, 1/8, 1/4 and 3/8 of the circle are compared exactly, so they must be
        // stored literals and not rounded cos/sin results.
        const double expRe[4] = {1.0, kC, 0.0, -kC};
        const double expIm[4] = {0.0, c.sigma * kC, c.sigma, c.sigma * kC};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(twRe[k], expRe[k]) << "k=" << k;
            EXPECT_EQ(twIm[k], expIm[k]) << "k=" << k;
        }
    }
}

TEST(FFT, TwiddlesFollowTheOctantSymmetryAndTheUnitCircle)
{
    for (int N : powersOfTwo(16, 65536)) {
        for (TTransFormType type : {FORWARD, INVERSE}) {
            SCOPED_TRACE("N=" + std::to_string(N) + " type=" + std::to_string(type));
            const double sigma = type == FORWARD ? -1.0 : 1.0;
            // The 99.0 fill makes any entry the call leaves unwritten fail both the exact checks
            // and the accuracy bound.
            std::vector<double> twRe(N / 2, 99.0), twIm(N / 2, 99.0);
            FillTwiddleArray(twRe.data(), twIm.data(), N, type);
            // fixed entries, exactly
            EXPECT_EQ(twRe[0], 1.0);
            EXPECT_EQ(twIm[0], 0.0);
            EXPECT_EQ(twRe[N / 4], 0.0);
            EXPECT_EQ(twIm[N / 4], sigma);
            EXPECT_EQ(twRe[N / 8], kC);
            EXPECT_EQ(twIm[N / 8], sigma * kC);
            EXPECT_EQ(twRe[3 * N / 8], -kC);
            EXPECT_EQ(twIm[3 * N / 8], sigma * kC);
            // Each of the N/2 entries must match std::cos and sigma * std::sin within 1e-15.
            double worst = 0.0;
            for (int k = 0; k < N / 2; ++k) {
                const double theta = 2 * kPi * k / N;
                worst = std::max(worst, std::fabs(twRe[k] - std::cos(theta)));
                worst = std::max(worst, std::fabs(twIm[k] - sigma * std::sin(theta)));
            }
            EXPECT_LT(worst, 1e-15);
            // the other three octants are exact images of the first
            for (int k = 1; k < N / 8; ++k) {
                ASSERT_EQ(twRe[N / 4 - k], sigma * twIm[k]);
                ASSERT_EQ(twIm[N / 4 - k], sigma * twRe[k]);
                ASSERT_EQ(twRe[N / 4 + k], -sigma * twIm[k]);
                ASSERT_EQ(twIm[N / 4 + k], sigma * twRe[k]);
                ASSERT_EQ(twRe[N / 2 - k], -twRe[k]);
                ASSERT_EQ(twIm[N / 2 - k], twIm[k]);
            }
        }
    }
}

TEST(FFT, ReArrangeInputBuildsTheBitReversalTable)
{
    // For N = 8 each index is reversed in 3 bits: 1 = 001 becomes 100 = 4, and 3 = 011 becomes 110
    // = 6; since srcRe[i] = i, dstRe shows which source index landed at each position.
    const int N = 8;
    double srcRe[N], srcIm[N], dstRe[N], dstIm[N];
    int table[N];
    for (int i = 0; i < N; ++i) {
        srcRe[i] = i;
        srcIm[i] = -i;
    }
    ReArrangeInput(srcRe, srcIm, dstRe, dstIm, table, N);
    const int expected[N] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int i = 0; i < N; ++i) {
        EXPECT_EQ(table[i], expected[i]);
        EXPECT_EQ(dstRe[i], expected[i]);
        EXPECT_EQ(dstIm[i], -expected[i]);
    }

    // every size: the table is i with its log2N bits reversed
    for (int n : powersOfTwo(16, 4096)) {
        // IsValidFFTSize supplies log2 n as the bit count.
        const int bits = IsValidFFTSize(n);
        std::vector<double> re(n), im(n), oRe(n), oIm(n);
        std::vector<int> t(n);
        std::iota(re.begin(), re.end(), 0.0);
        ReArrangeInput(re.data(), im.data(), oRe.data(), oIm.data(), t.data(), n);
        for (int i = 0; i < n; ++i) {
            int r = 0;
            // Builds i reversed in `bits` bits, e.g. n = 16, i = 1 gives 8 and i = 6 (0110) gives
            // 6.
            for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
            ASSERT_EQ(t[i], r) << "n=" << n << " i=" << i;
            ASSERT_EQ(oRe[i], r);
        }
    }
}

TEST(FFT, BuildingBlocksLeaveLengthsWithoutATableAlone)
{
    // lengths that are no power of two (and, for the twiddles and stages, none from 8 up) are
    // refused without a write, instead of indexing outside the caller's arrays
    for (int N : {0, -8, 4, 6, 12}) {
        // The 7.0 fill and the -1 table make any write by the three calls visible.
        std::vector<double> a(16, 7.0), b(16, 7.0), c(16, 7.0), d(16, 7.0);
        std::vector<int> t(16, -1);
        FillTwiddleArray(a.data(), b.data(), N, FORWARD);
        Transform(a.data(), b.data(), c.data(), d.data(), a.data(), b.data(), N);
        // N = 4 is a power of two, so ReArrangeInput is left out for it; only the twiddle and
        // stage routines must refuse it.
        if (N != 4)
            ReArrangeInput(a.data(), b.data(), c.data(), d.data(), t.data(), N);
        for (const auto* v : {&a, &b, &c, &d}) EXPECT_EQ(*v, std::vector<double>(16, 7.0)) << "N=" << N;
        EXPECT_EQ(t, std::vector<int>(16, -1)) << "N=" << N;
    }
}

// ---- transforms ----

TEST(FFT, ConstantAndImpulse)
{
    for (int N : powersOfTwo(8, 65536)) {
        SCOPED_TRACE("N=" + std::to_string(N));
        // x = 1: forward gives X[0] = 1 and zeros, inverse gives the ones back
        std::vector<double> re(N, 1.0), im(N, 0.0);
        FFT(re.data(), im.data(), N, FORWARD);
        EXPECT_NEAR(re[0], 1.0, 1e-13);
        double rest = 0.0;
        for (int k = 1; k < N; ++k) rest = std::max({rest, std::fabs(re[k]), std::fabs(im[k])});
        EXPECT_LT(rest, 1e-13);
        EXPECT_NEAR(im[0], 0.0, 1e-13);
        FFT(re.data(), im.data(), N, INVERSE);
        EXPECT_LT(maxAbsDiff(re, std::vector<double>(N, 1.0)), 1e-12);
        EXPECT_LT(maxAbsDiff(im, std::vector<double>(N, 0.0)), 1e-12);

        // unit impulse at 0: 1/N in every bin
        std::vector<double> ire(N, 0.0), iim(N, 0.0);
        ire[0] = 1.0;
        FFT(ire.data(), iim.data(), N, FORWARD);
        // An impulse at 0 gives 1/N in every bin, held to a much tighter bound than the constant
        // case.
        EXPECT_LT(maxAbsDiff(ire, std::vector<double>(N, 1.0 / N)), 1e-16);
        EXPECT_LT(maxAbsDiff(iim, std::vector<double>(N, 0.0)), 1e-16);
    }
}

TEST(FFT, MatchesTheDirectTransformOnRandomInput)
{
    for (int N : powersOfTwo(8, 4096)) {
        for (TTransFormType type : {FORWARD, INVERSE}) {
            SCOPED_TRACE("N=" + std::to_string(N) + " type=" + std::to_string(type));
            // The seeds depend on N, so each size is tested on its own data.
            std::vector<double> re = RandomValues(N, 10 + N), im = RandomValues(N, 20 + N);
            std::vector<double> dre = re, dim = im;
            FFT(re.data(), im.data(), N, type);
            DFT(dre.data(), dim.data(), N, type);
            // forward results are scaled by 1/N, inverse ones are not
            const double scale = type == FORWARD ? 1.0 : N;
            const double tol = 1e-14 * scale * std::log2(N);
            EXPECT_LT(maxAbsDiff(re, dre), tol);
            EXPECT_LT(maxAbsDiff(im, dim), tol);
        }
    }
}

// The stages as plain radix-2 ping-pong passes, one butterfly at a time.
void plainTransform(std::vector<double>& re, std::vector<double>& im, TTransFormType type)
{
    // Uses the module's twiddles and bit-reversed copy, then runs log2 N passes that ping-pong
    // between two buffers, then applies the forward 1/N scale.
    const int N = static_cast<int>(re.size());
    std::vector<double> twRe(N / 2), twIm(N / 2), inRe(N), inIm(N), outRe(N), outIm(N);
    std::vector<int> table(N);
    FillTwiddleArray(twRe.data(), twIm.data(), N, type);
    ReArrangeInput(re.data(), im.data(), inRe.data(), inIm.data(), table.data(), N);
    // c is the half-width of a butterfly group and doubles each pass; n = count / 2 is the twiddle
    // stride. For N = 8: pass c = 1 uses index 0, c = 2 uses 0 and 2, and c = 4 uses 0..3.
    for (int c = 1, count = N; count > 1; c *= 2, count /= 2) {
        const int n = count / 2;
        for (int d = 0; d < N; d += 2 * c) {
            for (int j = 0; j < c; ++j) {
                const double a = twRe[j * n], b = twIm[j * n];
                const double p = inRe[d + c + j], q = inIm[d + c + j];
                // Complex product of the twiddle (a, b) and the lower input (p, q).
                const double tr = a * p - b * q, ti = a * q + b * p;
                outRe[d + j] = inRe[d + j] + tr;
                outIm[d + j] = inIm[d + j] + ti;
                outRe[d + c + j] = inRe[d + j] - tr;
                outIm[d + c + j] = inIm[d + j] - ti;
            }
        }
        // After the swap the newest results are in inRe/inIm, so after the last pass the transform
        // is read from the in buffers.
        std::swap(inRe, outRe);
        std::swap(inIm, outIm);
    }
    const double s = type == FORWARD ? 1.0 / N : 1.0;
    for (int i = 0; i < N; ++i) {
        re[i] = inRe[i] * s;
        im[i] = inIm[i] * s;
    }
}

TEST(FFT, SameResultsAsPlainRadix2Stages)
{
    // The stages are taken two per pass, but every butterfly is the same: equal to the last bit.
    for (int N : powersOfTwo(8, 65536)) {
        for (TTransFormType type : {FORWARD, INVERSE}) {
            std::vector<double> re = RandomValues(N, 30 + N), im = RandomValues(N, 40 + N);
            std::vector<double> pre = re, pim = im;
            FFT(re.data(), im.data(), N, type);
            plainTransform(pre, pim, type);
            // Exact equality means any change in the order or grouping of floating-point steps in
            // a butterfly, or in when the scale is applied, fails even if the mathematics is
            // unchanged.
            ASSERT_EQ(re, pre) << "N=" << N << " type=" << type;
            ASSERT_EQ(im, pim) << "N=" << N << " type=" << type;
        }
    }
}

TEST(FFT, ForwardThenInverseReturnsTheInput)
{
    // The loop runs up to 1048576, the largest valid size, with a fixed absolute bound.
    for (int N : powersOfTwo(8, 1048576)) {
        SCOPED_TRACE("N=" + std::to_string(N));
        const std::vector<double> re0 = RandomValues(N, 3), im0 = RandomValues(N, 4);
        std::vector<double> re = re0, im = im0;
        FFT(re.data(), im.data(), N, FORWARD);
        FFT(re.data(), im.data(), N, INVERSE);
        EXPECT_LT(maxAbsDiff(re, re0), 1e-13);
        EXPECT_LT(maxAbsDiff(im, im0), 1e-13);
    }
}

TEST(FFT, WorksOnArraysWithoutVectorAlignment)
{
    // The caller's arrays may start anywhere; offset them by one double from a fresh allocation.
    const int N = 256;
    // One extra element lets the data start one double past the allocation's start.
    std::vector<double> bufRe(N + 1), bufIm(N + 1);
    const std::vector<double> re0 = RandomValues(N, 5), im0 = RandomValues(N, 6);
    std::copy(re0.begin(), re0.end(), bufRe.begin() + 1);
    std::copy(im0.begin(), im0.end(), bufIm.begin() + 1);
    std::vector<double> dre = re0, dim = im0;
    FFT(bufRe.data() + 1, bufIm.data() + 1, N, FORWARD);
    // Type 0 is the forward transform here, matching the forward FFT call above.
    DFT(dre.data(), dim.data(), N, 0);
    EXPECT_LT(maxAbsDiff(std::vector<double>(bufRe.begin() + 1, bufRe.end()), dre), 1e-14);
    EXPECT_LT(maxAbsDiff(std::vector<double>(bufIm.begin() + 1, bufIm.end()), dim), 1e-14);
}

// ---- reference routines ----

TEST(DFT, OddLengthsAndInvalidType)
{
    // any N >= 1: compare with the defining sum for N = 1, 3, 5, 7
    for (int N : {1, 3, 5, 7}) {
        std::vector<double> re = RandomValues(N, N), im = RandomValues(N, N + 1);
        const std::vector<double> re0 = re, im0 = im;
        DFT(re.data(), im.data(), N, 0);
        for (int k = 0; k < N; ++k) {
            double sr = 0.0, si = 0.0;
            for (int n = 0; n < N; ++n) {
                // The negative exponent and the division by N below give the forward, 1/N-scaled
                // definition used by DFT for any length, odd ones included.
                const double a = -2 * kPi * k * n / N;
                sr += re0[n] * std::cos(a) - im0[n] * std::sin(a);
                si += re0[n] * std::sin(a) + im0[n] * std::cos(a);
            }
            EXPECT_NEAR(re[k], sr / N, 1e-14);
            EXPECT_NEAR(im[k], si / N, 1e-14);
        }
    }
    double re[8] = {1, 2, 3, 4, 5, 6, 7, 8}, im[8] = {};
    // With type 2 the call is expected to raise std::bad_alloc before re is changed.
    EXPECT_THROW(DFT(re, im, 8, 2), std::bad_alloc);
    EXPECT_EQ(re[0], 1.0);
}

TEST(DFT, RealSignalSpectrum)
{
    // RealSigDFT must match a complex DFT of the same samples with a zero imaginary part,
    // including at N = 10, which is no power of two.
    for (int N : {4, 8, 10, 16, 64}) {
        std::vector<double> x = RandomValues(N, 7 * N);
        std::vector<double> re(N, 0.0), im(N, 0.0), dre = x, dim(N, 0.0);
        RealSigDFT(x.data(), re.data(), im.data(), N);
        DFT(dre.data(), dim.data(), N, 0);
        EXPECT_LT(maxAbsDiff(re, dre), 1e-14) << "N=" << N;
        EXPECT_LT(maxAbsDiff(im, dim), 1e-14) << "N=" << N;
    }
    // odd N: bin (N + 1) / 2 is left alone
    const int N = 7;
    std::vector<double> x = RandomValues(N, 9);
    // The 42.0 fill shows which bins are written: for N = 7, bin 4 keeps it while bin 5 does not.
    std::vector<double> re(N, 42.0), im(N, 42.0);
    RealSigDFT(x.data(), re.data(), im.data(), N);
    EXPECT_EQ(re[4], 42.0);
    EXPECT_EQ(im[4], 42.0);
    EXPECT_NE(re[5], 42.0);
}

TEST(DFT, SingleFrequencyAndGoertzel)
{
    // Empty input: Goertzel returns a 1e-12 floor and SingleFreqDFT returns 0.
    EXPECT_EQ(Goertzel(nullptr, 0, 0.25), 1e-12);
    EXPECT_EQ(SingleFreqDFT(nullptr, 0, 0.25), 0.0);

    struct Case {
        int N;
        int bin;
    };
    for (const Case c : {Case{8, 1}, Case{64, 5}, Case{256, 31}, Case{1000, 100}}) {
        std::vector<double> x(c.N);
        for (int n = 0; n < c.N; ++n) x[n] = std::cos(2 * kPi * c.bin * n / c.N);
        // For example N = 64, bin 5 gives f = 10/64 = 0.15625; a unit cosine exactly on a bin
        // yields N/2, e.g. 4 for N = 8, with a bound that scales with N.
        const double f = 2.0 * c.bin / c.N;  // fraction of half the sample rate
        EXPECT_NEAR(SingleFreqDFT(x.data(), c.N, f), c.N / 2.0, 1e-9 * c.N) << "N=" << c.N;
        EXPECT_NEAR(Goertzel(x.data(), c.N, f), c.N / 2.0, 1e-9 * c.N) << "N=" << c.N;
    }
    // an all-zero input has no power
    std::vector<double> zeros(16, 0.0);
    // All-zero samples hit the same 1e-12 floor as empty input.
    EXPECT_EQ(Goertzel(zeros.data(), 16, 0.5), 1e-12);
}

TEST(DFT, Bessel)
{
    EXPECT_EQ(Bessel(0.0), 1.0);
    EXPECT_NEAR(Bessel(1.0), 1.2660658777520082, 1e-15);
    EXPECT_NEAR(Bessel(2.0), 2.2795853023360673, 1e-12);  // ten terms of the series
    // The series uses only even powers, so negative arguments give identical results.
    EXPECT_EQ(Bessel(-2.0), Bessel(2.0));
}

// ---- windows ----

TEST(WindowData, NoWindowLeavesTheDataAlone)
{
    for (int N : {0, 1, 5, 8}) {
        // The vector is at least one long, so N = 0 still passes a real buffer; wtNone must change
        // nothing even with unity gain set.
        std::vector<double> d = RandomValues(std::max(N, 1), 11);
        const std::vector<double> d0 = d;
        WindowData(d.data(), N, wtNone, 0.3, 2.0, true);
        EXPECT_EQ(d, d0);
    }
}

TEST(WindowData, NegativeLengthIsEmpty)
{
    std::vector<double> d(4, 3.0);
    for (int N : {-1, -2, -5, -1000}) {
        // A negative length is treated as empty for a valid kind, but an invalid kind still
        // throws, so the kind is checked before the length.
        EXPECT_NO_THROW(WindowData(d.data(), N, wtHann, 0.5, 1.0, true));
        EXPECT_THROW(WindowData(d.data(), N, wtInvalid, 0.5, 1.0, true), std::invalid_argument);
    }
    EXPECT_EQ(d, std::vector<double>(4, 3.0));
}

TEST(WindowData, InvalidKindsThrowWithTheirText)
{
    // 0, values from 15 up and negatives are all refused with the same message, and the data is
    // left untouched.
    for (int kind : {0, 15, 16, 100, -1}) {
        std::vector<double> d(8, 1.0);
        try {
            WindowData(d.data(), 8, static_cast<TWindowType>(kind), 0.0, 1.0, false);
            FAIL() << "kind " << kind;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Incorrect window type in WindowFFTData");
        }
        EXPECT_EQ(d, std::vector<double>(8, 1.0));
    }
}

TEST(WindowData, HannTaperOfEight)
{
    std::vector<double> d(8, 1.0);
    WindowData(d.data(), 8, wtHann, 0.0, 0.0, false);
    for (int k = 1; k <= 4; ++k) {
        // With no flat part the Hann taper spans g = N + 1 = 9, so even the end samples are
        // nonzero: d[0] = 0.5 - 0.5 cos(2 pi / 9).
        const double w = 0.5 - 0.5 * std::cos(2 * kPi * k / 9);
        EXPECT_NEAR(d[k - 1], w, 1e-15);
        EXPECT_NEAR(d[8 - k], w, 1e-15);
    }
}

TEST(WindowData, FullFlatTopGivesOnesExceptKaiserAndFlatTop)
{
    for (int kind = 3; kind <= 14; ++kind) {
        if (kind == wtFlatTop)
            continue;
        for (int N : {7, 8}) {
            std::vector<double> d(N, 1.0);
            WindowData(d.data(), N, static_cast<TWindowType>(kind), 1.0, 2.0, false);
            EXPECT_EQ(d, std::vector<double>(N, 1.0)) << "kind " << kind << " N=" << N;
        }
    }
    // Kaiser and flat top ignore the flat fraction
    for (TWindowType kind : {wtKaiser, wtFlatTop}) {
        std::vector<double> a(16, 1.0), b(16, 1.0);
        WindowData(a.data(), 16, kind, 1.0, 3.0, false);
        WindowData(b.data(), 16, kind, 0.0, 3.0, false);
        EXPECT_EQ(a, b);
        // a[0] below 0.5 shows that the taper was still applied with a flat fraction of 1.
        EXPECT_LT(a[0], 0.5);
    }
}

TEST(WindowData, FlatPartAndTaperLengths)
{
    // flatFraction 0.5 of 16: 8 flat samples in the middle, a 4-sample Hann taper on each side
    std::vector<double> d(16, 2.0);
    WindowData(d.data(), 16, wtHann, 0.5, 0.0, false);
    for (int i = 4; i < 12; ++i) EXPECT_EQ(d[i], 2.0);
    for (int k = 1; k <= 4; ++k) {
        // The taper length is 16 - 8 = 8, so g = 9 and each side sample k is scaled by the Hann
        // value at 2 pi k / 9.
        EXPECT_NEAR(d[k - 1], 2.0 * (0.5 - 0.5 * std::cos(2 * kPi * k / 9)), 1e-15);
        EXPECT_EQ(d[16 - k], d[k - 1]);
    }
    // an odd flat length is made even: 0.25 of 12 = 3 -> 4 flat, taper 8
    std::vector<double> t(12, 1.0);
    WindowData(t.data(), 12, wtTrapezoid, 0.25, 0.0, false);
    // The taper length is 12 - 4 = 8, so the trapezoid ramps k / 4 for k = 1..4 on each side:
    // 0.25, 0.5, 0.75, 1.0.
    const double expected[12] = {0.25, 0.5, 0.75, 1.0, 1, 1, 1, 1, 1.0, 0.75, 0.5, 0.25};
    for (int i = 0; i < 12; ++i) EXPECT_DOUBLE_EQ(t[i], expected[i]) << i;
}

TEST(WindowData, OddLengthCentreOfKaiserAndFlatTop)
{
    struct Case {
        TWindowType kind;
        double centre;
    };
    for (const Case c : {Case{wtKaiser, 1.0}, Case{wtFlatTop, 4.62703790583384}}) {
        std::vector<double> d(9, 1.0);
        WindowData(d.data(), 9, c.kind, 0.0, 4.0, false);
        // At the centre of an odd length t = 0, so Kaiser gives I0(beta) / I0(beta) = 1; the flat
        // top is held to its own fixed centre value.
        EXPECT_NEAR(d[4], c.centre, 1e-13);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(d[i], d[8 - i]);
    }
}

TEST(WindowData, TaperFormulas)
{
    // N = 8, no flat part: L = 8, g = 9, theta_k = 2 pi k / 9, t_k = (2k - 9) / 9
    const double beta = 2.0;  // an integer exponent keeps the sinc power real where the sinc is negative
    struct Case {
        TWindowType kind;
        double (*formula)(int k, double theta, double t);
    };
    // Each formula gives left-side sample k = 1..4 of an 8-long window with shape 2; for example
    // Kaiser at k = 1 has t = -7/9 and evaluates Bessel(2 sqrt(1 - 49/81)) / Bessel(2).
    const Case cases[] = {
        {wtKaiser, [](int, double, double t) { return Bessel(2.0 * std::sqrt(1 - t * t)) / Bessel(2.0); }},
        {wtSincPower,
         [](int, double, double t) {
             const double u = kPi * t;
             return std::pow(std::sin(kPi * u) / (kPi * u), 2.0);
         }},
        {wtHann, [](int, double th, double) { return 0.5 - 0.5 * std::cos(th); }},
        {wtHamming, [](int, double th, double) { return 0.54 - 0.46 * std::cos(th); }},
        {wtBlackman, [](int, double th, double) { return 0.42 - 0.5 * std::cos(th) + 0.08 * std::cos(2 * th); }},
        {wtFlatTop,
         [](int, double th, double) {
             return 1 - 1.93293488969227 * std::cos(th) + 1.28349769674027 * std::cos(2 * th) -
                    0.38130801681619 * std::cos(3 * th) + 0.02929730258511 * std::cos(4 * th);
         }},
        {wtBlackmanHarris,
         [](int, double th, double) {
             return 0.35875 - 0.48829 * std::cos(th) + 0.14128 * std::cos(2 * th) - 0.01168 * std::cos(3 * th);
         }},
        {wtCosineSum4,
         [](int, double th, double) {
             return 0.3535819 - 0.4891775 * std::cos(th) + 0.1365995 * std::cos(2 * th) - 0.0106411 * std::cos(3 * th);
         }},
        {wtNuttall,
         [](int, double th, double) {
             return 0.355768 - 0.487396 * std::cos(th) + 0.144232 * std::cos(2 * th) - 0.012604 * std::cos(3 * th);
         }},
        {wtCosineSum4B,
         [](int, double th, double) {
             return 0.402 - 0.498 * std::cos(th) + 0.098 * std::cos(2 * th) + 0.001 * std::cos(3 * th);
         }},
        {wtTrapezoid, [](int k, double, double) { return k / 4.0; }},
        {wtGauss, [](int, double, double t) { return std::exp(-(2.7183 * t) * (2.7183 * t)); }},
        {wtSinePower, [](int k, double, double) { return std::pow(std::sin(kPi * k / 9), 2.0); }},
    };
    for (const Case& c : cases) {
        std::vector<double> d(8, 1.0);
        WindowData(d.data(), 8, c.kind, 0.0, beta, false);
        for (int k = 1; k <= 4; ++k) {
            // k = 4 gives theta = 8 pi / 9 and t = -1/9, the samples nearest the centre.
            const double expected = c.formula(k, 2 * kPi * k / 9, (2.0 * k - 9) / 9);
            EXPECT_NEAR(d[k - 1], expected, 1e-12) << "kind " << c.kind << " k=" << k;
            EXPECT_EQ(d[8 - k], d[k - 1]) << "kind " << c.kind;
        }
    }
}

TEST(WindowData, UnityGainMakesTheMeanOne)
{
    // Kinds 2..14 on 64 ones with a 0.2 flat part must be rescaled so that the mean comes out as
    // 1.
    for (int kind = 2; kind <= 14; ++kind) {
        std::vector<double> d(64, 1.0);
        WindowData(d.data(), 64, static_cast<TWindowType>(kind), 0.2, 2.0, true);
        const double mean = std::accumulate(d.begin(), d.end(), 0.0) / d.size();
        EXPECT_NEAR(mean, 1.0, 1e-12) << "kind " << kind;
    }
}

TEST(WindowData, ShapeIsClampedToZeroToTen)
{
    std::vector<double> a(32, 1.0), b(32, 1.0), c(32, 1.0), e(32, 1.0);
    // A shape of 25 is clamped to 10, so a must equal b exactly.
    WindowData(a.data(), 32, wtKaiser, 0.0, 25.0, false);
    WindowData(b.data(), 32, wtKaiser, 0.0, 10.0, false);
    WindowData(c.data(), 32, wtSinePower, 0.0, -3.0, false);
    EXPECT_EQ(a, b);
    EXPECT_EQ(c, std::vector<double>(32, 1.0));  // exponent 0
    WindowData(e.data(), 32, wtKaiser, 0.0, -1.0, false);
    EXPECT_EQ(e, std::vector<double>(32, 1.0));  // I0(0) / I0(0)
}

}  // namespace
