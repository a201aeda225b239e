// Colour map drawing on small canvases: column and bin geometry, labels, band markers, hues, the
// overhang of the columns, the colour bar, and the page painting against painting every column as listed.
#include <cmath>
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include <QImage>

#include "measurement/SettingFile.h"
#include "platform/core/sysutils.h"
#include "tests/viewer/ViewerTestSupport.h"
#include "viewer/Canvas.h"
#include "viewer/Main.h"

namespace {

using namespace viewer_test;

class ColorMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        UseSettingsFolder(temp.folder());
        form = std::make_unique<TMainForm>(Application);
        MainForm = form.get();
        form->DoCreate();
        // G_Sample and G_WavletResult are globals read by the drawing code, so each test starts at
        // 1000 Hz with no results and a power range of 0 to 1000, and TearDown sets them back.
        G_Sample = 1000;
        G_WavletResult.clear();
        power("0", "1000");
    }

    void TearDown() override
    {
        form.reset();
        MainForm = nullptr;
        G_Sample = 0;
        G_WavletResult.clear();
        ForgetSettings();
    }

    void canvas(int width, int height)
    {
        // Resizes the colour map image; ResizeCanvas then gives it a blank bitmap of the new size,
        // which is where every drawing below lands.
        form->WaveletCanvas->setBounds(97, 118, width, height);
        ResizeCanvas(form->WaveletCanvas);
    }
    void range(const std::string& low, const std::string& high)
    {
        form->E_Hz_Start->setText(low);
        form->E_Hz_End->setText(high);
    }
    void power(const std::string& start, const std::string& end)
    {
        form->E_Power_Start->setText(start);
        form->E_Power_End->setText(end);
    }
    TColor pixel(int x, int y) { return form->WaveletCanvas->Canvas()->Pixel(x, y); }
    QImage picture() { return form->WaveletCanvas->Picture()->Bitmap()->image().copy(); }

    // A frame of W/2 bins whose power spectral densities are the given values, the rest 0.
    static std::vector<double> frame(int W, const std::vector<double>& psd)
    {
        // Bin width in hertz; the stored value is density × width. Example: fs 1000 and W 256 give
        // 3.90625, so a density of 600 is stored as 2343.75.
        const double df = G_Sample / W;
        std::vector<double> p(W / 2, 0.0);
        // psd may hold at most W/2 values, the size of p.
        for (size_t k = 0; k < psd.size(); ++k) p[k] = psd[k] * df;
        return p;
    }

    TempFolder temp;
    std::unique_ptr<TMainForm> form;
};

// The colours of the map: hue H at lightness 120 and saturation 240, worked out from the conversion rule.
constexpr TColor kRed = RGB(255, 0, 0);
constexpr TColor kOrange = RGB(255, 193, 0);
constexpr TColor kYellowGreen = RGB(128, 255, 0);
constexpr TColor kGreen = RGB(0, 255, 64);
constexpr TColor kCyan = RGB(0, 255, 255);
constexpr TColor kViolet = RGB(128, 0, 255);

TEST_F(ColorMapTest, ColumnWidthFollowsTheFramesNeededForAPage)
{
    struct Case {
        int W, O, P, F;
    };
    // The expected F match (P − O)/(W − O) rounded up, at least 1: for 256/64 and 1250 points,
    // 1186/192 = 6.18 gives 7, and 100 points still give 1.
    const Case cases[] = {
        {256, 64, 1250, 7}, {256, 0, 2560, 10},   {256, 64, 256, 1},          {256, 64, 100, 1},
        {256, 64, 257, 2},  {128, 64, 7500, 117}, {128, 64, 7200000, 112499}, {8192, 4096, 7500, 1},
    };
    // Of the 170 pixels, 100 are shared among the columns, so each column is 100/F wide; 70 is the
    // same margin the page test subtracts.
    canvas(170, 100);
    range("0", "500");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + "/" + std::to_string(c.O) + " page " + std::to_string(c.P));
        form->InitCanvas(c.W, c.O, c.P);
        EXPECT_DOUBLE_EQ(G_Scale_w, 100.0 / c.F);
        EXPECT_EQ(m_WindowCycle, c.W);
    }
}

