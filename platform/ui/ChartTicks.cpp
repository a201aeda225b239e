#include "platform/ui/ChartTicks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr double kMsPerDay = 86400000.0;

void AppendNumber(std::string& out, long long v, int width)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", width, v);
    out += buf;
}

// Length of the run of character c starting at i (case-insensitive).
std::size_t RunLength(const std::string& f, std::size_t i, char c)
{
    std::size_t n = 0;
    while (i + n < f.size() && (f[i + n] | 0x20) == c) ++n;
    return n;
}

// How far a value may lie outside [lo, hi] and still count as on the edge. A fixed part of a step is
// not enough far from 0: a date-time of today divided by one second is about 3.8e9, where one unit in
// the last place is 4.8e-7, so 05:00:00 of a day can come out a unit above its whole second. Date-time
// edges are whole milliseconds, but a page start summed page after page drifts further than the width
// of one value (about 80 us after 31 days of 5-s pages): an edge within half a millisecond of a label
// is that label, one a millisecond off is not. Kept below a quarter step, so that no second value joins
// at an edge where the step is near the resolution.
double EdgeSlack(double lo, double hi, double step, TickScale scale)
{
    const double rounding = 16 * std::numeric_limits<double>::epsilon() * std::max(std::fabs(lo), std::fabs(hi));
    double slack = 1e-7 * step + rounding;
    if (scale == TickScale::DateTime)
        slack = std::max(slack, 0.5 / kMsPerDay);
    return std::min(slack, 0.25 * step);
}

}  // namespace

std::string FormatDateTimeLabel(const std::string& format, double dateTime)
{
    if (!std::isfinite(dateTime))
        return std::string();
    // The time of day rounded to the millisecond; the day's last half millisecond wraps to 0.
    double frac = std::fabs(dateTime - std::trunc(dateTime));
    long long ms = std::llround(frac * kMsPerDay);
    if (ms >= 86400000LL)
        ms = 0;
    const long long hour = ms / 3600000, minute = ms / 60000 % 60, second = ms / 1000 % 60, milli = ms % 1000;
    std::string out;
    for (std::size_t i = 0; i < format.size();) {
        const char c = format[i];
        if (c == '\'' || c == '"') {
            const std::size_t end = format.find(c, i + 1);
            const std::size_t stop = end == std::string::npos ? format.size() : end;
            out.append(format, i + 1, stop - i - 1);
            i = stop == format.size() ? stop : stop + 1;
            continue;
        }
        const char lower = char(c | 0x20);
        if (lower == 'h' || lower == 'n' || lower == 's') {
            const std::size_t n = RunLength(format, i, lower);
            const long long v = lower == 'h' ? hour : lower == 'n' ? minute : second;
            AppendNumber(out, v, n >= 2 ? 2 : 1);
            i += n >= 2 ? 2 : 1;
            continue;
        }
        if (lower == 'z') {
            const std::size_t n = RunLength(format, i, 'z');
            AppendNumber(out, milli, n >= 3 ? 3 : 1);
            i += n >= 3 ? 3 : 1;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

double ChooseLabelStep(double lo, double hi, int lengthPx, int labelExtentPx, double increment, bool dateTime)
{
    if (!(hi > lo) || !std::isfinite(hi - lo))
        return 0.0;
    const double span = hi - lo;
    const double len = lengthPx > 1 ? double(lengthPx) : 1.0;
    const double extent = labelExtentPx > 1 ? double(labelExtentPx) : 1.0;
    // Smallest step whose labels do not overlap.
    double need = span * extent / len;
    if (increment > need)
        need = increment;
    if (!(need > 0.0))
        need = span / 1e6;
    const double tolerance = 1e-9;
    if (dateTime) {
        static const double kSteps[] = {1,      2,      5,       10,      20,      50,      100,    200, 500,  // ms
                                        1e3,    2e3,    5e3,     10e3,    15e3,    30e3,                       // s
                                        60e3,   120e3,  300e3,   600e3,   900e3,   1800e3,                     // min
                                        3600e3, 7200e3, 10800e3, 14400e3, 21600e3, 28800e3, 43200e3};          // h
        for (double ms : kSteps) {
            const double step = ms / kMsPerDay;
            if (step >= need * (1 - tolerance))
                return step;
        }
        if (need <= 1.0)
            return 1.0;  // whole days from here on
    }
    const double mag = std::pow(10.0, std::floor(std::log10(need)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * mag >= need * (1 - tolerance))
            return m * mag;
    }
    return 10.0 * mag;
}

std::vector<double> TickValues(double lo, double hi, double step, TickScale scale, int maxCount)
{
    std::vector<double> out;
    if (!(step > 0.0) || !(hi >= lo) || !std::isfinite(lo) || !std::isfinite(hi))
        return out;
    const double slack = EdgeSlack(lo, hi, step, scale);  // keeps ticks that sit on an edge up to rounding
    const double k0 = std::ceil((lo - slack) / step);
    const double k1 = std::floor((hi + slack) / step);
    if (!(k1 - k0 + 1 <= maxCount))
        return out;
    // Counted in int: far from 0 a double k + 1 may not move.
    const int n = int(k1 - k0);
    // A tick a rounding error outside is drawn on the edge itself, not a pixel beyond it.
    for (int j = 0; j <= n; ++j) out.push_back(std::clamp((k0 + j) * step, lo, hi));
    return out;
}

std::vector<double> MinorTickValues(double lo, double hi, double step, int count, TickScale scale, int maxCount)
{
    std::vector<double> out;
    if (count <= 0 || !(step > 0.0) || !(hi >= lo) || !std::isfinite(lo) || !std::isfinite(hi))
        return out;
    const double slack = EdgeSlack(lo, hi, step, scale);
    const double k0 = std::floor((lo - slack) / step);
    const double k1 = std::ceil((hi + slack) / step);
    if (!((k1 - k0) * count <= maxCount))
        return out;
    const double minor = step / (count + 1);
    const int n = int(k1 - k0);
    for (int i = 0; i < n; ++i) {
        for (int j = 1; j <= count; ++j) {
            const double v = (k0 + i) * step + j * minor;
            if (v >= lo - slack && v <= hi + slack)
                out.push_back(std::clamp(v, lo, hi));
        }
    }
    return out;
}
