/*
 * Tests the TDateTime helpers. A TDateTime is a double counting days from day 0, with the time of
 * day as the fraction. The tests cover encoding and decoding times of day, reading and writing ISO
 * 8601 text with zone offsets, millisecond differences and comparisons, display formats derived
 * from locale formats, Now, and values before day 0. Each case switches the time zone with
 * test_support::ScopedTZ using POSIX TZ strings such as "JST-9" or "EST5EDT,M3.2.0,M11.1.0". Most
 * results are compared as whole milliseconds through msOf rather than as raw doubles.
 */
#include "platform/core/datetime.h"
#include "platform/core/exceptions.h"

#include <gtest/gtest.h>

#include "tests/support/ScopedTZ.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

namespace {

using test_support::ScopedTZ;

constexpr double kMsPerDay = 86400000.0;
// 2021-12-01 as days since 30 Dec 1899.
constexpr double kDec1st2021 = 44531.0;

// Rounds to the nearest whole millisecond so values that differ only by floating-point error
// compare equal; half a day gives 43200000.
int64_t msOf(TDateTime t) { return std::llround(t * kMsPerDay); }

}  // namespace

TEST(EncodeTime, GivesTheFractionOfTheDay)
{
    struct Case {
        int h, m, s, ms;
        int64_t total;
    } cases[] = {
        {0, 0, 0, 0, 0},
        {0, 0, 1, 500, 1500},
        {1, 2, 3, 4, 3723004},
        {23, 59, 59, 999, 86399999},
    };
    for (const auto& c : cases) {
        const TDateTime t = EncodeTime(c.h, c.m, c.s, c.ms);
        // For example, 1500 ms is 1500 / 86400000 ≈ 1.736e-5 of a day.
        EXPECT_DOUBLE_EQ(t, c.total / kMsPerDay) << c.total;
        int h, m, s, ms;
        DecodeTime(t, h, m, s, ms);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(ms, c.ms);
    }
}

TEST(EncodeTime, RefusesPartsOutOfRange)
{
    struct Case {
        int h, m, s, ms;
    } cases[] = {
        {24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000},
        {-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, -1},
    };
    for (const auto& c : cases) {
        try {
            EncodeTime(c.h, c.m, c.s, c.ms);
            ADD_FAILURE() << c.h << ":" << c.m << ":" << c.s << "." << c.ms << " was accepted";
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), "Invalid argument to time encode");
        }
    }
}

TEST(DecodeTime, RoundsToTheNearestMillisecond)
{
    int h, m, s, ms;
    // A value slightly short of 4 ms still decodes to 4, so DecodeTime rounds rather than
    // truncates.
    DecodeTime(kDec1st2021 + 4.0 / kMsPerDay - 1e-12, h, m, s, ms);
    EXPECT_EQ(ms, 4);
    // 86399999.6 ms rounds up to a whole day, so every field wraps to 0 rather than showing 1000
    // ms.
    DecodeTime(kDec1st2021 + 86399999.6 / kMsPerDay, h, m, s, ms);  // rounds into the next day
    EXPECT_EQ(h * 10000000 + m * 100000 + s * 1000 + ms, 0);
}

