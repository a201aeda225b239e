/*
 * Tests the FIR design. CreateFilter turns a sample rate, a low edge, a high edge and a band-stop
 * width into a band description of edges in Hz and gains. Its length comes from GetFilterLength
 * over the transition widths, and its kernel is a centred unit impulse plus or minus Firwin
 * windowed-sinc low-pass pieces placed at the middles of the transitions. Firwin builds each piece
 * from GetHammingWindow and Sinc, and ConstructFirFilter and FirwinDesign produce the same kernel
 * from an explicit description. A refused request raises std::invalid_argument with a fixed text,
 * which invalidArgumentText captures so that the text can be compared exactly.
 */
#include "dsp/FirDesign.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// These are the exact texts that CreateFilter raises; a change of wording fails the comparisons.
const char* const kErrLowpass = "lowpass frequency %s must be less than Nyquist";
const char* const kErrThisN =
    "Invalid Value:ThisN>N. FilterLength must be longer. Maybe the value of LFreq, SFreq, HFreq is not proper.";

// The what() text of the std::invalid_argument that f raises, or "" when it raises none.
template <typename F>
std::string invalidArgumentText(F f)
{
    // Only std::invalid_argument is caught here, so any other exception escapes and fails the
    // test; an empty string means nothing was thrown.
    try {
        f();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "";
}

double sum(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

// A Firwin low-pass of taps length at cutoffHz, placed at the centre of the kernel and added or
// subtracted.
struct Piece {
    int taps;
    double cutoffHz;
    int sign;  // +1 added, -1 subtracted
};

struct DesignCase {
    const char* name;
    double sFreq, lFreq, hFreq, width;
    int taps;
    std::vector<double> edgesHz;
    std::vector<int> gains;
    bool impulse;               // the kernel starts as a unit impulse at its centre
    std::vector<Piece> pieces;  // from the top transition down
    // The kernel's gain at zero frequency: 1 for all-pass, low-pass and band-stop, 0 for high-pass
    // and band-pass.
    double kernelSum;
};

const std::vector<DesignCase>& designCases()
{
    // For lowpass100, the transition runs from 100 to 125 Hz, so its piece sits at 112.5 Hz and
    // has 133 taps. A band-stop is asked for with the low edge above the high edge: for
    // bandstop50, 47.875 and 52.125 with width 2 give the edges 47.875, 49.875, 50.125 and 52.125,
    // and pieces at 48.875 and 51.125.
    static const std::vector<DesignCase> cases = {
        {"allpass", 1000, 0, 0, 0, 1, {0, 500}, {1, 1}, true, {}, 1},
        {"lowpass100", 1000, 0, 100, 0, 133, {0, 100, 125, 500}, {1, 1, 0, 0}, false, {{133, 112.5, +1}}, 1},
        {"highpass0.5", 1000, 0.5, 0, 0, 6601, {0, 0.5, 500}, {0, 1, 1}, true, {{6601, 0.25, -1}}, 0},
        {"highpass0.1", 1000, 0.1, 0, 0, 33001, {0, 0.1, 500}, {0, 1, 1}, true, {{33001, 0.05, -1}}, 0},
        {"highpass12.5", 1000, 12.5, 0, 0, 1057, {0, 9.375, 12.5, 500}, {0, 0, 1, 1}, true, {{1057, 10.9375, -1}}, 0},
        {"bandpass12.5-100",
         1000,
         12.5,
         100,
         0,
         1057,
         {0, 9.375, 12.5, 100, 125, 500},
         {0, 0, 1, 1, 0, 0},
         false,
         {{133, 112.5, +1}, {1057, 10.9375, -1}},
         0},
        {"bandpass0.5-30",
         1000,
         0.5,
         30,
         0,
         6601,
         {0, 0.5, 30, 37.5, 500},
         {0, 1, 1, 0, 0},
         false,
         {{441, 33.75, +1}, {6601, 0.25, -1}},
         0},
        {"equal0.5",
         1000,
         0.5,
         0.5,
         0,
         6601,
         {0, 0.5, 0.5, 2.5, 500},
         {0, 1, 1, 0, 0},
         false,
         {{1651, 1.5, +1}, {6601, 0.25, -1}},
         0},
        {"bandstop50",
         1000,
         52.125,
         47.875,
         2,
         1651,
         {0, 47.875, 49.875, 50.125, 52.125, 500},
         {1, 1, 0, 0, 1, 1},
         true,
         {{1651, 51.125, -1}, {1651, 48.875, +1}},
         1},
        {"bandstop50w6",
         1000,
         56.125,
         43.875,
         6,
         551,
         {0, 43.875, 49.875, 50.125, 56.125, 500},
         {1, 1, 0, 0, 1, 1},
         true,
         {{551, 53.125, -1}, {551, 46.875, +1}},
         1},
        {"bandstop60w10",
         1000,
         70.15,
         49.85,
         10,
         331,
         {0, 49.85, 49.85 + 10, 70.15 - 10, 70.15, 500},
         {1, 1, 0, 0, 1, 1},
         true,
         {{331, 65.15, -1}, {331, 54.85, +1}},
         1},
        // the upper edge lies above the Nyquist frequency: the list ends 52.125, 50
        {"bandstopAboveNyquist",
         100,
         52.125,
         47.875,
         2,
         165,
         {0, 47.875, 49.875, 50.125, 52.125, 50},
         {1, 1, 0, 0, 1, 1},
         true,
         {{165, 51.125, -1}, {165, 48.875, +1}},
         1},
    };
    // The list is built once and then shared by every caller.
    return cases;
}

TEST(FirDesignTest, KernelsOfTheExamples)
{
    for (const DesignCase& c : designCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<double> h = CreateFilter(c.sFreq, c.lFreq, c.hFreq, c.width);
        ASSERT_EQ(static_cast<int>(h.size()), c.taps);

        // the band description: the same kernel as designing those edges and gains directly
        EXPECT_EQ(h, ConstructFirFilter(c.sFreq, c.edgesHz, c.gains, c.taps));

        // the pieces: centred windowed-sinc low-passes at the transitions' middles
        const double nyq = c.sFreq * 0.5;
        // The impulse sits at tap taps/2, and a shorter piece starts at (taps - p.taps)/2; for
        // example, the 133-tap piece inside the 1057-tap band-pass starts at tap 462.
        std::vector<double> expect(c.taps, 0.0);
        if (c.impulse)
            expect[c.taps / 2] = 1.0;
        for (const Piece& p : c.pieces) {
            const std::vector<double> piece = Firwin(p.taps, p.cutoffHz / nyq);
            const int offset = (c.taps - p.taps) / 2;
            for (int k = 0; k < p.taps; ++k) expect[offset + k] += p.sign * piece[k];
        }
        for (int k = 0; k < c.taps; ++k) ASSERT_NEAR(h[k], expect[k], 1e-12) << "tap " << k;

        // Every kernel is symmetric about its centre, which gives it linear phase.
        for (int k = 0; k < c.taps / 2; ++k) ASSERT_NEAR(h[k], h[c.taps - 1 - k], 1e-15) << "symmetry at tap " << k;
        // The sum of the taps is the gain at zero frequency.
        EXPECT_NEAR(sum(h), c.kernelSum, 1e-12);
    }
}

TEST(FirDesignTest, AllPassIsTheSingleTapOne)
{
    // With no edges the kernel is a single tap of 1.0, whatever the rate; the width of 7.0 plays
    // no part.
    for (double rate : {1000.0, 250.0, 1.0}) EXPECT_EQ(CreateFilter(rate, 0, 0, 7.0), std::vector<double>{1.0});
}

// Transitions wider than 4.4 times the Nyquist frequency give one-tap pieces, which are the tap 1.0.
TEST(FirDesignTest, OneTapPieces)
{
    EXPECT_EQ(GetHammingWindow(1), std::vector<double>{1.0});
    // A one-tap window and a one-tap piece are both 1.0, whatever the cutoff.
    EXPECT_EQ(Firwin(1, 21.875), std::vector<double>{1.0});
    // 12.5 Hz high-pass at 1 Hz: impulse minus the one-tap piece, so everything is stopped
    EXPECT_EQ(CreateFilter(1.0, 12.5, 0, 0), std::vector<double>{0.0});
    // 10 Hz wide band-stop at 50 Hz at a 250 ms interval: impulse minus one piece plus another
    EXPECT_EQ(CreateFilter(4.0, 60.125, 39.875, 10), std::vector<double>{1.0});
}

TEST(FirDesignTest, ThisNAboveNFails)
{
    struct Case {
        double sFreq, lFreq, hFreq, width;
    };
    // At these rates the transition needs more taps than the length rule gives, so the design is
    // refused.
    const Case cases[] = {
        {1000.0 / 12, 3.5, 0, 0},
        {1000.0 / 12, 3.5, 4, 0},
        {1000.0 / 12, 3.5, 8, 0},
        {1000.0 / 12, 3.5, 13, 0},
        {1000.0 / 12, 3.5, 30, 0},
        {1000.0 / 12, 0, 0.5, 0},
        {1000.0 / 48, 0.5, 0, 0},
        {1000.0 / 240, 0.1, 0, 0},
        {1000.0 / 880, 0.1, 0, 0},
        // the 10 Hz wide band-stop at 50 and 60 Hz at 1000/12 Hz
        {1000.0 / 12, 60.125, 39.875, 10},
        {1000.0 / 12, 70.15, 49.85, 10},
        // a band-stop transition of zero width
        {1000, 52.125, 47.875, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sFreq << " " << c.lFreq << " " << c.hFreq << " " << c.width);
        EXPECT_EQ(invalidArgumentText([&] { CreateFilter(c.sFreq, c.lFreq, c.hFreq, c.width); }), kErrThisN);
    }
    // the length rule of the 3.5 Hz high-pass at 1000/12 Hz gives 137, its transition needs 139
    EXPECT_EQ(GetFilterLength(2, 2, 1000.0 / 12), 137);
    // This is the length that the 10 Hz wide band-stops get at 1000/12 Hz.
    EXPECT_EQ(GetFilterLength(10, 10, 1000.0 / 12), 27);
}

TEST(FirDesignTest, LengthRule)
{
    struct Case {
        double a, b, sFreq;
        int n;
    };
    // Swapping the two widths gives the same length. A length below 1, or one that no int can
    // hold, becomes 1.
    const Case cases[] = {
        {25, 25, 1000, 133},
        {3.125, 25, 1000, 1057},
        {25, 3.125, 1000, 1057},
        {0.1, 2, 1000, 33001},
        {2, 2, 1000, 1651},
        // single precision first: 0.1 becomes 0.10000000149, which moves 137.5 below the half
        {0.1, 0.1, 1000.0 / 240, 137},
        {0.2, 0.2, 1000.0 / 600, 27},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 1000, 1},
        {1e6, 1e6, 1000, 1},  // below 1 counts as 1
        {0, 0, 1000, 1},      // no int holds an endless length
        {-5, 5, 1000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.sFreq);
        EXPECT_EQ(GetFilterLength(c.a, c.b, c.sFreq), c.n);
    }
}

TEST(FirDesignTest, LowPassAtNyquistFails)
{
    struct Case {
        double sFreq, lFreq, hFreq;
    };
    // A high edge at or above half the rate is refused, as for 100 Hz at 200 Hz or 600 Hz at 1000
    // Hz.
    const Case cases[] = {{200, 0, 100}, {100, 0, 50}, {8, 0, 4}, {1000, 0, 600}, {1000, 12.5, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sFreq << " " << c.hFreq);
        EXPECT_EQ(invalidArgumentText([&] { CreateFilter(c.sFreq, c.lFreq, c.hFreq, 0); }), kErrLowpass);
    }
}

TEST(FirDesignTest, RequestsOutsideEveryCase)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double lFreq, hFreq;
        const char* text;
    };
    // A negative edge is named in its text, while NaN gets only the general text.
    const Case cases[] = {
        {-1, 0, "LFreq must be positive"},
        {-1, -1, "LFreq must be positive"},
        {-1, 100, "LFreq must be positive"},
        {0, -5, "HFreq must be positive"},
        {5, -5, "HFreq must be positive"},
        {nan, 0, "Something is wrong with this code"},
        {0, nan, "Something is wrong with this code"},
        {nan, nan, "Something is wrong with this code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lFreq << " " << c.hFreq);
        EXPECT_EQ(invalidArgumentText([&] { CreateFilter(1000, c.lFreq, c.hFreq, 2); }), c.text);
    }
    // a band-stop with a width that is not a number is refused by the design
    EXPECT_EQ(invalidArgumentText([&] { CreateFilter(1000, 52.125, 47.875, nan); }), kErrThisN);
}

