#pragma once
// XML document object over libxml2, through which the annotation file is read: a document holds the
// parsed tree of one file, and each element is reached through a node object whose class its parent
// picks by the element's tag from the parent's registry of child tags. A file's own element types
// (an annotation, its list of labels) are classes derived from TXMLNode or TXMLNodeCollection that
// register their child tags and offer each child as a typed getter.
//
// Ownership: the document owns every node object and the libxml2 tree. A reference to a node
// (std::shared_ptr<I>) shares ownership of the whole document, so holding any node keeps the
// document alive and dropping the last reference frees the document and all its node objects.
//
// Texts are UTF-8 whatever the file's encoding. Documents are read, never saved; changes made
// through the nodes (auto-created children, Set operations, collection edits) stay in memory.
// Blank text that stands alone between markup (tags, CDATA sections, comments, processing
// instructions) is left out of the tree: an element holding only blanks is empty, and blanks around
// a CDATA section make no second node. Blanks in a text with other characters, and blanks written
// as character references, are text as they stand.
//
// Loading refuses documents with a document type declaration and never fetches anything: no
// network, no external entities, no DTD loading, no XInclude. Elements are built without their
// attributes, which no node offers. A document whose start tags would cost the parser more than the
// bound of xmlbudget.h (100,000 attributes on one element, say) is refused before it is parsed, and
// parsing stops at the first fatal error. Failures raise EXMLDocError.
//
// Threads: documents are loaded, used and freed on one thread (the UI thread). A parsed tree lives
// in memory of its own, which libxml2 reaches through allocator functions that this layer installs
// for the whole process on the first load; no other thread may use libxml2 at the same time.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/exceptions.h"

struct _xmlNode;
struct _xmlDoc;

// ---------------------------------------------------------------------------------------------
// Interface identifiers.

struct TGUID {
    uint32_t D1 = 0;
    uint16_t D2 = 0;
    uint16_t D3 = 0;
    uint8_t D4[8] = {};
    friend constexpr bool operator==(const TGUID&, const TGUID&) = default;
};

namespace xmldoc_detail {
constexpr uint32_t HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return uint32_t(c - '0');
    if (c >= 'A' && c <= 'F')
        return uint32_t(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return uint32_t(c - 'a' + 10);
    throw EConvertError("'" + std::string(1, c) + "' is not a valid GUID digit");
}
constexpr uint32_t HexField(std::string_view s, size_t pos, size_t digits)
{
    uint32_t v = 0;
    for (size_t i = 0; i < digits; ++i) v = v * 16 + HexDigit(s[pos + i]);
    return v;
}
}  // namespace xmldoc_detail

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"; a bad text raises EConvertError (a compile error
// when evaluated as a constant).
constexpr TGUID StringToGUID(std::string_view s)
{
    using namespace xmldoc_detail;
    if (s.size() != 38 || s[0] != '{' || s[9] != '-' || s[14] != '-' || s[19] != '-' || s[24] != '-' || s[37] != '}')
        throw EConvertError("'" + std::string(s) + "' is not a valid GUID value");
    TGUID g;
    g.D1 = HexField(s, 1, 8);
    g.D2 = uint16_t(HexField(s, 10, 4));
    g.D3 = uint16_t(HexField(s, 15, 4));
    g.D4[0] = uint8_t(HexField(s, 20, 2));
    g.D4[1] = uint8_t(HexField(s, 22, 2));
    for (size_t i = 0; i < 6; ++i) g.D4[2 + i] = uint8_t(HexField(s, 25 + 2 * i, 2));
    return g;
}
std::string GUIDToString(const TGUID& g);

// ---------------------------------------------------------------------------------------------
// Values. An element's value is its text, null when the text is empty.

using TXMLValue = std::optional<std::string>;

// Optionally signed decimal digits, blanks around them allowed. Null, other text and values outside
// the 32-bit signed range raise EConvertError.
int32_t XMLValueToInt(const TXMLValue& value);

// ---------------------------------------------------------------------------------------------
// Node classes: the class a wrapped element gets, chosen by tag through RegisterChildNode.

class TXMLNode;
struct TXMLNodeClassInfo {
    TXMLNode* (*create)();
};
using TXMLNodeClass = const TXMLNodeClassInfo*;

template <class T>
TXMLNodeClass ClassOf()
{
    static const TXMLNodeClassInfo info{[]() -> TXMLNode* { return new T(); }};
    return &info;
}

class IXMLDocument;

// ---------------------------------------------------------------------------------------------
// Interfaces.

class IXMLNode {
public:
    static constexpr TGUID IID = StringToGUID("{C33AC5D7-94AD-4011-9731-587459BC2E1E}");
    virtual ~IXMLNode() = default;