TEST(ISO8601ToDate, ConvertsToLocalTime)
{
    struct Case {
        const char* tz;
        const char* text;
        // utc asks for the result in UTC instead of local time. With it, text without a zone keeps
        // its clock time, and a "+09:00" time is moved back 9 hours.
        bool utc;
        int64_t msOfDay;
        double day;
    } cases[] = {
        // No zone: read as UTC.
        {"UTC0", "2021-12-01T10:00:00.000", false, 36000000, kDec1st2021},
        {"JST-9", "2021-12-01T01:00:00", false, 36000000, kDec1st2021},
        {"JST-9", "2021-12-01T20:00:00", false, 18000000, kDec1st2021 + 1},
        // A zone: converted from it.
        {"JST-9", "2021-12-01T10:00:00.004+09:00", false, 36000004, kDec1st2021},
        {"JST-9", "2021-12-01T10:00:00+0900", false, 36000000, kDec1st2021},
        {"JST-9", "2021-12-01T01:00:00Z", false, 36000000, kDec1st2021},
        {"JST-9", "2021-12-01T10:00:00+09", false, 36000000, kDec1st2021},
        {"UTC0", "2021-12-01T10:00:00+09:00", false, 3600000, kDec1st2021},
        {"UTC0", "2021-12-01T20:30:00-05:30", false, 7200000, kDec1st2021 + 1},
        {"JST-9", "2021-12-01T10:00:00+09:00", true, 3600000, kDec1st2021},
        {"JST-9", "2021-12-01T01:00:00", true, 3600000, kDec1st2021},
        // The zone's rule at that date: summer and winter time.
        {"EST5EDT,M3.2.0,M11.1.0", "2021-07-01T12:00:00Z", false, 8 * 3600000, kDec1st2021 - 153},
        {"EST5EDT,M3.2.0,M11.1.0", "2021-12-01T12:00:00Z", false, 7 * 3600000, kDec1st2021},
        // Fractions of any length, rounded to the millisecond.
        {"UTC0", "2021-12-01T10:00:00.1", false, 36000100, kDec1st2021},
        {"UTC0", "2021-12-01T10:00:00.123456789", false, 36000123, kDec1st2021},
        {"UTC0", "2021-12-01T10:00:00.0045", false, 36000005, kDec1st2021},
        {"UTC0", "2021-12-01T23:59:59.9996", false, 0, kDec1st2021 + 1},
        {"UTC0", "2020-02-29T00:00:00", false, 0, kDec1st2021 - 641},
        {"UTC0", "1899-12-30T00:00:00", false, 0, 0},
    };
    for (const auto& c : cases) {
        ScopedTZ tz(c.tz);
        TDateTime t = -1;
        ASSERT_TRUE(TryISO8601ToDate(std::string(c.text), t, c.utc)) << c.text;
        // The expected value is day number × kMsPerDay plus the local millisecond of the day. For
        // example, under "JST-9", 20:00 with no zone is read as UTC, and adding 9 hours gives
        // 05:00 (18000000 ms) on the next day.
        EXPECT_EQ(msOf(t), static_cast<int64_t>(c.day * kMsPerDay) + c.msOfDay) << c.tz << " " << c.text;
        // The throwing form must give the same value as the Try form for every accepted text.
        EXPECT_EQ(msOf(ISO8601ToDate(c.text, c.utc)), msOf(t));
    }
}

TEST(ISO8601ToDate, RefusesBadText)
{
    // The rejected forms include missing seconds, a space or a lowercase t as the separator,
    // out-of-range months and impossible days such as a leap day in a common year, a bare dot or a
    // comma fraction, one-digit or partial offsets, a 24-hour offset, a sign before the year, and
    // any trailing character, whitespace included.
    const char* bad[] = {
        "",
        "2021-12-01",
        "2021-12-01T10:00",
        "2021-12-01 10:00:00",
        "2021/12/01T10:00:00",
        "2021-13-01T10:00:00",
        "2021-00-01T10:00:00",
        "2021-02-29T10:00:00",
        "2021-04-31T10:00:00",
        "2021-12-01T24:00:00",
        "2021-12-01T10:60:00",
        "2021-12-01T10:00:60",
        "2021-12-01T10:00:00.",
        "2021-12-01T10:00:00,5",
        "2021-12-01T10:00:00+9",
        "2021-12-01T10:00:00+09:0",
        "2021-12-01T10:00:00+24:00",
        "2021-12-01T10:00:00Zx",
        "2021-12-01T10:00:00+09:00x",
        "2021-12-01T10:00:00 ",
        "2021-12-01T10:00:00\n",
        "-021-12-01T10:00:00",
        "2021-12-01t10:00:00",
        "2021-1a-01T10:00:00",
    };
    for (const char* text : bad) {
        // A failed parse must leave the output at 123.0.
        TDateTime t = 123.0;
        EXPECT_FALSE(TryISO8601ToDate(std::string(text), t)) << text;
        EXPECT_EQ(t, 123.0) << text;
        EXPECT_THROW(ISO8601ToDate(text), EConvertError) << text;
    }
    TDateTime t = 5.0;
    // This view includes a NUL as its 20th character, which counts as trailing text. The next view
    // stops at 19 characters, before ",1.5", so it parses.
    EXPECT_FALSE(TryISO8601ToDateView(std::string_view("2021-12-01T10:00:00\0", 20), t));
    // A view is read only within its bounds.
    EXPECT_TRUE(TryISO8601ToDateView(std::string_view("2021-12-01T10:00:00,1.5", 19), t));
}

