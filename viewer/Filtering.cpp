// Filtering and inversion of the shown curves. The charts are rebuilt from the raw sample vectors, which
// are never changed: with the filter switch on through the IIR cascade (every channel from rest) and the
// moving average, always with the sign of the inversion switch applied exactly once. A refused filter
// choice puts its lists back to none, and the curves then show what the lists show.
#include <algorithm>
#include <initializer_list>
#include <optional>

#include "dsp/FiltFunc.h"
#include "dsp/FilterValue.h"
#include "platform/ui/Application.h"
#include "viewer/LoadingForm.h"
#include "viewer/Main.h"

namespace {

const char* const kBadCombination = "フィルター設定の組み合わせが不正です";
const char* const kLowPassTooHigh = "LPFにサンプリング周波数の1/2以上の値を設定できません";
const char* const kHighPassTooHigh = "HPFにサンプリング周波数の1/2以上の値を設定できません";
const char* const kBandStopTooHigh = "BSFにサンプリング周波数の1/2以上の値を設定できません";
const char* const kInformation = "information";

// The progress bar and the message loop are served once per this many samples.
constexpr std::size_t kSamplesPerPump = 10000;

// Fills out with value(j) for j = 0 .. n - 1 in order, serving the progress bar (set up by the caller) and
// the message loop on the way, and leaves the bar at 0.
template <class F>
void FillWithProgress(std::vector<double>& out, std::size_t n, TProgressBar* bar, F value)
{
    out.resize(n);
    for (std::size_t j = 0; j < n; ++j) {
        out[j] = value(j);
        if (j % kSamplesPerPump == 0) {
            bar->setPosition(static_cast<int>(j));
            Application->ProcessMessages();
        }
    }
    bar->setPosition(0);
}

// Row of sample j of a display channel that `columns` log columns fill (two when the header repeats it).
inline int64_t RowOf(std::size_t j, int columns) { return static_cast<int64_t>(j / static_cast<std::size_t>(columns)); }

// Mean of the n values around sample j: n/2 before it, the sample itself and n/2 - 1 after it, counting
// only those inside the channel. n = 4 at sample j of count:
//   j = 0:          values 0 1                    (2 counted)
//   j = 5:          values 3 4 5 6
//   j = count - 1:  values count-3 .. count-1     (3 counted)
double MeanAround(const std::vector<double>& in, int n, std::size_t j)
{
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(j);
    const std::ptrdiff_t before = n / 2;
    const std::ptrdiff_t after = n - 1 - before;
    const std::ptrdiff_t last = static_cast<std::ptrdiff_t>(in.size()) - 1;
    const std::ptrdiff_t lo = std::max<std::ptrdiff_t>(0, at - before);
    const std::ptrdiff_t hi = std::min(last, at + after);
    double sum = 0;
    for (std::ptrdiff_t k = lo; k <= hi; ++k) sum += in[static_cast<std::size_t>(k)];
    return sum / static_cast<double>(hi - lo + 1);
}

enum class FilterCheck { Accepted, PutBack, Refused };

// Checks the choices of the filter lists as they stand. A refused one is told and its lists are put back
// to none (PutBack); none is never refused, so checking again ends. Refused: the lists were all at none
// already, and checking again would not help.
FilterCheck CheckFilterChoice(TComboBox* lpfList, TComboBox* hpfList, TComboBox* bsfList)
{
    const double lpf = get_LPF_Value(lpfList->itemIndex());
    const double hpf = get_HPF_Value(hpfList->itemIndex());
    const double bsf = get_BSF_Value(bsfList->itemIndex());
    const auto refuse = [](const char* message, std::initializer_list<TComboBox*> lists) {
        Application->MessageBox(message, kInformation, MB_ICONINFORMATION);
        bool putBack = false;
        for (TComboBox* list : lists) {
            putBack = putBack || list->itemIndex() != 0;
            list->setItemIndex(0);
        }
        return putBack ? FilterCheck::PutBack : FilterCheck::Refused;
    };
    if (lpf != 0 && hpf != 0 && hpf > lpf)
        return refuse(kBadCombination, {lpfList, hpfList});
    // A frequency at or above half the rate is refused, the low-pass first. Above half, a high-pass grows
    // without bound into NaN (or acts as a lower cut-off folded back) and a band-stop gives NaN at
    // multiples of the rate. At exactly half the high-pass passes nothing, and the band-stop still removes
    // the tone at half the rate, but its band has only its lower side and is about three quarters of the
    // width chosen: -3 dB from 45.4 to 50 Hz for 50 Hz with 6 Hz at 100 Hz, where 200 Hz gives 47.0 to
    // 53.0 Hz.
    const struct {
        double value;
        const char* message;
        TComboBox* list;
    } limits[] = {{lpf, kLowPassTooHigh, lpfList}, {hpf, kHighPassTooHigh, hpfList}, {bsf, kBandStopTooHigh, bsfList}};
    for (const auto& limit : limits)
        if (limit.value >= 0.5 * G_Sample)
            return refuse(limit.message, {limit.list});
    return FilterCheck::Accepted;
}

}  // namespace

void MovingAverage(const std::vector<double>& in, int n, std::vector<double>& out)
{
    out.resize(in.size());
    for (std::size_t j = 0; j < in.size(); ++j) out[j] = MeanAround(in, n, j);
}

