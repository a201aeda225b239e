/*
 * Loads an INI file whole into sections of lines, decoding UTF-16 to UTF-8 after reading the
 * byte-order mark, and writes it back in reverse: GetText builds CR LF text, UpdateFile encodes it
 * and adds the mark, and WriteFileSafely puts it in place through a temporary file. Values pass
 * through Quote when written and Unquote when read, and these undo each other, so a valid UTF-8
 * value set through WriteString reads back unchanged after a reload. Lookups scan the sections and
 * lines in order and compare names with ASCII-only case folding.
 */
#include "platform/core/inifile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/exceptions.h"
#include "platform/core/files.h"
#include "platform/core/sysutils.h"

namespace {

// Only A to Z are folded, so the bytes of non-ASCII letters must match exactly: "ÄRGER" and
// "ärger" differ.
bool SameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Emits 1 to 4 bytes by range: U+00E9 gives 0xC3 (0xC0 | 0xE9 >> 6) and 0xA9 (0x80 | 0xE9 & 0x3F).
// The only caller passes at most U+10FFFF and no surrogate.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// UTF-16 bytes (no mark) to UTF-8. A lone surrogate becomes U+FFFD; an odd last byte is dropped.
std::string Utf16ToUtf8(const char* p, size_t n, bool bigEndian)
{
    std::string out;
    out.reserve(n);
    const size_t units = n / 2;
    auto unit = [&](size_t i) -> uint32_t {
        unsigned char a = static_cast<unsigned char>(p[2 * i]), b = static_cast<unsigned char>(p[2 * i + 1]);
        return bigEndian ? (uint32_t(a) << 8 | b) : (uint32_t(b) << 8 | a);
    };
    for (size_t i = 0; i < units; ++i) {
        uint32_t u = unit(i);
        // A high surrogate joins the next unit only when that unit is a low one: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            uint32_t v = unit(i + 1);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                ++i;
                continue;
            }
        }
        // Reached by a low surrogate on its own, or by a high one that is not followed by a low
        // one, including a high one in the last unit.
        if (u >= 0xD800 && u <= 0xDFFF)
            u = 0xFFFD;
        AppendUtf8(out, u);
    }
    return out;
}

// UTF-8 to UTF-16 bytes (no mark). A byte that starts no valid sequence becomes U+FFFD.
std::string Utf8ToUtf16(const std::string& s, bool bigEndian)
{
    std::string out;
    out.reserve(s.size() * 2);
    auto put = [&](uint32_t u) {
        char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        if (bigEndian) {
            out += hi;
            out += lo;
        } else {
            out += lo;
            out += hi;
        }
    };
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else {
            size_t need = 0;
            uint32_t min = 0;
            // C0 and C1 could only start overlong two-byte forms, and F5 and up would pass
            // U+10FFFF, so they are left out; a continuation byte in lead position also leaves
            // need at 0.
            if (c >= 0xC2 && c <= 0xDF) {
                need = 1;
                cp = c & 0x1F;
                min = 0x80;
            } else if (c >= 0xE0 && c <= 0xEF) {
                need = 2;
                cp = c & 0x0F;
                min = 0x800;
            } else if (c >= 0xF0 && c <= 0xF4) {
                need = 3;
                cp = c & 0x07;
                min = 0x10000;
            }
            bool ok = need > 0;
            // A missing byte or one that is not a continuation ends the sequence early. len stays
            // 1, so only the lead byte becomes U+FFFD and scanning resumes at the next byte.
            for (size_t k = 1; ok && k <= need; ++k) {
                if (i + k >= n) {
                    ok = false;
                    break;
                }
                unsigned char d = static_cast<unsigned char>(s[i + k]);
                if ((d & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                cp = (cp << 6) | (d & 0x3F);
            }
            // min rejects overlong forms: E0 80 80 folds to 0, below 0x800, so it gives U+FFFD and
            // then each 80 byte gives another one. Encoded surrogates such as ED A0 80 are
            // rejected too.
            if (ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF))
                len = need + 1;
            else
                cp = 0xFFFD;
        }
        // Above U+FFFF the code point is split into a pair: U+1F600 minus 0x10000 is 0xF600, which
        // gives D800 + 0x3D and DC00 + 0x200.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
        i += len;
    }
    return out;
}

// Values that would not survive a line of their own as they are: a line break would end the line,
// blanks and control characters at either end would be trimmed, and a value that already looks
// quoted would lose its quotes.
bool NeedsQuotes(const std::string& v)
{
    if (v.empty())
        return false;
    // The test <= ' ' matches what Trim strips, so the values that a read would alter are the ones
    // that get quoted.
    const auto first = static_cast<unsigned char>(v.front()), last = static_cast<unsigned char>(v.back());
    return first <= ' ' || last <= ' ' || v.find_first_of("\r\n") != std::string::npos ||
           (v.size() >= 2 && first == '"' && last == '"');
}

std::string Quote(const std::string& v)
{
    if (!NeedsQuotes(v))
        return v;
    // Only the four characters that Unquote accepts are escaped; a tab inside stays raw, since
    // within the quotes no trimming reaches it.
    std::string out = "\"";
    for (char c : v) {
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default: out += c; break;
        }
    }
    return out + '"';
}

