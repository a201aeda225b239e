/*
 * Converts between text and numbers using a decimal separator taken from the environment's numeric
 * locale. The separator is read lazily into an atomic that SetDecimalSeparator can replace.
 * Integers are parsed by hand, decimal or "0x" hexadecimal within 32 bits. Floats have their shape
 * checked here and are rebuilt in "C" form for strtod_l, run in a private "C" locale so the
 * process locale never matters. FloatToStr writes the same separator back. StrToInt and StrToFloat
 * raise EConvertError where the Try forms return false.
 */
#include "platform/core/sysutils.h"

#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

#include "platform/core/exceptions.h"

namespace {

// -1 until the environment has been asked.
std::atomic<int> g_decimalSeparator{-1};

// Asks a separate locale object rather than setlocale, so the process locale is left alone.
// LANG=de_DE.UTF-8 gives ','; no variable set, "C", or a locale that is not installed gives '.'.
char SeparatorFromEnvironment()
{
    // The first of these that is set and non-empty names the numeric locale, as setlocale would pick it.
    const char* name = nullptr;
    for (const char* var : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* v = std::getenv(var);
        if (v != nullptr && *v != '\0') {
            name = v;
            break;
        }
    }
    if (name == nullptr)
        return '.';
    locale_t loc = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr))
        return '.';
    const char* radix = nl_langinfo_l(RADIXCHAR, loc);
    char sep = '.';
    // A separator of more than one byte cannot be typed as one character: keep ".".
    if (radix != nullptr && radix[0] != '\0' && radix[1] == '\0')
        sep = radix[0];
    freelocale(loc);
    return sep;
}

