// Chart layout, paging and axes: which part of the points the charts show and where the charts stand.
// Every chart holds all samples of its channel; a page is only a window of the bottom axes, and the page
// state lives in the page field, the page count label and those windows.
#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/core/sysutils.h"
#include "platform/ui/Application.h"
#include "viewer/Canvas.h"
#include "viewer/LoadingForm.h"
#include "viewer/Main.h"

namespace {

// Voltage range list: half range in microvolts, and whether the labels count millivolts.
struct VoltRange {
    double halfRangeUv;
    bool millivolts;
};
constexpr VoltRange kVoltRanges[] = {
    {100000, true}, {50000, true}, {10000, true}, {1000, true}, {500, false}, {200, false}, {100, false}, {50, false},
};
// A typed text that names no item.
constexpr VoltRange kVoltRangeNone = {200, false};

// Time range list: a page of `count` units; the unit is the second, the minute or the hour.
struct TimeRange {
    int count;
    int unitSeconds;
};
constexpr TimeRange kTimeRanges[] = {
    {5, 1},   {10, 1},  {15, 1},  {30, 1},   {60, 1},   {5, 60},   {10, 60},
    {15, 60}, {30, 60}, {60, 60}, {2, 3600}, {3, 3600}, {4, 3600}, {8, 3600},
};
constexpr int kTimeRangeCount = static_cast<int>(std::size(kTimeRanges));
// From this position on ("1時間"), a large log asks before the page changes.
constexpr int kFirstSlowTimeRange = 9;

constexpr double kSecondsPerDay = 86400.0;
constexpr double kMsPerDay = 86400000.0;
constexpr double kChartWidthShare = 0.9;

// Samples per unit of the page, truncated: the rate, 60 x the rate or 3600 x the rate.
double UnitSamples(int position)
{
    const int unit = kTimeRanges[position].unitSeconds;
    if (unit == 1)
        return G_Sample;
    if (unit == 60)
        return G_Sample * 60.0;
    return G_Sample * 60.0 * 60.0;
}

// The display channels that the log's columns fill, each once, in column order.
std::vector<int> UsedCharts()
{
    std::vector<int> used;
    for (int k = 0; k < G_UseCHNum && k < 8; ++k) {
        const int c = G_UseCH[k] - 1;
        if (c >= 0 && c < 8 && std::find(used.begin(), used.end(), c) == used.end())
            used.push_back(c);
    }
    return used;
}

}  // namespace

int LogColumnsOf(int c)
{
    int n = 0;
    for (int k = 0; k < G_UseCHNum && k < 8; ++k) n += G_UseCH[k] - 1 == c;
    return std::max(n, 1);
}

// ---------------------------------------------------------------------------------------------------------
// Voltage axis.

void TMainForm::onVolRangeChange(TObject*)
{
    // A load stopped at a header without a row interval keeps the channel count, but no log is loaded:
    // the inversion switch, enabled in the empty view, must not enable the menu through here.
    if (G_UseCHNum == 0 || G_McpCnt == 0)
        return;
    MenuOffScope menuOff(*this);

    const int position = C_VolValue->itemIndex();
    const VoltRange range = position >= 0 && position < 8 ? kVoltRanges[position] : kVoltRangeNone;
    const double r = range.halfRangeUv;
    // The drawn values are inverted with the switch on; the labels name the recorded values.
    const double s = chk_Rev->checked() ? -1.0 : 1.0;
    for (TChart* chart : G_TChart) {
        TChartAxis& axis = chart->LeftAxis();
        axis.Items().Clear();
        axis.setAutomatic(false);
        axis.SetMinMax(-r, r);
        if (range.millivolts) {
            axis.Items().Add(r, FloatToStr(s * r / 1000));
            axis.Items().Add(0, " 0[mV]");
            axis.Items().Add(-r, FloatToStr(-s * r / 1000));
        } else {
            axis.Items().Add(r, FloatToStr(s * r));
            axis.Items().Add(0, " 0[uV] ");
            axis.Items().Add(-r, FloatToStr(-s * r));
        }
        axis.Title().setCaption("");
    }
    ChartAnno->LeftAxis().Items().Clear();
    ChartAnno->LeftAxis().Items().Add(0, "buttons");
}

// ---------------------------------------------------------------------------------------------------------
// Paging.

int TMainForm::timeRangePosition()
{
    const int position = C_TimeRange->itemIndex();
    if (position >= 0 && position < kTimeRangeCount) {
        lastTimeRange_ = position;
        return position;
    }
    // A typed text names no duration: the list goes back to the last one that did.
    C_TimeRange->setItemIndex(lastTimeRange_);
    return lastTimeRange_;
}

