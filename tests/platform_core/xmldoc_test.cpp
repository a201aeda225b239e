/*
 * Exercises the XML document layer through gtest: conversions of element text to values, element
 * text and child lookup, typed bindings and item collections, encodings, and the loader's refusals
 * of malformed or oversized input. Most tests write bytes into a TempDir, load them with
 * LoadXMLDocument or TXMLDocument::LoadFromFile, and read back through DocumentElement, ChildNodes
 * and Text. Typed nodes come from AfterConstruction overrides that register a class per child tag,
 * so ChildNodes hands back that subclass. XmlMarkupScan is tested alone for its per-start-tag work
 * count and through loads it must stop, while XmlFetchSpy and captured stderr show that a refused
 * load opens nothing else and prints nothing.
 */
#include "platform/core/xmldoc.h"
#include "platform/core/xmlbudget.h"

#include <gtest/gtest.h>
#include <libxml/parserInternals.h>

#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/Utf16.h"
#include "tests/support/XmlFetchSpy.h"

namespace {

// ---- helpers ----------------------------------------------------------------------------------

using test_support::TempDir;
using test_support::Utf16;
using test_support::XmlFetchSpy;

// Each call overwrites the same doc.xml in the directory, so one TempDir serves a whole loop of
// cases.
std::shared_ptr<IXMLNode> LoadRoot(const TempDir& dir, const std::string& bytes)
{
    // The document object is a temporary here; the returned node still works because a node keeps
    // its document alive, as ANodeKeepsItsDocumentAlive shows.
    return LoadXMLDocument(dir.Write("doc.xml", bytes))->DocumentElement();
}

// ---- identifiers and values -------------------------------------------------------------------

TEST(XmlDocValue, GuidTextRoundTrips)
{
    // StringToGUID is usable in a constant expression, so the parse is checked at compile time
    // before any runtime test runs.
    constexpr TGUID g = StringToGUID("{5A71DB96-2709-4279-80C1-1DC0F79A9709}");
    // Checks the first three groups land in D1, D2 and D3 and the last eight hex pairs fill D4 in
    // order, first and last byte shown.
    static_assert(g.D1 == 0x5A71DB96 && g.D2 == 0x2709 && g.D3 == 0x4279 && g.D4[0] == 0x80 && g.D4[7] == 0x09);
    // Parsing accepts lower-case hex, while formatting writes upper case, so only the upper-case
    // form round-trips as text.
    EXPECT_EQ(GUIDToString(g), "{5A71DB96-2709-4279-80C1-1DC0F79A9709}");
    EXPECT_EQ(StringToGUID("{5a71db96-2709-4279-80c1-1dc0f79a9709}"), g);
    // The braces are required, and a single non-hex digit anywhere fails the whole string.
    EXPECT_THROW(StringToGUID("5A71DB96-2709-4279-80C1-1DC0F79A9709"), EConvertError);
    EXPECT_THROW(StringToGUID("{5A71DB96-2709-4279-80C1-1DC0F79A970G}"), EConvertError);
}

// Accepted input is decimal only, with surrounding blanks and line ends trimmed, at most one sign,
// and a result inside the int32 range; everything else, including a null value, raises
// EConvertError.
TEST(XmlDocValue, IntegerConversion)
{
    struct Case {
        TXMLValue value;
        bool ok;
        int32_t expected;
    };
    // The range edges sit next to their first failing values, e.g. 2147483647 passes and
    // 2147483648 fails, -2147483648 passes and -2147483649 fails.
    const Case cases[] = {
        {"0", true, 0},
        {"-5", true, -5},
        {"+7", true, 7},
        {" 12\r\n", true, 12},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {std::nullopt, false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"abc", false, 0},
        {"1.5", false, 0},
        {"12abc", false, 0},
        {"1 2", false, 0},
        {"0x10", false, 0},
        {"+-1", false, 0},
        {"--1", false, 0},
        {"+", false, 0},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        // Quotes make a value of blanks visible in a failure message and tell an empty string
        // apart from a null one.
        SCOPED_TRACE(c.value ? "'" + *c.value + "'" : "null");
        if (c.ok)
            EXPECT_EQ(XMLValueToInt(c.value), c.expected);
        else
            EXPECT_THROW(XMLValueToInt(c.value), EConvertError);
    }
}

// ---- text and child lookup --------------------------------------------------------------------

TEST(XmlDocNode, TextOfAnElementFollowsItsContent)
{
    // A case with ok false expects Text, NodeValue and SetText all to raise on that element.
    struct Case {
        const char* content;
        bool ok;
        const char* text;
    };
    // XML line-end normalisation turns each CR LF into LF before the text is seen, which is why
    // the expected texts hold only \n.
    const Case cases[] = {
        {"", true, ""},
        {"abc", true, "abc"},
        {"a &amp; b &lt;c&gt; &#x65E5;", true, "a & b <c> \xE6\x97\xA5"},
        {"<![CDATA[<b>&x]]>", true, "<b>&x"},
        // Blanks in a text stay; blanks alone between markup are layout, not text.
        {"  \r\nblink", true, "  \nblink"},
        {"   ", true, ""},
        {"\r\n\t \r\n", true, ""},
        {"\r\n        <![CDATA[blink]]>\r\n      ", true, "blink"},
        {"  <![CDATA[x]]>", true, "x"},
        {"<![CDATA[ x ]]>\n", true, " x "},
        {"\r\n<!-- c -->blink", false, ""},
        // A blank written as a character reference is meant.
        {"\r\n&#x9;\r\n", true, "\n\t\n"},
        {"&#32;<![CDATA[x]]>", false, ""},
        {"a<!--c-->b", false, ""},
        {"<!--c-->", false, ""},
        {"<?pi x?>", false, ""},
        {"<x/>", false, ""},
        {"a<x/>", false, ""},
        {"a<![CDATA[b]]>", false, ""},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        // The content is placed inside e, so each case sees exactly the children it lists.
        auto root = LoadRoot(dir, std::string("<r><e>") + c.content + "</e></r>");
        auto e = root->ChildNodes("e");
        if (c.ok) {
            EXPECT_EQ(e->Text(), c.text);
            TXMLValue v = e->NodeValue();
            // NodeValue is null exactly when the text is empty, so an element holding only layout
            // blanks reads as having no value.
            EXPECT_EQ(v.has_value(), *c.text != '\0');
        } else {
            EXPECT_THROW(e->Text(), EXMLDocError);
            EXPECT_THROW(e->NodeValue(), EXMLDocError);
            EXPECT_THROW(e->SetText("x"), EXMLDocError);
        }
    }
    // A blank run longer than the parser hands over at once, before a line end and a word.
    const std::string blanks(5000, ' ');
    // The blank run arrives in several parser callbacks; joining them must still keep every blank
    // once the word shows it is text.
    EXPECT_EQ(LoadRoot(dir, "<r><e>" + blanks + "\r\nblink</e></r>")->ChildNodes("e")->Text(), blanks + "\nblink");
}

// Blank runs between markup are dropped however long, yet a single text longer than libxml2's
// XML_MAX_TEXT_LENGTH still refuses the document.
TEST(XmlDocNode, BlankRunsBetweenMarkupAreNoTextWhateverTheirLength)
{
    const std::string chunks(5000, ' ');  // handed over in pieces
    std::string lineEnds;                 // normalised in pieces of their own
    for (int i = 0; i < 3000; ++i) lineEnds += "\r\n";
    // 2 << 20 is 2,097,152 blanks on each side of the CDATA section.
    const std::string mebibytes(2 << 20, ' ');
    const std::string beyondAText(XML_MAX_TEXT_LENGTH + 1, ' ');  // longer than one text may be
    struct Case {
        const char* name;
        std::string content;
        bool ok;  // false: the document is refused
        // Expected text of e when the load succeeds.
        std::string text;
    };
    const Case cases[] = {
        {"pieces", chunks, true, ""},
        {"line ends", lineEnds, true, ""},
        {"mebibytes", mebibytes + "<![CDATA[x]]>" + mebibytes, true, "x"},
        {"beyond a text", beyondAText + "<![CDATA[x]]>" + beyondAText, true, "x"},
        {"beyond a text, word", beyondAText + "v", false, ""},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The sibling f after e shows the parse went on past the long run and still read later
        // elements correctly.
        const std::string file = dir.Write("doc.xml", "<r><e>" + c.content + "</e><f>1</f></r>");
        // Only the blank run followed by a word is refused: the blanks there become part of one
        // text that is too long.
        if (!c.ok) {
            EXPECT_THROW(LoadXMLDocument(file), EXMLDocError);
            continue;
        }
        auto root = LoadXMLDocument(file)->DocumentElement();
        EXPECT_EQ(root->ChildNodes("e")->Text(), c.text);
        EXPECT_EQ(root->ChildNodes("f")->Text(), "1");
    }
}

// ChildNodes returns the first element of that name, skipping comments and other tags, and appends
// a new empty element when none exists.
TEST(XmlDocNode, ChildLookupFindsTheFirstAndCreatesAMissingOne)
{
    TempDir dir;
    auto root = LoadRoot(dir, "<r a='1'><!--c--><x>1</x><y>2</y><x>3</x></r>");
    EXPECT_EQ(root->NodeName(), "r");
    EXPECT_EQ(root->ChildNodes("x")->Text(), "1");
    EXPECT_EQ(root->ChildNodes("y")->Text(), "2");

    auto z = root->ChildNodes("z");  // created in memory, empty
    EXPECT_EQ(z->NodeName(), "z");
    EXPECT_EQ(z->Text(), "");
    EXPECT_FALSE(z->NodeValue().has_value());
    // Writing a value to the created element makes it ordinary content that a later lookup finds
    // instead of creating another.
    z->SetNodeValue(std::string("42"));
    EXPECT_EQ(root->ChildNodes("z")->Text(), "42");  // the same element is found again
    EXPECT_EQ(XMLValueToInt(root->ChildNodes("z")->NodeValue()), 42);
    // A null value clears the text, so NodeValue reads as null again.
    root->ChildNodes("z")->SetNodeValue(std::nullopt);
    EXPECT_FALSE(root->ChildNodes("z")->NodeValue().has_value());

    // A name that is not a valid XML name raises rather than creating an element.
    EXPECT_THROW(root->ChildNodes("not a name"), EXMLDocError);
}

// 101 children, the last a second c5, so a lookup by index must still return the earlier c5 with
// text 5.
TEST(XmlDocNode, ChildLookupInALargeElement)
{
    // Past a few dozen children the lookup goes through an index; it must give the same answers
    // and follow additions.
    std::string xml = "<r>";
    for (int i = 0; i < 100; ++i)
        xml += "<c" + std::to_string(i) + ">" + std::to_string(i) + "</c" + std::to_string(i) + ">";
    xml += "<c5>dup</c5></r>";
    TempDir dir;
    auto root = LoadRoot(dir, xml);
    // The second round repeats the lookups on whatever state the first left, so both must agree.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(root->ChildNodes("c99")->Text(), "99");
        EXPECT_EQ(root->ChildNodes("c5")->Text(), "5");
    }
    // The element added after the lookups must be found too, and the earlier children must still
    // resolve.
    root->ChildNodes("new")->SetText("n");
    EXPECT_EQ(root->ChildNodes("new")->Text(), "n");
    EXPECT_EQ(root->ChildNodes("c0")->Text(), "0");
}

