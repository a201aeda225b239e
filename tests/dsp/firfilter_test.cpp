#include "dsp/FFT.h"
#include "dsp/FiltFunc.h"
#include "dsp/FirDesign.h"
#include "dsp/FirFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Signals.h"

namespace {

constexpr double kPi = 3.141592653589793;

using test_support::DirectSum;

// Compares y with the direct sum at every position, or at a spread of positions when that would be
// too slow; the tolerance is relative to the signal's scale.
void expectDirectSum(const std::vector<double>& x, const std::vector<double>& kernel, const std::vector<double>& y)
{
    ASSERT_EQ(y.size(), x.size());
    const long long nx = static_cast<long long>(x.size());
    const long long step = std::max(1LL, nx * static_cast<long long>(kernel.size()) / 30000000LL);
    const double tol = 1e-9 * std::max(1.0, test_support::FilterScale(x, kernel));
    for (long long j = 0; j < nx; j += (j < 64 || j >= nx - 64) ? 1 : step)
        ASSERT_NEAR(y[j], DirectSum(x, kernel, j), tol) << "position " << j << " of " << nx;
}

std::vector<double> randomSignal(int n, unsigned seed, double offset = 0)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-100, 100);
    std::vector<double> x(n);
    for (double& v : x) v = offset + d(rng);
    return x;
}

TEST(OverlapAddSizesTest, ExamplesOfTheCostRule)
{
    const OverlapAddSizes a = GetOverlapAddSizes(1000, 133);
    EXPECT_EQ(a.edgeLength, 132);
    EXPECT_EQ(a.extendedLength, 1264);
    EXPECT_EQ(a.minFFTLength, 265);
    EXPECT_EQ(OverlapAddCost(1264, 133, 9), 20505);
    EXPECT_EQ(OverlapAddCost(1264, 133, 10), 22579);
    EXPECT_EQ(OverlapAddCost(1264, 133, 11), 24679);
    EXPECT_EQ(a.fftLength, 512);
    EXPECT_EQ(a.segmentLength, 380);
    EXPECT_EQ(a.segments, 4);
    EXPECT_EQ(a.delayShift, 198);

    // shorter than one transform can hold: one segment of 2^17
    const OverlapAddSizes b = GetOverlapAddSizes(7501, 33001);
    EXPECT_EQ(b.edgeLength, 7500);
    EXPECT_EQ(b.extendedLength, 22501);
    EXPECT_EQ(b.minFFTLength, 66001);
    EXPECT_EQ(b.fftLength, 131072);
    EXPECT_EQ(b.segments, 1);

    const OverlapAddSizes c = GetOverlapAddSizes(3600000, 1651);
    EXPECT_EQ(c.fftLength, 16384);
    EXPECT_LT(OverlapAddCost(c.extendedLength, 1651, 14), OverlapAddCost(c.extendedLength, 1651, 13));
    EXPECT_LT(OverlapAddCost(c.extendedLength, 1651, 14), OverlapAddCost(c.extendedLength, 1651, 15));

    // long channels at 1000 Hz
    struct Case {
        long long nx, nh, fft;
    };
    const Case cases[] = {{1000000, 133, 1024},     {3600000, 133, 1024},     {1000000, 1651, 16384},
                          {1000000, 33001, 131072}, {3600000, 33001, 131072}, {3600000, 6601, 32768}};
    for (const Case& k : cases) EXPECT_EQ(GetOverlapAddSizes(k.nx, k.nh).fftLength, k.fft) << k.nx << " " << k.nh;
}

TEST(OverlapAddSizesTest, NextFastLen)
{
    const int cases[][2] = {{1, 1}, {5, 8}, {1024, 1024}, {1025, 2048}, {0, 1}, {-7, 1}, {1 << 30, 1 << 30}};
    for (const auto& c : cases) EXPECT_EQ(NextFastLen(c[0]), c[1]) << c[0];
}

