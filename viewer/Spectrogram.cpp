// The spectrogram view: switching between the displays, the frames of the chosen channel, one page drawn.
#include <cstdio>
#include <string>

#include "dsp/FFT.h"
#include "platform/core/sysutils.h"
#include "platform/ui/Application.h"
#include "viewer/Main.h"

namespace {

constexpr int kSamplesPerPump = 10000;  // progress and message loop while the frames are computed
constexpr int kDefaultWindow = 256;     // the band settings dialog's defaults
constexpr int kDefaultOverlap = 64;
constexpr double kDefaultPowerStart = 0;
constexpr double kDefaultPowerEnd = 1000;

bool FrequencyRangeValid(double hs, double he, double fs)
{
    return hs >= 0 && hs < he && he > 0 && hs < 0.5 * fs && he <= 0.5 * fs;
}

bool PowerRangeValid(double ps, double pe) { return ps >= 0 && pe > 0 && ps < pe; }

std::string OneDecimal(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// Sets a flag for the lifetime of a scope, also when the scope ends with an exception.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Settings and ranges as the drawing reads them.

void TMainForm::spectrogramSettings(fft_info* info)
{
    *info = G_FFTInfo;
    if (FFTSetting_Form != nullptr)
        FFTSetting_Form->getWaveletSetting(info);
    if (info->windowCycle > info->overlap) {
        settingsWarned_ = false;
        return;
    }
    // No hop: the frames and the column count would have no end.
    if (!settingsWarned_) {
        settingsWarned_ = true;
        Application->MessageBox("Window Sizeより大きな値をOverlap Sizeに指定できません。初期値(256, 64)で表示します",
                                "Warning", MB_ICONWARNING);
    }
    info->windowCycle = kDefaultWindow;
    info->overlap = kDefaultOverlap;
}

void TMainForm::shownFrequencyRange(double* low, double* high)
{
    const double fs = G_Sample;
    double hs = 0;
    double he = 0;
    if (TryStrToFloat(E_Hz_Start->text(), hs) && TryStrToFloat(E_Hz_End->text(), he) &&
        FrequencyRangeValid(hs, he, fs)) {
        validHzStart_ = hs;
        validHzEnd_ = he;
    } else if (validHzEnd_ < 0 || !FrequencyRangeValid(validHzStart_, validHzEnd_, fs)) {
        // Nothing passed yet for this rate: the whole range, as the display switch sets it.
        validHzStart_ = 0;
        validHzEnd_ = FrequencyRangeValid(0, static_cast<int>(fs) / 2, fs) ? static_cast<int>(fs) / 2 : fs / 2;
    }
    *low = validHzStart_;
    *high = validHzEnd_;
}

void TMainForm::shownPowerRange(double* start, double* end)
{
    double ps = 0;
    double pe = 0;
    if (TryStrToFloat(E_Power_Start->text(), ps) && TryStrToFloat(E_Power_End->text(), pe) && PowerRangeValid(ps, pe)) {
        validPowerStart_ = ps;
        validPowerEnd_ = pe;
    }
    *start = validPowerStart_;
    *end = validPowerEnd_;
}

// ---------------------------------------------------------------------------------------------------------
// Handlers.

void TMainForm::B_WaveletSettingClick(TObject*)
{
    // The button stays enabled during a load or a filter pass; a modal dialog opened inside their message
    // loop would hold them until it closes.
    if (longWorkRunning())
        return;
    // New settings take effect at the next computation or drawing.
    FFTSetting_Form->ShowModal();
}

void TMainForm::RG_DispSelectClick(TObject*)
{
    const int mode = RG_DispSelect->itemIndex();
    changeChart(mode);
    if (mode != 1)
        return;
    E_Hz_Start->setText("0");
    E_Hz_End->setText(IntToStr(static_cast<int>(G_Sample) / 2));
    E_Power_Start->setText(IntToStr(0));
    E_Power_End->setText(IntToStr(1000));
    ColorBar->setVisible(false);
    WaveletCanvas->setVisible(false);
    // The group stays enabled while the raw curves are redrawn after an inversion change; that work
    // computes and draws the map itself when it ends, from the curves as they are then.
    if (longWorkRunning())
        return;
    if (execFFT())
        chgFftDisp();
}

void TMainForm::changeChart(int mode)
{
    if (mode == 1) {
        ChartAnno->setVisible(false);
        L_Anno->setVisible(false);
        for (int i = 0; i < 8; ++i) {
            if (G_L_CH[i]->checked()) {
                G_TChart[i]->setHeight(100);
                G_TChart[i]->setTop(G_HeadSize);
                G_L_CH[i]->setTop(G_HeadSize);
                G_WS_CH = i;
            } else {
                G_TChart[i]->setVisible(false);
                G_L_CH[i]->setVisible(false);
            }
        }
        dispWavletMenu(true);
    } else if (mode == 0) {
        if (Series1->Count() > 0) {
            ChartAnno->setVisible(true);
            L_Anno->setVisible(true);
        }
        onCHChanged(nullptr);
        dispWavletMenu(false);
        G_WS_CH = -1;
    }
}

bool TMainForm::execFFT()
{
    if (RG_DispSelect->itemIndex() == 0)
        return false;
    if (G_WS_CH < 0)
        return false;
    if (computing_) {
        // Asked again while the message loop runs inside a computation: that one starts over with the
        // controls as they are then, and its caller draws.
        computeAgain_ = true;
        return false;
    }
    FlagScope busy(computing_);
    do {
        computeAgain_ = false;
        if (RG_DispSelect->itemIndex() == 0 || G_WS_CH < 0)
            return false;
        const int channel = G_WS_CH;
        G_is_FFT_Initialized = false;

        fft_info info;
        spectrogramSettings(&info);
        if (!m_cwavelet.setFFTInfo(info.windowCycle, info.overlap, G_Sample, 1)) {
            Application->MessageBox("メモリ不足により処理を続行できません", "Warning", MB_ICONWARNING);
            return false;
        }
        G_WavletResult.clear();
        G_WavletResult.shrink_to_fit();

        const TChartSeries* series = G_TChart[channel]->Series(0);
        const int n = series->Count();
        resetProgressBar(n);
        G_WavletResult.reserve(static_cast<size_t>(n / (info.windowCycle - info.overlap)) + 2);

        // The charts show the inverted curve while inversion is on: undo it.
        const double sign = chk_Rev->checked() ? -1.0 : 1.0;
        const TChartPoints& points = series->Points();
        std::vector<fft_result> result;
        bool interrupted = false;
        for (int i = 0; i < n; ++i) {
            double x = sign * points.Y(static_cast<size_t>(i));
            if (m_cwavelet.getWaveletResult(&x, result))
                G_WavletResult.push_back(std::move(result[0]));
            if (i % kSamplesPerPump == 0) {
                ProgressBar1->setPosition(i);
                Application->ProcessMessages();
                // A new log, another display or a new pass came in meanwhile: these frames are stale.
                if (computeAgain_ || RG_DispSelect->itemIndex() != 1 || G_WS_CH != channel ||
                    G_TChart[channel]->Series(0)->Count() != n) {
                    interrupted = true;
                    computeAgain_ = true;
                    break;
                }
            }
        }
        if (interrupted)
            continue;
        m_cwavelet.getLastResult(result);
        G_WavletResult.push_back(std::move(result[0]));
        ProgressBar1->setPosition(0);
        framesWindow_ = info.windowCycle;
        G_is_FFT_Initialized = true;
    } while (computeAgain_);
    return true;
}

void TMainForm::chgFftDisp()
{
    if (RG_DispSelect->itemIndex() == 0)
        return;
    if (G_WS_CH < 0) {
        Application->MessageBox("CHが選択されていません", "Warning", MB_ICONWARNING);
        return;
    }
    // A computation running underneath is followed by its caller's drawing.
    if (computing_)
        return;
    if (drawing_) {
        drawAgain_ = true;
        return;
    }
    if (G_Sample <= 0)
        return;
    FlagScope busy(drawing_);
    do {
        drawAgain_ = false;
        if (RG_DispSelect->itemIndex() != 1 || G_WS_CH < 0)
            return;
        int P = 0;
        getPageDataNum(&P, nullptr);
        // A typed time range names no page length: the map keeps what it shows.
        if (P <= 0)
            return;

        fft_info info;
        spectrogramSettings(&info);
        const int W = info.windowCycle;
        const int O = info.overlap;
        // Frames of another window length hold other bins: compute them again first. A length the
        // transform refuses is left to the update button; paging draws the kept frames.
        if (G_is_FFT_Initialized && framesWindow_ != W && IsValidFFTSize(W) != 0) {
            drawing_ = false;
            execFFT();
            drawing_ = true;
            if (RG_DispSelect->itemIndex() != 1 || G_WS_CH < 0)
                return;
        }
        const int F = columnCount(W, O, P);
        const int R = static_cast<int>(G_WavletResult.size());
        int page = 1;
        if (!TryStrToInt(L_Present->text(), page) || page < 1)
            page = 1;
        const int points = G_TChart[G_WS_CH]->Series(0)->Count();

        InitCanvas(W, O, P);
        setY_axis(0);
        setSpecificfreq(&info);

        resetProgressBar(F);
        // An empty channel starts at its first frame rather than dividing 0 by 0.
        const int first =
            points > 0 ? static_cast<int>((static_cast<double>(static_cast<int64_t>(page - 1) * P) / points) * R) : 0;
        std::vector<double> zeroFrame;
        if (R < first + F)
            zeroFrame.assign(static_cast<size_t>(G_YlimIndex_end) + 1, 0.0);
        paintColumns(first, F, zeroFrame);
        ProgressBar1->setPosition(0);

        double minPower = 0;
        double maxPower = 0;
        m_cwavelet.getPowerRange(&minPower, &maxPower);
        const double df = m_cwavelet.getFreqPerIndex();
        L_PowerMin->setCaption(OneDecimal(minPower / df));
        L_PowerMax->setCaption(OneDecimal(maxPower / df));
        ColorBar->setVisible(true);
        WaveletCanvas->setVisible(true);
    } while (drawAgain_);
}

void TMainForm::btn_FftUpdateClick(TObject*)
{
    if (G_McpCnt == 0)
        return;
    // A load or filter pass running underneath computes and draws the map itself when it ends, with
    // the fields as they are then.
    if (longWorkRunning())
        return;
    const double fs = G_Sample;
    double hs = 0;
    double he = 0;
    if (!TryStrToFloat(E_Hz_Start->text(), hs) || !TryStrToFloat(E_Hz_End->text(), he)) {
        Application->MessageBox("表示周波数には数値を指定してください", "Warning", MB_ICONWARNING);
        return;
    }
    if (!FrequencyRangeValid(hs, he, fs)) {
        Application->MessageBox("表示周波数の範囲が不正です", "Warning", MB_ICONWARNING);
        E_Hz_Start->setText(IntToStr(0));
        E_Hz_End->setText(IntToStr(static_cast<int>(fs) / 2));
        return;
    }
    double ps = 0;
    double pe = 0;
    const bool numbers = TryStrToFloat(E_Power_Start->text(), ps) && TryStrToFloat(E_Power_End->text(), pe);
    if (!numbers || !PowerRangeValid(ps, pe)) {
        Application->MessageBox(numbers ? "Power値の範囲が不正です" : "Power値には数値を指定してください", "Warning",
                                MB_ICONWARNING);
        E_Power_Start->setText(IntToStr(static_cast<int>(kDefaultPowerStart)));
        E_Power_End->setText(IntToStr(static_cast<int>(kDefaultPowerEnd)));
        return;
    }
    validHzStart_ = hs;
    validHzEnd_ = he;
    validPowerStart_ = ps;
    validPowerEnd_ = pe;

    ColorBar->setVisible(false);
    WaveletCanvas->setVisible(false);
    if (execFFT())
        chgFftDisp();
}
