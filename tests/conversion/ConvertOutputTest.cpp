// The output files: both formats byte for byte, the FFT header, band values, annotation columns, names,
// number formatting and quoting, and writers on a failing stream.
#include <cmath>
#include <cstdio>
#include <random>

#include "tests/conversion/ConversionTestSupport.h"
#include "tests/conversion/Streams.h"

namespace {

using namespace conversion_test;

// The only message a successful run is expected to leave in the recorder.
const std::string kSuccess = "処理が正常に終了しました";

// A 16-sample pattern at 250 Hz: CH1 constant 8, CH2 values with every kind of rounding, CH3 a cosine at
// a quarter of the rate.
std::map<int, std::vector<double>> SmallLog()
{
    // i % 4 gives 8, 0, -8, 0, a period of four samples, which is 62.5 Hz at 250 Hz.
    std::vector<double> ch3;
    for (int i = 0; i < 16; ++i) ch3.push_back(i % 4 == 0 ? 8.0 : (i % 4 == 2 ? -8.0 : 0.0));
    return {{1, std::vector<double>(16, 8.0)},
            {2,
             {12.3456, -0.0004, 1234567.8916, -3.21049, 0, 100, -250.5, 0.0126, 99999.9999, -99999.9994, 1e-7, 42.42,
              -42.4249, 7, 3.14159, -1.0}},
            {3, ch3}};
}

// The 16-sample pattern repeated into a log long enough to convert (7,504 samples): its first 16 rows,
// and the frames that end within them, are the hand-computed files' rows.
constexpr int kPatternSamples = 16;
// 7,504 is 469 whole patterns, so the last sample is pattern sample 15.
constexpr int kRepeatedSamples = 7504;
std::map<int, std::vector<double>> RepeatedSmallLog()
{
    std::map<int, std::vector<double>> log = SmallLog();
    for (auto& [channel, samples] : log) {
        std::vector<double> repeated;
        // Sample i takes pattern sample i % 16, the same way for every channel.
        for (int i = 0; i < kRepeatedSamples; ++i) repeated.push_back(samples[i % kPatternSamples]);
        samples = repeated;
    }
    return log;
}

// Annotations that a plain walk would stall on: a negative position, a repeat, one out of order and one
// past the end, each followed by one that must still be written.
std::vector<anno_pos_info> SmallAnnotations()
{
    return {{-1, 7, "neg"}, {2, 1, "open"},  {5, 2, "blink"},        {5, 3, "dup"},
            {3, 4, "late"}, {13, 1, "open"}, {1000000, 5, "beyond"}, {14, 6, "end"}};
}

// The file is read as raw bytes, so its CR LF line ends are compared exactly.
std::string Fixture(const std::string& name)
{
    return test_support::ReadFileBytes(std::string(TEST_DATA_DIR) + "/" + name);
}

class OutputTest : public ConversionTest {};

TEST_F(OutputTest, WaveformFileMatchesTheHandComputedFileByteForByte)
{
    // An interval of 4 ms makes G_Sample 250.
    loadLog(RepeatedSmallLog(), 4);
    G_AnnotationInfo = SmallAnnotations();
    open();
    run();

    // A default run writes one raw waveform file, named from the prefix, G_FNameFix and the
    // checked channels.
    ASSERT_EQ(outputFiles(), std::vector<std::string>{"raw_0012_CH1CH2CH3.csv"});
    const std::string text = outputText("raw_0012_CH1CH2CH3.csv");
    const std::string fixture = Fixture("conv_wave_raw_0012_CH1CH2CH3.csv");
    // Only the part the fixture covers is compared: the header and the first 16 rows.
    EXPECT_EQ(text.substr(0, fixture.size()), fixture);
    // The pattern goes on to the last row, 7,503 rows of 4 ms after the first.
    const std::vector<std::string> lines = Lines(text);
    // One header line plus one row per sample.
    ASSERT_EQ(lines.size(), kRepeatedSamples + 1u);
    // Sample 7,503 is 30,012 ms after the start, so 10:15:30.250 becomes 10:16:00.262. The
    // 29-character timestamp is cut off, and the rest must equal the fixture's row for pattern
    // sample 15.
    EXPECT_EQ(lines.back(), "2021-12-01T10:16:00.262+09:00" + Lines(fixture)[kPatternSamples].substr(29));
    EXPECT_EQ(messageTexts(), std::vector<std::string>{kSuccess});
}

TEST_F(OutputTest, FftFileMatchesTheHandComputedFileByteForByte)
{
    loadLog(RepeatedSmallLog(), 4);
    G_AnnotationInfo = SmallAnnotations();
    open();
    // CH2 is unchecked, so the file covers only CH1 and CH3.
    form->C_CH2->setChecked(false);
    form->R_FFTSelect->Click();
    // A window of 8 with an overlap of 4 starts each frame 4 samples after the previous one.
    form->cmb_WindowCycle->TypeText("8");
    form->cmb_Overlap->TypeText("4");
    const struct {
        int row;
        const char *name, *from, *to;
    } bands[] = {{0, "Delta", "0.5", "4.0"}, {2, "Wide", "0", "100"}, {5, "High", "40", "100"}};
    for (const auto& b : bands) {
        FFT_Check[b.row]->setChecked(true);
        E_FFT_Label[b.row]->setText(b.name);
        E_From[b.row]->setText(b.from);
        E_To[b.row]->setText(b.to);
    }
    run();

    ASSERT_EQ(outputFiles(), std::vector<std::string>{"raw_0012_CH1CH3_fft.csv"});
    // The header, the zero row and the frames that end within the first 16 samples; the final row holds
    // the same partial frame, the pattern's last four samples, one hop after the last of 1,875 frames.
    const std::string text = outputText("raw_0012_CH1CH3_fft.csv");
    const std::string fixture = Fixture("conv_fft_raw_0012_CH1CH3_fft.csv");
    const std::vector<std::string> fixtureLines = Lines(fixture);
    // Everything before the fixture's last line is compared; the time on that line differs from
    // the long run's final row.
    const size_t finalRow = fixture.rfind(fixtureLines.back());
    EXPECT_EQ(text.substr(0, finalRow), fixture.substr(0, finalRow));
    const std::vector<std::string> lines = Lines(text);
    // Eighteen header lines, counting the zero row, for three bands; (7504 - 8) / 4 + 1 = 1,875
    // frames; and one final partial row.
    ASSERT_EQ(lines.size(), 18 + 1875 + 1u);
    // A row's time is the sample just past its frame: the last frame ends at sample 7,503, one hop
    // later is 7,508, and 7,508 × 4 ms is 30.032 s after the start.
    EXPECT_EQ(lines.back(), "2021-12-01T10:16:00.282+09:00" + fixtureLines.back().substr(29));
    EXPECT_EQ(messageTexts(), std::vector<std::string>{kSuccess});
}

TEST_F(OutputTest, FftHeaderNamesEveryFilterThatIsOn)
{
    loadLog(SmallLog(), 4);
    open();
    // After the reset, the header below shows a window of 256, an overlap of 64 and the first band
    // as delta at 0.5-4.0 Hz.
    form->btn_ResetClick(form.get());
    FFT_Check[0]->setChecked(true);
    G_CHNum = 1;
    // Index 1 selects the log's second channel, which the header's seventh line names CH2.
    G_UseCH_CONV[0] = 1;
    struct Case {
        double lpf, hpf, bsf;
        int halfWidth, movAve;
        const char* line;
    };
    // The filter line lists LPF, HPF and BSF with one decimal, each followed by a comma. The BSF
    // width appears only with a BSF, and Movemean comes last with no comma; a zero value drops its
    // part.
    const Case cases[] = {
        {30, 0.5, 50, 3, 4, "Filter setup:LPF 30.0Hz,HPF 0.5Hz,BSF 50.0Hz BSFWidth 3,Movemean 4"},
        {0, 0.5, 0, 1, 0, "Filter setup:HPF 0.5Hz,"},
        {100, 0, 60, 5, 0, "Filter setup:LPF 100.0Hz,BSF 60.0Hz BSFWidth 5,"},
        {0, 0, 0, 1, 0, "Filter setup:"},
        {0, 0, 0, 1, 10, "Filter setup:Movemean 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        MemoryStream s;
        // MemoryStream supplies the FILE* the writer takes, and text() returns what was written to
        // it.
        form->FFTHead(s.file(), G_datetimeUTC, c.lpf, c.hpf, c.bsf, c.halfWidth, c.movAve);
        const std::string text = s.text();
        EXPECT_TRUE(text.ends_with(",\r\n"));  // the zero row ends with a line end like every line
        const std::vector<std::string> lines = Lines(text);
        // Fifteen header lines plus the zero row, for one band.
        ASSERT_EQ(lines.size(), 16u);
        EXPECT_EQ(lines[5], c.line);
        // The log's channels on line 2, the selected one on line 7.
        EXPECT_EQ(lines[1], "Channel number:CH1,CH2,CH3");
        EXPECT_EQ(lines[6], "Channel number:CH2");
        EXPECT_EQ(lines[7], "Window Size:256");
        EXPECT_EQ(lines[8], "Overlap Size:64");
        EXPECT_EQ(lines[11], " delta:0.5Hz-4.0Hz");
        EXPECT_EQ(lines[12], "");
        EXPECT_EQ(lines[13], "FFT output");
        EXPECT_EQ(lines[14], "datetime,delta,annotation");
        EXPECT_EQ(lines[15], "2021-12-01T10:15:30.250+09:00,0,");
    }
}

// The band value by its definition: bins from the highest one below the lower limit up to, and not
// including, the highest one below the upper limit (at least one bin), over the band's width.
double DirectBandValue(const std::vector<std::vector<double>>& spectra, int n, double rate, double from, double to)
{
    // Returns the largest bin below n / 2 whose frequency j * rate / n is under f, or 0 when there
    // is none. At 250 Hz and n 256 the bins are 0.977 Hz apart, so 4.0 Hz gives bin 4 (3.906 Hz).
    auto highestBelow = [&](double f) {
        int best = 0;
        for (int j = 0; j < n / 2; ++j) {
            if (j * rate / n < f)
                best = j;
        }
        return best;
    };
    const int b0 = highestBelow(from);
    // When both limits fall in one bin, the band still takes that bin: 10-10.5 Hz gives b0 10 and
    // b1 11.
    const int b1 = std::max(highestBelow(to), b0 + 1);
    double sum = 0;
    for (int j = b0; j < b1; ++j) {
        double channelSum = 0;
        for (const auto& s : spectra) channelSum += s[j];
        // Each bin is averaged over the channels before it is added to the sum.
        sum += channelSum / spectra.size();
    }
    // The sum is divided by the band's width in hertz, not by its bin count.
    return sum / (to - from);
}

TEST_F(OutputTest, BandValuesMatchADirectComputationFromTheSpectra)
{
    G_Sample = 250;
    const int n = 256;
    // A fixed seed gives the same random spectra on every run.
    std::mt19937 rng(12);
    std::uniform_real_distribution<double> power(0.0, 50.0);
    std::vector<fft_result> spectra(3);
    std::vector<std::vector<double>> plain;
    for (fft_result& s : spectra) {
        for (int j = 0; j < n / 2; ++j) s.power.push_back(power(rng));
        plain.push_back(s.power);
    }
    G_CHNum = 3;
    // The eighth setting stays zero and is unused, since only seven are counted. 0-125 Hz takes
    // bins 0 to 126, and 0-0.1 Hz takes bin 0 alone over 0.1.
    const freq_setting bands[8] = {{0.5, 4.0}, {8.0, 13.0}, {10.0, 10.5}, {0, 125}, {13, 30}, {30, 100}, {0, 0.1}};
    G_FreqSetCount = 7;
    for (int k = 0; k < 8; ++k) {
        G_FreqSetting[k] = bands[k];
        // Each counted band uses its own setting, one to one.
        G_FreqSetIndex[k] = k;
    }
    MemoryStream s;
    EXPECT_TRUE(form->outputFFTResult(s.file(), n, 0, spectra));
    std::string expected;
    for (int k = 0; k < 7; ++k) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s%.3lf", k ? "," : "",
                      DirectBandValue(plain, n, 250, bands[k].from, bands[k].to));
        expected += buf;
    }
    // The values are joined by commas with three decimals each, with no leading comma and no line
    // end.
    EXPECT_EQ(s.text(), expected);

