#include "platform/core/xmldoc.h"

#include "platform/core/files.h"
#include "platform/core/xmlbudget.h"

#include <sys/mman.h>
#include <unistd.h>

#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/SAX2.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define XMLDOC_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define XMLDOC_LSAN 1
#endif
#endif
#ifdef XMLDOC_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace {

const char* C(const xmlChar* s) { return reinterpret_cast<const char*>(s); }
const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

bool IsElement(const xmlNode* n) { return n && n->type == XML_ELEMENT_NODE; }

std::string QualifiedName(const xmlNode* n)
{
    std::string name = n->name ? C(n->name) : "";
    if (n->ns && n->ns->prefix)
        return std::string(C(n->ns->prefix)) + ":" + name;
    return name;
}

bool NameIs(const xmlNode* n, const std::string& qname)
{
    const char* local = n->name ? C(n->name) : "";
    if (n->ns && n->ns->prefix) {
        const char* prefix = C(n->ns->prefix);
        size_t pl = std::strlen(prefix);
        return qname.size() > pl && qname.compare(0, pl, prefix) == 0 && qname[pl] == ':' &&
               qname.compare(pl + 1, std::string::npos, local) == 0;
    }
    return qname == local;
}

std::string NamespaceOf(const xmlNode* n) { return n->ns && n->ns->href ? C(n->ns->href) : ""; }

bool IsTextLike(const xmlNode* n) { return n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE; }

[[noreturn]] void ThrowNotSingleText(const xmlNode* element)
{
    throw EXMLDocError("Element \"" + QualifiedName(element) + "\" does not contain a single text node");
}

// The text rule shared by node objects and the unwrapped leaf access.
std::string ElementText(const xmlNode* element)
{
    const xmlNode* first = element->children;
    if (!first)
        return {};
    if (first->next || !IsTextLike(first))
        ThrowNotSingleText(element);
    return first->content ? C(first->content) : "";
}

void SetElementText(xmlNode* element, const std::string& text)
{
    xmlNode* first = element->children;
    if (!first) {
        if (text.empty())
            return;
        xmlNode* t = xmlNewDocTextLen(element->doc, X(text), int(text.size()));
        if (!t)
            throw std::bad_alloc();
        xmlAddChild(element, t);
        return;
    }
    if (first->next || !IsTextLike(first))
        ThrowNotSingleText(element);
    xmlNodeSetContentLen(first, X(text), int(text.size()));
}

