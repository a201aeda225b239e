#pragma once
// The settings store: every remembered choice in "setting_bv.ini", held in one in-memory INI object.
// Loads and sets work on memory; only SettingFileUpdate writes the file. Until SettingFileInit has
// created the object, every operation takes its fixed no-object path.
#include <string>

#include "platform/core/inifile.h"

// The store's INI object; null until SettingFileInit, then kept to the end of the program.
extern TMemIniFile* SettingFile;
// Band-setting sections: 0 "FFT" (band settings dialog, five bands), 1 "OUTPUT" (conversion, eight bands).
extern std::string G_WaveletSection[2];

// Reads the file at path (missing: empty store). EFOpenError when it exists but cannot be read.
void SettingFileInit(const std::string& path);
// Rewrites the whole file from memory. EFCreateError when it cannot be created.
void SettingFileUpdate();

// Text values (folders, band names) come back exactly as set, line breaks and blanks at either end
// included; they never add a key or a section (the INI object quotes such values in the file).
bool LoadLOGFilePath(std::string* folder);
void SetLOGFilePath(const std::string& folder);

void LoadTimeRange(int* position);
void SetTimeRange(int position);

void LoadVoltRange(int* position);
void SetVoltRange(int position);

void LoadFilterSetting(bool* enable, int* lowPass, int* highPass, int* bandStop, int* bandStopWidth,
                       int* movingAverage);
void SetFilterSetting(bool enable, int lowPass, int highPass, int bandStop, int bandStopWidth, int movingAverage);

void LoadWindowCycle(int section, int* position);
void SetWindowCycle(int section, int position);

void LoadOverlap(int section, int* position);
void SetOverlap(int section, int position);

// Band and range values are written "%f-%f-%d" / "%f-%f" with "." whatever the locale, and read back
// with "." or, for a value written by hand, the user's decimal separator. A part that is neither
// raises EConvertError "'%s' is not a valid floating point value"; a missing part EListError.
// ranges: n pairs {start Hz, end Hz}; enabled: n flags; n = 5 for section 0, 8 for section 1.
bool LoadWaveRanges(int section, double* ranges, bool* enabled);
void SetWaveRanges(int section, const double* ranges, const bool* enabled);

void LoadDispWaveRanges(double* low, double* high);
void SetDispWaveRanges(double low, double high);

bool LoadConvFilePath(std::string* folder);
void SetConvFilePath(const std::string& folder);

// The conversion window's eight band names joined by "-".
bool LoadLabelName(std::string* names);
void SetLabelName(const std::string& names);

bool LoadisAnnotation();
void SetisAnnotation(bool on);

bool LoadisRev();
void SetisRev(bool on);

void LoadTimeDispSetting(int* position);
void SetTimeDispSetting(int position);

// Test aid: frees the INI object and sets SettingFile back to null (the closed store).
void SettingFileResetForTest();
