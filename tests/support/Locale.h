#pragma once
// A locale with a decimal comma for tests of number reading, built into a folder of the test's own:
// the machine may have none installed. Use it through LOCPATH=<folder>, name "de_DE.UTF-8".
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace test_support {

// Builds de_DE.UTF-8 into the folder with localedef; false when that cannot be done here.
inline bool BuildCommaLocale(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    const std::filesystem::path locale = folder / "de_DE.UTF-8";
    const std::string cmd = "localedef -i de_DE -f UTF-8 '" + locale.string() + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0 && std::filesystem::exists(locale);
}

// The process's LC_NUMERIC set to a locale with a decimal comma (an installed one, else one built
// for the purpose) while the guard lives. Ok() is false when none can be had.
class ScopedCommaNumericLocale {
public:
    ScopedCommaNumericLocale() : saved_(std::setlocale(LC_NUMERIC, nullptr))
    {
        for (const char* l : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"})
            if ((ok_ = std::setlocale(LC_NUMERIC, l) != nullptr))
                break;
        if (!ok_ && BuildCommaLocale(folder_.Root())) {
            ::setenv("LOCPATH", folder_.Root().c_str(), 1);
            ok_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
            ::unsetenv("LOCPATH");
        }
        ok_ = ok_ && *std::localeconv()->decimal_point == ',';
    }
    ~ScopedCommaNumericLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
    ScopedCommaNumericLocale(const ScopedCommaNumericLocale&) = delete;
    ScopedCommaNumericLocale& operator=(const ScopedCommaNumericLocale&) = delete;

    bool Ok() const { return ok_; }

private:
    std::string saved_;
    TempDir folder_{"comma_locale"};
    bool ok_ = false;
};

}  // namespace test_support