void CheckName(const std::string& name)
{
    if (name.empty() || xmlValidateQName(X(name), 0) != 0)
        throw EXMLDocError("\"" + name + "\" is not a valid element name");
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// ---- the parse arena --------------------------------------------------------------------------
//
// A large annotation file becomes millions of small nodes and strings. Taken one by one from malloc
// they cost more in page faults and bookkeeping than the parse itself, and freeing them again costs
// as much. While ParseFile runs, libxml2's allocations come out of large chunks mapped for the
// document (and offered transparent huge pages); the chunks go back as a whole when the document is
// freed.
//
// The allocator functions are libxml2's global ones and stay installed from the first parse on:
// pointers inside a live chunk are never freed one by one (libxml2 frees the tree with whatever
// function is current at xmlFreeDoc time), all other pointers, and every allocation made while no
// parse is running (nodes that this layer adds later, any other use of libxml2), go to malloc and
// free as before. Neither the functions nor the chunk table are guarded: libxml2 is used on the UI
// thread only, and a parse or free on another thread at the same time would be a fault.

constexpr size_t kChunkBytes = size_t(32) << 20;
constexpr size_t kHugePage = size_t(2) << 20;
// Larger blocks (growing buffers of the parser) stay with malloc, so that their reallocations do not
// leave copies behind in the chunk.
constexpr size_t kLargestArenaBlock = size_t(64) << 10;
// Every block carries its size in the 8 bytes before it, for realloc; blocks are 16-byte aligned.
constexpr size_t kHeader = 8;
constexpr size_t kAlign = 16;

struct ArenaChunk {
    char* begin;
    char* end;
};

class ParseArena;

// Chunks of every document parsed into an arena, in address order.
std::vector<ArenaChunk>& LiveChunks()
{
    static auto* chunks = new std::vector<ArenaChunk>();  // never destroyed: frees may come at exit
    return *chunks;
}

ParseArena* g_activeArena = nullptr;

bool InArena(const void* p)
{
    const auto& chunks = LiveChunks();
    if (chunks.empty())
        return false;
    const char* c = static_cast<const char*>(p);
    auto it = std::upper_bound(chunks.begin(), chunks.end(), c, [](const char* q, const ArenaChunk& k) {
        return q < k.begin;
    });
    return it != chunks.begin() && c < std::prev(it)->end;
}

size_t BlockSize(const void* p)
{
    size_t size;
    std::memcpy(&size, static_cast<const char*>(p) - kHeader, sizeof size);
    return size;
}

class ParseArena {
public:
    ParseArena() = default;
    ParseArena(const ParseArena&) = delete;
    ParseArena& operator=(const ParseArena&) = delete;
    ~ParseArena()
    {
        auto& live = LiveChunks();
        for (const ArenaChunk& c : chunks_) {
            auto it = std::lower_bound(live.begin(), live.end(), c.begin, [](const ArenaChunk& k, const char* q) {
                return k.begin < q;
            });
            if (it != live.end() && it->begin == c.begin)
                live.erase(it);
#ifdef XMLDOC_LSAN
            __lsan_unregister_root_region(c.begin, size_t(c.end - c.begin));
#endif
            ::munmap(c.begin, size_t(c.end - c.begin));
        }
    }

    void* Allocate(size_t size)
    {
        if (size > kLargestArenaBlock)
            return std::malloc(size);
        const size_t need = RoundUp(size + kHeader);
        if (size_t(end_ - next_) < need && !AddChunk())
            return std::malloc(size);
        char* block = next_ + kHeader;
        std::memcpy(next_, &size, sizeof size);
        next_ += need;
        return block;
    }

    // Grows the last block in place when there is room.
    bool Extend(void* p, size_t size)
    {
        char* block = static_cast<char*>(p);
        if (size > kLargestArenaBlock || block + RoundUp(BlockSize(p) + kHeader) - kHeader != next_)
            return false;
        char* header = block - kHeader;
        const size_t need = RoundUp(size + kHeader);
        if (size_t(end_ - header) < need)
            return false;
        std::memcpy(header, &size, sizeof size);
        next_ = header + need;
        return true;
    }

private:
    static size_t RoundUp(size_t n) { return (n + kAlign - 1) & ~(kAlign - 1); }

    bool AddChunk()
    {
        // Mapped with room to spare, then cut to a huge-page boundary at both ends.
        void* raw = ::mmap(nullptr, kChunkBytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1,
                           0);
        if (raw == MAP_FAILED)
            return false;
        char* base = static_cast<char*>(raw);
        char* begin = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(base) + kHugePage - 1) & ~(kHugePage - 1));
        char* end = begin + kChunkBytes;
        if (begin > base)
            ::munmap(base, size_t(begin - base));
        if (base + kChunkBytes + kHugePage > end)
            ::munmap(end, size_t(base + kChunkBytes + kHugePage - end));
        ::madvise(begin, kChunkBytes, MADV_HUGEPAGE);  // a hint: without it the chunk still works
        try {
            chunks_.push_back({begin, end});
            auto& live = LiveChunks();
            live.insert(std::upper_bound(live.begin(), live.end(), begin,
                                         [](const char* q, const ArenaChunk& k) { return q < k.begin; }),
                        ArenaChunk{begin, end});
        } catch (...) {
            if (!chunks_.empty() && chunks_.back().begin == begin)
                chunks_.pop_back();
            ::munmap(begin, kChunkBytes);
            return false;
        }
#ifdef XMLDOC_LSAN
        // Blocks from malloc (nodes added later) may be reachable only through the tree in here.
        __lsan_register_root_region(begin, kChunkBytes);
#endif
        // The first block starts 8 bytes in, so that the block itself is 16-byte aligned.
        next_ = begin + (kAlign - kHeader);
        end_ = end;
        return true;
    }

    std::vector<ArenaChunk> chunks_;
    char* next_ = nullptr;
    char* end_ = nullptr;
};

void* ArenaMalloc(size_t size) { return g_activeArena ? g_activeArena->Allocate(size) : std::malloc(size); }

void ArenaFree(void* p)
{
    if (!InArena(p))
        std::free(p);
}

void* ArenaRealloc(void* p, size_t size)
{
    if (!p)
        return ArenaMalloc(size);
    if (!InArena(p))
        return std::realloc(p, size);
    const size_t old = BlockSize(p);
    if (size <= old)
        return p;
    if (g_activeArena && g_activeArena->Extend(p, size))
        return p;
    void* moved = ArenaMalloc(size);
    if (moved)
        std::memcpy(moved, p, old);
    return moved;
}

char* ArenaStrdup(const char* s)
{
    const size_t n = std::strlen(s) + 1;
    auto* copy = static_cast<char*>(ArenaMalloc(n));
    if (copy)
        std::memcpy(copy, s, n);
    return copy;
}