// Matching goes by the qualified name in the file: p:e is found only as "p:e", and e in the
// default namespace only as "e".
TEST(XmlDocNode, NamespacesAreMatchedByTheNameAsWritten)
{
    TempDir dir;
    auto root = LoadRoot(dir, "<r xmlns='urn:default' xmlns:p='urn:p'><p:e>prefixed</p:e><e>plain</e></r>");
    EXPECT_EQ(root->NodeName(), "r");
    EXPECT_EQ(root->ChildNodes("e")->Text(), "plain");
    EXPECT_EQ(root->ChildNodes("p:e")->Text(), "prefixed");
}

TEST(XmlDocNode, AnUnboundNodeRaises)
{
    // A default-constructed node is bound to no element, so its accessors raise instead of reading
    // anything.
    TXMLNode loose;
    EXPECT_THROW(loose.NodeName(), EXMLDocError);
    EXPECT_THROW(loose.ChildNodes("x"), EXMLDocError);
}

// The child is the only holder left once doc leaves scope, so it must keep the whole tree and the
// document alive.
TEST(XmlDocNode, ANodeKeepsItsDocumentAlive)
{
    TempDir dir;
    std::shared_ptr<IXMLNode> child;
    {
        auto doc = LoadXMLDocument(dir.Write("a.xml", "<r><x>kept</x></r>"));
        child = doc->DocumentElement()->ChildNodes("x");
    }
    EXPECT_EQ(child->Text(), "kept");
    EXPECT_EQ(child->OwnerDocument()->DocumentElement()->NodeName(), "r");
}

