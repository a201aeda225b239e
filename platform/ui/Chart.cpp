/*
 * Draws line and point charts with Qt: a TChart owns its series, axes, title and legend parts and
 * a widget that paints them. Every setter on a part or series calls Changed, which requests one
 * widget update and ignores further calls while updatePending_ is set; the widget calls paintDone
 * after each paint. Each paint runs ComputeLayout to fit the title, axis space and plot rectangle
 * and to take the axis ranges and ticks. Draw then fills the background, draws the grids, each
 * visible series, and finally the axis lines, ticks, labels and titles. Line series reduce their
 * points to a few vertices per pixel column and, at width 1, rasterise them into an image.
 */
#include "platform/ui/Chart.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/exceptions.h"
#include "platform/core/sysutils.h"
#include "platform/ui/ChartTicks.h"

// The widget behind a chart: paints the chart and leaves the mouse wheel to the form.
class TChartWidget : public QWidget {
public:
    // The paint covers every pixel, so Qt need not clear the background first.
    TChartWidget() { setAttribute(Qt::WA_OpaquePaintEvent); }
    // Set by TChart's constructor and cleared in its destructor, so a paint after teardown draws
    // nothing.
    TChart* chart = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!chart)
            return;
        QPainter p(this);
        chart->Draw(p, rect());
        chart->paintDone();
    }
    // Ignoring the event passes the wheel to the parent widget.
    void wheelEvent(QWheelEvent* e) override { e->ignore(); }
};