// A "C" locale for strtod_l, so the process locale never changes how numbers are read.
locale_t CLocale()
{
    // Created once, thread-safely, on the first call; if newlocale fails, every caller sees null.
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// The blanks that isspace knows in the "C" locale, tested without any locale.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

char DecimalSeparator()
{
    // Stored as unsigned char, so 0 to 255, which keeps -1 the only unset mark even for a byte
    // above 0x7F.
    int sep = g_decimalSeparator.load();
    if (sep < 0) {
        // compare_exchange_strong stores only while the value is still -1; otherwise it loads the
        // value set meanwhile into sep.
        int fresh = static_cast<unsigned char>(SeparatorFromEnvironment());
        // A test may have set it meanwhile; its value wins.
        if (g_decimalSeparator.compare_exchange_strong(sep, fresh))
            sep = fresh;
    }
    return static_cast<char>(sep);
}

void SetDecimalSeparator(char c) { g_decimalSeparator.store(static_cast<unsigned char>(c)); }

// Leading blanks are skipped but trailing ones are not: " 12" gives 12, and "12 " fails. A sign
// may come before "0x".
bool TryStrToInt(const std::string& s, int& out)
{
    size_t i = 0;
    const size_t n = s.size();
    while (i < n && IsBlank(s[i])) ++i;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    // i + 2 < n requires at least one hex digit, so "0x" alone goes to the decimal path and fails
    // at 'x'. "-0x1" gives 0 - 1 = 0xFFFFFFFF, read as -1; "0x80000000" gives -2147483648.
    if (i + 2 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        // Hexadecimal: up to 32 bits, taken as the two's complement pattern (0xFFFFFFFF is -1).
        i += 2;
        uint64_t v = 0;
        for (; i < n; ++i) {
            int d = HexDigit(s[i]);
            if (d < 0)
                return false;
            v = v * 16 + static_cast<uint64_t>(d);
            if (v > 0xFFFFFFFFull)
                return false;
        }
        uint32_t bits = static_cast<uint32_t>(v);
        if (negative)
            bits = 0u - bits;
        out = static_cast<int32_t>(bits);
        return true;
    }
    // Empty text, blanks only or a bare sign: no digits.
    if (i >= n)
        return false;
    int64_t v = 0;
    for (; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
        // 2147483648 is let through so that "-2147483648" can be negated, and the range check
        // below rejects it without a sign. The early stop keeps v far from int64 overflow on long
        // digit strings.
        if (v > 2147483648LL)
            return false;
    }
    if (negative)
        v = -v;
    if (v > 2147483647LL || v < -2147483648LL)
        return false;
    out = static_cast<int>(v);
    return true;
}

int StrToInt(const std::string& s)
{
    int v = 0;
    if (!TryStrToInt(s, v))
        throw EConvertError("'" + s + "' is not a valid integer value");
    return v;
}

int StrToIntDef(const std::string& s, int def)
{
    int v = 0;
    return TryStrToInt(s, v) ? v : def;
}

bool TryStrToFloat(const std::string& s, double& out) { return TryStrToFloat(s, out, DecimalSeparator()); }

// Blanks are trimmed at both ends. With sep ',', "1,5e3" becomes "1.5e3", while "1.5" fails
// because '.' is left over. ".5" and "5," pass, since digits counts both sides of the separator;
// "inf" and "nan" have no digits, and "0x10" stops at 'x'.
bool TryStrToFloat(const std::string& s, double& out, char sep)
{
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    // Checked here and rebuilt in the "C" form, so only the user's separator is accepted.
    std::string c;
    c.reserve(e - b);
    size_t i = b;
    if (i < e && (s[i] == '+' || s[i] == '-'))
        c += s[i++];
    size_t digits = 0;
    while (i < e && std::isdigit(static_cast<unsigned char>(s[i]))) {
        c += s[i++];
        ++digits;
    }
    if (i < e && s[i] == sep) {
        c += '.';
        ++i;
        while (i < e && std::isdigit(static_cast<unsigned char>(s[i]))) {
            c += s[i++];
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < e && (s[i] == 'e' || s[i] == 'E')) {
        c += 'e';
        ++i;
        if (i < e && (s[i] == '+' || s[i] == '-'))
            c += s[i++];
        size_t expDigits = 0;
        while (i < e && std::isdigit(static_cast<unsigned char>(s[i]))) {
            c += s[i++];
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    if (i != e)
        return false;
    locale_t loc = CLocale();
    if (loc == static_cast<locale_t>(nullptr))
        return false;
    char* end = nullptr;
    double v = strtod_l(c.c_str(), &end, loc);
    if (end != c.c_str() + c.size() || std::isinf(v))
        return false;  // overflow is an error; underflow gives 0 or a denormal
    out = v;
    return true;
}

double StrToFloat(const std::string& s)
{
    double v = 0;
    if (!TryStrToFloat(s, v))
        throw EConvertError("'" + s + "' is not a valid floating point value");
    return v;
}

// NaN, the infinities and zero are settled first; -0.0 equals 0 and so gives "0".
std::string FloatToStr(double v)
{
    if (std::isnan(v))
        return "NAN";
    if (std::isinf(v))
        return v < 0 ? "-INF" : "INF";
    if (v == 0)
        return "0";
    // 15 significant digits in scientific form, then laid out as the general format does.
    char buf[64];
    // 14 digits after the point make 15 significant ones, and trailing zeros are dropped below.
    // 1234.5 gives 1.23450000000000e+03, so digits is "12345" and exp10 is 3.
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    std::string sci(buf, res.ptr);
    bool negative = sci[0] == '-';
    if (negative)
        sci.erase(0, 1);
    size_t epos = sci.find('e');
    int exp10 = std::atoi(sci.c_str() + epos + 1);
    std::string digits;
    for (size_t i = 0; i < epos; ++i)
        if (sci[i] != '.')
            digits += sci[i];
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const char sep = DecimalSeparator();
    std::string out = negative ? "-" : "";
    // pointPos: digits before the decimal point in positional form.
    int pointPos = exp10 + 1;
    // 1e15 has pointPos 16 and gives "1E15"; 0.00001 has pointPos -4 and gives "1E-5".
    if (pointPos > 15 || pointPos < -3) {
        out += digits[0];
        if (digits.size() > 1) {
            out += sep;
            out.append(digits, 1, std::string::npos);
        }
        out += 'E';
        out += std::to_string(exp10);
        return out;
    }
    // 0.001 has exp10 -3 and pointPos -2, so it gives "0", the separator, two zeros, then "1".
    if (pointPos <= 0) {
        out += '0';
        out += sep;
        out.append(static_cast<size_t>(-pointPos), '0');
        out += digits;
        return out;
    }
    // 1e14 has digits "1" and pointPos 15, so fourteen zeros follow.
    if (static_cast<size_t>(pointPos) >= digits.size()) {
        out += digits;
        out.append(static_cast<size_t>(pointPos) - digits.size(), '0');
        return out;
    }
    // 1234.5 has pointPos 4, which splits "12345" into "1234", the separator and "5".
    out.append(digits, 0, static_cast<size_t>(pointPos));
    out += sep;
    out.append(digits, static_cast<size_t>(pointPos), std::string::npos);
    return out;
}

std::string IntToStr(long long v) { return std::to_string(v); }

// Strips every byte up to ' ', control characters included, but no byte of a UTF-8 sequence, since
// those are all above 0x7F.
std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}
