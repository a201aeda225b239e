#pragma once
// Streams for the writer tests: one that collects what is written, and one that fails like a full disk.
#include <cerrno>
#include <cstdio>
#include <string>

#include <sys/types.h>

namespace conversion_test {

// A stream into memory; text() closes it and gives everything written.
class MemoryStream {
public:
    MemoryStream() : file_(open_memstream(&buffer_, &size_)) {}
    ~MemoryStream()
    {
        if (file_)
            std::fclose(file_);
        std::free(buffer_);
    }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    FILE* file() const { return file_; }
    std::string text()
    {
        if (file_) {
            std::fclose(file_);
            file_ = nullptr;
        }
        return std::string(buffer_, size_);
    }

private:
    char* buffer_ = nullptr;
    size_t size_ = 0;
    FILE* file_;
};

// A stream that passes writes on to a real file (or nowhere) until `limit` bytes are written, then
// fails every write with ENOSPC, as a full disk does. Unbuffered, so the failure shows at once.
class FullDiskStream {
public:
    static FILE* Open(const std::string& path, size_t limit)
    {
        auto* state = new State{path.empty() ? nullptr : std::fopen(path.c_str(), "wb"), limit, 0};
        cookie_io_functions_t io{};
        io.write = &write;
        io.close = &close;
        FILE* f = fopencookie(state, "w", io);
        if (f)
            std::setvbuf(f, nullptr, _IONBF, 0);
        return f;
    }

private:
    struct State {
        FILE* real;
        size_t limit;
        size_t written;
    };
    static ssize_t write(void* cookie, const char* buf, size_t n)
    {
        auto* s = static_cast<State*>(cookie);
        if (s->written + n > s->limit) {
            errno = ENOSPC;
            return -1;
        }
        if (s->real)
            std::fwrite(buf, 1, n, s->real);
        s->written += n;
        return static_cast<ssize_t>(n);
    }
    static int close(void* cookie)
    {
        auto* s = static_cast<State*>(cookie);
        if (s->real)
            std::fclose(s->real);
        delete s;
        return 0;
    }
};

}  // namespace conversion_test
