#include "measurement/csvReader.h"
#include "platform/core/msgbox.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/Locale.h"
#include "tests/support/ScopedTZ.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

const char* const kOpenFailed = "ログファイルが開けませんでした";
const char* const kBadFormat = "ログファイルの形式が不正です";
constexpr double kMsPerDay = 86400000.0;
// 2021-12-01 as days since 30 Dec 1899.
constexpr double kDec1st2021 = 44531.0;

struct Shown {
    std::string text, caption;
    int flags;
};

struct Header {
    bool ok = false;
    int32_t map[8];
    int32_t count = 99;
    double interval = -1;
    bool model2 = false;
};

class CsvReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = SetMessageBoxHandler([this](const std::string& text, const std::string& caption, int flags) {
            shown_.push_back({text, caption, flags});
            return IDOK;
        });
    }
    void TearDown() override
    {
        csvClose();
        SetMessageBoxHandler(previous_);
    }

    std::string write(const std::string& bytes, const std::string& name = "log.csv") { return dir_.Write(name, bytes); }

    // Opens a log with these bytes and reads its header.
    Header openAndReadHeader(const std::string& bytes)
    {
        Header h;
        for (auto& m : h.map) m = 42;
        EXPECT_TRUE(csvOpen(write(bytes)));
        h.ok = csvChGet(h.map, &h.count, &h.interval, &h.model2);
        return h;
    }

    // Every row after the header: each one's eight entries (pre-filled with 7.5 before each read).
    std::vector<std::vector<double>> rows()
    {
        std::vector<std::vector<double>> out;
        for (;;) {
            std::vector<double> v(8, 7.5);
            TDateTime first = 0;
            const bool got = out.empty() ? csvDataGetFirst(v.data(), &first) : csvDataGet(v.data());
            if (!got)
                break;
            out.push_back(v);
        }
        return out;
    }

    void expectOneMessage(const char* text)
    {
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_EQ(shown_[0].text, text);
        EXPECT_EQ(shown_[0].caption, "Warning");
        EXPECT_EQ(shown_[0].flags, 48);
        shown_.clear();
    }

    // Time stamps are checked in UTC, also when the program is run by hand.
    test_support::ScopedTZ tz_{"UTC0"};
    test_support::TempDir dir_;
    MessageBoxHandler previous_;
    std::vector<Shown> shown_;
};

const std::string kRow0 = "2021-12-01T10:00:00.000";
const std::string kRow1 = "2021-12-01T10:00:00.004";

}  // namespace

TEST_F(CsvReaderTest, OpenFailureIsToldAndLeavesNoLog)
{
    // A named pipe without a writer used to block the open for ever, and /dev/zero to read rows
    // without end: only regular files are logs.
    const std::string fifo = dir_.Path("pipe.csv");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string paths[] = {dir_.Path("missing.csv"), dir_.Root().string(), "", fifo, "/dev/zero"};
    for (const auto& path : paths) {
        EXPECT_FALSE(csvOpen(path)) << path;
        EXPECT_EQ(G_Fp, nullptr);
        EXPECT_EQ(csvFtell(), -1);
        expectOneMessage(kOpenFailed);
    }
    // A link to a log is a log.
    fs::create_symlink(write("Time,CH1\n" + std::string("2021-12-01T10:00:00,1\n")), dir_.Path("link.csv"));
    EXPECT_TRUE(csvOpen(dir_.Path("link.csv")));
    EXPECT_TRUE(shown_.empty());
}

