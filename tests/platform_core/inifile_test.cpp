/*
 * Tests TMemIniFile, which loads an INI file into memory, answers section and key lookups
 * case-insensitively, and writes its text back with UpdateFile. On reading, padding is trimmed,
 * CR, LF and CRLF all end a line, comments and keys before the first section are dropped, and an
 * encoding mark selects ANSI, UTF-8 or UTF-16 text. GetText and UpdateFile produce a normalised
 * form: CRLF line ends, a blank line after each section, and the original encoding mark. Values
 * that could not survive a bare line are quoted with escapes. Failed opens and writes raise
 * EFOpenError or EFCreateError carrying the path and the system's reason. A failed write leaves
 * the old file whole, and the new file keeps the old one's permissions and symbolic link. IniTest
 * points every test at test.ini inside a fresh TempDir.
 */
#include "platform/core/inifile.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"
#include "tests/support/Utf16.h"

namespace {

class IniTest : public ::testing::Test {
protected:
    void WriteBytes(const std::string& bytes) const { dir_.Write("test.ini", bytes); }
    std::string ReadBytes() const { return dir_.Read("test.ini"); }

    test_support::TempDir dir_;
    // path_ is declared after dir_ so it is initialised from an already constructed TempDir.
    // Members initialise in declaration order, so swapping the two would call Path on an unbuilt
    // object.
    const std::string path_ = dir_.Path("test.ini");
};

using test_support::Utf16Bytes;

}  // namespace

TEST_F(IniTest, ReadingRules)
{
    // The input mixes CRLF, LF and bare CR line ends. It also has padding around brackets, names
    // and values, a key before any section, lines without '=', and a repeated [View].
    WriteBytes(
        "orphan=dropped\r\n"
        "; a comment\r\n"
        "  [ View ]  \r\n"
        "   TimeRange   =   5   \r\n"
        "\tisRev=1\r\n"
        "Empty=\r\n"
        "Eq=a=b\r\n"
        "no equals sign here\r\n"
        "  ;indented comment=1\r\n"
        "[Unix]\n"
        "k=lf\n"
        "[Mac]\r"
        "k=cr\r"
        "[View]\r\n"
        "TimeRange=99\r\n");
    TMemIniFile ini(path_);
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Only the first '=' splits a line, so "Eq=a=b" reads "a=b". The orphan key, the line without
    // '=', and the indented ';' line are not readable keys, even though the line without '='
    // survives in GetText below.
    const Case cases[] = {
        {"View", "TimeRange", "5"},
        {"VIEW", "timerange", "5"},
        {"view", "ISREV", "1"},
        {"View", "Empty", ""},
        {"View", "Eq", "a=b"},
        {"Unix", "k", "lf"},
        {"Mac", "k", "cr"},
        {"View", "orphan", "<def>"},
        {"View", "no equals sign here", "<def>"},
        {"View", ";indented comment", "<def>"},
        {"Nope", "k", "<def>"},
        {"View", "missing", "<def>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<def>"), c.value);
    }
    EXPECT_TRUE(ini.SectionExists("VIEW"));
    EXPECT_FALSE(ini.ValueExists("View", "Nope"));
    // The second [View] is kept and written back, but the first one answers.
    EXPECT_EQ(ini.GetText(), "[View]\r\nTimeRange=5\r\nisRev=1\r\nEmpty=\r\nEq=a=b\r\nno equals sign here\r\n\r\n"
                             "[Unix]\r\nk=lf\r\n\r\n[Mac]\r\nk=cr\r\n\r\n[View]\r\nTimeRange=99\r\n\r\n");
}

