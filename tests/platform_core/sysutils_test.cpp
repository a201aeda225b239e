/*
 * Tests text and number conversion. The integer functions accept decimal and 0x forms. Float
 * reading and writing follow a process-wide decimal separator, which can be set with
 * SetDecimalSeparator or is read once from the locale environment variables. Because that read
 * happens only once per process, each environment is checked by spawning this same test program
 * with a clean environment. The child runs only DecimalSeparatorProbe.Report, which writes the
 * separator it saw to a file named by SYSUTILS_SEPARATOR_PROBE. SeparatorGuard sets a separator
 * for one case and puts '.' back afterwards.
 */
#include "platform/core/sysutils.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "tests/support/Locale.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace {

// Restores "." after tests that change the separator.
class SeparatorGuard {
public:
    // The destructor restores '.' rather than the earlier separator, so later tests start from '.'
    // whatever this test set.
    explicit SeparatorGuard(char c) { SetDecimalSeparator(c); }
    ~SeparatorGuard() { SetDecimalSeparator('.'); }
};

}  // namespace

TEST(StrToInt, AcceptsDecimalAndHexForms)
{
    struct Case {
        const char* text;
        int value;
    };
    // Leading blanks and a sign before "0x" are accepted. Hex covers the full 32 bits, so
    // "0xFFFFFFFF" wraps to -1, while decimal "2147483648" is refused.
    const Case cases[] = {
        {"0", 0},
        {"12", 12},
        {"  12", 12},
        {"\t7", 7},
        {"+5", 5},
        {"-7", -7},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int>::min()},
        {"0x0A", 10},
        {"0X1f", 31},
        {"0x1", 1},
        {"-0x10", -16},
        {"0x7FFFFFFF", 2147483647},
        {"0xFFFFFFFF", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int out = -99;
        EXPECT_TRUE(TryStrToInt(c.text, out));
        EXPECT_EQ(out, c.value);
        EXPECT_EQ(StrToInt(c.text), c.value);
        EXPECT_EQ(StrToIntDef(c.text, -99), c.value);
    }
}

TEST(StrToInt, RefusesTextThatIsNoInteger)
{
    const char* cases[] = {
        "",
        " ",
        "12 ",
        "1.5",
        "abc",
        "1a",
        "0x",
        "0xG",
        "0x1 ",
        "--1",
        "+",
        "-",
        "2147483648",
        "-2147483649",
        "99999999999999999999",
        "0x100000000",
        "$10"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        int out = 42;
        EXPECT_FALSE(TryStrToInt(text, out));
        // On failure the output argument is left as it was, and StrToInt's message quotes the text
        // exactly.
        EXPECT_EQ(out, 42);
        EXPECT_EQ(StrToIntDef(text, -1), -1);
        try {
            StrToInt(text);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), std::string("'") + text + "' is not a valid integer value");
        }
    }
}

TEST(StrToFloat, ReadsWithTheUserSeparatorOnly)
{
    struct Case {
        const char* text;
        char sep;
        bool ok;
        double value;
    };
    // Only the current separator works as a decimal point: "1.5" fails with ',' and "1,5" fails
    // with '.'. Blanks at both ends are allowed. Underflow such as "1e-400" reads 0, but overflow
    // "1e999", "nan", "inf" and hex are refused.
    const Case cases[] = {
        {"1.5", '.', true, 1.5},  {"-0.25", '.', true, -0.25}, {" 2.5 ", '.', true, 2.5},
        {"+3", '.', true, 3},     {"1e3", '.', true, 1000},    {"1.5E-2", '.', true, 0.015},
        {".5", '.', true, 0.5},   {"5.", '.', true, 5},        {"100.000000", '.', true, 100},
        {"1e-400", '.', true, 0}, {"1,5", ',', true, 1.5},     {"0,500000", ',', true, 0.5},
        {"1.5", ',', false, 0},   {"1,5", '.', false, 0},      {"", '.', false, 0},
        {"-", '.', false, 0},     {".", '.', false, 0},        {"abc", '.', false, 0},
        {"1e", '.', false, 0},    {"1e999", '.', false, 0},    {"nan", '.', false, 0},
        {"inf", '.', false, 0},   {"0x10", '.', false, 0},     {"1.5.2", '.', false, 0},
        {"1 5", '.', false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " sep " + c.sep);
        SeparatorGuard guard(c.sep);
        double out = -99;
        EXPECT_EQ(TryStrToFloat(c.text, out), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(out, c.value);
            EXPECT_DOUBLE_EQ(StrToFloat(c.text), c.value);
        } else {
            EXPECT_EQ(out, -99);
            try {
                StrToFloat(c.text);
                ADD_FAILURE() << "no error";
            } catch (const EConvertError& e) {
                EXPECT_EQ(e.Message(), std::string("'") + c.text + "' is not a valid floating point value");
            }
        }
    }
}