TEST_F(CsvReaderTest, HeaderGivesChannelMapAndModel)
{
    struct Case {
        std::string header;
        bool ok;
        int count;
        std::vector<int> map;
        bool model2;
    } cases[] = {
        {"Time,CH1,CH2,annotation\r\n", true, 2, {1, 2}, false},
        {"Date,ChL,ChR,ChZ\r\n", true, 3, {7, 5, 3}, true},
        {"Time,CH0\r\n", false, 0, {}, false},
        {"Time,CH9\r\n", false, 0, {}, false},
        {"Time,CHx\r\n", false, 0, {}, false},
        {"Time,Fp1\r\n", true, 1, {1}, false},
        {"Time,annotation,CH1\r\n", false, 0, {}, false},
        {"Time\r\n", true, 0, {}, false},
        {"\r\n", false, 0, {}, false},
        {",,,\r\n", false, 0, {}, false},
        {"", false, 0, {}, false},
        {"Time,CH1,CH2,CH3,CH4,CH5,CH6,CH7,CH8,annotation\r\n", true, 8, {1, 2, 3, 4, 5, 6, 7, 8}, false},
        {"Time,CH8,CH7,CH6,CH5,CH4,CH3,CH2,CH1\n", true, 8, {8, 7, 6, 5, 4, 3, 2, 1}, false},
        // A ninth channel column does not fit the map.
        {"Time,CH1,CH2,CH3,CH4,CH5,CH6,CH7,CH8,CH1\r\n", false, 0, {}, false},
        // Names shorter than three characters name no channel.
        {"Time,C1\r\n", false, 0, {}, false},
        {"Time,CH\r\n", false, 0, {}, false},
        // The number after the second character: blanks and sign, then digits.
        {"Time,CH 3,CH+4,CH05x\r\n", true, 3, {3, 4, 5}, false},
        {"Time,CH-1\r\n", false, 0, {}, false},
        {"Time,CH99999999999999999999\r\n", false, 0, {}, false},
        // A run of separators counts as one.
        {"Time,,CH1,,,ChZ\r\n", true, 2, {1, 3}, true},
        {"Time,CH1,annotation\n", true, 1, {1}, false},
        // "annotation" counts only when the line end follows it.
        {"Time,CH1,annotation", false, 0, {}, false},  // the file ends without a line end
        {"Time,CH1,Annotation\r\n", false, 0, {}, false},
        {"Time,CH1,annotation ,CH2\r\n", false, 0, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        // A header that is the whole file gets no rows.
        const bool withRows = !c.header.empty() && c.header.back() == '\n';
        const Header h = openAndReadHeader(withRows ? c.header + kRow0 + ",1\r\n" + kRow1 + ",2\r\n" : c.header);
        EXPECT_EQ(h.ok, c.ok);
        EXPECT_EQ(h.model2, c.model2);
        if (c.ok) {
            EXPECT_TRUE(shown_.empty());
            EXPECT_EQ(h.count, c.count);
            for (int i = 0; i < 8; ++i) EXPECT_EQ(h.map[i], i < c.count ? c.map[i] : -1) << i;
            EXPECT_EQ(h.interval, withRows ? 4.0 : 0.0);
        } else {
            expectOneMessage(kBadFormat);
            EXPECT_EQ(h.count, 99) << "count is not written when the header fails";
        }
        csvClose();
    }
}

TEST_F(CsvReaderTest, FailedHeaderKeepsWhatWasWrittenBeforeTheError)
{
    Header h = openAndReadHeader("Time,ChL,CH2,CH9,CH3\r\n");
    EXPECT_FALSE(h.ok);
    EXPECT_TRUE(h.model2);
    EXPECT_EQ(h.map[0], 7);
    EXPECT_EQ(h.map[1], 2);
    for (int i = 2; i < 8; ++i) EXPECT_EQ(h.map[i], -1);
    expectOneMessage(kBadFormat);
    // The log stays open for the caller to close.
    EXPECT_NE(G_Fp, nullptr);
    csvClose();

    h = openAndReadHeader("\r\nTime,CH1\r\n");
    EXPECT_FALSE(h.ok);
    EXPECT_EQ(h.map[0], 42) << "the map is not touched when the first field is missing";
    expectOneMessage(kBadFormat);
}

TEST_F(CsvReaderTest, HeaderOfTwentyChannelColumnsIsAFormatError)
{
    std::string header = "Time";
    for (int i = 0; i < 20; ++i) header += ",CH" + std::to_string(i % 8 + 1);
    const Header h = openAndReadHeader(header + "\r\n" + kRow0 + ",1\r\n");
    EXPECT_FALSE(h.ok);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(h.map[i], i + 1);
    expectOneMessage(kBadFormat);
}

TEST_F(CsvReaderTest, IntervalComesFromTheFirstTwoRows)
{
    const double oneRowMs = kDec1st2021 * kMsPerDay + 36000000;
    struct Case {
        std::string rows;
        double interval;
    } cases[] = {
        {kRow0 + ",1\r\n" + kRow1 + ",2\r\n", 4},
        {kRow1 + ",1\r\n" + kRow0 + ",2\r\n", 4},
        {"2021-12-01T19:00:00.000+09:00,1\r\n2021-12-01T10:00:00.004Z,2\r\n", 4},
        {kRow0 + ",1\r\n" + kRow0 + ",2\r\n", 0},
        {"", 0},
        {kRow0 + ",1\r\n", oneRowMs},
        {kRow0 + ",1\r\n\r\n" + kRow1 + ",2\r\n", oneRowMs},
        {kRow0 + "\r\n" + kRow1 + "\r\n", 4},  // rows of a header without channels
        // A date-time that does not parse counts as the date-time 0, without a message.
        {"garbage,1\r\n" + kRow0 + ",2\r\n", oneRowMs},
        {kRow0 + "x,1\r\n" + kRow0 + ",2\r\n", oneRowMs},
        {"\r\n" + kRow0 + ",1\r\n" + kRow1 + ",2\r\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        const Header h = openAndReadHeader("Time,CH1\r\n" + c.rows);
        EXPECT_TRUE(h.ok);
        EXPECT_TRUE(shown_.empty());
        EXPECT_EQ(h.interval, c.interval);
        csvClose();
    }
}

TEST_F(CsvReaderTest, RowsFollowTheHeaderAfterItIsRead)
{
    const Header h = openAndReadHeader(
        "Time,CH1,CH2,annotation\r\n" + kRow0 + ",1.5,2.5,\r\n" + kRow1 + ",3.5,4.5,\r\n");
    ASSERT_TRUE(h.ok);
    EXPECT_EQ(csvFtell(), 25);
    double v[8] = {};
    TDateTime first = 0;
    ASSERT_TRUE(csvDataGetFirst(v, &first));
    EXPECT_EQ(std::llround(first * kMsPerDay), std::llround(kDec1st2021 * kMsPerDay) + 36000000);
    EXPECT_EQ(v[0], 1.5);
    EXPECT_EQ(v[1], 2.5);
    EXPECT_EQ(v[2], 0.0) << "the annotation column reads as one more value";
    ASSERT_TRUE(csvDataGet(v));
    EXPECT_EQ(v[0], 3.5);
    EXPECT_EQ(v[1], 4.5);
    EXPECT_FALSE(csvDataGet(v));
    EXPECT_FALSE(csvDataGet(v));

    // A second header read starts from the beginning again.
    Header again;
    ASSERT_TRUE(csvChGet(again.map, &again.count, &again.interval, &again.model2));
    EXPECT_EQ(again.interval, 4.0);
    EXPECT_EQ(csvFtell(), 25);
    ASSERT_TRUE(csvDataGetFirst(v, &first));
    EXPECT_EQ(v[0], 1.5);
}

TEST_F(CsvReaderTest, RowValuesAreReadAsTheRuntimeReadsNumbers)
{
    const double inf = HUGE_VAL;
    struct Case {
        std::string fields;          // after the date-time
        std::vector<double> values;  // then the caller's 7.5 stays
    } cases[] = {
        {",1.5,,2.5", {1.5, 2.5}},
        {",abc,2.5", {0, 2.5}},
        {",1e999,-1e999,1e-999,-,+2,0x10, 1.25,-0.5e1", {inf, -inf, 0, 0, 2, 16, 1.25, -5}},
        {",.5,-.25,5.,007,-0,1.5abc,12-3,1..5", {0.5, -0.25, 5, 7, -0.0, 1.5, 12, 1}},
        {",123456.789,-0.001,3.14159265358979,1234567890123456789",
         {123456.789, -0.001, 3.14159265358979, 1234567890123456789.0}},
        {"", {0}},
        {",1,2,", {1, 2, 0}},  // a line ending in a separator has one more field, the bare line end
        {",1,2,,,", {1, 2, 0}},
        {",1,2,3,4,5,6,7,8,9,10,11", {1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        const Header h = openAndReadHeader("Time,CH1\r\n" + kRow0 + c.fields + "\r\n");
        ASSERT_TRUE(h.ok);
        const auto got = rows();
        ASSERT_EQ(got.size(), 1u);
        for (size_t k = 0; k < 8; ++k) {
            const double want = k < c.values.size() ? c.values[k] : 7.5;
            EXPECT_EQ(got[0][k], want) << k;
            EXPECT_EQ(std::signbit(got[0][k]), std::signbit(want)) << k;
        }
        csvClose();
    }
    // "nan" reads as strtod reads it.
    openAndReadHeader("Time,CH1\r\n" + kRow0 + ",nan,-nan(12),NAN\r\n");
    const auto got = rows();
    ASSERT_EQ(got.size(), 1u);
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isnan(got[0][k])) << k;
}

TEST_F(CsvReaderTest, ValuesBeyondTheEighthStayOutOfTheCallersBuffer)
{
    openAndReadHeader("Time,CH1,CH2,CH3,CH4,CH5,CH6,CH7,CH8,annotation\r\n" + kRow0 +
                      ",1,2,3,4,5,6,7,8,9,10,11,12\r\n" + kRow1 + ",1,2,3,4,5,6,7,8,label\r\n");
    double buf[10];
    for (double& d : buf) d = -3;
    TDateTime first;
    ASSERT_TRUE(csvDataGetFirst(buf, &first));
    ASSERT_TRUE(csvDataGet(buf));
    EXPECT_EQ(buf[7], 8);
    EXPECT_EQ(buf[8], -3);
    EXPECT_EQ(buf[9], -3);
}

TEST_F(CsvReaderTest, NumbersIgnoreTheUsersDecimalSeparator)
{
    std::vector<std::vector<double>> got;
    {
        test_support::ScopedCommaNumericLocale comma;
        if (!comma.Ok())
            GTEST_SKIP() << "no locale with another decimal separator can be had";
        openAndReadHeader("Time,CH1\r\n" + kRow0 + ",1.5,2.5e1,3,5\r\n");
        got = rows();
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0][0], 1.5);
    EXPECT_EQ(got[0][1], 25);
    EXPECT_EQ(got[0][2], 3);
}

TEST_F(CsvReaderTest, RowsEndAtABlankLineOrTheEndOfTheFile)
{
    struct Case {
        std::string rows;
        size_t count;
    } cases[] = {
        {kRow0 + ",1\r\n" + kRow1 + ",2\r\n", 2},
        {kRow0 + ",1\n" + kRow1 + ",2\n", 2},
        {kRow0 + ",1\r\n" + kRow1 + ",2", 2},
        {kRow0 + ",1\r\n\r\n" + kRow1 + ",2\r\n", 1},
        {kRow0 + ",1\r\n,,\r\n" + kRow1 + ",2\r\n", 1},
        {"\r\n" + kRow0 + ",1\r\n", 0},
        {"", 0},
        {kRow0 + ",1\r\n,5\r\n", 2},  // the first field of ",5" is "5": present
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        ASSERT_TRUE(openAndReadHeader("Time,CH1\r\n" + c.rows).ok);
        EXPECT_EQ(rows().size(), c.count);
        csvClose();
    }
}

TEST_F(CsvReaderTest, FirstRowDateTimeIsLocalAndKeptWhenItDoesNotParse)
{
    struct Case {
        std::string stamp;
        double want;
    } cases[] = {
        {"2021-12-01T19:00:00.250+09:00", kDec1st2021 + 36000250 / kMsPerDay},
        {"2021-12-01T10:00:00.250", kDec1st2021 + 36000250 / kMsPerDay},
        {"2021-12-01 10:00:00", 12.0},
        {"garbage", 12.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stamp);
        ASSERT_TRUE(openAndReadHeader("Time,CH1\r\n" + c.stamp + ",1\r\n").ok);
        double v[8];
        TDateTime first = 12.0;
        ASSERT_TRUE(csvDataGetFirst(v, &first));
        EXPECT_EQ(std::llround(first * kMsPerDay), std::llround(c.want * kMsPerDay));
        EXPECT_EQ(v[0], 1);
        csvClose();
    }
}

TEST_F(CsvReaderTest, FirstRowInstantIsKeptInUTCAlsoWhereTheLocalClockRepeatsAnHour)
{
    // New York's clocks go back from 02:00 to 01:00 at 06:00Z: 01:30 local happens twice.
    test_support::ScopedTZ tz("EST5EDT,M3.2.0,M11.1.0");
    struct Case {
        std::string stamp;
        const char* local;  // the first row's date-time as local time
        const char* utc;    // csvFirstUTC afterwards
    } cases[] = {
        {"2026-11-01T01:30:00.250-04:00", "2026-11-01T01:30:00.250", "2026-11-01T05:30:00.250Z"},
        {"2026-11-01T01:30:00.250-05:00", "2026-11-01T01:30:00.250", "2026-11-01T06:30:00.250Z"},
        {"2026-11-01T05:30:00", "2026-11-01T01:30:00", "2026-11-01T05:30:00Z"},
        // Not parsed: both keep the last first row's.
        {"garbage", "2026-11-01T01:30:00", "2026-11-01T05:30:00Z"},
    };
    TDateTime first = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stamp);
        ASSERT_TRUE(openAndReadHeader("Time,CH1\r\n" + c.stamp + ",1\r\n").ok);
        double v[8];
        ASSERT_TRUE(csvDataGetFirst(v, &first));
        EXPECT_EQ(std::llround(first * kMsPerDay), std::llround(ISO8601ToDate(c.local, true) * kMsPerDay));
        EXPECT_EQ(std::llround(csvFirstUTC() * kMsPerDay), std::llround(ISO8601ToDate(c.utc, true) * kMsPerDay));
        csvClose();
    }
}