// ---- bindings and collections -----------------------------------------------------------------

class TestItem : public TXMLNode {};

class TestList : public TXMLNodeCollection {
public:
    // Maps the item tag to TestItem and names it as the collection's item tag before handing on to
    // the base.
    void AfterConstruction() override
    {
        // Items then come back as TestItem, which CollectionCountsOnlyItsItemsInDocumentOrder
        // checks on Nodes(1).
        RegisterChildNode("item", ClassOf<TestItem>());
        SetItemTag("item");
        TXMLNodeCollection::AfterConstruction();
    }
    using TXMLNodeCollection::AddItem;
    using TXMLNodeCollection::InsertItem;
};

class TestRoot : public TXMLNode {
public:
    void AfterConstruction() override
    {
        // With this, ChildNodes("list") on a bound root gives a TestList, so the collection tests
        // can cast to it.
        RegisterChildNode("list", ClassOf<TestList>());
        TXMLNode::AfterConstruction();
    }
};

// Reads each item's text by index in collection order, for comparison against whole expected
// lists.
std::vector<std::string> Texts(IXMLNodeCollection& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list.Nodes(i)->Text());
    return out;
}

// GetDocBinding hands back the typed root only when the tag and namespace match the existing root;
// otherwise it still returns a plain node.
TEST(XmlDocBinding, RootIsBoundOnlyByItsTag)
{
    TempDir dir;
    auto doc = LoadXMLDocument(dir.Write("a.xml", "<root/>"));
    auto other = doc->GetDocBinding("data", ClassOf<TestRoot>(), "");
    ASSERT_TRUE(other);
    EXPECT_FALSE(std::dynamic_pointer_cast<TestRoot>(other));

    auto plain = doc->DocumentElement();  // an earlier node object of the root stays in step
    // Forty children take the root past the point where lookup switches to an index, so the later
    // addition must reach that index too.
    for (int i = 0; i < 40; ++i) plain->ChildNodes("c" + std::to_string(i));
    auto bound = doc->GetDocBinding("root", ClassOf<TestRoot>(), "");
    bound->ChildNodes("late")->SetText("x");
    // The element added through the bound object is seen through the earlier plain one, so both
    // must share the underlying element.
    EXPECT_EQ(plain->ChildNodes("late")->Text(), "x");
    EXPECT_TRUE(std::dynamic_pointer_cast<TestRoot>(bound));
    // A repeated binding returns the same object, not a new wrapper.
    EXPECT_EQ(bound, doc->GetDocBinding("root", ClassOf<TestRoot>(), ""));
    auto unbound = LoadXMLDocument(dir.Write("b.xml", "<root/>"));
    // Tag matches but the namespace "urn:x" does not, so no typed root is given.
    EXPECT_FALSE(std::dynamic_pointer_cast<TestRoot>(unbound->GetDocBinding("root", ClassOf<TestRoot>(), "urn:x")));

    auto fresh = NewXMLDocument("1.0");
    // On a new document with no root, the binding creates the root element with the given tag.
    auto created = fresh->GetDocBinding("root", ClassOf<TestRoot>(), "");
    ASSERT_TRUE(std::dynamic_pointer_cast<TestRoot>(created));
    EXPECT_EQ(created->NodeName(), "root");
    EXPECT_EQ(fresh->Version(), "1.0");
}