    // Literal cases: 0.5-4 Hz sums bins 0 to 3 over 3.5; 10-10.5 Hz takes bin 10 alone over 0.5.
    for (fft_result& r : spectra)
        for (int j = 0; j < n / 2; ++j) r.power[j] = j;
    // Only the first three settings are written, so the literal output has three values.
    G_FreqSetCount = 3;
    G_FreqSetIndex[0] = 0;
    G_FreqSetIndex[1] = 1;
    G_FreqSetIndex[2] = 2;
    MemoryStream literal;
    form->outputFFTResult(literal.file(), n, 0, spectra);
    EXPECT_EQ(literal.text(), "1.714,10.000,20.000");  // 6/3.5, (8+...+12)/5, 10/0.5
}

TEST_F(OutputTest, BandValuesNeedOneSpectrumPerSelectedChannel)
{
    G_Sample = 250;
    // Two selected channels, but only one spectrum or none.
    G_CHNum = 2;
    G_FreqSetCount = 1;
    G_FreqSetIndex[0] = 0;
    G_FreqSetting[0] = {0.5, 4.0};
    std::vector<fft_result> one(1);
    one[0].power.assign(128, 1.0);
    std::vector<fft_result> none;
    MemoryStream s;
    // A missing spectrum makes the writer throw std::out_of_range instead of producing a value.
    EXPECT_THROW(form->outputFFTResult(s.file(), 256, 0, one), std::out_of_range);
    EXPECT_THROW(form->outputFFTResult(s.file(), 256, 0, none), std::out_of_range);
}

