#pragma once
// Point storage of a chart series and the reduction of a visible X range to pixel columns.
// Qt-free: the chart widget draws what these routines return.
#include <cstddef>
#include <cstdint>
#include <vector>

struct TMinMax {
    double min;
    double max;
};

// X and Y values with X ascending, and a min/max pyramid over Y: level k holds the min and max of
// every complete block of (16 << k) points. Evenly spaced X values (a channel's samples) are kept as a
// start and a step instead of one value per point: SetXGrid switches to that form, and it lasts while
// every appended X is exactly the next grid value; any other change of X writes the values out again. Appending keeps it current in amortised O(1); the min/max
// of any index range then costs two short scans plus two blocks per level.
// The values live in chunks of 2 MiB per array (huge pages where the system offers them): a long series
// grows without copying what it holds, without a page fault every 4 KiB, and keeps no spare capacity
// beyond its last chunk. The first chunk starts small, so a short series stays small.
class TChartPoints {
public:
    static constexpr int kBlockShift = 4;  // 16 points per block of level 0
    static constexpr std::size_t kBlock = std::size_t(1) << kBlockShift;
    static constexpr int kChunkShift = 18;
    static constexpr std::size_t kChunk = std::size_t(1) << kChunkShift;

    TChartPoints() = default;
    ~TChartPoints() { Clear(); }
    TChartPoints(const TChartPoints&) = delete;
    TChartPoints& operator=(const TChartPoints&) = delete;

    std::size_t Count() const { return count_; }
    double X(std::size_t i) const
    {
        return even_ ? x0_ + double(i) * dx_ : chunks_[i >> kChunkShift].x[i & (kChunk - 1)];
    }
    // True while X is kept as a start and a step.
    bool EvenX() const { return even_; }
    double Y(std::size_t i) const { return chunks_[i >> kChunkShift].y[i & (kChunk - 1)]; }

    // Appends, or, when x is smaller than the last X, inserts after the last point whose X is not
    // greater, so X stays ascending. Returns the index of the new point.
    std::size_t Add(double x, double y)
    {
        const std::size_t n = count_;
        if (even_ && x != x0_ + double(n) * dx_)
            WriteOutX();
        if (n != 0 && x < X(n - 1))
            return Insert(x, y);
        if (chunks_.empty() || chunks_.back().size == chunks_.back().capacity)
            Grow();
        Chunk& c = chunks_.back();
        if (!even_)
            c.x[c.size] = x;
        c.y[c.size] = y;
        ++c.size;
        count_ = n + 1;
        if ((count_ & (kBlock - 1)) == 0)
            AddBlocksUpTo(count_);
        return n;
    }
    // Rewrites one X value in place; the caller keeps the order.
    void SetX(std::size_t i, double x)
    {
        if (even_)
            WriteOutX();
        chunks_[i >> kChunkShift].x[i & (kChunk - 1)] = x;
    }
    // Rewrites every X value at once: point i gets x0 + (i / group) * step (a product, so no rounding
    // accumulates over millions of points). step >= 0 and group >= 1 keep X ascending. With group 1 the
    // values are kept as the start and the step (in O(1), and the points appended next follow the grid).
    void SetXGrid(double x0, double step, std::size_t group = 1);
    // Rewrites one Y value and the pyramid blocks that hold it.
    void SetY(std::size_t i, double y);
    // Rewrites the Y values of all points from y[0..Count()) and rebuilds the pyramid in place: a
    // redrawn curve of the same length reuses the memory it has.
    void ReplaceY(const double* y);
    // Drops every point; X is kept value by value again.
    void Clear();
    // Room for n points in the first chunk and in the pyramid (a series that knows its size skips the
    // small steps and the copies of a growing pyramid).
    void Reserve(std::size_t n);

    // Min and max of Y over the indices [first, last); last > first. NaN values are skipped; a range
    // of NaN only gives min > max.
    TMinMax MinMaxY(std::size_t first, std::size_t last) const;
    // First index in [from, to) whose X is not below x (to when none; to is at most Count()).
    std::size_t LowerBoundX(double x, std::size_t from = 0, std::size_t to = SIZE_MAX) const;
    // First index in [from, to) whose X is above x.
    std::size_t UpperBoundX(double x, std::size_t from = 0, std::size_t to = SIZE_MAX) const;

    // Asks the memory system for what a range query at index i will read (a hint, no effect on results).
    void Prefetch(std::size_t i) const;

    // Bytes held by the values and the pyramid (allocated capacity).
    std::size_t MemoryBytes() const;
    std::size_t PyramidLevels() const { return levels_.size(); }

private:
    struct Chunk {
        double* x;
        double* y;
        std::size_t size;
        std::size_t capacity;
    };
    std::size_t Insert(double x, double y);
    void WriteOutX();  // from start and step to one value per point
    void Grow();       // room for at least one more point
    void Resize(Chunk& c, std::size_t capacity);
    double& YRef(std::size_t i) { return chunks_[i >> kChunkShift].y[i & (kChunk - 1)]; }
    TMinMax ScanY(std::size_t first, std::size_t last) const;
    void AddBlocksUpTo(std::size_t count);    // completes the pyramid for the first `count` points
    void AddLevel();                          // one more pyramid level, sized for reserved_ points
    void TruncatePyramid(std::size_t index);  // drops every block that holds index or later ones
    template <bool Upper>
    std::size_t Search(double x, std::size_t from, std::size_t to) const;

    std::vector<Chunk> chunks_;  // all but the last are full; x is null while X is even
    std::size_t count_ = 0;
    std::size_t reserved_ = 0;  // points announced by Reserve: the pyramid levels are made that large
    bool even_ = false;
    double x0_ = 0.0;
    double dx_ = 0.0;
    std::vector<std::vector<TMinMax>> levels_;
};

// Left edge of column c when [x0, x1] is split into `columns` equal columns.
inline double ColumnEdge(double x0, double x1, int columns, int c)
{
    return x0 + (x1 - x0) * double(c) / double(columns);
}

// One pixel column of a reduced range: the points [first, last) fall into it.
struct TChartColumn {
    std::size_t first;
    std::size_t last;
    double min;  // meaningful only when last > first
    double max;
};

// Splits [x0, x1] into `columns` equal columns; column c takes the points with
// ColumnEdge(c) <= X < ColumnEdge(c + 1), the last column also those with X == x1.
// x1 > x0 and columns > 0.
void ReduceColumns(const TChartPoints& pts, double x0, double x1, int columns, std::vector<TChartColumn>& out);

struct TChartVertex {
    double x;  // in columns from x0 (column c spans [c, c + 1))
    double y;  // the Y value
};

// The polyline that draws the points over [x0, x1] in `columns` columns: a column with at most
// `rawLimit` points gives those points, a fuller one its first, min, max and last value at its middle.
// The neighbours just outside the range are included so the line runs to the edges.
void ReducePolyline(const TChartPoints& pts, double x0, double x1, int columns, std::size_t rawLimit,
                    std::vector<TChartColumn>& scratch, std::vector<TChartVertex>& out);
