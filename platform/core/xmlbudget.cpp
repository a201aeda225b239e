#include "platform/core/xmlbudget.h"

#include <unistd.h>

#include <libxml/encoding.h>
#include <libxml/tree.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

// ---- the scan ---------------------------------------------------------------------------------

namespace {

// The characters that mean something inside a start tag.
bool IsTagMark(char c)
{
    static constexpr auto kMarks = [] {
        std::array<bool, 256> t{};
        for (unsigned char m : {'"', '\'', '=', '>', '/', ' ', '\t', '\r', '\n'}) t[m] = true;
        return t;
    }();
    return kMarks[static_cast<unsigned char>(c)];
}

}  // namespace

uint64_t XmlMarkupScan::TagWork() const
{
    const uint64_t s = inScope_ + declarations_;
    return attributes_ * attributes_ + s * (1 + attributes_);
}

uint64_t XmlMarkupScan::Work() const
{
    const bool open = state_ == State::StartTag || state_ == State::Value;
    return open && work_ <= kMaxWork ? work_ + TagWork() : work_;
}

void XmlMarkupScan::CloseStartTag()
{
    work_ += TagWork();
    if (slash_)
        return;  // an empty element opens no scope
    ++depth_;
    if (declarations_ > 0) {
        scopes_.emplace_back(depth_, declarations_);
        inScope_ += declarations_;
    }
}

bool XmlMarkupScan::Feed(std::string_view text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    auto find = [&](char c) -> const char* { return static_cast<const char*>(std::memchr(p, c, size_t(end - p))); };
    while (p < end) {
        if (work_ > kMaxWork)
            return false;
        switch (state_) {
        case State::Done: return true;
        case State::Text: {
            const char* lt = find('<');
            if (!lt)
                return true;
            p = lt + 1;
            state_ = State::Open;
            break;
        }
        case State::Open: {
            const char c = *p;
            if (c == '!' || c == '?' || c == '/')
                ++p;
            if (c == '!') {
                state_ = State::Bang;
            } else if (c == '?') {
                state_ = State::PI;
                run_ = 0;
            } else if (c == '/') {
                state_ = State::EndTag;
            } else {
                // The element's name is read like an attribute's name; only a name before "=" counts.
                state_ = State::StartTag;
                attributes_ = declarations_ = 0;
                slash_ = false;
                inName_ = false;
            }
            break;
        }
        case State::Bang: {
            const char c = *p++;
            if (c == '-') {
                state_ = State::BangDash;
            } else if (c == '[') {
                state_ = State::CDataOpen;
                matched_ = 1;
            } else {
                state_ = State::Done;  // a document type declaration or an error: the parser stops here
            }
            break;
        }
        case State::BangDash:
            if (*p++ == '-') {
                state_ = State::Comment;
                run_ = 0;
            } else {
                state_ = State::Done;
            }
            break;
        case State::CDataOpen: {
            static constexpr char kOpen[] = "[CDATA[";
            if (*p++ != kOpen[matched_]) {
                state_ = State::Done;
            } else if (++matched_ == 7) {
                state_ = State::CData;
                run_ = 0;
            }
            break;
        }
        case State::Comment:
        case State::CData: {
            // Ends at "-->" or "]]>".
            const char mark = state_ == State::Comment ? '-' : ']';
            if (run_ == 0) {
                const char* m = find(mark);
                if (!m)
                    return true;
                p = m + 1;
                run_ = 1;
                break;
            }
            const char c = *p++;
            if (c == mark) {
                ++run_;
            } else if (c == '>' && run_ >= 2) {
                state_ = State::Text;
            } else {
                run_ = 0;
            }
            break;
        }
        case State::PI: {
            if (run_ == 0) {
                const char* q = find('?');
                if (!q)
                    return true;
                p = q + 1;
                run_ = 1;
                break;
            }
            const char c = *p++;
            if (c == '>')
                state_ = State::Text;
            else if (c != '?')
                run_ = 0;
            break;
        }
        case State::EndTag: {
            const char* gt = find('>');
            if (!gt)
                return true;
            p = gt + 1;
            if (!scopes_.empty() && scopes_.back().first == depth_) {
                inScope_ -= scopes_.back().second;
                scopes_.pop_back();
            }
            if (depth_ > 0)
                --depth_;
            state_ = State::Text;
            break;
        }
        case State::StartTag: {
            const char c = *p++;
            switch (c) {
            case '"':
            case '\'':
                quote_ = c;
                state_ = State::Value;
                inName_ = slash_ = false;
                break;
            case '=': {
                ++attributes_;
                if ((nameLen_ == 5 && std::memcmp(name_, "xmlns", 5) == 0) ||
                    (nameLen_ == 6 && std::memcmp(name_, "xmlns:", 6) == 0))
                    ++declarations_;
                inName_ = slash_ = false;
                // Charged as it grows: a start tag that never closes costs the parser as much.
                if (work_ + TagWork() > kMaxWork) {
                    work_ += TagWork();
                    return false;
                }
                break;
            }
            case '>':
                CloseStartTag();
                state_ = State::Text;
                break;
            case '/':
                slash_ = true;
                inName_ = false;
                break;
            case ' ':
            case '\t':
            case '\r':
            case '\n': inName_ = false; break;
            default: {
                if (!inName_) {
                    inName_ = true;
                    nameLen_ = 0;
                }
                if (nameLen_ < 6)
                    name_[nameLen_++] = c;
                slash_ = false;
                // The rest of the name in one run: names make up most of a tag.
                while (p < end && !IsTagMark(*p)) {
                    if (nameLen_ < 6)
                        name_[nameLen_++] = *p;
                    ++p;
                }
                break;
            }
            }
            break;
        }
        case State::Value: {
            const char* q = find(quote_);
            if (!q)
                return true;
            p = q + 1;
            state_ = State::StartTag;
            break;
        }
        }
    }
    return work_ <= kMaxWork;
}

