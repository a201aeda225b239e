// The FFT's baseline kernels, built here a second time with FFT_FORCE_BASELINE inside their own
// namespace, against the library's FFT, which takes the AVX2 kernels where the processor has them.
// Both must give the same bits; on a processor without AVX2 both are the baseline.

#include "dsp/FFT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/Signals.h"

// The routines that take an enumeration are renamed: argument-dependent lookup would otherwise find
// the library's ones too.
namespace fft_baseline {
#define FFT_FORCE_BASELINE 1
#define FFT baseFFT
#define FillTwiddleArray baseFillTwiddleArray
#define WindowData baseWindowData
#include "dsp/FFT.cpp"
#undef WindowData
#undef FillTwiddleArray
#undef FFT
#undef FFT_FORCE_BASELINE
}  // namespace fft_baseline

namespace {

using test_support::RandomValues;

TEST(FFTBaseline, TwiddlesEqualTheDispatchedOnes)
{
    for (int N = 8; N <= 1048576; N *= 2) {
        for (TTransFormType type : {FORWARD, INVERSE}) {
            std::vector<double> aRe(N / 2, 9.0), aIm(N / 2, 9.0), bRe(N / 2, 7.0), bIm(N / 2, 7.0);
            FillTwiddleArray(aRe.data(), aIm.data(), N, type);
            fft_baseline::baseFillTwiddleArray(bRe.data(), bIm.data(), N, type);
            ASSERT_EQ(aRe, bRe) << "N=" << N << " type=" << type;
            ASSERT_EQ(aIm, bIm) << "N=" << N << " type=" << type;
        }
    }
}

TEST(FFTBaseline, TransformsEqualTheDispatchedOnes)
{
    for (int N = 8; N <= 1048576; N *= 2) {
        for (TTransFormType type : {FORWARD, INVERSE}) {
            std::vector<double> re = RandomValues(N, 50 + N), im = RandomValues(N, 60 + N);
            std::vector<double> bre = re, bim = im;
            FFT(re.data(), im.data(), N, type);
            fft_baseline::baseFFT(bre.data(), bim.data(), N, type);
            ASSERT_EQ(re, bre) << "N=" << N << " type=" << type;
            ASSERT_EQ(im, bim) << "N=" << N << " type=" << type;
        }
    }
}

TEST(FFTBaseline, RefusesWhatTheLibraryRefuses)
{
    double re[16] = {1}, im[16] = {2};
    EXPECT_THROW(fft_baseline::baseFFT(re, im, 12, FORWARD), std::invalid_argument);
    EXPECT_THROW(fft_baseline::baseFFT(re, im, 16, static_cast<TTransFormType>(2)), std::invalid_argument);
    EXPECT_EQ(re[0], 1.0);
    EXPECT_EQ(im[0], 2.0);
}

}  // namespace
