#include "platform/ui/ChartData.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

inline void Accumulate(TMinMax& acc, double v)
{
    // Written so that NaN never wins.
    if (v < acc.min) acc.min = v;
    if (v > acc.max) acc.max = v;
}

inline void Accumulate(TMinMax& acc, const TMinMax& b)
{
    if (b.min < acc.min) acc.min = b.min;
    if (b.max > acc.max) acc.max = b.max;
}

inline TMinMax Scan(const double* v, std::size_t n)
{
    TMinMax r{kInf, -kInf};
    for (std::size_t i = 0; i < n; ++i) Accumulate(r, v[i]);
    return r;
}

inline TMinMax Combine(const TMinMax& a, const TMinMax& b)
{
    TMinMax r = a;
    Accumulate(r, b);
    return r;
}

} // namespace

std::size_t TChartPoints::Add(double x, double y)
{
    const std::size_t n = x_.size();
    if (n == 0 || !(x < x_.back())) {
        x_.push_back(x);
        y_.push_back(y);
        if (((n + 1) & (kBlock - 1)) == 0) AddBlocksUpTo(n + 1);
        return n;
    }
    // A smaller X than the last one: insert after the equal ones so X stays ascending.
    const std::size_t at = std::size_t(std::upper_bound(x_.begin(), x_.end(), x) - x_.begin());
    x_.insert(x_.begin() + std::ptrdiff_t(at), x);
    y_.insert(y_.begin() + std::ptrdiff_t(at), y);
    TruncatePyramid(at);
    AddBlocksUpTo(x_.size());
    return at;
}

void TChartPoints::SetY(std::size_t i, double y)
{
    y_[i] = y;
    for (std::size_t k = 0; k < levels_.size(); ++k) {
        const std::size_t b = i >> (kBlockShift + k);
        if (b >= levels_[k].size()) break;
        if (k == 0)
            levels_[0][b] = Scan(y_.data() + (b << kBlockShift), kBlock);
        else
            levels_[k][b] = Combine(levels_[k - 1][2 * b], levels_[k - 1][2 * b + 1]);
    }
}

void TChartPoints::Clear()
{
    // Release the memory too: a cleared chart is usually refilled with another log.
    std::vector<double>().swap(x_);
    std::vector<double>().swap(y_);
    levels_.clear();
}

void TChartPoints::Reserve(std::size_t n)
{
    x_.reserve(n);
    y_.reserve(n);
}

void TChartPoints::AddBlocksUpTo(std::size_t count)
{
    const std::size_t blocks = count >> kBlockShift;
    if (blocks == 0) return;
    if (levels_.empty()) levels_.emplace_back();
    while (levels_[0].size() < blocks) {
        const std::size_t b = levels_[0].size();
        levels_[0].push_back(Scan(y_.data() + (b << kBlockShift), kBlock));
        // Carry complete pairs upwards.
        for (std::size_t k = 0; levels_[k].size() % 2 == 0; ++k) {
            if (k + 1 == levels_.size()) levels_.emplace_back();
            std::vector<TMinMax>& up = levels_[k + 1];
            if (up.size() * 2 >= levels_[k].size()) break;
            const std::size_t j = levels_[k].size() - 2;
            up.push_back(Combine(levels_[k][j], levels_[k][j + 1]));
        }
    }
}

void TChartPoints::TruncatePyramid(std::size_t index)
{
    for (std::size_t k = 0; k < levels_.size(); ++k) {
        const std::size_t keep = index >> (kBlockShift + k);
        if (levels_[k].size() > keep) levels_[k].resize(keep);
    }
}

TMinMax TChartPoints::MinMaxY(std::size_t first, std::size_t last) const
{
    if (last - first < 2 * kBlock) return Scan(y_.data() + first, last - first);
    std::size_t lo = (first + kBlock - 1) >> kBlockShift;
    std::size_t hi = last >> kBlockShift;
    TMinMax r = Scan(y_.data() + first, (lo << kBlockShift) - first);
    Accumulate(r, Scan(y_.data() + (hi << kBlockShift), last - (hi << kBlockShift)));
    // Bottom-up walk over the complete blocks [lo, hi), as in a segment tree.
    for (std::size_t k = 0; lo < hi; ++k) {
        const std::vector<TMinMax>& level = levels_[k];
        if (lo & 1) Accumulate(r, level[lo++]);
        if (hi & 1) Accumulate(r, level[--hi]);
        lo >>= 1;
        hi >>= 1;
    }
    return r;
}

