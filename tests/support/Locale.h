#pragma once
// A locale with a decimal comma for tests of number reading, built into a folder of the test's own:
// the machine may have none installed. Use it through LOCPATH=<folder>, name "de_DE.UTF-8".
#include <cstdlib>
#include <filesystem>
#include <string>

namespace test_support {

// Builds de_DE.UTF-8 into the folder with localedef; false when that cannot be done here.
inline bool BuildCommaLocale(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    const std::filesystem::path locale = folder / "de_DE.UTF-8";
    const std::string cmd = "localedef -i de_DE -f UTF-8 '" + locale.string() + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0 && std::filesystem::exists(locale);
}

}  // namespace test_support