TEST(FloatToStr, GeneralFormWithFifteenDigits)
{
    struct Case {
        double v;
        char sep;
        const char* text;
    };
    // Fifteen significant digits: 0.1 + 0.2 = 0.30000000000000004 rounds to "0.3". Exponent form
    // starts at 1e15, which needs 16 digits, and below 1e-4: 0.0001 stays fixed while 0.00001
    // gives "1E-5". The exponent uses 'E' with no '+' or leading zeros, and -0.0 prints "0".
    const Case cases[] = {
        {0.5, '.', "0.5"},
        {100, '.', "100"},
        {0, '.', "0"},
        {-0.0, '.', "0"},
        {-1.25, '.', "-1.25"},
        {0.1 + 0.2, '.', "0.3"},
        {1.0 / 3, '.', "0.333333333333333"},
        {2.0 / 3, '.', "0.666666666666667"},
        {123456789012345.0, '.', "123456789012345"},
        {1e15, '.', "1E15"},
        {-1e20, '.', "-1E20"},
        {1.5e300, '.', "1.5E300"},
        {0.0001, '.', "0.0001"},
        {0.00001, '.', "1E-5"},
        {1.5e-7, '.', "1.5E-7"},
        {62.5, '.', "62.5"},
        {1000.25, ',', "1000,25"},
        {2.5e-6, ',', "2,5E-6"},
        {std::numeric_limits<double>::infinity(), '.', "INF"},
        {-std::numeric_limits<double>::infinity(), '.', "-INF"},
        {std::numeric_limits<double>::quiet_NaN(), '.', "NAN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SeparatorGuard guard(c.sep);
        EXPECT_EQ(FloatToStr(c.v), c.text);
    }
}

TEST(FloatToStr, ReadsBackToTheSameFifteenDigits)
{
    const double values[] = {0.1, 3.14159265358979, 1e-5, 123.456, 99999.5, 7e22, 4.9e-300};
    for (double v : values) {
        double back = StrToFloat(FloatToStr(v));
        // Fifteen digits cannot carry every bit of a double, so a relative tolerance of 1e-14 is
        // allowed rather than exact equality.
        EXPECT_NEAR(back, v, std::abs(v) * 1e-14) << v;
    }
}

TEST(IntToStrAndTrim, Basics)
{
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-42), "-42");
    EXPECT_EQ(IntToStr(9000000000LL), "9000000000");
    struct Case {
        std::string in, out;
    };
    // Trim strips control characters, NUL included, as well as blanks at both ends. UTF-8 bytes of
    // 0x80 and above are kept.
    const Case cases[] = {{"", ""},
                          {"   ", ""},
                          {" a b ", "a b"},
                          {"\t\r\nx\x01", "x"},
                          {std::string("\0y\0", 3), "y"},
                          {"ホーム ", "ホーム"}};
    for (const Case& c : cases) EXPECT_EQ(Trim(c.in), c.out);
}

// The separator is read from the environment once per process, so each environment is probed in a
// fresh run of this program that executes only the probe below.
TEST(DecimalSeparatorProbe, Report)
{
    // SYSUTILS_SEPARATOR_PROBE is set only by Probe, so a normal test run skips this test.
    const char* outPath = std::getenv("SYSUTILS_SEPARATOR_PROBE");
    if (outPath == nullptr)
        GTEST_SKIP() << "only run as a child of DecimalSeparator.ReadFromEnvironment";
    std::ofstream(outPath) << DecimalSeparator();
}