// Routes libxml2's allocations into `arena` for the lifetime of the object.
class ArenaScope {
public:
    explicit ArenaScope(ParseArena* arena)
    {
        static const bool installed = [] {
            return xmlMemSetup(ArenaFree, ArenaMalloc, ArenaRealloc, ArenaStrdup) == 0;
        }();
        if (installed)
            g_activeArena = arena;
    }
    ~ArenaScope() { g_activeArena = nullptr; }
    ArenaScope(const ArenaScope&) = delete;
    ArenaScope& operator=(const ArenaScope&) = delete;
};

// A parsed document keeps its arena in its _private field; the arena goes after the tree.
void FreeDocument(xmlDocPtr doc)
{
    auto* arena = static_cast<ParseArena*>(doc->_private);
    xmlFreeDoc(doc);
    delete arena;
}

// ---- loading ----------------------------------------------------------------------------------

struct ParseState {
    bool doctypeSeen = false;
    // After a fatal error the document is lost anyway; the parser gets no more input, so it cannot
    // go on reading text that the pre-scan read differently.
    bool fatal = false;
    std::string firstError;
    // A blank run that may stand alone between markup, not yet in the tree (see OnCharacters).
    std::string heldBlanks;
    // The held run went on past the longest text the tree takes; the rest of it is not kept.
    bool heldCut = false;
    // The held run has a blank written as a character reference.
    bool heldReference = false;
};

ParseState* StateOf(void* ctx)
{
    auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    return ctxt ? static_cast<ParseState*>(ctxt->_private) : nullptr;
}

void DropHeldBlanks(ParseState* s)
{
    if (!s)
        return;
    s->heldBlanks.clear();
    s->heldCut = false;
    s->heldReference = false;
}

