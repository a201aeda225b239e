#include "dsp/FftFunc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;

// |X[j]|^2 of the 1/N-scaled DFT of frame, for j < N/2.
std::vector<double> directPowers(const std::vector<double>& frame)
{
    const int N = static_cast<int>(frame.size());
    std::vector<double> p(N / 2);
    for (int j = 0; j < N / 2; ++j) {
        double re = 0.0, im = 0.0;
        for (int n = 0; n < N; ++n) {
            re += frame[n] * std::cos(2 * kPi * j * n / N);
            im -= frame[n] * std::sin(2 * kPi * j * n / N);
        }
        re /= N;
        im /= N;
        p[j] = re * re + im * im;
    }
    return p;
}

void expectPowers(const std::vector<double>& got, const std::vector<double>& expected, const std::string& what)
{
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (size_t j = 0; j < got.size(); ++j)
        EXPECT_NEAR(got[j], expected[j], 1e-12 * (1.0 + expected[j])) << what << " bin " << j;
}

double signal(int step) { return std::sin(0.37 * step) + 0.01 * step; }

// Every test ends its run with getLastResult, so no frame buffer outlives it.
class CalcWaveletTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        EXPECT_TRUE(w.fft.frameRe.empty());
        EXPECT_TRUE(w.fft.frameIm.empty());
        EXPECT_TRUE(w.fft.frameCarry.empty());
    }
    calcWavelet w;
    std::vector<fft_result> out;
};

TEST_F(CalcWaveletTest, FramesCompleteOnTheScheduleAndHoldTheirSamples)
{
    struct Case {
        int N, M;
    };
    const Case cases[] = {{8, 2}, {8, 0}, {16, 15}, {32, 8}, {256, 64}};
    for (const Case c : cases) {
        const std::string what = "N=" + std::to_string(c.N) + " M=" + std::to_string(c.M);
        ASSERT_TRUE(w.setFFTInfo(c.N, c.M, 250.0, 1)) << what;
        const int hop = c.N - c.M;
        const int steps = c.N + 5 * hop + hop - 1;  // six frames, then a part frame
        int frames = 0;
        for (int step = 1; step <= steps; ++step) {
            double x = signal(step);
            const bool done = w.getWaveletResult(&x, out);
            const bool due = step >= c.N && (step - c.N) % hop == 0;
            ASSERT_EQ(done, due) << what << " step " << step;
            if (!done) {
                EXPECT_TRUE(out.empty());
                continue;
            }
            ++frames;
            std::vector<double> frame;
            for (int s = step - c.N + 1; s <= step; ++s) frame.push_back(signal(s));
            ASSERT_EQ(out.size(), 1u);
            expectPowers(out[0].power, directPowers(frame), what + " frame " + std::to_string(frames));
            EXPECT_EQ(w.fft.fillPos, c.M) << what;
        }
        EXPECT_EQ(frames, 6) << what;
        w.getLastResult(out);
    }
}

TEST_F(CalcWaveletTest, EightWithOverlapTwo)
{
    ASSERT_TRUE(w.setFFTInfo(8, 2, 100.0, 1));
    std::vector<int> completedAt;
    std::vector<std::vector<double>> results;
    for (int step = 1; step <= 14; ++step) {
        double x = step;
        if (w.getWaveletResult(&x, out)) {
            completedAt.push_back(step);
            results.push_back(out[0].power);
        }
    }
    EXPECT_EQ(completedAt, (std::vector<int>{8, 14}));
    ASSERT_EQ(results.size(), 2u);
    expectPowers(results[0], directPowers({1, 2, 3, 4, 5, 6, 7, 8}), "first");
    expectPowers(results[1], directPowers({7, 8, 9, 10, 11, 12, 13, 14}), "second");

    // directly after a full frame the last result is the carried 13, 14 followed by zeros
    w.getLastResult(out);
    ASSERT_EQ(out.size(), 1u);
    expectPowers(out[0].power, directPowers({13, 14, 0, 0, 0, 0, 0, 0}), "last");
}

TEST_F(CalcWaveletTest, LastResultOfAPartFrame)
{
    ASSERT_TRUE(w.setFFTInfo(8, 2, 100.0, 1));
    for (int step = 1; step <= 11; ++step) {
        double x = step;
        w.getWaveletResult(&x, out);
    }
    // carried 7, 8, then 9, 10, 11, then zeros
    w.getLastResult(out);
    ASSERT_EQ(out.size(), 1u);
    expectPowers(out[0].power, directPowers({7, 8, 9, 10, 11, 0, 0, 0}), "last");
}