TEST(FFTMultiplyRepeatedTest, IsTheCircularConvolution)
{
    const std::vector<double> kernel = {0.5, -1.25, 2.0, 0.75, -0.5};
    const std::vector<double> seg = randomSignal(16, 3);
    std::vector<double> re(16, 0.0), im(16, 0.0);
    for (size_t k = 0; k < kernel.size(); ++k) re[k] = kernel[k];
    // the unscaled spectrum of the kernel, by the direct sum
    std::vector<double> hr(16), hi(16);
    for (int k = 0; k < 16; ++k) {
        for (int n = 0; n < 16; ++n) {
            hr[k] += re[n] * std::cos(2 * kPi * k * n / 16);
            hi[k] -= re[n] * std::sin(2 * kPi * k * n / 16);
        }
    }
    const std::vector<double> p = FFTMultiplyRepeated(hr, hi, seg);
    ASSERT_EQ(p.size(), 16u);
    for (int j = 0; j < 16; ++j) {
        double expect = 0;
        for (int m = 0; m < 5; ++m) expect += kernel[m] * seg[(j - m + 16) % 16];
        EXPECT_NEAR(p[j], expect, 1e-12);
    }
}

// The overlap-add is the direct sum over the reflected signal, for short and long channels and for
// kernels from 3 to 6,601 taps.
TEST(OverlapAddFilterTest, MatchesTheDirectSum)
{
    const std::vector<double> lowpass = CreateFilter(1000, 0, 100, 0);      // 133 taps
    const std::vector<double> bandpass = CreateFilter(1000, 12.5, 100, 0);  // 1,057 taps
    const std::vector<double> wide = CreateFilter(1000, 0.5, 30, 0);        // 6,601 taps
    const std::vector<double> random5 = randomSignal(5, 99);
    const std::vector<double> random3 = {0.25, 0.5, 0.25};

    struct Case {
        const std::vector<double>* kernel;
        int nx;
    };
    const Case cases[] = {
        {&random3, 1},     {&random3, 2},      {&random3, 3},   {&random3, 10},   {&random5, 4},    {&random5, 7},
        {&random5, 1000},  {&lowpass, 1},      {&lowpass, 2},   {&lowpass, 3},    {&lowpass, 132},  {&lowpass, 133},
        {&lowpass, 134},   {&lowpass, 379},    {&lowpass, 380}, {&lowpass, 1000}, {&lowpass, 4567}, {&bandpass, 100},
        {&bandpass, 1057}, {&bandpass, 20000}, {&wide, 7},      {&wide, 3000},    {&wide, 6601},    {&wide, 40000},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kernel->size() << " taps, " << c.nx << " samples");
        const std::vector<double> x = randomSignal(c.nx, seed++, 40.0);
        const std::vector<double> y = OverlapAddFilter(x, *c.kernel);
        expectDirectSum(x, *c.kernel, y);
    }
}

// The thread count is forced through SetOverlapAddThreads; every count must give the bits of one
// thread, on channels from one segment to dozens and with meetings of runs at every kind of place.
class OverlapAddThreadsTest : public testing::Test {
protected:
    void TearDown() override { SetOverlapAddThreads(0); }

    static bool sameBits(const std::vector<double>& a, const std::vector<double>& b)
    {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
    }
};

TEST_F(OverlapAddThreadsTest, EveryThreadCountGivesTheBitsOfOneThread)
{
    const std::vector<double> lowpass = CreateFilter(1000, 0, 100, 0);      // 133 taps
    const std::vector<double> bandpass = CreateFilter(1000, 12.5, 100, 0);  // 1,057 taps
    const std::vector<double> wide = CreateFilter(1000, 0.5, 30, 0);        // 6,601 taps
    struct Case {
        const std::vector<double>* kernel;
        int nx;
    };
    const Case cases[] = {
        {&lowpass, 1},     {&lowpass, 700},     {&lowpass, 1785}, {&lowpass, 50000}, {&lowpass, 50001},
        {&bandpass, 3000}, {&bandpass, 123457}, {&wide, 5000},    {&wide, 90000},    {&wide, 300001},
    };
    const int threadCounts[] = {2, 3, 8};
    unsigned seed = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kernel->size() << " taps, " << c.nx << " samples, transform length "
                                        << ConvolutionLength(c.nx, static_cast<long long>(c.kernel->size())));
        const std::vector<double> x = randomSignal(c.nx, seed++, -30.0);
        SetOverlapAddThreads(1);
        const std::vector<double> one = OverlapAddFilter(x, *c.kernel);
        expectDirectSum(x, *c.kernel, one);
        for (int t : threadCounts) {
            SCOPED_TRACE(testing::Message() << t << " threads");
            SetOverlapAddThreads(t);
            EXPECT_TRUE(sameBits(OverlapAddFilter(x, *c.kernel), one));
        }
    }
}