// A line holds at most 1023 characters with its line end; the rest of a longer one is a further line.
TEST_F(CsvReaderTest, LongLinesAreReadInPiecesOf1023Characters)
{
    struct Case {
        size_t content;  // characters before the line end
        const char* end;
        std::vector<double> firstValues;  // of the rows that come out, in order
    } cases[] = {
        {1021, "\r\n", {1, 2}},    {1022, "\r\n", {1, 2}},
        {1022, "\n", {1, 2}},      {1023, "\n", {1}},          // the rest is the bare line end: the rows end
        {1023, "\r\n", {1}},       {1024, "\r\n", {1, 0, 2}},  // the rest "9" is a row without values
        {1026, "\r\n", {1, 9, 2}},                             // the rest "y,9" is a row of its own
        {1030, "\n", {1, 9, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        // Date-time, the value 1, padding, and "y,9" as the last three characters.
        std::string line = kRow0 + ",1,";
        line += std::string(c.content - line.size() - 3, 'x') + "y,9";
        ASSERT_EQ(line.size(), c.content);
        ASSERT_TRUE(openAndReadHeader("Time,CH1\r\n" + line + c.end + kRow1 + ",2\r\n").ok);
        const auto got = rows();
        ASSERT_EQ(got.size(), c.firstValues.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i][0], c.firstValues[i]) << i;
        csvClose();
    }
}

TEST_F(CsvReaderTest, HundredKilobyteLineNeverReadsOutOfBounds)
{
    std::string line(100000, '7');
    for (size_t i = 5; i < line.size(); i += 11) line[i] = ',';
    const std::string bytes = "Time,CH1\r\n" + kRow0 + "," + line + "\r\n" + kRow1 + ",2\r\n";
    ASSERT_TRUE(openAndReadHeader(bytes).ok);
    const auto got = rows();
    // 100024 characters with the line end make 98 pieces, then the last row.
    EXPECT_EQ(got.size(), 99u);
    EXPECT_EQ(got.back()[0], 2);
    EXPECT_EQ(csvFtell(), static_cast<int64_t>(bytes.size()));

    // A header line that long: its first piece holds more than eight columns.
    const Header h = openAndReadHeader("Time" + std::string(100000, ',') + "CH1\r\n");
    EXPECT_TRUE(h.ok) << "the separators of the first piece make one run";
    EXPECT_EQ(h.count, 0);
    csvClose();
    shown_.clear();
    EXPECT_FALSE(openAndReadHeader("Time," + line + "\r\n").ok);
    expectOneMessage(kBadFormat);
}

TEST_F(CsvReaderTest, CarriageReturnsAloneAreNoLineEnds)
{
    // Without LF the whole file is one line: its pieces give no valid header here.
    Header h = openAndReadHeader("Time,CH1,CH2\r" + kRow0 + ",1.0,2.0\r" + kRow1 + ",3.0,4.0\r");
    EXPECT_FALSE(h.ok);
    expectOneMessage(kBadFormat);
    csvClose();

    h = openAndReadHeader("Time,CH1\r" + kRow0 + "\r" + kRow1 + "\r");
    ASSERT_TRUE(h.ok) << "the third column is \"CH1\\r2021...\": channel 1";
    EXPECT_EQ(h.count, 1);
    EXPECT_EQ(h.interval, 0);
    EXPECT_TRUE(rows().empty());
    csvClose();

    // A CR before CR LF stays in the line.
    openAndReadHeader("Time,CH1\r\n" + kRow0 + ",1.5\r\r\n" + kRow1 + "\r\r\n");
    const auto got = rows();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0][0], 1.5);
}