TEST_F(IniTest, IntegersDecimalHexAndBadText)
{
    WriteBytes("[S]\r\ndec=-12\r\nhex=0x0A\r\nHEX=0X1f\r\nshort=0x\r\nbad=12abc\r\nempty=\r\nfloat=1.5\r\n");
    TMemIniFile ini(path_);
    struct Case {
        const char* key;
        int value;
    };
    // The hex prefix works in either case. "0x" with no digits, trailing letters, an empty value
    // and a fraction all fall back to the default 7, the same as a missing key.
    const Case cases[] = {{"dec", -12}, {"hex", 10},  {"HEX", 10},  {"short", 7},
                          {"bad", 7},   {"empty", 7}, {"float", 7}, {"missing", 7}};
    for (const Case& c : cases) EXPECT_EQ(ini.ReadInteger("S", c.key, 7), c.value) << c.key;
    ini.WriteInteger("S", "neg", -3);
    EXPECT_EQ(ini.ReadString("S", "neg", ""), "-3");
}

TEST_F(IniTest, ChangesReplaceInPlaceOrAppend)
{
    WriteBytes("[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n");
    TMemIniFile ini(path_);
    ini.WriteString("a", "X", "10");   // existing key, other case: replaced where it stands
    ini.WriteString("A", "w", "new");  // new key: end of its section
    ini.WriteString("C", "k", "v");    // new section: end of the file
    ini.WriteString("B", "z", "");     // an empty value stays a key
    // The replaced key keeps its original spelling "x" even though it was written as "X" in
    // section "a".
    EXPECT_EQ(ini.GetText(), "[A]\r\nx=10\r\ny=2\r\nw=new\r\n\r\n[B]\r\nz=\r\n\r\n[C]\r\nk=v\r\n\r\n");
    EXPECT_EQ(ini.ReadString("B", "z", "<def>"), "");
}

TEST_F(IniTest, UpdateDropsCommentsAndOrphansAndEndsLinesWithCrLf)
{
    WriteBytes("before=1\n;comment\n[FILE]\nSavePath=/data/\n\n\n");
    TMemIniFile ini(path_);
    ini.UpdateFile();
    // The three trailing LF-only blank lines collapse into the single CRLF blank line that ends
    // the section.
    EXPECT_EQ(ReadBytes(), "[FILE]\r\nSavePath=/data/\r\n\r\n");
}

TEST_F(IniTest, MissingFileIsEmptyAndIsCreatedWithoutMark)
{
    TMemIniFile ini(path_);
    EXPECT_EQ(ini.ReadString("A", "b", "def"), "def");
    // A missing file reads as empty with ANSI encoding. UpdateFile still creates it, empty, and
    // later text is written as raw UTF-8 bytes with no mark.
    EXPECT_EQ(ini.Encoding(), TIniEncoding::Ansi);
    ini.UpdateFile();
    EXPECT_EQ(ReadBytes(), "");
    ini.WriteString("見出し", "キー", "値");
    ini.UpdateFile();
    EXPECT_EQ(ReadBytes(), "[見出し]\r\nキー=値\r\n\r\n");
}