namespace {

constexpr TColor kPanelColor = 0xF0F0F0;
constexpr int kMaxPointsPerRawColumn = 2;  // fuller columns are drawn as their min/max

// TColor keeps red in the low byte, then green, then blue: 0x0000FF is red. Any value with the
// high byte set becomes the panel grey.
QColor ToQColor(TColor c)
{
    if (c & 0xFF000000u)
        c = kPanelColor;  // system colours and clDefault: the panel's grey
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Styles other than Dash and Dot, including unknown values, draw solid.
Qt::PenStyle ToQtStyle(TChartPenStyle s)
{
    switch (s) {
    case TChartPenStyle::Dash: return Qt::DashLine;
    case TChartPenStyle::Dot: return Qt::DotLine;
    default: return Qt::SolidLine;
    }
}

// Widths below 1 are raised to 1; flat caps end lines exactly at their end points.
QPen ToQPen(const TChartPen& pen)
{
    QPen q(ToQColor(pen.color()));
    q.setWidth(std::max(1, pen.width()));
    q.setStyle(ToQtStyle(pen.style()));
    q.setCapStyle(Qt::FlatCap);
    return q;
}

// Reads the std::string as UTF-8, passing its size so embedded nulls are kept.
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Font of a part: the chart's font, with the height in the form library's convention.
QFont PartFont(const QFont& base, int height)
{
    QFont f(base);
    // A negative height is pixels, a positive one points, and zero keeps the base size: -10 gives
    // 10 px, 10 gives 10 pt.
    if (height < 0)
        f.setPixelSize(-height);
    else if (height > 0)
        f.setPointSize(height);
    return f;
}

// Y pixel of a value; far-off values are clamped so the line keeps going out of the plot.
inline double MapY(double y, double y0, double y1, const QRect& plot)
{
    // Values grow upward: y0 maps to the bottom row and y1 to the top row. On a plot from row 10
    // to 109, a value halfway gives 109 - 0.5 * 99 = 59.5. An empty or reversed range puts every
    // value on the middle row, also 59.5 here.
    const double span = y1 - y0;
    double py = span > 0 ? plot.bottom() - (y - y0) / span * (plot.height() - 1)
                         : plot.top() + (plot.height() - 1) / 2.0;
    const double lim = 10000.0;
    // The comparisons are negated so that NaN also fails them and lands at the top limit.
    if (!(py > plot.top() - lim))
        py = plot.top() - lim;
    if (!(py < plot.bottom() + lim))
        py = plot.bottom() + lim;
    return py;
}

inline double MapX(double x, double x0, double x1, const QRect& plot)
{
    // There is no guard for x1 == x0; Draw's xOk and the series' range tests keep that case away.
    return plot.left() + (x - x0) / (x1 - x0) * plot.width();
}

// Clips the segment to x in [0, w) and y in [-0.5, h - 0.5) (Liang-Barsky); false when nothing is left.
bool ClipSegment(double& ax, double& ay, double& bx, double& by, int w, int h)
{
    // Summing the four catches any NaN or infinity in one test, since even inf + -inf gives NaN.
    if (!std::isfinite(ax + ay + bx + by))
        return false;
    const double dx = bx - ax, dy = by - ay;
    double t0 = 0.0, t1 = 1.0;
    // Each edge raises t0 where the segment enters and lowers t1 where it leaves; a segment
    // parallel to an edge (pdir 0) survives only on the inner side.
    auto edge = [&](double pdir, double q) {
        if (pdir == 0.0)
            return q >= 0.0;
        const double r = q / pdir;
        if (pdir < 0.0) {
            if (r > t1)
                return false;
            if (r > t0)
                t0 = r;
        } else {
            if (r < t0)
                return false;
            if (r < t1)
                t1 = r;
        }
        return true;
    };
    // The upper bounds are pulled in by 1e-6 so clipped ends floor to the last column and row,
    // never to w or h.
    const double xHi = w - 1e-6, yLo = -0.5, yHi = h - 0.5 - 1e-6;
    if (!edge(-dx, ax) || !edge(dx, xHi - ax) || !edge(-dy, ay - yLo) || !edge(dy, yHi - ay))
        return false;
    // The new start is kept aside while the end is computed, since both must come from the
    // original ax, ay.
    const double nax = ax + t0 * dx, nay = ay + t0 * dy;
    bx = ax + t1 * dx;
    by = ay + t1 * dy;
    ax = nax;
    ay = nay;
    return true;
}

// floor() for pixel coordinates (clipped, so well inside the int range) without a library call.
inline int FloorInt(double v)
{
    // int() truncates toward zero, so negative non-integers come out one too high and lose 1: -2.5
    // gives -2, then -3, while 2.5 stays 2.
    const int i = int(v);
    return i - (v < double(i));
}

// A 1-pixel polyline without antialiasing into a premultiplied ARGB image: vertex x in pixels from the
// left edge, y through mapY in pixels from the top.
template <typename MapFn>
void RasterPolyline(QImage& img, const std::vector<TChartVertex>& v, MapFn mapY, QRgb color)
{
    // Writes straight into the image buffer; stride counts QRgb values per row, which can exceed
    // the width when rows are padded.
    const int w = img.width(), h = img.height();
    QRgb* bits = reinterpret_cast<QRgb*>(img.bits());
    const qsizetype stride = img.bytesPerLine() / qsizetype(sizeof(QRgb));
    auto plot = [&](int x, int y) {
        if (x >= 0 && x < w && y >= 0 && y < h)
            bits[y * stride + x] = color;
    };
    // Row y covers y - 0.5 to y + 0.5, hence the half-pixel bounds and the + 0.5 before flooring.
    const double yLo = -0.5, yHi = h - 0.5;
    auto inside = [&](double x, double y) { return x >= 0 && x < w && y >= yLo && y < yHi; };
    auto segment = [&](double ax, double ay, double bx, double by) {
        // Segments entirely inside skip the clipper.
        if (!(inside(ax, ay) && inside(bx, by)) && !ClipSegment(ax, ay, bx, by, w, h))
            return;
        int x0 = FloorInt(ax), y0 = FloorInt(ay + 0.5);
        const int x1 = FloorInt(bx), y1 = FloorInt(by + 0.5);
        // A vertical run is filled directly, clamped to the image rows.
        if (x0 == x1) {
            const int lo = std::max(0, std::min(y0, y1)), hi = std::min(h - 1, std::max(y0, y1));
            if (x0 >= 0 && x0 < w)
                for (int y = lo; y <= hi; ++y) bits[y * stride + x0] = color;
            return;
        }
        // Bresenham's integer line with one error term, stepping x and y separately so steep and
        // shallow lines both plot every pixel.
        const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            plot(x0, y0);
            if (x0 == x1 && y0 == y1)
                break;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    };
    // Vertices with one x (a reduced column: first, min, max, last) make one vertical run, the same
    // pixels as their segments; then the segment to the next column.
    const std::size_t n = v.size();
    for (std::size_t i = 0; i < n;) {
        const double x = v[i].x;
        double lo = mapY(v[i].y), hi = lo, yLast = lo;
        std::size_t j = i + 1;
        // Consecutive vertices with exactly the same x form one column; lo and hi are its highest
        // and lowest rows, yLast the row the line leaves from.
        for (; j < n && v[j].x == x; ++j) {
            yLast = mapY(v[j].y);
            lo = std::min(lo, yLast);
            hi = std::max(hi, yLast);
        }
        segment(x, lo, x, hi);
        // The joining segment starts at the column's last vertex, not its extremes, so the line
        // keeps its order.
        if (j < n)
            segment(x, yLast, v[j].x, mapY(v[j].y));
        i = j;
    }
}

// Series colours in creation order, starting over after the sixteenth.
const TColor kSeriesPalette[] = {clRed,  clGreen,  clYellow, clBlue,  clWhite,  clGray,   clFuchsia, clTeal,
                                 clNavy, clMaroon, clLime,   clOlive, clPurple, clSilver, clAqua,    clBlack};

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Parts

void TChartPart::changed()
{
    // A part without a chart only stores its value.
    if (chart_)
        chart_->Changed();
}

// Splits the caption at '\n' and drops one trailing '\r' per line. An empty caption gives no lines
// and a final newline adds none, while "a\n\nb" keeps its empty middle line.
std::vector<std::string> TChartTitle::Lines() const
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < caption_.size()) {
        std::size_t end = caption_.find('\n', start);
        if (end == std::string::npos)
            end = caption_.size();
        std::string line = caption_.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

void TChartAxisItems::Clear()
{
    items_.clear();
    changed();
}

void TChartAxisItems::Add(double value, const std::string& text)
{
    items_.push_back({value, text});
    changed();
}

const TChartAxisLabel& TChartAxisItems::Item(int index) const
{
    // Throws for any index outside 0 to Count() - 1.
    if (index < 0 || index >= Count())
        throw EListError::OutOfBounds(index);
    return items_[std::size_t(index)];
}

// ---------------------------------------------------------------------------------------------------
// Axis

TChartAxis::TChartAxis(TChart* chart, TAxisKind kind)
    : TChartPart(chart),
      kind_(kind),
      title_(chart, true),
      items_(chart),
      grid_(chart, true, clGray, 1, TChartPenStyle::Solid),
      minorGrid_(chart, false, clGray, 1, TChartPenStyle::Dot),
      axisPen_(chart, true, clBlack, 1, TChartPenStyle::Solid)
{
}

void TChartAxis::setMinimum(double v)
{
    // Each bound is checked against the other's current value, so widening a range must set the
    // maximum first and narrowing the minimum first; SetMinMax checks both at once.
    if (v > maximum_)
        throw Exception("Axis Minimum Value must be <= Maximum");
    minimum_ = v;
    changed();
}

void TChartAxis::setMaximum(double v)
{
    if (v < minimum_)
        throw Exception("Axis Maximum Value must be >= Minimum");
    maximum_ = v;
    changed();
}

void TChartAxis::SetMinMax(double min, double max)
{
    if (min > max)
        throw Exception("Axis Minimum Value must be <= Maximum");
    minimum_ = min;
    maximum_ = max;
    changed();
}

bool TChartAxis::isDateTime() const
{
    // True when any series, hidden ones included, marks its values in this axis direction as
    // date-time.
    for (int i = 0; i < chart_->SeriesCount(); ++i) {
        const TChartSeries* s = chart_->Series(i);
        if (horizontal() ? s->XValues().dateTime() : s->YValues().dateTime())
            return true;
    }
    return false;
}

double TChartAxis::shownMinimum() const
{
    // Manual axes and the right axis always use their set values; an automatic axis spans the
    // data.
    if (!automatic_ || kind_ == TAxisKind::Right)
        return minimum_;
    double lo = std::numeric_limits<double>::infinity();
    // A horizontal axis takes the first point's X, as points are kept in X order (AddXY inserts in
    // place); a vertical axis takes the smallest Y of all points. Hidden and empty series are
    // skipped, and with none left the set minimum is used.
    for (int i = 0; i < chart_->SeriesCount(); ++i) {
        const TChartSeries* s = chart_->Series(i);
        if (!s->visible() || s->Count() == 0)
            continue;
        const TChartPoints& p = s->Points();
        lo = std::min(lo, horizontal() ? p.X(0) : p.MinMaxY(0, p.Count()).min);
    }
    return std::isfinite(lo) ? lo : minimum_;
}

double TChartAxis::shownMaximum() const
{
    if (!automatic_ || kind_ == TAxisKind::Right)
        return maximum_;
    // The mirror of shownMinimum: the last point's X or the largest Y, else the set maximum.
    double hi = -std::numeric_limits<double>::infinity();
    for (int i = 0; i < chart_->SeriesCount(); ++i) {
        const TChartSeries* s = chart_->Series(i);
        if (!s->visible() || s->Count() == 0)
            continue;
        const TChartPoints& p = s->Points();
        hi = std::max(hi, horizontal() ? p.X(p.Count() - 1) : p.MinMaxY(0, p.Count()).max);
    }
    return std::isfinite(hi) ? hi : maximum_;
}

std::string TChartAxis::FormatValue(double v) const
{
    if (isDateTime())
        return FormatDateTimeLabel(dateTimeFormat_, v);
    return FloatToStr(v + 0.0);  // + 0.0 turns -0 into 0
}

TChartAxis::Ticks TChartAxis::ComputeTicks(int lengthPx, const QPainter* painter) const
{
    Ticks t;
    double lo = shownMinimum(), hi = shownMaximum();
    // A reversed, NaN or infinite range yields no ticks at all.
    if (!(hi >= lo) || !std::isfinite(lo) || !std::isfinite(hi))
        return t;
    // Fixed items replace generated ticks; an item is kept when within the range widened by a
    // billionth of its span, so rounding at the ends does not drop it.
    const double tol = (hi - lo) * 1e-9;
    if (items_.Count() > 0) {
        for (const TChartAxisLabel& item : items_.items())
            if (item.value >= lo - tol && item.value <= hi + tol)
                t.labels.push_back(item);
        return t;
    }
    // Without a painter the widget's font is measured.
    const QFontMetrics fm = painter ? painter->fontMetrics() : QFontMetrics(chart_->widget()->font());
    int extent;
    if (horizontal()) {
        // A horizontal label needs the wider of the two end labels plus 10 px of gap; a vertical
        // one a text line plus 4 px.
        const int w = std::max(fm.horizontalAdvance(Q(FormatValue(lo))), fm.horizontalAdvance(Q(FormatValue(hi))));
        extent = w + 10;
    } else {
        extent = fm.height() + 4;
    }
    // Date-time labels without milliseconds in their format would repeat under a step below a second.
    double increment = increment_;
    if (isDateTime() && dateTimeFormat_.find_first_of("zZ") == std::string::npos)
        increment = std::max(increment, 1.0 / 86400.0);
    const double step = ChooseLabelStep(lo, hi, lengthPx, extent, increment, isDateTime());
    // A step of zero or less means no usable step, and only the lowest value is labelled.
    if (step > 0) {
        const TickScale scale = isDateTime() ? TickScale::DateTime : TickScale::Plain;
        for (double v : TickValues(lo, hi, step, scale)) t.labels.push_back({v, FormatValue(v)});
        t.minor = MinorTickValues(lo, hi, step, minorTickCount_, scale);
    } else {
        t.labels.push_back({lo, FormatValue(lo)});
    }
    return t;
}

std::vector<TChartAxisLabel> TChartAxis::VisibleLabels() const
{
    // Recomputes the whole layout from the control size to get the plot length along this axis.
    const QRect plot = chart_->PlotRect();
    return ComputeTicks(horizontal() ? plot.width() : plot.height(), nullptr).labels;
}

// ---------------------------------------------------------------------------------------------------
// Series

int TChartValueList::Count() const { return series_->Count(); }

// Forwards to the series, so index checks and change notices come from there.
double TChartValueList::Value(int index) const { return isX_ ? series_->XValue(index) : series_->YValue(index); }

void TChartValueList::setValue(int index, double v)
{
    if (isX_)
        series_->setXValue(index, v);
    else
        series_->setYValue(index, v);
}

void TChartValueList::setDateTime(bool on)
{
    dateTime_ = on;
    // The change is announced through the series so the chart repaints with new labels.
    series_->changed();
}

TChartSeries::TChartSeries(TChart* parentChart)
    : chart_(parentChart), xValues_(this, true), yValues_(this, false), color_(clRed)
{
    // A series made with a chart takes the next palette colour and joins its list; without one it
    // keeps red.
    if (chart_) {
        color_ = chart_->nextSeriesColor();
        chart_->addSeries(this);
    }
}

TChartSeries::~TChartSeries()
{
    // While the chart deletes its series, removal is skipped so the list it is iterating is not
    // changed under it.
    if (chart_ && !chart_->destroying_)
        chart_->removeSeries(this);
}

void TChartSeries::changed()
{
    if (chart_)
        chart_->Changed();
}

void TChartSeries::checkIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError::OutOfBounds(index);
}

int TChartSeries::AddXY(double x, double y, const std::string& label, TColor color)
{
    const std::size_t n = points_.Count();
    // Add returns where the point went. When that is not the end, labels and colours from that
    // index on move up by one first, so they stay with their points: with x 1 and 3 stored, adding
    // x 2 gives index 1 and the old index-1 label moves to 2.
    const std::size_t at = points_.Add(x, y);
    if (at != n)
        shiftFrom(at);
    // An empty label and clTeeColor store nothing, so the point shows no label and the series
    // colour.
    if (!label.empty())
        labels_[at] = label;
    if (color != clTeeColor)
        colors_[at] = color;
    changed();
    return static_cast<int>(at);
}

void TChartSeries::shiftFrom(std::size_t index)
{
    // Moves every entry with key >= index to key + 1 through a temporary map, since renumbering in
    // place would collide with existing keys; merge then refills the emptied tail.
    auto shift = [index](auto& map) {
        auto it = map.lower_bound(index);
        if (it == map.end())
            return;
        std::remove_reference_t<decltype(map)> moved;
        for (auto j = it; j != map.end(); ++j) moved.emplace(j->first + 1, std::move(j->second));
        map.erase(it, map.end());
        map.merge(moved);
    };
    shift(labels_);
    shift(colors_);
}

void TChartSeries::Clear()
{
    points_.Clear();
    labels_.clear();
    colors_.clear();
    changed();
}

double TChartSeries::XValue(int index) const
{
    checkIndex(index);
    return points_.X(std::size_t(index));
}

double TChartSeries::YValue(int index) const
{
    checkIndex(index);
    return points_.Y(std::size_t(index));
}

void TChartSeries::setXValue(int index, double x)
{
    checkIndex(index);
    points_.SetX(std::size_t(index), x);
    changed();
}

void TChartSeries::ReplaceYValues(const double* y, int count)
{
    // The array must hold exactly Count() values; another count throws with that count as the
    // index.
    if (count != Count())
        throw EListError::OutOfBounds(count);
    points_.ReplaceY(y);
    changed();
}

void TChartSeries::SetXGrid(double x0, double step, int group)
{
    // A group of zero or less counts as 1.
    points_.SetXGrid(x0, step, group > 0 ? std::size_t(group) : 1);
    changed();
}

void TChartSeries::setYValue(int index, double y)
{
    checkIndex(index);
    points_.SetY(std::size_t(index), y);
    changed();
}

std::string TChartSeries::Label(int index) const
{
    checkIndex(index);
    auto it = labels_.find(std::size_t(index));
    return it == labels_.end() ? std::string() : it->second;
}

TColor TChartSeries::ValueColor(int index) const
{
    checkIndex(index);
    auto it = colors_.find(std::size_t(index));
    // Points without their own colour use the series colour.
    return it == colors_.end() ? color_ : it->second;
}

void TChartSeries::setColor(TColor c)
{
    color_ = c;
    changed();
}

void TChartSeries::setVisible(bool v)
{
    visible_ = v;
    changed();
}

std::size_t TChartSeries::MemoryBytes() const
{
    std::size_t bytes = points_.MemoryBytes();
    // A rough figure for the map nodes.
    for (const auto& [i, s] : labels_) bytes += 64 + s.capacity();
    bytes += colors_.size() * 48;
    return bytes;
}

TLineSeries::TLineSeries(TChart* parentChart) : TChartSeries(parentChart) {}

void TLineSeries::setLineWidth(int w)
{
    lineWidth_ = w;
    changed();
}

TLineSeries::~TLineSeries() = default;

void TLineSeries::Draw(QPainter& p, const QRect& plot, const QRect&, double x0, double x1, double y0, double y1)
{
    // Nothing is drawn for no points, an empty plot or an empty or reversed X range.
    if (points_.Count() == 0 || plot.width() <= 0 || plot.height() <= 0 || !(x1 > x0))
        return;
    // Fills vertices_ with at most a few vertices per pixel column of the plot, x in pixels from
    // the plot's left edge.
    ReducePolyline(points_, x0, x1, plot.width(), kMaxPointsPerRawColumn, columns_, vertices_);
    if (vertices_.empty())
        return;
    if (lineWidth_ <= 1) {
        // Thousands of short vertical runs: our own rasteriser into a strip costs a fraction of the
        // painter's stroker.
        if (!strip_ || strip_->size() != plot.size())
            strip_ = std::make_unique<QImage>(plot.size(), QImage::Format_ARGB32_Premultiplied);
        strip_->fill(Qt::transparent);
        RasterPolyline(
            *strip_, vertices_, [&](double y) { return MapY(y, y0, y1, plot) - plot.top(); }, ToQColor(color_).rgba());
        p.drawImage(plot.topLeft(), *strip_);
    } else {
        // Wider lines go through the painter, clipped to the plot; a single vertex draws a dot.
        p.setClipRect(plot);
        QPolygonF line;
        line.reserve(qsizetype(vertices_.size()));
        // Vertex x is relative to the plot, so plot.left() is added; MapY already gives absolute
        // rows.
        for (const TChartVertex& v : vertices_) line.append(QPointF(plot.left() + v.x, MapY(v.y, y0, y1, plot)));
        QPen pen(ToQColor(color_));
        pen.setWidth(lineWidth_);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        if (line.size() == 1)
            p.drawPoint(line.front());
        else
            p.drawPolyline(line);
    }
    p.setClipping(false);
}

TSeriesMarks::TSeriesMarks(TChart* chart)
    : TChartPart(chart),
      font_(chart, clBlack, 0),
      frame_(chart, true, clBlack, 1, TChartPenStyle::Solid),
      arrow_(chart, true, clTeeColor, 1, TChartPenStyle::Solid)
{
}

TPointSeries::TPointSeries(TChart* parentChart) : TChartSeries(parentChart), pointer_(parentChart), marks_(parentChart)
{
}

void TPointSeries::Draw(QPainter& p, const QRect& plot, const QRect& area, double x0, double x1, double y0, double y1)
{
    if (points_.Count() == 0 || !(x1 >= x0))
        return;
    // Only points whose X lies in [x0, x1] are drawn, found by binary search, the second starting
    // at first.
    const std::size_t first = points_.LowerBoundX(x0);
    const std::size_t last = points_.UpperBoundX(x1, first);
    if (first >= last)
        return;
    auto pos = [&](std::size_t i) {
        // With x0 == x1 every point is placed at the plot's horizontal centre.
        const double px = x1 > x0 ? MapX(points_.X(i), x0, x1, plot) : plot.left() + plot.width() / 2.0;
        return QPointF(px, MapY(points_.Y(i), y0, y1, plot));
    };
    if (pointer_.visible()) {
        // Pointers are clipped to the plot, while marks below are clipped only to the whole
        // control so callouts may reach over the axes.
        p.setClipRect(plot);
        const double hs = pointer_.horizSize(), vs = pointer_.vertSize();
        p.setPen(QPen(Qt::black));
        for (std::size_t i = first; i < last; ++i) {
            const QPointF c = pos(i);
            // Points with a non-finite x or a NaN Y are skipped; MapY already clamped far-off
            // values.
            if (!std::isfinite(c.x()) || std::isnan(points_.Y(i)))
                continue;
            p.setBrush(ToQColor(ValueColor(int(i))));
            switch (pointer_.style()) {
            case TPointerStyle::Triangle: {
                // The triangle points up; hs and vs are half sizes, so a rectangle is 2 * hs by 2
                // * vs.
                const QPointF tri[3] = {{c.x(), c.y() - vs}, {c.x() - hs, c.y() + vs}, {c.x() + hs, c.y() + vs}};
                p.drawPolygon(tri, 3);
                break;
            }
            case TPointerStyle::Circle: p.drawEllipse(c, hs, vs); break;
            default: p.drawRect(QRectF(c.x() - hs, c.y() - vs, 2 * hs, 2 * vs)); break;
            }
        }
    }
    if (marks_.visible()) {
        p.setClipRect(area);
        // The marks' font is the painter's current font at the marks' height.
        const QFont font = PartFont(p.font(), marks_.Font().height());
        const QFontMetrics fm(font);
        p.setFont(font);
        for (std::size_t i = first; i < last; ++i) {
            const QPointF c = pos(i);
            if (!std::isfinite(c.x()) || std::isnan(points_.Y(i)))
                continue;
            // A mark shows its point's label only: a point without one (an annotation whose label is
            // empty) gets an empty box, never its Y value, which means nothing to the reader.
            auto it = labels_.find(i);
            const QString text = it != labels_.end() ? Q(it->second) : QString();
            // A negative arrow length counts as 0, and a visible frame is at least 1 px wide.
            const int len = std::max(0, marks_.arrowLength());
            const int frameW = marks_.Frame().visible() ? std::max(1, marks_.Frame().width()) : 0;
            // The box holds the text with 3 px of padding on each side horizontally and 1 px
            // vertically, plus the frame on each side, and is centred above the point, len pixels
            // up.
            const int w = fm.horizontalAdvance(text) + 6 + 2 * frameW;
            const int h = fm.height() + 2 + 2 * frameW;
            QRectF box(c.x() - w / 2.0, c.y() - len - h, w, h);
            // A low chart has no room for the whole callout: the box stays inside the chart.
            if (box.right() > area.right() + 1)
                box.moveRight(area.right() + 1);
            if (box.left() < area.left())
                box.moveLeft(area.left());
            if (box.top() < area.top())
                box.moveTop(area.top());
            // Pushed down onto the pointer, the box goes beside it instead (right, else left), so that
            // the pointer stays in sight; the callout then runs sideways.
            const double pointerTop = c.y() - (pointer_.visible() ? pointer_.vertSize() + 1 : 0);
            const double pointerHalf = pointer_.visible() ? pointer_.horizSize() : 0;
            bool sideways = false;
            if (box.bottom() > pointerTop) {
                const double gap = std::min(len, 8) + pointerHalf;
                // The sideways box is centred on the point's row, kept inside the area vertically,
                // and set gap pixels right of the point, or left when it would overflow. Arrow
                // length 20 and pointer half width 4 give a gap of min(20, 8) + 4 = 12.
                box.moveTop(std::max<double>(area.top(), std::min(c.y() - h / 2.0, area.bottom() + 1.0 - h)));
                box.moveLeft(c.x() + gap);
                if (box.right() > area.right() + 1)
                    box.moveRight(c.x() - gap);
                sideways = true;
            }
            // An upright arrow is drawn only when the box still ends above the point; a sideways
            // one always.
            if (marks_.Arrow().visible() && (sideways || box.bottom() < c.y())) {
                QPen arrow = ToQPen(marks_.Arrow());
                if (marks_.Arrow().color() == clTeeColor)
                    arrow.setColor(ToQColor(ValueColor(int(i))));
                p.setPen(arrow);
                if (sideways) {
                    // The sideways arrow runs from the pointer's edge to the side of the box that
                    // faces the point.
                    const double edge = box.left() > c.x() ? box.left() : box.right();
                    p.drawLine(QPointF(c.x() + (edge > c.x() ? pointerHalf : -pointerHalf), c.y()),
                               QPointF(edge, c.y()));
                } else {
                    p.drawLine(c, QPointF(c.x(), box.bottom()));
                }
            }
            // Transparent marks leave the box unfilled, so only the frame and the text show.
            if (!marks_.transparent())
                p.fillRect(box, ToQColor(marks_.color()));
            if (frameW > 0) {
                QPen fp = ToQPen(marks_.Frame());
                fp.setJoinStyle(Qt::MiterJoin);
                p.setPen(fp);
                p.setBrush(Qt::NoBrush);
                // The frame is inset by half the pen width so the whole stroke stays inside the
                // box.
                p.drawRect(box.adjusted(frameW / 2.0, frameW / 2.0, -frameW / 2.0, -frameW / 2.0));
            }
            p.setPen(ToQColor(marks_.Font().color()));
            p.drawText(box, Qt::AlignCenter, text);
        }
    }
    p.setClipping(false);
}

// ---------------------------------------------------------------------------------------------------
// Chart

struct TChart::Layout {
    // Where the series and grids are drawn.
    QRect plot;
    // The control rectangle less the margins.
    QRect inner;
    std::vector<std::string> titleLines;
    int lineHeight = 0;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    // Ticks of the left and bottom axes only.
    TChartAxis::Ticks left, bottom;
    int leftWidth = 0;
};

TChart::TChart(TWinControl* parent)
    : TControl(parent, new TChartWidget()),
      title_(this, true),
      left_(this, TAxisKind::Left),
      bottom_(this, TAxisKind::Bottom),
      right_(this, TAxisKind::Right),
      legend_(this)
{
    static_cast<TChartWidget*>(widget())->chart = this;
}

TChart::~TChart()
{
    // Unlinked first so a paint during destruction draws nothing; destroying_ then stops each
    // series' destructor from editing series_ while it is iterated.
    static_cast<TChartWidget*>(widget())->chart = nullptr;
    destroying_ = true;
    for (TChartSeries* s : series_) delete s;
    series_.clear();
}

void TChart::Changed()
{
    // While an update is pending, further changes are absorbed into that one repaint.
    if (updatePending_)
        return;
    updatePending_ = true;
    widget()->update();
}

void TChart::setMarginLeft(int px) { setMargins(px, margins_[1], margins_[2], margins_[3]); }
void TChart::setMarginTop(int px) { setMargins(margins_[0], px, margins_[2], margins_[3]); }
void TChart::setMarginRight(int px) { setMargins(margins_[0], margins_[1], px, margins_[3]); }
void TChart::setMarginBottom(int px) { setMargins(margins_[0], margins_[1], margins_[2], px); }

// Negative margins are stored as 0.
void TChart::setMargins(int left, int top, int right, int bottom)
{
    margins_[0] = std::max(0, left);
    margins_[1] = std::max(0, top);
    margins_[2] = std::max(0, right);
    margins_[3] = std::max(0, bottom);
    Changed();
}

void TChart::setBorderVisible(bool on)
{
    border_ = on;
    Changed();
}

void TChart::setBackColor(TColor c)
{
    backColor_ = c;
    Changed();
}

TChartSeries* TChart::Series(int index) const
{
    if (index < 0 || index >= SeriesCount())
        throw EListError::OutOfBounds(index);
    return series_[std::size_t(index)];
}

void TChart::RemoveAllSeries()
{
    std::vector<TChartSeries*> all;
    // The list is swapped out and each series' chart pointer cleared before deletion, so the
    // destructors neither remove themselves nor notify; one Changed follows.
    all.swap(series_);
    for (TChartSeries* s : all) {
        s->chart_ = nullptr;
        delete s;
    }
    Changed();
}

void TChart::addSeries(TChartSeries* s)
{
    series_.push_back(s);
    Changed();
}

void TChart::removeSeries(TChartSeries* s)
{
    series_.erase(std::remove(series_.begin(), series_.end(), s), series_.end());
    Changed();
}

TColor TChart::nextSeriesColor() const
{
    // The colour follows the current series count: the seventeenth series gets clRed again.
    return kSeriesPalette[series_.size() % (sizeof kSeriesPalette / sizeof kSeriesPalette[0])];
}

TChart::Layout TChart::ComputeLayout(const QRect& rect, const QPainter* painter) const
{
    Layout L;
    const QFontMetrics fm = painter ? painter->fontMetrics() : QFontMetrics(widget()->font());
    L.lineHeight = fm.height();
    // The title takes one line height per line off the top of the inner area.
    L.inner = rect.adjusted(margins_[0], margins_[1], -margins_[2], -margins_[3]);
    int top = L.inner.top();
    if (title_.visible()) {
        L.titleLines = title_.Lines();
        top += int(L.titleLines.size()) * L.lineHeight;
    }
    // The bottom axis reserves its tick length, a line for labels and a line for a non-empty
    // title.
    int bottomH = 0;
    if (bottom_.visible()) {
        bottomH = std::max(0, bottom_.tickLength());
        if (bottom_.labelsVisible())
            bottomH += L.lineHeight;
        if (bottom_.Title().visible() && !bottom_.Title().caption().empty())
            bottomH += L.lineHeight;
    }
    const int plotBottom = L.inner.bottom() - bottomH;  // last row of the plot
    const int plotHeight = std::max(0, plotBottom - top + 1);

    // Y comes from the left axis and X from the bottom axis; the right axis takes no part in the
    // mapping.
    L.y0 = left_.shownMinimum();
    L.y1 = left_.shownMaximum();
    L.x0 = bottom_.shownMinimum();
    L.x1 = bottom_.shownMaximum();

    int leftW = 0;
    if (left_.visible()) {
        // The left ticks come first, from the plot height, because their label widths set the left
        // space and so the plot width the bottom ticks need.
        L.left = left_.ComputeTicks(plotHeight, painter);
        // The left space is the tick length plus 2 px, then a positive labelsSize or else the
        // widest label, then one line height for a title.
        leftW = std::max(0, left_.tickLength()) + 2;
        if (left_.labelsVisible()) {
            int w = left_.labelsSize();
            if (w <= 0) {
                for (const TChartAxisLabel& l : L.left.labels) w = std::max(w, fm.horizontalAdvance(Q(l.text)));
            }
            leftW += w;
        }
        if (left_.Title().visible() && !left_.Title().caption().empty())
            leftW += L.lineHeight;
    }
    L.leftWidth = leftW;
    const int plotLeft = L.inner.left() + leftW;
    const int plotWidth = std::max(0, L.inner.right() - plotLeft + 1);
    L.plot = QRect(plotLeft, top, plotWidth, plotHeight);
    if (bottom_.visible())
        L.bottom = bottom_.ComputeTicks(plotWidth, painter);
    return L;
}

QRect TChart::PlotRect() const { return ComputeLayout(QRect(0, 0, width(), height()), nullptr).plot; }

void TChart::Draw(QPainter& p, const QRect& rect)
{
    // save and restore bracket the whole paint, and the early exit restores too.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(widget()->font());
    const Layout L = ComputeLayout(rect, &p);
    const QRect& plot = L.plot;

    // The whole control takes the chart colour before the plot gets its back colour.
    p.fillRect(rect, ToQColor(color()));

    // Title lines, centred above the plot.
    p.setPen(Qt::black);
    for (std::size_t i = 0; i < L.titleLines.size(); ++i) {
        const QRect line(L.inner.left(), L.inner.top() + int(i) * L.lineHeight, L.inner.width(), L.lineHeight);
        p.drawText(line, Qt::AlignHCenter | Qt::AlignVCenter, Q(L.titleLines[i]));
    }

    auto frame = [&] {
        if (!border_)
            return;
        p.setClipping(false);
        p.setPen(QPen(QColor(160, 160, 160)));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect.adjusted(0, 0, -1, -1));
    };
    // A control too small for a plot still shows its title and border.
    if (plot.width() <= 0 || plot.height() <= 0) {
        frame();
        p.restore();
        return;
    }
    p.fillRect(plot, ToQColor(backColor_));