TDateTime TMainForm::getTimeDuration()
{
    const int position = C_TimeRange->itemIndex();
    if (position < 0 || position >= kTimeRangeCount)
        return 0;
    return kTimeRanges[position].count * kTimeRanges[position].unitSeconds / kSecondsPerDay;
}

void TMainForm::getPageDataNum(int* pageSamples, int* unitSamples)
{
    const int position = C_TimeRange->itemIndex();
    int unit = 0;
    int page = 0;
    if (position >= 0 && position < kTimeRangeCount) {
        unit = static_cast<int>(UnitSamples(position));
        page = kTimeRanges[position].count * unit;
    }
    if (pageSamples)
        *pageSamples = page;
    if (unitSamples)
        *unitSamples = unit;
}

void TMainForm::resetProgressBar(int max)
{
    ProgressBar1->setMax(max);
    ProgressBar1->setPosition(0);
    ProgressBar1->setMin(0);
}

void TMainForm::changeTimeRange()
{
    // A load stopped at a header without a row interval keeps the channel count, and the page buttons stay
    // enabled in the empty view: without a loaded log there is no page to show (nor a rate to count by).
    if (G_UseCHNum == 0 || G_McpCnt == 0)
        return;
    timeRangePosition();
    int pageSamples = 0;
    getPageDataNum(&pageSamples, nullptr);
    const TDateTime duration = getTimeDuration();
    // Rows lie less than a second apart, so a second holds at least one sample and a page some.
    // A row count that is a whole multiple of a page gives one more, empty page.
    const int pages = G_DataNum / pageSamples + 1;

    int page = 1;
    if (!TryStrToInt(L_Present->text(), page) || page < 1)
        page = 1;
    // The start of page n is the duration added n - 1 times, one addition after the other. A page past
    // the last is shown as the last one right below, so the additions stop there.
    TDateTime start = 0;
    for (int k = 1; k < std::min(page, pages); ++k) start += duration;
    start += TimeBaseOf(RG_TimeDispSelect->itemIndex());
    const TDateTime secondStep = 1.0 / kSecondsPerDay;
    for (int c : UsedCharts()) {
        TChartAxis& axis = G_TChart[c]->BottomAxis();
        axis.SetMinMax(start, start + duration);
        axis.setIncrement(secondStep);
        axis.setMinorTickCount(4);
    }
    ChartAnno->BottomAxis().SetMinMax(start, start + duration);

    L_All->setCaption(IntToStr(pages));
    if (page > pages)
        L_Present->setText(IntToStr(pages));

    chgFftDisp();
}

void TMainForm::C_TimeRangeChange(TObject*)
{
    const int position = C_TimeRange->itemIndex();
    if (position < 0 || position >= kTimeRangeCount) {
        // A typed text that is no item: the current duration and page stay.
        C_TimeRange->setItemIndex(lastTimeRange_);
        return;
    }
    if (G_FilesizeFlag && position >= kFirstSlowTimeRange) {
        Loading_Form->ShowModal();
        // Cancel: the list keeps its new position, the charts their page.
        if (!Loading_Form->getBtnFlag())
            return;
    }
    lastTimeRange_ = position;
    if (G_UseCHNum == 0)
        return;

    // The page of the new duration that holds the shown start, compared at millisecond resolution.
    TDateTime shown = G_TChart[G_UseCH[0] - 1]->BottomAxis().minimum() - TimeBaseOf(RG_TimeDispSelect->itemIndex());
    const int64_t shownMs = std::llround(shown * kMsPerDay);
    const int64_t durationMs = std::llround(getTimeDuration() * kMsPerDay);
    const int64_t page = shownMs < 0 ? 1 : shownMs / durationMs + 1;
    L_Present->setText(IntToStr(std::min<int64_t>(page, INT_MAX)));
    changeTimeRange();
}

int TMainForm::pageFieldNumber()
{
    int page = 1;
    if (!TryStrToInt(L_Present->text(), page)) {
        // Not a number: the field shows page 1 first.
        L_Present->setText("1");
        page = 1;
    }
    return page;
}

void TMainForm::btn_BackClick(TObject*)
{
    // Paging waits while a load or a filter pass runs.
    if (longWork_)
        return;
    const int page = pageFieldNumber();
    L_Present->setText(IntToStr(page > 1 ? page - 1 : page));
}

