/*
 * Holds a series' points in chunked X/Y arrays with a min/max pyramid over their Y values, and
 * reduces a visible X range to per-column summaries for drawing. Chunks hold at most kChunk values
 * each, and every chunk but the last is full, so an index splits into chunk number and offset. X
 * may be kept implicitly as x0_ + i * dx_ (even_) until WriteOutX writes real arrays. Level 0 of
 * the pyramid summarises each complete block of kBlock points and each higher level combines pairs
 * below; appends extend it, inserts truncate and rebuild it, and MinMaxY reads it like a segment
 * tree.
 */
#include "platform/ui/ChartData.h"

#include "platform/core/memory.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Started from {+inf, -inf}, an empty or all-NaN range ends with min > max, which ReducePolyline
// takes as nothing to draw.
inline void Accumulate(TMinMax& acc, double v)
{
    // Written so that NaN never wins.
    if (v < acc.min)
        acc.min = v;
    if (v > acc.max)
        acc.max = v;
}

inline void Accumulate(TMinMax& acc, const TMinMax& b)
{
    if (b.min < acc.min)
        acc.min = b.min;
    if (b.max > acc.max)
        acc.max = b.max;
}

inline TMinMax Scan(const double* v, std::size_t n)
{
    TMinMax r{kInf, -kInf};
    for (std::size_t i = 0; i < n; ++i) Accumulate(r, v[i]);
    return r;
}

// Value arrays: a whole chunk is aligned to 2 MiB and asks for huge pages, since filling a long
// series is otherwise dominated by one page fault per 4 KiB.
double* AllocValues(std::size_t count)
{
    const std::size_t bytes = count * sizeof(double);
    void* p = nullptr;
    // Only full-size chunks take the aligned path; the small first chunk and its doublings use
    // malloc, and both are released with free.
    if (count == TChartPoints::kChunk) {
        p = std::aligned_alloc(bytes, bytes);
        if (p)
            AdviseHugePages(p, bytes);
    } else {
        p = std::malloc(bytes);
    }
    // Either failure becomes bad_alloc, which Resize, Grow and WriteOutX catch to leave the chunks
    // as they were.
    if (!p)
        throw std::bad_alloc();
    return static_cast<double*>(p);
}

inline TMinMax Combine(const TMinMax& a, const TMinMax& b)
{
    TMinMax r = a;
    Accumulate(r, b);
    return r;
}

}  // namespace

std::size_t TChartPoints::Insert(double x, double y)
{
    // A smaller X than the last one: insert after the equal ones so X stays ascending. Rare (the
    // annotation marks), so the points after it move one by one.
    if (even_)
        WriteOutX();
    // The new point goes after any equal X: for X = 1, 2, 2, 3 and x = 2, at is 3.
    const std::size_t at = UpperBoundX(x);
    if (chunks_.back().size == chunks_.back().capacity)
        Grow();
    // The slot is claimed before the shift so that index n addresses memory of the last chunk.
    ++chunks_.back().size;
    const std::size_t n = count_++;
    // Back to front, so each point is copied before its old slot is overwritten.
    for (std::size_t i = n; i > at; --i) {
        SetX(i, X(i - 1));
        YRef(i) = Y(i - 1);
    }
    SetX(at, x);
    YRef(at) = y;
    // Summaries of blocks from the one holding at onward are stale; truncating and then re-adding
    // complete blocks rebuilds exactly those.
    TruncatePyramid(at);
    AddBlocksUpTo(count_);
    return at;
}

void TChartPoints::Resize(Chunk& c, std::size_t capacity)
{
    // In the even form no X array exists, so only Y is allocated; a failed Y allocation frees X
    // and leaves the chunk untouched.
    double* x = even_ ? nullptr : AllocValues(capacity);
    double* y = nullptr;
    try {
        y = AllocValues(capacity);
    } catch (...) {
        std::free(x);
        throw;
    }
    if (c.size) {
        if (x)
            std::memcpy(x, c.x, c.size * sizeof(double));
        std::memcpy(y, c.y, c.size * sizeof(double));
    }
    std::free(c.x);
    std::free(c.y);
    c.x = x;
    c.y = y;
    c.capacity = capacity;
}

void TChartPoints::Grow()
{
    // A new chunk is added when there is none or the last is full-size; otherwise the last
    // doubles, 256, 512, ... up to kChunk. On failure the empty chunk is removed again.
    if (chunks_.empty() || chunks_.back().capacity == kChunk) {
        // The first chunk starts small; later ones come whole.
        chunks_.push_back({nullptr, nullptr, 0, 0});
        try {
            Resize(chunks_.back(), chunks_.size() == 1 ? 256 : kChunk);
        } catch (...) {
            chunks_.pop_back();
            throw;
        }
        return;
    }
    Chunk& c = chunks_.back();
    Resize(c, std::min(kChunk, 2 * c.capacity));
}