    // X grids, ticks and labels are skipped for an empty or reversed X range, where MapX would
    // divide by zero.
    const bool xOk = L.x1 > L.x0;
    auto xPix = [&](double v) { return MapX(v, L.x0, L.x1, plot); };
    auto yPix = [&](double v) { return MapY(v, L.y0, L.y1, plot); };

    // Grids under the series.
    p.setClipRect(plot);
    if (bottom_.visible() && xOk) {
        if (bottom_.MinorGrid().visible() && !L.bottom.minor.empty()) {
            p.setPen(ToQPen(bottom_.MinorGrid()));
            for (double v : L.bottom.minor) {
                // Grid lines are floored to whole pixels, as the ticks are, so both fall on the
                // same columns.
                const double x = std::floor(xPix(v));
                p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
            }
        }
        if (bottom_.Grid().visible()) {
            p.setPen(ToQPen(bottom_.Grid()));
            for (const TChartAxisLabel& l : L.bottom.labels) {
                const double x = std::floor(xPix(l.value));
                p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
            }
        }
    }
    if (left_.visible()) {
        if (left_.MinorGrid().visible() && !L.left.minor.empty()) {
            p.setPen(ToQPen(left_.MinorGrid()));
            for (double v : L.left.minor) {
                const double y = std::floor(yPix(v));
                p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
            }
        }
        if (left_.Grid().visible()) {
            p.setPen(ToQPen(left_.Grid()));
            for (const TChartAxisLabel& l : L.left.labels) {
                const double y = std::floor(yPix(l.value));
                p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
            }
        }
    }
    p.setClipping(false);