// A trimmed value in double quotes whose inside escapes only \r, \n, \" and \\ is unquoted; any
// other value, a hand-written one with other backslashes or quotes inside included, stays as it is.
std::string Unquote(const std::string& v)
{
    if (v.size() < 2 || v.front() != '"' || v.back() != '"')
        return v;
    std::string out;
    for (size_t i = 1; i + 1 < v.size(); ++i) {
        char c = v[i];
        // Quote escapes every quote, so a bare one inside means the text was written by hand, and
        // it is kept whole.
        if (c == '"')
            return v;
        if (c == '\\') {
            // A backslash just before the closing quote would escape that quote and leave the
            // value open: the four characters "a\" are kept as they stand.
            if (i + 2 >= v.size())
                return v;
            switch (v[++i]) {
            case 'r': c = '\r'; break;
            case 'n': c = '\n'; break;
            case '"': c = '"'; break;
            case '\\': c = '\\'; break;
            default: return v;
            }
        }
        out += c;
    }
    return out;
}

// Loops because write may store fewer bytes than asked. EINTR retries; any other error is returned
// as its errno, and 0 means every byte was written.
int WriteAll(int fd, const std::string& bytes)
{
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        p += n;
        left -= size_t(n);
    }
    return 0;
}

// Writes the bytes to a new file beside the target and renames it over the target only when every
// byte has reached the disk: a full disk or a crash half-way leaves the old file whole. A link is
// followed, so the link stays and the file it names is replaced. Raises EFCreateError naming path.
void WriteFileSafely(const std::string& path, const std::string& bytes)
{
    auto fail = [&](int err) { return EFCreateError("Cannot create file \"" + path + "\". " + std::strerror(err)); };
    std::string target = path;
    struct stat st {};
    // Only lstat can tell a link apart. realpath gives the file it names, so rename replaces that
    // file and not the link; when realpath fails, target stays path.
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::unique_ptr<char, void (*)(void*)> resolved(::realpath(path.c_str(), nullptr), &std::free);
        if (resolved)
            target = resolved.get();
    }
    // st now holds the target's mode and owner for the copy below; hasOld is false for a new file.
    const bool hasOld = ::stat(target.c_str(), &st) == 0;

    // The pid and a counter shared by all threads make the temporary name unique. The file sits
    // beside the target, so rename stays within one file system. O_EXCL refuses an existing name;
    // after more than 100 clashes, or on any other error, the write fails.
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temp = target + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt >= 100))
            throw fail(errno);
    }
    if (hasOld) {
        // The new file keeps the old one's permissions and, where allowed, its owner.
        if (::fchmod(fd, st.st_mode & 07777) != 0 || ::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Not ours to change: the file is written with the default permissions.
        }
    }
    int err = WriteAll(fd, bytes);
    // Flushed before the rename, so a crash cannot leave the new name on data that is still only
    // in cache.
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    // close can report a delayed write error, so its result counts too; the first error is the one
    // kept.
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0)
        err = errno;
    // On any failure the temporary file is removed and the target is left as it was.
    if (err != 0) {
        ::unlink(temp.c_str());
        throw fail(err);
    }
}

}  // namespace

// A missing file leaves no sections and encoding_ at Ansi, so UpdateFile later writes the text
// without a mark.
TMemIniFile::TMemIniFile(const std::string& fileName) : fileName_(fileName)
{
    if (!FileExists(fileName))
        return;
    auto openError = [&](int err) {
        return EFOpenError("Cannot open file \"" + fileName + "\". " + std::strerror(err));
    };
    // Not blocking on a pipe, and never reading a device without end: only plain files are read.
    const int fd = OpenRegularFile(fileName);
    if (fd < 0)
        throw openError(errno);
    // The FILE takes over the descriptor and fclose closes it. When fdopen fails the descriptor is
    // still open, so it is closed by hand.
    std::unique_ptr<FILE, int (*)(FILE*)> f(::fdopen(fd, "rb"), &std::fclose);
    if (!f) {
        int err = errno;
        ::close(fd);
        throw openError(err);
    }
    std::string raw;
    char buf[65536];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f.get())) > 0) raw.append(buf, got);
    if (std::ferror(f.get()))
        throw openError(errno);

    // The mark is stripped before parsing and kept in encoding_, so that UpdateFile writes the
    // same encoding and mark back.
    const auto* b = reinterpret_cast<const unsigned char*>(raw.data());
    if (raw.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        encoding_ = TIniEncoding::UTF8;
        Parse(raw.substr(3));
    } else if (raw.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        encoding_ = TIniEncoding::UTF16LE;
        Parse(Utf16ToUtf8(raw.data() + 2, raw.size() - 2, false));
    } else if (raw.size() >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        encoding_ = TIniEncoding::UTF16BE;
        Parse(Utf16ToUtf8(raw.data() + 2, raw.size() - 2, true));
    } else {
        // The system code page is UTF-8: bytes are kept as they are.
        Parse(raw);
    }
}

