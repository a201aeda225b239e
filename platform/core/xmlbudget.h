#pragma once
// A linear pre-scan of an XML file that bounds the work the XML library would spend on its start tags.
//
// libxml2 2.9 checks the attributes of one start tag for duplicates pair by pair, and looks every
// prefixed name up through the namespace declarations in scope one by one. A start tag with 100,000
// attributes costs it minutes; a root with thousands of namespace declarations costs a lookup of
// that length for every element below it. The scan counts, per start tag, its attributes n (every
// "=" outside a quoted value; namespace declarations included) and the namespace declarations s in
// scope (its own and its open ancestors'), and charges
//
//     n * n + s * (1 + n)
//
// work units (about a quarter to half a nanosecond each in libxml2). A document whose start tags
// add up to more than kMaxWork units is refused before the library sees it; an ordinary document
// stays far below (the annotation file: no attributes at all; 10 attributes on each of a million
// elements: 10^8 units).
//
// The scan reads the text as the parser will: only ASCII characters are significant, and the scan
// stops where the parser stops for good (a "<!" that opens neither a comment nor a CDATA section:
// a document type declaration, which the loader refuses, or a fatal error). The file's encoding is
// taken as libxml2 takes it: UTF-16 and UCS-4 by their first bytes; an ASCII-compatible stateless
// encoding is scanned as bytes; any other declared encoding is decoded with the library's own
// converter first. A document whose encoding the scan cannot follow the way the parser does (EBCDIC,
// a UTF-16 or UCS-4 document that declares an encoding of another form) is refused; UTF-8 declared
// in a UTF-16 document is no other form, as the parser ignores it there.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class XmlMarkupScan {
public:
    static constexpr uint64_t kMaxWork = 1'000'000'000;

    // Feeds the next piece of text (ASCII-significant bytes; any byte of 0x80 or more is a plain
    // character). False once the work is over the bound; the scan then takes no more text.
    bool Feed(std::string_view text);
    // The scan met a point after which the parser reads nothing more: further text is ignored.
    bool Finished() const { return state_ == State::Done; }
    bool OverBudget() const { return work_ > kMaxWork; }
    // The work charged so far, a start tag still open included.
    uint64_t Work() const;

private:
    enum class State {
        Text,       // character data
        Open,       // after "<"
        Bang,       // after "<!"
        BangDash,   // after "<!-"
        CDataOpen,  // inside "<![CDATA[", matched_ characters of "[CDATA[" so far
        Comment,    // inside "<!-- ... -->", run_ dashes seen
        CData,      // inside "<![CDATA[ ... ]]>", run_ brackets seen
        PI,         // inside "<? ... ?>", run_ 1 after a "?"
        EndTag,     // inside "</ ... >"
        StartTag,   // inside "<name ... >"
        Value,      // inside a quoted attribute value
        Done,
    };
    uint64_t TagWork() const;
    void CloseStartTag();

    State state_ = State::Text;
    uint64_t work_ = 0;
    int run_ = 0;
    int matched_ = 0;
    char quote_ = 0;
    // The start tag being read: attributes so far, its namespace declarations, the first characters
    // of the name being read, whether a "/" came last.
    uint64_t attributes_ = 0;
    uint64_t declarations_ = 0;
    char name_[7] = {};
    int nameLen_ = 0;
    bool inName_ = false;
    bool slash_ = false;
    // Open elements that declare namespaces: (depth, declarations), and their sum.
    std::vector<std::pair<uint64_t, uint64_t>> scopes_;
    uint64_t depth_ = 0;
    uint64_t inScope_ = 0;
};

// Scans the open file from its start (the file position is left anywhere). True when the document
// stays within the bound; false with *reason set otherwise. A read error gives true: the parser will
// meet it too.
bool XmlWithinWorkBound(int fd, std::string* reason);
