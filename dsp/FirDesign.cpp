#include "dsp/FirDesign.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kSincGuard = 3.141592653589793e-20;  // used in place of a zero argument
constexpr double kLengthFactor = 3.3;
constexpr double kMinTransition = 2.0;
constexpr double kTransitionFraction = 0.25;

const char* const kErrLowpass = "lowpass frequency %s must be less than Nyquist";
const char* const kErrHighpass = "highpass frequency must be greater than zero'`";
const char* const kErrLFreq = "LFreq must be positive";
const char* const kErrHFreq = "HFreq must be positive";
const char* const kErrCase = "Something is wrong with this code";
const char* const kErrThisN =
    "Invalid Value:ThisN>N. FilterLength must be longer. Maybe the value of LFreq, SFreq, HFreq is not proper.";
const char* const kErrOdd = "Numtaps must be odd";

double minOf(double a, double b) { return a < b ? a : b; }

double maxOf(double a, double b) { return a > b ? a : b; }

// Rounds halves away from zero and takes the result as an int. False for a value that no int holds
// (a zero width gives infinity, a NaN width NaN).
bool roundToInt(double v, int& out)
{
    const double r = std::round(v);
    if (!(r >= static_cast<double>(INT_MIN) && r <= static_cast<double>(INT_MAX)))
        return false;
    out = static_cast<int>(r);
    return true;
}

// Kernel length for a transition width w in Hz. The width goes through single precision first.
int lengthRule(double w, double SFreq)
{
    const double wf = static_cast<double>(static_cast<float>(w));
    int n = 0;
    // A length no int can hold counts as below 1, as an infinite width does.
    if (!roundToInt((kLengthFactor * SFreq) / wf, n) || n < 1)
        n = 1;
    if (n % 2 == 0)
        ++n;
    return n;
}

}  // namespace

double GetLTransBandwidth(double LFreq)
{
    if (LFreq <= 0)
        throw std::invalid_argument(kErrHighpass);
    return minOf(LFreq, maxOf(kMinTransition, kTransitionFraction * LFreq));
}

double GetHTransBandwidth(double HFreq, double SFreq)
{
    const double nyq = SFreq * 0.5;
    if (HFreq >= nyq)
        throw std::invalid_argument(kErrLowpass);
    return minOf(nyq - HFreq, maxOf(kMinTransition, HFreq * kTransitionFraction));
}

int GetFilterLength(double lowTransWidth, double highTransWidth, double SFreq)
{
    return lengthRule(minOf(lowTransWidth, highTransWidth), SFreq);
}

std::vector<double> CreateFilter(double SFreq, double LFreq, double HFreq, double bandStopWidth)
{
    const double nyq = 0.5 * SFreq;
    std::vector<double> edges;
    std::vector<int> gains;
    int n = 1;

    if (LFreq == 0 && HFreq == 0) {
        // all-pass: a single tap
        n = lengthRule(std::numeric_limits<double>::infinity(), SFreq);
        edges = {0, nyq};
        gains = {1, 1};
    } else if (LFreq == 0 && HFreq > 0) {
        const double ht = GetHTransBandwidth(HFreq, SFreq);
        n = lengthRule(ht, SFreq);
        edges = {0, HFreq, HFreq + ht};
        gains = {1, 1, 0};
        if (HFreq + ht != nyq) {
            edges.push_back(nyq);
            gains.push_back(0);
        }
    } else if (LFreq > 0 && HFreq == 0) {
        const double lt = GetLTransBandwidth(LFreq);
        n = lengthRule(lt, SFreq);
        edges = {LFreq - lt, LFreq, nyq};
        gains = {0, 1, 1};
        if (LFreq - lt != 0) {
            edges.insert(edges.begin(), 0.0);
            gains.insert(gains.begin(), 0);
        }
    } else if (LFreq > 0 && HFreq >= LFreq) {
        const double lt = GetLTransBandwidth(LFreq);
        const double ht = GetHTransBandwidth(HFreq, SFreq);
        n = lengthRule(minOf(lt, ht), SFreq);
        edges = {LFreq - lt, LFreq, HFreq, HFreq + ht};
        gains = {0, 1, 1, 0};
        if (HFreq + ht != nyq) {
            edges.push_back(nyq);
            gains.push_back(0);
        }
        if (LFreq - lt != 0) {
            edges.insert(edges.begin(), 0.0);
            gains.insert(gains.begin(), 0);
        }
    } else if (HFreq > 0 && LFreq > HFreq) {
        n = lengthRule(bandStopWidth, SFreq);
        std::vector<std::pair<double, int>> band = {
            {HFreq, 1}, {HFreq + bandStopWidth, 0}, {LFreq - bandStopWidth, 0}, {LFreq, 1}};
        // each gain travels with its edge; equal edges keep their order
        // (a NaN width sorts last, keeping the ordering strict; the design then refuses it)
        std::stable_sort(band.begin(), band.end(),
                         [](const std::pair<double, int>& a, const std::pair<double, int>& b) {
                             return a.first < b.first || (std::isnan(b.first) && !std::isnan(a.first));
                         });
        for (const auto& e : band) {
            edges.push_back(e.first);
            gains.push_back(e.second);
        }
        if (edges.back() != nyq) {
            edges.push_back(nyq);
            gains.push_back(1);
        }
        if (edges.front() != 0) {
            edges.insert(edges.begin(), 0.0);
            gains.insert(gains.begin(), 1);
        }
    } else if (LFreq < 0) {
        throw std::invalid_argument(kErrLFreq);
    } else if (HFreq < 0) {
        throw std::invalid_argument(kErrHFreq);
    } else {
        throw std::invalid_argument(kErrCase);
    }

    return ConstructFirFilter(SFreq, std::move(edges), std::move(gains), n);
}

