/*
 * Tests the IIR half of FiltFunc, where IIRInit designs up to three second-order stages (low-pass,
 * high-pass, band-stop) from cut-offs, a width and a sample rate, and IIRFilt runs one sample per
 * channel through them in that order. Each stage switches on only when its frequency is strictly
 * above a threshold, and each of the first eight channels keeps its own memory in lpfState,
 * hpfState and bsfState. That memory carries from one IIRFilt call to the next until IIRInit
 * resets it. Results are checked against known gains, against the single-stage steps and against a
 * freshly initialised object.
 */
#include "dsp/FiltFunc.h"
#include "dsp/FilterValue.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr double kPi = 3.141592653589793;

// Runs one signal through channel 0 of the object, one value per call as the viewer does.
std::vector<double> runChannel0(FiltFunc& f, const std::vector<double>& x)
{
    std::vector<double> y(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        double in = x[i];
        f.IIRFilt(&in, &y[i], 1);
    }
    return y;
}

std::vector<double> sine(double freq, double rate, int n, double amplitude = 1.0)
{
    std::vector<double> x(n);
    // Sample i lies at phase 2*pi*freq*i/rate; for example, 50 Hz at 1000 Hz gives 20 samples per
    // period.
    for (int i = 0; i < n; ++i) x[i] = amplitude * std::sin(2 * kPi * freq * i / rate);
    return x;
}

double maxAbs(const std::vector<double>& v, size_t from)
{
    double m = 0;
    for (size_t i = from; i < v.size(); ++i) m = std::max(m, std::fabs(v[i]));
    return m;
}

TEST(FiltFuncIIRTest, StagesOffPassEveryChannelUnchanged)
{
    double in[10], out[10];
    for (int i = 0; i < 10; ++i) in[i] = 1.5 * i - 4.25;

    // A default object is not ready, so IIRFilt copies every channel unchanged.
    FiltFunc fresh;
    EXPECT_FALSE(fresh.iirReady);
    EXPECT_EQ(fresh.iirSampleRate, 1000.0);
    EXPECT_EQ(fresh.iirBsfWidth, 1.0);
    fresh.IIRFilt(in, out, 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], in[i]);

    FiltFunc off;
    // All three frequencies are 0, so every stage stays off, and three calls in a row show that no
    // memory builds up.
    off.IIRInit(0, 0, 0, 6.0, 250.0);
    EXPECT_TRUE(off.iirReady);
    for (int step = 0; step < 3; ++step) {
        off.IIRFilt(in, out, 10);
        for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], in[i]);
    }
}

TEST(FiltFuncIIRTest, ThresholdsAreStrict)
{
    struct Case {
        double lpf, hpf, bsf;
        bool lpfOn, hpfOn, bsfOn;
    };
    const Case cases[] = {
        {0.1, 0, 0, false, false, false},
        {0.5, 0, 0, true, false, false},
        {0, 0.01, 0, false, false, false},
        {0, 0.1, 0, false, true, false},
        {0, 0, 1e-9, false, false, true},
        {-100, -12.5, -50, false, false, false},
        {100, 12.5, 50, true, true, true},
        // the lowest list choices switch their stage on, position 0 leaves it off
        {get_LPF_Value(8), get_HPF_Value(6), get_BSF_Value(0), true, true, false},
        {get_LPF_Value(0), get_HPF_Value(0), get_BSF_Value(1), false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lpf << " " << c.hpf << " " << c.bsf);
        FiltFunc f;
        // The first init turns all three stages on, so the second must clear the flags rather than
        // keep them.
        f.IIRInit(100, 12.5, 50, 2, 1000);  // a second init must switch stages off again
        f.IIRInit(c.lpf, c.hpf, c.bsf, 2, 1000);
        EXPECT_EQ(f.lpfOn, c.lpfOn);
        EXPECT_EQ(f.hpfOn, c.hpfOn);
        EXPECT_EQ(f.bsfOn, c.bsfOn);
        EXPECT_TRUE(f.iirReady);
    }
}