TEST_F(ColorMapTest, BinRangeAndBinHeight)
{
    struct Case {
        const char* name;
        double fs;
        int W;
        std::string low, high;
        int height, start, end;
        double scaleH;
    };
    // Bins are fs/W wide, 3.90625 Hz at 1000 and 256. So 10 to 20 Hz gives bins 2 to 4, three bins
    // sharing 103 − 40 = 63 rows at 21 each, and 0 to 500 gives 600 rows over 128 bins. A single
    // bin instead gets the height less 50.
    const Case cases[] = {
        {"0 to fs/2", 1000, 256, "0", "500", 640, 0, 127, 600.0 / 128},
        {"within the first bin", 1000, 256, "0", "1", 640, 0, 0, 590},
        {"one bin, its end recomputed", 1000, 256, "0", "4", 640, 0, 1, 590},
        {"one bin at fs/2 stays in the frame", 1000, 256, "499", "500", 640, 127, 127, 590},
        {"a few bins", 1000, 256, "10", "20", 103, 2, 4, 21},
        {"250 Hz, W 128", 250, 128, "0", "125", 408, 0, 63, 368.0 / 64},
    };
    canvas(300, 640);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        G_Sample = c.fs;
        canvas(300, c.height);
        range(c.low, c.high);
        form->InitCanvas(c.W, c.W / 4, 10000);
        EXPECT_EQ(G_YlimIndex_start, c.start);
        EXPECT_EQ(G_YlimIndex_end, c.end);
        EXPECT_DOUBLE_EQ(G_Scale_h, c.scaleH);
        // InitCanvas also takes the power range from the edits SetUp filled.
        EXPECT_EQ(G_PowerStart, 0);
        EXPECT_EQ(G_PowerEnd, 1000);
        EXPECT_EQ(pixel(5, 5), clWhite);  // cleared
    }
}

TEST_F(ColorMapTest, HuesAtTheLimitsAndBetween)
{
    canvas(200, 100);
    range("0", "500");
    power("100", "1100");
    form->InitCanvas(256, 64, 256);
    struct Case {
        double value;
        TColor colour;
    };
    // The expected colours fit hue 180 × (end − value)/(end − start) on the 240-step scale, held
    // to 0..180. With 100 to 1100, 600 is halfway and gets 90, 350 gets 135, and 100 or below, or
    // NaN, gets violet.
    const Case cases[] = {
        {100, kViolet}, {50, kViolet}, {-1, kViolet},           {1100, kRed},
        {5000, kRed},   {600, kGreen}, {350, RGB(0, 161, 255)},  // hue 135
        {NAN, kViolet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(form->ConvDoubletoColor(c.value), c.colour);
    }

    // A column takes the same rule on the density, the power divided by the bin width.
    std::vector<double> p = frame(256, {600});
    form->CalcWaveletColor(0, p);
    // Bin 0 is the lowest band, so its bottom row is 128 × G_Scale_h − 1; x 100 lies in the single
    // column, which starts at 75.
    EXPECT_EQ(pixel(100, static_cast<int>(128 * G_Scale_h) - 1), kGreen);
}

TEST_F(ColorMapTest, OneBinRangeFillsTheMapDownToFiftyAboveTheBottom)
{
    struct Case {
        std::string low, high;
        int bin;
        TColor below;  // rows 50 and lower
    };
    // The second reads bin 1 and paints bin 0 below it, the third the last bin of the frame, where the
    // recomputed end would be W/2.
    const Case cases[] = {{"0", "1", 0, clWhite}, {"0", "4", 1, kViolet}, {"499", "500", 127, clWhite}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.low + " to " + c.high);
        canvas(200, 100);
        range(c.low, c.high);
        form->InitCanvas(256, 64, 256);
        std::vector<double> psd(128, 0.0);
        psd[c.bin] = 1000;
        // The one bin read holds 1000, the power end, so it is painted red.
        std::vector<double> p = frame(256, psd);
        EXPECT_NO_THROW(form->CalcWaveletColor(0, p));
        // A one-bin range takes 100 − 50 = 50 rows from the top, so rows 0 to 49 are red.
        for (int y : {0, 25, 49}) EXPECT_EQ(pixel(75, y), kRed) << y;
        // x 199 is the canvas's last pixel, so the single column reaches the right edge.
        EXPECT_EQ(pixel(199, 49), kRed);
        EXPECT_EQ(pixel(100, 50), c.below);
        EXPECT_EQ(pixel(100, 99), c.below);
        // x 74 is just left of the first column at 75.
        EXPECT_EQ(pixel(74, 10), clWhite);
    }
}