// A DOCTYPE stops the parse before its internal subset is read, so no entity is ever declared.
void OnInternalSubset(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
{
    if (ParseState* s = StateOf(ctx))
        s->doctypeSeen = true;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}

#if LIBXML_VERSION >= 21200
void OnStructuredError(void* ctx, const xmlError* err)
{
#else
void OnStructuredError(void* ctx, xmlErrorPtr err)
{
#endif
    ParseState* s = StateOf(ctx);
    if (!s || !err || err->level < XML_ERR_ERROR)
        return;
    if (err->level == XML_ERR_FATAL)
        s->fatal = true;
    if (!s->firstError.empty())
        return;
    try {  // nothing may unwind through the C parser
        std::string msg = err->message ? err->message : "parse error";
        while (!msg.empty() && IsBlank(msg.back())) msg.pop_back();
        s->firstError = "line " + std::to_string(err->line) + ": " + msg;
    } catch (...) {
        s->firstError = "parse error";
    }
}

// Errors that libxml2 raises without a parser context (character conversion, I/O) would go to the
// thread's generic handler, which prints to stderr; silence them for the duration of one parse.
void IgnoreGenericError(void*, const char*, ...) {}

class QuietGenericErrors {
public:
    QuietGenericErrors() : func_(xmlGenericError), ctx_(xmlGenericErrorContext)
    {
        xmlSetGenericErrorFunc(nullptr, IgnoreGenericError);
    }
    ~QuietGenericErrors() { xmlSetGenericErrorFunc(ctx_, func_); }
    QuietGenericErrors(const QuietGenericErrors&) = delete;
    QuietGenericErrors& operator=(const QuietGenericErrors&) = delete;

private:
    xmlGenericErrorFunc func_;
    void* ctx_;
};

struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

struct Input {
    int fd;
    const ParseState* state;
};

int ReadFd(void* ctx, char* buffer, int len)
{
    const auto* in = static_cast<const Input*>(ctx);
    if (in->state->fatal)
        return 0;
    const int fd = in->fd;
    for (;;) {
        ssize_t n = ::read(fd, buffer, size_t(len));
        if (n >= 0)
            return int(n);
        if (errno != EINTR)
            return -1;
    }
}

// The document object offers no access to attributes: elements are built without them. Building
// attribute nodes costs the tree as much as the rest of a document full of them.
void StartElementWithoutAttributes(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* URI,
                                   int nbNamespaces, const xmlChar** namespaces, int, int, const xmlChar**)
{
    DropHeldBlanks(StateOf(ctx));  // indentation before a start tag
    xmlSAX2StartElementNs(ctx, localname, prefix, URI, nbNamespaces, namespaces, 0, 0, nullptr);
}

// ---- indentation --------------------------------------------------------------------------------
//
// Blank text that stands alone between two pieces of markup (tags, CDATA sections, comments,
// processing instructions) is no content: it is how the file was laid out. Lookups look for
// elements, an element with an element child has no text anyway, and a pretty-printed
// "<label>\r\n  <![CDATA[x]]>\r\n</label>" is meant as "x". Built as text nodes such runs would
// also make a typical file's tree half as large again. So a blank run that would start a new text
// node is held back until the next event shows what it is: when markup follows, it is dropped,
// whatever its length; when other characters follow, it goes into the tree as it stands.
//
// A blank written as a character reference (&#32;) was meant by the author: a run with one in it is
// still dropped before a start tag and after an element, but otherwise goes into the tree.

// A run is kept up to the longest text the tree takes; a longer one can only be dropped or refused.
constexpr size_t kMaxHeldBlanks = XML_MAX_TEXT_LENGTH;

bool AllBlank(const xmlChar* ch, int len)
{
    for (int i = 0; i < len; ++i)
        if (!IsBlank(char(ch[i])))
            return false;
    return true;
}

bool IsHexDigit(xmlChar c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// libxml2 hands a character reference over on its own (one byte, for a blank), from a buffer of
// its own, with the input just past the reference's ';'. Literal text comes from the input itself
// or, when its line ends need normalising, from a buffer filled up to the character before the
// input position.
bool IsBlankReference(xmlParserCtxtPtr ctxt, const xmlChar* ch, int len)
{
    const xmlParserInput* in = ctxt->input;
    if (len != 1 || !in || !in->base || !in->cur)
        return false;
    const auto at = reinterpret_cast<uintptr_t>(ch);
    if (at >= reinterpret_cast<uintptr_t>(in->base) && at < reinterpret_cast<uintptr_t>(in->end))
        return false;
    const xmlChar* p = in->cur;
    if (p == in->base || *--p != ';')
        return false;
    while (p > in->base && IsHexDigit(p[-1])) --p;
    if (p > in->base && p[-1] == 'x')
        --p;
    return p - in->base >= 2 && p[-1] == '#' && p[-2] == '&';
}

// A held run too long for one text is content after all: refused as libxml2 refuses any other text
// of that length.
[[gnu::noinline]] void RefuseHugeText(xmlParserCtxtPtr ctxt, ParseState* s)
{
    s->fatal = true;
    if (s->firstError.empty()) {
        try {  // nothing may unwind through the C parser
            s->firstError = "line " + std::to_string(ctxt->input ? ctxt->input->line : 0) +
                            ": xmlSAX2Characters: huge text node";
        } catch (...) {
            s->firstError = "out of memory";
        }
    }
    xmlStopParser(ctxt);
}

// The held run is content after all.
void FlushHeldBlanks(void* ctx)
{
    ParseState* s = StateOf(ctx);
    if (!s || s->heldBlanks.empty())
        return;
    if (s->heldCut)
        RefuseHugeText(static_cast<xmlParserCtxtPtr>(ctx), s);
    else
        xmlSAX2Characters(ctx, reinterpret_cast<const xmlChar*>(s->heldBlanks.data()), int(s->heldBlanks.size()));
    DropHeldBlanks(s);
}

// Markup other than a start tag ends the held run.
void EndHeldBlanks(void* ctx)
{
    ParseState* s = StateOf(ctx);
    if (s && s->heldReference)
        FlushHeldBlanks(ctx);
    else
        DropHeldBlanks(s);
}

void OnCharacters(void* ctx, const xmlChar* ch, int len)
{
    auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    ParseState* s = StateOf(ctx);
    const xmlNode* last = ctxt->node ? ctxt->node->last : nullptr;
    const bool startsText = s && (!s->heldBlanks.empty() || !last || last->type != XML_TEXT_NODE);
    if (ctxt->node && startsText && AllBlank(ch, len)) {
        if (!s->heldReference && IsBlankReference(ctxt, ch, len))
            s->heldReference = true;
        size_t keep = size_t(len);
        if (keep > kMaxHeldBlanks - s->heldBlanks.size()) {
            keep = kMaxHeldBlanks - s->heldBlanks.size();
            s->heldCut = true;
        }
        try {  // nothing may unwind through the C parser
            s->heldBlanks.append(reinterpret_cast<const char*>(ch), keep);
        } catch (...) {
            s->fatal = true;
            if (s->firstError.empty())
                s->firstError = "out of memory";
            xmlStopParser(ctxt);
        }
        return;
    }
    FlushHeldBlanks(ctx);
    xmlSAX2Characters(ctx, ch, len);
}

void OnEndElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* URI)
{
    auto ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (ctxt->node && IsElement(ctxt->node->last))
        DropHeldBlanks(StateOf(ctx));  // indentation after the last child element
    else
        EndHeldBlanks(ctx);
    xmlSAX2EndElementNs(ctx, localname, prefix, URI);
}

void OnCDataBlock(void* ctx, const xmlChar* value, int len)
{
    EndHeldBlanks(ctx);
    xmlSAX2CDataBlock(ctx, value, len);
}

void OnComment(void* ctx, const xmlChar* value)
{
    EndHeldBlanks(ctx);
    xmlSAX2Comment(ctx, value);
}

void OnProcessingInstruction(void* ctx, const xmlChar* target, const xmlChar* data)
{
    EndHeldBlanks(ctx);
    xmlSAX2ProcessingInstruction(ctx, target, data);
}

void OnReference(void* ctx, const xmlChar* name)
{
    FlushHeldBlanks(ctx);
    xmlSAX2Reference(ctx, name);
}

// Files that declare Shift_JIS come from Windows machines, which write code page 932: strict
// Shift_JIS refuses its extra characters (circled digits, NEC and IBM extensions), and one such
// character would cost the whole file.
void UseWindowsJapaneseCodePage()
{
    static const bool done = [] {
        for (const char* alias : {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "MS_KANJI", "CSSHIFTJIS"})
            xmlAddEncodingAlias("CP932", alias);
        return true;
    }();
    (void)done;
}

// Parses exactly the named regular file: the parser is fed through our own reader, so no URI
// handling, no decompression and no other file or socket is involved.
xmlDocPtr ParseFile(const std::string& fileName)
{
    if (fileName.find('\0') != std::string::npos)
        throw EXMLDocError("Cannot open file \"" + fileName + "\". Invalid file name");
    Fd file;
    file.fd = OpenRegularFile(fileName);
    if (file.fd < 0) {
        const int err = errno;
        throw EXMLDocError(
            "Cannot open file \"" + fileName + "\". " + (err == EINVAL ? "Not a regular file" : std::strerror(err)));
    }

    xmlInitParser();
    UseWindowsJapaneseCodePage();
    const std::string where = "\"" + fileName + "\": ";
    {
        // The parser's checks of one start tag grow with the square of its attributes: a corrupt file
        // must not hold up the load for minutes.
        QuietGenericErrors quiet;
        std::string reason;
        if (!XmlWithinWorkBound(file.fd, &reason))
            throw EXMLDocError(where + reason);
    }
    if (::lseek(file.fd, 0, SEEK_SET) != 0)
        throw EXMLDocError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));

    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt)
        throw std::bad_alloc();
    ParseState state;
    ctxt->_private = &state;
    ctxt->sax->internalSubset = OnInternalSubset;
    ctxt->sax->serror = OnStructuredError;
    ctxt->sax->startElementNs = StartElementWithoutAttributes;
    ctxt->sax->endElementNs = OnEndElement;
    // One handler for both: libxml2 then takes no blank run for ignorable whitespace on its own.
    ctxt->sax->characters = OnCharacters;
    ctxt->sax->ignorableWhitespace = OnCharacters;
    ctxt->sax->cdataBlock = OnCDataBlock;
    ctxt->sax->comment = OnComment;
    ctxt->sax->processingInstruction = OnProcessingInstruction;
    ctxt->sax->reference = OnReference;
    ctxt->sax->initialized = XML_SAX2_MAGIC;

    // No NOENT, DTDLOAD, XINCLUDE or HUGE: entities stay unexpanded, nothing is loaded, and
    // libxml2's limits on depth and sizes apply. No NOBLANKS either: it guesses from the next
    // character and drops blank runs inside texts too (the blanks of "  \r\n x"); OnCharacters
    // drops only runs that stand alone between markup.
    const int options = XML_PARSE_NONET;
    xmlDocPtr doc;
    auto arena = std::make_unique<ParseArena>();
    {
        QuietGenericErrors quiet;
        ArenaScope scope(arena.get());
        Input input{file.fd, &state};
        doc = xmlCtxtReadIO(ctxt, ReadFd, nullptr, &input, fileName.c_str(), nullptr, options);
    }
    // Everything in the arena that does not belong to the document goes before the arena may.
    xmlFreeParserCtxt(ctxt);
    xmlResetLastError();
    if (doc)
        doc->_private = arena.release();
    if (doc && state.fatal) {
        FreeDocument(doc);
        doc = nullptr;
    }

    if (state.doctypeSeen || (doc && (doc->intSubset || doc->extSubset))) {
        if (doc)
            FreeDocument(doc);
        throw EXMLDocError(where + "document type declarations are not allowed");
    }
    if (!doc)
        throw EXMLDocError(where + (state.firstError.empty() ? "not well-formed" : state.firstError));
    if (!xmlDocGetRootElement(doc)) {
        FreeDocument(doc);
        throw EXMLDocError(where + "no root element");
    }
    return doc;
}

}  // namespace

