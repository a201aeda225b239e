#pragma once
// Time conversion and small utility routines.
#include <cstdint>
#include <string>

#include "platform/core/datetime.h"

// The time of day that a count of milliseconds makes (0 <= ms < 86,400,000).
// EConvertError "Invalid argument to time encode" otherwise; *out is then untouched.
void ConvToDateTime(int milliseconds, TDateTime* out);

// The system's monotonic millisecond tick counter as an unsigned 32-bit value (it wraps).
uint32_t GetTickCount();
// Milliseconds elapsed since the tick value start, modulo 2^24.
int CalcTickCount(uint32_t start);
// Busy-waits until ms milliseconds (0 to 16,777,215) have passed, letting pending messages run;
// gives the elapsed count.
int waitMSec(int ms);

// Battery voltage to level in percent (0 to 100).
int getBattLevel(double volts);

// -1: empty path or creation failed; 0: the folder exists already; 1: created with every missing level.
int makeDir(const std::string& path);
// Deletes the folder and everything in it, without asking. Symbolic links are removed, never followed.
bool RemoveLogDir(const std::string& path);

// Test aid: replaces the tick source (nullptr restores the system counter); gives the previous one.
using TickSource = uint32_t (*)();
TickSource SetTickSourceForTest(TickSource source);