// Only elements with the item tag count; the other element and the comment are skipped, and
// indexes follow document order.
TEST(XmlDocBinding, CollectionCountsOnlyItsItemsInDocumentOrder)
{
    TempDir dir;
    auto doc = LoadXMLDocument(dir.Write("a.xml", "<root><list><item>a</item><other>o</other><!--c-->"
                                                  "<item>b</item><item>c</item></list></root>"));
    auto list = std::dynamic_pointer_cast<TestList>(
        doc->GetDocBinding("root", ClassOf<TestRoot>(), "")->ChildNodes("list"));
    ASSERT_TRUE(list);
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(std::dynamic_pointer_cast<TestItem>(list->Nodes(1)));
    // Any index outside 0 .. Count - 1 raises EListError, down to the int32 extremes.
    for (int bad : {-1, 3, INT32_MIN, INT32_MAX}) EXPECT_THROW(list->Nodes(bad), EListError) << bad;

    // Traced: a b c, then d appended, first at 0, mid at 2 (after a), and last at Count, which is
    // 6, appending.
    list->AddItem()->SetText("d");
    list->InsertItem(0)->SetText("first");
    list->InsertItem(2)->SetText("mid");
    list->InsertItem(list->Count())->SetText("last");
    // Outside 0 .. Count nothing is inserted; a negative index does not append.
    for (int bad : {list->Count() + 1, -1, INT32_MIN}) {
        try {
            list->InsertItem(bad);
            ADD_FAILURE() << bad;
        } catch (const EListError& e) {
            EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(bad) + ")");
        }
    }
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"first", "a", "mid", "b", "c", "d", "last"}));

    // Deleting index 1 removes a and leaves six items, so index 6 is already out of range.
    list->Delete(1);
    EXPECT_THROW(list->Delete(6), EListError);
    auto b = list->Nodes(2);
    // Remove returns the index the node had, here 2, and -1 for a node that is not currently an
    // item.
    EXPECT_EQ(list->Remove(b), 2);
    EXPECT_EQ(list->Remove(b), -1);                          // no longer an item
    EXPECT_EQ(list->Remove(list->ChildNodes("other")), -1);  // not an item
    EXPECT_EQ(b->Text(), "b");                               // a removed node stays usable
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"first", "mid", "c", "d", "last"}));

    // Clear removes only the items; the other element remains a child of the list.
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->ChildNodes("other")->Text(), "o");  // other children stay
    // The lookup creates a missing item element, and the collection counts it like one it added
    // itself.
    list->ChildNodes("item")->SetText("auto");          // an item made by the child lookup counts
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"auto"}));
}