TEST(FiltFuncIIRTest, LowPassCoefficientsUseTheTenDigitConstant)
{
    FiltFunc f;
    f.IIRInit(100, 0, 0, 2, 1000);
    // Square root of 2 cut to ten digits; the inequality at the end of this block shows that the
    // coefficients use it rather than std::sqrt(2.0). For 100 Hz at 1000 Hz, invK is
    // 1/tan(0.1*pi).
    const double r = 1.414213562;
    const double invK = 1.0 / std::tan(0.1 * kPi);
    EXPECT_DOUBLE_EQ(f.invK, invK);
    EXPECT_DOUBLE_EQ(f.lpfC0, (r * invK + invK * invK) + 1.0);
    EXPECT_DOUBLE_EQ(f.lpfC2, (invK * invK - r * invK) + 1.0);
    EXPECT_DOUBLE_EQ(f.lpfC1, 1.0 - invK * invK);
    EXPECT_NE(f.lpfC0, (std::sqrt(2.0) * invK + invK * invK) + 1.0);

    // From rest the first output is x / lpfC0; a second channel starts from rest as well.
    double in[2] = {3.75, -8.0}, out[2];
    // From rest, the first output of each channel is its input divided by lpfC0, and channel 1
    // does not share channel 0's memory.
    f.IIRFilt(in, out, 2);
    EXPECT_EQ(out[0], 3.75 / f.lpfC0);
    EXPECT_EQ(out[1], -8.0 / f.lpfC0);
}

TEST(FiltFuncIIRTest, ConstantThroughEachStage)
{
    struct Case {
        double lpf, hpf, bsf;
        double settlesTo;  // as a multiple of the constant
    };
    const Case cases[] = {
        {100, 0, 0, 1.0}, {0.5, 0, 0, 1.0}, {0, 0, 50, 1.0}, {30, 0, 60, 1.0}, {0, 12.5, 0, 0.0}, {100, 12.5, 50, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lpf << " " << c.hpf << " " << c.bsf);
        FiltFunc f;
        f.IIRInit(c.lpf, c.hpf, c.bsf, 2, 1000);
        // Low-pass and band-stop pass a constant with gain 1, and the high-pass removes it, so
        // every case with hpf settles to 0.
        const std::vector<double> y = runChannel0(f, std::vector<double>(20000, 7.0));
        EXPECT_NEAR(y.back(), 7.0 * c.settlesTo, 1e-6);
    }
}

// Steady-state gain of a sine at the cut-off: -3 dB for both Butterworth stages.
TEST(FiltFuncIIRTest, ButterworthGainAtCutOff)
{
    struct Case {
        double lpf, hpf, freq;
    };
    const Case cases[] = {{100, 0, 100}, {30, 0, 30}, {0, 12.5, 12.5}, {0, 3.5, 3.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.freq);
        FiltFunc f;
        f.IIRInit(c.lpf, c.hpf, 0, 2, 1000);
        const std::vector<double> y = runChannel0(f, sine(c.freq, 1000, 20000));
        // After 10,000 samples the start-up transient is gone, and a unit sine at the cut-off
        // peaks near sqrt(0.5), about 0.7071.
        EXPECT_NEAR(maxAbs(y, 10000), std::sqrt(0.5), 2e-3);
    }
}

TEST(FiltFuncIIRTest, NotchKillsItsFrequencyAndPassesOthers)
{
    FiltFunc f;
    f.IIRInit(0, 0, 50, 2, 1000);
    // An amplitude of 100 makes the transient exceed 1, and by sample 4000 it has died away.
    const std::vector<double> y = runChannel0(f, sine(50, 1000, 5000, 100.0));
    EXPECT_GT(maxAbs(y, 0), 1.0);      // the start-up transient
    EXPECT_LT(maxAbs(y, 4000), 1e-6);  // then nothing of the 50 Hz sine is left

    // Re-initialising returns the memory to rest before the 10 Hz sine, which passes within 1%.
    f.IIRInit(0, 0, 50, 2, 1000);
    const std::vector<double> z = runChannel0(f, sine(10, 1000, 5000, 100.0));
    EXPECT_NEAR(maxAbs(z, 4000), 100.0, 1.0);
}