// Each encoding is read and written back in the same encoding, with its mark.
TEST_F(IniTest, EncodingRoundTrips)
{
    // The inputs begin with a comment so the round trip also shows it dropped. 𝄞 lies outside the
    // basic plane: it needs a surrogate pair in UTF-16 and four bytes in UTF-8, so both paths are
    // exercised.
    const std::u16string in16 = u"; c\r\n[FILE]\r\nSavePath=/ホーム/データ𝄞/\r\n";
    const std::u16string out16 = u"[FILE]\r\nSavePath=/ホーム/データ𝄞/\r\nName=測定\r\n\r\n";
    const std::string in8 = "; c\r\n[FILE]\r\nSavePath=/ホーム/データ𝄞/\r\n";
    const std::string out8 = "[FILE]\r\nSavePath=/ホーム/データ𝄞/\r\nName=測定\r\n\r\n";
    struct Case {
        const char* name;
        TIniEncoding enc;
        std::string in, out;
    };
    const Case cases[] = {
        {"no mark", TIniEncoding::Ansi, in8, out8},
        {"UTF-8", TIniEncoding::UTF8, "\xEF\xBB\xBF" + in8, "\xEF\xBB\xBF" + out8},
        {"UTF-16 LE", TIniEncoding::UTF16LE, "\xFF\xFE" + Utf16Bytes(in16, false),
         "\xFF\xFE" + Utf16Bytes(out16, false)},
        {"UTF-16 BE", TIniEncoding::UTF16BE, "\xFE\xFF" + Utf16Bytes(in16, true), "\xFE\xFF" + Utf16Bytes(out16, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(c.in);
        TMemIniFile ini(path_);
        EXPECT_EQ(ini.Encoding(), c.enc);
        EXPECT_EQ(ini.ReadString("file", "savepath", ""), "/ホーム/データ𝄞/");
        ini.WriteString("FILE", "Name", "測定");
        ini.UpdateFile();
        EXPECT_EQ(ReadBytes(), c.out);
        // A second object rereads the written bytes, showing the mark is detected again and the
        // new value decodes.
        TMemIniFile again(path_);
        EXPECT_EQ(again.Encoding(), c.enc);
        EXPECT_EQ(again.ReadString("FILE", "Name", ""), "測定");
    }
}

TEST_F(IniTest, BrokenUtf16IsReadAsFarAsItGoes)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* value;
    };
    // The "mark only" and "mark and one byte" cases decode to no text at all, so the lookup gives
    // the default.
    const Case cases[] = {
        // An odd byte count: the last half unit is dropped.
        {"odd size", "\xFF\xFE" + Utf16Bytes(u"[S]\r\nk=v\r\n", false) + "\x41", "v"},
        {"odd size, no line end", "\xFF\xFE" + Utf16Bytes(u"[S]\r\nk=v", false) + "\x41", "v"},
        // A lone surrogate becomes U+FFFD.
        {"lone high surrogate",
         "\xFE\xFF" + Utf16Bytes(u"[S]\r\nk=a", true) + std::string("\xD8\x00", 2) + Utf16Bytes(u"b\r\n", true),
         "a\xEF\xBF\xBD"
         "b"},
        {"lone low surrogate at end", "\xFF\xFE" + Utf16Bytes(u"[S]\r\nk=a", false) + std::string("\x00\xDC", 2),
         "a\xEF\xBF\xBD"},
        {"mark only", "\xFF\xFE", "<def>"},
        {"mark and one byte", "\xFE\xFF\x00", "<def>"},
    };
    // After UpdateFile, rereading must give the same text. This shows the replacement character
    // and the trimmed input are written as valid text that loads back unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(c.bytes);
        TMemIniFile ini(path_);
        EXPECT_EQ(ini.ReadString("S", "k", "<def>"), c.value);
        ini.UpdateFile();
        TMemIniFile again(path_);
        EXPECT_EQ(again.GetText(), ini.GetText());
    }
}

TEST_F(IniTest, RandomBytesLoadWithoutHarm)
{
    // A fixed seed makes the bytes identical on every run, so a failure reproduces. round % 4
    // cycles through no mark and the three marks, six rounds each.
    std::mt19937 rng(12345);
    const char* marks[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        std::string bytes = marks[round % 4];
        // Odd and even sizes; a bias towards the characters that shape the file.
        const size_t n = 1000 + rng() % 20000;
        const char shaping[] = {'[', ']', '=', ';', '\r', '\n', ' ', '\0'};
        // About one byte in four (rng() % 4 == 0) comes from the shaping set, which includes NUL.
        // Totals range from 1000 to 20999 bytes.
        for (size_t i = 0; i < n; ++i)
            bytes += (rng() % 4 == 0) ? shaping[rng() % sizeof shaping] : static_cast<char>(rng());
        WriteBytes(bytes);
        TMemIniFile ini(path_);
        // Whatever the noise parsed into, a key written into [S] must read back both in memory and
        // after a save and reload.
        ini.WriteString("S", "k", "v");
        EXPECT_EQ(ini.ReadString("S", "k", ""), "v");
        ini.UpdateFile();
        TMemIniFile again(path_);
        EXPECT_EQ(again.ReadString("S", "k", ""), "v");
    }
}

