#include "platform/core/datetime.h"

#include "platform/core/exceptions.h"

#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

constexpr int64_t kMsPerDay = 86400000;
constexpr int64_t kMsPerSec = 1000;
// Days from 30 Dec 1899 to 1 Jan 1970.
constexpr int64_t kUnixEpochDays = 25569;
// Far beyond any real date; keeps the integer arithmetic and time_t safe for absurd inputs.
constexpr double kMaxAbsMs = 1e16;

int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

int64_t floorMod(int64_t a, int64_t b) { return a - floorDiv(a, b) * b; }

// Days since 1 Jan 1970 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int y, int m)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

}  // namespace

// The platform's encoding is not a continuous count before 30 Dec 1899: the whole days go negative
// while the time of day stays a positive fraction, so -1.25 is 29 Dec 1899 06:00 and -1.75 is 18:00
// of the same day (and -0.25 means 30 Dec 06:00, like 0.25):
//
//     date-time   -2.0    -1.75   -1.25   -1.0    0.0     0.25    1.0
//     moment      28 Dec  29 Dec  29 Dec  29 Dec  30 Dec  30 Dec  31 Dec
//                 00:00   18:00   06:00   00:00   00:00   06:00   00:00
//
// Everything below works on the continuous count of milliseconds since 30 Dec 1899 00:00; these two
// convert between it and the encoding, for callers that count in milliseconds too.

// A date-time as continuous milliseconds since 30 Dec 1899, rounded to the nearest one. Non-finite
// values give 0, absurd ones are clamped.
int64_t DateTimeToMilliSeconds(TDateTime t)
{
    double v = std::round(t * static_cast<double>(kMsPerDay));
    if (std::isnan(v))
        return 0;
    if (v > kMaxAbsMs)
        v = kMaxAbsMs;
    if (v < -kMaxAbsMs)
        v = -kMaxAbsMs;
    const int64_t encoded = static_cast<int64_t>(v);
    if (encoded >= 0)
        return encoded;
    const int64_t days = encoded / kMsPerDay;  // toward zero: the whole days
    return days * kMsPerDay + (-encoded) % kMsPerDay;
}

// Continuous milliseconds since 30 Dec 1899 to a date-time: one division of exact integers, so
// converting back with DateTimeToMilliSeconds gives the same count.
TDateTime MilliSecondsToDateTime(int64_t ms)
{
    const int64_t days = floorDiv(ms, kMsPerDay);
    const int64_t timeOfDay = floorMod(ms, kMsPerDay);
    const int64_t encoded = days >= 0 ? ms : days * kMsPerDay - timeOfDay;
    return static_cast<double>(encoded) / static_cast<double>(kMsPerDay);
}