TEST(XmlDocBinding, IndentationBetweenElementsIsPassedOver)
{
    // Indented with CR LF line ends, as a file made on Windows; an element holding only blanks is
    // empty.
    TempDir dir;
    auto doc = LoadXMLDocument(dir.Write("a.xml", "<?xml version=\"1.0\"?>\r\n<root>\r\n  <list>\r\n"
                                                  "    <item>a</item>\r\n    <!--c-->\r\n    <item>  </item>\r\n"
                                                  "    <item>\r\n</item>\r\n  </list>\r\n  <e>\r\n    v</e>\r\n"
                                                  "  <blank>\r\n  </blank>\r\n</root>\r\n"));
    auto root = doc->GetDocBinding("root", ClassOf<TestRoot>(), "");
    EXPECT_EQ(root->NodeName(), "root");
    auto list = std::dynamic_pointer_cast<TestList>(root->ChildNodes("list"));
    ASSERT_TRUE(list);
    // Items holding only blanks or a line end read as empty, the same as other blank-only
    // elements.
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"a", "", ""}));
    // A text that goes on to a word keeps its leading line end and indent, with CR LF already
    // turned into LF.
    EXPECT_EQ(root->ChildNodes("e")->Text(), "\n    v");
    EXPECT_EQ(root->ChildNodes("blank")->Text(), "");
    // An element with elements inside has no text, indented or not.
    EXPECT_THROW(list->Text(), EXMLDocError);
    EXPECT_THROW(root->Text(), EXMLDocError);
    // An item added after the load follows the three parsed ones, unaffected by the indentation
    // between them.
    list->AddItem()->SetText("d");
    EXPECT_EQ(Texts(*list), (std::vector<std::string>{"a", "", "", "d"}));

    // A collection element holding only a line end has no items.
    auto empty = std::dynamic_pointer_cast<TestList>(
        LoadXMLDocument(dir.Write("b.xml", "<root>\r\n  <list>\r\n  </list>\r\n</root>"))
            ->GetDocBinding("root", ClassOf<TestRoot>(), "")
            ->ChildNodes("list"));
    ASSERT_TRUE(empty);
    // The line end and indent inside list are layout, not a text child, so the count is zero and
    // the first addition is item 0.
    EXPECT_EQ(empty->Count(), 0);
    empty->AddItem()->SetText("first");
    EXPECT_EQ(Texts(*empty), (std::vector<std::string>{"first"}));

    // Runs of blanks of megabytes, between elements and inside a text.
    const std::string blanks(3 << 20, ' ');
    auto wide = LoadRoot(dir, "<root>" + blanks + "<e>" + blanks + "v</e>" + blanks + "<f>" + blanks + "</f></root>");
    // The blanks before v are kept because they end in a word; those in f alone are dropped.
    EXPECT_EQ(wide->ChildNodes("e")->Text(), blanks + "v");
    EXPECT_EQ(wide->ChildNodes("f")->Text(), "");
}

