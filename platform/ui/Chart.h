#pragma once
// Our stand-in for the chart pack: a chart control with line and point series over X/Y values, a left,
// bottom and right axis and a title. No legend, no 3D, no zooming or panning (the mouse wheel goes to the
// form). Drawing reduces the visible X range to one min/max per pixel column from a min/max pyramid kept
// while points are appended, so a repaint costs about the same for any amount of visible points.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/colors.h"
#include "platform/ui/ChartData.h"
#include "platform/ui/Controls.h"

class QImage;
class QPainter;
class QRect;
class TChart;
class TChartWidget;

// The colour value that stands for the series' own colour.
constexpr TColor clTeeColor = clDefault;

enum class TChartPenStyle { Solid, Dash, Dot };  // Dot: a line of small dots

// What a setter of a chart part changes is repainted.
class TChartPart {
public:
    explicit TChartPart(TChart* chart) : chart_(chart) {}
    TChartPart(const TChartPart&) = delete;
    TChartPart& operator=(const TChartPart&) = delete;

protected:
    void changed();
    TChart* chart_;
};

class TChartPen : public TChartPart {
public:
    TChartPen(TChart* chart, bool visible, TColor color, int width, TChartPenStyle style)
        : TChartPart(chart), visible_(visible), color_(color), width_(width), style_(style)
    {
    }
    bool visible() const { return visible_; }
    void setVisible(bool v)
    {
        visible_ = v;
        changed();
    }
    TColor color() const { return color_; }
    void setColor(TColor c)
    {
        color_ = c;
        changed();
    }
    int width() const { return width_; }
    void setWidth(int w)
    {
        width_ = w;
        changed();
    }
    TChartPenStyle style() const { return style_; }
    void setStyle(TChartPenStyle s)
    {
        style_ = s;
        changed();
    }

private:
    bool visible_;
    TColor color_;
    int width_;
    TChartPenStyle style_;
};

class TChartFont : public TChartPart {
public:
    TChartFont(TChart* chart, TColor color, int height) : TChartPart(chart), color_(color), height_(height) {}
    TColor color() const { return color_; }
    void setColor(TColor c)
    {
        color_ = c;
        changed();
    }
    // The form library's convention: negative = pixel height of the characters; 0 = the chart's font.
    int height() const { return height_; }
    void setHeight(int h)
    {
        height_ = h;
        changed();
    }

private:
    TColor color_;
    int height_;
};

// A title: the chart's above the plot, an axis title beside its labels. Lines break at "\n"; a trailing
// "\n" starts no new line, so "\n" is one empty line. A visible title with no caption takes no room.
class TChartTitle : public TChartPart {
public:
    TChartTitle(TChart* chart, bool visible) : TChartPart(chart), visible_(visible) {}
    bool visible() const { return visible_; }
    void setVisible(bool v)
    {
        visible_ = v;
        changed();
    }
    std::string caption() const { return caption_; }
    void setCaption(const std::string& s)
    {
        caption_ = s;
        changed();
    }
    std::vector<std::string> Lines() const;

private:
    bool visible_;
    std::string caption_;
};

struct TChartAxisLabel {
    double value;
    std::string text;
};

// Custom labels of an axis: while there are any, they replace the automatic labels.
class TChartAxisItems : public TChartPart {
public:
    using TChartPart::TChartPart;
    void Clear();
    void Add(double value, const std::string& text);
    int Count() const { return static_cast<int>(items_.size()); }
    // EListError when the index is outside.
    const TChartAxisLabel& Item(int index) const;
    const std::vector<TChartAxisLabel>& items() const { return items_; }

private:
    std::vector<TChartAxisLabel> items_;
};

enum class TAxisKind { Left, Bottom, Right };

class TChartAxis : public TChartPart {
public:
    TChartAxis(TChart* chart, TAxisKind kind);
    TAxisKind kind() const { return kind_; }
    bool horizontal() const { return kind_ == TAxisKind::Bottom; }