// ---- identifiers and values -------------------------------------------------------------------

std::string GUIDToString(const TGUID& g)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(g.D1), unsigned(g.D2),
                  unsigned(g.D3), g.D4[0], g.D4[1], g.D4[2], g.D4[3], g.D4[4], g.D4[5], g.D4[6], g.D4[7]);
    return buf;
}

int32_t XMLValueToInt(const TXMLValue& value)
{
    if (!value)
        throw EConvertError("Could not convert variant of type (Null) into type (Integer)");
    const std::string& s = *value;
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    if (b < e && s[b] == '+' && e - b > 1 && s[b + 1] != '-')
        ++b;
    int32_t v = 0;
    auto [ptr, ec] = std::from_chars(s.data() + b, s.data() + e, v, 10);
    if (b == e || ec != std::errc() || ptr != s.data() + e)
        throw EConvertError("Could not convert variant of type (String) into type (Integer): '" + s + "'");
    return v;
}

// ---- TXMLNode ---------------------------------------------------------------------------------

TXMLNode::TXMLNode() = default;
TXMLNode::~TXMLNode() = default;

void TXMLNode::AfterConstruction() {}

void TXMLNode::RegisterChildNode(const std::string& tagName, TXMLNodeClass childNodeClass,
                                 const std::string& namespaceURI)
{
    for (auto& c : childClasses_) {
        if (c.tag == tagName && c.ns == namespaceURI) {
            c.cls = childNodeClass;
            return;
        }
    }
    childClasses_.push_back({tagName, namespaceURI, childNodeClass});
}