TEST_F(ColorMapTest, EveryPixelColumnShowsTheLastFrameWhoseRectangleStartsAtOrLeftOfIt)
{
    // Two bins of 10 rows: bin 1 on rows 0 to 9, bin 0 on rows 10 to 19.
    range("0", "7.8125");
    for (int F : {1, 3, 7, 120}) {
        SCOPED_TRACE("columns " + std::to_string(F));
        canvas(100, 60);
        form->InitCanvas(256, 0, 256 * F);
        ASSERT_EQ(G_YlimIndex_end, 1);
        ASSERT_DOUBLE_EQ(G_Scale_h, 10);
        // Values run from 900 down to 100 in steps of 100 and repeat every 9, so neighbouring
        // frames differ; frame j puts hueOf(j) in bin 0 and hueOf(j + 4) in bin 1.
        auto hueOf = [](int j) { return 900.0 - 100.0 * (j % 9); };
        for (int j = 0; j < F; ++j) {
            std::vector<double> p = frame(256, {hueOf(j), hueOf(j + 4)});
            form->CalcWaveletColor(j, p);
        }
        for (int x = 0; x < 100; ++x) {
            int last = -1;
            for (int j = 0; j < F; ++j)
                if (static_cast<int>(j * (30.0 / F) + 75) <= x)
                    last = j;
            SCOPED_TRACE("x " + std::to_string(x));
            if (last < 0) {
                // Left of x 75 no column is painted.
                EXPECT_EQ(pixel(x, 5), clWhite);
                continue;
            }
            EXPECT_EQ(pixel(x, 15), form->ConvDoubletoColor(hueOf(last)));
            EXPECT_EQ(pixel(x, 5), form->ConvDoubletoColor(hueOf(last + 4)));
            // Row 20 is below both 10-row bins.
            EXPECT_EQ(pixel(x, 20), clWhite);
        }
    }
}

TEST_F(ColorMapTest, BinsOutsideTheFrameAreLeftWhite)
{
    // 0 to 500 Hz read from frames of W 128 (64 bins) while the drawing takes W 256.
    canvas(200, 168);
    // Height 168 leaves 128 rows for 128 bins, so bin b sits on row 127 − b.
    range("0", "500");
    form->InitCanvas(256, 64, 256);
    // Only 64 values are given while the drawing asks for bins up to 127; the test passes only if
    // the missing bins are neither read nor painted.
    std::vector<double> p(64, 1e9);
    EXPECT_NO_THROW(form->CalcWaveletColor(0, p));
    EXPECT_EQ(pixel(100, 0), clWhite);   // bin 127
    EXPECT_EQ(pixel(100, 127), kRed);    // bin 0 at the bottom
    EXPECT_EQ(pixel(100, 64), kRed);     // bin 63
    EXPECT_EQ(pixel(100, 63), clWhite);  // bin 64
}