TEST_F(OverlapAddThreadsTest, BandFilterAndBandStopGiveTheSameBitsOnAnyThreadCount)
{
    const std::vector<double> x = randomSignal(200000, 9, 120.0);
    FiltFunc f;
    f.FIRInit(30, 0.5, 50, 2, 1000);
    SetOverlapAddThreads(1);
    const std::vector<double> one = f.FIRFilt(x);
    ASSERT_EQ(one.size(), x.size());
    for (int t : {2, 3, 8, 0}) {
        SCOPED_TRACE(testing::Message() << t << " threads");
        SetOverlapAddThreads(t);
        EXPECT_TRUE(sameBits(f.FIRFilt(x), one));
    }
}

TEST(OverlapAddFilterTest, TransformLengthHoldsTwoKernelsAndGrowsWithTheChannel)
{
    EXPECT_EQ(ConvolutionLength(3600000, 6601), 32768);
    EXPECT_EQ(ConvolutionLength(3600000, 133), 1024);
    EXPECT_EQ(ConvolutionLength(1, 133), 512);  // one sample still needs room for the kernel twice
    EXPECT_EQ(ConvolutionLength(0, 133), 0);
    EXPECT_EQ(ConvolutionLength(1000, 1), 0);
    EXPECT_EQ(ConvolutionLength(1000, 524289), 0);  // no transform holds it
    EXPECT_EQ(ConvolutionLength(1000, 524288), 1048576);
    for (long long nh : {2LL, 3LL, 133LL, 1651LL, 6601LL, 33001LL}) {
        for (long long nx : {1LL, 1000LL, 100000LL, 3600000LL}) {
            const long long n = ConvolutionLength(nx, nh);
            EXPECT_GE(n, 2 * nh - 1) << nx << " " << nh;
            EXPECT_EQ(n & (n - 1), 0) << nx << " " << nh;
        }
    }
}

// A spectrum given directly may be so short that its segments are shorter than the kernel: then
// more than two segments add at one position, still as the direct sum.
TEST(OverlapAddFilterTest, SegmentsShorterThanTheKernel)
{
    const std::vector<double> kernel = randomSignal(11, 12);
    const int n = 16;  // segments of 6 samples, overlaps of 10
    std::vector<double> re(n, 0.0), im(n, 0.0);
    for (int k = 0; k < 11; ++k) re[k] = kernel[k] * n;
    FFT(re.data(), im.data(), n, FORWARD);
    for (int nx : {11, 12, 40, 333}) {
        SCOPED_TRACE(nx);
        const std::vector<double> x = randomSignal(nx, 13 + nx, 5.0);
        expectDirectSum(x, kernel, OneDimensionOverLapFilter(x, re, im, 11, 10));
    }
}

TEST(OverlapAddFilterTest, ShortChannels)
{
    const std::vector<double> kernel = CreateFilter(1000, 0, 100, 0);
    // one sample: that sample times the centre tap
    const std::vector<double> one = OverlapAddFilter({7.5}, kernel);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_NEAR(one[0], 7.5 * kernel[66], 1e-12);

    // two samples: one reflected sample at each end, zeros beyond
    const std::vector<double> x = {3.0, -1.0};
    const std::vector<double> two = OverlapAddFilter(x, kernel);
    ASSERT_EQ(two.size(), 2u);
    const double front = 2 * 3.0 - (-1.0), back = 2 * -1.0 - 3.0;
    EXPECT_NEAR(two[0], kernel[67] * front + kernel[66] * 3.0 + kernel[65] * -1.0 + kernel[64] * back, 1e-12);
    EXPECT_NEAR(two[1], kernel[68] * front + kernel[67] * 3.0 + kernel[66] * -1.0 + kernel[65] * back, 1e-12);

    // a one-tap kernel scales, and an empty channel stays empty with it
    EXPECT_EQ(OverlapAddFilter({1.0, -2.0}, {0.5}), (std::vector<double>{0.5, -1.0}));
    EXPECT_TRUE(OverlapAddFilter({}, {1.0}).empty());
    // with a longer kernel the reflection of an empty channel cannot be built
    EXPECT_THROW(OverlapAddFilter({}, kernel), std::length_error);
    EXPECT_THROW(OverlapAddFilter({1.0}, {}), std::length_error);
}