namespace {

// UTC milliseconds since 30 Dec 1899 to local ones, with the zone's offset at that instant.
bool utcToLocal(int64_t utcMs, int64_t& localMs, long& offsetSec)
{
    const time_t sec = static_cast<time_t>(floorDiv(utcMs, kMsPerSec) - kUnixEpochDays * 86400);
    struct tm tmv;
    if (!localtime_r(&sec, &tmv))
        return false;
    offsetSec = tmv.tm_gmtoff;
    localMs = utcMs + static_cast<int64_t>(tmv.tm_gmtoff) * kMsPerSec;
    return true;
}

// Broken-down wall clock of a millisecond count (no zone applied).
struct Civil {
    int64_t year;
    unsigned month, day;
    int hour, min, sec, msec;
    int64_t days;  // since 1 Jan 1970
};

Civil splitMs(int64_t ms)
{
    Civil c;
    const int64_t days1899 = floorDiv(ms, kMsPerDay);
    int64_t rest = floorMod(ms, kMsPerDay);
    c.days = days1899 - kUnixEpochDays;
    civilFromDays(c.days, c.year, c.month, c.day);
    c.hour = static_cast<int>(rest / 3600000);
    rest %= 3600000;
    c.min = static_cast<int>(rest / 60000);
    rest %= 60000;
    c.sec = static_cast<int>(rest / 1000);
    c.msec = static_cast<int>(rest % 1000);
    return c;
}

struct tm toTm(const Civil& c)
{
    struct tm tmv;
    std::memset(&tmv, 0, sizeof tmv);
    tmv.tm_year = static_cast<int>(c.year - 1900);
    tmv.tm_mon = static_cast<int>(c.month) - 1;
    tmv.tm_mday = static_cast<int>(c.day);
    tmv.tm_hour = c.hour;
    tmv.tm_min = c.min;
    tmv.tm_sec = c.sec;
    tmv.tm_wday = static_cast<int>(floorMod(c.days + 4, 7));  // 1 Jan 1970 was a Thursday
    tmv.tm_yday = static_cast<int>(c.days - daysFromCivil(c.year, 1, 1));
    tmv.tm_isdst = -1;
    return tmv;
}

// The local zone's offset in force at a local wall-clock time (mktime's choice for times that
// a DST change skips or repeats).
long localOffsetAt(const Civil& c)
{
    struct tm tmv = toTm(c);
    errno = 0;
    if (mktime(&tmv) == static_cast<time_t>(-1) && errno != 0)
        return 0;
    return tmv.tm_gmtoff;
}

inline bool digit(char ch) { return ch >= '0' && ch <= '9'; }

// n digits at p (all present and checked by the caller's length test).
bool readDigits(const char* p, int n, int& out)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (!digit(p[i]))
            return false;
        v = v * 10 + (p[i] - '0');
    }
    out = v;
    return true;
}

// YYYY-MM-DDThh:mm:ss[.fraction][Z|+hh[:mm]|-hh[:mm]] to UTC milliseconds since 30 Dec 1899.
// A time without a zone is UTC. The fraction is rounded to the millisecond.
bool parseIso(std::string_view s, int64_t& utcMs)
{
    const size_t n = s.size();
    if (n < 19)
        return false;
    const char* p = s.data();
    int year, month, day, hour, min, sec;
    if (!readDigits(p, 4, year) || p[4] != '-' || !readDigits(p + 5, 2, month) || p[7] != '-' ||
        !readDigits(p + 8, 2, day) || p[10] != 'T' || !readDigits(p + 11, 2, hour) || p[13] != ':' ||
        !readDigits(p + 14, 2, min) || p[16] != ':' || !readDigits(p + 17, 2, sec))
        return false;
    // Year 0000 does not exist in the platform's calendar, which starts at 0001-01-01.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || min > 59 ||
        sec > 59)
        return false;

    size_t i = 19;
    int msec = 0;
    if (i < n && p[i] == '.') {
        ++i;
        const size_t start = i;
        int scale = 100;
        while (i < n && digit(p[i])) {
            const int dgt = p[i] - '0';
            if (scale > 0) {
                msec += dgt * scale;
                scale /= 10;
            } else if (i - start == 3 && dgt >= 5) {
                ++msec;  // round at the fourth digit; may carry into the next second
            }
            ++i;
        }
        if (i == start)
            return false;
    }

    int64_t offsetMin = 0;
    if (i < n) {
        const char z = p[i];
        if (z == 'Z') {
            ++i;
        } else if (z == '+' || z == '-') {
            ++i;
            int oh = 0, om = 0;
            if (n - i < 2 || !readDigits(p + i, 2, oh))
                return false;
            i += 2;
            if (i < n) {
                if (p[i] == ':')
                    ++i;
                if (n - i < 2 || !readDigits(p + i, 2, om))
                    return false;
                i += 2;
            }
            if (oh > 23 || om > 59)
                return false;
            offsetMin = (oh * 60 + om) * (z == '-' ? -1 : 1);
        } else {
            return false;
        }
        if (i != n)
            return false;
    }

    const int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kUnixEpochDays;
    utcMs = days * kMsPerDay + ((hour * 60 + min) * 60 + sec) * kMsPerSec + msec - offsetMin * 60000;
    return true;
}

