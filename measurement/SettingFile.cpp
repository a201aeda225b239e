/*
 * Reads and writes the program's settings through one TMemIniFile held in SettingFile, which
 * SettingFileInit replaces and SettingFileUpdate writes out. Without a file, the loaders give a
 * fixed value, give false or leave their outputs alone. The integer loaders write their default
 * back into the memory copy when a key is missing, so a later update stores it. Wavelet band
 * ranges are kept as text of the form low-high-flag with six decimals and are parsed back by
 * splitting at dashes. The section argument picks both the section name from G_WaveletSection and
 * the band count.
 */
#include "measurement/SettingFile.h"

#include <charconv>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/sysutils.h"

TMemIniFile* SettingFile = nullptr;
// Indexed by the section argument: 0 is "FFT" with 5 bands and 1 is "OUTPUT" with 8 bands (see
// BandCount).
std::string G_WaveletSection[2] = {"FFT", "OUTPUT"};

namespace {

// Text keys read with this default; a stored "0" therefore reads as missing too.
const std::string kMissingText = "0";

bool ValidSection(int section) { return section == 0 || section == 1; }
int BandCount(int section) { return section == 0 ? 5 : 8; }

// Splits at every "-": n separators give n + 1 parts; an empty text gives none.
std::vector<std::string> SplitAtDash(const std::string& s)
{
    std::vector<std::string> parts;
    if (s.empty())
        return parts;
    size_t start = 0;
    // For example, "1.5-3.0-1" gives "1.5", "3.0" and "1", and "a--b" gives "a", "" and "b".
    for (;;) {
        size_t p = s.find('-', start);
        if (p == std::string::npos) {
            parts.push_back(s.substr(start));
            return parts;
        }
        parts.push_back(s.substr(start, p - start));
        start = p + 1;
    }
}

const std::string& Part(const std::vector<std::string>& parts, size_t i)
{
    // A stored value with too few parts raises the list error here instead of reading past the
    // vector; none of this file's callers catch it.
    if (i >= parts.size())
        throw EListError::OutOfBounds(i);
    return parts[i];
}

// A number of a band or range value. The store writes them with "."; one that was typed into the file
// with the user's own separator reads too. Raises StrToFloat's error for anything else.
double StoredFloat(const std::string& part)
{
    double v = 0;
    // The "." form is tried first, as in "12.500000". Only if that fails does StrToFloat parse
    // with the user's separator, as in "12,5".
    if (TryStrToFloat(part, v, '.'))
        return v;
    return StrToFloat(part);
}

// "%f" with "." whatever the process locale.
std::string Fixed6(double v)
{
    // DBL_MAX has 309 integer digits, so the sign, the point and six decimals of any double fit in
    // 400 characters.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    return std::string(buf, r.ptr);
}

bool LoadText(const char* section, const char* key, std::string* out)
{
    if (SettingFile == nullptr)
        return false;
    // A stored value equal to the default cannot be told apart from a missing key; in both cases
    // *out is left untouched.
    std::string v = SettingFile->ReadString(section, key, kMissingText);
    if (v == kMissingText)
        return false;
    *out = v;
    return true;
}

// Any negative stored value (or no integer) counts as missing: the default is written back.
int LoadPosition(const std::string& section, const char* key, int def)
{
    // Needs an open file, which every caller checks first. For example, a stored -3 writes def
    // back and returns it.
    int v = SettingFile->ReadInteger(section, key, -1);
    if (v < 0) {
        SettingFile->WriteInteger(section, key, def);
        v = def;
    }
    return v;
}

// Only -1 (or no integer) counts as missing; other negative values are taken as they are.
int LoadMinusOne(const char* section, const char* key, int def)
{
    // For example, a stored -5 is returned as -5, while a missing key returns def and writes it
    // back.
    int v = SettingFile->ReadInteger(section, key, -1);
    if (v == -1) {
        SettingFile->WriteInteger(section, key, def);
        v = def;
    }
    return v;
}

}  // namespace

void SettingFileInit(const std::string& path)
{
    // The object is built first, so a file that cannot be read leaves SettingFile as it was.
    TMemIniFile* ini = new TMemIniFile(path);
    // The old object is deleted only after the new one exists, so SettingFile never points to
    // freed memory.
    delete SettingFile;
    SettingFile = ini;
}

