#include "dsp/FftFunc.h"

#include "dsp/FFT.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// A zero-filled block of n >= 1 doubles from malloc, or null (also for a negative n).
double* allocFrame(int n)
{
    if (n < 1)
        return nullptr;
    return static_cast<double*>(std::calloc(static_cast<size_t>(n), sizeof(double)));
}

}  // namespace

// ---- FftFunc ----

FftFunc::FftFunc() = default;

FftFunc::~FftFunc() = default;

void FftFunc::releaseBuffers()
{
    for (double* p : frameRe) std::free(p);
    for (double* p : frameIm) std::free(p);
    for (double* p : frameCarry) std::free(p);
    frameRe.clear();
    frameIm.clear();
    frameCarry.clear();
}

bool FftFunc::fft_init(int N, int M, double /*sampleRate*/, int channels)
{
    // A run works on its own channels only: drop what an abandoned or failed run left behind.
    releaseBuffers();

    frameSize = N;
    frameOverlap = M;
    fillPos = 0;
    // No frame layout exists for these; the first step would write outside the buffers.
    if (N < 1 || M >= N)
        return false;

    for (int c = 0; c < channels; ++c) {
        double* re = allocFrame(N);
        double* im = allocFrame(N);
        double* carry = (M != 0) ? allocFrame(M) : nullptr;
        if (!re || !im || (M != 0 && !carry)) {
            std::free(re);
            std::free(im);
            std::free(carry);
            releaseBuffers();
            return false;
        }
        frameRe.push_back(re);
        frameIm.push_back(im);
        frameCarry.push_back(carry);
    }
    powerMin = 0.0;
    powerMax = 0.0;
    return true;
}

bool FftFunc::fft_calcs(double* samples, std::vector<fft_result>& out)
{
    const size_t channels = frameRe.size();
    for (size_t c = 0; c < channels; ++c) frameRe[c][fillPos] = samples[c];
    ++fillPos;
    if (fillPos < frameSize)
        return false;

    // Keep the frame's last M samples before the transform overwrites them.
    const int M = frameOverlap;
    if (M > 0) {
        for (size_t c = 0; c < channels; ++c) {
            if (frameCarry[c])
                std::memcpy(frameCarry[c], frameRe[c] + (frameSize - M), sizeof(double) * M);
        }
    }
    fft_calc_exec(out);
    return true;
}

void FftFunc::fft_calc_exec(std::vector<fft_result>& out)
{
    out.clear();
    const int N = frameSize;
    const int half = N / 2;
    try {
        for (size_t c = 0; c < frameRe.size(); ++c) {
            double* re = frameRe[c];
            double* im = frameIm[c];
            FFT(re, im, N, FORWARD);

            fft_result result;
            result.power.resize(half);
            double* power = result.power.data();
            for (int j = 0; j < half; ++j) power[j] = re[j] * re[j] + im[j] * im[j];

            // The range counts as empty while both bounds are exactly 0; the first power sets both.
            double lo = powerMin, hi = powerMax;
            for (int j = 0; j < half; ++j) {
                const double p = power[j];
                if (hi == 0.0 && lo == 0.0) {
                    lo = p;
                    hi = p;
                } else {
                    if (p > hi)
                        hi = p;
                    if (p < lo)
                        lo = p;
                }
            }
            powerMin = lo;
            powerMax = hi;
            out.push_back(std::move(result));
        }
    } catch (...) {
        // Start the next frame all the same, so a caller that goes on never writes past a full one.
        fft_reset();
        throw;
    }
    fft_reset();
}

void FftFunc::fft_calcs_last(std::vector<fft_result>& out) { fft_calc_exec(out); }

void FftFunc::fft_reset()
{
    const int N = frameSize;
    const int M = frameOverlap;
    for (size_t c = 0; c < frameRe.size(); ++c) {
        std::memset(frameRe[c], 0, sizeof(double) * N);
        std::memset(frameIm[c], 0, sizeof(double) * N);
        if (M != 0 && frameCarry[c]) {
            std::memcpy(frameRe[c], frameCarry[c], sizeof(double) * M);
            std::memset(frameCarry[c], 0, sizeof(double) * M);
        }
    }
    fillPos = M;
}

void FftFunc::fft_term() { releaseBuffers(); }

void FftFunc::fft_getPowerRange(double* min, double* max)
{
    *min = powerMin;
    *max = powerMax;
}

// ---- calcWavelet ----

calcWavelet::calcWavelet() = default;

calcWavelet::~calcWavelet() = default;

bool calcWavelet::setFFTInfo(int windowLength_, int overlap, double sampleRate_, int channels)
{
    windowLength = windowLength_;
    overlapLength = overlap;
    sampleRate = sampleRate_;
    channelCount = channels;
    return fft.fft_init(windowLength, overlap, sampleRate, channels);
}

bool calcWavelet::getWaveletResult(double* samples, std::vector<fft_result>& out)
{
    out.clear();
    return fft.fft_calcs(samples, out);
}

void calcWavelet::getLastResult(std::vector<fft_result>& out)
{
    out.clear();
    try {
        fft.fft_calcs_last(out);
    } catch (...) {
        // The run ends here either way; do not keep its buffers until the next one.
        fft.fft_term();
        throw;
    }
    fft.fft_term();
}

void calcWavelet::getPowerRange(double* min, double* max) { fft.fft_getPowerRange(min, max); }

double calcWavelet::getFreqPerIndex() { return sampleRate / windowLength; }

int calcWavelet::getFreqIndex(double f)
{
    const double index = std::ceil(windowLength * f / sampleRate) - 1.0;
    // Also keeps a NaN or an out-of-range value from reaching the integer conversion.
    if (!(index > 0.0))
        return 0;
    if (index >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(index);
}
