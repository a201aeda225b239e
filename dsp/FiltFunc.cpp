#include "dsp/FiltFunc.h"

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;
// The ten-digit constant of the Butterworth design, deliberately not the full-precision sqrt(2).
constexpr double kR = 1.414213562;

// One step of a stage. s is the stage's memory, c the channel. The parenthesisation is the one the
// results are defined by; keep it. Doubling is exact, so 2*(x1 - c1*y1) is computed as
// 2*x1 - (2*c1)*y1, which gives the same bits (short of subnormal values) with one operation less
// on the y[n-1] path.
inline double lowPassStep(double (&s)[4][FiltFunc::kChannels], int c, double x, double c0, double c1, double c2)
{
    const double x1 = s[0][c], x2 = s[1][c], y1 = s[2][c], y2 = s[3][c];
    const double y = (((x - c2 * y2) + x2) + (2.0 * x1 - (2.0 * c1) * y1)) / c0;
    s[1][c] = x1;
    s[0][c] = x;
    s[3][c] = y1;
    s[2][c] = y;
    return y;
}

inline double highPassStep(double (&s)[4][FiltFunc::kChannels], int c, double x, double d0, double d1, double d2)
{
    const double x1 = s[0][c], x2 = s[1][c], y1 = s[2][c], y2 = s[3][c];
    const double y = (((x - d2 * y2) + x2) - (2.0 * x1 - (2.0 * d1) * y1)) / d0;
    s[1][c] = x1;
    s[0][c] = x;
    s[3][c] = y1;
    s[2][c] = y;
    return y;
}

inline double notchStep(double (&s)[4][FiltFunc::kChannels], int c, double x, double gain, double a1, double a2,
                        double b1)
{
    const double x1 = s[0][c], x2 = s[1][c], y1 = s[2][c], y2 = s[3][c];
    const double y = gain * ((b1 * x1 + x) + x2) + (a1 * y1 + a2 * y2);
    s[1][c] = x1;
    s[0][c] = x;
    s[3][c] = y1;
    s[2][c] = y;
    return y;
}

inline bool hasMemory(int channel) { return channel >= 0 && channel < FiltFunc::kChannels; }

}  // namespace

FiltFunc::FiltFunc()
    : iirLpf(0),
      iirHpf(0),
      iirSampleRate(1000.0),
      iirBsf(0),
      iirBsfWidth(1.0),
      iirReady(false),
      lpfOn(false),
      hpfOn(false),
      bsfOn(false)
{
}

FiltFunc::~FiltFunc() = default;

void FiltFunc::IIRInit(double lpf, double hpf, double bsf, double bsfWidth, double sampleRate)
{
    iirReady = false;
    lpfOn = false;
    hpfOn = false;
    iirLpf = lpf;
    iirHpf = hpf;
    iirSampleRate = sampleRate;
    iirBsf = bsf;
    iirBsfWidth = bsfWidth;

    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < kChannels; ++c) {
            lpfState[r][c] = 0;
            hpfState[r][c] = 0;
            bsfState[r][c] = 0;
        }
    }

    // Butterworth 1/(s^2 + r s + 1), bilinear transform with the cut-off pre-warped.
    if (lpf > 0.1) {
        const double k = std::tan((lpf / sampleRate) * kPi);
        warpK = k;
        warpK2 = k * k;
        invK = 1.0 / k;
        invK2 = 1.0 / (k * k);
        lpfC2 = (invK2 - kR * invK) + 1.0;
        lpfC0 = (kR * invK + invK2) + 1.0;
        lpfC1 = 1.0 - invK2;
        lpfOn = true;
    }

    // Butterworth s^2/(s^2 + r s + 1) by the same transform.
    if (hpf > 0.01) {
        const double k = std::tan((hpf * kPi) / sampleRate);
        warpK = k;
        warpK2 = k * k;
        hpfD2 = (warpK2 - kR * k) + 1.0;
        hpfD0 = (kR * k + warpK2) + 1.0;
        hpfD1 = 1.0 - warpK2;
        hpfOn = true;
    }

    // Notch: zeros on the unit circle at the centre, poles just inside, unit gain at 0 Hz.
    if (bsf > 0) {
        const double t = 1.0 / sampleRate;
        const double b = bsfWidth;
        bsfA1 = 2.0 * std::exp(-kPi * b * t) * std::cos(2.0 * kPi * bsf * t);
        bsfA2 = -std::exp(-2.0 * kPi * b * t);
        bsfB1 = -2.0 * std::cos(2.0 * kPi * bsf * t);
        bsfGain = ((1.0 - bsfA1) - bsfA2) / (bsfB1 + 2.0);
        bsfOn = true;
    } else {
        bsfOn = false;
    }

    iirReady = true;
}

void FiltFunc::IIRFilt(double* in, double* out, int count)
{
    for (int i = 0; i < count; ++i) {
        double v = in[i];  // read before out[i] is written: in and out may alias
        if (i < kChannels) {
            if (lpfOn)
                v = lowPassStep(lpfState, i, v, lpfC0, lpfC1, lpfC2);
            if (hpfOn)
                v = highPassStep(hpfState, i, v, hpfD0, hpfD1, hpfD2);
            if (bsfOn)
                v = notchStep(bsfState, i, v, bsfGain, bsfA1, bsfA2, bsfB1);
        }
        out[i] = v;
    }
}

double FiltFunc::butterworth_2(int channel, double x)
{
    if (!lpfOn || !hasMemory(channel))
        return x;
    return lowPassStep(lpfState, channel, x, lpfC0, lpfC1, lpfC2);
}

double FiltFunc::butterworthHPF_2(int channel, double x)
{
    if (!hpfOn || !hasMemory(channel))
        return x;
    return highPassStep(hpfState, channel, x, hpfD0, hpfD1, hpfD2);
}

double FiltFunc::bandstop(int channel, double x)
{
    if (!bsfOn || !hasMemory(channel))
        return x;
    return notchStep(bsfState, channel, x, bsfGain, bsfA1, bsfA2, bsfB1);
}