TEST(DateToISO8601, WritesLocalTimeWithTheLocalOffset)
{
    // The same local time is written under several zones. Each writes its own offset, "Z" stands
    // for a zero offset, and t - 153 falls in summer, where the eastern zone's daylight offset
    // applies.
    const TDateTime t = kDec1st2021 + EncodeTime(10, 15, 30, 250);
    struct Case {
        const char* tz;
        TDateTime t;
        const char* text;
    } cases[] = {
        {"JST-9", t, "2021-12-01T10:15:30.250+09:00"},
        {"UTC0", t, "2021-12-01T10:15:30.250Z"},
        {"IST-5:30", t, "2021-12-01T10:15:30.250+05:30"},
        {"EST5EDT,M3.2.0,M11.1.0", t, "2021-12-01T10:15:30.250-05:00"},
        {"EST5EDT,M3.2.0,M11.1.0", t - 153, "2021-07-01T10:15:30.250-04:00"},
        {"UTC0", 0.0, "1899-12-30T00:00:00.000Z"},
        {"UTC0", t + 0.4 / kMsPerDay, "2021-12-01T10:15:30.250Z"},
        {"UTC0", t + 0.6 / kMsPerDay, "2021-12-01T10:15:30.251Z"},
    };
    // Fractions under half a millisecond are dropped and those over it round up, so 250.4 ms is
    // written as .250 and 250.6 ms as .251.
    for (const auto& c : cases) {
        ScopedTZ tz(c.tz);
        EXPECT_EQ(DateToISO8601(c.t), c.text) << c.tz;
        // What is written reads back as the same local time.
        EXPECT_EQ(MilliSecondsBetween(ISO8601ToDate(DateToISO8601(c.t)), c.t), 0) << c.tz;
    }
    ScopedTZ tz("JST-9");
    // With true as the second argument, t is treated as already UTC, so the text gets "Z" and no
    // shift.
    EXPECT_EQ(DateToISO8601(t, true), "2021-12-01T10:15:30.250Z");
}

TEST(UTCToLocalISO8601, NamesTheInstantAcrossDaylightSavingChanges)
{
    // UTCToLocalISO8601 takes a UTC instant and writes the local time with the offset in force at
    // that instant. In spring the local clock jumps from 01:59:59.999+01:00 to 03:00+02:00. In
    // autumn the repeated 01:30 is told apart only by its offset.
    struct Case {
        const char* tz;
        const char* utc;
        const char* text;
    } cases[] = {
        {"JST-9", "2021-12-01T01:15:30.250Z", "2021-12-01T10:15:30.250+09:00"},
        {"UTC0", "2021-12-01T01:15:30.250Z", "2021-12-01T01:15:30.250Z"},
        {"IST-5:30", "2021-12-01T01:15:30.250Z", "2021-12-01T06:45:30.250+05:30"},
        // Spring: 02:00 local does not exist; the last millisecond before the change and the change itself.
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2026-03-29T00:59:59.999Z", "2026-03-29T01:59:59.999+01:00"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", "2026-03-29T01:00:00.000Z", "2026-03-29T03:00:00.000+02:00"},
        // Autumn: 01:30 local comes twice, an hour apart.
        {"EST5EDT,M3.2.0,M11.1.0", "2026-11-01T05:30:00.000Z", "2026-11-01T01:30:00.000-04:00"},
        {"EST5EDT,M3.2.0,M11.1.0", "2026-11-01T06:30:00.000Z", "2026-11-01T01:30:00.000-05:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tz) + " " + c.utc);
        ScopedTZ tz(c.tz);
        const TDateTime utc = ISO8601ToDate(c.utc, true);
        EXPECT_EQ(UTCToLocalISO8601(utc), c.text);
        // What is written reads back as the same instant.
        EXPECT_EQ(msOf(ISO8601ToDate(UTCToLocalISO8601(utc), true)), msOf(utc));
    }
}