TEST_F(IniTest, TenMegabyteLine)
{
    const std::string big(10 * 1024 * 1024, 'x');
    // Two 10 MiB lines appear: one is a value, the other a bare line without '=' between keys.
    // Keys and the section after them must still be found.
    WriteBytes("[S]\r\nbig=" + big + "\r\nafter=1\r\n" + big + "\r\n[T]\r\nk=2\r\n");
    TMemIniFile ini(path_);
    EXPECT_EQ(ini.ReadString("S", "big", "").size(), big.size());
    EXPECT_EQ(ini.ReadString("S", "after", ""), "1");
    EXPECT_EQ(ini.ReadInteger("T", "k", 0), 2);
}

TEST_F(IniTest, FileErrorsCarryThePathAndTheSystemText)
{
    // Exists but cannot be read (reading this file fails even for root).
    try {
        TMemIniFile ini("/proc/self/mem");
        ADD_FAILURE() << "no error";
    } catch (const EFOpenError& e) {
        // The message starts with a fixed prefix holding the quoted path and must carry further
        // text after it, the system's reason.
        EXPECT_EQ(e.Message().rfind("Cannot open file \"/proc/self/mem\". ", 0), 0u) << e.Message();
        EXPECT_GT(e.Message().size(), std::string("Cannot open file \"/proc/self/mem\". ").size());
    }

    // A pipe is refused at once instead of waiting for a writer.
    const std::string fifo = dir_.Path("pipe.ini");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The braces build a temporary, so construction alone must throw.
    EXPECT_THROW(TMemIniFile{fifo}, EFOpenError);

    const std::string noFolder = dir_.Path("gone/test.ini");
    // A path in a missing folder loads as an empty file. The error comes only at UpdateFile, with
    // the text of ENOENT, and the in-memory value survives the failure.
    TMemIniFile ini(noFolder);
    ini.WriteString("A", "b", "c");
    try {
        ini.UpdateFile();
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file \"" + noFolder + "\". " + std::strerror(ENOENT));
    }
    EXPECT_EQ(ini.ReadString("A", "b", ""), "c");
}

// A full disk used to leave the file cut short, and the next start lost everything after the cut.
TEST_F(IniTest, AFailedWriteLeavesTheOldFileWhole)
{
    const std::string old = "[FILE]\r\nSavePath=/old/\r\n\r\n";
    WriteBytes(old);
    // Mode 0640 is set so the later check can tell that the replacement kept the old file's mode.
    ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
    TMemIniFile ini(path_);
    ini.WriteString("VIEW", "Big", std::string(100000, 'x'));
    {
        // Within this block a FileSizeLimit of 4096 is held. The 100000-character value makes the
        // new text larger than that limit.
        test_support::FileSizeLimit fullDisk(4096);
        ASSERT_TRUE(fullDisk.Ok());
        try {
            ini.UpdateFile();
            ADD_FAILURE() << "no error";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.Message().rfind("Cannot create file \"" + path_ + "\". ", 0), 0u) << e.Message();
        }
    }
    EXPECT_EQ(ReadBytes(), old);
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Root()), {}), 1);

    // With room again the new content replaces the old, with the old file's permissions.
    ini.UpdateFile();
    // The object still holds its changes after the failed write, so a plain retry succeeds once
    // the limit is gone.
    EXPECT_EQ(ReadBytes(), ini.GetText());
    struct stat st {};
    ASSERT_EQ(::stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Root()), {}), 1);
}

TEST_F(IniTest, ALinkToTheFileStaysALink)
{
    // path_ becomes a link to real.ini. After the update the link itself remains, and the new text
    // lands in real.ini.
    const std::string real = dir_.Write("real.ini", "[A]\r\nk=1\r\n");
    std::filesystem::create_symlink(real, path_);
    TMemIniFile ini(path_);
    ini.WriteString("A", "k", "2");
    ini.UpdateFile();
    EXPECT_TRUE(std::filesystem::is_symlink(path_));
    EXPECT_EQ(dir_.Read("real.ini"), "[A]\r\nk=2\r\n\r\n");
}

