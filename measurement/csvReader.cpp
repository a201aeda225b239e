#include "measurement/csvReader.h"

#include "platform/core/files.h"
#include "platform/core/msgbox.h"

#include <unistd.h>

#include <locale.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

FILE* G_Fp = nullptr;

namespace {

const char* const kCaption = "Warning";
const char* const kOpenFailed = "ログファイルが開けませんでした";
const char* const kBadFormat = "ログファイルの形式が不正です";

constexpr int kMaxChannels = 8;
// A line holds at most this many characters including its line end; a longer one is read in pieces
// of this size, each rest counting as a further line.
constexpr size_t kLineMax = 1023;
constexpr size_t kBlock = size_t(1) << 20;

// One line of the log as text mode gives it: the content without its line end (a CR LF counts as one
// line end, a CR alone is content) and up to its first NUL byte, and whether a line end followed.
struct Line {
    const char* p = nullptr;
    size_t len = 0;
    bool hasEnd = false;
};

// Block reader over G_Fp: whole lines are parsed in place inside the buffer.
struct Reader {
    std::unique_ptr<char[]> buf;
    size_t beg = 0;         // first unread byte
    size_t end = 0;         // end of the bytes read
    int64_t bufOffset = 0;  // file position of buf[0]
    bool eof = false;

    void reset()
    {
        beg = end = 0;
        bufOffset = 0;
        eof = false;
    }

    void refill()
    {
        if (beg > 0) {
            std::memmove(buf.get(), buf.get() + beg, end - beg);
            bufOffset += static_cast<int64_t>(beg);
            end -= beg;
            beg = 0;
        }
        const size_t n = std::fread(buf.get() + end, 1, kBlock - end, G_Fp);
        end += n;
        if (n == 0)
            eof = true;  // end of file or a read error: no more lines either way
    }

    // The text of a read ends at its first NUL byte, as a cleared buffer filled by fgets holds it:
    // the rest of the read, line end included, is gone, and a read that starts with NUL has no
    // field. A crash or power loss often leaves such a tail of NUL bytes on a recording.
    static void endAtNul(Line& ln)
    {
        if (const void* nul = std::memchr(ln.p, '\0', ln.len)) {
            ln.len = static_cast<size_t>(static_cast<const char*>(nul) - ln.p);
            ln.hasEnd = false;
        }
    }

    // False at the end of the file (the read gives an empty line).
    bool readLine(Line& ln)
    {
        while (end - beg <= kLineMax && !eof) refill();
        const size_t avail = end - beg;
        ln = Line{};
        if (avail == 0)
            return false;
        const char* s = buf.get() + beg;
        const size_t window = avail < kLineMax + 1 ? avail : kLineMax + 1;
        if (const void* hit = std::memchr(s, '\n', window)) {
            const size_t j = static_cast<size_t>(static_cast<const char*>(hit) - s);
            const size_t content = (j > 0 && s[j - 1] == '\r') ? j - 1 : j;
            if (content + 1 <= kLineMax) {
                ln.p = s;
                ln.len = content;
                ln.hasEnd = true;
                beg += j + 1;
                endAtNul(ln);
                return true;
            }
        }
        // No line end within the limit: a piece of kLineMax characters, or the last line of the file.
        const size_t take = avail < kLineMax ? avail : kLineMax;
        ln.p = s;
        ln.len = take;
        beg += take;
        endAtNul(ln);
        return true;
    }