std::string formatOffset(long offsetSec)
{
    if (offsetSec == 0)
        return "Z";
    const char sign = offsetSec < 0 ? '-' : '+';
    const long a = (offsetSec < 0 ? -offsetSec : offsetSec) % 86400;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%c%02ld:%02ld", sign, a / 3600, (a / 60) % 60);
    return buf;
}

// A wall-clock time with milliseconds and the given offset.
std::string isoText(const Civil& c, long offsetSec)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02d:%02d:%02d.%03d", static_cast<long long>(c.year), c.month,
                  c.day, c.hour, c.min, c.sec, c.msec);
    return buf + formatOffset(offsetSec);
}

bool isPlainCLocale(const char* name)
{
    return !name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 || std::strncmp(name, "C.", 2) == 0;
}

// One piece of a strftime format: literal text, or a conversion with its flags, width and E/O modifier.
struct FormatPiece {
    bool conversion;
    std::string text;  // the literal, or the flags and width of the conversion
    char modifier;     // 'E', 'O' or 0
    char letter;
};

std::vector<FormatPiece> splitFormat(std::string_view fmt)
{
    std::vector<FormatPiece> pieces;
    size_t i = 0;
    while (i < fmt.size()) {
        if (fmt[i] != '%' || i + 1 >= fmt.size()) {
            if (pieces.empty() || pieces.back().conversion)
                pieces.push_back({false, "", 0, 0});
            pieces.back().text += fmt[i++];
            continue;
        }
        FormatPiece p{true, "", 0, 0};
        ++i;
        while (i < fmt.size() && std::strchr("_-0^#", fmt[i])) p.text += fmt[i++];
        while (i < fmt.size() && digit(fmt[i])) p.text += fmt[i++];
        if (i < fmt.size() && (fmt[i] == 'E' || fmt[i] == 'O'))
            p.modifier = fmt[i++];
        if (i >= fmt.size())
            break;
        p.letter = fmt[i++];
        pieces.push_back(p);
    }
    return pieces;
}

// The composite conversions spelled out, so that their parts are judged one by one.
std::string expandComposites(std::string_view fmt, std::string_view amPmFormat)
{
    std::string out;
    for (const FormatPiece& p : splitFormat(fmt)) {
        if (!p.conversion) {
            out += p.text;
            continue;
        }
        switch (p.modifier ? 0 : p.letter) {
        case 'D': out += "%m/%d/%y"; break;
        case 'F': out += "%Y-%m-%d"; break;
        case 'T': out += "%H:%M:%S"; break;
        case 'R': out += "%H:%M"; break;
        case 'r': out += amPmFormat.empty() ? "%I:%M:%S %p" : expandComposites(amPmFormat, {}); break;
        default:
            out += '%';
            out += p.text;
            if (p.modifier)
                out += p.modifier;
            out += p.letter;
        }
    }
    return out;
}

bool asciiWithoutLetters(std::string_view text)
{
    for (unsigned char ch : text)
        if (ch >= 0x80 || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))
            return false;
    return true;
}

// An AM/PM marker that the 12-hour clock can show: short, in plain letters, and there at all (without
// one, 10:00 in the evening would read as the morning).
bool showableMarker(const char* marker)
{
    if (!marker)
        return false;
    const std::string_view text(marker);
    if (text.empty() || text.size() > 4 || text.find_first_not_of(' ') == std::string_view::npos)
        return false;
    for (unsigned char ch : text)
        if (ch >= 0x80)
            return false;
    return true;
}

}  // namespace

