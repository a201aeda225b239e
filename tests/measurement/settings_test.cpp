/*
 * Tests the settings store, which lives in the process-wide pointer SettingFile. SettingFileInit
 * opens the store over an ini path, Load functions read keys and fall back to defaults, and Set
 * functions write into memory; only SettingFileUpdate writes the file to disk. With no store open,
 * loads give their own fallback values and sets and the update do nothing. The store and the
 * decimal separator are global state, so the fixture resets both around every test. HowItEnds
 * sorts a read by which exception it ends with, so partial outputs can be checked after a throw.
 */
#include "measurement/SettingFile.h"

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/core/sysutils.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/Locale.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// A read ends normally, with EListError when a split value lacks a part, or with EConvertError
// when a part is no number.
enum class Outcome { Read, IndexError, ConversionError };

// Runs f and tells which way it ended.
template <typename F>
Outcome HowItEnds(F f)
{
    // Only these two exception types are caught here; any other one passes up to the test.
    try {
        f();
    } catch (const EListError&) {
        return Outcome::IndexError;
    } catch (const EConvertError&) {
        return Outcome::ConversionError;
    }
    return Outcome::Read;
}

class SettingsTest : public ::testing::Test {
protected:
    // Resets in both SetUp and TearDown so no store or separator from another test leaks in;
    // NoObjectPaths relies on SettingFile being null at its start.
    void SetUp() override
    {
        SettingFileResetForTest();
        // The separator is process-wide; StoredNumbersUseAPointAndReadBackWhateverTheLocale
        // changes it, so both ends set the point back.
        SetDecimalSeparator('.');
    }
    void TearDown() override
    {
        SettingFileResetForTest();
        SetDecimalSeparator('.');
    }

    // Opens the store over a file holding text (or over no file).
    void Open(const std::string* text)
    {
        // With nullptr nothing is written, but a file already at path_ stays: reopening this way
        // reads whatever an earlier update in the same test wrote.
        if (text != nullptr)
            dir_.Write("setting_bv.ini", *text);
        SettingFileInit(path_);
        // An ASSERT in a void helper returns from the helper only; the calling test goes on after
        // recording the failure.
        ASSERT_NE(SettingFile, nullptr);
    }
    void Open(const std::string& text) { Open(&text); }
    std::string Stored(const std::string& section, const std::string& key) const
    {
        // "<absent>" as the default tells a missing key apart from one stored empty; this reads
        // the store in memory, not the file.
        return SettingFile->ReadString(section, key, "<absent>");
    }
    std::string FileBytes() const { return test_support::ReadFileBytes(path_); }

    // Reopens the store over a file whose DispWaveRange holds stored and reads the range back (both
    // values start at -9): how the read ends and what it leaves.
    void ExpectDispWaveRangeRead(const std::string& stored, Outcome outcome, double low, double high)
    {
        // Each call builds a fresh store, so one case's read and write-back do not carry into the
        // next.
        SettingFileResetForTest();
        Open("[FFT]\r\nDispWaveRange=" + stored + "\r\n");
        double gotLow = -9, gotHigh = -9;
        // The lambda captures by reference, so gotLow and gotHigh keep whatever was written before
        // an exception.
        EXPECT_EQ(HowItEnds([&] { LoadDispWaveRanges(&gotLow, &gotHigh); }), outcome);
        EXPECT_EQ(gotLow, low);
        EXPECT_EQ(gotHigh, high);
    }

    // dir_ must be declared before path_, because path_'s initializer uses dir_ and members are
    // built in declaration order.
    test_support::TempDir dir_;
    const std::string path_ = dir_.Path("setting_bv.ini");
};

}  // namespace