// The frequency labels drawn where the canvas's own text routine puts them, at the places worked out by hand.
TEST_F(ColorMapTest, FrequencyLabelsStandAtTheirValues)
{
    struct Label {
        int x, y;
        const char* text;
    };
    struct Case {
        std::string low, high;
        std::vector<Label> labels;
    };
    // Height 250: the labels span 200 rows.
    const Case cases[] = {
        {"0",
         "100",
         {{40, 0, "100.0"},
          {10, 0, "[Hz]"},
          {40, 0, "100"},
          {40, 20, "90"},
          {40, 40, "80"},
          {40, 60, "70"},
          {40, 80, "60"},
          {40, 100, "50"},
          {40, 120, "40"},
          {40, 140, "30"},
          {40, 160, "20"},
          {40, 180, "10"},
          {40, 200, "0.0"}}},
        {"0",
         "7.5",
         {{40, 0, "7.5"},
          {10, 0, "[Hz]"},
          {40, 13, "7"},
          {40, 40, "6"},
          {40, 66, "5"},
          {40, 93, "4"},
          {40, 120, "3"},
          {40, 146, "2"},
          {40, 173, "1"},
          {40, 200, "0.0"}}},
        {"10", "35", {{40, 0, "35.0"}, {10, 0, "[Hz]"}, {40, 40, "30"}, {40, 120, "20"}, {40, 200, "10.0"}}},
        {"0", "0.5", {{40, 0, "0.5"}, {10, 0, "[Hz]"}, {40, 200, "0.0"}}},
    };
    // Labels stand at row 200 × (high − value)/(high − low), truncated: for 0 to 7.5, 7 Hz gives
    // 13.33, so row 13, and 1 Hz gives row 173.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.low + " to " + c.high);
        canvas(150, 250);
        range(c.low, c.high);
        ClearFrame(form->WaveletCanvas, clWhite);
        form->setY_axis(0);

        // The expected picture uses the canvas's own TextOut on white, so the comparison does not
        // depend on how the font looks; where texts overlap at (40, 0), the list order decides
        // which one is on top.
        TBitmap expected(150, 250);
        TCanvas* e = expected.Canvas();
        e->Brush()->setColor(clWhite);
        e->Font()->setColor(clBlack);
        for (const Label& l : c.labels) e->TextOut(l.x, l.y, l.text);
        EXPECT_TRUE(picture() == expected.image());
    }
}