TEST_F(OutputTest, AnnotationWalkWritesEveryReachableAnnotationAtItsSample)
{
    struct Case {
        const char* what;
        std::vector<int> positions;  // ids are 100 + list index
        std::map<int, int> written;  // sample -> id
        int skipped = -1;            // a sample whose row the run could not write
    };
    const Case cases[] = {
        {"ascending", {1, 4, 9}, {{1, 100}, {4, 101}, {9, 102}}},
        {"repeat: the second one at a sample is passed over", {5, 5, 9}, {{5, 100}, {9, 102}}},
        {"out of order: the later, smaller one is passed over", {9, 5}, {{9, 100}}},
        {"negative and past the end are passed over", {-3, 2, 50, 7}, {{2, 101}, {7, 103}}},
        {"at the first and the last sample", {0, 9}, {{0, 100}, {9, 101}}},
        {"at a sample without a row", {2, 4, 7}, {{2, 100}, {7, 102}}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        G_AnnotationInfo.clear();
        // Each annotation gets id 100 + k and label Lk; the waveform walk writes the id, not the
        // label.
        for (size_t k = 0; k < c.positions.size(); ++k)
            G_AnnotationInfo.push_back({c.positions[k], static_cast<int>(100 + k), "L" + std::to_string(k)});
        for (bool on : {true, false}) {
            MemoryStream s;
            // The cursor starts at 0 with the switch on and at -1 with it off, and the same
            // variable carries across all ten calls.
            int cursor = on ? 0 : -1;
            for (int i = 0; i < 10; ++i) {
                // A skipped row is never asked for, and its annotation does not move to a later
                // row: in the last case, 4 is lost and 7 still lands on row 7.
                if (i != c.skipped)
                    form->outputAnnotation(s.file(), &cursor, i, on, 10);
            }
            std::string expected;
            for (int i = 0; i < 10; ++i) {
                if (i == c.skipped)
                    continue;
                const auto it = c.written.find(i);
                // With the switch off, every row is an empty field and a line end.
                expected += on && it != c.written.end() ? "," + std::to_string(it->second) + "\r\n" : ",\r\n";
            }
            EXPECT_EQ(s.text(), expected) << "switch " << on;
        }
    }
}

TEST_F(OutputTest, FftRowsCarryTheLabelsOfTheirFrames)
{
    // 250 Hz, N 256, overlap 64: frames end at samples 255, 447, 639, ... 7551 (39 frames); labels at 0,
    // 100, 300 and 7600, after the last frame.
    loadLog({{1, std::vector<double>(7700, 1.0)}}, 4);
    // Frames are 256 samples with a hop of 192. Labels at 0 and 100 land on the first frame row,
    // 300 on the second, and the repeat at 300 is not written.
    G_AnnotationInfo = {{0, 1, "start"}, {100, 2, "A"}, {300, 3, "B"}, {300, 4, "B2"}, {7600, 5, "tail"}};
    open();
    form->R_FFTSelect->Click();
    FFT_Check[0]->setChecked(true);
    run();

    const std::vector<std::string> lines = Lines(outputText("raw_0012_CH1_fft.csv"));
    // Sixteen header lines with the zero row, 39 frame rows and one final row.
    ASSERT_EQ(lines.size(), 16 + 39 + 1u);
    EXPECT_EQ(lines[15], "2021-12-01T10:15:30.250+09:00,0,");
    // A row's time is the sample just past its frame: 256 × 4 ms = 1.024 s after the start.
    EXPECT_EQ(lines[16].substr(0, 29), "2021-12-01T10:15:31.274+09:00");
    // Labels on one row are joined by spaces after a leading space.
    EXPECT_TRUE(lines[16].ends_with(", start A")) << lines[16];
    // Second frame: 448 × 4 ms = 1.792 s.
    EXPECT_EQ(lines[17].substr(0, 29), "2021-12-01T10:15:32.042+09:00");
    EXPECT_TRUE(lines[17].ends_with(", B")) << lines[17];
    // No label lies in the third frame or in the last full one, so their fields stay empty.
    EXPECT_TRUE(lines[18].ends_with(",")) << lines[18];
    EXPECT_TRUE(lines[16 + 38].ends_with(",")) << lines[16 + 38];
    // The final row comes one hop after the last frame, (7552 + 192) × 4 ms = 30.976 s, and
    // carries the label at 7600, which no full frame reaches.
    EXPECT_EQ(lines.back().substr(0, 29), "2021-12-01T10:16:01.226+09:00");
    EXPECT_TRUE(lines.back().ends_with(", tail")) << lines.back();
}

TEST_F(OutputTest, AnnotationSwitchOffLeavesTheColumnEmptyButNamed)
{
    std::vector<double> samples;
    // The values repeat 1, 2, 3.
    for (int i = 0; i < 7501; ++i) samples.push_back(i % 3 + 1);
    loadLog({{1, samples}}, 4);
    G_AnnotationInfo = {{1, 9, "x"}};
    open();
    // The annotation at sample 1 must not appear on any row.
    form->C_isAnno->setChecked(false);
    run();
    const std::string text = outputText("raw_0012_CH1.csv");
    EXPECT_TRUE(text.starts_with("datetime,CH1,annotation\r\n"
                                 "2021-12-01T10:15:30.250+09:00,1.000,\r\n"
                                 "2021-12-01T10:15:30.254+09:00,2.000,\r\n"
                                 "2021-12-01T10:15:30.258+09:00,3.000,\r\n"));
    const std::vector<std::string> lines = Lines(text);
    // A header plus 7,501 rows.
    ASSERT_EQ(lines.size(), 7502u);
    for (size_t i = 1; i < lines.size(); ++i) ASSERT_TRUE(lines[i].ends_with(",")) << i;
}

TEST_F(OutputTest, FileNameFollowsTheFiltersTheSelectionAndTheMode)
{
    loadLog({{1, {1}}, {3, {1}}}, 4);
    open();
    G_CHNum = 2;
    // Indices 0 and 2 put CH1CH3 into every name.
    G_UseCH_CONV[0] = 0;
    G_UseCH_CONV[1] = 2;
    struct Case {
        double lpf, hpf, bsf, bsfWidth;
        int movAve;
        bool fft;
        const char* name;
    };
    // The BSF width appears halved in the name, so 6 gives W3 and 2 gives W1. The parts follow in
    // the order LPF, HPF, BSF with W, MOVEAVE, with no separator, and with no filter on the prefix
    // is raw.
    const Case cases[] = {
        {0, 0, 0, 2, 0, false, "raw_0012_CH1CH3.csv"},
        {0, 0, 0, 10, 0, false, "raw_0012_CH1CH3.csv"},  // the width alone is no filter
        {30, 0.5, 50, 6, 4, true, "filterered_0012_LPF30HPF0.5BSF50W3MOVEAVE4_CH1CH3_fft.csv"},
        {0, 0, 60, 2, 0, false, "filterered_0012_BSF60W1_CH1CH3.csv"},
        {0, 0, 0, 2, 2, false, "filterered_0012_MOVEAVE2_CH1CH3.csv"},
        {100, 12.5, 0, 2, 0, false, "filterered_0012_LPF100HPF12.5_CH1CH3.csv"},
        {0, 0.1, 0, 2, 0, false, "filterered_0012_HPF0.1_CH1CH3.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(form->outputFileName("_0012", c.lpf, c.hpf, c.bsf, c.bsfWidth, c.movAve, c.fft), c.name);
    }
    // Frequencies in the name use the user's decimal separator.
    SetDecimalSeparator(',');
    EXPECT_EQ(form->outputFileName("_0012", 0, 0.5, 0, 2, 0, false), "filterered_0012_HPF0,5_CH1CH3.csv");
    // The separator is set back so that later tests format with a dot.
    SetDecimalSeparator('.');
}

TEST_F(OutputTest, ModelTwoChannelsAreNamedZRAndL)
{
    const std::vector<double> samples(7501, 1.0);
    // The model-2 switch puts the ChZ, ChR and ChL boxes on channels 3, 5 and 7, and their
    // captions name the file and the columns.
    loadLog({{3, samples}, {5, samples}, {7, samples}}, 4, true);
    open();
    run();
    ASSERT_EQ(outputFiles(), std::vector<std::string>{"raw_0012_ChZChRChL.csv"});
    EXPECT_EQ(Lines(outputText("raw_0012_ChZChRChL.csv"))[0], "datetime,ChZ,ChR,ChL,annotation");
}

TEST(OutputFormatting, FixedThreeDecimalsMatchPrintf)
{
    std::mt19937_64 rng(5);
    // Signed zero, values near ties, and very large and very small magnitudes; 1e300 prints over
    // 300 digits, which the 512-byte buffer holds.
    std::vector<double> values = {
        0.0, -0.0,   -0.0004, 0.0005,    0.0015, 2.5e-4, 1e300, -1e300, 1e-300, 123456789.0125, 4503599627370496.5,
        0.1, -2.675, 1.0005,  1e15 + 0.3};
    std::uniform_real_distribution<double> wide(-1e7, 1e7);
    std::uniform_int_distribution<int64_t> ties(-2000000000000LL, 2000000000000LL);
    for (int i = 0; i < 20000; ++i) {
        values.push_back(wide(rng));
        // Scaling by 2^-20 gives values under about 10 with many binary fraction digits.
        values.push_back(std::ldexp(wide(rng), -20));
        // Near a rounding tie: an odd number of half-thousandths, and its neighbours.
        const double tie = static_cast<double>(2 * (ties(rng) / 1000) + 1) / 2000.0;
        values.push_back(tie);
        values.push_back(std::nextafter(tie, 0.0));
        values.push_back(std::nextafter(tie, 1e300));
        // The same without dividing by 1000, so these ties reach about ±2e9.
        values.push_back(static_cast<double>(2 * ties(rng) + 1) / 2000.0);
    }
    for (double big : {999999999999.9995, 1e12, 1e12 - 0.0005, 4503599627370.4965, -0.0005, 0.0025, 0.0035})
        values.push_back(big);
    for (double v : values) {
        char expected[512];
        std::snprintf(expected, sizeof expected, "%.3lf", v);
        std::string got;
        AppendFixed3(got, v);
        // ASSERT stops at the first mismatch rather than reporting thousands of them.
        ASSERT_EQ(got, expected) << v;
    }
}

TEST(OutputFormatting, FieldsWithSeparatorsOrQuotesAreQuoted)
{
    struct Case {
        const char *text, *field;
    };
    // A comma, a double quote or a line break makes the field quoted, with inner quotes doubled;
    // an empty text and a leading space are left as they are.
    const Case cases[] = {{"Alpha", "Alpha"},
                          {"", ""},
                          {"a,b", "\"a,b\""},
                          {"say \"hi\"", "\"say \"\"hi\"\"\""},
                          {"two\r\nlines", "\"two\r\nlines\""},
                          {" open", " open"}};
    for (const Case& c : cases) EXPECT_EQ(CsvField(c.text), c.field) << c.text;
}

TEST_F(OutputTest, CommasAndQuotesInNamesAndLabelsKeepTheColumns)
{
    loadLog({{1, std::vector<double>(7504, 1.0)}}, 4);
    G_AnnotationInfo = {{3, 1, "left, then \"right\""}};
    open();
    form->R_FFTSelect->Click();
    form->cmb_WindowCycle->TypeText("8");
    // With a window of 8 and no overlap, frames do not share samples, and the annotation at sample
    // 3 falls on the first frame row.
    form->cmb_Overlap->TypeText("0");
    FFT_Check[0]->setChecked(true);
    E_FFT_Label[0]->setText("low,slow");
    run();
    const std::vector<std::string> lines = Lines(outputText("raw_0012_CH1_fft.csv"));
    ASSERT_GE(lines.size(), 17u);
    // The band line is quoted as a whole, leading space included.
    EXPECT_EQ(lines[11], "\" low,slow:0.5Hz-4.0Hz\"");
    EXPECT_EQ(lines[14], "datetime,\"low,slow\",annotation");
    // The annotation field, with its leading space, is quoted and its inner quotes doubled.
    EXPECT_TRUE(lines[16].ends_with(",\" left, then \"\"right\"\"\"")) << lines[16];
}

TEST_F(OutputTest, ChannelCaptionsThatNeedQuotingQuoteTheWholeChannelNumberField)
{
    loadLog({{1, {1}}, {2, {1}}, {3, {1}}}, 4);
    open();
    FFT_Check[0]->setChecked(true);
    struct Case {
        const char* captions[3];  // of CH1 to CH3, all held by the log
        std::vector<int> selected;
        const char *line2, *line7;
    };
    const Case cases[] = {
        {{"CH1", "CH2", "CH3"}, {2}, "Channel number:CH1,CH2,CH3", "Channel number:CH3"},
        {{"A,1", "CH2", "CH3"}, {0, 2}, "\"Channel number:A,1\",CH2,CH3", "\"Channel number:A,1\",CH3"},
        {{"CH1", "B\"2", "CH3"}, {1}, "Channel number:CH1,\"B\"\"2\",CH3", "\"Channel number:B\"\"2\""},
        {{"CH1", "C,3", "CH3"}, {0, 1}, "Channel number:CH1,\"C,3\",CH3", "Channel number:CH1,\"C,3\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line2);
        // These captions are the names the header prints for CH1 to CH3.
        for (int k = 0; k < 3; ++k) C_CH[k]->setCaption(c.captions[k]);
        G_CHNum = static_cast<int>(c.selected.size());
        for (int k = 0; k < G_CHNum; ++k) G_UseCH_CONV[k] = c.selected[k];
        MemoryStream s;
        form->FFTHead(s.file(), G_datetimeUTC, 0, 0, 0, 1, 0);
        const std::vector<std::string> lines = Lines(s.text());
        ASSERT_EQ(lines.size(), 16u);
        // The "Channel number:" prefix and the first caption form one field, so a caption that
        // needs quoting there quotes the prefix too; later captions are quoted on their own.
        EXPECT_EQ(lines[1], c.line2);
        EXPECT_EQ(lines[6], c.line7);
    }
}

TEST_F(OutputTest, WritersOnAFailingStreamLeaveTheErrorInTheStream)
{
    loadLog({{1, {1}}}, 4);
    open();
    G_CHNum = 1;
    G_UseCH_CONV[0] = 0;
    // The writers get a stream whose writes fail. They raise nothing themselves, and ferror on the
    // stream is what shows the failure.
    FILE* f = FullDiskStream::Open("", 10);
    ASSERT_NE(f, nullptr);
    form->DataHead(f);
    int cursor = -1;
    // A cursor of -1 with the switch off, as in the walk test.
    form->outputAnnotation(f, &cursor, 0, false);
    EXPECT_TRUE(std::ferror(f));
    std::fclose(f);
}

}  // namespace