// A lone CR also ends a line, and CR LF counts as one break. A repeated section header starts a
// second section with the same name, and lookups find the first one.
void TMemIniFile::Parse(const std::string& text)
{
    Section* current = nullptr;
    const size_t n = text.size();
    size_t start = 0;
    while (start < n) {
        // A line ends at CR, LF or CR LF.
        size_t end = start;
        while (end < n && text[end] != '\r' && text[end] != '\n') ++end;
        std::string line = Trim(text.substr(start, end - start));
        start = end;
        if (start < n && text[start] == '\r')
            ++start;
        if (start < n && text[start] == '\n')
            ++start;

        // Blank lines and comments are not stored, so UpdateFile writes the file without them.
        if (line.empty() || line[0] == ';')
            continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            sections_.push_back(Section{Trim(line.substr(1, line.size() - 2)), {}});
            // current points into sections_. It is reset right after each push_back, the only
            // place where the vector grows here, so it never dangles.
            current = &sections_.back();
            continue;
        }
        if (current == nullptr)
            continue;
        Line l;
        // The first "=" splits the line, so "a=b=c" is key "a" with value "b=c".
        size_t eq = line.find('=');
        if (eq != std::string::npos) {
            l.isPair = true;
            l.key = Trim(line.substr(0, eq));
            l.value = Unquote(Trim(line.substr(eq + 1)));
        } else {
            // Kept whole so that GetText writes it back; isPair stays false, so FindKey skips it.
            l.key = std::move(line);
        }
        current->lines.push_back(std::move(l));
    }
}

const TMemIniFile::Section* TMemIniFile::FindSection(const std::string& name) const
{
    for (const Section& s : sections_)
        if (SameText(s.name, name))
            return &s;
    return nullptr;
}

TMemIniFile::Section* TMemIniFile::FindSection(const std::string& name)
{
    // Reuses the const search; casting const away is sound because this object is not const.
    return const_cast<Section*>(static_cast<const TMemIniFile*>(this)->FindSection(name));
}

// Only pairs match. When a key appears twice the first one wins, for reading and for WriteString
// alike.
const TMemIniFile::Line* TMemIniFile::FindKey(const Section& s, const std::string& ident)
{
    for (const Line& l : s.lines)
        if (l.isPair && SameText(l.key, ident))
            return &l;
    return nullptr;
}

std::string TMemIniFile::ReadString(const std::string& section, const std::string& ident, const std::string& def) const
{
    if (const Section* s = FindSection(section))
        if (const Line* l = FindKey(*s, ident))
            return l->value;
    return def;
}

// A new section keeps the name as given, and later lookups match it without regard to case.
void TMemIniFile::WriteString(const std::string& section, const std::string& ident, const std::string& value)
{
    Section* s = FindSection(section);
    if (s == nullptr) {
        sections_.push_back(Section{section, {}});
        s = &sections_.back();
    }
    if (Line* l = const_cast<Line*>(FindKey(*s, ident))) {
        l->value = value;
        return;
    }
    s->lines.push_back(Line{ident, value, true});
}

int TMemIniFile::ReadInteger(const std::string& section, const std::string& ident, int def) const
{
    // A missing key gives "", which TryStrToInt rejects, so def comes back.
    return StrToIntDef(ReadString(section, ident, ""), def);
}

void TMemIniFile::WriteInteger(const std::string& section, const std::string& ident, int value)
{
    WriteString(section, ident, IntToStr(value));
}

bool TMemIniFile::SectionExists(const std::string& section) const { return FindSection(section) != nullptr; }

bool TMemIniFile::ValueExists(const std::string& section, const std::string& ident) const
{
    const Section* s = FindSection(section);
    return s != nullptr && FindKey(*s, ident) != nullptr;
}

// Each section, the last one included, is followed by an empty line; values go through Quote,
// while keys and whole lines are written as held. Section "S" holding k=v gives
// "[S]\r\nk=v\r\n\r\n".
std::string TMemIniFile::GetText() const
{
    std::string out;
    for (const Section& s : sections_) {
        out += '[';
        out += s.name;
        out += "]\r\n";
        for (const Line& l : s.lines) {
            out += l.key;
            if (l.isPair) {
                out += '=';
                out += Quote(l.value);
            }
            out += "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

// GetText gives UTF-8. For UTF-16 it is re-encoded, and bytes that are not valid UTF-8 become
// U+FFFD; for Ansi the bytes go out unchanged.
void TMemIniFile::UpdateFile() const
{
    std::string bytes;
    switch (encoding_) {
    case TIniEncoding::Ansi: bytes = GetText(); break;
    case TIniEncoding::UTF8: bytes = "\xEF\xBB\xBF" + GetText(); break;
    case TIniEncoding::UTF16LE: bytes = "\xFF\xFE" + Utf8ToUtf16(GetText(), false); break;
    case TIniEncoding::UTF16BE: bytes = "\xFE\xFF" + Utf8ToUtf16(GetText(), true); break;
    }
    WriteFileSafely(fileName_, bytes);
}
