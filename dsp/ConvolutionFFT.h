#pragma once
// Complex FFT of one power-of-two length, made for fast circular convolution with a fixed kernel
// (the zero-phase FIR filtering's overlap-add). The forward transform leaves its spectrum in a
// scrambled order and the inverse reads that order back, so neither transform reorders its data;
// a pointwise product does not care about the order as long as the kernel's spectrum is stored the
// same way. Neither transform scales: Inverse(Forward(x)) = n * x.
//
// Two real signals travel in one complex transform: with a real kernel h,
//   Convolve(a + j b) = (a (*) h) + j (b (*) h),
// so the real part carries one segment's convolution and the imaginary part the other's.
//
// An object holds only its twiddle tables and never changes after construction, so one object may be
// used by several threads at once. For a given object every call does the same arithmetic, whichever
// thread runs it.
#include <memory>
#include <vector>

class ConvolutionFFT {
public:
    // n: a power of two from 8 to 1,048,576, else std::invalid_argument("Invalid FFT type or size.").
    // wide = false keeps to the two-lane kernels (x86-64 baseline) even where AVX2 is there; the
    // default takes the widest kernels the processor offers.
    explicit ConvolutionFFT(int n, bool wide = true);

    // One shared object per length (widest kernels), built on first use; thread-safe.
    static std::shared_ptr<const ConvolutionFFT> ForLength(int n);

    int Size() const { return n_; }

    // The unscaled forward transform of re/im, in place, in storage order.
    void Forward(double* re, double* im) const;

    // The frequency index (0 to n - 1) that storage position p holds after Forward.
    int FrequencyAt(int p) const;

    // The kernel spectrum for Convolve, in storage order and scaled by 1/n: from the nh real taps,
    // zero-extended to n (nh <= n), or from an unscaled spectrum in natural frequency order.
    void KernelSpectrum(const double* kernel, int nh, double* hRe, double* hIm) const;
    void KernelSpectrumFromNatural(const double* re, const double* im, double* hRe, double* hIm) const;

    // re/im <- the circular convolution of re + j im with the kernel whose spectrum KernelSpectrum gave.
    void Convolve(double* re, double* im, const double* hRe, const double* hIm) const;

private:
    int n_;
    int log2n_;
    bool wide_;         // four-lane kernels; the last stage then works on blocks of 16 in transposed order
    bool firstRadix2_;  // an odd stage count starts with one radix-2 stage
    // Twiddles: for a leading radix-2 stage n/2 values (re, im); then per radix-4 stage of quarter
    // size q >= 2: w^j, w^2j, w^3j for j < q (re and im of each), w = e^(-j 2 pi / 4q).
    std::vector<double> tw_;
    std::vector<int> stageQ_;      // quarter sizes of the radix-4 stages, from n/4 or n/8 down to 4
    std::vector<size_t> stageAt_;  // offset of each stage's table in tw_
};