// glibc has no short date: its date format is the only one, and for Japanese, Chinese, Korean and some
// others it spells the units out in words or names the month ("%Y年%m月%d日", "%d %b, %Y"). A short
// date is numbers only, so such a format gives way to year, month and day in the locale's order with
// "/" between them. A numeric format stays as it is, with a four-digit year.
//
//     locale's format     short date
//     %d.%m.%Y            %d.%m.%Y
//     %d/%m/%y            %d/%m/%Y
//     %D                  %m/%d/%Y
//     %Y年%m月%d日         %Y/%m/%d
//     %d %b, %Y           %d/%m/%Y
std::string ShortDateFormat(std::string_view localeFormat)
{
    const std::vector<FormatPiece> pieces = splitFormat(expandComposites(localeFormat, {}));
    bool numeric = true;
    std::string order;  // 'y', 'm', 'd' as the format first names them
    std::string kept;
    for (const FormatPiece& p : pieces) {
        if (!p.conversion) {
            numeric = numeric && asciiWithoutLetters(p.text);
            kept += p.text;
            continue;
        }
        char part = 0;
        if (std::strchr("YyCGg", p.letter))
            part = 'y';
        else if (std::strchr("mbBh", p.letter))
            part = 'm';
        else if (std::strchr("de", p.letter))
            part = 'd';
        const bool plainNumber = !p.modifier && std::strchr("Yymde", p.letter);
        if (!plainNumber || (part && order.find(part) != std::string::npos))
            numeric = false;
        if (part && order.find(part) == std::string::npos)
            order += part;
        kept += '%';
        kept += p.text;
        kept += p.letter == 'y' ? 'Y' : p.letter;
    }
    if (numeric && order.size() == 3)
        return kept;
    for (char part : {'y', 'm', 'd'})
        if (order.find(part) == std::string::npos)
            order += part;
    std::string fmt;
    for (char part : order) {
        if (!fmt.empty())
            fmt += '/';
        fmt += part == 'y' ? "%Y" : (part == 'm' ? "%m" : "%d");
    }
    return fmt;
}

// The long time from the locale's time format: hours, minutes and seconds in numbers, with the AM/PM
// marker where the locale has a short one in plain letters ("AM", "a.m."). A zone name is left out (the
// start time is a wall clock of the log); a format with words or other letters ("%H時%M分%S秒",
// "kl. %H.%M"), or a 12-hour clock whose markers cannot be shown, gives way to "%H:%M:%S". amPmFormat is
// the locale's 12-hour format that "%r" stands for.
std::string LongTimeFormat(std::string_view localeFormat, std::string_view amPmFormat, bool markersShown)
{
    std::string kept;
    bool numeric = true;
    int hours = 0, minutes = 0, seconds = 0;
    for (const FormatPiece& p : splitFormat(expandComposites(localeFormat, amPmFormat))) {
        if (!p.conversion) {
            numeric = numeric && asciiWithoutLetters(p.text);
            kept += p.text;
            continue;
        }
        if (!p.modifier && (p.letter == 'Z' || p.letter == 'z'))
            continue;
        if (p.modifier || !std::strchr("HIklMSp", p.letter) || (p.letter == 'p' && !markersShown))
            numeric = false;
        hours += std::strchr("HIkl", p.letter) != nullptr;
        minutes += p.letter == 'M';
        seconds += p.letter == 'S';
        kept += '%';
        kept += p.text;
        kept += p.letter;
    }
    // The zone's place leaves its blanks behind.
    const size_t first = kept.find_first_not_of(' ');
    const size_t last = kept.find_last_not_of(' ');
    kept = first == std::string::npos ? std::string() : kept.substr(first, last - first + 1);
    if (numeric && hours == 1 && minutes == 1 && seconds == 1)
        return kept;
    return "%H:%M:%S";
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    if (hour < 0 || hour >= 24 || min < 0 || min >= 60 || sec < 0 || sec >= 60 || msec < 0 || msec >= 1000)
        throw EConvertError("Invalid argument to time encode");
    const int64_t ms = ((static_cast<int64_t>(hour) * 60 + min) * 60 + sec) * 1000 + msec;
    return MilliSecondsToDateTime(ms);
}

