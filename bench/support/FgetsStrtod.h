#pragma once
// The reference the log-reading benchmarks measure against: a plain fgets + strtod loop.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace bench_support {

// Appends the first `channels` values after the time column of every line below the header of the
// CSV log at path to data[0 .. channels - 1]. Stops at the first line without a comma; a file that
// cannot be opened appends nothing.
inline void FgetsStrtodRead(const std::string& path, std::vector<double>* data, int channels)
{
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return;
    char line[1024];
    if (std::fgets(line, sizeof line, f)) {  // header
        while (std::fgets(line, sizeof line, f)) {
            char* p = std::strchr(line, ',');
            if (!p)
                break;
            for (int c = 0; c < channels; ++c) {
                char* e;
                data[c].push_back(std::strtod(p + 1, &e));
                p = e;
            }
        }
    }
    std::fclose(f);
}

}  // namespace bench_support
