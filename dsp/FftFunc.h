#pragma once
// Framed power spectra: samples of one or more channels are cut into frames of N samples that
// overlap by M; every full frame of every channel is transformed forward and its bin powers kept.

#include <cstdint>
#include <vector>

// Spectrum of one frame of one channel: N/2 bin powers |X[j]|^2 of the 1/N-scaled forward transform
// (no window, mean kept); bin j lies at j * sampleRate / N Hz.
struct fft_result {
    std::vector<double> power;
};

// The framing calculator. Only calcWavelet drives it.
class FftFunc {
public:
    FftFunc();
    // Releases the lists' own storage only; frame buffers are released by fft_term (or the next
    // fft_init).
    ~FftFunc();
    FftFunc(const FftFunc&) = delete;
    FftFunc& operator=(const FftFunc&) = delete;

    // Starts a run: first releases whatever an earlier run left, then gets zero-filled buffers for
    // every channel. False when a buffer cannot be had (a negative overlap never can), or when the
    // lengths admit no frame (N < 1 or M >= N); then no buffer is held. sampleRate is not used.
    bool fft_init(int N, int M, double sampleRate, int channels);
    // One time step: samples holds one value per channel. True when it completed a frame; out then
    // holds one result per channel.
    bool fft_calcs(double* samples, std::vector<fft_result>& out);
    // Transforms the frame in the buffers, appends one result per channel and starts the next frame.
    void fft_calc_exec(std::vector<fft_result>& out);
    // The frame in progress (the carried samples, the samples since, zeros for the rest).
    void fft_calcs_last(std::vector<fft_result>& out);
    // Zeroes the frames and starts the next one with the carried overlap.
    void fft_reset();
    // Releases every channel's buffers and empties the lists.
    void fft_term();
    void fft_getPowerRange(double* min, double* max);

    int32_t frameSize = 0;            // N
    int32_t frameOverlap = 0;         // M
    int32_t fillPos = 0;              // where the next sample goes
    std::vector<double*> frameRe;     // per channel: N samples, then the real parts of the transform
    std::vector<double*> frameIm;     // per channel: N imaginary parts
    std::vector<double*> frameCarry;  // per channel: the M samples carried into the next frame
    double powerMin = 0.0;            // smallest bin power of the run
    double powerMax = 0.0;            // largest bin power of the run

private:
    void releaseBuffers();
};

// The face the viewer and the conversion use: frame settings, sample rate and the calculator.
// Calling order per run: setFFTInfo, getWaveletResult once per time step, getLastResult once.
class calcWavelet {
public:
    calcWavelet();
    ~calcWavelet();
    calcWavelet(const calcWavelet&) = delete;
    calcWavelet& operator=(const calcWavelet&) = delete;

    // False when the frame buffers cannot be had.
    bool setFFTInfo(int windowLength, int overlap, double sampleRate, int channels);
    // samples: one value per channel for one time step. True when a frame was completed; out then
    // holds one result per channel in channel order, else it is empty. Throws what FFT throws.
    bool getWaveletResult(double* samples, std::vector<fft_result>& out);
    // One result per channel for the frame in progress; then every frame buffer is released.
    void getLastResult(std::vector<fft_result>& out);
    // Smallest and largest bin power of the last run (0 and 0 before its first non-zero power).
    void getPowerRange(double* min, double* max);
    // Bin width sampleRate / windowLength in Hz.
    double getFreqPerIndex();
    // The highest bin whose frequency lies strictly below f, 0 when there is none.
    int getFreqIndex(double f);

    int32_t windowLength = 0;
    int32_t overlapLength = 0;
    double sampleRate = 0.0;
    int32_t channelCount = 0;
    FftFunc fft;
};