TEST(MilliSecondsBetween, CountsWholeMillisecondsEitherWay)
{
    ScopedTZ tz("UTC0");
    const TDateTime a = ISO8601ToDate("2021-12-01T10:00:00.000");
    const TDateTime b = ISO8601ToDate("2021-12-01T10:00:00.004");
    // The difference is absolute, so swapping the arguments still gives 4.
    EXPECT_EQ(MilliSecondsBetween(a, b), 4);
    EXPECT_EQ(MilliSecondsBetween(b, a), 4);
    EXPECT_EQ(MilliSecondsBetween(a, a), 0);
    EXPECT_EQ(MilliSecondsBetween(0.0, a), static_cast<int64_t>(kDec1st2021 * kMsPerDay) + 36000000);
    // Steps built by adding doubles must never lose a millisecond to rounding.
    TDateTime prev = a;
    // Each value is built as a + i × 4 ms, and both the one-step gap and the total from a are
    // checked. Floating-point rounding must not shift any of them by a millisecond, up to 400000
    // ms.
    for (int i = 1; i <= 100000; ++i) {
        const TDateTime next = a + i * EncodeTime(0, 0, 0, 4);
        ASSERT_EQ(MilliSecondsBetween(next, prev), 4) << i;
        ASSERT_EQ(MilliSecondsBetween(a, next), 4 * i) << i;
        prev = next;
    }
}

TEST(MilliSecondsBetween, SurvivesValuesThatAreNoDates)
{
    // Infinities and NaN must still yield a non-negative count, NaN compares equal to itself, and
    // DateToISO8601 still writes some text.
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_GE(MilliSecondsBetween(inf, -inf), 0);
    EXPECT_GE(MilliSecondsBetween(nan, 1.0), 0);
    EXPECT_EQ(CompareDateTime(nan, nan), 0);
    EXPECT_FALSE(DateToISO8601(nan).empty());
}

