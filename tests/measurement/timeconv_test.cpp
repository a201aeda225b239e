/*
 * Tests the measurement helpers from TimeConv.h. They convert a millisecond count within one day
 * to a TDateTime fraction, compute elapsed ticks and busy waits against a replaceable tick source,
 * map battery voltage to a percentage, create directories and remove log folders. The tick tests
 * run under FakeTickTest. Its SetUp installs FakeTicks through SetTickSourceForTest, and its
 * TearDown restores the earlier source and clears the message handler, so each test sees a clock
 * that moves only as the test dictates. The folder tests build their trees inside a fresh
 * test_support::TempDir for each test.
 */
#include "measurement/TimeConv.h"

#include <climits>
#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/core/exceptions.h"
#include "platform/core/msgbox.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

TEST(ConvToDateTime, TimeOfDayFromMilliseconds)
{
    struct Case {
        int ms;
        int h, m, s, z;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0}, {1500, 0, 0, 1, 500},    {3723004, 1, 2, 3, 4}, {86399999, 23, 59, 59, 999},
        {4, 0, 0, 0, 4}, {43200000, 12, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        // t starts at -1 so a call that never writes the output cannot pass the fraction check.
        TDateTime t = -1;
        ConvToDateTime(c.ms, &t);
        // For example, 3723004 ms gives 3723004 / 86400000 ≈ 0.04309 of a day, which DecodeTime
        // splits back into 1 h, 2 min, 3 s and 4 ms.
        EXPECT_DOUBLE_EQ(t, c.ms / 86400000.0);
        int h, m, s, z;
        DecodeTime(t, h, m, s, z);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(z, c.z);
    }
    TDateTime zero = -1;
    ConvToDateTime(0, &zero);
    EXPECT_EQ(zero, 0.0);
}

TEST(ConvToDateTime, RefusesCountsOutsideOneDay)
{
    // The accepted range is 0..86399999. A full day (86400000) and anything above it, and every
    // negative count down to INT_MIN, must throw.
    const int cases[] = {86400000, 86400001, INT_MAX, -1, -1000, -3600000, INT_MIN};
    for (int ms : cases) {
        SCOPED_TRACE(ms);
        TDateTime t = 0.25;
        try {
            ConvToDateTime(ms, &t);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "Invalid argument to time encode");
        }
        // After the throw the output must still hold its earlier value of 0.25.
        EXPECT_EQ(t, 0.25);
    }
}

namespace {

// Each FakeTicks call returns g_fakeTicks and then advances it by g_fakeStep, so a step of 0
// freezes the clock and a non-zero step moves it only when it is read.
uint32_t g_fakeTicks = 0;
uint32_t g_fakeStep = 0;
uint32_t FakeTicks()
{
    uint32_t now = g_fakeTicks;
    g_fakeTicks += g_fakeStep;
    return now;
}

// Replaces the tick counter for one test.
class FakeTickTest : public ::testing::Test {
protected:
    // SetTickSourceForTest returns the source it replaces, and previous_ keeps it so TearDown can
    // put it back.
    void SetUp() override { previous_ = SetTickSourceForTest(&FakeTicks); }
    void TearDown() override
    {
        SetTickSourceForTest(previous_);
        // The handlers installed by the tests are lambdas that capture locals of the test body by
        // reference, so they must not outlive the test.
        SetProcessMessagesHandler(nullptr);
    }
    TickSource previous_ = nullptr;
};

}  // namespace

TEST_F(FakeTickTest, CalcTickCountAcrossTheWrapAndModulo2To24)
{
    struct Case {
        uint32_t start, now;
        int elapsed;
    };
    // The expected value is (now - start) in unsigned 32-bit arithmetic, reduced modulo 2^24. From
    // 0xFFFFFFF0 to 0x10 gives 0x20. From 0 to 0x01000005 gives 5. From 0xFF000000 to 0x00FFFFFF
    // gives 0x01FFFFFF, which reduces to 0xFFFFFF.
    const Case cases[] = {
        {1000, 1250, 250},
        {0xFFFFFFF0u, 0x00000010u, 0x20},  // the counter wrapped past 2^32
        {0xFFFFFF00u, 0xFFFFFF00u, 0},
        {0, 0x01000005u, 5},  // more than 2^24 ms: reduced
        {0, 0x00FFFFFFu, 16777215},
        {0xFF000000u, 0x00FFFFFFu, 0x00FFFFFF},
    };
    // With a step of 0, every read of the fake clock returns exactly c.now.
    g_fakeStep = 0;
    for (const Case& c : cases) {
        g_fakeTicks = c.now;
        EXPECT_EQ(CalcTickCount(c.start), c.elapsed) << c.start << " " << c.now;
    }
}