std::vector<double> ConstructFirFilter(double SFreq, std::vector<double> edges, std::vector<int> gains, int N)
{
    const double nyq = SFreq * 0.5;
    for (double& e : edges) e /= nyq;
    return FirwinDesign(N, std::move(edges), std::move(gains));
}

std::vector<double> FirwinDesign(int N, std::vector<double> edges, std::vector<int> gains)
{
    std::vector<double> h(N);  // a negative N raises std::length_error here
    if (gains.at(gains.size() - 1) == 1 && N > 0)
        h[N / 2] = 1.0;

    // from the top transition down to the bottom one
    for (long long n = static_cast<long long>(edges.size()) - 2; n >= 0; --n) {
        const int g0 = gains.at(n), g1 = gains.at(n + 1);
        if (g0 == g1)
            continue;
        const double d = (edges[n + 1] - edges[n]) * 0.5;
        int thisN = 0;
        // a transition of zero width would need an endless piece
        if (!roundToInt(kLengthFactor / d, thisN))
            throw std::invalid_argument(kErrThisN);
        if (thisN % 2 == 0)
            ++thisN;
        if (thisN > N)
            throw std::invalid_argument(kErrThisN);
        if (thisN < 1)
            continue;  // only descending edges give this; such a piece has no taps

        const std::vector<double> p = Firwin(thisN, 0.5 * (edges[n] + edges[n + 1]));
        const int offset = (N - thisN) / 2;
        for (int k = 0; k < thisN; ++k) {
            if (g1 == 1)
                h[offset + k] -= p[k];
            else
                h[offset + k] += p[k];
        }
    }
    return h;
}

std::vector<double> Firwin(int N, double cutoff)
{
    if (N % 2 == 0)
        throw std::invalid_argument(kErrOdd);
    const std::vector<double> w = GetHammingWindow(N);
    const int half = (N - 1) / 2;
    std::vector<double> h(w.size());
    double sum = 0;
    for (int j = 0; j < static_cast<int>(h.size()); ++j) {
        const double x = static_cast<double>(j - half) * cutoff;
        const double a = (x == 0) ? kSincGuard : x * kPi;
        h[j] = (std::sin(a) / a) * cutoff;
        h[j] = h[j] * w[j];
        sum += h[j];
    }
    for (double& v : h) v /= sum;
    return h;
}

std::vector<double> GetHammingWindow(int N)
{
    if (N <= 0)
        return {};
    const int half = (N - 1) / 2;
    // A one-point window is 1 (its formula would divide 0 by 0), so a one-tap piece is the tap 1.0.
    // Two points divide by zero the same way and get the same answer.
    if (half == 0)
        return std::vector<double>(N, 1.0);
    std::vector<double> w(N);
    for (int i = 0; i < N; ++i) w[i] = std::cos((static_cast<double>(i - half) * kPi) / half) * 0.46 + 0.54;
    return w;
}

double Sinc(double x)
{
    const double a = (x == 0) ? kSincGuard : x * kPi;
    return std::sin(a) / a;
}