void DecodeTime(TDateTime t, int& hour, int& min, int& sec, int& msec)
{
    const Civil c = splitMs(DateTimeToMilliSeconds(t));
    hour = c.hour;
    min = c.min;
    sec = c.sec;
    msec = c.msec;
}

bool TryISO8601ToDateView(std::string_view text, TDateTime& out, bool returnUTC)
{
    int64_t ms;
    if (!parseIso(text, ms))
        return false;
    if (!returnUTC) {
        long offset;
        if (!utcToLocal(ms, ms, offset))
            return false;
    }
    out = MilliSecondsToDateTime(ms);
    return true;
}

bool TryISO8601ToDate(const std::string& text, TDateTime& out, bool returnUTC)
{
    return TryISO8601ToDateView(std::string_view(text), out, returnUTC);
}

TDateTime ISO8601ToDate(const std::string& text, bool returnUTC)
{
    TDateTime t;
    if (!TryISO8601ToDate(text, t, returnUTC))
        throw EConvertError("'" + text + "' is not a valid ISO8601 date/time value");
    return t;
}

std::string DateToISO8601(TDateTime t, bool inputIsUTC)
{
    const Civil c = splitMs(DateTimeToMilliSeconds(t));
    return isoText(c, inputIsUTC ? 0 : localOffsetAt(c));
}

std::string UTCToLocalISO8601(TDateTime utc)
{
    const int64_t utcMs = DateTimeToMilliSeconds(utc);
    int64_t localMs;
    long offset;
    if (!utcToLocal(utcMs, localMs, offset))
        return isoText(splitMs(utcMs), 0);
    return isoText(splitMs(localMs), offset);
}

int64_t MilliSecondsBetween(TDateTime a, TDateTime b)
{
    const int64_t d = DateTimeToMilliSeconds(a) - DateTimeToMilliSeconds(b);
    return d < 0 ? -d : d;
}

int CompareDateTime(TDateTime a, TDateTime b)
{
    const int64_t ma = DateTimeToMilliSeconds(a), mb = DateTimeToMilliSeconds(b);
    return ma < mb ? -1 : (ma > mb ? 1 : 0);
}

std::string DateTimeToStr(TDateTime t)
{
    const Civil c = splitMs(DateTimeToMilliSeconds(t));
    const struct tm tmv = toTm(c);
    // The C and POSIX locales only know the US two-digit-year date; use year/month/day instead.
    std::string dateFmt = "%Y/%m/%d";
    std::string timeFmt = "%H:%M:%S";
    if (!isPlainCLocale(std::setlocale(LC_TIME, nullptr))) {
        const char* d = nl_langinfo(D_FMT);
        const char* tf = nl_langinfo(T_FMT);
        const char* ampm = nl_langinfo(T_FMT_AMPM);
        const bool markersShown = showableMarker(nl_langinfo(AM_STR)) && showableMarker(nl_langinfo(PM_STR));
        if (d && *d)
            dateFmt = ShortDateFormat(d);
        if (tf && *tf)
            timeFmt = LongTimeFormat(tf, ampm ? ampm : "", markersShown);
    }
    std::string fmt = dateFmt;
    // As the platform does, midnight exactly shows the date alone.
    if (c.hour != 0 || c.min != 0 || c.sec != 0 || c.msec != 0) {
        fmt += ' ';
        fmt += timeFmt;
    }
    char buf[256];
    const size_t len = std::strftime(buf, sizeof buf, fmt.c_str(), &tmv);
    return std::string(buf, len);
}

TDateTime Now()
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    const int64_t utcMs = (static_cast<int64_t>(ts.tv_sec) + kUnixEpochDays * 86400) * kMsPerSec + ts.tv_nsec / 1000000;
    int64_t localMs = utcMs;
    long offset;
    if (!utcToLocal(utcMs, localMs, offset))
        localMs = utcMs;
    return MilliSecondsToDateTime(localMs);
}