TEST(FiltFuncIIRTest, ChannelsBeyondEightAreCopied)
{
    FiltFunc f;
    // f and ref share the same design at 500 Hz; ref is driven only through the single-stage
    // steps, so its per-channel memory tracks f's.
    f.IIRInit(30, 1.5, 50, 2, 500);
    FiltFunc ref;
    ref.IIRInit(30, 1.5, 50, 2, 500);

    std::mt19937 rng(7);
    std::uniform_real_distribution<double> d(-100, 100);
    for (int step = 0; step < 50; ++step) {
        double buf[10];
        for (double& v : buf) v = d(rng);
        const std::vector<double> in(buf, buf + 10);
        // The input is copied into in first, so writing in place loses nothing that the checks
        // need.
        f.IIRFilt(buf, buf, 10);  // in place
        EXPECT_EQ(buf[8], in[8]);
        EXPECT_EQ(buf[9], in[9]);
        for (int c = 0; c < 8; ++c) {
            // each channel is the cascade of the three stage steps with its own memory
            const double expect = ref.bandstop(c, ref.butterworthHPF_2(c, ref.butterworth_2(c, in[c])));
            EXPECT_EQ(buf[c], expect);
        }
    }
    // the single-stage steps pass channels without memory and leave nothing behind
    EXPECT_EQ(f.butterworth_2(8, 5.0), 5.0);
    EXPECT_EQ(f.butterworthHPF_2(-1, 5.0), 5.0);
    EXPECT_EQ(f.bandstop(100, 5.0), 5.0);

    double in[1] = {1.0}, out[1] = {42.0};
    // A count of 0 or less writes nothing, so out keeps 42.
    f.IIRFilt(in, out, 0);
    f.IIRFilt(in, out, -3);
    EXPECT_EQ(out[0], 42.0);
}

TEST(FiltFuncIIRTest, StageStepsPassWhenOff)
{
    FiltFunc f;
    // With every stage off, each step returns its input and leaves slot 0 of its memory at zero.
    f.IIRInit(0, 0, 0, 2, 1000);
    EXPECT_EQ(f.butterworth_2(0, 3.0), 3.0);
    EXPECT_EQ(f.butterworthHPF_2(0, 3.0), 3.0);
    EXPECT_EQ(f.bandstop(0, 3.0), 3.0);
    EXPECT_EQ(f.lpfState[0][0], 0.0);
    EXPECT_EQ(f.hpfState[0][0], 0.0);
    EXPECT_EQ(f.bsfState[0][0], 0.0);
}

TEST(FiltFuncIIRTest, StateCarriesUntilTheNextInit)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> d(-50, 50);
    std::vector<double> a(300), b(300);
    for (double& v : a) v = d(rng);
    for (double& v : b) v = d(rng);

    FiltFunc one, two;
    one.IIRInit(40, 0.5, 60, 10, 1000);
    two.IIRInit(40, 0.5, 60, 10, 1000);
    // Two objects with the same init give identical output for the same input.
    EXPECT_EQ(runChannel0(one, a), runChannel0(two, a));

    // b after a on the same index starts from a's end state, not from rest
    const std::vector<double> bAfterA = runChannel0(one, b);
    FiltFunc fresh;
    fresh.IIRInit(40, 0.5, 60, 10, 1000);
    const std::vector<double> bFresh = runChannel0(fresh, b);
    // The first outputs differ because one starts from the end state of a.
    EXPECT_NE(bAfterA.front(), bFresh.front());

    // a new init starts from rest again
    one.IIRInit(40, 0.5, 60, 10, 1000);
    // A new init returns to rest, so the output matches the fresh object bit for bit.
    EXPECT_EQ(runChannel0(one, b), bFresh);
}

TEST(FiltFuncIIRTest, LowPassAtHalfTheRateIsDesigned)
{
    FiltFunc f;
    // 500 Hz is exactly half of 1000 Hz, so invK is 1/tan(0.5*pi), tiny but nonzero; lpfC0 and the
    // output only need to stay finite.
    f.IIRInit(500, 0, 0, 2, 1000);
    EXPECT_TRUE(f.lpfOn);
    EXPECT_TRUE(std::isfinite(f.lpfC0));
    const std::vector<double> y = runChannel0(f, std::vector<double>(2000, 1.0));
    EXPECT_TRUE(std::isfinite(y.back()));
}

}  // namespace
