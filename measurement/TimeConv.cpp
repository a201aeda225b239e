#include "measurement/TimeConv.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/core/exceptions.h"
#include "platform/core/files.h"
#include "platform/core/msgbox.h"

namespace {

constexpr uint32_t kTickMask = 0x00FFFFFFu;  // elapsed times are kept modulo 2^24 ms

uint32_t SystemTicks()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

std::atomic<TickSource> g_tickSource{nullptr};

// Empties the folder open as dirFd. Entries are opened relative to their parent and never through
// a symbolic link, so nothing outside the folder is touched. Returns false if anything stayed.
bool EmptyDirectory(int dirFd)
{
    DIR* dir = fdopendir(dirFd);
    if (dir == nullptr) {
        close(dirFd);
        return false;
    }
    bool ok = true;
    while (dirent* e = readdir(dir)) {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        struct stat st {};
        if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            int sub = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0 || !EmptyDirectory(sub)) {
                ok = false;
                continue;
            }
            if (unlinkat(dirfd(dir), name, AT_REMOVEDIR) != 0)
                ok = false;
        } else if (unlinkat(dirfd(dir), name, 0) != 0) {
            ok = false;
        }
    }
    closedir(dir);
    return ok;
}

}  // namespace

void ConvToDateTime(int milliseconds, TDateTime* out)
{
    // A negative count has no time of day; it is refused like a count of 24 hours or more.
    if (milliseconds < 0)
        throw EConvertError("Invalid argument to time encode");
    int h = milliseconds / 3600000;
    int m = (milliseconds % 3600000) / 60000;
    int s = (milliseconds % 60000) / 1000;
    int ms = milliseconds % 1000;
    *out = EncodeTime(h, m, s, ms);
}

uint32_t GetTickCount()
{
    TickSource src = g_tickSource.load();
    return src != nullptr ? src() : SystemTicks();
}

TickSource SetTickSourceForTest(TickSource source) { return g_tickSource.exchange(source); }

int CalcTickCount(uint32_t start) { return static_cast<int>((GetTickCount() - start) & kTickMask); }

int waitMSec(int ms)
{
    // The masked elapsed time never reaches a negative count or one of 2^24 and more: such a
    // count would wait for ever, so it is held to the range that can end.
    const uint32_t target = ms <= 0 ? 0u : std::min(static_cast<uint32_t>(ms), kTickMask);
    const uint32_t t0 = GetTickCount();
    uint32_t e = (GetTickCount() - t0) & kTickMask;
    while (e < target) {
        ProcessPendingMessages();
        e = (GetTickCount() - t0) & kTickMask;
    }
    return static_cast<int>(e);
}

int getBattLevel(double v)
{
    if (v >= 4.185)
        return 100;
    // NaN passes both tests and would make the level an undefined conversion: no reading is empty.
    if (v <= 2.9 || std::isnan(v))
        return 0;
    const double m1 = (3.6 - 4.185) / 65;
    const double m2 = (2.9 - 3.6) / (70 - 65);
    const double b2 = 3.6 - 65 * m2;
    double a = v > 3.6 ? (v - 4.185) / m1 : (v - b2) / m2;
    double level = a * 100 / -70 + 100;
    return static_cast<int>(level);
}

int makeDir(const std::string& path)
{
    if (path.empty())
        return -1;
    if (DirectoryExists(path))
        return 0;
    return ForceDirectories(path) ? 1 : -1;
}

bool RemoveLogDir(const std::string& path)
{
    // Every trailing "/" goes: "link//" must not lead through a link either.
    std::string p = ExcludeTrailingPathDelimiter(path);
    while (!p.empty() && p.back() == '/') p.pop_back();
    if (p.empty())
        return false;
    struct stat st {};
    if (lstat(p.c_str(), &st) != 0)
        return false;
    // A link (also one to a folder) and a plain file go by themselves; a target is never entered.
    if (!S_ISDIR(st.st_mode))
        return unlink(p.c_str()) == 0;
    int fd = open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (!EmptyDirectory(fd))
        return false;
    return rmdir(p.c_str()) == 0;
}