class DecimalSeparatorEnv : public ::testing::Test {
protected:
    // The locale folder is built once and shared by every probe in the suite.
    static void SetUpTestSuite()
    {
        dir_ = std::make_unique<test_support::TempDir>("sysutils_locale");
        // A locale with "," built into our own folder; LOCPATH lets the child find it.
        haveComma_ = test_support::BuildCommaLocale(dir_->Root());
    }
    static void TearDownTestSuite() { dir_.reset(); }

    // Runs the probe with exactly these environment variables; gives the separator it saw.
    static char Probe(const std::vector<std::string>& vars)
    {
        // An old result is removed so that a child that writes nothing leaves the read at '?'.
        std::string out = dir_->Path("probe.txt");
        std::filesystem::remove(out);
        std::vector<std::string> env = vars;
        // The child gets only these variables, so the parent's LANG and LC_* settings do not leak
        // into a case.
        env.push_back("SYSUTILS_SEPARATOR_PROBE=" + out);
        env.push_back("LOCPATH=" + dir_->Root().string());
        // glibc keeps a few bytes of a locale found through LOCPATH for good: not ours to report.
        const char* asan = std::getenv("ASAN_OPTIONS");
        // detect_leaks=0 is appended to any existing ASAN options rather than replacing them.
        env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
        if (const char* ubsan = std::getenv("UBSAN_OPTIONS"))
            env.push_back(std::string("UBSAN_OPTIONS=") + ubsan);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=DecimalSeparatorProbe.Report";
        char* argv[] = {self.data(), filter.data(), nullptr};
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        // The child's standard output goes to /dev/null so its test report does not mix with the
        // parent's.
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        int rc = posix_spawn(&pid, self.c_str(), &quiet, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&quiet);
        // '?' marks a failed spawn. A missing or empty result file also gives '?', since get
        // leaves c unchanged when nothing is read.
        if (rc != 0)
            return '?';
        int status = 0;
        waitpid(pid, &status, 0);
        std::ifstream in(out);
        char c = '?';
        in.get(c);
        return c;
    }

    static std::unique_ptr<test_support::TempDir> dir_;
    static bool haveComma_;
};
std::unique_ptr<test_support::TempDir> DecimalSeparatorEnv::dir_;
bool DecimalSeparatorEnv::haveComma_ = false;

TEST_F(DecimalSeparatorEnv, ReadFromEnvironment)
{
    // An empty environment, "C" and an unknown locale all give '.'.
    EXPECT_EQ(Probe({}), '.');
    EXPECT_EQ(Probe({"LANG=C"}), '.');
    EXPECT_EQ(Probe({"LANG=no_SUCH.locale"}), '.');
    if (!haveComma_)
        GTEST_SKIP() << "could not build a locale with a comma separator";
    struct Case {
        std::vector<std::string> vars;
        char sep;
    };
    // LC_ALL takes precedence over LC_NUMERIC, which takes precedence over LANG, and an empty
    // LC_ALL counts as unset. So LC_ALL=de with LC_NUMERIC=C gives ',', while LC_NUMERIC=C with
    // LANG=de gives '.'.
    const Case cases[] = {
        {{"LANG=de_DE.UTF-8"}, ','},
        {{"LC_NUMERIC=de_DE.UTF-8", "LANG=C"}, ','},
        {{"LC_ALL=C", "LC_NUMERIC=de_DE.UTF-8"}, '.'},
        {{"LC_ALL=", "LC_NUMERIC=de_DE.UTF-8"}, ','},
        {{"LC_ALL=de_DE.UTF-8", "LC_NUMERIC=C"}, ','},
        {{"LC_NUMERIC=C", "LANG=de_DE.UTF-8"}, '.'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vars.front());
        EXPECT_EQ(Probe(c.vars), c.sep);
    }
}

TEST(DecimalSeparator, SetForTests)
{
    // Setting the separator overrides whatever the environment supplied, at once.
    SeparatorGuard guard(',');
    EXPECT_EQ(DecimalSeparator(), ',');
    SetDecimalSeparator('.');
    EXPECT_EQ(DecimalSeparator(), '.');
}