// A value with a line break used to end its line and inject keys and sections; blanks at its ends
// were lost. Every value now reads back as it was set, and ordinary values keep their line.
TEST_F(IniTest, EveryTextValueReadsBackExactly)
{
    struct Case {
        std::string value;
        std::string line;  // as written to the file
    };
    // Plain values are written bare even with inner blanks, quotes or backslashes, such as
    // "C:\dir\". Quoting is used when a value holds CR or LF, begins or ends with a blank (a
    // leading tab here), or is at least two characters long and both starts and ends with '"'.
    // Inside quotes only CR, LF, backslash and '"' are escaped; tab and \x01 stay raw. A lone '"'
    // stays bare.
    const Case cases[] = {
        {"/tmp/a b/", "k=/tmp/a b/"},
        {"C:\\dir\\", "k=C:\\dir\\"},
        {"a \"b\" c", "k=a \"b\" c"},
        {"\"open", "k=\"open"},
        {"", "k="},
        {"\xE6\x97\xA5 \xE6\x9C\xAC", "k=\xE6\x97\xA5 \xE6\x9C\xAC"},
        {"/tmp/x\r\n[VIEW]\r\nTimeRange=99", "k=\"/tmp/x\\r\\n[VIEW]\\r\\nTimeRange=99\""},
        {"a\nb\rc", "k=\"a\\nb\\rc\""},
        {" lead", "k=\" lead\""},
        {"trail ", "k=\"trail \""},
        {" ", "k=\" \""},
        {"\tx\x01", "k=\"\tx\x01\""},
        {"\"x\"", "k=\"\\\"x\\\"\""},
        {"\"", "k=\""},
        {"\" \\n \"", "k=\"\\\" \\\\n \\\"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each case starts without a file so the written bytes hold only this case.
        std::filesystem::remove(path_);
        {
            TMemIniFile ini(path_);
            ini.WriteString("S", "k", c.value);
            ini.WriteString("S", "after", "1");
            EXPECT_EQ(ini.ReadString("S", "k", "<def>"), c.value);
            ini.UpdateFile();
        }
        EXPECT_EQ(ReadBytes(), "[S]\r\n" + c.line + "\r\nafter=1\r\n\r\n");
        TMemIniFile back(path_);
        EXPECT_EQ(back.ReadString("S", "k", "<def>"), c.value);
        EXPECT_EQ(back.ReadString("S", "after", "<def>"), "1");
        // No [VIEW] section exists after reloading, which shows the injected "[VIEW]" stayed
        // inside the value.
        EXPECT_FALSE(back.SectionExists("VIEW"));
        EXPECT_EQ(back.GetText(), "[S]\r\n" + c.line + "\r\nafter=1\r\n\r\n");
    }
}

TEST_F(IniTest, HandWrittenQuotesReadAsBeforeUnlessTheyFormAQuotedValue)
{
    WriteBytes("[S]\r\n"
               "quoted =  \"a b\"  \r\n"
               "escapes=\"1\\r\\n2\\\\3\\\"4\"\r\n"
               "otherEscape=\"a\\qb\"\r\n"
               "bareQuote=\"a\"b\"\r\n"
               "lastBackslash=\"a\\\"\r\n"
               "one=\"\r\n");
    TMemIniFile ini(path_);
    struct Case {
        const char* key;
        std::string value;
    };
    const Case cases[] = {
        {"quoted", "a b"},         {"escapes", "1\r\n2\\3\"4"},  {"otherEscape", "\"a\\qb\""},
        {"bareQuote", "\"a\"b\""}, {"lastBackslash", "\"a\\\""}, {"one", "\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ini.ReadString("S", c.key, "<def>"), c.value);
    }
}
