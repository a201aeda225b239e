#pragma once
// Zero-phase FIR filtering of whole channels: each stage designs its kernel and applies it by
// overlap-add FFT convolution to the channel extended at both ends by odd reflection, with the
// kernel's delay taken out. FiltFunc::FIRInit / FiltFunc::FIRFilt (dsp/FiltFunc.h) are the entry.
//
// Odd reflection about the end samples, E = min(nx, nh) - 1 samples at each end (here x = 1 4 2 7 5,
// E = 2): constants and straight lines run on unchanged.
//
//   front: 2*x[0]-x[2]  2*x[0]-x[1] | x[0] ... x[nx-1] | 2*x[nx-1]-x[nx-2]  2*x[nx-1]-x[nx-3]
//          0            -2          | 1  4  2  7  5    | 3                  8
//
// The output is y[j] = sum over m of kernel[m] * xe[j + (nh - 1)/2 - m], xe the extended signal and
// zeros beyond it, for j = 0 .. nx - 1.
#include <vector>

// x band-filtered: high-pass at LFreq and low-pass at HFreq (0 = that edge is missing).
std::vector<double> FilterData(std::vector<double> x, double SFreq, double LFreq, double HFreq);

// x band-stopped around centre; the stop band is centre/200 wide, each transition width/2.
std::vector<double> NotchFilter(std::vector<double> x, double SFreq, double centre, double width);

// x filtered by an odd-length kernel, aligned with x and of x's length. The transforms carry two
// segments at a time (dsp/ConvolutionFFT.h) at a length of their own choosing, and runs of segments
// may go to worker threads; the result is the same whatever the number of threads.
// An empty x with a kernel of two taps or more, or an empty kernel, throws std::length_error.
std::vector<double> OverlapAddFilter(std::vector<double> x, std::vector<double> kernel);

// The overlap-add over x extended by edgeLength reflected samples at each end. The FFT length is the
// length of the kernel spectrum (unscaled transform of the zero-extended kernel of nh taps, in natural
// order); a length that is no power of two from 8 to 1,048,576 throws
// std::invalid_argument("Invalid FFT type or size.").
std::vector<double> OneDimensionOverLapFilter(std::vector<double> x, const std::vector<double>& spectrumRe,
                                              const std::vector<double>& spectrumIm, int nh, int edgeLength);

// The transform length OverlapAddFilter uses for nx samples and a kernel of nh taps: a power of two
// of at least 2 nh - 1. 0 when it transforms nothing (nh < 2 or nx < 1) or no transform holds the
// kernel (2 nh - 1 > 1,048,576). Each transform carries two segments of length - nh + 1 samples.
int ConvolutionLength(long long nx, long long nh);

// Threads of the overlap-add: n > 0 uses up to n (the caller's own included); 0, the start value,
// as many as the processor has and the work is worth. For tests and benchmarks.
void SetOverlapAddThreads(int threads);

// The segment circularly convolved with the kernel whose unscaled spectrum is given, by one forward and
// one inverse FFT (dsp/FFT.h). A single-segment routine: the overlap-add does not go through it.
std::vector<double> FFTMultiplyRepeated(const std::vector<double>& spectrumRe, const std::vector<double>& spectrumIm,
                                        std::vector<double> segment);

// Smallest power of two >= n (1 for n <= 1).
int NextFastLen(int n);

// The sizes of the classic overlap-add for nx samples and a kernel of nh >= 2 taps, its FFT length by
// the cost rule below (one complex transform per segment). OverlapAddFilter keeps the edge length and
// delay shift but takes its transform length from ConvolutionLength, since it carries two segments
// per transform.
struct OverlapAddSizes {
    long long edgeLength;      // min(nx, nh) - 1 samples reflected at each end
    long long extendedLength;  // nx + 2 * edgeLength
    long long minFFTLength;    // 2 * nh - 1
    long long fftLength;       // by the cost rule
    long long segmentLength;   // fftLength - nh + 1
    long long segments;
    long long delayShift;  // (nh - 1) / 2 + edgeLength
};
OverlapAddSizes GetOverlapAddSizes(long long nx, long long nh);

// The truncated cost of the FFT length 2^exponent for an extended signal and a kernel of nh taps.
long long OverlapAddCost(long long extendedLength, long long nh, int exponent);