TEST_F(FakeTickTest, WaitLetsMessagesRunUntilTheTimeHasPassed)
{
    int pumped = 0;
    SetProcessMessagesHandler([&] { ++pumped; });
    struct Case {
        uint32_t startTick;
        uint32_t step;
        int ms;
    };
    const Case cases[] = {
        {5000, 1, 20},
        {0xFFFFFFF8u, 3, 30},  // across the wrap
        {100, 7, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        pumped = 0;
        g_fakeTicks = c.startTick;
        g_fakeStep = c.step;
        // The fake clock moves only in whole steps, so the reported time can overshoot ms. For
        // example, with step 7 and 10 ms the result cannot land exactly on 10, so the check allows
        // up to two steps beyond it.
        int e = waitMSec(c.ms);
        EXPECT_GE(e, c.ms);
        EXPECT_LT(e, c.ms + static_cast<int>(c.step) * 2);
        EXPECT_GT(pumped, 0);
    }
    pumped = 0;
    g_fakeStep = 0;
    // A zero wait returns 0 at once and never calls the message handler.
    EXPECT_EQ(waitMSec(0), 0);
    EXPECT_EQ(pumped, 0);
}

TEST_F(FakeTickTest, CountsOutsideTheRangeStillEnd)
{
    int pumped = 0;
    SetProcessMessagesHandler([&] { ++pumped; });
    g_fakeStep = 1;
    // A negative count returns without pumping messages. The result is 1 because each read of the
    // fake clock advances it by the step of 1.
    EXPECT_EQ(waitMSec(-5), 1);  // like 0: at once
    EXPECT_EQ(pumped, 0);
    // Three reads at 0x555555 each reach 0xFFFFFF, the largest value CalcTickCount can return.
    // Waits of 2^24 ms or INT_MAX therefore still finish and report 0xFFFFFF.
    g_fakeStep = 0x555555;  // reaches 2^24 - 1 in three steps
    EXPECT_EQ(waitMSec(1 << 24), 0xFFFFFF);
    EXPECT_EQ(waitMSec(INT_MAX), 0xFFFFFF);
    EXPECT_GT(pumped, 0);
}

// This test uses the real GetTickCount, so it checks only lower bounds, plus a 5 ms allowance for
// a zero wait.
TEST(WaitMSec, RealClock)
{
    int pumped = 0;
    SetProcessMessagesHandler([&] { ++pumped; });
    EXPECT_LE(waitMSec(0), 5);
    const uint32_t t0 = GetTickCount();
    EXPECT_GE(waitMSec(15), 15);
    EXPECT_GE(CalcTickCount(t0), 15);
    EXPECT_GT(pumped, 0);
    // There is no fixture TearDown here, so the test clears the handler that captured pumped
    // itself.
    SetProcessMessagesHandler(nullptr);
}

TEST(GetBattLevel, TableOfVoltages)
{
    struct Case {
        double v;
        int percent;
    };
    const Case cases[] = {
        {4.2, 100}, {4.185, 100}, {4.184, 99}, {4.1, 86},   {4.0, 70},         {3.9, 54}, {3.8, 38},
        {3.7, 23},  {3.61, 8},    {3.6, 7},    {3.5, 6},    {3.3, 4},          {3.0, 1},  {2.95, 0},
        {2.9, 0},   {0.0, 0},     {-1.0, 0},   {12.0, 100}, {std::nan(""), 0},
    };
    // getBattLevel clamps at both ends. 4.185 V and above, 12 V included, gives 100. 2.95 V and
    // below, including negative input and NaN, gives 0. Between those limits the curve is uneven:
    // 4.1 V gives 86, 3.61 V gives 8 and 3.0 V gives 1.
    for (const Case& c : cases) EXPECT_EQ(getBattLevel(c.v), c.percent) << c.v;
}

namespace {

class FolderTest : public ::testing::Test {
protected:
    // Relative paths resolve under the temp directory root, and Touch writes the text "data" to
    // the file.
    std::string P(const std::string& rel) const { return dir_.Path(rel); }
    void Touch(const std::string& rel) const { dir_.Write(rel, "data"); }

    // A log folder with files, a sub-folder, and links that point out of it.
    void MakeLogFolder(const std::string& rel) const
    {
        fs::create_directories(P(rel + "/sub/deeper"));
        Touch(rel + "/a.csv");
        Touch(rel + "/sub/b.xml");
        Touch(rel + "/sub/deeper/c.txt");
        // link_to_dir and link_to_file point into the outside tree that the calling test creates
        // beside the folder, while dangling points at a name that is never created.
        fs::create_directory_symlink(P("outside"), P(rel + "/link_to_dir"));
        fs::create_symlink(P("outside/keep.txt"), P(rel + "/sub/link_to_file"));
        fs::create_symlink(P("nowhere"), P(rel + "/dangling"));
    }

    test_support::TempDir dir_;
};

}  // namespace

TEST_F(FolderTest, MakeDir)
{
    Touch("file");
    struct Case {
        std::string path;
        int result;
    };
    // makeDir returns 1 when it created directories and 0 when the directory already exists, with
    // or without a trailing slash. It returns -1 for an empty path or when a path component is a
    // regular file. The repeated nested path shows the 0 case.
    const Case cases[] = {
        {"", -1},
        {dir_.Root().string(), 0},
        {dir_.Root().string() + "/", 0},
        {P("new/level2/level3"), 1},
        {P("new/level2/level3"), 0},
        {P("other/x/"), 1},
        {P("file/sub"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(makeDir(c.path), c.result);
    }
    EXPECT_TRUE(fs::is_directory(P("new/level2/level3")));
    EXPECT_TRUE(fs::is_directory(P("other/x")));
}

TEST_F(FolderTest, RemoveLogDirDeletesTheFolderButNeverFollowsALink)
{
    fs::create_directories(P("outside/inner"));
    Touch("outside/keep.txt");
    Touch("outside/inner/keep2.txt");
    // Each pass rebuilds the folder, so removal is checked with no trailing slash, one slash and
    // two. symlink_status makes a leftover link count as existing even when its target is gone.
    for (const char* suffix : {"", "/", "//"}) {
        SCOPED_TRACE(std::string("suffix '") + suffix + "'");
        MakeLogFolder("log");
        EXPECT_TRUE(RemoveLogDir(P("log") + suffix));
        EXPECT_FALSE(fs::exists(fs::symlink_status(P("log"))));
        // Everything the links pointed at is still there.
        EXPECT_TRUE(fs::exists(P("outside/keep.txt")));
        EXPECT_TRUE(fs::exists(P("outside/inner/keep2.txt")));
    }
}

TEST_F(FolderTest, RemoveLogDirOfALinkRemovesOnlyTheLink)
{
    fs::create_directories(P("target"));
    Touch("target/keep.txt");
    for (const char* suffix : {"", "/", "//"}) {
        SCOPED_TRACE(std::string("suffix '") + suffix + "'");
        // The link is recreated on each pass because the previous pass removed it, and its target
        // must survive every time.
        fs::create_directory_symlink(P("target"), P("link"));
        EXPECT_TRUE(RemoveLogDir(P("link") + suffix));
        EXPECT_FALSE(fs::exists(fs::symlink_status(P("link"))));
        EXPECT_TRUE(fs::exists(P("target/keep.txt")));
    }
}

TEST_F(FolderTest, RemoveLogDirFailures)
{
    // An empty path, the root given as one or two slashes, and paths that do not exist all return
    // false.
    EXPECT_FALSE(RemoveLogDir(""));
    EXPECT_FALSE(RemoveLogDir("/"));
    EXPECT_FALSE(RemoveLogDir("//"));
    EXPECT_FALSE(RemoveLogDir(P("missing")));
    EXPECT_FALSE(RemoveLogDir(P("missing/")));
}