TEST_F(ColorMapTest, BandMarkersTakeTheirHueAndTheNextFreePlace)
{
    struct Marker {
        int x, yMid;
        TColor colour;
    };
    struct Case {
        const char* name;
        std::string low, high;
        bool enabled[5];
        std::vector<Marker> markers;  // at x: the line's colour in the middle of its span
        std::vector<int> emptyX;
    };
    // Height 250, 0 to 100 Hz: two pixels per hertz. Default bands 0.5-4, 4-8, 8-13, 13-30, 30-100.
    const Case cases[] = {
        {"alpha alone", "0", "100", {false, false, true, false, false}, {{8, 179, kYellowGreen}}, {14}},
        {"all five",
         "0",
         "100",
         {true, true, true, true, true},
         {{8, 195, kRed}, {14, 188, kOrange}, {20, 179, kYellowGreen}, {26, 157, kGreen}, {32, 70, kCyan}},
         {38}},
        {"a band below the range takes no place",
         "40",
         "100",
         {true, false, false, false, true},
         {{8, 100, kCyan}},
         {14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas(150, 250);
        range(c.low, c.high);
        ClearFrame(form->WaveletCanvas, clWhite);
        fft_info info;
        // With 0 to 100 Hz the row of f is 200 − 2f, so gamma 30 to 100 runs from row 140 to 0,
        // middle 70; cut to 40 to 100 it fills rows 0 to 200, middle 100.
        const double bands[5][2] = {{0.5, 4}, {4, 8}, {8, 13}, {13, 30}, {30, 100}};
        for (int i = 0; i < 5; ++i) {
            info.waveEnable[i] = c.enabled[i];
            info.waveRange[i][0] = bands[i][0];
            info.waveRange[i][1] = bands[i][1];
        }
        form->setSpecificfreq(&info);
        // Markers take x 8, 14, 20, 26 and 32 in turn, 6 apart, one for each enabled band inside
        // the range.
        for (const Marker& m : c.markers) EXPECT_EQ(pixel(m.x, m.yMid), m.colour) << m.x;
        // The first x past the last marker must stay white over the 200 label rows.
        for (int x : c.emptyX)
            for (int y = 0; y < 200; ++y) ASSERT_EQ(pixel(x, y), clWhite) << x << "," << y;
    }

    // The alpha line runs from 87 Hz down to 92 Hz in canvas rows, its letter at its foot.
    canvas(150, 250);
    range("0", "100");
    ClearFrame(form->WaveletCanvas, clWhite);
    fft_info alpha;
    alpha.waveEnable[2] = true;
    alpha.waveRange[2][0] = 8;
    alpha.waveRange[2][1] = 13;
    form->setSpecificfreq(&alpha);
    EXPECT_EQ(pixel(8, 175), kYellowGreen);
    EXPECT_EQ(pixel(8, 183), kYellowGreen);
    EXPECT_EQ(pixel(8, 170), clWhite);
    // The marker drawing leaves the pen at width 2, and the expected picture below is drawn with
    // the same pen.
    EXPECT_EQ(form->WaveletCanvas->Canvas()->Pen()->width(), 2);

    // Its letter stands at (6, 92 Hz down from the top) = (6, 184) on white, the line from 184 up to 174.
    TBitmap expected(150, 250);
    TCanvas* e = expected.Canvas();
    e->Brush()->setColor(clWhite);
    e->FillRect(e->ClipRect());
    e->Font()->setColor(clBlack);
    e->Pen()->setWidth(2);
    e->Pen()->setColor(kYellowGreen);
    e->TextOut(6, 184, "a");
    e->MoveTo(8, 184);
    e->LineTo(8, 174);
    EXPECT_TRUE(picture() == expected.image());
}

TEST_F(ColorMapTest, ColourBarRunsFromRedAtTheTopToVioletWithItsLabels)
{
    struct Case {
        int height;
        std::string start, end;
        std::vector<std::string> labels;  // bottom up
    };
    // Labels step by (end − start)/10 in integers from start: 10 to 35 gives a step of 2, so the
    // labels run 10 to 30 and never reach 35, and 0 to 5 gives a step of 0, so every label reads
    // 0.
    const Case cases[] = {
        {408, "0", "1000", {"0", "100", "200", "300", "400", "500", "600", "700", "800", "900", "1000"}},
        {408, "0", "5", std::vector<std::string>(11, "0")},
        {200, "10", "35", {"10", "12", "14", "16", "18", "20", "22", "24", "26", "28", "30"}},
        {181, "0", "1000", {"0", "100", "200", "300", "400", "500", "600", "700", "800", "900", "1000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        form->ColorBar->setBounds(1, 114, 65, c.height);
        ResizeCanvas(form->ColorBar);
        // The bar is hidden first, so the check below shows that InitCanvas makes it visible.
        form->ColorBar->setVisible(false);
        power(c.start, c.end);
        canvas(200, 100);
        range("0", "500");
        form->InitCanvas(256, 64, 256);
        EXPECT_TRUE(form->ColorBar->visible());

        // Each of the 180 hues takes scale rows: 408 gives 2, 200 gives 1, and 181 gives 0, which
        // leaves no colour rows and puts every text at row 0.
        const int scale = c.height / 182;
        TBitmap expected(65, c.height);
        TCanvas* e = expected.Canvas();
        e->Brush()->setColor(clBtnFace);
        e->FillRect(e->ClipRect());
        for (int hue = 0; hue < 180; ++hue) {
            e->Brush()->setColor(ColorHLSToRGB(hue, 120, 240));
            e->FillRect(Rect(0, scale * hue, 10, scale * hue + scale));
        }
        e->Brush()->setColor(clBtnFace);
        e->Font()->setColor(clBlack);
        e->TextOut(20, 180 * scale, "[uV^2/Hz]");
        // Label m stands at row (180 − 18m) × scale: the first at the foot below the last hue, the
        // tenth at the top.
        for (int m = 0; m <= 10; ++m) e->TextOut(12, (180 - 18 * m) * scale, c.labels[m]);
        EXPECT_TRUE(form->ColorBar->Picture()->Bitmap()->image() == expected.image());
        if (scale == 2) {
            // At scale 2, row y shows hue y/2: row 61 is hue 30, row 181 hue 90 and row 359 hue
            // 179, one step short of violet.
            TCanvas* bar = form->ColorBar->Canvas();
            EXPECT_EQ(bar->Pixel(5, 0), kRed);
            EXPECT_EQ(bar->Pixel(5, 61), kOrange);
            EXPECT_EQ(bar->Pixel(5, 181), kGreen);
            EXPECT_EQ(bar->Pixel(5, 359), RGB(122, 0, 255));
        }
    }
}

// The page painting against painting each column as listed, pixel for pixel, labels and markers included.
TEST_F(ColorMapTest, PagePaintingEqualsPaintingEveryColumnAsListed)
{
    struct Case {
        const char* name;
        double fs;
        int W, O, P, width, height;
        std::string low, high, ps, pe;
        int frames;  // frames computed; columns past them take the zero frame
        int first;
    };
    // For narrow columns, 256/64 over 20000 points needs 104 columns starting at frame 20, so
    // columns from frame 40 on take the zero frame; the 8-hour page needs 112499 columns, all
    // within its 112501 frames.
    const Case cases[] = {
        {"three wide columns", 1000, 256, 0, 768, 100, 60, "0", "7.8125", "0", "1000", 3, 0},
        {"narrow columns and a zero frame", 1000, 256, 64, 20000, 120, 90, "0", "500", "0", "1000", 40, 20},
        {"rows thinner than a pixel", 250, 128, 64, 7500, 300, 50, "0", "125", "10", "600", 200, 0},
        {"one bin", 1000, 256, 64, 2000, 150, 120, "0", "1", "0", "1000", 12, 3},
        {"30-second page", 250, 128, 64, 7500, 1200, 408, "0", "125", "0", "1000", 120, 0},
        {"8-hour page", 250, 128, 64, 7200000, 1200, 408, "0", "125", "0", "1000", 112501, 0},
        {"8-hour page, last page", 250, 128, 64, 7200000, 1200, 408, "0", "50", "0", "100", 150000, 112000},
    };
    // A fixed seed gives the same frames on every run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> density(0, 1200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        G_Sample = c.fs;
        canvas(c.width, c.height);
        range(c.low, c.high);
        power(c.ps, c.pe);
        G_WavletResult.assign(c.frames, fft_result{});
        const double df = c.fs / c.W;
        for (fft_result& r : G_WavletResult) {
            r.power.resize(c.W / 2);
            // Densities up to 1200 exceed every power end used, so each case paints values past
            // the top of its range as well as inside it.
            for (double& p : r.power) p = density(rng) * df;
        }
        fft_info info;
        info.waveEnable[2] = true;
        info.waveRange[2][0] = 8;
        info.waveRange[2][1] = 13;

        // Both paintings start alike: InitCanvas clears the canvas and sets the scales, then the
        // labels and the alpha marker are drawn. The column count is the width less 70 over
        // G_Scale_w, rounded by + 0.5 against floating error: 50 / (50/104) gives 104.
        auto start = [&]() -> int {
            form->InitCanvas(c.W, c.O, c.P);
            form->setY_axis(0);
            form->setSpecificfreq(&info);
            return static_cast<int>((c.width - 70) / G_Scale_w + 0.5);
        };
        const int F = start();
        // One zero per bin up to G_YlimIndex_end, given to columns whose frame lies past those
        // computed.
        std::vector<double> zero(static_cast<size_t>(G_YlimIndex_end) + 1, 0.0);
        form->paintColumns(c.first, F, zero);
        const QImage fast = picture();
        const TColor fastBrush = form->WaveletCanvas->Canvas()->Brush()->color();

        start();
        for (int j = 0; j < F; ++j) {
            const int f = c.first + j;
            // j is the column on the canvas, f the frame it shows.
            form->CalcWaveletColor(j, f < c.frames ? G_WavletResult[f].power : zero);
        }
        const QImage listed = picture();
        ASSERT_EQ(fast.size(), listed.size());
        long differing = 0;
        for (int y = 0; y < fast.height(); ++y)
            for (int x = 0; x < fast.width(); ++x) differing += fast.pixel(x, y) != listed.pixel(x, y);
        EXPECT_EQ(differing, 0);
        // The brush left behind must match too, since a later fill without its own colour uses it.
        EXPECT_EQ(fastBrush, form->WaveletCanvas->Canvas()->Brush()->color());
    }
}

}  // namespace