    // The range set by code. Exception "Axis Minimum Value must be <= Maximum" when the minimum would
    // lie above the maximum, "Axis Maximum Value must be >= Minimum" for a maximum below the minimum;
    // the axis keeps its range then.
    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }
    void setMinimum(double v);
    void setMaximum(double v);
    void SetMinMax(double min, double max);
    // An automatic axis shows the range of its series' values instead (the set range without points).
    bool automatic() const { return automatic_; }
    void setAutomatic(bool on)
    {
        automatic_ = on;
        changed();
    }
    // The range drawn now: the set one, or the series' range while automatic.
    double shownMinimum() const;
    double shownMaximum() const;

    // Smallest step between automatic labels; 0 lets the axis choose. The axis widens it in its own
    // steps (for date-times 1, 2, 5, 10, 15, 30 s, 1, 2, 5, ... min, ...) so that labels do not overlap.
    double increment() const { return increment_; }
    void setIncrement(double v)
    {
        increment_ = v;
        changed();
    }
    int minorTickCount() const { return minorTickCount_; }
    void setMinorTickCount(int n)
    {
        minorTickCount_ = n;
        changed();
    }
    int tickLength() const { return tickLength_; }
    void setTickLength(int n)
    {
        tickLength_ = n;
        changed();
    }
    int minorTickLength() const { return minorTickLength_; }
    void setMinorTickLength(int n)
    {
        minorTickLength_ = n;
        changed();
    }
    // Format of the automatic labels of date-time values (the bottom axis over date-time X values):
    // h/hh, n/nn, s/ss, z/zzz; "hh:nn:ss" by default.
    std::string dateTimeFormat() const { return dateTimeFormat_; }
    void setDateTimeFormat(const std::string& f)
    {
        dateTimeFormat_ = f;
        changed();
    }
    // Room for the labels across the axis in pixels (the width beside a vertical axis); 0 = as wide as
    // the widest label.
    int labelsSize() const { return labelsSize_; }
    void setLabelsSize(int px)
    {
        labelsSize_ = px;
        changed();
    }
    bool labelsVisible() const { return labelsVisible_; }
    void setLabelsVisible(bool v)
    {
        labelsVisible_ = v;
        changed();
    }
    bool visible() const { return visible_; }
    void setVisible(bool v)
    {
        visible_ = v;
        changed();
    }

    TChartTitle& Title() { return title_; }
    const TChartTitle& Title() const { return title_; }
    TChartAxisItems& Items() { return items_; }
    const TChartAxisItems& Items() const { return items_; }
    TChartPen& Grid() { return grid_; }
    TChartPen& MinorGrid() { return minorGrid_; }
    TChartPen& AxisPen() { return axisPen_; }
    const TChartPen& Grid() const { return grid_; }
    const TChartPen& MinorGrid() const { return minorGrid_; }

    // Labels as they are drawn at the chart's present size (custom labels inside the range, else the
    // automatic ones).
    std::vector<TChartAxisLabel> VisibleLabels() const;
    // Whether the automatic labels show date-times: a bottom axis whose series have date-time X values.
    bool isDateTime() const;

private:
    friend class TChart;
    struct Ticks {
        std::vector<TChartAxisLabel> labels;
        std::vector<double> minor;
    };
    Ticks ComputeTicks(int lengthPx, const QPainter* painter) const;
    std::string FormatValue(double v) const;

    TAxisKind kind_;
    double minimum_ = 0.0;
    double maximum_ = 0.0;
    bool automatic_ = true;
    double increment_ = 0.0;
    int minorTickCount_ = 3;
    int tickLength_ = 4;
    int minorTickLength_ = 2;
    std::string dateTimeFormat_ = "hh:nn:ss";
    int labelsSize_ = 0;
    bool labelsVisible_ = true;
    bool visible_ = true;
    TChartTitle title_;
    TChartAxisItems items_;
    TChartPen grid_;
    TChartPen minorGrid_;
    TChartPen axisPen_;
};

// A series' X or Y values. X values may be flagged as date-times, which makes the bottom axis label
// them as times of day.
class TChartValueList {
public:
    int Count() const;
    double Value(int index) const;
    void setValue(int index, double v);
    bool dateTime() const { return dateTime_; }
    void setDateTime(bool on);

private:
    friend class TChartSeries;
    TChartValueList(class TChartSeries* series, bool isX) : series_(series), isX_(isX) {}
    TChartSeries* series_;
    bool isX_;
    bool dateTime_ = false;
};

// A series of points with X kept ascending: AddXY appends in O(1), and inserts in order when an X
// smaller than the last one comes. Index arguments outside 0..Count()-1 raise EListError.
class TChartSeries : public TObject {
public:
    ~TChartSeries() override;
    TChartSeries(const TChartSeries&) = delete;
    TChartSeries& operator=(const TChartSeries&) = delete;