TEST_F(SettingsTest, FirstStartGivesDefaultsAndWritesThemIntoMemory)
{
    // No file: this is the first-start path.
    Open(nullptr);
    std::string folder = "keep";
    // With no SavePath, false comes back and the output is left as it was.
    EXPECT_FALSE(LoadLOGFilePath(&folder));
    EXPECT_EQ(folder, "keep");
    int timeRange = -9, voltRange = -9, timeDisp = -9;
    LoadTimeRange(&timeRange);
    LoadVoltRange(&voltRange);
    bool enable = false;
    int lpf = -9, hpf = -9, bsf = -9, bsfw = -9, mv = -9;
    LoadFilterSetting(&enable, &lpf, &hpf, &bsf, &bsfw, &mv);
    LoadTimeDispSetting(&timeDisp);
    double low = -9, high = -9;
    LoadDispWaveRanges(&low, &high);
    EXPECT_EQ(timeRange, 3);
    EXPECT_EQ(voltRange, 2);
    EXPECT_TRUE(enable);
    EXPECT_EQ(lpf, 4);
    EXPECT_EQ(hpf, 5);
    EXPECT_EQ(bsf, 0);
    EXPECT_EQ(bsfw, 0);
    EXPECT_EQ(mv, 0);
    EXPECT_EQ(timeDisp, 0);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 100);
    EXPECT_FALSE(LoadisRev());

    double ranges[10] = {};
    bool enabled[5] = {};
    EXPECT_FALSE(LoadWaveRanges(0, ranges, enabled));
    // The loads above put their defaults into memory only.
    EXPECT_FALSE(fs::exists(path_));  // nothing reaches the disk before an update

    SettingFileUpdate();
    // The write-backs land in read order; "FILTER" shows the order of LoadFilterSetting.
    EXPECT_EQ(FileBytes(), "[VIEW]\r\nTimeRange=3\r\nVoltRange=2\r\nRimeDispSetting=0\r\nisRev=0\r\n\r\n"
                           "[FILTER]\r\nLPF=4\r\nHPF=5\r\nENABLE=1\r\nBSF=0\r\nBSF_W=0\r\nMVMEAN=0\r\n\r\n"
                           "[FFT]\r\nDispWaveRange=0.000000-100.000000\r\n\r\n");
}

// No Open here, so every call runs against a null SettingFile.
TEST_F(SettingsTest, NoObjectPaths)
{
    ASSERT_EQ(SettingFile, nullptr);
    std::string text = "keep";
    EXPECT_FALSE(LoadLOGFilePath(&text));
    EXPECT_FALSE(LoadConvFilePath(&text));
    EXPECT_FALSE(LoadLabelName(&text));
    EXPECT_EQ(text, "keep");

    struct Case {
        const char* name;
        std::function<void(int*)> load;
        int value;
    };
    // VoltRange gives 1 with no store but 2 from an open store that lacks the key, so the two
    // paths have separate defaults.
    const Case cases[] = {
        {"TimeRange", LoadTimeRange, 3},
        {"VoltRange", LoadVoltRange, 1},
        {"RimeDispSetting", LoadTimeDispSetting, 0},
        {"WindowCycle 0", [](int* p) { LoadWindowCycle(0, p); }, 1},
        {"WindowCycle 1", [](int* p) { LoadWindowCycle(1, p); }, 1},
        {"Overlap 0", [](int* p) { LoadOverlap(0, p); }, 3},
        {"Overlap 1", [](int* p) { LoadOverlap(1, p); }, 3},
    };
    for (const Case& c : cases) {
        int v = -9;
        c.load(&v);
        EXPECT_EQ(v, c.value) << c.name;
    }
    EXPECT_FALSE(LoadisRev());
    EXPECT_FALSE(LoadisAnnotation());

    bool enable = true;
    int lpf = -9, hpf = -9, bsf = -9, bsfw = -9, mv = -9;
    // With no store, lpf and hpf become 0 and enable is kept, while the other three outputs are
    // left untouched; an open store instead gives 4 and 5.
    LoadFilterSetting(&enable, &lpf, &hpf, &bsf, &bsfw, &mv);
    EXPECT_EQ(lpf, 0);
    EXPECT_EQ(hpf, 0);
    EXPECT_TRUE(enable);
    EXPECT_EQ(bsf, -9);
    EXPECT_EQ(bsfw, -9);
    EXPECT_EQ(mv, -9);

    double low = -9, high = -9;
    LoadDispWaveRanges(&low, &high);
    EXPECT_EQ(low, -9);
    EXPECT_EQ(high, -9);
    // Only element 0 is -9 here; aggregate initialization zeroes the rest, so only element 0 is
    // checked.
    double ranges[16] = {-9};
    bool enabled[8] = {true};
    EXPECT_FALSE(LoadWaveRanges(1, ranges, enabled));
    EXPECT_EQ(ranges[0], -9);
    EXPECT_TRUE(enabled[0]);

    // Sets and the update do nothing, and nothing fails.
    SetTimeRange(1);
    SetFilterSetting(true, 1, 1, 1, 1, 1);
    SetWaveRanges(0, ranges, enabled);
    SetDispWaveRanges(1, 2);
    SetLabelName("a");
    SetisAnnotation(true);
    SettingFileUpdate();
    EXPECT_EQ(SettingFile, nullptr);
}

