/*
 * Turns list positions into filter settings: the low-pass, high-pass and moving-average lists read
 * their table at position minus one, and the band-stop lists are fixed cases.
 */
#include "dsp/FilterValue.h"

namespace {

// Position p of a list is entry p - 1 of its table; position 0 is the list's "none" item.
constexpr double kLpf[] = {100, 50, 40, 30, 13, 8, 4, 0.5};
constexpr double kHpf[] = {12.5, 7.5, 3.5, 1.5, 0.5, 0.1};
constexpr int kMoveAve[] = {2, 4, 6, 8, 10};

template <typename T, int N>
T lookup(const T (&table)[N], int position)
{
    // Widened so that INT_MIN minus one cannot overflow; position 0 gives -1 and so 0, and
    // position 3 of kLpf gives 40.
    const long long i = static_cast<long long>(position) - 1;
    return (i >= 0 && i < N) ? table[i] : T(0);
}

}  // namespace

double get_LPF_Value(int position) { return lookup(kLpf, position); }

double get_HPF_Value(int position) { return lookup(kHpf, position); }

double get_BSF_Value(int position)
{
    if (position == 2)
        return 60.0;
    if (position == 1)
        return 50.0;
    return 0.0;
}

double get_BSFWidth_Value(int position)
{
    if (position == 2)
        return 10.0;
    if (position == 1)
        return 6.0;
    return 2.0;
}

int get_MoveAve_Value(int position) { return lookup(kMoveAve, position); }

bool chkFiltValue(double lpf, double hpf, double sampleRate)
{
    // A zero cut-off means that stage is off, so only two active cut-offs are compared; lpf 0 with
    // hpf 12.5 passes at any positive rate.
    if (lpf != 0 && hpf != 0 && hpf > lpf)
        return false;
    return lpf <= 0.5 * sampleRate;
}