TEST(OverlapAddFilterTest, MalformedArgumentsAreRefused)
{
    const std::vector<double> re(16, 1.0), im(16, 0.0);
    const std::vector<double> x = randomSignal(10, 5);
    EXPECT_THROW(OneDimensionOverLapFilter(x, re, im, 5, -1), std::length_error);
    EXPECT_THROW(OneDimensionOverLapFilter(x, re, im, 5, 10), std::out_of_range);
    EXPECT_THROW(OneDimensionOverLapFilter(x, re, im, 17, 4), std::invalid_argument);
    EXPECT_THROW(OneDimensionOverLapFilter(x, re, std::vector<double>(8), 5, 4), std::invalid_argument);
    EXPECT_THROW(FFTMultiplyRepeated(std::vector<double>(8), std::vector<double>(8), std::vector<double>(16)),
                 std::invalid_argument);
    EXPECT_THROW(FFTMultiplyRepeated(re, im, std::vector<double>(12)), std::invalid_argument);
    // a kernel no transform can hold twice, and a spectrum of no transform length
    EXPECT_THROW(OverlapAddFilter(x, std::vector<double>(524289, 0.0)), std::invalid_argument);
    EXPECT_THROW(OneDimensionOverLapFilter(x, std::vector<double>(12), std::vector<double>(12), 5, 4),
                 std::invalid_argument);
}

// What each stage does to signals whose result is known.
TEST(FirFiltTest, ConstantsLinesAndSpikes)
{
    struct Case {
        double lpf, hpf, bsf;
        double constantGain;
    };
    const Case cases[] = {
        {100, 0, 0, 1.0}, {30, 0.5, 0, 0.0}, {0, 0.5, 0, 0.0}, {0, 12.5, 0, 0.0}, {0, 0, 50, 1.0}, {40, 0, 60, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lpf << " " << c.hpf << " " << c.bsf);
        FiltFunc f;
        f.FIRInit(c.lpf, c.hpf, c.bsf, 2, 1000);
        const std::vector<double> y = f.FIRFilt(std::vector<double>(8000, 250.0));
        ASSERT_EQ(y.size(), 8000u);
        for (size_t j = 0; j < y.size(); ++j)  // right up to both ends
            ASSERT_NEAR(y[j], 250.0 * c.constantGain, 1e-9 * 250.0) << j;
    }

    FiltFunc low;
    low.FIRInit(100, 0, 0, 2, 1000);
    std::vector<double> line(3000);
    for (size_t j = 0; j < line.size(); ++j) line[j] = -40.0 + 0.125 * j;
    const std::vector<double> yl = low.FIRFilt(line);
    for (size_t j = 0; j < line.size(); ++j) ASSERT_NEAR(yl[j], line[j], 1e-9 * 400.0) << j;

    // no delay: a spike in the middle comes out as the kernel centred on it
    const std::vector<double> kernel = CreateFilter(1000, 0, 100, 0);
    std::vector<double> spike(2001, 0.0);
    spike[1000] = 1.0;
    const std::vector<double> ys = low.FIRFilt(spike);
    for (int j = 0; j < 2001; ++j) {
        const int m = j - 1000 + 66;
        const double expect = (m >= 0 && m < 133) ? kernel[m] : 0.0;
        ASSERT_NEAR(ys[j], expect, 1e-12) << j;
    }
}

TEST(FirFiltTest, FrequenciesInAndOutOfTheBand)
{
    auto sine = [](double freq, int n) {
        std::vector<double> x(n);
        for (int i = 0; i < n; ++i) x[i] = 100.0 * std::sin(2 * kPi * freq * i / 1000.0);
        return x;
    };
    auto middlePeak = [](const std::vector<double>& y) {
        double m = 0;
        for (size_t i = y.size() / 4; i < 3 * y.size() / 4; ++i) m = std::max(m, std::fabs(y[i]));
        return m;
    };
    FiltFunc f;
    f.FIRInit(30, 0.5, 50, 2, 1000);
    EXPECT_NEAR(middlePeak(f.FIRFilt(sine(10, 20000))), 100.0, 0.5);
    EXPECT_LT(middlePeak(f.FIRFilt(sine(50, 20000))), 0.1);
    EXPECT_LT(middlePeak(f.FIRFilt(sine(0.05, 20000))), 5.0);

    FiltFunc notch;
    notch.FIRInit(0, 0, 60, 2, 1000);
    EXPECT_LT(middlePeak(notch.FIRFilt(sine(60, 20000))), 1.0);
    EXPECT_NEAR(middlePeak(notch.FIRFilt(sine(20, 20000))), 100.0, 0.5);
}