    TChart* ParentChart() const { return chart_; }
    // Adds one point; the label shows as its mark, the colour (clTeeColor = the series' colour) paints
    // its pointer. Returns the index of the point.
    int AddXY(double x, double y, const std::string& label = "", TColor color = clTeeColor);
    void Clear();
    int Count() const { return static_cast<int>(points_.Count()); }
    double XValue(int index) const;
    double YValue(int index) const;
    // Rewrites every Y value from y, which holds count values; EListError unless count == Count().
    void ReplaceYValues(const double* y, int count);
    // Rewrites every X value: point i gets x0 + (i / group) * step (TChartPoints::SetXGrid).
    void SetXGrid(double x0, double step, int group = 1);
    // Rewrites a value in place (X: the caller keeps X ascending).
    void setXValue(int index, double x);
    void setYValue(int index, double y);
    TChartValueList& XValues() { return xValues_; }
    TChartValueList& YValues() { return yValues_; }
    const TChartValueList& XValues() const { return xValues_; }
    const TChartValueList& YValues() const { return yValues_; }
    std::string Label(int index) const;
    // The point's colour, the series' colour for points added with clTeeColor.
    TColor ValueColor(int index) const;

    TColor color() const { return color_; }
    void setColor(TColor c);
    bool visible() const { return visible_; }
    void setVisible(bool v);

    // The points and their min/max pyramid.
    const TChartPoints& Points() const { return points_; }
    // Bytes held by the points, the pyramid, labels and colours.
    std::size_t MemoryBytes() const;
    void Reserve(int count) { points_.Reserve(count > 0 ? std::size_t(count) : 0); }

protected:
    explicit TChartSeries(TChart* parentChart);
    friend class TChart;
    friend class TChartValueList;
    virtual void Draw(QPainter& p, const QRect& plot, const QRect& area, double x0, double x1, double y0,
                      double y1) = 0;
    void checkIndex(int index) const;
    void changed();

    TChart* chart_;
    TChartPoints points_;
    // Labels and colours are rare (annotation marks), so they are kept by index only where given.
    std::map<std::size_t, std::string> labels_;
    std::map<std::size_t, TColor> colors_;
    TChartValueList xValues_;
    TChartValueList yValues_;
    TColor color_;
    bool visible_ = true;

private:
    void shiftFrom(std::size_t index);  // a point was inserted at index
};

class TLineSeries : public TChartSeries {
public:
    // The chart takes the series into its list and owns it.
    explicit TLineSeries(TChart* parentChart);
    ~TLineSeries() override;
    int lineWidth() const { return lineWidth_; }
    void setLineWidth(int w);

protected:
    void Draw(QPainter& p, const QRect& plot, const QRect& area, double x0, double x1, double y0, double y1) override;

private:
    int lineWidth_ = 1;
    std::vector<TChartColumn> columns_;
    std::vector<TChartVertex> vertices_;
    std::unique_ptr<QImage> strip_;  // the line drawn by our own rasteriser
};

enum class TPointerStyle { Rectangle, Circle, Triangle };

class TSeriesPointer : public TChartPart {
public:
    using TChartPart::TChartPart;
    bool visible() const { return visible_; }
    void setVisible(bool v)
    {
        visible_ = v;
        changed();
    }
    TPointerStyle style() const { return style_; }
    void setStyle(TPointerStyle s)
    {
        style_ = s;
        changed();
    }
    // Half the width and half the height in pixels.
    int horizSize() const { return horizSize_; }
    void setHorizSize(int v)
    {
        horizSize_ = v;
        changed();
    }
    int vertSize() const { return vertSize_; }
    void setVertSize(int v)
    {
        vertSize_ = v;
        changed();
    }

private:
    bool visible_ = true;
    TPointerStyle style_ = TPointerStyle::Rectangle;
    int horizSize_ = 4;
    int vertSize_ = 4;
};

// The marks of a point series: each point's label in a framed box (an empty box for a point without
// one), joined to the point by a callout line of arrowLength pixels.
class TSeriesMarks : public TChartPart {
public:
    explicit TSeriesMarks(TChart* chart);
    bool visible() const { return visible_; }
    void setVisible(bool v)
    {
        visible_ = v;
        changed();
    }
    TColor color() const { return color_; }  // the box's background
    void setColor(TColor c)
    {
        color_ = c;
        changed();
    }
    bool transparent() const { return transparent_; }
    void setTransparent(bool on)
    {
        transparent_ = on;
        changed();
    }
    TChartFont& Font() { return font_; }
    const TChartFont& Font() const { return font_; }
    TChartPen& Frame() { return frame_; }
    const TChartPen& Frame() const { return frame_; }
    // The callout line; clTeeColor draws it in the point's colour.
    TChartPen& Arrow() { return arrow_; }
    const TChartPen& Arrow() const { return arrow_; }
    int arrowLength() const { return arrowLength_; }
    void setArrowLength(int px)
    {
        arrowLength_ = px;
        changed();
    }

private:
    bool visible_ = false;
    TColor color_ = 0xE1FFFF;  // pale yellow
    bool transparent_ = false;
    TChartFont font_;
    TChartPen frame_;
    TChartPen arrow_;
    int arrowLength_ = 8;
};

