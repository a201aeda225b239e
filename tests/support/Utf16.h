#pragma once
// UTF-16 text as the bytes a file holds, for tests of readers that take either byte order.
#include <string>

namespace test_support {

// The code units in the chosen byte order, without a byte order mark.
inline std::string Utf16Bytes(const std::u16string& s, bool bigEndian)
{
    std::string out;
    for (char16_t u : s) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        if (bigEndian) {
            out += hi;
            out += lo;
        } else {
            out += lo;
            out += hi;
        }
    }
    return out;
}

// The same after the byte order mark.
inline std::string Utf16(const std::u16string& s, bool bigEndian)
{
    return (bigEndian ? "\xFE\xFF" : "\xFF\xFE") + Utf16Bytes(s, bigEndian);
}

}  // namespace test_support