TEST_F(SettingsTest, TextKeys)
{
    // SavePath "0" counts as missing, while an empty ConvPath counts as found and reads as "".
    Open("[FILE]\r\nSavePath=0\r\n[OUTPUT]\r\nConvPath=\r\nLabelName=δ-θ-α-β-γ-a-b-c\r\n");
    struct Case {
        const char* name;
        bool (*load)(std::string*);
        bool found;
        const char* value;
    };
    const Case cases[] = {
        {"SavePath stored as 0", LoadLOGFilePath, false, "keep"},
        {"ConvPath stored empty", LoadConvFilePath, true, ""},
        {"LabelName", LoadLabelName, true, "δ-θ-α-β-γ-a-b-c"},
    };
    for (const Case& c : cases) {
        std::string out = "keep";
        EXPECT_EQ(c.load(&out), c.found) << c.name;
        EXPECT_EQ(out, c.value) << c.name;
    }
    // A load that finds SavePath missing does not put a default in its place.
    EXPECT_EQ(Stored("FILE", "SavePath"), "0");  // never written back
    SetLOGFilePath("/データ/ログ/");
    std::string folder;
    EXPECT_TRUE(LoadLOGFilePath(&folder));
    EXPECT_EQ(folder, "/データ/ログ/");
}

// A folder name with a line break used to inject keys ("TimeRange=99") and one with a blank at an end
// came back without it. Folder names on this platform may hold both.
TEST_F(SettingsTest, TextValuesComeBackExactlyAndInjectNothing)
{
    // Texts with line breaks, leading or trailing blanks and quotes; each must come back exactly
    // after an update and a reopen.
    const std::string texts[] = {"/tmp/x\r\n[VIEW]\r\nTimeRange=99", " /lead/", "/trail/ ", "/a\nb/", "\"/q/\""};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // Removes the file so each text starts from no file at all.
        std::filesystem::remove(path_);
        SettingFileResetForTest();
        Open(nullptr);
        SetLOGFilePath(text);
        SetConvFilePath(text);
        SetLabelName(text);
        SettingFileUpdate();
        SettingFileResetForTest();
        Open(nullptr);
        std::string log, conv, names;
        EXPECT_TRUE(LoadLOGFilePath(&log));
        EXPECT_TRUE(LoadConvFilePath(&conv));
        EXPECT_TRUE(LoadLabelName(&names));
        EXPECT_EQ(log, text);
        EXPECT_EQ(conv, text);
        EXPECT_EQ(names, text);
        int timeRange = -1;
        LoadTimeRange(&timeRange);
        // TimeRange is still the default 3, so the "TimeRange=99" inside the first text never
        // became a key.
        EXPECT_EQ(timeRange, 3);
    }
    // An ordinary folder keeps its line as it was.
    std::filesystem::remove(path_);
    SettingFileResetForTest();
    Open(nullptr);
    SetLOGFilePath("/home/user/ログ/");
    SettingFileUpdate();
    // Only [FILE] is written because nothing else was loaded or set; a plain path is stored as it
    // is, followed by a blank line after the section.
    EXPECT_EQ(FileBytes(), "[FILE]\r\nSavePath=/home/user/ログ/\r\n\r\n");
}