TEST_F(CalcWaveletTest, WithoutOverlapFramesStartAfresh)
{
    ASSERT_TRUE(w.setFFTInfo(8, 0, 100.0, 1));
    for (int step = 1; step <= 16; ++step) {
        double x = step;
        const bool done = w.getWaveletResult(&x, out);
        EXPECT_EQ(done, step % 8 == 0);
        EXPECT_EQ(w.fft.fillPos, step % 8);
    }
    w.getLastResult(out);
    ASSERT_EQ(out.size(), 1u);
    expectPowers(out[0].power, std::vector<double>(4, 0.0), "last of M = 0");
}

TEST_F(CalcWaveletTest, LastResultWithoutAnyStepIsAllZero)
{
    ASSERT_TRUE(w.setFFTInfo(16, 4, 100.0, 3));
    w.getLastResult(out);
    ASSERT_EQ(out.size(), 3u);
    for (const fft_result& r : out) EXPECT_EQ(r.power, std::vector<double>(8, 0.0));
}

TEST_F(CalcWaveletTest, ConstantAndCosine)
{
    const int N = 64;
    struct Case {
        int bin;
        double amplitude;
    };
    // bin 0: a constant c gives c^2 in bin 0; 0 < m < N/2: a cosine of amplitude A gives A^2/4 in bin m
    const Case cases[] = {{0, 3.0}, {0, -2.0}, {1, 2.0}, {5, 10.0}, {31, 0.5}};
    for (const Case c : cases) {
        ASSERT_TRUE(w.setFFTInfo(N, 0, 256.0, 1));
        for (int n = 0; n < N; ++n) {
            double x = c.bin == 0 ? c.amplitude : c.amplitude * std::cos(2 * kPi * c.bin * n / N + 0.3);
            w.getWaveletResult(&x, out);
        }
        ASSERT_EQ(out.size(), 1u);
        const double expected = c.bin == 0 ? c.amplitude * c.amplitude : c.amplitude * c.amplitude / 4;
        for (int j = 0; j < N / 2; ++j)
            EXPECT_NEAR(out[0].power[j], j == c.bin ? expected : 0.0, 1e-12 * (1 + expected))
                << "bin " << c.bin << " j=" << j;
        w.getLastResult(out);
    }
}

TEST_F(CalcWaveletTest, TwoChannelsGiveTwoResultsInChannelOrder)
{
    ASSERT_TRUE(w.setFFTInfo(8, 4, 100.0, 2));
    int frames = 0;
    for (int step = 1; step <= 20; ++step) {
        double x[2] = {1.0, 3.0};
        if (w.getWaveletResult(x, out)) {
            ++frames;
            ASSERT_EQ(out.size(), 2u);
            EXPECT_NEAR(out[0].power[0], 1.0, 1e-12);
            EXPECT_NEAR(out[1].power[0], 9.0, 1e-12);
        }
    }
    EXPECT_EQ(frames, 4);  // steps 8, 12, 16, 20
    w.getLastResult(out);
    EXPECT_EQ(out.size(), 2u);
}

TEST_F(CalcWaveletTest, PowerRangeRule)
{
    double lo = -1, hi = -1;
    ASSERT_TRUE(w.setFFTInfo(8, 0, 100.0, 1));
    w.getPowerRange(&lo, &hi);
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 0.0);

    // a frame of zeros leaves the range empty
    for (int n = 0; n < 8; ++n) {
        double x = 0.0;
        w.getWaveletResult(&x, out);
    }
    w.getPowerRange(&lo, &hi);
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 0.0);

    // a constant 2: bin 0 = 4 sets both bounds, the zero bins after it lower the minimum to 0
    for (int n = 0; n < 8; ++n) {
        double x = 2.0;
        w.getWaveletResult(&x, out);
    }
    w.getPowerRange(&lo, &hi);
    EXPECT_EQ(lo, 0.0);
    EXPECT_NEAR(hi, 4.0, 1e-12);
    w.getLastResult(out);

    // the range outlives the run; a failed set-up keeps it, the next run resets it
    w.getPowerRange(&lo, &hi);
    EXPECT_NEAR(hi, 4.0, 1e-12);
    EXPECT_FALSE(w.setFFTInfo(8, -1, 100.0, 1));
    w.getPowerRange(&lo, &hi);
    EXPECT_NEAR(hi, 4.0, 1e-12);
    ASSERT_TRUE(w.setFFTInfo(8, 0, 100.0, 1));
    w.getPowerRange(&lo, &hi);
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 0.0);

    // a frame whose smallest power is not zero: min and max are its extremes
    for (int n = 0; n < 8; ++n) {
        double x = 1.0 + (n == 0 ? 1.0 : 0.0);  // impulse on a pedestal: every bin non-zero
        w.getWaveletResult(&x, out);
    }
    w.getPowerRange(&lo, &hi);
    double mn = 1e300, mx = 0;
    for (double p : out[0].power) {
        mn = std::min(mn, p);
        mx = std::max(mx, p);
    }
    EXPECT_GT(mn, 0.0);
    EXPECT_EQ(lo, mn);
    EXPECT_EQ(hi, mx);
    w.getLastResult(out);
}