// Each read holds what fgets leaves in a cleared 1024-byte buffer: its text ends at the first NUL
// byte, the line end after it included.
TEST_F(CsvReaderTest, TheTextOfALineEndsAtItsFirstNulByte)
{
    using namespace std::string_literals;
    const double oneRowMs = kDec1st2021 * kMsPerDay + 36000000;
    const std::string twoRows = kRow0 + ",1\r\n" + kRow1 + ",2\r\n";
    // A line of 1026 characters: the value 1, padding, and "y,9" as the last three characters.
    std::string padded = kRow0 + ",1,";
    padded += std::string(1026 - padded.size() - 3, 'x') + "y,9";
    std::string nulInFirstPiece = padded, nulStartsSecondPiece = padded;
    nulInFirstPiece[kRow0.size() + 3] = '\0';
    nulStartsSecondPiece[1023] = '\0';
    // A recording cut short: 1,000 rows, then the NUL bytes that a crash leaves behind.
    std::string thousand = "Time,CH1\r\n";
    std::vector<std::vector<double>> thousandRows;
    for (int i = 0; i < 1000; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "2021-12-01T10:00:%02d.%03d,%d\r\n", i * 4 / 1000, i * 4 % 1000, i);
        thousand += line;
        thousandRows.push_back({double(i)});
    }
    thousand += std::string(100000, '\0');

    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        int count;
        double interval;
        std::vector<std::vector<double>> rows;  // each row's first values; the caller's 7.5 after them
    } cases[] = {
        {"inside a field",
         "Time,CH1,CH2\r\n" + kRow0 + ",1.5,2\0junk,7\r\n"s + kRow1 + ",3,4\r\n",
         true,
         2,
         4,
         {{1.5, 2}, {3, 4}}},
        // The line end is cut off too: no bare line end field after the separator.
        {"after a separator", "Time,CH1\r\n" + kRow0 + ",1.5,\0,9\r\n"s + kRow1 + ",3\r\n", true, 1, 4, {{1.5}, {3}}},
        {"after the date-time", "Time,CH1\r\n" + kRow0 + "\0,1\r\n"s + kRow1 + ",3\r\n", true, 1, 4, {{0}, {3}}},
        // A line that starts with NUL has no first field: the rows end there.
        {"starting a line", "Time,CH1\r\n" + twoRows + "\0"s + kRow1 + ",3\r\n", true, 1, 4, {{1}, {2}}},
        {"starting the second row", "Time,CH1\r\n" + kRow0 + ",1\r\n\0\r\n"s + twoRows, true, 1, oneRowMs, {{1}}},
        {"starting the first row", "Time,CH1\r\n\0"s + twoRows, true, 1, 0, {}},
        {"a tail after 1,000 rows", thousand, true, 1, 4, thousandRows},
        // A long line is read in pieces as before; each piece ends at its own first NUL.
        {"in the first piece of a long line",
         "Time,CH1\r\n" + nulInFirstPiece + "\r\n" + kRow1 + ",2\r\n",
         true,
         1,
         oneRowMs,
         {{1}, {9}, {2}}},
        {"starting the second piece",
         "Time,CH1\r\n" + nulStartsSecondPiece + "\r\n" + kRow1 + ",2\r\n",
         true,
         1,
         oneRowMs,
         {{1, 0}}},  // the padding field reads as 0
        // The header the same way.
        {"in header fields", "Time,CH1\0,C\0\0,CH2\r\n"s + twoRows, true, 1, 4, {{1}, {2}}},
        {"before the header's line end", "Time,CH1,\0\r\n"s + twoRows, true, 1, 4, {{1}, {2}}},
        {"after annotation", "Time,CH1,annotation\0\r\n"s + twoRows, false, 0, 0, {}},
        {"starting the header", "\0Time,CH1\r\n"s + twoRows, false, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Header h = openAndReadHeader(c.bytes);
        ASSERT_EQ(h.ok, c.ok);
        if (!c.ok) {
            expectOneMessage(kBadFormat);
            csvClose();
            continue;
        }
        EXPECT_EQ(h.count, c.count);
        EXPECT_EQ(h.interval, c.interval);
        const auto got = rows();
        ASSERT_EQ(got.size(), c.rows.size());
        for (size_t r = 0; r < got.size(); ++r) {
            for (size_t k = 0; k < 8; ++k)
                EXPECT_EQ(got[r][k], k < c.rows[r].size() ? c.rows[r][k] : 7.5) << r << ", " << k;
        }
        csvClose();
    }

    // The date-time before the NUL is the whole first field.
    ASSERT_TRUE(openAndReadHeader("Time,CH1\r\n" + kRow0 + "\0,1\r\n"s).ok);
    double v[8];
    TDateTime first = 12.0;
    ASSERT_TRUE(csvDataGetFirst(v, &first));
    EXPECT_EQ(std::llround(first * kMsPerDay), std::llround(kDec1st2021 * kMsPerDay) + 36000000);
    EXPECT_TRUE(shown_.empty());
}