TEST(FirFiltTest, SettingsAndStages)
{
    const std::vector<double> x = randomSignal(5000, 21, 10.0);

    FiltFunc f;
    f.FIRInit(0, 0, 0, 6, 500);
    EXPECT_EQ(f.firBsfWidth, 12.0);
    EXPECT_EQ(f.firSampleRate, 500.0);
    EXPECT_EQ(f.FIRFilt(x), x);

    // band-stop alone: the band stage is the one-tap kernel 1.0
    f.FIRInit(0, 0, 50, 2, 1000);
    EXPECT_EQ(FilterData(x, 1000, 0, 0), x);
    EXPECT_EQ(f.FIRFilt(x), NotchFilter(x, 1000, 50, 4));

    // band filter, then band-stop on its result
    f.FIRInit(40, 1.5, 60, 6, 1000);
    EXPECT_EQ(f.FIRFilt(x), NotchFilter(FilterData(x, 1000, 1.5, 40), 1000, 60, 12));
    // the IIR half is left alone
    EXPECT_FALSE(f.iirReady);
    EXPECT_FALSE(f.lpfOn);
}

TEST(FirFiltTest, FailuresGiveTheirResults)
{
    const std::vector<double> x = randomSignal(3000, 8);

    struct Case {
        double lpf, hpf, bsf, width, rate;
    };
    // the band filter fails: empty
    const Case failing[] = {
        {100, 0, 0, 2, 200},                                        // low-pass at half the rate
        {100, 0, 50, 2, 200},         {0, 3.5, 0, 2, 1000.0 / 12},  // ThisN > N
        {30, 3.5, 0, 2, 1000.0 / 12}, {0, 0.1, 0, 2, 1000.0 / 240},
    };
    for (const Case& c : failing) {
        SCOPED_TRACE(testing::Message() << c.lpf << " " << c.hpf << " " << c.rate);
        FiltFunc f;
        f.FIRInit(c.lpf, c.hpf, c.bsf, c.width, c.rate);
        EXPECT_TRUE(f.FIRFilt(x).empty());
    }

    // only the band-stop fails: the band-filtered channel
    FiltFunc f;
    f.FIRInit(30, 0, 50, 10, 1000.0 / 12);
    const std::vector<double> y = f.FIRFilt(x);
    EXPECT_EQ(y.size(), x.size());
    EXPECT_EQ(y, FilterData(x, 1000.0 / 12, 0, 30));

    // an empty channel is empty whatever the settings
    const Case settings[] = {
        {0, 0, 0, 2, 1000}, {100, 0, 0, 2, 1000}, {0, 0.5, 0, 2, 1000}, {0, 0, 50, 2, 1000}, {30, 0.5, 60, 10, 1000}};
    for (const Case& c : settings) {
        FiltFunc g;
        g.FIRInit(c.lpf, c.hpf, c.bsf, c.width, c.rate);
        EXPECT_TRUE(g.FIRFilt({}).empty());
    }
}

// The system's filters at 1000 Hz on a longer channel, against the direct sum (at a spread of
// positions for the long kernels).
TEST(FirFiltTest, SystemFiltersMatchTheDirectSum)
{
    struct Case {
        double lpf, hpf, bsf;
        std::vector<double> kernel;
    };
    const Case cases[] = {
        {100, 0, 0, CreateFilter(1000, 0, 100, 0)},
        {0, 0, 50, CreateFilter(1000, 52.125, 47.875, 2)},
        {30, 0.5, 0, CreateFilter(1000, 0.5, 30, 0)},
        {0, 0.1, 0, CreateFilter(1000, 0.1, 0, 0)},
    };
    const std::vector<double> x = randomSignal(60000, 77, 25.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kernel.size());
        FiltFunc f;
        f.FIRInit(c.lpf, c.hpf, c.bsf, 2, 1000);
        expectDirectSum(x, c.kernel, f.FIRFilt(x));
    }
}

}  // namespace