void SettingFileUpdate()
{
    if (SettingFile == nullptr)
        return;
    // Writes the memory copy to the file, including any defaults the loaders wrote back.
    SettingFile->UpdateFile();
}

void SettingFileResetForTest()
{
    // Leaves no file open, so the loaders take their no-file branches.
    delete SettingFile;
    SettingFile = nullptr;
}

bool LoadLOGFilePath(std::string* folder) { return LoadText("FILE", "SavePath", folder); }

void SetLOGFilePath(const std::string& folder)
{
    if (SettingFile != nullptr)
        SettingFile->WriteString("FILE", "SavePath", folder);
}

// Without a file this gives 3. With one, a missing or negative value becomes 3 and is written
// back.
void LoadTimeRange(int* position) { *position = SettingFile == nullptr ? 3 : LoadPosition("VIEW", "TimeRange", 3); }

void SetTimeRange(int position)
{
    if (SettingFile != nullptr)
        SettingFile->WriteInteger("VIEW", "TimeRange", position);
}

// Without a file the position is 1, but an open file that lacks the key gives and stores 2.
void LoadVoltRange(int* position) { *position = SettingFile == nullptr ? 1 : LoadPosition("VIEW", "VoltRange", 2); }

void SetVoltRange(int position)
{
    if (SettingFile != nullptr)
        SettingFile->WriteInteger("VIEW", "VoltRange", position);
}

void LoadFilterSetting(bool* enable, int* lowPass, int* highPass, int* bandStop, int* bandStopWidth, int* movingAverage)
{
    // Without a file only the two pass values are set; enable and the band-stop and average
    // outputs keep what the caller passed in.
    if (SettingFile == nullptr) {
        *lowPass = 0;
        *highPass = 0;
        return;
    }
    // Each output is stored as soon as its key is read.
    *lowPass = LoadMinusOne("FILTER", "LPF", 4);
    *highPass = LoadMinusOne("FILTER", "HPF", 5);
    *enable = LoadMinusOne("FILTER", "ENABLE", 1) != 0;
    *bandStop = LoadMinusOne("FILTER", "BSF", 0);
    *bandStopWidth = LoadMinusOne("FILTER", "BSF_W", 0);
    *movingAverage = LoadMinusOne("FILTER", "MVMEAN", 0);
}

void SetFilterSetting(bool enable, int lowPass, int highPass, int bandStop, int bandStopWidth, int movingAverage)
{
    if (SettingFile == nullptr)
        return;
    SettingFile->WriteInteger("FILTER", "ENABLE", enable ? 1 : 0);
    SettingFile->WriteInteger("FILTER", "LPF", lowPass);
    SettingFile->WriteInteger("FILTER", "HPF", highPass);
    SettingFile->WriteInteger("FILTER", "BSF", bandStop);
    SettingFile->WriteInteger("FILTER", "BSF_W", bandStopWidth);
    SettingFile->WriteInteger("FILTER", "MVMEAN", movingAverage);
}

void LoadWindowCycle(int section, int* position)
{
    if (SettingFile == nullptr) {
        *position = 1;
        return;
    }
    // An unknown section reads nothing and leaves *position unchanged.
    if (!ValidSection(section))
        return;
    *position = LoadPosition(G_WaveletSection[section], "WindowCycle", 1);
}

void SetWindowCycle(int section, int position)
{
    if (SettingFile != nullptr && ValidSection(section))
        SettingFile->WriteInteger(G_WaveletSection[section], "WindowCycle", position);
}

void LoadOverlap(int section, int* position)
{
    // Without a file the overlap is 3, while an open file that lacks the key gives and stores 0.
    if (SettingFile == nullptr) {
        *position = 3;
        return;
    }
    if (!ValidSection(section))
        return;
    *position = LoadPosition(G_WaveletSection[section], "Overlap", 0);
}

void SetOverlap(int section, int position)
{
    if (SettingFile != nullptr && ValidSection(section))
        SettingFile->WriteInteger(G_WaveletSection[section], "Overlap", position);
}