// Several buffer fills: rows cross every block boundary, CR LF included.
TEST_F(CsvReaderTest, LargeLogReadsEveryRowAndRewinds)
{
    std::string bytes = "Time,CH1,CH2\r\n";
    const int n = 60000;
    for (int i = 0; i < n; ++i) {
        char line[96];
        std::snprintf(line, sizeof line, "2021-12-01T10:%02d:%02d.%03d,%d.%0*d,-%d\r\n", i / 60000 % 60, i / 1000 % 60,
                      i % 1000, i, i % 7 + 1, i % 10, i);
        bytes += line;
    }
    ASSERT_GT(bytes.size(), size_t(2) << 20);
    const Header h = openAndReadHeader(bytes);
    ASSERT_TRUE(h.ok);
    EXPECT_EQ(h.interval, 1);
    for (int pass = 0; pass < 2; ++pass) {
        double v[8];
        TDateTime first;
        int64_t lastPos = csvFtell();
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(i == 0 ? csvDataGetFirst(v, &first) : csvDataGet(v)) << i;
            ASSERT_EQ(v[0], std::stod(std::to_string(i) + "." + std::string(i % 7, '0') + std::to_string(i % 10))) << i;
            ASSERT_EQ(v[1], -i) << i;
            const int64_t pos = csvFtell();
            ASSERT_GT(pos, lastPos);
            lastPos = pos;
        }
        EXPECT_FALSE(csvDataGet(v));
        EXPECT_EQ(csvFtell(), static_cast<int64_t>(bytes.size()));
        Header again;
        ASSERT_TRUE(csvChGet(again.map, &again.count, &again.interval, &again.model2));
        EXPECT_EQ(csvFtell(), 14);
    }
}