TXMLNodeClass TXMLNode::ClassForChild(_xmlNode* child) const
{
    for (const auto& c : childClasses_) {
        if (NameIs(child, c.tag) && (c.ns.empty() || c.ns == NamespaceOf(child)))
            return c.cls;
    }
    return ClassOf<TXMLNode>();
}

void TXMLNode::ThrowNotSupported() { throw EXMLDocError("Interface not supported"); }

_xmlNode* TXMLNode::Element() const
{
    if (!node_ || !doc_)
        throw EXMLDocError("Node is not bound to a document");
    return node_;
}

TXMLDocument* TXMLNode::Document() const
{
    Element();
    return doc_;
}

std::shared_ptr<IXMLNode> TXMLNode::Wrap(_xmlNode* element)
{
    TXMLNode* obj = Document()->NodeObject(element, ClassForChild(element));
    return doc_->Ref<IXMLNode>(obj);
}

bool TXMLNode::Supports(const TGUID& iid) { return iid == IXMLNode::IID; }

std::string TXMLNode::NodeName() { return QualifiedName(Element()); }

std::string TXMLNode::Text() { return ElementText(Element()); }

void TXMLNode::SetText(const std::string& text) { SetElementText(Element(), text); }

TXMLValue TXMLNode::NodeValue()
{
    std::string t = Text();
    if (t.empty())
        return std::nullopt;
    return t;
}

void TXMLNode::SetNodeValue(const TXMLValue& value) { SetText(value.value_or(std::string())); }

std::shared_ptr<IXMLNode> TXMLNode::ChildNodes(const std::string& name) { return Wrap(FindOrCreateChildElement(name)); }

std::shared_ptr<IXMLDocument> TXMLNode::OwnerDocument() { return Document()->shared_from_this(); }

TXMLValue TXMLNode::ChildValue(const std::string& name)
{
    std::string t = ElementText(FindOrCreateChildElement(name));
    if (t.empty())
        return std::nullopt;
    return t;
}

std::string TXMLNode::ChildText(const std::string& name) { return ElementText(FindOrCreateChildElement(name)); }

void TXMLNode::SetChildValue(const std::string& name, const TXMLValue& value)
{
    SetElementText(FindOrCreateChildElement(name), value.value_or(std::string()));
}

_xmlNode* TXMLNode::FindChildElement(const std::string& name)
{
    xmlNode* parent = Element();
    if (nameIndex_) {
        auto it = nameIndex_->find(name);
        return it == nameIndex_->end() ? nullptr : it->second;
    }
    // Small elements are searched in place; once a search has passed many children (of any kind,
    // found or not), the element gets an index, so that looking up the same few names again and
    // again (the root's collections, once per annotation) stays cheap.
    constexpr size_t kIndexFrom = 32;
    size_t passed = 0;
    xmlNode* found = nullptr;
    for (xmlNode* c = parent->children; c; c = c->next, ++passed) {
        if (IsElement(c) && NameIs(c, name)) {
            found = c;
            break;
        }
    }
    if (passed >= kIndexFrom) {
        auto index = std::make_unique<std::unordered_map<std::string, _xmlNode*>>();
        for (xmlNode* c = parent->children; c; c = c->next)
            if (IsElement(c))
                index->emplace(QualifiedName(c), c);
        nameIndex_ = std::move(index);
    }
    return found;
}