TEST(FirDesignTest, TransitionWidths)
{
    struct Case {
        double freq, width;
    };
    // The listed widths are a quarter of the frequency, raised to at least 2 but never above the
    // frequency itself.
    const Case low[] = {{1, 1}, {0.5, 0.5}, {4, 2}, {8, 2}, {12.5, 3.125}, {100, 25}};
    for (const Case& c : low) EXPECT_EQ(GetLTransBandwidth(c.freq), c.width) << c.freq;

    EXPECT_EQ(GetHTransBandwidth(100, 1000), 25);
    // Half of 10 Hz is 5, so only 1 Hz fits above 4 Hz.
    EXPECT_EQ(GetHTransBandwidth(4, 10), 1);  // limited by the Nyquist frequency
    EXPECT_EQ(GetHTransBandwidth(4, 1000), 2);
    EXPECT_EQ(GetHTransBandwidth(0.5, 1000), 2);

    const std::string highpassText = invalidArgumentText([] { GetLTransBandwidth(0); });
    EXPECT_EQ(highpassText, "highpass frequency must be greater than zero'`");
    // The length check pins the text character for character, trailing characters included.
    EXPECT_EQ(highpassText.size(), 46u);
    EXPECT_EQ(invalidArgumentText([] { GetLTransBandwidth(-3); }), highpassText);
    EXPECT_EQ(invalidArgumentText([] { GetHTransBandwidth(5, 10); }), kErrLowpass);
}

