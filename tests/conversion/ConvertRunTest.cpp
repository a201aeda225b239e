// The conversion run: its messages and the state each leaves, the filter refusals, the moving average,
// the row times, write failures and the run's hold on the window.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include <QTimer>

#include "platform/core/files.h"
#include "tests/conversion/ConversionTestSupport.h"
#include "tests/conversion/Streams.h"

namespace {

using namespace conversion_test;

const std::string kSuccess = "処理が正常に終了しました";

// Returns n samples of 100·sin(0.01·i), so values stay within ±100 and change from row to row. Row
// 0 is 0 and row 157 is close to 100, which gives the filters and averages something other than a
// constant to work on.
std::vector<double> Ramp(int n)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(std::sin(0.01 * i) * 100.0);
    return v;
}

// An empty fixture, so these tests share the conversion fixture's form, output folder, message
// recorder and loading helpers under the RunTest name.
class RunTest : public ConversionTest {};

// Each case starts from the same loaded log and 50 Hz low-pass, changes one thing and runs. It
// checks the exact message sequence, which output entries exist, and that every outcome gives the
// controls back with the progress bar at 0.
TEST_F(RunTest, EveryMessageOfTheRunLeavesTheControlsEnabledAndNoStrayFile)
{
    struct Case {
        const char* what;
        std::function<void(RunTest&)> setup;
        std::vector<Message> messages;
        std::vector<std::string> files;
    };
    // Two levels below the output folder, so neither level exists and the run must ask whether to
    // create it.
    const std::string missing = out.folder() + "new/sub/";
    const Case cases[] = {
        {"no folder typed",
         [](RunTest& t) { t.form->e_logdir->setText(""); },
         {{"出力ディレクトリが指定されていません。", "information", 64}},
         {}},
        {"folder refused",
         [&](RunTest& t) {
             t.form->e_logdir->setText(missing);
             // Answers No only to flags 52, the yes/no question, so the run declines to create the
             // folder and reports that it stops. The lambda holds t by reference, which is why the
             // loop reinstalls the recorder after each case.
             Application->SetMessageBoxResponder([&t](const std::string& text, const std::string& caption, int flags) {
                 t.recorder.messages.push_back({text, caption, flags});
                 return flags == 52 ? IDNO : IDOK;
             });
         },
         {{"指定したディレクトリが存在しません。作成しますか？", "Information", 52},
          {"出力ディレクトリが無い為処理を終了します", "information", 64}},
         {}},
        {"folder cannot be made",
         [](RunTest& t) {
             // A regular file named plain makes plain/sub/ impossible to create as a folder. The
             // file itself is still in the output folder, hence the expected entry "plain".
             std::FILE* f = std::fopen(t.out.file("plain").c_str(), "w");
             std::fclose(f);
             t.form->e_logdir->setText(t.out.file("plain") + "/sub/");
         },
         {{"指定したディレクトリが存在しません。作成しますか？", "Information", 52},
          {"保存フォルダが作成できませんでした", "Error", 16}},
         {"plain"}},
        {"no channel",
         [](RunTest& t) {
             // Both channels the log holds, 1 and 3, are unchecked, so no channel is selected.
             t.form->C_CH1->setChecked(false);
             t.form->C_CH3->setChecked(false);
         },
         {{"対象チャネルが選択されていません", "information", 64}},
         {}},
        {"high-pass above low-pass",
         [](RunTest& t) {
             t.form->C_LPF->setItemIndex(7);  // 4Hz
             t.form->C_HPF->setItemIndex(2);  // 7.5Hz
         },
         {{"フィルター設定の組み合わせが不正です", "information", 64}},
         {}},
        {"low-pass at half the rate",
         [](RunTest&) {
             // These globals change the rate the run works from, so that the 50 Hz low-pass chosen
             // before setup reaches half of it.
             G_McpCnt = 10;
             G_Sample = 100;
         },
         {{"LPFにサンプリング周波数の1/2以上の値を設定できません", "information", 64}},
         {}},
        {"file cannot be opened",
         [](RunTest&) { SetOutputStreamOpenerForTest([](const std::string&) { return nullptr; }); },
         {{"出力ファイルの作成に失敗しました:" + out.folder() + "filterered_0012_LPF50_CH1CH3.csv", "information", 64}},
         {}},
        {"too few samples for the FIR path",
         [](RunTest&) {
             // 7500 is the largest count that is refused. The later boundary test shows 7501
             // converts, so both channels sit just below the limit here.
             G_RawData_CH1.resize(7500);
             G_RawData_CH3.resize(7500);
         },
         {{"FIRフィルターを使用するのに必要なデータ数に達していません", "Warning", 48}},
         {}},
        {"complete", [](RunTest&) {}, {{kSuccess, "information", 64}}, {"filterered_0012_LPF50_CH1CH3.csv"}},
        {"folder made on request",
         [&](RunTest& t) { t.form->e_logdir->setText(missing); },
         {{"指定したディレクトリが存在しません。作成しますか？", "Information", 52}, {kSuccess, "information", 64}},
         {"new"}},
    };
    // The "complete" case writes one file holding both channels, and "folder made on request" gets
    // Yes from the default responder, so the new folder shows up as the entry "new".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all rather than remove, because earlier cases can leave the directory "new" as
        // well as plain files.
        for (const std::string& name : outputFiles()) std::filesystem::remove_all(out.file(name));
        // Channels 1 and 3 with 8000 samples each at a 4 ms interval. The later cases treat this
        // interval as 250 Hz.
        loadLog({{1, Ramp(8000)}, {3, Ramp(8000)}}, 4);
        open();
        // Set before setup runs, so each case changes this baseline, and the file names carry
        // LPF50.
        form->C_LPF->setItemIndex(2);  // 50Hz
        // Drops whatever opening the form reported, so only the run's own messages are compared.
        recorder.messages.clear();
        c.setup(*this);
        run();

        // ASSERT rather than EXPECT, so the indexed comparison below never reads past either
        // vector.
        ASSERT_EQ(recorder.messages.size(), c.messages.size());
        for (size_t k = 0; k < c.messages.size(); ++k) {
            EXPECT_EQ(recorder.messages[k].text, c.messages[k].text);
            EXPECT_EQ(recorder.messages[k].caption, c.messages[k].caption);
            EXPECT_EQ(recorder.messages[k].flags, c.messages[k].flags);
        }
        EXPECT_EQ(outputFiles(), c.files);
        EXPECT_TRUE(allEnabled(runControls()));
        EXPECT_EQ(form->ProgressBar1->position(), 0);
        EXPECT_FALSE(form->running());
        // An empty function puts the normal file opener back after the "file cannot be opened"
        // case replaced it.
        SetOutputStreamOpenerForTest({});
        // Put the recorder back as the answering responder for the next case.
        Application->SetMessageBoxResponder([this](const std::string& text, const std::string& caption, int flags) {
            recorder.messages.push_back({text, caption, flags});
            return (flags & 0x0F) == MB_YESNO ? IDYES : IDOK;
        });
    }
}