    // Back to the start of the file; the first block usually is still in the buffer.
    bool rewind()
    {
        if (bufOffset == 0) {
            beg = 0;
            return true;
        }
        if (fseeko(G_Fp, 0, SEEK_SET) != 0)
            return false;
        clearerr(G_Fp);
        reset();
        return true;
    }
};

Reader g_reader;
// The UTC instant of the last first row that parsed.
TDateTime g_firstUtc = 0.0;

locale_t cLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

inline bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// Rare forms (exponents, blanks, "+", "inf", "nan", hexadecimal, not a number): the C library's own
// conversion in the C locale on a terminated copy.
double parseNumberSlow(const char* s, const char* end, const char*& stop)
{
    char tmp[kLineMax + 1];
    // No number runs past a separator, so the field is enough.
    const void* sep = std::memchr(s, ',', static_cast<size_t>(end - s));
    size_t n = static_cast<size_t>((sep ? static_cast<const char*>(sep) : end) - s);
    if (n > kLineMax)
        n = kLineMax;
    std::memcpy(tmp, s, n);
    tmp[n] = '\0';
    char* e;
    const double v = strtod_l(tmp, &e, cLocale());
    stop = s + (e - tmp);
    return v;
}

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

inline double withSign(double v, bool neg)
{
    return std::bit_cast<double>(std::bit_cast<uint64_t>(v) | (static_cast<uint64_t>(neg) << 63));
}

// A number as strtod reads it with "." as the decimal separator, whatever the locale. The usual
// "-123.456" forms are converted here exactly (at most 2^53 as digits, divided by an exact power
// of ten, rounds once like strtod); everything else goes to the C library. stop: where the number ended.
inline double parseNumber(const char* s, const char* end, const char*& stop)
{
    // Signs of samples are random: keep them out of the branches.
    const bool neg = s < end && *s == '-';
    const char* q = s + neg;
    uint64_t mant = 0;
    int digits = 0;
    const char* d0 = q;
    while (q < end && isDigit(*q)) {
        mant = mant * 10 + static_cast<unsigned>(*q - '0');
        ++q;
    }
    digits = static_cast<int>(q - d0);
    int frac = 0;
    if (q < end && *q == '.') {
        ++q;
        const char* f0 = q;
        while (q < end && isDigit(*q)) {
            mant = mant * 10 + static_cast<unsigned>(*q - '0');
            ++q;
        }
        frac = static_cast<int>(q - f0);
        digits += frac;
    }
    if (digits == 0 || digits > 15 || (q < end && (*q == 'e' || *q == 'E' || *q == 'x' || *q == 'X')))
        return parseNumberSlow(s, end, stop);
    stop = q;
    return withSign(static_cast<double>(mant) / kPow10[frac], neg);
}

// The display channel named by a channel column from its third character on: optional blanks and
// sign, then digits up to the first non-digit; 0 without digits, saturated far outside 1 to 8.
long channelNumber(const char* s, const char* end)
{
    while (s < end && (*s == ' ' || (*s >= '\t' && *s <= '\r'))) ++s;
    bool neg = false;
    if (s < end && (*s == '+' || *s == '-'))
        neg = *s++ == '-';
    long v = 0;
    while (s < end && isDigit(*s)) {
        if (v < 1000000)
            v = v * 10 + (*s - '0');
        ++s;
    }
    return neg ? -v : v;
}

const char* skipSeparators(const char* q, const char* end)
{
    while (q < end && *q == ',') ++q;
    return q;
}

const char* fieldEnd(const char* q, const char* end)
{
    const void* c = std::memchr(q, ',', static_cast<size_t>(end - q));
    return c ? static_cast<const char*>(c) : end;
}

// The first field of a line, false when there is none or it is the bare line end.
bool firstField(const Line& ln, const char*& f, const char*& fEnd)
{
    const char* end = ln.p + ln.len;
    f = skipSeparators(ln.p, end);
    if (f == end)
        return false;
    fEnd = fieldEnd(f, end);
    return true;
}

// The fields after the first one as numbers. A run of separators counts as one; a line that ends in
// a separator has one more field, the bare line end, which reads as 0. Fields past the eighth are dropped.
void readValues(const Line& ln, const char* q, double values[8])
{
    const char* end = ln.p + ln.len;
    values[0] = 0.0;
    for (int k = 0; k < kMaxChannels; ++k) {
        const char* f = skipSeparators(q, end);
        if (f == end) {
            if (f != q && ln.hasEnd)
                values[k] = 0.0;
            return;
        }
        values[k] = parseNumber(f, end, q);
        while (q < end && *q != ',') ++q;  // the rest of a field that is not all number
    }
}

bool formatError()
{
    ShowMessageBox(kBadFormat, kCaption, MB_ICONWARNING);
    return false;
}

bool readRow(double values[8], TDateTime* first)
{
    if (!G_Fp)
        return false;
    Line ln;
    if (!g_reader.readLine(ln))
        return false;
    const char *f, *fEnd;
    if (!firstField(ln, f, fEnd))
        return false;
    if (first) {
        const std::string_view text(f, static_cast<size_t>(fEnd - f));
        TDateTime t, utc;
        if (TryISO8601ToDateView(text, utc, true) && TryISO8601ToDateView(text, t)) {
            *first = t;
            g_firstUtc = utc;
        }
    }
    readValues(ln, fEnd, values);
    return true;
}

}  // namespace