_xmlNode* TXMLNode::FindOrCreateChildElement(const std::string& name)
{
    if (_xmlNode* c = FindChildElement(name))
        return c;
    return AddChildElement(name, nullptr);
}

_xmlNode* TXMLNode::AddChildElement(const std::string& name, _xmlNode* before)
{
    xmlNode* parent = Element();
    CheckName(name);
    xmlNode* n = xmlNewDocNode(parent->doc, nullptr, X(name), nullptr);
    if (!n)
        throw std::bad_alloc();
    if (before)
        xmlAddPrevSibling(before, n);
    else
        xmlAddChild(parent, n);
    for (auto w = static_cast<TXMLNode*>(parent->_private); w; w = w->previous_) w->ChildAdded(n);
    return n;
}

void TXMLNode::RemoveChildElement(_xmlNode* child)
{
    xmlNode* parent = child->parent;
    xmlUnlinkNode(child);
    doc_->detached_.push_back(child);
    for (auto w = static_cast<TXMLNode*>(parent->_private); w; w = w->previous_) w->ChildRemoved(child);
}

void TXMLNode::ChildAdded(_xmlNode* child)
{
    if (!nameIndex_)
        return;
    // A new name is simply added; a duplicate placed before the end may now come first.
    std::string name = QualifiedName(child);
    auto it = nameIndex_->find(name);
    if (it == nameIndex_->end())
        nameIndex_->emplace(std::move(name), child);
    else if (child->next)
        nameIndex_.reset();
}

void TXMLNode::ChildRemoved(_xmlNode*) { nameIndex_.reset(); }

// ---- TXMLNodeCollection -----------------------------------------------------------------------

bool TXMLNodeCollection::Supports(const TGUID& iid)
{
    return iid == IXMLNodeCollection::IID || TXMLNode::Supports(iid);
}

void TXMLNodeCollection::SetItemTag(const std::string& tag)
{
    itemTag_ = tag;
    itemsValid_ = false;
}

bool TXMLNodeCollection::IsItem(_xmlNode* child) const { return IsElement(child) && NameIs(child, itemTag_); }

const std::vector<_xmlNode*>& TXMLNodeCollection::Items()
{
    xmlNode* element = Element();  // the cache must not outlive a replaced tree
    if (!itemsValid_) {
        items_.clear();
        for (xmlNode* c = element->children; c; c = c->next)
            if (IsItem(c))
                items_.push_back(c);
        itemsValid_ = true;
    }
    return items_;
}

int TXMLNodeCollection::Count() { return int(Items().size()); }

std::shared_ptr<IXMLNode> TXMLNodeCollection::CheckedItem(_xmlNode* element)
{
    auto node = Wrap(element);
    if (itemInterface_ && !node->Supports(*itemInterface_))
        ThrowNotSupported();
    return node;
}

std::shared_ptr<IXMLNode> TXMLNodeCollection::Nodes(int index)
{
    const auto& items = Items();
    if (index < 0 || size_t(index) >= items.size())
        throw EListError::OutOfBounds(index);
    return CheckedItem(items[size_t(index)]);
}

void TXMLNodeCollection::Clear()
{
    std::vector<_xmlNode*> items = Items();
    for (auto it = items.rbegin(); it != items.rend(); ++it) RemoveChildElement(*it);
}

void TXMLNodeCollection::Delete(int index)
{
    const auto& items = Items();
    if (index < 0 || size_t(index) >= items.size())
        throw EListError::OutOfBounds(index);
    RemoveChildElement(items[size_t(index)]);
}

int TXMLNodeCollection::Remove(const std::shared_ptr<IXMLNode>& node)
{
    auto obj = std::dynamic_pointer_cast<TXMLNode>(node);
    if (!obj || obj->doc_ != doc_ || !obj->node_)
        return -1;
    const auto& items = Items();
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i] == obj->node_) {
            RemoveChildElement(items[i]);
            return int(i);
        }
    }
    return -1;
}

std::shared_ptr<IXMLNode> TXMLNodeCollection::AddItem()
{
    if (itemTag_.empty())
        throw EXMLDocError("Collection has no item tag");
    const auto& items = Items();
    _xmlNode* before = items.empty() ? nullptr : items.back()->next;  // right after the last item
    return CheckedItem(AddChildElement(itemTag_, before));
}

std::shared_ptr<IXMLNode> TXMLNodeCollection::InsertItem(int index)
{
    if (itemTag_.empty())
        throw EXMLDocError("Collection has no item tag");
    const auto& items = Items();
    if (index < 0 || size_t(index) > items.size())
        throw EListError::OutOfBounds(index);
    if (size_t(index) == items.size())
        return AddItem();
    return CheckedItem(AddChildElement(itemTag_, items[size_t(index)]));
}