template <bool Upper>
std::size_t TChartPoints::Search(double x, std::size_t from) const
{
    const std::size_t n = x_.size();
    auto before = [&](std::size_t i) { return Upper ? !(x < x_[i]) : x_[i] < x; };
    if (from >= n || !before(from)) return from;
    // Gallop from `from`: consecutive searches of one reduction stay close together.
    std::size_t lo = from;   // before(lo) holds
    std::size_t step = 1;
    std::size_t hi = from + step;
    while (hi < n && before(hi)) {
        lo = hi;
        step *= 2;
        hi = lo + step;
    }
    if (hi > n) hi = n;
    // Now before(lo) and (hi == n or !before(hi)).
    while (hi - lo > 1) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (before(mid))
            lo = mid;
        else
            hi = mid;
    }
    return hi;
}

std::size_t TChartPoints::LowerBoundX(double x, std::size_t from) const
{
    return Search<false>(x, from);
}

std::size_t TChartPoints::UpperBoundX(double x, std::size_t from) const
{
    return Search<true>(x, from);
}

std::size_t TChartPoints::MemoryBytes() const
{
    std::size_t bytes = (x_.capacity() + y_.capacity()) * sizeof(double);
    for (const auto& level : levels_) bytes += level.capacity() * sizeof(TMinMax);
    return bytes + levels_.capacity() * sizeof(std::vector<TMinMax>);
}

void ReduceColumns(const TChartPoints& pts, double x0, double x1, int columns,
                   std::vector<TChartColumn>& out)
{
    out.clear();
    if (columns <= 0 || !(x1 > x0)) return;
    out.reserve(std::size_t(columns));
    std::size_t first = pts.LowerBoundX(x0);
    for (int c = 0; c < columns; ++c) {
        const std::size_t last = c + 1 == columns ? pts.UpperBoundX(x1, first)
                                                  : pts.LowerBoundX(ColumnEdge(x0, x1, columns, c + 1), first);
        TChartColumn col{first, last, 0.0, 0.0};
        if (last > first) {
            const TMinMax m = pts.MinMaxY(first, last);
            col.min = m.min;
            col.max = m.max;
        }
        out.push_back(col);
        first = last;
    }
}

void ReducePolyline(const TChartPoints& pts, double x0, double x1, int columns, std::size_t rawLimit,
                    std::vector<TChartColumn>& scratch, std::vector<TChartVertex>& out)
{
    out.clear();
    ReduceColumns(pts, x0, x1, columns, scratch);
    if (scratch.empty()) return;
    const double scale = double(columns) / (x1 - x0);
    auto raw = [&](std::size_t i) {
        const double y = pts.Y(i);
        if (!std::isnan(y)) out.push_back({(pts.X(i) - x0) * scale, y});
    };
    const std::size_t firstIdx = scratch.front().first;
    const std::size_t lastIdx = scratch.back().last;
    if (firstIdx > 0) raw(firstIdx - 1);
    for (int c = 0; c < columns; ++c) {
        const TChartColumn& col = scratch[std::size_t(c)];
        const std::size_t n = col.last - col.first;
        if (n == 0) continue;
        if (n <= rawLimit) {
            for (std::size_t i = col.first; i < col.last; ++i) raw(i);
            continue;
        }
        if (col.min > col.max) continue;   // nothing but NaN
        const double mid = c + 0.5;
        const double a = pts.Y(col.first);
        const double b = pts.Y(col.last - 1);
        if (!std::isnan(a)) out.push_back({mid, a});
        out.push_back({mid, col.min});
        out.push_back({mid, col.max});
        if (!std::isnan(b)) out.push_back({mid, b});
    }
    if (lastIdx < pts.Count()) raw(lastIdx);
}