TEST(FirDesignTest, HammingWindowAndSinc)
{
    const std::vector<double> w3 = GetHammingWindow(3);
    ASSERT_EQ(w3.size(), 3u);
    // The ends of a Hamming window are 0.54 - 0.46 = 0.08, and its centre is 1.
    EXPECT_NEAR(w3[0], 0.08, 1e-15);
    EXPECT_EQ(w3[1], 1.0);
    EXPECT_NEAR(w3[2], 0.08, 1e-15);
    // A length of zero or less gives an empty window.
    EXPECT_TRUE(GetHammingWindow(0).empty());
    EXPECT_TRUE(GetHammingWindow(-7).empty());

    const std::vector<double> w = GetHammingWindow(133);
    // Index 66 is the centre of 133 taps.
    EXPECT_EQ(w[66], 1.0);
    for (int i = 0; i < 66; ++i) ASSERT_NEAR(w[i], w[132 - i], 1e-15);

    EXPECT_EQ(Sinc(0), 1.0);
    // Sinc is the normalised sin(pi*x)/(pi*x): 2/pi at 0.5 and 0 at 1.
    EXPECT_NEAR(Sinc(0.5), 2 / 3.141592653589793, 1e-15);
    EXPECT_NEAR(Sinc(1), 0.0, 1e-15);
}