void TChartPoints::WriteOutX()
{
    if (!even_)
        return;
    // All arrays first, so that a failed allocation leaves the even form intact.
    std::vector<double*> xs;
    try {
        for (const Chunk& c : chunks_) xs.push_back(AllocValues(c.capacity));
    } catch (...) {
        for (double* x : xs) std::free(x);
        throw;
    }
    std::size_t first = 0;
    for (std::size_t k = 0; k < chunks_.size(); ++k) {
        Chunk& c = chunks_[k];
        c.x = xs[k];
        // Arrays are sized to capacity, not size, so later appends still fit; with x0_ = 10 and
        // dx_ = 0.5, point 4 gets 12.
        for (std::size_t i = 0; i < c.size; ++i) c.x[i] = x0_ + double(first + i) * dx_;
        first += c.size;
    }
    even_ = false;
}

void TChartPoints::SetXGrid(double x0, double step, std::size_t group)
{
    // Group 0 counts as 1. The pyramid covers only Y, so neither path touches it.
    if (group <= 1) {
        for (Chunk& c : chunks_) {
            std::free(c.x);
            c.x = nullptr;
        }
        even_ = true;
        x0_ = x0;
        dx_ = step;
        return;
    }
    WriteOutX();
    std::size_t first = 0;
    for (Chunk& c : chunks_) {
        // Integer division repeats each X for a group: with x0 = 0, step 2 and group 3, points 0
        // to 2 get 0 and points 3 to 5 get 2.
        for (std::size_t k = 0; k < c.size; ++k) c.x[k] = x0 + double((first + k) / group) * step;
        first += c.size;
    }
}

void TChartPoints::SetY(std::size_t i, double y)
{
    YRef(i) = y;
    for (std::size_t k = 0; k < levels_.size(); ++k) {
        // At level k the entry holding point i is i >> (kBlockShift + k); the walk stops at the
        // first level where that entry does not exist yet, since incomplete blocks are not
        // summarised.
        const std::size_t b = i >> (kBlockShift + k);
        if (b >= levels_[k].size())
            break;
        if (k == 0)
            levels_[0][b] = ScanY(b << kBlockShift, (b + 1) << kBlockShift);
        else
            levels_[k][b] = Combine(levels_[k - 1][2 * b], levels_[k - 1][2 * b + 1]);
    }
}

void TChartPoints::ReplaceY(const double* y)
{
    std::size_t first = 0;
    for (Chunk& c : chunks_) {
        std::memcpy(c.y, y + first, c.size * sizeof(double));
        first += c.size;
    }
    // Levels are rebuilt bottom-up because level k is combined from level k - 1.
    for (std::size_t k = 0; k < levels_.size(); ++k) {
        std::vector<TMinMax>& level = levels_[k];
        for (std::size_t b = 0; b < level.size(); ++b) {
            level[b] = k == 0 ? ScanY(b << kBlockShift, (b + 1) << kBlockShift)
                              : Combine(levels_[k - 1][2 * b], levels_[k - 1][2 * b + 1]);
        }
    }
}

void TChartPoints::Clear()
{
    // Release the memory too: a cleared chart is usually refilled with another log.
    for (Chunk& c : chunks_) {
        std::free(c.x);
        std::free(c.y);
    }
    std::vector<Chunk>().swap(chunks_);
    std::vector<std::vector<TMinMax>>().swap(levels_);
    count_ = 0;
    reserved_ = 0;
    // The even form is dropped as well, so refilled points get explicit X again until SetXGrid is
    // called anew.
    even_ = false;
}

void TChartPoints::Reserve(std::size_t n)
{
    // Only an empty series is presized; reserved_ also lets AddLevel presize the pyramid. For n =
    // 1000 the first chunk gets 1024 values, never more than kChunk, and it never shrinks.
    if (count_ == 0 && n > 0) {
        reserved_ = n;
        if (chunks_.empty())
            chunks_.push_back({nullptr, nullptr, 0, 0});
        std::size_t cap = 256;
        while (cap < n && cap < kChunk) cap *= 2;
        if (cap > chunks_.back().capacity)
            Resize(chunks_.back(), cap);
    }
}

TMinMax TChartPoints::ScanY(std::size_t first, std::size_t last) const
{
    TMinMax r{kInf, -kInf};
    while (first < last) {
        const std::size_t chunk = first >> kChunkShift;
        // A range is split at chunk boundaries; an empty range returns {+inf, -inf}.
        const std::size_t end = std::min(last, (chunk + 1) << kChunkShift);
        Accumulate(r, Scan(chunks_[chunk].y + (first & (kChunk - 1)), end - first));
        first = end;
    }
    return r;
}

