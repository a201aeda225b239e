#pragma once
// Signals and a reference filter sum shared by the dsp tests and benchmarks.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace test_support {

// n values spread evenly over [-1, 1), the same for the same seed.
inline std::vector<double> RandomValues(int n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> v(n);
    for (double& x : v) x = dist(gen);
    return v;
}

// x at position t of the extended signal: odd reflection over edge samples at each end, zeros beyond.
inline double ExtendedAt(const std::vector<double>& x, long long edge, long long t)
{
    const long long nx = static_cast<long long>(x.size());
    if (t >= 0 && t < nx)
        return x[t];
    if (t < 0 && t >= -edge)
        return 2 * x[0] - x[-t];
    if (t >= nx && t < nx + edge)
        return 2 * x[nx - 1] - x[2 * nx - 2 - t];
    return 0.0;
}

// The FIR filter's output at j as the direct convolution sum over the extended signal:
// y[j] = sum over m of kernel[m] * xe[j + (nh - 1)/2 - m]
inline double DirectSum(const std::vector<double>& x, const std::vector<double>& kernel, long long j)
{
    const long long nh = static_cast<long long>(kernel.size());
    const long long edge = std::min(static_cast<long long>(x.size()), nh) - 1;
    double y = 0;
    for (long long m = 0; m < nh; ++m) y += kernel[m] * ExtendedAt(x, edge, j + (nh - 1) / 2 - m);
    return y;
}

// The largest the filtered signal can get: max |x| times the sum of |kernel|.
inline double FilterScale(const std::vector<double>& x, const std::vector<double>& kernel)
{
    double mx = 0, sk = 0;
    for (double v : x) mx = std::max(mx, std::fabs(v));
    for (double v : kernel) sk += std::fabs(v);
    return mx * sk;
}

}  // namespace test_support
