#pragma once
// Filter choice tables: a list position (0 = first item, -1 = nothing selected) to the value the
// filters use. Every function accepts any position and never fails.

// Low-pass cut-off in Hz (0 = off).
double get_LPF_Value(int position);
// High-pass cut-off in Hz (0 = off).
double get_HPF_Value(int position);
// Band-stop centre in Hz (0 = off).
double get_BSF_Value(int position);
// Band-stop width in Hz; positions outside the list, 0 included, give 2.0.
double get_BSFWidth_Value(int position);
// Moving-average length in samples (0 = no smoothing).
int get_MoveAve_Value(int position);

// Whether a low-pass / high-pass pair is acceptable at this rate: a high-pass above the low-pass is
// refused, and so is a low-pass above half the rate (exactly half passes).
bool chkFiltValue(double lpf, double hpf, double sampleRate);