    // Whether the node implements the interface with that identifier.
    virtual bool Supports(const TGUID& iid) = 0;
    // The qualified name as written in the document ("prefix:local" or "local").
    virtual std::string NodeName() = 0;
    // The text of the single text or CDATA child; empty without children; EXMLDocError otherwise.
    virtual std::string Text() = 0;
    // Replaces the text of an element without children or with one text or CDATA child;
    // EXMLDocError otherwise.
    virtual void SetText(const std::string& text) = 0;
    // Text(), null for empty text.
    virtual TXMLValue NodeValue() = 0;
    // SetText(value), empty text for null.
    virtual void SetNodeValue(const TXMLValue& value) = 0;
    // The first child element with that qualified name; appended (in memory) when there is none.
    virtual std::shared_ptr<IXMLNode> ChildNodes(const std::string& name) = 0;
    virtual std::shared_ptr<IXMLDocument> OwnerDocument() = 0;
};

// The child elements of one element that carry the collection's item tag, in document order.
class IXMLNodeCollection : public virtual IXMLNode {
public:
    static constexpr TGUID IID = StringToGUID("{2372912C-B9FF-44EB-96D6-BFCFFC8A3618}");
    virtual int Count() = 0;
    // EListError outside 0 .. Count - 1.
    virtual std::shared_ptr<IXMLNode> Nodes(int index) = 0;
    virtual void Clear() = 0;
    // EListError outside 0 .. Count - 1.
    virtual void Delete(int index) = 0;
    // Removes the node when it is an item of this collection: its former index, else -1.
    virtual int Remove(const std::shared_ptr<IXMLNode>& node) = 0;
};

class IXMLDocument {
public:
    static constexpr TGUID IID = StringToGUID("{950D8562-E941-4960-B266-C71E46E44B46}");
    virtual ~IXMLDocument() = default;

    // Replaces the document by the file's. On failure the document keeps what it held.
    virtual void LoadFromFile(const std::string& fileName) = 0;
    // The root element (empty when the document has none).
    virtual std::shared_ptr<IXMLNode> DocumentElement() = 0;
    // Binds the root element to the node class when its name is tagName (and its namespace is
    // namespaceURI, when one is given) and returns the root; creates the root as tagName when the
    // document has none. A root of another name is returned unbound.
    virtual std::shared_ptr<IXMLNode> GetDocBinding(const std::string& tagName, TXMLNodeClass docNodeClass,
                                                    const std::string& namespaceURI) = 0;
    virtual std::string Version() = 0;
    virtual void SetVersion(const std::string& version) = 0;
};

// ---------------------------------------------------------------------------------------------
// Implementations.

class TXMLDocument;

class TXMLNode : public virtual IXMLNode {
public:
    TXMLNode();
    ~TXMLNode() override;
    TXMLNode(const TXMLNode&) = delete;
    TXMLNode& operator=(const TXMLNode&) = delete;

    // Runs once after the framework has bound a new node object to its element.
    virtual void AfterConstruction();

    TXMLNodeClass ClassType() const { return class_; }
    // Child elements named tagName (with that namespace, when one is given) are wrapped by the class.
    void RegisterChildNode(const std::string& tagName, TXMLNodeClass childNodeClass,
                           const std::string& namespaceURI = "");

    bool Supports(const TGUID& iid) override;
    std::string NodeName() override;
    std::string Text() override;
    void SetText(const std::string& text) override;
    TXMLValue NodeValue() override;
    void SetNodeValue(const TXMLValue& value) override;
    std::shared_ptr<IXMLNode> ChildNodes(const std::string& name) override;
    std::shared_ptr<IXMLDocument> OwnerDocument() override;

protected:
    // Value / text of the child element with that name, the child created when missing. These do
    // not wrap the child, so reading many leaf values allocates no node objects.
    TXMLValue ChildValue(const std::string& name);
    std::string ChildText(const std::string& name);
    void SetChildValue(const std::string& name, const TXMLValue& value);
    // ChildNodes(name) as interface I; EXMLDocError when the child's class does not implement it.
    template <class I>
    std::shared_ptr<I> ChildAs(const std::string& name)
    {
        return As<I>(ChildNodes(name));
    }
    template <class I>
    static std::shared_ptr<I> As(const std::shared_ptr<IXMLNode>& node)
    {
        auto p = std::dynamic_pointer_cast<I>(node);
        if (!p)
            ThrowNotSupported();
        return p;
    }
    [[noreturn]] static void ThrowNotSupported();

    _xmlNode* Element() const;
    TXMLDocument* Document() const;
    // A counted reference to a node of this document.
    std::shared_ptr<IXMLNode> Wrap(_xmlNode* element);