void TMainForm::execIIR()
{
    const TDateTime base = TimeBaseOf(RG_TimeDispSelect->itemIndex());
    if (CK_IIR->checked()) {
        C_IIRValueChange(nullptr);
    } else {
        const double sign = chk_Rev->checked() ? -1.0 : 1.0;
        longWork([&] { redrawRaw(base, sign); });
        execFFT();
    }
    chgFftDisp();
}

// Puts the shown values of one channel into its series: in place when the series already holds a curve of
// that length on the rows' grid (no fresh memory for a redraw), else point by point.
void ShowCurve(TChartSeries* series, const std::vector<double>& shown, TDateTime base, int columns)
{
    const std::size_t n = shown.size();
    const TDateTime step = RowStep(G_McpCnt);
    if (columns == 1 && series->Count() == static_cast<int>(n) && series->Points().EvenX()) {
        series->SetXGrid(base, step);
        series->ReplaceYValues(shown.data(), static_cast<int>(n));
        return;
    }
    series->Clear();
    series->SetXGrid(base, step, columns);
    series->Reserve(static_cast<int>(n));
    for (std::size_t j = 0; j < n; ++j) series->AddXY(GridX(base, RowOf(j, columns), step), shown[j]);
}

void TMainForm::redrawRaw(TDateTime base, double sign)
{
    std::vector<double> shown;
    for (int i = 0; i < 8; ++i) {
        TChartSeries* series = G_TChart[i]->Series(0);
        const std::vector<double>& raw = *G_RawData_CH[i];
        // Samples of an earlier log stay after a failed load; no log is shown then.
        if (raw.empty() || G_McpCnt == 0) {
            series->Clear();
            continue;
        }
        const std::size_t n = raw.size();
        resetProgressBar(static_cast<int>(n));
        FillWithProgress(shown, n, ProgressBar1, [&](std::size_t j) { return sign * raw[j]; });
        ShowCurve(series, shown, base, LogColumnsOf(i));
    }
}

void TMainForm::filterPass(TDateTime base, double sign, double lpf, double hpf, double bsf, double bsfWidth, int movAve)
{
    FiltFunc filter;
    std::vector<double> filtered;
    std::vector<double> smoothed;
    for (int i = 0; i < 8; ++i) {
        TChartSeries* series = G_TChart[i]->Series(0);
        const std::vector<double>& raw = *G_RawData_CH[i];
        const std::size_t n = raw.size();
        if (n == 0) {
            series->Clear();
            continue;
        }

        // Every channel from rest: no filter state carries over from the channel before.
        filter.IIRInit(lpf, hpf, bsf, bsfWidth, G_Sample);
        resetProgressBar(static_cast<int>(n));
        FillWithProgress(filtered, n, ProgressBar1, [&](std::size_t j) {
            double in = raw[j];
            double y;
            filter.IIRFilt(&in, &y, 1);
            return sign * y;
        });

        // The means are taken over the signed values, so the curve carries the sign once.
        if (movAve > 0) {
            FillWithProgress(smoothed, n, ProgressBar1, [&](std::size_t j) { return MeanAround(filtered, movAve, j); });
        }
        ShowCurve(series, movAve > 0 ? smoothed : filtered, base, LogColumnsOf(i));
    }
}

void TMainForm::C_IIRValueChange(TObject*)
{
    if (G_McpCnt == 0)
        return;
    const TDateTime base = TimeBaseOf(RG_TimeDispSelect->itemIndex());

    std::optional<MenuOffScope> menuOff;
    if (CK_IIR->checked()) {
        // A refused choice puts its lists back to none, and the lists are checked again: a further
        // refusal is shown in turn, and the curves then show what the lists show.
        FilterCheck check;
        while ((check = CheckFilterChoice(C_LPF, C_HPF, C_BSF)) == FilterCheck::PutBack) {
        }
        if (check == FilterCheck::Refused)
            return;
        const double lpf = get_LPF_Value(C_LPF->itemIndex());
        const double hpf = get_HPF_Value(C_HPF->itemIndex());
        const double bsf = get_BSF_Value(C_BSF->itemIndex());
        const double bsfWidth = get_BSFWidth_Value(C_BSF_W->itemIndex());
        const int movAve = get_MoveAve_Value(C_MovAve->itemIndex());
        const double sign = chk_Rev->checked() ? -1.0 : 1.0;
        // The menu stays off until the colour map of the new curves is drawn: both let the message loop run.
        menuOff.emplace(*this);
        longWork([&] { filterPass(base, sign, lpf, hpf, bsf, bsfWidth, movAve); });
    }

    ColorBar->setVisible(false);
    WaveletCanvas->setVisible(false);
    if (execFFT())
        chgFftDisp();
    // After a pass the scope enables the menu on its way out.
    if (!menuOff)
        onMenu();
}

void TMainForm::CK_IIRClick(TObject*)
{
    // The switch stays enabled while the raw curves are redrawn after an inversion change; a pass started
    // inside that redraw would be drawn over by the rest of it. It takes effect once the redraw is done.
    if (longWork_) {
        filterSwitchPending_ = true;
        return;
    }
    if (G_FilesizeFlag) {
        Loading_Form->ShowModal();
        // Cancel: the switch keeps its new state, the curves their old one.
        if (!Loading_Form->getBtnFlag())
            return;
    }
    MenuOffScope menuOff(*this);
    execIIR();
}

void TMainForm::chk_RevClick(TObject* Sender)
{
    // During a load or a filter pass the curves are redrawn once it is done, with the final state.
    if (longWork_) {
        revPending_ = true;
        return;
    }
    onVolRangeChange(Sender);
    execIIR();
}
