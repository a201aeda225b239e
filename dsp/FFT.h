#pragma once
// Radix-2 FFT and a few reference transforms and windows over plain arrays of doubles.
// No routine keeps state between calls; every call allocates and frees its own scratch.

#include <cstdint>

// 0 forward (kernel e^-j2pikn/N, result scaled by 1/N), 1 inverse (e^+j2pikn/N, unscaled).
// Any other value is rejected by FFT.
enum TTransFormType : int32_t {
    FORWARD = 0,
    INVERSE = 1,
};

// Window kinds of WindowData. 0 and 15 and above are invalid, 1 leaves the data alone.
enum TWindowType : int32_t {
    wtInvalid = 0,
    wtNone = 1,
    wtKaiser = 2,
    wtSincPower = 3,  // (sin(pi u)/(pi u))^shape, u = pi t
    wtHann = 4,
    wtHamming = 5,
    wtBlackman = 6,
    wtFlatTop = 7,  // five-term flat top
    wtBlackmanHarris = 8,
    wtCosineSum4 = 9,  // 0.3535819 - 0.4891775 cos + 0.1365995 cos2 - 0.0106411 cos3
    wtNuttall = 10,
    wtCosineSum4B = 11,  // 0.402 - 0.498 cos + 0.098 cos2 + 0.001 cos3
    wtTrapezoid = 12,
    wtGauss = 13,
    wtSinePower = 14,  // sin(pi k / (L + 1))^shape
};

// In-place complex FFT of N points (a power of two from 8 to 1,048,576).
// Throws std::invalid_argument("Invalid FFT type or size.") for a bad N or type and
// std::bad_alloc when its scratch cannot be had; re/im are unchanged in both cases.
void FFT(double* re, double* im, int N, TTransFormType type);

// Smallest valid FFT length >= n, at least 8 and at most 1,048,576.
int RequiredFFTSize(int n);

// log2(N) for a valid FFT length, else 0.
int IsValidFFTSize(int N);

// The N/2 twiddles e^(-/+ j2pik/N), from N/8 - 1 cosine/sine pairs and octant symmetry.
void FillTwiddleArray(double* twRe, double* twIm, int N, TTransFormType type);

// The log2(N) butterfly stages, starting from the bit-reversed input in scratchRe/scratchIm and
// ping-ponging between the two pairs: for odd log2(N) the result lies in re/im, for even in scratch.
void Transform(double* re, double* im, double* scratchRe, double* scratchIm, double* twRe, double* twIm, int N);

// Builds the bit-reversal table of N entries and writes the permuted src into dst.
void ReArrangeInput(double* srcRe, double* srcIm, double* dstRe, double* dstIm, int* table, int N);

// Direct O(N^2) transform in place, type 0 forward (scaled 1/N) or 1 inverse; any N >= 1.
// Throws std::bad_alloc for a failed allocation and for any other type.
void DFT(double* re, double* im, int N, int type);

// Forward spectrum of a real signal x, scaled by 1/N, into re/im (N entries each).
void RealSigDFT(double* x, double* re, double* im, int N);

// |sum x[n] e^(-j n pi f)|, f as a fraction of half the sample rate; 0 for N < 1.
double SingleFreqDFT(double* x, int N, double f);

// The same magnitude by the Goertzel recursion; 1e-12 when the power is not positive.
double Goertzel(double* x, int N, double f);

// Multiplies data in place by a window: rising taper, flat top of ones, mirrored taper.
// flatFraction is the share of the flat top (ignored for Kaiser and flat top), shape the Kaiser
// beta or exponent (clamped to 0..10). Throws std::bad_alloc or
// std::invalid_argument("Incorrect window type in WindowFFTData").
void WindowData(double* data, int N, TWindowType kind, double flatFraction, double shape, bool unityGain);

// Modified Bessel function I0 by a ten-term series.
double Bessel(double x);
