/*
 * Checks ConvolutionFFT against direct sums computed here, for every power-of-two length from 8 to
 * 4096 and both kernel widths. Forward must equal the unscaled DFT, with the outputs laid out in
 * the permuted order that FrequencyAt reports. KernelSpectrum and KernelSpectrumFromNatural must
 * give the same stored spectrum. Convolve, given two real signals as the real and imaginary parts,
 * must return their two circular convolutions with a real kernel. Bad lengths and oversized
 * kernels must throw, and ForLength must hand back one shared processor per length.
 */
#include "dsp/ConvolutionFFT.h"

#include <cmath>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Signals.h"

namespace {

constexpr double kPi = 3.141592653589793;

using test_support::RandomValues;

// Both kernel widths: the widest the processor offers and the two-lane baseline.
struct Case {
    // Transform length; cases() gives only powers of two here.
    int n;
    // True asks for the widest kernels the processor has, false for the two-lane baseline.
    bool wide;
};

std::vector<Case> cases()
{
    std::vector<Case> c;
    // Powers of two from 8 to 4096, each taken with both widths, so ten lengths give twenty cases.
    for (int n = 8; n <= 4096; n *= 2) {
        c.push_back({n, true});
        c.push_back({n, false});
    }
    return c;
}

TEST(ConvolutionFFTTest, ForwardIsTheUnscaledDftInItsStorageOrder)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(testing::Message() << c.n << (c.wide ? " wide" : " narrow"));
        const ConvolutionFFT f(c.n, c.wide);
        std::vector<double> re = RandomValues(c.n, 1), im = RandomValues(c.n, 2);
        const std::vector<double> re0 = re, im0 = im;
        f.Forward(re.data(), im.data());

        std::vector<bool> seen(c.n, false);
        // Each storage position must map to a distinct frequency in [0, n), so the positions form
        // a permutation of the frequencies.
        for (int p = 0; p < c.n; ++p) {
            const int k = f.FrequencyAt(p);
            ASSERT_GE(k, 0);
            ASSERT_LT(k, c.n);
            ASSERT_FALSE(seen[k]) << "frequency " << k << " twice";
            seen[k] = true;
            double sr = 0, si = 0;
            for (int t = 0; t < c.n; ++t) {
                // Reducing k*t modulo n before scaling keeps the angle within one turn, so cos and
                // sin stay accurate at n = 4096.
                const double a = -2 * kPi * static_cast<double>((static_cast<long long>(k) * t) % c.n) / c.n;
                sr += re0[t] * std::cos(a) - im0[t] * std::sin(a);
                si += re0[t] * std::sin(a) + im0[t] * std::cos(a);
            }
            // The tolerance grows with n because the direct sum adds n rounding errors.
            ASSERT_NEAR(re[p], sr, 1e-11 * c.n) << "position " << p << ", frequency " << k;
            ASSERT_NEAR(im[p], si, 1e-11 * c.n) << "position " << p << ", frequency " << k;
        }
    }
}

// Two real signals in one transform come out as their two circular convolutions with a real kernel,
// whichever way the kernel spectrum was given.
TEST(ConvolutionFFTTest, ConvolvesTwoRealSignalsAtOnce)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(testing::Message() << c.n << (c.wide ? " wide" : " narrow"));
        const ConvolutionFFT f(c.n, c.wide);
        // A kernel of n/2+1 taps; for n = 8 that is 5 taps.
        const int nh = c.n / 2 + 1;
        const std::vector<double> h = RandomValues(nh, 3);
        const std::vector<double> a = RandomValues(c.n, 4), b = RandomValues(c.n, 5);

        std::vector<double> hr(c.n), hi(c.n);
        f.KernelSpectrum(h.data(), nh, hr.data(), hi.data());

        // the same spectrum from natural order, unscaled
        std::vector<double> nr(c.n, 0.0), ni(c.n, 0.0);
        for (int k = 0; k < c.n; ++k) {
            for (int t = 0; t < nh; ++t) {
                const double w = -2 * kPi * static_cast<double>((static_cast<long long>(k) * t) % c.n) / c.n;
                nr[k] += h[t] * std::cos(w);
                ni[k] += h[t] * std::sin(w);
            }
        }
        std::vector<double> gr(c.n), gi(c.n);
        f.KernelSpectrumFromNatural(nr.data(), ni.data(), gr.data(), gi.data());
        for (int p = 0; p < c.n; ++p) {
            ASSERT_NEAR(gr[p], hr[p], 1e-13 * nh) << p;
            ASSERT_NEAR(gi[p], hi[p], 1e-13 * nh) << p;
        }

        // a goes in as the real part and b as the imaginary part; with a real kernel the two
        // results come out separated the same way.
        std::vector<double> re = a, im = b;
        f.Convolve(re.data(), im.data(), hr.data(), hi.data());
        for (int j = 0; j < c.n; ++j) {
            double ya = 0, yb = 0;
            for (int m = 0; m < nh; ++m) {
                // Adding n before the modulo wraps negative indices, e.g. j = 0, m = 2, n = 8
                // reads a[6].
                ya += h[m] * a[(j - m + c.n) % c.n];
                yb += h[m] * b[(j - m + c.n) % c.n];
            }
            ASSERT_NEAR(re[j], ya, 1e-12 * nh) << j;
            ASSERT_NEAR(im[j], yb, 1e-12 * nh) << j;
        }
    }
}

TEST(ConvolutionFFTTest, RefusesLengthsThatAreNoPowerOfTwoInRange)
{
    // 4 is a power of two but is still refused, as is 2097152 (2^21); 12 and 1000 are not powers
    // of two, and 0 and -8 are not positive.
    for (int n : {0, 4, 12, -8, 1000, 2097152}) EXPECT_THROW(ConvolutionFFT f(n), std::invalid_argument) << n;
    EXPECT_EQ(ConvolutionFFT::ForLength(1024)->Size(), 1024);
    // Two calls for the same length return the same pointer, so the processor is shared, not
    // rebuilt.
    EXPECT_EQ(ConvolutionFFT::ForLength(1024), ConvolutionFFT::ForLength(1024));
    const std::vector<double> h(17, 1.0);
    std::vector<double> hr(16), hi(16);
    // 17 taps for a length-16 transform are refused.
    EXPECT_THROW(ConvolutionFFT(16).KernelSpectrum(h.data(), 17, hr.data(), hi.data()), std::invalid_argument);
}

}  // namespace