TEST_F(CalcWaveletTest, FrequencyIndex)
{
    ASSERT_TRUE(w.setFFTInfo(256, 64, 1000.0, 1));
    EXPECT_EQ(w.getFreqPerIndex(), 3.90625);
    struct Case {
        double f;
        int index;
    };
    const Case cases[] = {{0.0, 0},    {3.90625, 0}, {4.0, 1},
                          {7.8125, 1}, {7.9, 2},     {500.0, 127},
                          {-10.0, 0},  {1.0, 0},     {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const Case c : cases) EXPECT_EQ(w.getFreqIndex(c.f), c.index) << "f=" << c.f;
    w.getLastResult(out);
}

TEST_F(CalcWaveletTest, RefusedSetUpHoldsNoBuffers)
{
    struct Case {
        int N, M;
    };
    // a negative overlap, an overlap not below the length, no length at all
    const Case cases[] = {{256, -1}, {256, 256}, {8, 9}, {0, 0}, {-8, -16}};
    for (const Case c : cases) {
        EXPECT_FALSE(w.setFFTInfo(c.N, c.M, 250.0, 2)) << c.N << "/" << c.M;
        EXPECT_TRUE(w.fft.frameRe.empty());
        EXPECT_EQ(w.fft.frameSize, c.N);
        EXPECT_EQ(w.fft.frameOverlap, c.M);
        EXPECT_EQ(w.fft.fillPos, 0);
        // a caller that goes on anyway touches nothing
        double x[2] = {1.0, 2.0};
        EXPECT_NO_THROW(w.getWaveletResult(x, out));
    }
}

TEST_F(CalcWaveletTest, ANewRunDropsWhatAnAbandonedRunLeft)
{
    // a run abandoned part-way with three channels, then a one-channel run on the same object
    ASSERT_TRUE(w.setFFTInfo(8, 2, 100.0, 3));
    for (int step = 0; step < 5; ++step) {
        double x[3] = {100.0, 200.0, 300.0};
        w.getWaveletResult(x, out);
    }
    ASSERT_TRUE(w.setFFTInfo(8, 0, 100.0, 1));
    EXPECT_EQ(w.fft.frameRe.size(), 1u);
    EXPECT_EQ(w.fft.frameIm.size(), 1u);
    EXPECT_EQ(w.fft.frameCarry.size(), 1u);
    bool done = false;
    for (int step = 0; step < 8; ++step) {
        double x = 1.0;  // only one value: the run must not read a second channel
        done = w.getWaveletResult(&x, out);
    }
    ASSERT_TRUE(done);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].power[0], 1.0, 1e-12);
    w.getLastResult(out);
}

TEST_F(CalcWaveletTest, InvalidFrameLengthThrowsWhenTheFrameIsTransformed)
{
    ASSERT_TRUE(w.setFFTInfo(12, 0, 100.0, 1));
    for (int step = 1; step < 12; ++step) {
        double x = step;
        EXPECT_FALSE(w.getWaveletResult(&x, out));
    }
    double x = 12;
    try {
        w.getWaveletResult(&x, out);
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Invalid FFT type or size.");
    }
    // a caller that goes on anyway gets the same refusal, never a write past the frame
    for (int step = 0; step < 30; ++step) {
        double y = step;
        if (step % 12 == 11)
            EXPECT_THROW(w.getWaveletResult(&y, out), std::invalid_argument);
        else
            EXPECT_FALSE(w.getWaveletResult(&y, out));
    }
    // the last result fails the same way and still releases the buffers
    EXPECT_THROW(w.getLastResult(out), std::invalid_argument);
}

}  // namespace