void TChartPoints::AddBlocksUpTo(std::size_t count)
{
    // Only complete blocks are summarised, so fewer than kBlock points leave the pyramid empty.
    const std::size_t blocks = count >> kBlockShift;
    if (blocks == 0)
        return;
    if (levels_.empty())
        AddLevel();
    while (levels_[0].size() < blocks) {
        const std::size_t b = levels_[0].size();
        levels_[0].push_back(ScanY(b << kBlockShift, (b + 1) << kBlockShift));
        // Carry complete pairs upwards.
        for (std::size_t k = 0; levels_[k].size() % 2 == 0; ++k) {
            if (k + 1 == levels_.size())
                AddLevel();
            std::vector<TMinMax>& up = levels_[k + 1];
            if (up.size() * 2 >= levels_[k].size())
                break;
            const std::size_t j = levels_[k].size() - 2;
            up.push_back(Combine(levels_[k][j], levels_[k][j + 1]));
        }
    }
}

void TChartPoints::AddLevel()
{
    levels_.emplace_back();
    // The entries this level will need for the reserved points; below 4096 the vector's own growth
    // is kept.
    const std::size_t blocks = reserved_ >> (kBlockShift + levels_.size() - 1);
    if (blocks < 4096)
        return;
    // A level grown block by block would copy itself at every doubling, each time into fresh pages.
    std::vector<TMinMax>& level = levels_.back();
    level.reserve(blocks + 1);
    AdviseHugePages(level.data(), level.capacity() * sizeof(TMinMax));
}

void TChartPoints::TruncatePyramid(std::size_t index)
{
    for (std::size_t k = 0; k < levels_.size(); ++k) {
        // keep counts the level-k entries lying wholly before index: with index in block 5, level
        // 0 keeps 5 entries and level 1 keeps 2, covering blocks 0 to 3.
        const std::size_t keep = index >> (kBlockShift + k);
        if (levels_[k].size() > keep)
            levels_[k].resize(keep);
    }
}

TMinMax TChartPoints::MinMaxY(std::size_t first, std::size_t last) const
{
    // Needs first <= last <= Count(). lo rounds first up to a block, hi rounds last down, and the
    // partial edges are scanned.
    if (last - first < 2 * kBlock)
        return ScanY(first, last);
    std::size_t lo = (first + kBlock - 1) >> kBlockShift;
    std::size_t hi = last >> kBlockShift;
    TMinMax r = ScanY(first, lo << kBlockShift);
    Accumulate(r, ScanY(hi << kBlockShift, last));
    // Bottom-up walk over the complete blocks [lo, hi), as in a segment tree.
    for (std::size_t k = 0; lo < hi; ++k) {
        const std::vector<TMinMax>& level = levels_[k];
        if (lo & 1)
            Accumulate(r, level[lo++]);
        if (hi & 1)
            Accumulate(r, level[--hi]);
        lo >>= 1;
        hi >>= 1;
    }
    return r;
}

template <bool Upper>
std::size_t TChartPoints::Search(double x, std::size_t from, std::size_t to) const
{
    if (to > count_)
        to = count_;
    // Upper finds the first index with X > x, otherwise the first with X >= x, within [from, to).
    auto before = [&](std::size_t i) { return Upper ? !(x < X(i)) : X(i) < x; };
    if (from >= to || !before(from))
        return from;
    std::size_t lo = from, hi = to - 1;
    if (before(hi))
        return to;
    // Now before(lo) and !before(hi): the answer lies in (lo, hi]. Guess it by interpolation (the X
    // values are usually evenly spaced), then gallop from the guess and halve: a handful of probes
    // close together instead of a binary search over the whole range.
    std::size_t g = lo + 1;
    const double xl = X(lo), xh = X(hi);
    if (xh > xl) {
        const double f = (x - xl) / (xh - xl) * double(hi - lo);
        if (f > 1.0)
            g = f < double(hi - lo) ? lo + std::size_t(f) : hi;
    }
    // The loops keep before(lo) and !before(hi). For X = 0, 1, ..., 100 and a lower bound of 37.5
    // the guess is 37, before(38) fails, so hi becomes 38 and 38 is returned.
    std::size_t step = 1;
    if (before(g)) {
        lo = g;
        while (lo + step < hi && before(lo + step)) {
            lo += step;
            step *= 2;
        }
        hi = std::min(hi, lo + step);
    } else {
        hi = g;
        while (hi - lo > step && !before(hi - step)) {
            hi -= step;
            step *= 2;
        }
        lo = std::max(lo, hi > step ? hi - step : 0);
    }
    while (hi - lo > 1) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (before(mid))
            lo = mid;
        else
            hi = mid;
    }
    return hi;
}