TEST_F(CsvReaderTest, RandomBytesGiveAClearOutcome)
{
    std::mt19937 rng(20211201);
    const char kAlphabet[] = "0123456789,,,,\r\n\n-.eTCHLRZ:+ \0annotation\xff";
    const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
    for (int round = 0; round < 40; ++round) {
        const size_t size = round < 30 ? rng() % 5000 : rng() % (3 << 20);
        std::string bytes(size, '\0');
        const bool anyByte = round % 2 == 0;
        for (auto& b : bytes) b = anyByte ? static_cast<char>(rng()) : alphabet[rng() % alphabet.size()];
        if (round % 3 == 0)
            bytes = "Time,CH1,CH2\r\n" + bytes;
        SCOPED_TRACE(round);
        Header h = openAndReadHeader(bytes);
        if (h.ok) {
            EXPECT_TRUE(shown_.empty());
            EXPECT_GE(h.count, 0);
            EXPECT_LE(h.count, 8);
            double v[8];
            TDateTime first;
            size_t n = 0;
            if (csvDataGetFirst(v, &first)) {
                while (csvDataGet(v)) ASSERT_LE(++n, bytes.size());
            }
            EXPECT_LE(csvFtell(), static_cast<int64_t>(bytes.size()));
        } else {
            expectOneMessage(kBadFormat);
        }
        csvClose();
    }
}