// Position keys: any negative value is missing. Keys of "FILTER", isRev, isAnnotation: only -1 (or no
// integer) is missing. A missing key gives its default and writes it back.
TEST_F(SettingsTest, IntegerKeysAndTheirMissingRules)
{
    struct Case {
        const char* section;
        const char* key;
        const char* stored;  // nullptr: key absent
        std::function<int()> load;
        int value;
        const char* after;  // what memory holds afterwards
    };
    // Wraps a one-pointer loader as a call that returns the value; the start value -99 shows up if
    // the loader leaves it untouched.
    auto pos = [](void (*f)(int*)) {
        return [f] {
            int v = -99;
            f(&v);
            return v;
        };
    };
    // which 0 to 4 picks LPF, HPF, BSF, BSF_W, MVMEAN in argument order; 5 returns ENABLE as 0 or
    // 1.
    auto filter = [](int which) {
        return [which] {
            bool en = false;
            int v[5] = {-99, -99, -99, -99, -99};
            LoadFilterSetting(&en, &v[0], &v[1], &v[2], &v[3], &v[4]);
            return which == 5 ? int(en) : v[which];
        };
    };
    // Section 0 reads [FFT] and section 1 reads [OUTPUT], as the cases below show.
    auto wc = [](int s) {
        return [s] {
            int v = -99;
            LoadWindowCycle(s, &v);
            return v;
        };
    };
    auto ov = [](int s) {
        return [s] {
            int v = -99;
            LoadOverlap(s, &v);
            return v;
        };
    };
    // For example, "0x0A" reads as 10 and stays stored as "0x0A"; ENABLE "-7" reads as true and is
    // kept, since only -1 or a non-integer counts as missing; BSF_W "1.5" is no integer, so it
    // reads as 0 and 0 is written back.
    const Case cases[] = {
        {"VIEW", "TimeRange", nullptr, pos(LoadTimeRange), 3, "3"},
        {"VIEW", "TimeRange", "-3", pos(LoadTimeRange), 3, "3"},
        {"VIEW", "TimeRange", "0x0A", pos(LoadTimeRange), 10, "0x0A"},
        {"VIEW", "TimeRange", "13", pos(LoadTimeRange), 13, "13"},
        {"VIEW", "TimeRange", "x", pos(LoadTimeRange), 3, "3"},
        {"VIEW", "VoltRange", nullptr, pos(LoadVoltRange), 2, "2"},
        {"VIEW", "VoltRange", "-1", pos(LoadVoltRange), 2, "2"},
        {"VIEW", "RimeDispSetting", "-5", pos(LoadTimeDispSetting), 0, "0"},
        {"VIEW", "RimeDispSetting", "1", pos(LoadTimeDispSetting), 1, "1"},
        {"FILTER", "LPF", "-3", filter(0), -3, "-3"},
        {"FILTER", "LPF", "-1", filter(0), 4, "4"},
        {"FILTER", "LPF", "2", filter(0), 2, "2"},
        {"FILTER", "HPF", nullptr, filter(1), 5, "5"},
        {"FILTER", "BSF", "-2", filter(2), -2, "-2"},
        {"FILTER", "BSF_W", "1.5", filter(3), 0, "0"},
        {"FILTER", "MVMEAN", "-1", filter(4), 0, "0"},
        {"FILTER", "ENABLE", "abc", filter(5), 1, "1"},
        {"FILTER", "ENABLE", "0", filter(5), 0, "0"},
        {"FILTER", "ENABLE", "-7", filter(5), 1, "-7"},
        {"FFT", "WindowCycle", nullptr, wc(0), 1, "1"},
        {"OUTPUT", "WindowCycle", "-4", wc(1), 1, "1"},
        {"OUTPUT", "WindowCycle", "5", wc(1), 5, "5"},
        {"FFT", "Overlap", nullptr, ov(0), 0, "0"},
        {"OUTPUT", "Overlap", "-1", ov(1), 0, "0"},
        {"FFT", "Overlap", "2", ov(0), 2, "2"},
        {"VIEW", "isRev", "-1", [] { return int(LoadisRev()); }, 0, "0"},
        {"VIEW", "isRev", "-2", [] { return int(LoadisRev()); }, 1, "-2"},
        {"VIEW", "isRev", "1", [] { return int(LoadisRev()); }, 1, "1"},
        {"OUTPUT", "isAnnotation", nullptr, [] { return int(LoadisAnnotation()); }, 1, "1"},
        {"OUTPUT", "isAnnotation", "0", [] { return int(LoadisAnnotation()); }, 0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + "=" + (c.stored ? c.stored : "(absent)"));
        SettingFileResetForTest();
        // Every file holds a section that none of the keys under test use, also when the key
        // itself is absent.
        std::string text = "[OTHER]\r\nx=1\r\n";
        if (c.stored != nullptr)
            text += std::string("[") + c.section + "]\r\n" + c.key + "=" + c.stored + "\r\n";
        Open(text);
        EXPECT_EQ(c.load(), c.value);
        // Shows whether the load wrote a default back into memory.
        EXPECT_EQ(Stored(c.section, c.key), c.after);
    }
}