TEST(XmlDocBinding, ACollectionOfAReplacedTreeRaises)
{
    // Reloading the document frees the old tree; a collection that had counted its items there must
    // not reach them any more.
    TempDir dir;
    // Reusing one document object lets a second LoadFromFile replace the tree that the collection
    // was made from.
    auto doc = TXMLDocument::Create();
    doc->LoadFromFile(dir.Write("a.xml", "<root><list><item>a</item><item>b</item></list></root>"));
    auto list = std::dynamic_pointer_cast<TestList>(
        doc->GetDocBinding("root", ClassOf<TestRoot>(), "")->ChildNodes("list"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->Count(), 2);
    doc->LoadFromFile(dir.Write("b.xml", "<root/>"));
    // Every collection operation raises once its tree is gone, instead of reaching the freed
    // nodes.
    EXPECT_THROW(list->Count(), EXMLDocError);
    EXPECT_THROW(list->Nodes(0), EXMLDocError);
    EXPECT_THROW(list->Delete(0), EXMLDocError);
    EXPECT_THROW(list->Clear(), EXMLDocError);
    EXPECT_THROW(list->AddItem(), EXMLDocError);
    EXPECT_THROW(list->InsertItem(1), EXMLDocError);
}

TEST(XmlDocBinding, AParsedTreeCanBeEditedAndOutlivesOtherDocuments)
{
    // A parsed tree lives in memory of its own: texts replaced or grown, elements added and removed
    // after the load, and documents freed in any order must each release exactly what they hold.
    TempDir dir;
    // 200 items, enough that the list is past the child-index threshold.
    std::string items;
    for (int i = 0; i < 200; ++i) items += "<item>" + std::to_string(i) + "</item>";
    const std::string path = dir.Write("a.xml", "<?xml version=\"1.0\"?><root><list>" + items + "</list></root>");
    auto first = TXMLDocument::Create();
    first->LoadFromFile(path);
    // The same file loaded into a second, independent document, which must be unaffected by edits
    // and frees of the first.
    auto second = LoadXMLDocument(path);
    auto list = std::dynamic_pointer_cast<TestList>(
        first->GetDocBinding("root", ClassOf<TestRoot>(), "")->ChildNodes("list"));
    ASSERT_TRUE(list);
    const std::string longText(5000, 'x');
    // Texts are replaced, grown to 5,000 bytes, emptied and extended with a new child element
    // after the load.
    list->Nodes(0)->SetText(longText);
    list->Nodes(1)->SetText("");
    list->Nodes(2)->ChildNodes("added")->SetText("new");
    list->Delete(3);
    list->AddItem()->SetText("last");
    first->SetVersion("1.1");
    // One item deleted and one appended leave 200: 200 - 1 + 1.
    EXPECT_EQ(list->Count(), 200);
    EXPECT_EQ(list->Nodes(0)->Text(), longText);
    EXPECT_EQ(list->Nodes(1)->Text(), "");
    EXPECT_EQ(list->Nodes(2)->ChildNodes("added")->Text(), "new");
    // Index 3 now holds the item whose text was 4, since item 3 was deleted.
    EXPECT_EQ(list->Nodes(3)->Text(), "4");
    EXPECT_EQ(list->Nodes(199)->Text(), "last");
    EXPECT_EQ(first->Version(), "1.1");

    first->LoadFromFile(dir.Write("b.xml", "<root><e>b</e></root>"));  // frees the edited tree
    EXPECT_EQ(first->DocumentElement()->ChildNodes("e")->Text(), "b");
    // The document and the collection are released in this order, which must free each tree only
    // once whichever goes first.
    first.reset();
    list.reset();
    EXPECT_EQ(second->DocumentElement()->ChildNodes("list")->ChildNodes("item")->Text(), "0");
    // A failed parse in between must not disturb the tree the second document holds.
    EXPECT_THROW(LoadXMLDocument(dir.Write("bad.xml", "<root><list>")), EXMLDocError);
    EXPECT_EQ(second->DocumentElement()->ChildNodes("list")->ChildNodes("item")->Text(), "0");
}

// ---- encodings --------------------------------------------------------------------------------

TEST(XmlDocEncoding, DeclaredAndDetectedEncodingsGiveUtf8)
{
    const std::string nihon = "\xE6\x97\xA5\xE6\x9C\xAC";  // 日本 in UTF-8
    // Each case encodes the same two characters as nihon in a different encoding, and Text must
    // always return UTF-8.
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"utf-8 undeclared", "<r><e>" + nihon + "</e></r>"},
        {"utf-8 with BOM", "\xEF\xBB\xBF<r><e>" + nihon + "</e></r>"},
        {"shift_jis", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r><e>\x93\xFA\x96\x7B</e></r>"},
        {"euc-jp", "<?xml version=\"1.0\" encoding=\"EUC-JP\"?><r><e>\xC6\xFC\xCB\xDC</e></r>"},
        {"utf-16le", Utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r><e>\u65E5\u672C</e></r>", false)},
        {"utf-16be", Utf16(u"<r><e>\u65E5\u672C</e></r>", true)},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadRoot(dir, c.bytes)->ChildNodes("e")->Text(), nihon);
    }
    // One Latin-1 byte becomes a two-byte UTF-8 sequence.
    EXPECT_EQ(LoadRoot(dir, "<?xml version='1.0' encoding='ISO-8859-1'?><r><e>\xE9</e></r>")->ChildNodes("e")->Text(),
              "\xC3\xA9");
    // Shift_JIS files are read as the Windows code page: a circled digit and a NEC extension character
    // decode instead of failing the whole file.
    EXPECT_EQ(LoadRoot(dir, "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r><e>\x87\x40\x87\x8D</e></r>")
                  ->ChildNodes("e")
                  ->Text(),
              "\xE2\x91\xA0\xE3\x8D\xBE");  // ①㍾
}

// ---- refusals ---------------------------------------------------------------------------------

TEST(XmlDocLoad, BadDocumentsAreRefusedQuietlyAndFetchNothing)
{
    TempDir dir;
    const std::string secret = dir.Write("secret.txt", "SECRET");
    // Each entity l1 .. l9 holds ten references to the one before, so &l9; would expand to 10^9
    // copies of "ha".
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY l0 \"ha\">";
    for (int i = 1; i < 10; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]><r>&l9;</r>";
    std::string deep;
    // 200,000 unclosed start tags, nesting far deeper than the parser allows.
    for (int i = 0; i < 200000; ++i) deep += "<a>";
    std::string random;
    // A fixed seed gives the same 4,096 bytes on every run; each byte is the top eight bits of the
    // generator state.
    uint32_t x = 12345;
    for (int i = 0; i < 4096; ++i) {
        x = x * 1664525u + 1013904223u;
        random += char(x >> 24);
    }
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"doctype", "<!DOCTYPE r><r/>"},
        {"doctype with internal subset", "<!DOCTYPE r [<!ELEMENT r ANY>]><r/>"},
        {"doctype with external subset", "<!DOCTYPE r SYSTEM \"" + secret + "\"><r/>"},
        {"billion laughs", laughs},
        {"external entity, file", "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret + "\">]><r>&x;</r>"},
        {"external entity, url", "<!DOCTYPE r [<!ENTITY x SYSTEM \"http://127.0.0.1:9/x\">]><r>&x;</r>"},
        {"parameter entity", "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + secret + "\"> %p;]><r/>"},
        {"undeclared entity", "<r>&x;</r>"},
        {"random bytes", random},
        {"empty file", ""},
        {"truncated", "<r><e>abc</e><e>de"},
        {"two roots", "<r/><r/>"},
        {"deep nesting", deep},
        {"invalid utf-8", "<r><e>a\xC3\x28\xFF</e></r>"},
        {"invalid shift_jis", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r><e>\x81\x20\xFF\xFF</e></r>"},
        {"unsupported encoding", "<?xml version=\"1.0\" encoding=\"X-NO-SUCH\"?><r/>"},
        {"utf-16 declared, utf-8 bytes", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><r/>"},
    };
    XmlFetchSpy spy;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("bad.xml", c.bytes);
        // Captured so a refusal is shown to print nothing of its own on stderr.
        testing::internal::CaptureStderr();
        std::string message;
        try {
            LoadXMLDocument(path);
        } catch (const EXMLDocError& e) {
            message = e.what();
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // Every case must fail with a non-empty message.
        EXPECT_NE(message, "");
        // A DOCTYPE is refused as such, before its subset (and any entity in it) is read.
        EXPECT_EQ(c.bytes.find("<!DOCTYPE") != std::string::npos,
                  message.find("document type declarations are not allowed") != std::string::npos)
            << message;
        // The streamed front() runs only when the check fails, that is when the list is not empty.
        EXPECT_TRUE(spy.Opened().empty()) << spy.Opened().front();
    }
}