TEST_F(CsvReaderTest, DemoLogLoads)
{
    ASSERT_TRUE(csvOpen(std::string(TEST_DATA_DIR) + "/../../examples/demo_20211201_100000.csv"));
    Header h;
    ASSERT_TRUE(csvChGet(h.map, &h.count, &h.interval, &h.model2));
    EXPECT_EQ(h.count, 8);
    EXPECT_EQ(h.interval, 4.0);
    EXPECT_FALSE(h.model2);
    double v[8];
    TDateTime first = 0;
    ASSERT_TRUE(csvDataGetFirst(v, &first));
    EXPECT_EQ(DateToISO8601(first), "2021-12-01T01:00:00.000Z");
    size_t n = 1;
    while (csvDataGet(v)) {
        for (double x : v) ASSERT_LT(std::fabs(x), 1000.0) << n;
        ++n;
    }
    EXPECT_EQ(n, 2u * 60 * 250);
    EXPECT_TRUE(shown_.empty());
}

// A recording cut short by a crash keeps its size, and its tail reads as NUL bytes: here a sparse file
// of 3 GiB. The rows end at the last real row, after one read of the tail.
TEST_F(CsvReaderTest, NulTailOfGigabytesEndsTheRowsAtTheLastRealRow)
{
    const std::string head = "Time,CH1\r\n" + kRow0 + ",1\r\n" + kRow1 + ",5\r\n";
    const std::string path = write(head);
    std::error_code ec;
    fs::resize_file(path, uintmax_t(3) << 30, ec);
    if (ec)
        GTEST_SKIP() << "no room for a sparse file: " << ec.message();
    ASSERT_TRUE(csvOpen(path));
    Header h;
    ASSERT_TRUE(csvChGet(h.map, &h.count, &h.interval, &h.model2));
    EXPECT_EQ(h.interval, 4);
    double v[8] = {};
    TDateTime first;
    ASSERT_TRUE(csvDataGetFirst(v, &first));
    EXPECT_EQ(v[0], 1);
    ASSERT_TRUE(csvDataGet(v));
    EXPECT_EQ(v[0], 5);
    EXPECT_FALSE(csvDataGet(v));
    EXPECT_EQ(csvFtell(), static_cast<int64_t>(head.size()) + 1023);
}