TEST_F(SettingsTest, LowerCaseNamesAreFound)
{
    // Section and key names are matched without regard to case.
    Open("[view]\r\ntimerange=7\r\n[fft]\r\nwindowcycle=2\r\n");
    int v = -1;
    LoadTimeRange(&v);
    EXPECT_EQ(v, 7);
    LoadWindowCycle(0, &v);
    EXPECT_EQ(v, 2);
}

TEST_F(SettingsTest, WaveRangesStopAtTheFirstMissingBand)
{
    // Band 3 is missing, so band 4 is never reached.
    Open("[FFT]\r\n1=0.500000-4.000000-1\r\n2=4.000000-8.000000-0\r\n4=1-2-1\r\n");
    double ranges[10];
    std::fill(std::begin(ranges), std::end(ranges), -9.0);
    bool enabled[5] = {false, true, false, false, false};
    // The ranges stay -9 but the flags of bands 1 and 2 are written, so flags go out band by band
    // while ranges wait for every band.
    EXPECT_FALSE(LoadWaveRanges(0, ranges, enabled));
    for (double r : ranges) EXPECT_EQ(r, -9.0);
    EXPECT_TRUE(enabled[0]);
    EXPECT_FALSE(enabled[1]);
    EXPECT_FALSE(enabled[3]);
    // A missing band gets no default written back.
    EXPECT_EQ(Stored("FFT", "3"), "<absent>");  // nothing written back
}

TEST_F(SettingsTest, BadBandValues)
{
    struct Case {
        const char* value;
        Outcome outcome;
    };
    // A value splits at '-' into start, end and flag; a leading minus leaves an empty first part,
    // which fails conversion.
    const Case cases[] = {
        {"0.5-4.0", Outcome::IndexError},        // no flag part
        {"", Outcome::IndexError},               // no part at all
        {"-0.5-4-1", Outcome::ConversionError},  // negative start: empty first part
        {"0.5--4-1", Outcome::ConversionError},  // negative end
        {"a-4-1", Outcome::ConversionError},
        {"0.5-4-x", Outcome::ConversionError},  // flag is no integer
        {"0.5-4-1-junk", Outcome::Read},        // a fourth part is ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SettingFileResetForTest();
        // Section 1 has eight bands; band 1 is valid and band 2 holds the value under test.
        std::string text = std::string("[OUTPUT]\r\n1=1-2-1\r\n2=") + c.value + "\r\n";
        // Bands 3 to 8 are valid, so only band 2 can stop the read.
        for (int k = 3; k <= 8; ++k) text += std::to_string(k) + "=0-1-0\r\n";
        Open(text);
        double ranges[16];
        std::fill(std::begin(ranges), std::end(ranges), -9.0);
        bool enabled[8] = {};
        bool result = false;
        EXPECT_EQ(HowItEnds([&] { result = LoadWaveRanges(1, ranges, enabled); }), c.outcome);
        EXPECT_TRUE(enabled[0]);  // the band before is set in every case
        if (c.outcome == Outcome::Read) {
            EXPECT_TRUE(result);
            // Two doubles per band: band 2's range sits at ranges[2] and ranges[3].
            EXPECT_EQ(ranges[2], 0.5);
            EXPECT_EQ(ranges[3], 4.0);
            EXPECT_TRUE(enabled[1]);
        } else {
            // Band 1 was read, yet ranges[0] is unchanged, so no range is written when a later
            // band fails.
            EXPECT_EQ(ranges[0], -9.0);  // ranges untouched
        }
    }
}