TEST(CompareDateTime, ComparesAtMillisecondResolution)
{
    const TDateTime t = kDec1st2021 + EncodeTime(10, 0, 0, 4);
    // Values less than a millisecond apart compare equal (0.3 ms gives 0), a full millisecond
    // gives -1 or 1, and t - 1 is a whole day earlier.
    const double ms = 1.0 / kMsPerDay;
    struct Case {
        TDateTime a, b;
        int result;
    } cases[] = {
        {t, t, 0}, {t, t + 0.3 * ms, 0}, {t + 0.3 * ms, t, 0}, {t, t + ms, -1}, {t + ms, t, 1}, {t, t - 1, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(CompareDateTime(c.a, c.b), c.result);
}

TEST(DateTimeToStr, ShowsDateAndTimeInTheCLocale)
{
    // The tests run in the C locale, where the fixed year/month/day form is used.
    EXPECT_EQ(DateTimeToStr(kDec1st2021 + EncodeTime(10, 5, 7, 400)), "2021/12/01 10:05:07");
    // The 999 ms are cut off, not rounded up to the next second.
    EXPECT_EQ(DateTimeToStr(kDec1st2021 + EncodeTime(23, 59, 59, 999)), "2021/12/01 23:59:59");
    // Midnight exactly shows the date alone.
    EXPECT_EQ(DateTimeToStr(kDec1st2021), "2021/12/01");
}

// glibc's date and time formats as they come, and the short date and long time shown of them: numbers
// only, a four-digit year, no zone, and a 12-hour clock only with a marker that can be shown.
TEST(DateTimeToStr, ShortDateAndLongTimeFromTheLocalesFormats)
{
    // ShortDateFormat keeps each format's field order. It turns %y, %Ey and %Oy into %Y, expands
    // %D to %m/%d/%Y and replaces month names with %m. Weekday names are dropped, separators other
    // than plain punctuation become "/", and flags such as %-d are kept.
    const struct {
        const char* locale;
        const char* format;
        const char* shortDate;
    } dates[] = {
        {"de_DE", "%d.%m.%Y", "%d.%m.%Y"},        {"en_GB", "%d/%m/%y", "%d/%m/%Y"},
        {"en_US", "%m/%d/%Y", "%m/%d/%Y"},        {"a %D user", "%D", "%m/%d/%Y"},
        {"hu_HU", "%Y.%m.%d.", "%Y.%m.%d."},      {"es_US", "%-d/%-m/%y", "%-d/%-m/%Y"},
        {"ja_JP", "%Y年%m月%d日", "%Y/%m/%d"},    {"ko_KR", "%Y년 %m월 %d일", "%Y/%m/%d"},
        {"en_IN", "%d %b, %Y", "%d/%m/%Y"},       {"en_ZA/US", "%A, %B %d, %Y", "%m/%d/%Y"},
        {"th_TH", "%d/%m/%Ey", "%d/%m/%Y"},       {"fa_IR", "%Oy/%Om/%Od", "%Y/%m/%d"},
    };
    for (const auto& d : dates) EXPECT_EQ(ShortDateFormat(d.format), d.shortDate) << d.locale;

    // LongTimeFormat prefers a non-empty amPmFormat and drops zones (%Z, %z) and surrounding text.
    // It turns alternative digits and non-punctuation separators into %H:%M:%S, adds seconds when
    // the format has none, and falls back to 24-hour %H:%M:%S when markersShown is false.
    const struct {
        const char* locale;
        const char* format;
        const char* amPmFormat;
        bool markersShown;
        const char* longTime;
    } times[] = {
        {"de_DE", "%T", "", true, "%H:%M:%S"},
        {"en_US", "%r", "%I:%M:%S %p", true, "%I:%M:%S %p"},
        {"en_IN", "%I:%M:%S %p %Z", "", true, "%I:%M:%S %p"},
        {"en_AU", "%Z %I:%M:%S %p", "", true, "%I:%M:%S %p"},
        {"es_US", "%l:%M:%S %p", "", true, "%l:%M:%S %p"},
        {"fi_FI", "%H.%M.%S", "", true, "%H.%M.%S"},
        {"ja_JP", "%H時%M分%S秒", "", true, "%H:%M:%S"},
        {"ko_KR", "%H시 %M분 %S초", "", true, "%H:%M:%S"},
        {"da_DK (no seconds)", "kl. %H.%M %z", "", true, "%H:%M:%S"},
        {"a 12-hour clock whose markers are words", "%I:%M:%S %p", "", false, "%H:%M:%S"},
        {"alternative digits", "%OH:%OM:%OS", "", true, "%H:%M:%S"},
    };
    for (const auto& t : times)
        EXPECT_EQ(LongTimeFormat(t.format, t.amPmFormat, t.markersShown), t.longTime) << t.locale;
}

TEST(Now, IsTheLocalWallClock)
{
    // "JST-9" is a fixed 9-hour offset with no summer time, so Now must equal the system seconds
    // plus 9 hours.
    ScopedTZ tz("JST-9");
    const time_t before = time(nullptr);
    const TDateTime now = Now();
    const time_t after = time(nullptr);
    // A minute either way: a virtual machine's clock may be stepped while the test runs, and a wrong
    // zone would still be hours off.
    const double lo = (static_cast<double>(before) + 9 * 3600 - 60) / 86400.0 + 25569.0;
    const double hi = (static_cast<double>(after) + 9 * 3600 + 60) / 86400.0 + 25569.0;
    EXPECT_GE(now, lo);
    EXPECT_LE(now, hi);
}

// Before 30 Dec 1899 the whole days go negative while the time of day stays a positive fraction;
// these used to be read and written as one continuous count (-1.25 as 29 Dec 18:00).
TEST(DateTimeEncoding, DaysBeforeTheEpochKeepAPositiveTimeOfDay)
{
    // In this encoding the whole part and the fraction are read separately: -1.25 is day -1 at
    // 06:00 and -1.75 is day -1 at 18:00.
    ScopedTZ tz("UTC0");
    struct Case {
        TDateTime t;
        const char* text;
        int hour;
    };
    const Case cases[] = {
        {-1.25, "1899-12-29T06:00:00.000Z", 6},     {-1.75, "1899-12-29T18:00:00.000Z", 18},
        {-1.0, "1899-12-29T00:00:00.000Z", 0},      {-2.5, "1899-12-28T12:00:00.000Z", 12},
        {-693593.0, "0001-01-01T00:00:00.000Z", 0}, {0.0, "1899-12-30T00:00:00.000Z", 0},
        {0.5, "1899-12-30T12:00:00.000Z", 12},      {1.25, "1899-12-31T06:00:00.000Z", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DateToISO8601(c.t), c.text);
        EXPECT_EQ(ISO8601ToDate(c.text), c.t);
        int h, m, s, ms;
        DecodeTime(c.t, h, m, s, ms);
        EXPECT_EQ(h, c.hour);
    }
    // A negative fraction on day 0 is 30 Dec as well.
    EXPECT_EQ(DateToISO8601(-0.25), "1899-12-30T06:00:00.000Z");
    // -0.25 is day 0 at 06:00, the same moment as 0.25, so the two compare equal.
    EXPECT_EQ(CompareDateTime(-0.25, 0.25), 0);
    // Differences and order are those of the moments.
    EXPECT_EQ(MilliSecondsBetween(-1.25, -1.75), 12 * 3600000);
    EXPECT_EQ(MilliSecondsBetween(-1.25, 0.25), 24 * 3600000);
    EXPECT_EQ(MilliSecondsBetween(-1.0, 0.0), 24 * 3600000);
    EXPECT_EQ(CompareDateTime(-1.75, -1.25), 1);
    EXPECT_EQ(CompareDateTime(-2.0, -1.75), -1);
    EXPECT_EQ(DateTimeToStr(-1.75), "1899/12/29 18:00:00");
    // As a count of milliseconds from 30 Dec 1899 00:00, and back.
    const struct {
        TDateTime t;
        int64_t ms;
    } counts[] = {
        {-1.25, -18 * 3600000LL},
        {-1.75, -6 * 3600000LL},
        {-2.0, -2 * 86400000LL},
        {(4.0 - 2 * 86400000.0) / 86400000.0, -4},
        {0.0, 0},
        {1.25, 30 * 3600000LL},
    };
    // The count is signed from midnight of day 0. -1.75 is 18:00 on day -1, so -24 h + 18 h = -6
    // h, and MilliSecondsToDateTime must map that back to -1.75.
    for (const auto& c : counts) {
        EXPECT_EQ(DateTimeToMilliSeconds(c.t), c.ms) << c.t;
        EXPECT_EQ(MilliSecondsToDateTime(c.ms), c.t) << c.ms;
    }
    // Converted from a zone, too.
    ScopedTZ jst("JST-9");
    // Under JST, 09:00 UTC on day -1 is local 18:00 on day -1, which is -1.75. With utc=true,
    // local 18:00+09:00 becomes 09:00 UTC, stored as -1.375.
    EXPECT_EQ(ISO8601ToDate("1899-12-29T09:00:00Z"), -1.75);
    EXPECT_EQ(ISO8601ToDate("1899-12-29T18:00:00+09:00", true), -1.375);
    EXPECT_EQ(DateToISO8601(-1.75), "1899-12-29T18:00:00.000+09:00");
}

TEST(ISO8601ToDate, RefusesYearZero)
{
    // Year 0000 is refused with or without a zone and leaves t untouched. Year 0001 is accepted
    // and maps to -693593, the same value the pre-day-0 tests above use.
    TDateTime t = 7.0;
    EXPECT_FALSE(TryISO8601ToDate("0000-01-01T00:00:00", t));
    EXPECT_FALSE(TryISO8601ToDate("0000-12-31T23:59:59Z", t));
    EXPECT_EQ(t, 7.0);
    EXPECT_TRUE(TryISO8601ToDate("0001-01-01T00:00:00", t, true));
    EXPECT_EQ(t, -693593.0);
}