void TMainForm::btn_NextClick(TObject*)
{
    if (longWork_)
        return;
    const int page = pageFieldNumber();
    const int pages = StrToIntDef(L_All->caption(), 0);
    L_Present->setText(IntToStr(page < pages ? page + 1 : page));
}

void TMainForm::onLPresentChanged(TObject*)
{
    const std::string text = L_Present->text();
    if (text.empty()) {
        // Runs this handler again, which shows page 1.
        L_Present->setText("1");
        return;
    }
    int page = 0;
    if (!TryStrToInt(text, page) || page < 1)
        L_Present->setText("1");
    changeTimeRange();
}

// ---------------------------------------------------------------------------------------------------------
// Time display.

void TMainForm::placeAnnotations(TDateTime base)
{
    // Rebuilt from the list, so that every mark keeps its label even when the file was not in row order.
    TChartSeries* marks = ChartAnno->Series(0);
    marks->Clear();
    for (const anno_pos_info& info : G_AnnotationInfo) marks->AddXY(RowX(base, info.position, G_McpCnt), 0, info.label);
}

void TMainForm::onTimeDispSelected(TObject*)
{
    if (G_McpCnt == 0)
        return;
    // Enabled while the raw curves are redrawn after an inversion change, which puts the rows on the
    // time base it started with: the new one is applied once it is done.
    if (longWork_) {
        timeDispPending_ = true;
        return;
    }
    const TDateTime base = TimeBaseOf(RG_TimeDispSelect->itemIndex());
    for (int c : UsedCharts()) G_TChart[c]->Series(0)->SetXGrid(base, RowStep(G_McpCnt), LogColumnsOf(c));
    placeAnnotations(base);
    changeTimeRange();
}

// ---------------------------------------------------------------------------------------------------------
// Layout.

void TMainForm::onCHChanged(TObject*)
{
    if (G_UseCHNum == 0)
        return;
    const int chartWidth = static_cast<int>(width() * kChartWidthShare);
    for (TChart* chart : G_TChart) chart->setWidth(chartWidth);
    int checked = 0;
    for (TCheckBox* box : G_C_CH) checked += box->checked();
    // In the spectrogram display its own layout holds.
    if (RG_DispSelect->itemIndex() != 0 || checked == 0)
        return;

    const int h = (height() - G_HeadSize) / (checked + 1);
    int top = G_HeadSize;
    bool choiceHidden = false;
    for (int i = 0; i < 8; ++i) {
        if (G_C_CH[i]->checked()) {
            G_TChart[i]->setTop(top);
            G_TChart[i]->setHeight(h);
            G_TChart[i]->setVisible(true);
            G_L_CH[i]->setVisible(true);
            G_L_CH[i]->setTop(top);
            top = G_TChart[i]->top() + h;
        } else {
            G_TChart[i]->setVisible(false);
            G_L_CH[i]->setVisible(false);
            choiceHidden = choiceHidden || G_L_CH[i]->checked();
        }
    }
    // The spectrogram's channel is always a shown one.
    if (choiceHidden) {
        for (int i = 0; i < 8; ++i) {
            if (G_C_CH[i]->checked()) {
                G_L_CH[i]->setChecked(true);
                break;
            }
        }
    }
    if (ChartAnno->visible()) {
        ChartAnno->setTop(top);
        ChartAnno->setHeight(h / 2);
        ChartAnno->setWidth(chartWidth);
        L_Anno->setVisible(true);
        L_Anno->setTop(top);
    }
}

void TMainForm::onFormResize(TObject* Sender)
{
    onCHChanged(Sender);

    const int chartWidth = static_cast<int>(width() * kChartWidthShare);
    WaveletCanvas->setWidth(chartWidth);
    WaveletCanvas->setTop(G_HeadSize + 110);
    WaveletCanvas->setHeight(std::max(1, height() - 50 - WaveletCanvas->top()));
    ResizeCanvas(WaveletCanvas);

    ColorBar->setTop(WaveletCanvas->top());
    ColorBar->setHeight(std::max(1, WaveletCanvas->height() / 2));
    ColorBar->setLeft(R_CH1->left());
    ColorBar->setWidth(std::max(1, Chart1->left() - ColorBar->left()));
    ResizeCanvas(ColorBar);

    if (RG_DispSelect->itemIndex() == 1 && G_is_FFT_Initialized)
        chgFftDisp();

    // A resize while the window is being created comes before the start-up fills the arrays.
    if (G_TChart[0]) {
        for (TChart* chart : G_TChart) chart->setWidth(chartWidth);
        ChartAnno->setWidth(chartWidth);
    }
}
