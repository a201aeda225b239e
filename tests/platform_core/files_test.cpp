/*
 * Tests the path and file helpers: splitting a path into folder and name, adding or removing a
 * trailing '/', checking whether files and folders exist (symbolic links included), creating
 * nested folders, deleting files, reading 64-bit file sizes, and finding the running program's
 * folder. The pure string helpers are checked with case tables. The tests that touch the disk use
 * FilesTest, which gives each test a fresh TempDir. P turns a relative name into a path inside
 * that folder, and Write creates a file there.
 */
#include "platform/core/files.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The fixture owns a TempDir per test object, so files made by one test are not seen by the next.
class FilesTest : public ::testing::Test {
protected:
    std::string P(const std::string& rel) const { return dir_.Path(rel); }
    void Write(const std::string& rel, const std::string& bytes) const { dir_.Write(rel, bytes); }

    test_support::TempDir dir_;
};

}  // namespace

TEST(PathParts, FolderAndName)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    };
    // The folder keeps its trailing '/', so folder + name rebuilds the path in every row, e.g.
    // "/a/b/" + "c.txt". Multibyte UTF-8 names split at the last '/' byte like any other.
    const Case cases[] = {
        {"/a/b/c.txt", "/a/b/", "c.txt"},
        {"c.txt", "", "c.txt"},
        {"/a/b/", "/a/b/", ""},
        {"/", "/", ""},
        {"", "", ""},
        {"/データ/ログ.csv", "/データ/", "ログ.csv"},
        {"a/b", "a/", "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ExtractFilePath(c.path), c.folder);
        EXPECT_EQ(ExtractFileName(c.path), c.name);
    }
}

TEST(PathParts, TrailingDelimiter)
{
    struct Case {
        const char* path;
        const char* with;
        const char* without;
    };
    // "x//" shows that only one delimiter is added or removed: it already ends in '/', so "with"
    // is unchanged, and "without" drops just the last one, giving "x/". "/" without its delimiter
    // becomes "", and "" with one becomes "/".
    const Case cases[] = {
        {"/a/b", "/a/b/", "/a/b"}, {"/a/b/", "/a/b/", "/a/b"}, {"/", "/", ""}, {"", "/", ""}, {"x//", "x//", "x/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IncludeTrailingPathDelimiter(c.path), c.with);
        EXPECT_EQ(ExcludeTrailingPathDelimiter(c.path), c.without);
    }
}

TEST_F(FilesTest, ExistenceOfFilesFoldersAndLinks)
{
    Write("file.txt", "x");
    fs::create_directory(P("dir"));
    fs::create_directory_symlink(P("dir"), P("dirlink"));
    fs::create_symlink(P("file.txt"), P("filelink"));
    fs::create_symlink(P("gone"), P("dangling"));
    struct Case {
        const char* rel;
        bool file;
        bool dir;
    };
    // Links are followed: dirlink counts as a folder and filelink as a file. "dangling" points at
    // "gone", which is never created, so it is neither. "dir/" with a trailing slash is still a
    // folder.
    const Case cases[] = {
        {"file.txt", true, false}, {"dir", false, true},       {"dir/", false, true},     {"dirlink", false, true},
        {"filelink", true, false}, {"dangling", false, false}, {"missing", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rel);
        EXPECT_EQ(FileExists(P(c.rel)), c.file);
        EXPECT_EQ(DirectoryExists(P(c.rel)), c.dir);
    }
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(DirectoryExists(""));
}

TEST_F(FilesTest, ForceDirectoriesCreatesEveryLevel)
{
    EXPECT_TRUE(ForceDirectories(P("a/b/c")));
    EXPECT_TRUE(fs::is_directory(P("a/b/c")));
    EXPECT_TRUE(ForceDirectories(P("x/y/")));
    EXPECT_TRUE(fs::is_directory(P("x/y")));
    EXPECT_TRUE(ForceDirectories(P("a/b/c")));  // already there
    Write("plain", "x");
    // "plain" is a file, so no level can be created beneath it and the call reports false. An
    // empty path also reports false.
    EXPECT_FALSE(ForceDirectories(P("plain/sub")));
    EXPECT_FALSE(ForceDirectories(""));
}

TEST_F(FilesTest, DeleteFileLeavesFolders)
{
    Write("f", "x");
    fs::create_directory(P("d"));
    EXPECT_TRUE(DeleteFile(P("f")));
    EXPECT_FALSE(fs::exists(P("f")));
    // A second delete of the same file reports false. DeleteFile also refuses a folder and leaves
    // it in place.
    EXPECT_FALSE(DeleteFile(P("f")));
    EXPECT_FALSE(DeleteFile(P("d")));
    EXPECT_TRUE(fs::is_directory(P("d")));
}

TEST_F(FilesTest, FileSizeIsSixtyFourBit)
{
    Write("empty", "");
    Write("three", "abc");
    EXPECT_EQ(FileSize(P("empty")), 0);
    EXPECT_EQ(FileSize(P("three")), 3);
    EXPECT_EQ(FileSize(P("missing")), -1);
    // A folder has no file size and reports -1, just like a missing file.
    EXPECT_EQ(FileSize(dir_.Root().string()), -1);
    // A sparse file past 4 GiB costs no disk space.
    const int64_t big = 5LL * 1024 * 1024 * 1024 + 7;
    Write("big", "");
    std::error_code ec;
    fs::resize_file(P("big"), static_cast<uintmax_t>(big), ec);
    // Some filesystems cannot grow a file this way; the check is skipped there rather than failed.
    if (ec)
        GTEST_SKIP() << "no sparse file here: " << ec.message();
    EXPECT_EQ(FileSize(P("big")), big);
}

TEST(ProgramFolder, IsTheFolderOfThisTestProgram)
{
    std::string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    // /proc/self/exe resolves to the running executable. Appending its file name to
    // ProgramFolder() must rebuild that target exactly, so the folder is that of the resolved
    // executable, ending in '/'.
    EXPECT_EQ(folder + ExtractFileName(fs::read_symlink("/proc/self/exe").string()),
              fs::read_symlink("/proc/self/exe").string());
    EXPECT_TRUE(DirectoryExists(folder));
}
