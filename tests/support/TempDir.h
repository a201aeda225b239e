#pragma once
// A fresh folder below the system's temporary folder, removed with everything in it; for tests and
// benchmarks that need real files.
#include <errno.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace test_support {

// The whole content of a file as bytes ("" when it cannot be read).
inline std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class TempDir {
public:
    // The name holds the program's name, the process id, a counter and a clock stamp, so parallel
    // test programs and several folders of one test never meet.
    explicit TempDir(const std::string& prefix = program_invocation_short_name)
    {
        static std::atomic<int> counter{0};
        root_ = std::filesystem::temp_directory_path() /
                (prefix + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" +
                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(root_);
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    // A path inside the folder; the file need not exist.
    std::string Path(const std::string& name) const { return (root_ / name).string(); }
    // Writes the bytes as they are to a file in the folder and gives its path.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string p = Path(name);
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    std::string Read(const std::string& name) const { return ReadFileBytes(Path(name)); }

private:
    std::filesystem::path root_;
};

}  // namespace test_support
