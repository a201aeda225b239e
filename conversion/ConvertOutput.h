#pragma once
// Pieces of the conversion output shared by the writers, the run and their tests: number and field
// formatting, time stamps from whole milliseconds, and the stream the run opens.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/core/datetime.h"

// Appends v as printf's "%.3lf" writes it (fixed, three decimals, "." and never an exponent; -0.0004
// gives "-0.000").
void AppendFixed3(std::string& out, double v);

// One CSV field: the text itself, or, when it holds a ",", a double quote, CR or LF, the text in double
// quotes with each double quote doubled (RFC 4180).
std::string CsvField(const std::string& text);

// Stamps of whole-millisecond UTC times (DateTimeToMilliSeconds): the local wall-clock time of each instant with that instant's
// offset (UTCToLocalISO8601), so rows across a daylight-saving change still name the moment they were
// recorded. Rows come in time order and many share a second, so the text of the last second is kept
// and only the milliseconds change.
class StampFormatter {
public:
    const std::string& format(int64_t utcMs);

private:
    int64_t second_ = INT64_MIN;  // the kept second, in ms
    size_t msPos_ = 0;            // where the three millisecond digits stand in text_
    std::string text_;
};

// The stream a run writes its file through: fopen(path, "wb") unless a test put another opener in place
// (for a stream that fails). Gives the previous opener; an empty function restores fopen.
using OutputStreamOpener = std::function<FILE*(const std::string& path)>;
OutputStreamOpener SetOutputStreamOpenerForTest(OutputStreamOpener opener);
FILE* OpenOutputStream(const std::string& path);