// ---- the work bound of start tags -------------------------------------------------------------

TEST(XmlMarkupScan, ChargesEachStartTagForItsAttributesAndTheNamespacesInScope)
{
    // Charges n * n + s * (1 + n) per start tag, with n its attributes and s the namespace
    // declarations in scope, counting those on the tag itself.
    struct Case {
        const char* name;
        const char* text;
        uint64_t work;  // n * n + s * (1 + n) per start tag
    };
    const Case cases[] = {
        {"no attributes", "<r><e>text</e><e/></r>", 0},
        {"two attributes", "<r a=\"1\" b='2'/>", 4},
        {"blanks around =", "<r a = \"1\"\n\tb\r\n=\n'2'></r>", 4},
        {"= and > inside a value", "<r a=\"x=y>z\" b='=\"'/>", 4},
        {"markup in comments, CDATA and PIs", "<r><!-- <e a='1' b='2'> --><![CDATA[<e a='1'>]]><?p a='1'?></r>", 0},
        {"- and ] runs before the end", "<r><!-- a- b --><![CDATA[x]]]]></r><e a='1'/>", 1},
        {"a namespace declaration", "<r xmlns:p=\"u\"/>", 1 + 1 * 2},
        {"the default namespace", "<r xmlns=\"u\"/>", 1 + 1 * 2},
        {"declarations stay in scope below", "<r xmlns:p=\"u\"><p:e a=\"1\"/><e/></r>", 3 + 3 + 1},
        {"and leave with their element", "<r><s xmlns:p=\"u\"></s><e/></r>", 3},
        {"an empty element opens no scope", "<r><s xmlns:p=\"u\"/><e/></r>", 3},
        {"xmlns as a longer name is no declaration", "<r xmlnsx=\"u\"/>", 1},
        {"a document type declaration ends the scan", "<!DOCTYPE r [<!ENTITY x \"<e a='1'/>\">]><r a=\"1\"/>", 0},
        {"an unterminated tag is charged as it grows", "<r a=\"1\" b=\"2\" c=\"3\"", 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XmlMarkupScan whole;
        EXPECT_TRUE(whole.Feed(c.text));
        EXPECT_EQ(whole.Work(), c.work);
        // Byte by byte, as blocks may split the text anywhere.
        XmlMarkupScan pieces;
        // Feeding one byte at a time must give the same count, so the scan has to carry its state
        // across calls.
        for (const char* p = c.text; *p; ++p) pieces.Feed(std::string_view(p, 1));
        EXPECT_EQ(pieces.Work(), c.work);
    }
}

// 40,000 attributes cost 40,000 squared, 1,600,000,000, which is past the bound before the tag
// ends.
TEST(XmlMarkupScan, StopsAtTheBound)
{
    std::string tag = "<r";
    for (int i = 0; i < 40000; ++i) tag += " a" + std::to_string(i) + "=\"\"";
    XmlMarkupScan scan;
    EXPECT_FALSE(scan.Feed(tag));  // 40,000 squared is over the bound before the tag closes
    EXPECT_TRUE(scan.OverBudget());
    // Once over the bound, later input is refused too: the scan stays over budget.
    EXPECT_FALSE(scan.Feed("/>"));
}

// A file whose start tags would keep the parser busy for minutes is refused at once; the same
// flood hidden by the file's encoding too.
TEST(XmlDocLoad, StartTagsBeyondTheWorkBoundAreRefused)
{
    std::string attributes;
    for (int i = 0; i < 100000; ++i) attributes += " a" + std::to_string(i) + "=\"\"";
    std::string declarations;
    // 20,000 declarations on the root: 20,000 squared on r, then 20,000 in scope for each of
    // 200,000 children, about 4,000,000,000 more.
    for (int i = 0; i < 20000; ++i) declarations += " xmlns:p" + std::to_string(i) + "=\"u" + std::to_string(i) + "\"";
    std::string prefixed;
    for (int i = 0; i < 200000; ++i) prefixed += "<p0:e/>";
    // In ISO-2022-JP, the two kanji ESC $ B "<!DO" read as "<!DO" byte by byte.
    const std::string hidden = "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?><r><t>\x1B$B<!DO\x1B(B</t><e" +
                               attributes + "/></r>";
    // The same flood as one UTF-16 start tag, so the scan must see through the file's encoding.
    std::u16string wide = u"<r><e";
    for (char c : attributes) wide += char16_t(c);
    wide += u"/></r>";
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    // Each case must give a message containing the listed phrase.
    const Case cases[] = {
        {"100,000 attributes", "<r><e" + attributes + "/></r>", "too many attributes"},
        {"20,000 namespaces over 200,000 elements", "<r" + declarations + ">" + prefixed + "</r>",
         "too many attributes"},
        {"utf-16", Utf16(wide, false), "too many attributes"},
        {"utf-16 declaring utf-8", Utf16(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + wide, true),
         "too many attributes"},
        {"behind a stateful encoding", hidden, "too many attributes"},
        {"utf-16 declaring a single-byte encoding",
         Utf16(u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r/>", false), "does not match"},
        {"utf-16 declaring the other byte order", Utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16LE\"?><r/>", true),
         "does not match"},
        {"ebcdic", std::string("\x4C\x6F\xA7\x94", 4) + "\x40\x6F\x6E", "EBCDIC"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string message;
        try {
            LoadXMLDocument(dir.Write("flood.xml", c.bytes));
        } catch (const EXMLDocError& e) {
            message = e.what();
        }
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

TEST(XmlDocLoad, DocumentsWithAttributesWithinTheBoundReadAsBefore)
{
    std::string attributes;
    // 30,000 squared is 900,000,000, which a load still accepts.
    for (int i = 0; i < 30000; ++i) attributes += " a" + std::to_string(i) + "=\"\"";
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"30,000 attributes", "<r><e" + attributes + ">v</e></r>"},
        {"namespaces and attributes",
         "<r xmlns=\"u\" xmlns:p=\"v\" id=\"1\"><p:x a=\"1\"/><e xml:lang=\"en\">v</e></r>"},
        {"iso-2022-jp",
         "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?><r><t>\x1B$B<!DO\x1B(B</t><e a=\"1\">v</e></r>"},
        {"shift_jis trail bytes", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r><![CDATA[\x81\x5D]]><e>v</e></r>"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadRoot(dir, c.bytes)->ChildNodes("e")->Text(), "v");
    }
    // Errors that libxml2 reports and goes on from still fail the load.
    EXPECT_THROW(LoadRoot(dir, "<r><e a=\"1\" a=\"2\">v</e></r>"), EXMLDocError);
    EXPECT_THROW(LoadRoot(dir, "<r><e a=\"1\" b>v</e><e" + attributes + "/></r>"), EXMLDocError);
}

TEST(XmlDocLoad, XIncludeIsNotProcessed)
{
    TempDir dir;
    const std::string inc = dir.Write("inc.xml", "<e>included</e>");
    XmlFetchSpy spy;
    // The XInclude namespace is declared and the include names a real file, yet the spy must
    // record no open of it.
    auto root = LoadRoot(dir, "<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"" + inc +
                                  "\"/><e>own</e></r>");
    EXPECT_EQ(root->ChildNodes("e")->Text(), "own");
    // The include stays a plain empty element of that name.
    EXPECT_EQ(root->ChildNodes("xi:include")->Text(), "");
    EXPECT_TRUE(spy.Opened().empty());
}

TEST(XmlDocLoad, MissingOrUnreadableFilesRaise)
{
    TempDir dir;
    EXPECT_THROW(LoadXMLDocument(dir.Path("missing.xml")), EXMLDocError);
    // Path of an empty name gives the directory itself, which cannot be read as a document.
    EXPECT_THROW(LoadXMLDocument(dir.Path("")), EXMLDocError);  // a folder
    EXPECT_THROW(LoadXMLDocument(""), EXMLDocError);

    // A failed load keeps what the document held.
    auto doc = TXMLDocument::Create();
    doc->LoadFromFile(dir.Write("good.xml", "<r><e>1</e></r>"));
    // A failed load leaves the previous tree in place, so its elements still read.
    EXPECT_THROW(doc->LoadFromFile(dir.Path("missing.xml")), EXMLDocError);
    EXPECT_EQ(doc->DocumentElement()->ChildNodes("e")->Text(), "1");
}

}  // namespace
