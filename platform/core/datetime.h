#pragma once
// Date-time services. A date-time is a count of days since 30 Dec 1899 with the time of day as the
// fraction. Before that day the whole days are negative and the time of day is still a positive
// fraction: -1.25 is 29 Dec 1899 06:00, -1.75 is 29 Dec 1899 18:00 (and -0.25 is 30 Dec 06:00, as
// 0.25 is). Every routine here reads and gives that encoding; differences and comparisons are of
// the moments. Local time follows the C library's zone (TZ).
#include <cstdint>
#include <string>
#include <string_view>

using TDateTime = double;  // days since 30 Dec 1899, time of day as the fraction

// A time of day from its parts; EConvertError "Invalid argument to time encode" when a part is out of range.
TDateTime EncodeTime(int hour, int min, int sec, int msec);
// The time of day of t, rounded to the millisecond.
void DecodeTime(TDateTime t, int& hour, int& min, int& sec, int& msec);

// ISO 8601 text (YYYY-MM-DDThh:mm:ss[.fraction][Z|+hh[:mm]|-hh[:mm]]) to a date-time. With a zone the
// text is converted from it, without one it is read as UTC; the result is local time unless returnUTC.
// Years run from 0001; year 0000 and any other bad text give false (EConvertError for ISO8601ToDate).
bool TryISO8601ToDate(const std::string& text, TDateTime& out, bool returnUTC = false);
TDateTime ISO8601ToDate(const std::string& text, bool returnUTC = false);  // EConvertError on bad text
// The same on a piece of text, without allocating (the log reader's row path).
bool TryISO8601ToDateView(std::string_view text, TDateTime& out, bool returnUTC = false);

// t as "YYYY-MM-DDThh:mm:ss.zzz" followed by the local zone's offset at that local time ("+09:00",
// "Z" at offset 0); with inputIsUTC, t is a UTC time and is followed by "Z".
std::string DateToISO8601(TDateTime t, bool inputIsUTC = false);
// The UTC time t as the local wall-clock "YYYY-MM-DDThh:mm:ss.zzz" of that instant, followed by the
// local zone's offset at that instant ("+02:00", "Z" at offset 0). Unlike DateToISO8601 of a local
// time, this names one instant also around a daylight-saving change.
std::string UTCToLocalISO8601(TDateTime utc);

// A date-time as a continuous count of milliseconds since 30 Dec 1899 00:00, rounded to the nearest one,
// and back: arithmetic on moments in whole milliseconds, also before that day.
int64_t DateTimeToMilliSeconds(TDateTime t);
TDateTime MilliSecondsToDateTime(int64_t ms);

int64_t MilliSecondsBetween(TDateTime a, TDateTime b);  // whole ms, never negative
int CompareDateTime(TDateTime a, TDateTime b);          // -1, 0, 1 at millisecond resolution
std::string DateTimeToStr(TDateTime t);                 // user's short date + long time format
// The user's short date and long time as strftime formats, from the C library locale's date format,
// time format, its 12-hour time format ("%r") and whether its AM/PM markers can be shown (short, plain
// ASCII): numbers only, a four-digit year, no zone name.
std::string ShortDateFormat(std::string_view localeFormat);
std::string LongTimeFormat(std::string_view localeFormat, std::string_view amPmFormat, bool markersShown);
TDateTime Now();