// The design check must come before any file is opened. The opener records whether it was called
// and creates a real file, so a late refusal would show up both in opened and in the output
// folder.
TEST_F(RunTest, FilterChoicesThatCannotBeDesignedAreRefusedBeforeAnyFileExists)
{
    struct Case {
        int interval;
        int hpf, bsf, bsfWidth;
        const char* message;
    };
    // A 12 ms interval (83.3 Hz): the 3.5 Hz high-pass and the widest band-stop cannot be designed.
    const Case cases[] = {
        {12, 3, 0, 0, "選択したFIRフィルター(HPF 3.5Hz)はこのサンプリング周波数では設計できません"},
        {12, 0, 1, 2, "選択したFIRフィルター(BSF 50.0Hz BSF Width 5)はこのサンプリング周波数では設計できません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A single channel at the 12 ms interval. The combo indices below pick the filters the
        // expected messages name.
        loadLog({{1, Ramp(8000)}}, c.interval);
        open();
        form->C_HPF->setItemIndex(c.hpf);
        form->C_BSF->setItemIndex(c.bsf);
        form->C_BSF_W->setItemIndex(c.bsfWidth);
        bool opened = false;
        SetOutputStreamOpenerForTest([&](const std::string& path) {
            opened = true;
            return std::fopen(path.c_str(), "wb");
        });
        recorder.messages.clear();
        run();
        // Exactly one message: the refusal, with no success message after it.
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(recorder.messages[0].text, c.message);
        EXPECT_EQ(recorder.messages[0].caption, "Warning");
        EXPECT_FALSE(opened);
        EXPECT_TRUE(outputFiles().empty());
        EXPECT_TRUE(allEnabled(runControls()));
    }
}

// Boundary table: 7500 samples are refused and 7501 convert, with the 0.5 Hz high-pass or none,
// and in waveform or FFT mode. Three samples are refused as well.
TEST_F(RunTest, ChannelsOf7500SamplesOrFewerAreRefusedWithAndWithoutFilters)
{
    struct Case {
        int hpf;
        bool fft;
        int samples;
        bool converts;
    };
    const Case cases[] = {
        {5, false, 7500, false}, {5, false, 7501, true}, {0, false, 7500, false}, {0, false, 7501, true},
        {0, false, 3, false},    {0, true, 7500, false}, {0, true, 7501, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hpf) + (c.fft ? " fft " : " wave ") + std::to_string(c.samples));
        // Clears the previous case's file so that each count check sees only this run's output.
        for (const std::string& name : outputFiles()) std::filesystem::remove(out.file(name));
        loadLog({{1, Ramp(c.samples)}}, 4);
        open();
        form->C_HPF->setItemIndex(c.hpf);
        if (c.fft) {
            // Switches to FFT mode and ticks channel 1's FFT box, which the FFT cases need to
            // produce their one file.
            form->R_FFTSelect->Click();
            FFT_Check[0]->setChecked(true);
        }
        recorder.messages.clear();
        run();
        ASSERT_EQ(recorder.messages.size(), 1u);
        if (c.converts) {
            EXPECT_EQ(recorder.messages[0].text, kSuccess);
            ASSERT_EQ(outputFiles().size(), 1u);
            if (!c.fft) {
                // One header line plus one row per sample: 7501 samples give 7502 lines.
                EXPECT_EQ(Lines(outputText(outputFiles()[0])).size(), static_cast<size_t>(c.samples) + 1);
            }
        } else {
            EXPECT_EQ(recorder.messages[0].text, "FIRフィルターを使用するのに必要なデータ数に達していません");
            EXPECT_EQ(recorder.messages[0].caption, "Warning");
            EXPECT_EQ(recorder.messages[0].flags, 48);
            EXPECT_TRUE(outputFiles().empty());  // the partly written file is gone
        }
        EXPECT_TRUE(allEnabled(runControls()));
    }
}

