#pragma once
// Linear-phase FIR design by the windowed sinc with a Hamming window. A request becomes a band
// description (edges with a gain of 0 or 1 each); every change of gain becomes a transition piece, a
// windowed-sinc low-pass of its own odd length cut off in the middle of the transition. Requests that
// cannot be designed raise std::invalid_argument with an English text.
#include <vector>

// Kernel for a sampling rate, a lower pass-band edge (high-pass, 0 = none), an upper pass-band edge
// (low-pass, 0 = none) and, for a band-stop (LFreq > HFreq > 0), the transition width.
std::vector<double> CreateFilter(double SFreq, double LFreq, double HFreq, double bandStopWidth);

// Automatic transition widths in Hz.
double GetLTransBandwidth(double LFreq);
double GetHTransBandwidth(double HFreq, double SFreq);

// Kernel length for the narrower of two transition widths.
int GetFilterLength(double lowTransWidth, double highTransWidth, double SFreq);

// Kernel of N taps for a band description with edges in Hz.
std::vector<double> ConstructFirFilter(double SFreq, std::vector<double> edges, std::vector<int> gains, int N);

// Kernel of N taps for a band description with edges as fractions of the Nyquist frequency.
std::vector<double> FirwinDesign(int N, std::vector<double> edges, std::vector<int> gains);

// One transition piece: N (odd) taps of a Hamming-windowed sinc low-pass, unit gain at 0 Hz.
std::vector<double> Firwin(int N, double cutoff);

// Symmetric Hamming window of N points, 0.08 at the ends and 1.0 at the centre.
std::vector<double> GetHammingWindow(int N);

// sin(pi x) / (pi x), 1 at x = 0.
double Sinc(double x);