class TPointSeries : public TChartSeries {
public:
    explicit TPointSeries(TChart* parentChart);
    TSeriesPointer& Pointer() { return pointer_; }
    TSeriesMarks& Marks() { return marks_; }
    const TSeriesPointer& Pointer() const { return pointer_; }
    const TSeriesMarks& Marks() const { return marks_; }

protected:
    void Draw(QPainter& p, const QRect& plot, const QRect& area, double x0, double x1, double y0, double y1) override;

private:
    TSeriesPointer pointer_;
    TSeriesMarks marks_;
};

class TChartLegend : public TChartPart {
public:
    using TChartPart::TChartPart;
    // The chart draws no legend; the flag is kept for the form code.
    bool visible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }

private:
    bool visible_ = false;
};

class TChart : public TControl {
public:
    explicit TChart(TWinControl* parent);
    ~TChart() override;

    TChartTitle& Title() { return title_; }
    TChartAxis& LeftAxis() { return left_; }
    TChartAxis& BottomAxis() { return bottom_; }
    TChartAxis& RightAxis() { return right_; }
    const TChartAxis& LeftAxis() const { return left_; }
    const TChartAxis& BottomAxis() const { return bottom_; }
    const TChartAxis& RightAxis() const { return right_; }
    TChartLegend& Legend() { return legend_; }

    // The chart has no 3D view, zooming or panning; these flags are kept for the form code.
    bool view3D() const { return view3D_; }
    void setView3D(bool on) { view3D_ = on; }
    bool allowZoom() const { return allowZoom_; }
    void setAllowZoom(bool on) { allowZoom_ = on; }
    bool allowPanning() const { return allowPanning_; }
    void setAllowPanning(bool on) { allowPanning_ = on; }

    // Space between the control's edge and the titles, labels and plot, in pixels.
    int marginLeft() const { return margins_[0]; }
    int marginTop() const { return margins_[1]; }
    int marginRight() const { return margins_[2]; }
    int marginBottom() const { return margins_[3]; }
    void setMarginLeft(int px);
    void setMarginTop(int px);
    void setMarginRight(int px);
    void setMarginBottom(int px);
    void setMargins(int left, int top, int right, int bottom);
    // A frame line on the control's outer pixels (it takes no room from the layout).
    bool borderVisible() const { return border_; }
    void setBorderVisible(bool on);
    // The plot area's background.
    TColor backColor() const { return backColor_; }
    void setBackColor(TColor c);

    int SeriesCount() const { return static_cast<int>(series_.size()); }
    // EListError when the index is outside.
    TChartSeries* Series(int index) const;
    void RemoveAllSeries();

    // Draws the whole chart into rect (the widget paints through this; tests and benchmarks draw
    // into an image).
    void Draw(QPainter& p, const QRect& rect);
    // The plot rectangle of the last drawing at the control's own size.
    QRect PlotRect() const;

    // Schedules one repaint; many changes in a row (appending points) cost one.
    void Changed();

private:
    friend class TChartSeries;
    friend class TChartWidget;
    friend class TChartAxis;
    void addSeries(TChartSeries* s);
    void removeSeries(TChartSeries* s);
    void paintDone() { updatePending_ = false; }
    // Geometry of one drawing.
    struct Layout;
    Layout ComputeLayout(const QRect& rect, const QPainter* painter) const;
    TColor nextSeriesColor() const;

    TChartTitle title_;
    TChartAxis left_;
    TChartAxis bottom_;
    TChartAxis right_;
    TChartLegend legend_;
    bool view3D_ = false;
    bool allowZoom_ = false;
    bool allowPanning_ = false;
    // No side margins by default: charts of one width stacked above one another share their time axis.
    int margins_[4] = {0, 4, 0, 4};
    bool border_ = true;
    TColor backColor_ = clWhite;
    std::vector<TChartSeries*> series_;  // owned
    bool updatePending_ = false;
    bool destroying_ = false;
};