    for (TChartSeries* s : series_) {
        if (!s->visible())
            continue;
        // Each series gets its own save and restore, so its pens, clips and fonts do not carry
        // over.
        p.save();
        s->Draw(p, plot, rect, L.x0, L.x1, L.y0, L.y1);
        p.restore();
    }

    // Axis lines, ticks and labels.
    p.setClipRect(rect);
    // The point marks change the font, so the widget's font is set again for the axis text.
    p.setFont(widget()->font());
    const QFontMetrics fm = p.fontMetrics();
    if (left_.visible()) {
        // The left axis line sits in the column just left of the plot; ticks reach further left
        // from it.
        const int axisX = plot.left() - 1;
        if (left_.AxisPen().visible()) {
            p.setPen(ToQPen(left_.AxisPen()));
            p.drawLine(axisX, plot.top(), axisX, plot.bottom());
        }
        p.setPen(Qt::black);
        const int tick = std::max(0, left_.tickLength());
        for (const TChartAxisLabel& l : L.left.labels) {
            const int y = int(std::floor(yPix(l.value)));
            if (tick > 0)
                p.drawLine(axisX - tick, y, axisX - 1, y);
            if (left_.labelsVisible()) {
                // Placed by hand: text drawn at a point skips the painter's layout pass.
                // A label at the very top or bottom of a chart without margins stays inside the control.
                const QString text = Q(l.text);
                // The label is centred on the tick row and clamped to stay within the control;
                // std::max keeps the upper bound at or above rect.top() when the control is lower
                // than one line.
                const int top = std::clamp(y - L.lineHeight / 2, rect.top(),
                                           std::max(rect.top(), rect.bottom() + 1 - L.lineHeight));
                // Right-aligned by hand so the text ends 2 px before the tick.
                p.drawText(QPointF(axisX - tick - 2 - fm.horizontalAdvance(text), top + fm.ascent()), text);
            }
        }
        const int minorTick = std::max(0, left_.minorTickLength());
        if (minorTick > 0)
            for (double v : L.left.minor) {
                const int y = int(std::floor(yPix(v)));
                p.drawLine(axisX - minorTick, y, axisX - 1, y);
            }
        if (left_.Title().visible() && !left_.Title().caption().empty()) {
            p.save();
            // The title is rotated to read bottom to top, centred along the plot height at the
            // inner area's left edge.
            p.translate(L.inner.left(), plot.top() + plot.height() / 2);
            p.rotate(-90);
            p.drawText(QRect(-plot.height() / 2, 0, plot.height(), L.lineHeight), Qt::AlignCenter,
                       Q(left_.Title().caption()));
            p.restore();
        }
    }
    if (bottom_.visible()) {
        // The bottom axis line runs one row below the plot, from the left axis column to the
        // plot's right edge.
        const int axisY = plot.bottom() + 1;
        if (bottom_.AxisPen().visible()) {
            p.setPen(ToQPen(bottom_.AxisPen()));
            p.drawLine(plot.left() - 1, axisY, plot.right(), axisY);
        }
        p.setPen(Qt::black);
        const int tick = std::max(0, bottom_.tickLength());
        if (xOk) {
            for (const TChartAxisLabel& l : L.bottom.labels) {
                const int x = int(std::floor(xPix(l.value)));
                if (tick > 0)
                    p.drawLine(x, axisY + 1, x, axisY + tick);
                if (bottom_.labelsVisible()) {
                    const QString text = Q(l.text);
                    const int w = fm.horizontalAdvance(text);
                    // A label that would stick out of the control is left out.
                    if (x - w / 2 < rect.left() || x - w / 2 + w > rect.right() + 1)
                        continue;
                    p.drawText(QPointF(x - w / 2, axisY + tick + 1 + fm.ascent()), text);
                }
            }
            const int minorTick = std::max(0, bottom_.minorTickLength());
            if (minorTick > 0)
                for (double v : L.bottom.minor) {
                    const int x = int(std::floor(xPix(v)));
                    p.drawLine(x, axisY + 1, x, axisY + minorTick);
                }
        }
        if (bottom_.Title().visible() && !bottom_.Title().caption().empty()) {
            // The title goes below the ticks, one line lower when labels show.
            const int y = axisY + tick + 1 + (bottom_.labelsVisible() ? L.lineHeight : 0);
            p.drawText(QRect(plot.left(), y, plot.width(), L.lineHeight), Qt::AlignCenter,
                       Q(bottom_.Title().caption()));
        }
    }
    // The border is drawn last, over everything, with clipping off.
    frame();
    p.restore();
}
