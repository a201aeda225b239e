#pragma once
// Real glibc locales for the tests, built into a folder of the test's own: the machine may have none
// installed. Use them through LOCPATH=<folder>, with names such as "de_DE.UTF-8".
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace test_support {

// Builds "<name>.UTF-8" for each name ("ja_JP") into the folder with localedef, side by side. Gives what
// went wrong, empty when every one was built.
inline std::string BuildLocales(const std::filesystem::path& folder, const std::vector<std::string>& names)
{
    std::filesystem::create_directories(folder);
    std::string cmd;
    for (const std::string& name : names)
        cmd += "localedef -i " + name + " -f UTF-8 '" + (folder / (name + ".UTF-8")).string() + "' >'" +
               (folder / (name + ".log")).string() + "' 2>&1 & ";
    cmd += "wait";
    std::system(cmd.c_str());
    std::string missing;
    for (const std::string& name : names) {
        if (std::filesystem::exists(folder / (name + ".UTF-8") / "LC_TIME"))
            continue;
        missing += "localedef could not build " + name +
                   ".UTF-8 (it needs the Debian package \"locales\"): " + ReadFileBytes((folder / (name + ".log")).string());
    }
    return missing;
}

// Builds de_DE.UTF-8 into the folder; false when that cannot be done here.
inline bool BuildCommaLocale(const std::filesystem::path& folder) { return BuildLocales(folder, {"de_DE"}).empty(); }

// The whole process in a locale from the folder (or a built-in one such as "C") while the guard lives,
// with numbers in the C locale as the application object keeps them. Ok() is false when the C library
// refuses the name.
class ScopedLocale {
public:
    ScopedLocale(const std::filesystem::path& folder, const std::string& name) : saved_(std::setlocale(LC_ALL, nullptr))
    {
        if (const char* path = std::getenv("LOCPATH"))
            savedPath_ = path;
        ::setenv("LOCPATH", folder.c_str(), 1);
        ok_ = std::setlocale(LC_ALL, name.c_str()) != nullptr;
        std::setlocale(LC_NUMERIC, "C");
    }
    ~ScopedLocale()
    {
        if (savedPath_.empty())
            ::unsetenv("LOCPATH");
        else
            ::setenv("LOCPATH", savedPath_.c_str(), 1);
        std::setlocale(LC_ALL, saved_.c_str());
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

    bool Ok() const { return ok_; }

private:
    std::string saved_;
    std::string savedPath_;
    bool ok_ = false;
};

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