TEST(FirDesignTest, PiecesAreOddAndSumToOne)
{
    // An even count, or zero, is refused with this text.
    EXPECT_EQ(invalidArgumentText([] { Firwin(132, 0.2); }), "Numtaps must be odd");
    EXPECT_EQ(invalidArgumentText([] { Firwin(0, 0.2); }), "Numtaps must be odd");

    struct Case {
        int n;
        double cutoff;
    };
    // A cutoff above 1 comes from a band-stop whose upper edge lies above half the rate, and its
    // piece still sums to 1.
    const Case cases[] = {{3, 0.5}, {133, 0.225}, {1057, 10.9375 / 500}, {6601, 0.0005}, {165, 1.0225}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const std::vector<double> p = Firwin(c.n, c.cutoff);
        ASSERT_EQ(static_cast<int>(p.size()), c.n);
        EXPECT_NEAR(sum(p), 1.0, 1e-12);
        for (int k = 0; k < c.n / 2; ++k) ASSERT_NEAR(p[k], p[c.n - 1 - k], 1e-15);
    }
}

// Hand-made band descriptions that no request produces must not crash.
TEST(FirDesignTest, MalformedBandDescriptions)
{
    // Gains shorter than the edges raise out_of_range, and a negative tap count raises
    // length_error.
    EXPECT_THROW(FirwinDesign(5, {0, 0.5, 1}, {1, 0}), std::out_of_range);
    EXPECT_THROW(FirwinDesign(5, {0, 1}, {}), std::out_of_range);
    EXPECT_THROW(FirwinDesign(-3, {0, 1}, {1, 1}), std::length_error);
    EXPECT_TRUE(FirwinDesign(0, {0, 1}, {1, 1}).empty());
    // descending edges with a change of gain give an empty piece
    EXPECT_EQ(FirwinDesign(3, {0, 0.9, 0.1, 1}, {0, 0, 1, 1}), (std::vector<double>{0, 1, 0}));
}

}  // namespace