// Channel 2 is enabled and checked although the log has no samples for it. Its empty data gets the
// same too-few-samples refusal, and no file is left.
TEST_F(RunTest, ASelectedChannelWithoutSamplesIsRefused)
{
    loadLog({{1, Ramp(8000)}}, 4);
    open();
    form->C_CH2->setEnabled(true);
    form->C_CH2->setChecked(true);
    run();
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"FIRフィルターを使用するのに必要なデータ数に達していません"});
    EXPECT_TRUE(outputFiles().empty());
}

// The expected values fit a window of w/2 samples before the row and w/2−1 after it, divided by
// the number that lie inside the channel. With width 4, row 0 averages samples 0–1, (1+2)/2 = 1.5,
// and row 1 averages samples 0–2, 6/3 = 2.0.
TEST_F(RunTest, MovingAverageCountsOnlyTheSamplesInsideTheChannel)
{
    // The channel begins and ends 1, 2, 3, 4, 5 and holds 3 in between.
    const int samples = 8000;
    std::vector<double> channel(samples, 3.0);
    // Writes 1 to 5 into the first five samples and again into the last five, so both edges of the
    // window can be checked.
    for (int k = 0; k < 5; ++k) {
        channel[k] = k + 1;
        channel[samples - 5 + k] = k + 1;
    }
    struct Case {
        int position;
        const char* name;
        std::vector<std::string> first, last;  // the first and the last rows' values
    };
    const Case cases[] = {
        {1, "filterered_0012_MOVEAVE2_CH1.csv", {"1.000", "1.500", "2.500"}, {"3.500", "4.500"}},
        {2, "filterered_0012_MOVEAVE4_CH1.csv", {"1.500", "2.000", "2.500"}, {"3.500", "4.000"}},
        {5, "filterered_0012_MOVEAVE10_CH1.csv", {"3.000", "3.000", "3.000"}, {"3.000", "3.000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loadLog({{1, channel}}, 4);
        open();
        // Positions 1, 2 and 5 give widths 2, 4 and 10, as the file names show. Width 10 averages
        // to exactly 3 at both ends, because the edge values balance.
        form->C_MovAve->setItemIndex(c.position);
        run();
        const std::vector<std::string> lines = Lines(outputText(c.name));
        ASSERT_EQ(lines.size(), samples + 1u);
        // substr(30) skips the 29-character stamp and its comma. Each value is written with three
        // decimals and a trailing comma.
        for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(lines[i + 1].substr(30), c.first[i] + ",") << i;
        for (size_t i = 0; i < c.last.size(); ++i)
            EXPECT_EQ(lines[lines.size() - c.last.size() + i].substr(30), c.last[i] + ",") << i;
    }
    // The averaging must work on a copy, so the loaded channel is compared with what was loaded.
    EXPECT_EQ(G_RawData_CH1, channel);  // the raw samples stay as they are
}

// Each stamp is the start plus row × interval. For example, row 900000 at 4 ms is 3600 s, exactly
// one hour later with no drift, and the 1500 ms case puts row 1 at 30.250 + 1.5 = 31.750.
TEST_F(RunTest, WaveformRowTimesAreExactAfterHoursAndForLongIntervals)
{
    struct Case {
        int interval;
        int samples;
        const char* start;
        std::map<int, std::string> stamps;  // row -> stamp
    };
    const Case cases[] = {
        {4, 900001, kStartIso, {{1, "2021-12-01T10:15:30.254+09:00"}, {900000, "2021-12-01T11:15:30.250+09:00"}}},
        {15, 7501, kStartIso, {{1, "2021-12-01T10:15:30.265+09:00"}, {2, "2021-12-01T10:15:30.280+09:00"}}},
        {1500, 7501, kStartIso, {{1, "2021-12-01T10:15:31.750+09:00"}, {2, "2021-12-01T10:15:33.250+09:00"}}},
        {4, 7501, "2021-12-31T23:59:59.996+09:00", {{1, "2022-01-01T00:00:00.000+09:00"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        for (const std::string& name : outputFiles()) std::filesystem::remove(out.file(name));
        // A constant value is used because only the stamps are checked here.
        loadLog({{1, std::vector<double>(c.samples, 0.5)}}, c.interval);
        setStart(c.start);
        open();
        run();
        const std::vector<std::string> lines = Lines(outputText("raw_0012_CH1.csv"));
        ASSERT_EQ(lines.size(), static_cast<size_t>(c.samples) + 1);
        // Row 0 carries the loaded start instant, rendered with the same formatter.
        EXPECT_EQ(lines[1].substr(0, 29), DateToISO8601(G_datetime));
        // row + 1 skips the header line.
        for (const auto& [row, stamp] : c.stamps) EXPECT_EQ(lines[row + 1].substr(0, 29), stamp) << row;
    }
}

// Frame k is stamped at the end of its window: start + (256 + 192k) × 4 ms, where 192 = 256 − 64.
// Frame 0 is 30.250 + 1.024 = 31.274. Frame 38 ends at 7552 samples, +30.208 s. The 39th, final
// row is one step further, even past the 7600 samples.
TEST_F(RunTest, FftRowTimesFollowTheFrameSchedule)
{
    struct Case {
        int window, overlap, samples;
        size_t frames;
        std::map<int, std::string> stamps;  // frame row (from 0; frames = the final row) -> stamp
    };
    const Case cases[] = {
        {256,
         64,
         7600,
         39,
         {{0, "2021-12-01T10:15:31.274+09:00"},
          {1, "2021-12-01T10:15:32.042+09:00"},
          {2, "2021-12-01T10:15:32.810+09:00"},
          {38, "2021-12-01T10:16:00.458+09:00"},
          {39, "2021-12-01T10:16:01.226+09:00"}}},
        {8192, 64, 8000, 0, {{0, "2021-12-01T10:16:03.018+09:00"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        for (const std::string& name : outputFiles()) std::filesystem::remove(out.file(name));
        loadLog({{1, Ramp(c.samples)}}, 4);
        open();
        form->R_FFTSelect->Click();
        form->cmb_WindowCycle->TypeText(std::to_string(c.window));
        form->cmb_Overlap->TypeText(std::to_string(c.overlap));
        FFT_Check[0]->setChecked(true);
        run();
        const std::vector<std::string> lines = Lines(outputText("raw_0012_CH1_fft.csv"));
        ASSERT_EQ(lines.size(), 16 + c.frames + 1);
        // The zero row is the start instant with the value 0.
        EXPECT_EQ(lines[15], "2021-12-01T10:15:30.250+09:00,0,");
        for (const auto& [row, stamp] : c.stamps) EXPECT_EQ(lines[16 + row].substr(0, 29), stamp) << row;
    }
}

TEST_F(RunTest, StampsNameTheInstantOfTheirRowAcrossDaylightSavingChanges)
{
    struct Case {
        const char* what;
        const char* zone;
        bool fft;
        const char* start;
        int samples;
        // Waveform: row -> stamp. FFT: -1 the zero row, frame row k from 0, frames = the final row.
        std::map<int, std::string> stamps;
    };
    // Spring: Berlin's clocks go from 02:00 to 03:00 at 01:00Z. Autumn: New York's go from 02:00 back
    // to 01:00 at 06:00Z. Every row is 4 ms after the one before.
    const Case cases[] = {
        {"spring forward",
         "Europe/Berlin",
         false,
         "2026-03-29T01:59:59.000+01:00",
         8000,
         {{0, "2026-03-29T01:59:59.000+01:00"},
          {249, "2026-03-29T01:59:59.996+01:00"},
          {250, "2026-03-29T03:00:00.000+02:00"},
          {7999, "2026-03-29T03:00:30.996+02:00"}}},
        {"fall back",
         "America/New_York",
         false,
         "2026-11-01T01:59:58.000-04:00",
         8000,
         {{499, "2026-11-01T01:59:59.996-04:00"},
          {500, "2026-11-01T01:00:00.000-05:00"},
          {7999, "2026-11-01T01:00:29.996-05:00"}}},
        {"first row in the repeated hour, first pass",
         "America/New_York",
         false,
         "2026-11-01T01:30:00.000-04:00",
         7501,
         {{0, "2026-11-01T01:30:00.000-04:00"}, {7500, "2026-11-01T01:30:30.000-04:00"}}},
        {"first row in the repeated hour, second pass",
         "America/New_York",
         false,
         "2026-11-01T01:30:00.000-05:00",
         7501,
         {{0, "2026-11-01T01:30:00.000-05:00"}, {7500, "2026-11-01T01:30:30.000-05:00"}}},
        {"spring forward, frames",
         "Europe/Berlin",
         true,
         "2026-03-29T01:59:59.500+01:00",
         7600,
         {{-1, "2026-03-29T01:59:59.500+01:00"},
          {0, "2026-03-29T03:00:00.524+02:00"},
          {39, "2026-03-29T03:00:30.476+02:00"}}},
        {"fall back, frames",
         "America/New_York",
         true,
         "2026-11-01T01:59:59.500-04:00",
         7600,
         {{-1, "2026-11-01T01:59:59.500-04:00"},
          {0, "2026-11-01T01:00:00.524-05:00"},
          {39, "2026-11-01T01:00:30.476-05:00"}}},
        {"frames from the repeated hour",
         "America/New_York",
         true,
         "2026-11-01T01:30:00.000-05:00",
         7600,
         {{-1, "2026-11-01T01:30:00.000-05:00"}, {0, "2026-11-01T01:30:01.024-05:00"}}},
        // Before 30 Dec 1899 the date-time's whole days are negative and its time of day positive: the
        // stamps still run on across that midnight.
        {"across the first midnight of the date-time count",
         "UTC",
         false,
         "1899-12-29T23:59:50.000Z",
         8000,
         {{0, "1899-12-29T23:59:50.000Z"},
          {1, "1899-12-29T23:59:50.004Z"},
          {2499, "1899-12-29T23:59:59.996Z"},
          {2500, "1899-12-30T00:00:00.000Z"},
          {7999, "1899-12-30T00:00:21.996Z"}}},
        {"across the first midnight of the date-time count, frames",
         "UTC",
         true,
         "1899-12-29T23:59:50.000Z",
         7600,
         {{-1, "1899-12-29T23:59:50.000Z"},
          {0, "1899-12-29T23:59:51.024Z"},
          {11, "1899-12-29T23:59:59.472Z"},
          {12, "1899-12-30T00:00:00.240Z"},
          {39, "1899-12-30T00:00:20.976Z"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sets the time zone whose offsets the stamps must show for this case.
        test_support::ScopedTZ zone(c.zone);
        for (const std::string& name : outputFiles()) std::filesystem::remove(out.file(name));
        loadLog({{1, Ramp(c.samples)}}, 4);
        setStart(c.start);
        open();
        if (c.fft) {
            form->R_FFTSelect->Click();
            form->cmb_WindowCycle->TypeText("256");
            form->cmb_Overlap->TypeText("64");
            FFT_Check[0]->setChecked(true);
        } else {
            // Selects the waveform mode explicitly, because FFT cases earlier in the loop switched
            // modes.
            form->R_DataSelect->Click();
        }
        run();
        const std::vector<std::string> lines = Lines(outputText(c.fft ? "raw_0012_CH1_fft.csv" : "raw_0012_CH1.csv"));
        // FFT files have 16 leading lines, 39 frames and the final row. Waveform files have a
        // header line and one row per sample.
        ASSERT_EQ(lines.size(), c.fft ? 16 + 39 + 1u : c.samples + 1u);
        for (const auto& [row, stamp] : c.stamps)
            EXPECT_EQ(lines[(c.fft ? 16 : 1) + row].substr(0, stamp.size() + 1), stamp + ",") << row;
    }
}

TEST_F(RunTest, ALogWhoseFirstRowLiesInTheRepeatedHourConvertsFromItsOwnInstant)
{
    // Loaded through the main window's file button, as the user does: the reader, the load and the run.
    test_support::ScopedTZ zone("America/New_York");
    struct Case {
        const char* offset;
    };
    // The same wall-clock times with both offsets of the repeated hour. Each pass must keep its
    // own instant.
    for (const Case c : {Case{"-04:00"}, Case{"-05:00"}}) {
        SCOPED_TRACE(c.offset);
        for (const std::string& name : outputFiles()) std::filesystem::remove(out.file(name));
        std::string log = "Time,CH1\r\n";
        char row[64];
        for (int i = 0; i < 7501; ++i) {
            // Row i is 4i ms after 01:30:00, split into seconds and milliseconds. For example, i =
            // 7500 gives 30 and 000. The value is i % 7, so row 0 holds 0.
            std::snprintf(row, sizeof row, "2026-11-01T01:30:%02d.%03d%s,%d\r\n", i * 4 / 1000, i * 4 % 1000, c.offset,
                          i % 7);
            log += row;
        }
        const std::string path = settings.file("repeated_0001.csv");
        viewer_test::WriteFile(path, log);
        // Accepts the dialog with the written path, so the file button loads it the way a user
        // would. The responder is cleared right after so later dialogs are not answered.
        Application->SetOpenDialogResponder([path](TOpenDialog& dialog) {
            dialog.setFileName(path);
            return true;
        });
        main->B_FileSelect->Click();
        Application->SetOpenDialogResponder(nullptr);
        // Guards the rows below: the whole log must have been read as channel 1.
        ASSERT_EQ(G_RawData_CH1.size(), 7501u);

        open();
        recorder.messages.clear();
        run();
        ASSERT_EQ(messageTexts(), std::vector<std::string>{kSuccess});
        // The output name carries 0001, as the log's own name does.
        const std::vector<std::string> lines = Lines(outputText("raw_0001_CH1.csv"));
        ASSERT_EQ(lines.size(), 7502u);
        // The first row must keep the offset it was loaded with, and its value 0 is written as
        // 0.000.
        EXPECT_EQ(lines[1], "2026-11-01T01:30:00.000" + std::string(c.offset) + ",0.000,");
        EXPECT_EQ(lines[7501].substr(0, 29), "2026-11-01T01:30:30.000" + std::string(c.offset));
    }
}

// Each bad pair must be refused before any file exists. The cases cover a length that is no power
// of two, text, 4 below the minimum, 2097152 above the maximum, negative or non-numeric overlaps,
// and an overlap equal to the window.
TEST_F(RunTest, TypedWindowLengthsAndOverlapsAreCheckedBeforeAnyFileExists)
{
    const std::string window = "Window Sizeには8から1048576までの2のべき乗を指定してください";
    const std::string overlap = "Overlap Sizeには0以上の整数を指定してください";
    struct Case {
        const char *length, *overlap;
        std::string message;
    };
    const Case cases[] = {
        {"100", "64", window},
        {"abc", "64", window},
        {"4", "0", window},
        {"2097152", "0", window},
        {"256", "-1", overlap},
        {"256", "x", overlap},
        {"256", "256", "Window周期より大きな値をOverlapに指定できません"},
    };
    // Loaded once. Each case retypes both boxes, so the values never carry over between cases.
    loadLog({{1, Ramp(8000)}}, 4);
    open();
    form->R_FFTSelect->Click();
    FFT_Check[0]->setChecked(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.length) + "/" + c.overlap);
        form->cmb_WindowCycle->TypeText(c.length);
        form->cmb_Overlap->TypeText(c.overlap);
        recorder.messages.clear();
        run();
        EXPECT_EQ(messageTexts(), std::vector<std::string>{c.message});
        EXPECT_TRUE(outputFiles().empty());
        EXPECT_TRUE(allEnabled(runControls()));
    }
    // The waveform mode does not use them.
    form->R_DataSelect->Click();
    recorder.messages.clear();
    run();
    EXPECT_EQ(messageTexts(), std::vector<std::string>{kSuccess});
}

TEST_F(RunTest, AFailedWriteLeavesNoFileAndNoSuccessMessage)
{
    struct Case {
        int samples;  // a small file fails when it is flushed at the end, a large one during the rows
    };
    for (const Case c : {Case{8000}, Case{60000}}) {
        SCOPED_TRACE(c.samples);
        loadLog({{1, Ramp(c.samples)}}, 4);
        open();
        // An earlier file of the same name stays as it was.
        const std::string earlier = out.file("raw_0012_CH1.csv");
        viewer_test::WriteFile(earlier, "earlier");
        // Every output goes through a stream that fails with ENOSPC. The case sizes decide whether
        // that happens while rows are written or at the final flush.
        SetOutputStreamOpenerForTest([](const std::string& path) { return FullDiskStream::Open(path, 1000); });
        recorder.messages.clear();
        run();
        ASSERT_EQ(recorder.messages.size(), 1u);
        // The system's own text for the error, in the user's language (Japanese under ja_JP).
        EXPECT_EQ(recorder.messages[0].text,
                  "出力ファイルの書き込みに失敗しました:" + earlier + "\n" + std::strerror(ENOSPC));
        EXPECT_EQ(recorder.messages[0].caption, "Error");
        EXPECT_EQ(recorder.messages[0].flags, 16);
        EXPECT_EQ(outputFiles(), std::vector<std::string>{"raw_0012_CH1.csv"});
        EXPECT_EQ(outputText("raw_0012_CH1.csv"), "earlier");
        EXPECT_TRUE(allEnabled(runControls()));
        // Removes the file and restores the opener so the next case starts clean.
        std::filesystem::remove(earlier);
        SetOutputStreamOpenerForTest({});
    }
}

TEST_F(RunTest, AnExceptionAfterTheRowsGivesTheControlsBackAndRemovesThePartialFile)
{
    loadLog({{1, Ramp(8000)}}, 4);
    open();
    form->R_FFTSelect->Click();
    // Window 8 and overlap 0 give many small frames, so the transform runs often after the change
    // below.
    form->cmb_WindowCycle->TypeText("8");
    form->cmb_Overlap->TypeText("0");
    FFT_Check[0]->setChecked(true);
    // While the message loop runs, the calculator's frame length goes bad: every frame and the final
    // row fail in the transform, the final row outside the per-sample guard.
    QTimer::singleShot(0, [] { m_cwaveletconv.fft.frameSize = 7; });
    run();
    ASSERT_FALSE(recorder.messages.empty());
    // The last message must be an error box, not the success text.
    EXPECT_EQ(recorder.messages.back().flags, MB_ICONERROR);
    EXPECT_NE(recorder.messages.back().text, kSuccess);
    EXPECT_TRUE(outputFiles().empty());
    // The calculator's frame buffer is expected to be emptied after the failure.
    EXPECT_TRUE(m_cwaveletconv.fft.frameRe.empty());
    EXPECT_TRUE(allEnabled(runControls()));
    EXPECT_FALSE(form->running());
}

TEST_F(RunTest, DuringARunTheWindowStaysOpenAndASecondRunIsRefused)
{
    // 30000 samples let the message loop run three times: at 0, 10000 and 20000.
    loadLog({{1, Ramp(30000)}}, 4);
    open();
    bool runDisabled = false;
    bool othersEnabled = false;
    int opens = 0;
    std::vector<int> positions;
    // Runs when the file is opened, mid-run. At that moment all run controls must be disabled
    // while the free controls stay enabled. The counter shows how many runs reached the open.
    SetOutputStreamOpenerForTest([&](const std::string& path) {
        ++opens;
        runDisabled = true;
        for (TControl* c : runControls()) runDisabled = runDisabled && !c->enabled();
        othersEnabled = allEnabled(freeControls());
        return std::fopen(path.c_str(), "wb");
    });
    // The message loop runs every 10,000 samples; the user closes the window and presses run again.
    QTimer ticker;
    // A zero-interval timer fires each time the run hands control to the message loop. Each tick
    // records the progress, then tries to close the window and start a second run.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        positions.push_back(form->ProgressBar1->position());
        form->Close();
        form->btn_Exec->Click();
    });
    ticker.start(0);
    run();
    ticker.stop();

    EXPECT_TRUE(runDisabled);
    EXPECT_TRUE(othersEnabled);
    // One open means the extra clicks never started another run. The single success message shows
    // they were refused without any message of their own.
    EXPECT_EQ(opens, 1);
    EXPECT_TRUE(form->visible());
    EXPECT_EQ(positions, (std::vector<int>{0, 10000, 20000}));
    // The progress range is the sample count.
    EXPECT_EQ(form->ProgressBar1->max(), 30000);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{kSuccess});
    EXPECT_EQ(outputFiles().size(), 1u);
}

TEST_F(RunTest, FilteredRowsComeFromTheFirPathOfEachChannel)
{
    const std::vector<double> raw = Ramp(8000);
    // Only channel 2 is loaded, so the file name and rows must come from that channel alone.
    loadLog({{2, raw}}, 4);
    open();
    form->C_LPF->setItemIndex(4);  // 30Hz
    form->C_HPF->setItemIndex(5);  // 0.5Hz
    run();
    FiltFunc reference;
    // A separate filter built with the same 30 Hz and 0.5 Hz choices gives the values the file is
    // expected to hold.
    reference.FIRInit(30, 0.5, 0, 2, 250);
    const std::vector<double> expected = reference.FIRFilt(raw);
    const std::vector<std::string> lines = Lines(outputText("filterered_0012_LPF30HPF0.5_CH2.csv"));
    ASSERT_EQ(lines.size(), 8001u);
    // Checks both ends and the middle of the channel. AppendFixed3 formats with three decimals, so
    // the text must match the file's digit for digit.
    for (int i : {0, 1, 4000, 7999}) {
        std::string value;
        AppendFixed3(value, expected[i]);
        EXPECT_EQ(lines[i + 1].substr(30), value + ",") << i;
    }
}

}  // namespace
