/*
 * Path helpers treat "/" as the only delimiter and work on the strings alone. Existence, size and
 * folder checks go through std::filesystem with error codes, so a failed query reads as false or
 * -1 instead of throwing. OpenRegularFile opens first and checks the descriptor afterwards, so the
 * check and the later read concern the same file.
 */
#include "platform/core/files.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

std::string ExtractFilePath(const std::string& path)
{
    size_t p = path.rfind('/');
    // "a/b.txt" gives "a/"; "b.txt", which has no "/", gives "".
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string ExtractFileName(const std::string& path)
{
    size_t p = path.rfind('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string IncludeTrailingPathDelimiter(const std::string& path)
{
    if (!path.empty() && path.back() == '/')
        return path;
    return path + "/";
}

std::string ExcludeTrailingPathDelimiter(const std::string& path)
{
    if (!path.empty() && path.back() == '/')
        return path.substr(0, path.size() - 1);
    return path;
}

bool FileExists(const std::string& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    // fs::status follows links, so a link to a file counts, while a broken link, like any status
    // error, gives false.
    return !ec && fs::exists(st) && !fs::is_directory(st);
}

bool DirectoryExists(const std::string& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    return fs::is_directory(fs::status(path, ec)) && !ec;
}

bool ForceDirectories(const std::string& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    std::string p = ExcludeTrailingPathDelimiter(path);
    // For "/" stripping would leave "", so the path itself is passed. The error code is ignored
    // because the result is read from the folder afterwards, so an already existing folder also
    // gives true.
    fs::create_directories(p.empty() ? path : p, ec);
    return DirectoryExists(path);
}

bool DeleteFile(const std::string& path)
{
    // unlink refuses folders, which is what we want.
    return !path.empty() && ::unlink(path.c_str()) == 0;
}

int OpenRegularFile(const std::string& path)
{
    // Without O_NONBLOCK the open of a pipe would wait for a writer; it is taken off again once the
    // file is known to be a plain one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st {};
    // fstat looks at the opened file itself, so a link to a plain file passes while folders, pipes
    // and devices are refused.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISREG(st.st_mode) ? errno : EINVAL;
        ::close(fd);
        // Set after close, which may change errno.
        errno = err;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

int64_t FileSize(const std::string& path)
{
    if (path.empty())
        return -1;
    std::error_code ec;
    if (!fs::is_regular_file(fs::status(path, ec)) || ec)
        return -1;
    uintmax_t size = fs::file_size(path, ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

std::string ProgramFolder()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Reading /proc/self/exe can fail where /proc is absent; the current folder is given then.
    if (ec || exe.empty())
        return "./";
    return IncludeTrailingPathDelimiter(exe.parent_path().string());
}
