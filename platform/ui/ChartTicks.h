#pragma once
// Tick and label arithmetic of the chart axes. Qt-free.
#include <string>
#include <vector>

// Time-of-day text of a date-time (days, the fraction is the time of day) in a format of
// h/hh hours, n/nn minutes, s/ss seconds, z/zzz milliseconds; text in '…' or "…" and every other
// character is copied. "hh:nn:ss" of 0.5 + 1/86400 is "12:00:01".
std::string FormatDateTimeLabel(const std::string& format, double dateTime);

// The label step of an axis over [lo, hi] drawn `lengthPx` pixels long, when one label needs
// `labelExtentPx` pixels along the axis: the smallest step of the series 1, 2, 5 × 10^k (for date-times
// the clock steps 1 ms … 500 ms, 1, 2, 5, 10, 15, 30 s, 1, 2, 5, 10, 15, 30 min, 1, 2, 3, 4, 6, 8, 12 h,
// then whole days) that is at least `increment` and leaves room for every label. 0 when hi <= lo.
double ChooseLabelStep(double lo, double hi, int lengthPx, int labelExtentPx, double increment, bool dateTime);

// What the values of an axis are: a scoped type, so that no count passed by position lands in it.
enum class TickScale { Plain, DateTime };

// The multiples of step inside [lo, hi], at most maxCount of them. A multiple within rounding error
// outside an edge counts as inside and is given as that edge: a page that starts on a whole second of
// a date-time far from 0 still gets its first label. On a DateTime scale the edges are taken as whole
// milliseconds, so a multiple less than half a millisecond (and a quarter step) off an edge is on it.
std::vector<double> TickValues(double lo, double hi, double step, TickScale scale = TickScale::Plain,
                               int maxCount = 2000);

// `count` minor ticks between neighbouring major ticks, also before the first and after the last
// major tick as far as they lie inside [lo, hi], with the edges taken as TickValues takes them.
std::vector<double> MinorTickValues(double lo, double hi, double step, int count, TickScale scale = TickScale::Plain,
                                    int maxCount = 20000);