std::size_t TChartPoints::LowerBoundX(double x, std::size_t from, std::size_t to) const
{
    return Search<false>(x, from, to);
}

std::size_t TChartPoints::UpperBoundX(double x, std::size_t from, std::size_t to) const
{
    return Search<true>(x, from, to);
}

// Only a cache hint; X is skipped in the even form, which has no array, and only the lowest eight
// levels are touched.
void TChartPoints::Prefetch(std::size_t i) const
{
    if (i >= count_)
        return;
    const Chunk& c = chunks_[i >> kChunkShift];
    if (c.x)
        __builtin_prefetch(c.x + (i & (kChunk - 1)));
    __builtin_prefetch(c.y + (i & (kChunk - 1)));
    // The low levels: the higher ones are few and stay in the cache.
    for (std::size_t k = 0; k < levels_.size() && k < 8; ++k) {
        const std::size_t b = i >> (kBlockShift + k);
        if (b < levels_[k].size())
            __builtin_prefetch(levels_[k].data() + b);
    }
}

std::size_t TChartPoints::MemoryBytes() const
{
    std::size_t bytes = chunks_.capacity() * sizeof(Chunk);
    // Capacities are counted, not sizes; a chunk with an X array counts two arrays.
    for (const Chunk& c : chunks_) bytes += (c.x ? 2 : 1) * c.capacity * sizeof(double);
    for (const auto& level : levels_) bytes += level.capacity() * sizeof(TMinMax);
    return bytes + levels_.capacity() * sizeof(std::vector<TMinMax>);
}

void ReduceColumns(const TChartPoints& pts, double x0, double x1, int columns, std::vector<TChartColumn>& out)
{
    out.clear();
    // Returns nothing for no columns or a range that is empty or NaN.
    if (columns <= 0 || !(x1 > x0))
        return;
    out.reserve(std::size_t(columns));
    std::size_t first = pts.LowerBoundX(x0);
    const std::size_t end = pts.UpperBoundX(x1, first);
    // The column edges lie far apart in memory; fetching a few columns ahead, at the indices that
    // evenly spaced X values would give, hides most of the waiting.
    constexpr int kAhead = 6;
    const std::size_t base = first;
    // Prefetching runs only when columns average more than 16 points.
    const double perColumn = double(end - first) / columns;
    auto prefetch = [&](int c) {
        if (perColumn > 16 && c < columns)
            pts.Prefetch(base + std::size_t(perColumn * c));
    };
    for (int c = 1; c <= kAhead; ++c) prefetch(c);
    for (int c = 0; c < columns; ++c) {
        prefetch(c + kAhead + 1);
        // Each search starts at the previous edge; the last column ends at end, so points with X
        // equal to x1 fall into it. An empty column keeps min and max at 0 with first == last.
        const std::size_t last = c + 1 == columns ? end
                                                  : pts.LowerBoundX(ColumnEdge(x0, x1, columns, c + 1), first, end);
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
    if (scratch.empty())
        return;
    // Vertices are in column units: for x0 = 100, x1 = 200 and 50 columns, X = 130 gives 15.
    const double scale = double(columns) / (x1 - x0);
    auto raw = [&](std::size_t i) {
        const double y = pts.Y(i);
        if (!std::isnan(y))
            out.push_back({(pts.X(i) - x0) * scale, y});
    };
    const std::size_t firstIdx = scratch.front().first;
    const std::size_t lastIdx = scratch.back().last;
    // The points just outside the range are added so the line reaches the plot's edges.
    if (firstIdx > 0)
        raw(firstIdx - 1);
    for (int c = 0; c < columns; ++c) {
        const TChartColumn& col = scratch[std::size_t(c)];
        const std::size_t n = col.last - col.first;
        if (n == 0)
            continue;
        if (n <= rawLimit) {
            for (std::size_t i = col.first; i < col.last; ++i) raw(i);
            continue;
        }
        if (col.min > col.max)
            continue;  // nothing but NaN
        // A dense column becomes first, min, max and last at its centre, so its vertical stroke
        // spans every value and joins its neighbours.
        const double mid = c + 0.5;
        const double a = pts.Y(col.first);
        const double b = pts.Y(col.last - 1);
        if (!std::isnan(a))
            out.push_back({mid, a});
        out.push_back({mid, col.min});
        out.push_back({mid, col.max});
        if (!std::isnan(b))
            out.push_back({mid, b});
    }
    if (lastIdx < pts.Count())
        raw(lastIdx);
}
