#pragma once
// Reader of the measurement log: one header line naming the channel columns, then one row per sample
// starting with an ISO 8601 date-time. One log is open at a time. Failures to open the log and invalid
// headers are told to the user in a "Warning" message box before the call returns false.
// A line's text ends at its first NUL byte (its line end too, then); a line that starts with one has
// no fields, so it ends the rows like a blank line.
#include "platform/core/datetime.h"

#include <cstdint>
#include <cstdio>
#include <string>

// The open log, null before the first open and after a failed one. The reader keeps its own read
// buffer over it, so nothing else may read or seek it.
extern FILE* G_Fp;

// Opens the log at path (UTF-8) for reading; closes a log that is still open first. Only a regular file
// (or a link to one) opens: a missing file, a folder, a named pipe or a device shows the open message
// "ログファイルが開けませんでした" and gives false.
bool csvOpen(const std::string& path);

// Reads the header and the first two rows: chMap[i] is the display channel (1 to 8) of channel column i
// and -1 from *chCount on; *intervalMs is the whole milliseconds between the first two rows' date-times;
// *isModel2 tells a log with L, R or Z channels. Leaves the log at the first data row.
bool csvChGet(int32_t chMap[8], int32_t* chCount, double* intervalMs, bool* isModel2);

// The next row as the first one: its date-time into *first (kept when it does not parse) and its values
// into values[0..7]. False at the end of the rows.
bool csvDataGetFirst(double values[8], TDateTime* first);
// The same first row's date-time as a UTC time, which stays one instant where local clocks repeat an
// hour. Kept, like *first, when the row's date-time does not parse; 0 before any first row parsed.
TDateTime csvFirstUTC();

// The next row's values into values[0..7]; its date-time is skipped. False at the end of the rows.
bool csvDataGet(double values[8]);

void csvClose();

// Byte position in the open log, -1 when none is open.
int64_t csvFtell();
