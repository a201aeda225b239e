// Drawing of the colour map: frequency labels, band markers, coloured columns and the colour bar.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/sysutils.h"
#include "platform/ui/Application.h"
#include "viewer/Canvas.h"
#include "viewer/Main.h"

namespace {

// The band letters: delta, theta, alpha, beta, gamma.
const char* const MARK[5] = {"d", "t", "a", "b", "g"};

constexpr int kColumnLeft = 75;           // the columns start right of the labels and markers
constexpr int kLabelTextHeightRoom = 50;  // the labels' span ends this far above the bottom
constexpr int kColumnsPerPump = 1000;     // progress and message loop while the columns are painted

// Every colour of the map: hue 0 (red) to 180 (violet) at lightness 120 and saturation 240.
TColor HueColour(int hue)
{
    static const auto table = [] {
        std::vector<TColor> t(181);
        for (int h = 0; h <= 180; ++h) t[h] = ColorHLSToRGB(h, 120, 240);
        return t;
    }();
    return hue >= 0 && hue <= 180 ? table[hue] : ColorHLSToRGB(hue, 120, 240);
}

// Violet at or below the lower limit, red at or above the upper one, the hue falling in between.
// A value that is no number is taken as the lower limit.
int Hue(double value, double lower, double upper)
{
    if (value <= lower || std::isnan(value))
        return 180;
    if (value >= upper)
        return 0;
    return static_cast<int>(std::floor((1 - (value - lower) / (upper - lower)) * 180));
}

std::string Printf(const char* format, double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

}  // namespace

int TMainForm::columnCount(int W, int O, int64_t P)
{
    if (W >= P)
        return 1;
    const int64_t hop = W - O;
    return static_cast<int>(1 + (P - W + hop - 1) / hop);
}

void TMainForm::InitCanvas(int W, int O, int P)
{
    ClearFrame(WaveletCanvas, clWhite);
    double a = 0;
    double b = 0;
    shownFrequencyRange(&a, &b);
    const double fs = G_Sample;

    G_YlimIndex_start = static_cast<int>(static_cast<double>(static_cast<int>(a * W / fs)) + 0.5);
    G_YlimIndex_end = std::max(0, static_cast<int>(b * W / fs + 0.5) - 1);

    const int F = columnCount(W, O, P);
    G_Scale_w = static_cast<double>(WaveletCanvas->width() - 70) / F;

    if (G_YlimIndex_end == G_YlimIndex_start) {
        // A range within one bin: that bin fills the map. Its end stays inside the frame, also at fs/2.
        G_Scale_h = WaveletCanvas->height() - kLabelTextHeightRoom;
        G_YlimIndex_end = static_cast<int>(static_cast<double>(static_cast<int>(b * W)) / fs);
        G_YlimIndex_end = std::min(G_YlimIndex_end, std::max(0, W / 2 - 1));
    } else {
        G_Scale_h = static_cast<double>(WaveletCanvas->height() - 40) / (G_YlimIndex_end + 1 - G_YlimIndex_start);
    }

    shownPowerRange(&G_PowerStart, &G_PowerEnd);
    setColorBar();
    m_WindowCycle = W;
}

void TMainForm::setY_axis(int)
{
    TCanvas* canvas = WaveletCanvas->Canvas();
    canvas->Brush()->setColor(clWhite);
    canvas->Font()->setColor(clBlack);

    double a = 0;
    double b = 0;
    shownFrequencyRange(&a, &b);
    const double d = b - a;
    const int Hc = WaveletCanvas->height();

    canvas->TextOut(40, 0, Printf("%.1f", b));
    canvas->TextOut(10, 0, "[Hz]");
    const double step = d > 10 ? 10 : 1;
    const int n = static_cast<int>(d / step);
    if (n > 0) {
        const double px = (Hc - kLabelTextHeightRoom) / d;
        const double rem = d - n * step;
        for (int i = 0; i < n; ++i)
            canvas->TextOut(40, static_cast<int>(i * px * step + px * rem),
                            IntToStr(static_cast<int>((b - rem) - i * step)));
    }
    canvas->TextOut(40, Hc - kLabelTextHeightRoom, Printf("%.1f", a));
}

void TMainForm::setSpecificfreq(fft_info* info)
{
    TCanvas* canvas = WaveletCanvas->Canvas();
    canvas->Brush()->setColor(clWhite);
    canvas->Font()->setColor(clBlack);
    canvas->Pen()->setWidth(2);

    double a = 0;
    double b = 0;
    shownFrequencyRange(&a, &b);
    const double d = b - a;
    const double px = (WaveletCanvas->height() - kLabelTextHeightRoom) / d;

    // The hue follows the band; the place follows the number of bands drawn before it.
    int x = 2;
    for (int i = 0; i < 5; ++i) {
        const double s = info->waveRange[i][0];
        const double e = info->waveRange[i][1];
        const bool overlaps = (s >= a && s < b) || (e <= b && e > a) || (s <= a && e >= b);
        if (!info->waveEnable[i] || !overlaps)
            continue;
        const int yTop = e >= b ? 0 : static_cast<int>((b - e) * px);
        const int yBot = a >= s ? static_cast<int>(d * px) : static_cast<int>((b - s) * px);
        canvas->Pen()->setColor(HueColour(30 * i));
        canvas->MoveTo(x + 6, yBot);
        canvas->TextOut(x + 4, yBot, MARK[i]);
        canvas->MoveTo(x + 6, yBot);  // the text moved the pen
        canvas->LineTo(x + 6, yTop);
        x += 6;
    }
}

void TMainForm::CalcWaveletColor(int column, std::vector<double>& power)
{
    if (G_YlimIndex_start > G_YlimIndex_end)
        return;
    TCanvas* canvas = WaveletCanvas->Canvas();
    const double df = G_Sample / m_WindowCycle;
    // Bins the frame does not hold (typed ranges beyond fs/2, frames of another window length) are
    // left out rather than read past the frame.
    const int kFrom = std::max(G_YlimIndex_start, 0);
    const int kTo = std::min<int64_t>(G_YlimIndex_end, static_cast<int64_t>(power.size()) - 1);
    for (int k = kFrom; k <= kTo; ++k) {
        const int y1 = static_cast<int>((G_YlimIndex_end + 1 - k) * G_Scale_h);
        const int y0 = static_cast<int>(y1 - G_Scale_h);
        // Each rectangle reaches 75 pixels into the columns after it, which cover that part again.
        const int left = static_cast<int>(column * G_Scale_w + kColumnLeft);
        const int right = static_cast<int>((left + kColumnLeft) + G_Scale_w);
        const double psd = power.at(k) / df;
        canvas->Brush()->setColor(HueColour(Hue(psd, G_PowerStart, G_PowerEnd)));
        canvas->FillRect(Rect(left, y1, right, y0));
    }
}

void TMainForm::paintColumns(int first, int columns, const std::vector<double>& zeroFrame)
{
    const int frames = static_cast<int>(G_WavletResult.size());
    auto frameOf = [&](int j) -> const std::vector<double>& {
        return first + j < frames ? G_WavletResult[first + j].power : zeroFrame;
    };

    // The fast way holds when every column paints the same rows: every frame used holds every shown
    // bin and the columns go rightwards. Otherwise each column is painted as it is listed.
    bool sameRows = G_Scale_w >= 0 && G_YlimIndex_start >= 0;
    if (sameRows && G_YlimIndex_start <= G_YlimIndex_end) {
        const size_t need = static_cast<size_t>(G_YlimIndex_end) + 1;
        if (first + columns > frames && zeroFrame.size() < need)
            sameRows = false;
        if (first < frames && G_WavletResult[first].power.size() < need)
            sameRows = false;
        for (int j = first; sameRows && j < frames && j < first + columns; ++j)
            sameRows = G_WavletResult[j].power.size() >= need;
    }
    if (!sameRows) {
        for (int j = 0; j < columns; ++j) {
            CalcWaveletColor(j, const_cast<std::vector<double>&>(frameOf(j)));
            if (j % kColumnsPerPump == 0) {
                ProgressBar1->setPosition(j);
                Application->ProcessMessages();
            }
        }
        return;
    }

    TCanvas* canvas = WaveletCanvas->Canvas();
    const TRect clip = canvas->ClipRect();
    const int width = clip.Right;

    // Rows: within a column the bins are painted upwards, so a row shows the highest bin that covers it.
    struct Band {
        int bin, top, bottom;
    };
    std::vector<Band> bands;
    if (G_YlimIndex_start <= G_YlimIndex_end) {
        std::vector<int> rowBin(clip.Bottom, -1);
        for (int k = G_YlimIndex_start; k <= G_YlimIndex_end; ++k) {
            const int y1 = static_cast<int>((G_YlimIndex_end + 1 - k) * G_Scale_h);
            const int y0 = static_cast<int>(y1 - G_Scale_h);
            for (int y = std::max(0, std::min(y0, y1)); y < std::min(clip.Bottom, std::max(y0, y1)); ++y) rowBin[y] = k;
        }
        for (int y = 0; y < clip.Bottom;) {
            int end = y + 1;
            while (end < clip.Bottom && rowBin[end] == rowBin[y]) ++end;
            if (rowBin[y] >= 0)
                bands.push_back({rowBin[y], y, end});
            y = end;
        }
    }

    // Columns: a pixel column shows the last column whose rectangle starts at or left of it, as long as
    // that rectangle still reaches it (it always reaches the next column's start).
    const double df = G_Sample / m_WindowCycle;
    std::vector<TColor> colours(bands.size());
    TColor lastBrush = canvas->Brush()->color();
    for (int j = 0; j < columns; ++j) {
        const int left = static_cast<int>(j * G_Scale_w + kColumnLeft);
        const int right = static_cast<int>((left + kColumnLeft) + G_Scale_w);
        const int nextLeft = j + 1 < columns ? static_cast<int>((j + 1) * G_Scale_w + kColumnLeft) : right;
        const int xa = std::max(left, 0);
        const int xb = std::min({nextLeft, right, width});
        if (xa < xb && !bands.empty()) {
            const std::vector<double>& power = frameOf(j);
            for (size_t i = 0; i < bands.size(); ++i) {
                colours[i] = HueColour(Hue(power[bands[i].bin] / df, G_PowerStart, G_PowerEnd));
                canvas->Brush()->setColor(colours[i]);
                canvas->FillRect(Rect(xa, bands[i].top, xb, bands[i].bottom));
            }
        }
        if (j % kColumnsPerPump == 0) {
            ProgressBar1->setPosition(j);
            Application->ProcessMessages();
        }
    }
    // The brush ends as the listed painting leaves it: the last column's top bin.
    if (columns > 0 && G_YlimIndex_start <= G_YlimIndex_end)
        lastBrush = HueColour(Hue(frameOf(columns - 1)[G_YlimIndex_end] / df, G_PowerStart, G_PowerEnd));
    canvas->Brush()->setColor(lastBrush);
}

void TMainForm::setColorBar()
{
    TCanvas* canvas = ColorBar->Canvas();
    canvas->Brush()->setColor(clBtnFace);
    canvas->FillRect(canvas->ClipRect());

    const double c = static_cast<double>(ColorBar->height() / 182);
    for (int i = 0; i < 180; ++i) {
        canvas->Brush()->setColor(HueColour(i));
        const int top = static_cast<int>(c * i);
        canvas->FillRect(Rect(0, top, 10, static_cast<int>(top + c)));
    }

    canvas->Brush()->setColor(clBtnFace);
    canvas->Font()->setColor(clBlack);
    const double step = std::floor((G_PowerEnd - G_PowerStart) / 10);
    canvas->TextOut(20, static_cast<int>(180 * c), "[uV^2/Hz]");
    for (int m = 0; m <= 10; ++m)
        canvas->TextOut(12, static_cast<int>((180 - 18 * m) * c), Printf("%.0f", G_PowerStart + m * step));
    ColorBar->setVisible(true);
}

TColor TMainForm::ConvDoubletoColor(double value) { return HueColour(Hue(value, G_PowerStart, G_PowerEnd)); }