void TXMLNodeCollection::ChildAdded(_xmlNode* child)
{
    TXMLNode::ChildAdded(child);
    if (!itemsValid_ || !IsItem(child))
        return;
    for (xmlNode* c = child->next; c; c = c->next) {
        if (IsItem(c)) {
            itemsValid_ = false;  // inserted before an item: recount on the next access
            return;
        }
    }
    items_.push_back(child);
}

void TXMLNodeCollection::ChildRemoved(_xmlNode* child)
{
    TXMLNode::ChildRemoved(child);
    if (!itemsValid_)
        return;
    for (size_t i = items_.size(); i-- > 0;) {
        if (items_[i] == child) {
            items_.erase(items_.begin() + std::ptrdiff_t(i));
            return;
        }
    }
}

// ---- TXMLDocument -----------------------------------------------------------------------------

TXMLDocument::TXMLDocument(Key) {}

TXMLDocument::~TXMLDocument() { FreeTree(); }

std::shared_ptr<TXMLDocument> TXMLDocument::Create() { return std::make_shared<TXMLDocument>(Key{}); }

void TXMLDocument::FreeTree()
{
    nodes_.clear();
    for (xmlNode* n : detached_) xmlFreeNode(n);
    detached_.clear();
    if (doc_)
        FreeDocument(doc_);
    doc_ = nullptr;
}

void TXMLDocument::LoadFromFile(const std::string& fileName)
{
    xmlDocPtr doc = ParseFile(fileName);
    // Node objects handed out earlier belong to the old tree; they stay valid until the document
    // is freed but no longer reach its elements.
    for (auto& n : nodes_) n->node_ = nullptr;
    for (xmlNode* n : detached_) xmlFreeNode(n);
    detached_.clear();
    if (doc_)
        FreeDocument(doc_);
    doc_ = doc;
    version_ = doc->version ? C(doc->version) : "1.0";
}

TXMLNode* TXMLDocument::NodeObject(_xmlNode* element, TXMLNodeClass cls)
{
    if (element->_private)
        return static_cast<TXMLNode*>(element->_private);
    return Rebind(element, cls);
}

TXMLNode* TXMLDocument::Rebind(_xmlNode* element, TXMLNodeClass cls)
{
    std::unique_ptr<TXMLNode> obj(cls->create());
    obj->doc_ = this;
    obj->node_ = element;
    obj->class_ = cls;
    obj->previous_ = static_cast<TXMLNode*>(element->_private);
    TXMLNode* raw = obj.get();
    nodes_.push_back(std::move(obj));
    element->_private = raw;
    raw->AfterConstruction();
    return raw;
}

std::shared_ptr<IXMLNode> TXMLDocument::DocumentElement()
{
    xmlNode* root = doc_ ? xmlDocGetRootElement(doc_) : nullptr;
    if (!root)
        return nullptr;
    return Ref<IXMLNode>(NodeObject(root, ClassOf<TXMLNode>()));
}

std::shared_ptr<IXMLNode> TXMLDocument::GetDocBinding(const std::string& tagName, TXMLNodeClass docNodeClass,
                                                      const std::string& namespaceURI)
{
    if (!doc_) {
        doc_ = xmlNewDoc(X(version_));
        if (!doc_)
            throw std::bad_alloc();
    }
    xmlNode* root = xmlDocGetRootElement(doc_);
    if (!root) {
        CheckName(tagName);
        root = xmlNewDocNode(doc_, nullptr, X(tagName), nullptr);
        if (!root)
            throw std::bad_alloc();
        if (!namespaceURI.empty())
            xmlSetNs(root, xmlNewNs(root, X(namespaceURI), nullptr));
        xmlDocSetRootElement(doc_, root);
    }
    if (!NameIs(root, tagName) || (!namespaceURI.empty() && NamespaceOf(root) != namespaceURI))
        return DocumentElement();
    auto current = static_cast<TXMLNode*>(root->_private);
    if (current && current->class_ == docNodeClass)
        return Ref<IXMLNode>(current);
    return Ref<IXMLNode>(Rebind(root, docNodeClass));
}

std::string TXMLDocument::Version() { return version_; }

void TXMLDocument::SetVersion(const std::string& version)
{
    version_ = version;
    if (doc_) {
        xmlFree(const_cast<xmlChar*>(doc_->version));
        doc_->version = xmlStrdup(X(version));
    }
}

std::shared_ptr<IXMLDocument> LoadXMLDocument(const std::string& fileName)
{
    auto doc = TXMLDocument::Create();
    doc->LoadFromFile(fileName);
    return doc;
}

std::shared_ptr<IXMLDocument> NewXMLDocument(const std::string& version)
{
    auto doc = TXMLDocument::Create();
    doc->SetVersion(version);
    return doc;
}