bool LoadWaveRanges(int section, double* ranges, bool* enabled)
{
    if (SettingFile == nullptr || !ValidSection(section))
        return false;
    const int n = BandCount(section);
    // Values are parsed into work and copied into ranges only after every band has parsed, so a
    // missing band leaves ranges untouched. enabled, though, is written band by band.
    double work[2 * 8];
    for (int k = 1; k <= n; ++k) {
        // The keys are "1" to "5" or "1" to "8", each with a value such as "0.500000-4.000000-1":
        // low, high, then the enabled flag.
        std::string v = SettingFile->ReadString(G_WaveletSection[section], std::to_string(k), kMissingText);
        if (v == kMissingText)
            return false;
        std::vector<std::string> parts = SplitAtDash(v);
        work[2 * (k - 1)] = StoredFloat(Part(parts, 0));
        work[2 * (k - 1) + 1] = StoredFloat(Part(parts, 1));
        // Any nonzero integer enables the band; a third part that is no integer raises StrToInt's
        // error.
        enabled[k - 1] = StrToInt(Part(parts, 2)) != 0;
    }
    for (int i = 0; i < 2 * n; ++i) ranges[i] = work[i];
    return true;
}

void SetWaveRanges(int section, const double* ranges, const bool* enabled)
{
    if (SettingFile == nullptr || !ValidSection(section))
        return;
    const int n = BandCount(section);
    for (int k = 1; k <= n; ++k) {
        // Band k takes ranges[2k-2] and ranges[2k-1]. For example, low 0.5, high 4 and enabled
        // give "0.500000-4.000000-1", which LoadWaveRanges parses back.
        std::string v = Fixed6(ranges[2 * (k - 1)]) + "-" + Fixed6(ranges[2 * (k - 1) + 1]) + "-" +
                        (enabled[k - 1] ? "1" : "0");
        SettingFile->WriteString(G_WaveletSection[section], std::to_string(k), v);
    }
}

void LoadDispWaveRanges(double* low, double* high)
{
    // Without a file, low and high keep what the caller passed in.
    if (SettingFile == nullptr)
        return;
    std::string v = SettingFile->ReadString("FFT", "DispWaveRange", kMissingText);
    if (v == kMissingText) {
        // A missing key is written as 0 to 100 in the FFT section and returned as such.
        SetDispWaveRanges(0, 100);
        *low = 0;
        *high = 100;
        return;
    }
    // *low is written before the high part is looked up, so a value with a single part updates low
    // and then raises.
    std::vector<std::string> parts = SplitAtDash(v);
    *low = StoredFloat(Part(parts, 0));
    *high = StoredFloat(Part(parts, 1));
}

void SetDispWaveRanges(double low, double high)
{
    if (SettingFile != nullptr)
        SettingFile->WriteString("FFT", "DispWaveRange", Fixed6(low) + "-" + Fixed6(high));
}

bool LoadConvFilePath(std::string* folder) { return LoadText("OUTPUT", "ConvPath", folder); }

void SetConvFilePath(const std::string& folder)
{
    if (SettingFile != nullptr)
        SettingFile->WriteString("OUTPUT", "ConvPath", folder);
}

bool LoadLabelName(std::string* names) { return LoadText("OUTPUT", "LabelName", names); }

void SetLabelName(const std::string& names)
{
    if (SettingFile != nullptr)
        SettingFile->WriteString("OUTPUT", "LabelName", names);
}

bool LoadisAnnotation()
{
    if (SettingFile == nullptr)
        return false;
    // A missing key gives and stores 1, so annotations are on by default once a file is open.
    return LoadMinusOne("OUTPUT", "isAnnotation", 1) != 0;
}

void SetisAnnotation(bool on)
{
    if (SettingFile != nullptr)
        SettingFile->WriteInteger("OUTPUT", "isAnnotation", on ? 1 : 0);
}

bool LoadisRev()
{
    if (SettingFile == nullptr)
        return false;
    // A missing key gives and stores 0, so this is off by default.
    return LoadMinusOne("VIEW", "isRev", 0) != 0;
}

void SetisRev(bool on)
{
    if (SettingFile != nullptr)
        SettingFile->WriteInteger("VIEW", "isRev", on ? 1 : 0);
}

// The key is spelled the same in SetTimeDispSetting, so the two read and write the same entry.
void LoadTimeDispSetting(int* position)
{
    *position = SettingFile == nullptr ? 0 : LoadPosition("VIEW", "RimeDispSetting", 0);
}

void SetTimeDispSetting(int position)
{
    if (SettingFile != nullptr)
        SettingFile->WriteInteger("VIEW", "RimeDispSetting", position);
}