// ---- encodings --------------------------------------------------------------------------------

namespace {

constexpr size_t kBlock = size_t(1) << 20;

ssize_t ReadSome(int fd, char* buffer, size_t len)
{
    for (;;) {
        ssize_t n = ::read(fd, buffer, len);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Encodings in which every byte below 0x80 is that ASCII character and no shift state exists: the
// markup can be scanned in the raw bytes. (The trail bytes of the double-byte ones lie at 0x40 and
// above, past every character that opens or closes markup; a "]" among them can only end a CDATA
// section early in the scan, which makes it count more, never less.)
bool AsciiTransparent(const std::string& upperName)
{
    static const char* const kNames[] = {
        "UTF-8",       "UTF8",      "US-ASCII", "ASCII",  // ASCII itself
        "SHIFT_JIS",   "SHIFT-JIS", "SJIS",     "MS_KANJI", "CSSHIFTJIS", "CP932",      "MS932",
        "WINDOWS-31J",                                                                             // Japanese
        "EUC-JP",      "EUCJP",     "EUC-KR",   "EUCKR",    "EUC-CN",     "EUCCN",      "EUC-TW",  // EUC
        "GB2312",      "GBK",       "GB18030",  "CP936",    "BIG5",       "BIG5-HKSCS", "CP950",
        "CP949",       "UHC",  // other East Asian
        "KOI8-R",      "KOI8-U",
    };
    for (const char* n : kNames)
        if (upperName == n)
            return true;
    for (const char* prefix : {"ISO-8859-", "ISO8859-", "ISO_8859-", "LATIN", "WINDOWS-125", "CP125"})
        if (StartsWith(upperName, prefix))
            return true;
    return false;
}

// The encoding named in the XML declaration at the start of the text (ASCII-significant bytes), and
// the length of the text up to and including the quote that closes the name. Empty without one.
std::string DeclaredEncoding(std::string_view text, size_t* after)
{
    size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x80) ++i;  // a byte order mark
    if (text.substr(i, 5) != "<?xml")
        return {};
    const size_t close = text.find("?>", i);
    const std::string_view decl = text.substr(i, close == std::string_view::npos ? text.npos : close - i);
    size_t k = decl.find("encoding");
    if (k == std::string_view::npos)
        return {};
    k += 8;
    auto blanks = [&] {
        while (k < decl.size() && (decl[k] == ' ' || decl[k] == '\t' || decl[k] == '\r' || decl[k] == '\n')) ++k;
    };
    blanks();
    if (k >= decl.size() || decl[k] != '=')
        return {};
    ++k;
    blanks();
    if (k >= decl.size() || (decl[k] != '"' && decl[k] != '\''))
        return {};
    const char q = decl[k++];
    const size_t e = decl.find(q, k);
    if (e == std::string_view::npos)
        return {};
    *after = i + e + 1;
    return std::string(decl.substr(k, e - k));
}

// Code units of 2 or 4 bytes to the scan's bytes: a unit below 0x80 is that character, any other
// one a plain character. Carries an incomplete unit over to the next block.
class UnitsToAscii {
public:
    UnitsToAscii(int width, bool bigEndian) : width_(width), bigEndian_(bigEndian) {}
    std::string_view Convert(const char* p, size_t n)
    {
        out_.clear();
        for (size_t i = 0; i < n; ++i) {
            pending_[fill_++] = static_cast<unsigned char>(p[i]);
            if (fill_ < width_)
                continue;
            uint32_t u = 0;
            for (int b = 0; b < width_; ++b) {
                const int idx = bigEndian_ ? b : width_ - 1 - b;
                u = (u << 8) | pending_[idx];
            }
            out_ += u < 0x80 ? char(u) : char(0x80);
            fill_ = 0;
        }
        return out_;
    }

private:
    int width_;
    bool bigEndian_;
    unsigned char pending_[4] = {};
    int fill_ = 0;
    std::string out_;
};

// The XML library's own converter for an encoding, to UTF-8.
class LibraryDecoder {
public:
    explicit LibraryDecoder(xmlCharEncodingHandlerPtr handler)
        : handler_(handler), in_(xmlBufferCreate()), out_(xmlBufferCreate())
    {
    }
    ~LibraryDecoder()
    {
        if (handler_)
            xmlCharEncCloseFunc(handler_);
        if (in_)
            xmlBufferFree(in_);
        if (out_)
            xmlBufferFree(out_);
    }
    LibraryDecoder(const LibraryDecoder&) = delete;
    LibraryDecoder& operator=(const LibraryDecoder&) = delete;

    bool Ok() const { return handler_ && in_ && out_; }
    // Converts the bytes (with what an earlier block left over) and feeds the text to the scan.
    // False at input the converter refuses: the parser stops there too.
    bool Feed(const char* p, size_t n, XmlMarkupScan& scan)
    {
        if (xmlBufferAdd(in_, reinterpret_cast<const xmlChar*>(p), int(n)) != 0)
            return false;
        while (xmlBufferLength(in_) > 0) {
            const int before = xmlBufferLength(in_);
            const int r = xmlCharEncInFunc(handler_, out_, in_);
            scan.Feed(
                std::string_view(reinterpret_cast<const char*>(xmlBufferContent(out_)), size_t(xmlBufferLength(out_))));
            xmlBufferEmpty(out_);
            if (r == -2)
                return false;
            if (xmlBufferLength(in_) == before)
                break;  // an incomplete sequence: wait for more
        }
        return true;
    }

private:
    xmlCharEncodingHandlerPtr handler_;
    xmlBufferPtr in_;
    xmlBufferPtr out_;
};

}  // namespace

bool XmlWithinWorkBound(int fd, std::string* reason)
{
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return true;
    std::unique_ptr<char[]> block(new char[kBlock]);
    ssize_t n = ReadSome(fd, block.get(), kBlock);
    if (n <= 0)
        return true;

    XmlMarkupScan scan;
    auto refuse = [&](const std::string& why) {
        *reason = why;
        return false;
    };
    auto overBound = [&] { return refuse("too many attributes or namespace declarations"); };

    const auto* head = reinterpret_cast<const unsigned char*>(block.get());
    const xmlCharEncoding detected = xmlDetectCharEncoding(head, int(n < 4 ? n : 4));
    int width = 1;
    bool bigEndian = false;
    switch (detected) {
    case XML_CHAR_ENCODING_UTF16LE: width = 2; break;
    case XML_CHAR_ENCODING_UTF16BE:
        width = 2;
        bigEndian = true;
        break;
    case XML_CHAR_ENCODING_UCS4LE: width = 4; break;
    case XML_CHAR_ENCODING_UCS4BE:
        width = 4;
        bigEndian = true;
        break;
    case XML_CHAR_ENCODING_EBCDIC: return refuse("EBCDIC documents are not supported");
    default: break;
    }

    if (width > 1) {
        UnitsToAscii units(width, bigEndian);
        std::string_view text = units.Convert(block.get(), size_t(n));
        size_t after = 0;
        const std::string declared = Upper(DeclaredEncoding(text, &after));
        // The parser would switch to the declared encoding in mid-document; only the forms that
        // read the same units are followed.
        static const char* const kSame2[] = {"UTF-16", "UTF16", "UCS-2", "UCS2", "ISO-10646-UCS-2"};
        static const char* const kSame4[] = {"UCS-4", "UCS4", "ISO-10646-UCS-4", "UTF-32", "UTF32"};
        const char* ordered = width == 2 ? (bigEndian ? "UTF-16BE" : "UTF-16LE")
                                         : (bigEndian ? "UTF-32BE" : "UTF-32LE");
        bool same = declared.empty() || declared == ordered;
        for (const char* s : width == 2 ? kSame2 : kSame4) same = same || declared == s;
        // A declared UTF-8 the parser passes over in UTF-16 and reads on in UTF-16: a Windows
        // editor's "Unicode" copy of a UTF-8 file says so.
        same = same || (width == 2 && (declared == "UTF-8" || declared == "UTF8"));
        if (!same)
            return refuse("encoding declaration \"" + declared + "\" does not match the document");
        for (;;) {
            if (!scan.Feed(text))
                return overBound();
            if (scan.Finished())
                return true;
            n = ReadSome(fd, block.get(), kBlock);
            if (n <= 0)
                return true;
            text = units.Convert(block.get(), size_t(n));
        }
    }

    size_t after = 0;
    const std::string declared = Upper(DeclaredEncoding(std::string_view(block.get(), size_t(n)), &after));
    std::unique_ptr<LibraryDecoder> decoder;
    if (!declared.empty() && !AsciiTransparent(declared) && declared != "UTF-16" && declared != "UTF16") {
        // The parser reads the declaration as bytes and everything after the name's closing quote
        // through the declared encoding's converter; an encoding it does not know stops it there.
        xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(declared.c_str());
        if (!handler)
            return true;
        decoder = std::make_unique<LibraryDecoder>(handler);
        if (!decoder->Ok())
            return true;
    }
    size_t raw = decoder ? after : size_t(n);
    for (;;) {
        scan.Feed(std::string_view(block.get(), raw));
        // A conversion error stops the parser where it stops the scan.
        const bool decoded = !decoder || scan.OverBudget() || decoder->Feed(block.get() + raw, size_t(n) - raw, scan);
        if (scan.OverBudget())
            return overBound();
        if (!decoded || scan.Finished())
            return true;
        n = ReadSome(fd, block.get(), kBlock);
        if (n <= 0)
            return true;
        raw = decoder ? 0 : size_t(n);
    }
}