TEST_F(SettingsTest, DispWaveRangeOutputsUpToTheError)
{
    struct Case {
        const char* stored;
        Outcome outcome;
        double low, high;
    };
    // "5" writes low and then throws the index error when looking for high; "-5-10" fails on its
    // empty first part before anything is written.
    const Case cases[] = {
        {"5", Outcome::IndexError, 5, -9},            // low set, then the index error
        {"-5-10", Outcome::ConversionError, -9, -9},  // neither set
        {"5--10", Outcome::ConversionError, 5, -9},
        {"12.5-40", Outcome::Read, 12.5, 40},
        {"1-2-3", Outcome::Read, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ExpectDispWaveRangeRead(c.stored, c.outcome, c.low, c.high);
        // A present DispWaveRange is never rewritten, even when reading it fails.
        EXPECT_EQ(Stored("FFT", "DispWaveRange"), c.stored);  // never rewritten when present
    }
}

// Under a decimal-comma locale every start used to fail with "'0.000000' is not a valid floating point
// value" and reset the shown frequency range.
TEST_F(SettingsTest, StoredNumbersUseAPointAndReadBackWhateverTheLocale)
{
    test_support::ScopedCommaNumericLocale commaProcess;  // the C library's too, where one can be had
    SetDecimalSeparator(',');
    Open(nullptr);
    double ranges[10] = {0.5, 4, 4, 8, 8, 13, 13, 30, 30, 100};
    bool enabled[5] = {true, false, true, true, false};
    SetWaveRanges(0, ranges, enabled);
    SetDispWaveRanges(2.25, 48);
    // Stored with a point and six decimals, even though the user's separator is a comma.
    EXPECT_EQ(Stored("FFT", "1"), "0.500000-4.000000-1");
    EXPECT_EQ(Stored("FFT", "2"), "4.000000-8.000000-0");
    EXPECT_EQ(Stored("FFT", "DispWaveRange"), "2.250000-48.000000");
    SettingFileUpdate();

    // The stored text reads back the same under either separator.
    for (char separator : {',', '.'}) {
        SCOPED_TRACE(separator);
        SetDecimalSeparator(separator);
        SettingFileResetForTest();
        Open(nullptr);
        double back[10] = {};
        bool en[5] = {};
        EXPECT_TRUE(LoadWaveRanges(0, back, en));
        for (int i = 0; i < 10; ++i) EXPECT_EQ(back[i], ranges[i]);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(en[i], enabled[i]);
        double low = 0, high = 0;
        LoadDispWaveRanges(&low, &high);
        EXPECT_EQ(low, 2.25);
        EXPECT_EQ(high, 48);
    }

    // A value typed into the file with the user's separator reads too; another separator does not.
    struct Case {
        char user;
        const char* stored;
        Outcome outcome;
        double low, high;
    };
    // With ',' as the user's separator both ',' and '.' read; with '.', a comma fails, and ';'
    // fails under ','.
    const Case cases[] = {
        {',', "2,5-40,25", Outcome::Read, 2.5, 40.25},
        {',', "2.5-40,25", Outcome::Read, 2.5, 40.25},
        {'.', "2,5-40", Outcome::ConversionError, -9, -9},
        {',', "2;5-40", Outcome::ConversionError, -9, -9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        SetDecimalSeparator(c.user);
        ExpectDispWaveRangeRead(c.stored, c.outcome, c.low, c.high);
    }
}

TEST_F(SettingsTest, EverySettingSurvivesAnUpdateAndAReopen)
{
    Open(nullptr);
    double r0[10] = {0.5, 4, 4, 8, 8, 13, 13, 30, 30, 100};
    bool e0[5] = {true, true, false, true, false};
    // 16.125 is a binary fraction that six decimals hold exactly, so the equality checks after the
    // reopen can hold.
    double r1[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16.125};
    bool e1[8] = {false, true, false, true, true, false, true, true};
    SetLOGFilePath("/home/user/ログ/");
    SetTimeRange(9);
    SetVoltRange(0);
    SetFilterSetting(false, 7, 2, 1, 3, 4);
    SetisRev(true);
    SetTimeDispSetting(1);
    SetDispWaveRanges(1.5, 60);
    SetWindowCycle(0, 2);
    SetOverlap(0, 1);
    SetWaveRanges(0, r0, e0);
    SetConvFilePath("/out/");
    SetWaveRanges(1, r1, e1);
    SetLabelName("d-t-a-b-g-x-y-z");
    SetisAnnotation(false);
    SetWindowCycle(1, 3);
    SetOverlap(1, 2);
    SettingFileUpdate();

    SettingFileResetForTest();
    Open(nullptr);
    std::string s;
    EXPECT_TRUE(LoadLOGFilePath(&s));
    EXPECT_EQ(s, "/home/user/ログ/");
    int v = -1;
    LoadTimeRange(&v);
    EXPECT_EQ(v, 9);
    LoadVoltRange(&v);
    EXPECT_EQ(v, 0);
    bool en = true;
    int f[5];
    LoadFilterSetting(&en, &f[0], &f[1], &f[2], &f[3], &f[4]);
    EXPECT_FALSE(en);
    EXPECT_EQ(std::vector<int>(f, f + 5), (std::vector<int>{7, 2, 1, 3, 4}));
    EXPECT_TRUE(LoadisRev());
    LoadTimeDispSetting(&v);
    EXPECT_EQ(v, 1);
    double low = 0, high = 0;
    LoadDispWaveRanges(&low, &high);
    EXPECT_EQ(low, 1.5);
    EXPECT_EQ(high, 60);
    double b0[10];
    bool be0[5];
    ASSERT_TRUE(LoadWaveRanges(0, b0, be0));
    EXPECT_TRUE(std::equal(b0, b0 + 10, r0));
    EXPECT_TRUE(std::equal(be0, be0 + 5, e0));
    double b1[16];
    bool be1[8];
    ASSERT_TRUE(LoadWaveRanges(1, b1, be1));
    EXPECT_TRUE(std::equal(b1, b1 + 16, r1));
    EXPECT_TRUE(std::equal(be1, be1 + 8, e1));
    LoadWindowCycle(0, &v);
    EXPECT_EQ(v, 2);
    LoadOverlap(0, &v);
    EXPECT_EQ(v, 1);
    LoadWindowCycle(1, &v);
    EXPECT_EQ(v, 3);
    LoadOverlap(1, &v);
    EXPECT_EQ(v, 2);
    EXPECT_TRUE(LoadConvFilePath(&s));
    EXPECT_EQ(s, "/out/");
    EXPECT_TRUE(LoadLabelName(&s));
    EXPECT_EQ(s, "d-t-a-b-g-x-y-z");
    EXPECT_FALSE(LoadisAnnotation());
}

TEST_F(SettingsTest, UpdateDropsCommentsAndLinesBeforeTheFirstSection)
{
    Open("top=1\r\n; note\r\n[VIEW]\r\n; inner note\r\nTimeRange=4\r\n");
    SettingFileUpdate();
    // Lines before the first section and comment lines are lost; a blank line follows the section.
    EXPECT_EQ(FileBytes(), "[VIEW]\r\nTimeRange=4\r\n\r\n");
}

TEST_F(SettingsTest, FileErrors)
{
    // A file that exists but cannot be read: the error leaves Init and the store stays closed.
    EXPECT_THROW(SettingFileInit("/proc/self/mem"), EFOpenError);
    // Init threw before any store was set, so loads give the no-store fallbacks, such as VoltRange
    // 1.
    EXPECT_EQ(SettingFile, nullptr);
    int v = -1;
    LoadVoltRange(&v);
    EXPECT_EQ(v, 1);

    // A file that cannot be created: the error leaves the update, memory is unchanged.
    const std::string gone = dir_.Path("gone/setting_bv.ini");
    // Init over a path in a folder that does not exist does not throw; the failure comes only at
    // the update.
    SettingFileInit(gone);
    SetTimeRange(6);
    EXPECT_THROW(SettingFileUpdate(), EFCreateError);
    LoadTimeRange(&v);
    EXPECT_EQ(v, 6);
}

TEST_F(SettingsTest, AFailedUpdateKeepsTheOldFile)
{
    const std::string old = "[FILE]\r\nSavePath=/old/\r\n\r\n[VIEW]\r\nTimeRange=4\r\n\r\n";
    Open(old);
    // A 50000-character label makes the new file far larger than the 16-byte limit.
    SetLabelName(std::string(50000, 'n'));
    {
        // The limit is scoped, so it ends before the old file is read back.
        test_support::FileSizeLimit fullDisk(16);  // the disk fills up after 16 bytes
        ASSERT_TRUE(fullDisk.Ok());
        EXPECT_THROW(SettingFileUpdate(), EFCreateError);
    }
    // The old file's bytes survive the failed update unchanged.
    EXPECT_EQ(FileBytes(), old);
    SettingFileResetForTest();
    Open(nullptr);
    std::string folder;
    EXPECT_TRUE(LoadLOGFilePath(&folder));
    EXPECT_EQ(folder, "/old/");
}

TEST_F(SettingsTest, SectionIndexOutsideTheTableIsRefused)
{
    Open(nullptr);
    double ranges[16] = {};
    bool enabled[8] = {};
    // Index 2, -1 and 7 lie outside the two sections: sets write nothing and loads return false or
    // leave their outputs as they were.
    SetWaveRanges(2, ranges, enabled);
    SetWindowCycle(-1, 5);
    EXPECT_FALSE(LoadWaveRanges(2, ranges, enabled));
    int v = -9;
    LoadOverlap(7, &v);
    EXPECT_EQ(v, -9);
    EXPECT_EQ(SettingFile->GetText(), "");
}