namespace {

// Opens a regular file only: a named pipe would block the open until a writer comes, a device such
// as /dev/zero would give rows without end. Null for anything else.
FILE* OpenLogFile(const std::string& path)
{
    const int fd = OpenRegularFile(path);
    if (fd < 0)
        return nullptr;
    FILE* f = ::fdopen(fd, "rb");
    if (!f)
        ::close(fd);
    return f;
}

}  // namespace

bool csvOpen(const std::string& path)
{
    csvClose();
    G_Fp = OpenLogFile(path);
    if (!G_Fp) {
        ShowMessageBox(kOpenFailed, kCaption, MB_ICONWARNING);
        return false;
    }
    if (!g_reader.buf)
        g_reader.buf.reset(new char[kBlock]);
    g_reader.reset();
    return true;
}

bool csvChGet(int32_t chMap[8], int32_t* chCount, double* intervalMs, bool* isModel2)
{
    *isModel2 = false;
    if (!G_Fp || !g_reader.rewind())
        return formatError();

    Line header;
    g_reader.readLine(header);
    const char *f, *fEnd;
    if (!firstField(header, f, fEnd))
        return formatError();
    for (int i = 0; i < kMaxChannels; ++i) chMap[i] = -1;

    const char* end = header.p + header.len;
    const char* q = fEnd;
    int count = 0;
    for (;;) {
        const char* col = skipSeparators(q, end);
        if (col == end) {
            // A header ending in a separator has one more column, the bare line end: no channel name.
            if (col != q && header.hasEnd)
                return formatError();
            break;
        }
        const char* colEnd = fieldEnd(col, end);
        const std::string_view name(col, static_cast<size_t>(colEnd - col));
        // "annotation" ends the header only when the line end follows it (not in a cut line, not at
        // the end of a file without a line end).
        if (colEnd == end && header.hasEnd && name == "annotation")
            break;
        if (count >= kMaxChannels || name.size() < 3)
            return formatError();
        const char mark = name[2];
        if (mark == 'L' || mark == 'R' || mark == 'Z') {
            chMap[count] = mark == 'L' ? 7 : (mark == 'R' ? 5 : 3);
            *isModel2 = true;
        } else {
            const long ch = channelNumber(col + 2, colEnd);
            if (ch < 1 || ch > kMaxChannels)
                return formatError();
            chMap[count] = static_cast<int32_t>(ch);
        }
        ++count;
        q = colEnd;
    }
    *chCount = count;

    *intervalMs = 0;
    TDateTime t[2] = {0.0, 0.0};
    for (int j = 0; j < 2; ++j) {
        Line row;
        if (!g_reader.readLine(row) || !firstField(row, f, fEnd))
            break;
        TDateTime v;
        if (TryISO8601ToDateView(std::string_view(f, static_cast<size_t>(fEnd - f)), v))
            t[j] = v;
    }
    *intervalMs = static_cast<double>(MilliSecondsBetween(t[0], t[1]));

    if (!g_reader.rewind()) {
        *chCount = 0;
        *intervalMs = 0;
        return formatError();
    }
    g_reader.readLine(header);
    return true;
}

bool csvDataGetFirst(double values[8], TDateTime* first) { return readRow(values, first); }

TDateTime csvFirstUTC() { return g_firstUtc; }

bool csvDataGet(double values[8]) { return readRow(values, nullptr); }

void csvClose()
{
    if (G_Fp) {
        std::fclose(G_Fp);
        G_Fp = nullptr;
    }
    g_reader.buf.reset();
    g_reader.reset();
}

int64_t csvFtell()
{
    if (!G_Fp)
        return -1;
    return g_reader.bufOffset + static_cast<int64_t>(g_reader.beg);
}