    _xmlNode* FindChildElement(const std::string& name);
    _xmlNode* FindOrCreateChildElement(const std::string& name);
    // A new child element, before `before` or appended when it is null.
    _xmlNode* AddChildElement(const std::string& name, _xmlNode* before);
    // Unlinks a child element; the document frees it when it is freed itself.
    void RemoveChildElement(_xmlNode* child);
    // Hooks for node classes that keep lists of their children; every node object of the
    // parent element is told.
    virtual void ChildAdded(_xmlNode* child);
    virtual void ChildRemoved(_xmlNode* child);

private:
    friend class TXMLDocument;
    friend class TXMLNodeCollection;
    struct ChildClass {
        std::string tag;
        std::string ns;
        TXMLNodeClass cls;
    };
    TXMLNodeClass ClassForChild(_xmlNode* child) const;

    TXMLDocument* doc_ = nullptr;
    _xmlNode* node_ = nullptr;
    TXMLNodeClass class_ = nullptr;
    // An earlier node object of the same element (the root before a rebinding); it still sees
    // the changes made through this one.
    TXMLNode* previous_ = nullptr;
    std::vector<ChildClass> childClasses_;
    // First child element by name, built only for elements with many children.
    std::unique_ptr<std::unordered_map<std::string, _xmlNode*>> nameIndex_;
};

class TXMLNodeCollection : public TXMLNode, public virtual IXMLNodeCollection {
public:
    bool Supports(const TGUID& iid) override;
    int Count() override;
    std::shared_ptr<IXMLNode> Nodes(int index) override;
    void Clear() override;
    void Delete(int index) override;
    int Remove(const std::shared_ptr<IXMLNode>& node) override;

    const std::string& ItemTag() const { return itemTag_; }
    void SetItemTag(const std::string& tag);
    const std::optional<TGUID>& ItemInterface() const { return itemInterface_; }
    void SetItemInterface(const TGUID& iid) { itemInterface_ = iid; }

protected:
    // A new item element appended after the last item (after the last child when there is none).
    std::shared_ptr<IXMLNode> AddItem();
    // A new item element inserted so that it becomes item `index`; Count appends.
    // EListError "List index out of bounds (%d)" outside 0 .. Count, negative indices included.
    std::shared_ptr<IXMLNode> InsertItem(int index);
    void ChildAdded(_xmlNode* child) override;
    void ChildRemoved(_xmlNode* child) override;

private:
    bool IsItem(_xmlNode* child) const;
    // The item elements, cached so that indexing costs constant time.
    const std::vector<_xmlNode*>& Items();
    std::shared_ptr<IXMLNode> CheckedItem(_xmlNode* element);

    std::string itemTag_;
    std::optional<TGUID> itemInterface_;
    std::vector<_xmlNode*> items_;
    bool itemsValid_ = false;
};

class TXMLDocument final : public IXMLDocument, public std::enable_shared_from_this<TXMLDocument> {
    struct Key {};

public:
    explicit TXMLDocument(Key);
    ~TXMLDocument() override;
    TXMLDocument(const TXMLDocument&) = delete;
    TXMLDocument& operator=(const TXMLDocument&) = delete;

    // Documents live in shared ownership: node references keep them alive.
    static std::shared_ptr<TXMLDocument> Create();

    void LoadFromFile(const std::string& fileName) override;
    std::shared_ptr<IXMLNode> DocumentElement() override;
    std::shared_ptr<IXMLNode> GetDocBinding(const std::string& tagName, TXMLNodeClass docNodeClass,
                                            const std::string& namespaceURI) override;
    std::string Version() override;
    void SetVersion(const std::string& version) override;

private:
    friend class TXMLNode;
    // The node object of an element, made with the class when there is none yet.
    TXMLNode* NodeObject(_xmlNode* element, TXMLNodeClass cls);
    TXMLNode* Rebind(_xmlNode* element, TXMLNodeClass cls);
    template <class I>
    std::shared_ptr<I> Ref(I* p)
    {
        return std::shared_ptr<I>(shared_from_this(), p);
    }
    void FreeTree();

    _xmlDoc* doc_ = nullptr;
    std::string version_ = "1.0";
    std::vector<std::unique_ptr<TXMLNode>> nodes_;
    std::vector<_xmlNode*> detached_;
};

// A document loaded from the file (EXMLDocError when it is missing, unreadable, not a regular file,
// not well-formed, in an unsupported encoding, carries a document type declaration or exceeds the
// start-tag work bound).
std::shared_ptr<IXMLDocument> LoadXMLDocument(const std::string& fileName);
// An empty document of that XML version.
std::shared_ptr<IXMLDocument> NewXMLDocument(const std::string& version = "1.0");
