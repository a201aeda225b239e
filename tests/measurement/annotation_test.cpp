/*
 * Tests the annotation reader and the XML binding for documents rooted at "data".
 * openAnnotationinfo parses a file, keeps the document in the shared pointer G_xmldata, fills the
 * label table G_annolabel_info, and returns the number of annotation elements. get_Annotationinfo
 * then reads one annotation by index from the held document and looks its label up in that table.
 * The reader state is global, so the fixture clears it around each test. The binding tests build
 * and load documents through both the interfaces and the concrete classes, checking identifiers,
 * index bounds and conversions.
 */
#include "measurement/Annotation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/AnnotationFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/Utf16.h"
#include "tests/support/XmlFetchSpy.h"

namespace fs = std::filesystem;

// Lets gtest print label entries readably when an EXPECT_EQ on a label vector fails.
void PrintTo(const annolabel_info& l, std::ostream* os) { *os << "{" << l.id << ", \"" << l.label << "\"}"; }

namespace {

// Directory of the fixture files; each test joins it with "/" and a file name.
const std::string kData = TEST_DATA_DIR;

using test_support::TempDir;
using test_support::WriteLargeAnnotationFile;
using test_support::Utf16;
using test_support::XmlFetchSpy;

// One read result per index; when ok is false the other fields are zero or empty, so whole rows
// can be compared.
struct Expected {
    bool ok;
    int32_t position;
    int32_t id;
    std::string label;
};

// Reads indices 0 to count-1 in order and stores zeros for failed reads, so these comparisons do
// not depend on what a failed read leaves in the record; that reset is checked separately in
// FailedReadsResetTheRecord.
std::vector<Expected> ReadAll(int count)
{
    std::vector<Expected> out;
    for (int i = 0; i < count; ++i) {
        // A fresh record per index, so no value carries over from the previous read.
        anno_pos_info info;
        bool ok = get_Annotationinfo(&info, i);
        out.push_back({ok, ok ? info.position : 0, ok ? info.id : 0, ok ? info.label : ""});
    }
    return out;
}

// Needed so EXPECT_EQ can compare whole vectors of Expected.
bool operator==(const Expected& a, const Expected& b)
{
    return a.ok == b.ok && a.position == b.position && a.id == b.id && a.label == b.label;
}
// Printer used by gtest to show mismatching rows.
std::ostream& operator<<(std::ostream& os, const Expected& e)
{
    return os << "{" << e.ok << ", " << e.position << ", " << e.id << ", \"" << e.label << "\"}";
}

// The same unreadable body for a "position" element.
std::string AsPosition(std::string s)
{
    // Renames every id tag to a position tag, so the same bad body also tests position parsing,
    // e.g. "<id>abc</id>" becomes "<position>abc</position>" and "" stays "". The inner loop
    // searches from the start each time; it ends because the new tag never contains the searched
    // one.
    for (auto [from, to] : {std::pair<std::string, std::string>{"<id>", "<position>"}, {"</id>", "</position>"}})
        for (size_t p; (p = s.find(from)) != std::string::npos;) s.replace(p, from.size(), to);
    return s;
}

// Resets the reader to its start state between tests.
class AnnotationReader : public testing::Test {
protected:
    // Opening an empty path fails, which empties the label table but keeps any held document, so
    // the document is dropped explicitly afterwards.
    void SetUp() override
    {
        openAnnotationinfo("");
        G_xmldata.reset();
    }
    // The same reset again on the way out, so the binding tests that follow, which use no fixture,
    // never see a leftover document or labels.
    void TearDown() override
    {
        openAnnotationinfo("");
        G_xmldata.reset();
    }
};

// ---- files of the format ----------------------------------------------------------------------

TEST_F(AnnotationReader, ReadsFilesAsTheyStand)
{
    // count is what the open must return, labels the table after it, annotations the result for
    // each index.
    struct Case {
        const char* file;
        int count;
        std::vector<annolabel_info> labels;
        std::vector<Expected> annotations;
    };
    const Case cases[] = {
        // document order, not sorted by position
        {"anno_order.xml", 2, {{1, "a"}, {2, "b"}}, {{true, 10, 2, "b"}, {true, 3, 1, "a"}}},
        // a duplicate id resolves to the first label; an id without a label gives an empty text;
        // a label without a text element is empty
        {"anno_duplicate_labels.xml",
         4,
         {{5, "x"}, {5, "y"}, {6, ""}},
         {{true, 1, 5, "x"}, {true, 2, 7, ""}, {true, 3, 5, "x"}, {true, 4, 6, ""}}},
        // one unreadable position skips that index only
        {"anno_bad_position.xml", 3, {{1, "a"}}, {{true, 100, 1, "a"}, {false, 0, 0, ""}, {true, 300, 1, "a"}}},
        // without a label table every annotation has an empty label
        {"anno_no_labels.xml", 2, {}, {{true, 5, 1, ""}, {true, 6, 2, ""}}},
        // no annotations, or a list without items: nothing to read, labels cached
        {"anno_no_annotations.xml", 0, {{1, "a"}, {2, "b"}}, {}},
        {"anno_empty_annotations.xml", 0, {{1, "a"}}, {}},
        // any order of children, extra elements, attributes, comments, PIs, CDATA; only the
        // first "annotations" counts; extreme positions are handed out unchanged
        {"anno_extras.xml",
         3,
         {{1, "one"}, {2, "two <&> "}, {3, "three"}},
         {{true, -5, 1, "one"}, {true, 2147483647, 2, "two <&> "}, {true, 7, 3, "three"}}},
    };
    // Files are opened one after another; each open replaces the previous state.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // ASSERT stops the case on a wrong count, since the index reads below would not match.
        ASSERT_EQ(openAnnotationinfo(kData + "/" + c.file), c.count);
        EXPECT_EQ(G_annolabel_info, c.labels);
        EXPECT_EQ(ReadAll(c.count), c.annotations);
        closeAnnotationinfo();
        // Closing leaves both the label table and the held document in place.
        EXPECT_EQ(G_annolabel_info, c.labels);  // close changes nothing
        EXPECT_TRUE(G_xmldata);
    }
}

TEST_F(AnnotationReader, ABadLabelFailsTheWholeFile)
{
    // The labels read before the bad one stay cached even though the open returns 0.
    EXPECT_EQ(openAnnotationinfo(kData + "/anno_bad_label.xml"), 0);
    EXPECT_EQ(G_annolabel_info, (std::vector<annolabel_info>{{1, "a"}, {2, "b"}}));
    EXPECT_TRUE(G_xmldata);  // the document stays held
}

TEST_F(AnnotationReader, UnreadableLabelsAndAnnotations)
{
    // Each label body makes the open fail; each annotation body makes its index fail.
    const char* badValues[] = {
        "",                         // missing
        "<id></id>",                // empty
        "<id>abc</id>",             // not an integer
        "<id>1.5</id>",             //
        "<id>2147483648</id>",      // outside 32 bits
        "<id>-2147483649</id>",     //
        "<id>1<!--c--></id>",       // content other than one text
        "<id><![CDATA[1]]>2</id>",  //
        "<id><v>1</v></id>",        //
    };
    TempDir dir;
    for (const char* bad : badValues) {
        SCOPED_TRACE(bad);
        // The first label is valid and the second carries the bad body, so the failed open must
        // keep exactly label 1.
        std::string labelFile = std::string("<data><annotation_labels>") +
                                "<annotation_label><id>1</id><label>a</label></annotation_label>" +
                                "<annotation_label>" + bad + "<label>b</label></annotation_label>" +
                                "</annotation_labels><annotations><annotation><id>1</id><position>0</position>"
                                "</annotation></annotations></data>";
        EXPECT_EQ(openAnnotationinfo(dir.Write("l.xml", labelFile)), 0);
        EXPECT_EQ(G_annolabel_info, (std::vector<annolabel_info>{{1, "a"}}));

        // Four annotations: index 1 has the bad position, index 2 has the bad id (placed after its
        // position), and indices 0 and 3 are valid. For the empty body, index 1 has an id but no
        // position and index 2 a position but no id. No label table exists, so labels are empty.
        std::string posFile =
            std::string("<data><annotations>") + "<annotation><id>1</id><position>5</position></annotation>" +
            "<annotation><id>1</id>" + AsPosition(bad) + "</annotation>" + "<annotation><position>6</position>" + bad +
            "</annotation>" + "<annotation><id>2</id><position>7</position></annotation>" + "</annotations></data>";
        // The count is the number of annotation elements, whether or not each one parses.
        ASSERT_EQ(openAnnotationinfo(dir.Write("p.xml", posFile)), 4);
        EXPECT_EQ(ReadAll(4),
                  (std::vector<Expected>{{true, 5, 1, ""}, {false, 0, 0, ""}, {false, 0, 0, ""}, {true, 7, 2, ""}}));
    }
    // A label whose text has other content fails the file too.
    for (const char* badLabel : {"<label>a<b/></label>", "<label><!--c-->a</label>", "<label>a<![CDATA[b]]></label>"}) {
        SCOPED_TRACE(badLabel);
        std::string f = std::string("<data><annotation_labels><annotation_label><id>1</id>") + badLabel +
                        "</annotation_label></annotation_labels><annotations><annotation><id>1</id>"
                        "<position>0</position></annotation></annotations></data>";
        // The only label is bad, so nothing is cached.
        EXPECT_EQ(openAnnotationinfo(dir.Write("t.xml", f)), 0);
        EXPECT_TRUE(G_annolabel_info.empty());
    }
}

// A label is its text as it stands, blanks and all; blanks alone between markup are the file's
// layout: a pretty-printed CDATA label reads as its section.
TEST_F(AnnotationReader, LabelsKeepTheBlanksOfTheirText)
{
    // content is the text inside label 2's element; label is what it must read as.
    struct Case {
        const char* content;
        const char* label;  // of label 2
    };
    // CR LF becomes LF under XML line-end rules. Text made only of blanks counts as layout and
    // reads as empty. Blanks inside a CDATA section are kept, while blanks around it are dropped.
    const Case cases[] = {
        {"  \r\nblink", "  \nblink"},
        {"\tblink  \r\n", "\tblink  \n"},
        {"   ", ""},
        {"\r\n", ""},
        {"<![CDATA[ x ]]>", " x "},
        {"\r\n        <![CDATA[blink]]>\r\n      ", "blink"},
        {"  <![CDATA[x]]>", "x"},
        {"<![CDATA[x]]>\r\n", "x"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        // Indented with CR LF line ends, as a file made on Windows.
        const std::string file =
            std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<data>\r\n") +
            "  <annotation_labels>\r\n    <annotation_label>\r\n      <id>1</id>\r\n" +
            "      <label>a</label>\r\n    </annotation_label>\r\n" +
            "    <annotation_label>\r\n      <id>2</id>\r\n      <label>" + c.content +
            "</label>\r\n    </annotation_label>\r\n  </annotation_labels>\r\n" +
            "  <annotations>\r\n    <annotation>\r\n      <id>2</id>\r\n" +
            "      <position>4</position>\r\n    </annotation>\r\n  </annotations>\r\n</data>\r\n";
        // The single annotation points at id 2, so its label must match label 2's text.
        EXPECT_EQ(openAnnotationinfo(dir.Write("blanks.xml", file)), 1);
        EXPECT_EQ(G_annolabel_info, (std::vector<annolabel_info>{{1, "a"}, {2, c.label}}));
        EXPECT_EQ(ReadAll(1), (std::vector<Expected>{{true, 4, 2, c.label}}));
    }
}

// ---- state after each kind of open -------------------------------------------------------------

TEST_F(AnnotationReader, StateFollowsEachOpen)
{
    // Right after SetUp nothing is held.
    EXPECT_TRUE(G_annolabel_info.empty());
    EXPECT_FALSE(G_xmldata);
    anno_pos_info info;
    EXPECT_FALSE(get_Annotationinfo(&info, 0));  // nothing held

    ASSERT_EQ(openAnnotationinfo(kData + "/anno_order.xml"), 2);
    // Kept so later checks can confirm that the same document object is still held.
    auto held = G_xmldata;

    // A file that does not load keeps the previous document and empties the label table.
    TempDir dir;
    // A missing file, a bare directory path, truncated markup and a DOCTYPE all fail to load.
    const std::string failing[] = {dir.Path("missing.xml"), dir.Path(""),
                                   dir.Write("broken.xml", "<data><annotations>"),
                                   dir.Write("doctype.xml", "<!DOCTYPE data><data/>")};
    for (const auto& path : failing) {
        SCOPED_TRACE(path);
        EXPECT_EQ(openAnnotationinfo(path), 0);
        EXPECT_TRUE(G_annolabel_info.empty());
        // The previously held document survives each failed load.
        EXPECT_EQ(G_xmldata, held);
    }

    // A wrong root drops the held document.
    EXPECT_EQ(openAnnotationinfo(kData + "/anno_wrong_root.xml"), 0);
    EXPECT_TRUE(G_annolabel_info.empty());
    EXPECT_FALSE(G_xmldata);
    EXPECT_FALSE(get_Annotationinfo(&info, 0));
}

TEST_F(AnnotationReader, FailedReadsResetTheRecord)
{
    ASSERT_EQ(openAnnotationinfo(kData + "/anno_order.xml"), 2);
    // -1 and 2 lie just outside a count of 2; the int extremes cover the ends of the range.
    for (int index : {-1, 2, INT32_MIN, INT32_MAX}) {
        // Prefilled with stale values so the reset to zero and empty is visible.
        anno_pos_info info{99, 99, "stale"};
        EXPECT_FALSE(get_Annotationinfo(&info, index)) << index;
        EXPECT_EQ(info.position, 0);
        EXPECT_EQ(info.id, 0);
        EXPECT_EQ(info.label, "");
    }
    // A null record is refused instead of being written to.
    EXPECT_FALSE(get_Annotationinfo(nullptr, 0));
    anno_pos_info info{99, 99, "stale"};
    // Index 1 in document order is position 3 with id 1, so it reads label "a".
    EXPECT_TRUE(get_Annotationinfo(&info, 1));
    EXPECT_EQ(info.label, "a");
}

// ---- encodings --------------------------------------------------------------------------------

TEST_F(AnnotationReader, JapaneseLabelsInEveryEncodingComeOutAsUtf8)
{
    // 開始, 終了, 表示 (its second byte in Shift_JIS is 0x5C), as UTF-8
    const std::vector<annolabel_info> expected = {
        {1, "\xE9\x96\x8B\xE5\xA7\x8B"}, {2, "\xE7\xB5\x82\xE4\xBA\x86"}, {3, "\xE8\xA1\xA8\xE7\xA4\xBA"}};
    // Builds the ASCII structure around three label byte strings in one encoding; the third label
    // sits inside CDATA.
    auto body = [](const std::string& l1, const std::string& l2, const std::string& l3) {
        return "<data><annotation_labels><annotation_label><id>1</id><label>" + l1 +
               "</label></annotation_label><annotation_label><id>2</id><label>" + l2 +
               "</label></annotation_label><annotation_label><id>3</id><label><![CDATA[" + l3 +
               "]]></label></annotation_label></annotation_labels><annotations><annotation><id>3</id>"
               "<position>12</position></annotation></annotations></data>";
    };
    // The same document as UTF-16 text, without a declaration and without CDATA.
    const std::u16string body16 =
        u"<data><annotation_labels>"
        u"<annotation_label><id>1</id><label>\u958B\u59CB</label></annotation_label>"
        u"<annotation_label><id>2</id><label>\u7D42\u4E86</label></annotation_label>"
        u"<annotation_label><id>3</id><label>\u8868\u793A</label></annotation_label>"
        u"</annotation_labels><annotations><annotation><id>3</id><position>12</position>"
        u"</annotation></annotations></data>";
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each case holds the bytes of one encoding. In the UTF-16 cases that declare UTF-8, the
    // encoding has to be found from the bytes themselves; the bool passed to Utf16 picks
    // big-endian.
    const Case cases[] = {
        {"Shift_JIS", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n" +
                          body("\x8A\x4A\x8E\x6E", "\x8F\x49\x97\xB9", "\x95\x5C\x8E\xA6")},
        {"EUC-JP", "<?xml version=\"1.0\" encoding=\"EUC-JP\"?>\n" +
                       body("\xB3\xAB\xBB\xCF", "\xBD\xAA\xCE\xBB", "\xC9\xBD\xBC\xA8")},
        {"UTF-8", body(expected[0].label, expected[1].label, expected[2].label)},
        {"UTF-16LE", Utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<data><annotation_labels>"
                           u"<annotation_label><id>1</id><label>\u958B\u59CB</label></annotation_label>"
                           u"<annotation_label><id>2</id><label>\u7D42\u4E86</label></annotation_label>"
                           u"<annotation_label><id>3</id><label><![CDATA[\u8868\u793A]]></label></annotation_label>"
                           u"</annotation_labels><annotations><annotation><id>3</id><position>12</position>"
                           u"</annotation></annotations></data>",
                           false)},
        // Saved as "Unicode" by a Windows editor: the declaration still says UTF-8.
        {"UTF-16LE declared UTF-8", Utf16(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + body16, false)},
        {"UTF-16BE declared utf-8", Utf16(u"<?xml version='1.0' encoding='utf-8'?>" + body16, true)},
        {"UTF-16BE", Utf16(body16, true)},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case has one annotation, at position 12 with id 3.
        ASSERT_EQ(openAnnotationinfo(dir.Write("enc.xml", c.bytes)), 1);
        EXPECT_EQ(G_annolabel_info, expected);
        EXPECT_EQ(ReadAll(1), (std::vector<Expected>{{true, 12, 3, expected[2].label}}));
    }
}

// ---- hostile input ----------------------------------------------------------------------------

TEST_F(AnnotationReader, HostileFilesYieldNothingAndFetchNothing)
{
    TempDir dir;
    // A label fragment with its own id; its text may only appear if external content were pulled
    // in.
    const std::string secret =
        dir.Write("secret.xml", "<annotation_label><id>666</id><label>SECRET</label></annotation_label>");
    const std::string goodLabels =
        "<annotation_labels><annotation_label><id>1</id><label>own</label></annotation_label></annotation_labels>";
    const std::string annotations =
        "<annotations><annotation><id>1</id><position>1</position></annotation></annotations>";

    // Ten entity levels, each one referencing the level below ten times: l1 is 10 copies of "lol"
    // and l9 is 10^9 copies, about three billion characters.
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE data [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k) laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]><data><annotation_labels><annotation_label><id>1</id><label>&l9;</label></annotation_label>"
              "</annotation_labels>" +
              annotations + "</data>";
    // Valid labels and annotations followed by 200,000 nested elements, so a file that would
    // otherwise read must still fail as a whole.
    std::string deep = "<data>" + goodLabels + annotations + "<x>";
    for (int i = 0; i < 200000; ++i) deep += "<a>";
    for (int i = 0; i < 200000; ++i) deep += "</a>";
    deep += "</x></data>";
    std::string random;
    // A fixed seed makes the xorshift generator produce the same 64 KiB on every run.
    uint32_t x = 2463534242u;
    for (int i = 0; i < 65536; ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        // Keeps only the low byte of each state.
        random += char(x);
    }
    // A complete valid document, used for truncation and with an external DTD.
    const std::string full = "<data>" + goodLabels + annotations + "</data>";
    // A label whose text is entity x, which each case declares differently.
    const std::string xxeLabel = "<annotation_label><id>1</id><label>&x;</label></annotation_label>";

    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"billion laughs", laughs},
        {"external entity, local file",
         "<!DOCTYPE data [<!ENTITY x SYSTEM \"file://" + secret + "\">]><data><annotation_labels>" + xxeLabel +
             "</annotation_labels>" + annotations + "</data>"},
        {"external entity, url",
         "<!DOCTYPE data [<!ENTITY x SYSTEM \"http://127.0.0.1:9/anno.xml\">]><data><annotation_labels>" + xxeLabel +
             "</annotation_labels>" + annotations + "</data>"},
        {"external dtd", "<!DOCTYPE data SYSTEM \"" + secret + "\">" + full},
        {"xinclude as a label",
         "<data xmlns:xi=\"http://www.w3.org/2001/XInclude\"><annotation_labels>"
         "<annotation_label><id>1</id><label><xi:include href=\"" +
             secret + "\" parse=\"text\"/></label></annotation_label></annotation_labels>" + annotations + "</data>"},
        {"random bytes", random},
        {"truncated", full.substr(0, full.size() / 2)},
        {"200,000 levels deep", deep},
        {"invalid utf-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><data><annotation_labels><annotation_label>"
                          "<id>1</id><label>ok\xE3\x81</label></annotation_label></annotation_labels>" +
                              annotations + "</data>"},
        {"overlong utf-8", "<data><annotation_labels><annotation_label><id>1</id><label>\xC0\xBC</label>"
                           "</annotation_label></annotation_labels>" +
                               annotations + "</data>"},
    };
    // Records every file or URL the XML library tries to open during the cases.
    XmlFetchSpy spy;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Captured so that any diagnostic the parser prints on rejection fails the case.
        testing::internal::CaptureStderr();
        EXPECT_EQ(openAnnotationinfo(dir.Write("annotation_x.xml", c.bytes)), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // The streamed message is built only when the expectation fails, so front() is never
        // called on an empty list.
        EXPECT_TRUE(spy.Opened().empty()) << spy.Opened().front();
    }

    // An XInclude among the labels is an unknown element: the file reads with its own labels only.
    ASSERT_EQ(openAnnotationinfo(
                  dir.Write("xi.xml", "<data xmlns:xi=\"http://www.w3.org/2001/XInclude\">"
                                      "<annotation_labels><xi:include href=\"" +
                                          secret + "\"/>" + goodLabels.substr(19) + annotations + "</data>")),
              1);
    // The file above takes goodLabels from character 19 on, which drops the "<annotation_labels>"
    // opening tag already written before the include.
    EXPECT_EQ(G_annolabel_info, (std::vector<annolabel_info>{{1, "own"}}));
    EXPECT_TRUE(spy.Opened().empty());
}

// A corrupt file with 100,000 attributes on one element used to hold the load up for minutes.
TEST_F(AnnotationReader, AnAttributeFloodYieldsNoAnnotations)
{
    TempDir dir;
    struct Case {
        int attributes;
        int count;
    };
    // Per the check below, count also equals the label table size: 100,000 attributes fail the
    // file, while 1,000 or none give one label and one annotation.
    const Case cases[] = {{100000, 0}, {1000, 1}, {0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        const std::string path = dir.Path("annotation_flood.xml");
        ASSERT_TRUE(test_support::WriteAttributeFloodFile(path, c.attributes));
        EXPECT_EQ(openAnnotationinfo(path), c.count);
        EXPECT_EQ(G_annolabel_info.size(), size_t(c.count));
    }
}

// ---- the binding ------------------------------------------------------------------------------

TEST(AnnotationBinding, InterfaceIdentifiers)
{
    // Supports compares against these identifiers, so their string forms are pinned here.
    EXPECT_EQ(GUIDToString(IID_IXMLdata), "{5A71DB96-2709-4279-80C1-1DC0F79A9709}");
    EXPECT_EQ(GUIDToString(IID_IXMLdata_annotation_labels), "{BE0740B0-8930-4901-B230-E5C40482B6FD}");
    EXPECT_EQ(GUIDToString(IID_IXMLdata_annotations), "{1A4D2549-64BD-4D91-BB2B-237DD0026D25}");
    EXPECT_EQ(GUIDToString(IID_IXMLdata_annotation_labels_annotation_label), "{A33EB7F3-990C-4B7F-824F-E03298D17D61}");
    EXPECT_EQ(GUIDToString(IID_IXMLdata_annotations_annotation), "{4449793D-BF6C-49D8-BCA6-48C1689583D2}");
}

// Calls go through the concrete class when kClass is set, else through the interface.
template <bool kClass, class C, class I>
auto Via(const std::shared_ptr<I>& p)
{
    if constexpr (kClass) {
        // Yields null if the object is not of class C; the failure is recorded and the null
        // pointer is returned.
        auto c = std::dynamic_pointer_cast<C>(p);
        EXPECT_TRUE(c);
        return c;
    } else {
        // Returned unchanged, so the same calls go through the interface type.
        return p;
    }
}

// Runs one build-and-read sequence, either through the interfaces or through the concrete classes.
template <bool kClass>
void BuildAndReadBack()
{
    // Newdata creates a new document whose root element is "data".
    auto data = Via<kClass, TXMLdata>(Newdata());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->NodeName(), "data");
    EXPECT_EQ(data->OwnerDocument()->Version(), "1.0");
    EXPECT_TRUE(data->Supports(IID_IXMLdata));
    // Supports answers only for the node's own interface identifier.
    EXPECT_FALSE(data->Supports(IID_IXMLdata_annotations));
    // String getters read a missing child as an empty string.
    EXPECT_EQ(data->Get_xsd_version(), "");  // missing children read as empty
    data->Set_xsd_version("2.0.0");
    data->Set_account_id("acc-1");
    data->Set_start_datetime("2021-12-01T10:00:00+09:00");
    EXPECT_EQ(data->Get_xsd_version(), "2.0.0");
    EXPECT_EQ(data->Get_account_id(), "acc-1");
    EXPECT_EQ(data->Get_start_datetime(), "2021-12-01T10:00:00+09:00");

    auto labels = Via<kClass, TXMLdata_annotation_labels>(data->Get_annotation_labels());
    ASSERT_TRUE(labels);
    EXPECT_TRUE(labels->Supports(IID_IXMLdata_annotation_labels));
    EXPECT_TRUE(labels->Supports(IXMLNodeCollection::IID));
    EXPECT_EQ(labels->Count(), 0);
    // Add appends, and Insert(0) then puts its item in front, so the order becomes first, second.
    auto second = Via<kClass, TXMLdata_annotation_labels_annotation_label>(labels->Add());
    second->Set_id(2);
    second->Set_label("\xE7\xB5\x82\xE4\xBA\x86");
    auto first = Via<kClass, TXMLdata_annotation_labels_annotation_label>(labels->Insert(0));
    first->Set_id(1);
    first->Set_label("start");
    EXPECT_TRUE(first->Supports(IID_IXMLdata_annotation_labels_annotation_label));
    // Outside 0 .. Count an insert raises and adds nothing; a negative index is no append.
    auto empty = Via<kClass, TXMLdata_annotations>(data->Get_annotations());
    // Negative indices throw for both lists instead of being treated as an append.
    for (int bad : {-1, -2, INT32_MIN}) {
        EXPECT_THROW(labels->Insert(bad), EListError) << bad;
        EXPECT_THROW(empty->Insert(bad), EListError) << bad;
    }
    // Valid insert indices are 0 to Count; with two labels, 3 is out of range.
    EXPECT_THROW(labels->Insert(3), EListError);
    // The annotations list is still empty, so only index 0 is valid.
    EXPECT_THROW(empty->Insert(1), EListError);
    EXPECT_EQ(empty->Count(), 0);
    // Getting index 2 with Count 2 throws.
    EXPECT_THROW(labels->Get_annotation_label(2), EListError);
    ASSERT_EQ(labels->Count(), 2);
    auto l0 = Via<kClass, TXMLdata_annotation_labels_annotation_label>(labels->Get_annotation_label(0));
    auto l1 = Via<kClass, TXMLdata_annotation_labels_annotation_label>(labels->Get_annotation_label(1));
    EXPECT_EQ(l0->Get_id(), 1);
    EXPECT_EQ(l0->Get_label(), "start");
    EXPECT_EQ(l1->Get_id(), 2);
    EXPECT_EQ(l1->Get_label(), "\xE7\xB5\x82\xE4\xBA\x86");

    auto annotations = Via<kClass, TXMLdata_annotations>(data->Get_annotations());
    ASSERT_TRUE(annotations);
    EXPECT_TRUE(annotations->Supports(IID_IXMLdata_annotations));
    auto last = Via<kClass, TXMLdata_annotations_annotation>(annotations->Add());
    // The largest int32 value must round-trip unchanged.
    last->Set_position(2147483647);
    last->Set_id(2);
    auto head = Via<kClass, TXMLdata_annotations_annotation>(annotations->Insert(0));
    // Unlike the string getters, an integer getter throws on an empty child, because empty text
    // does not convert.
    EXPECT_THROW(head->Get_position(), EConvertError);  // a new item has no values yet
    head->Set_position(-5);
    head->Set_id(1);
    EXPECT_TRUE(head->Supports(IID_IXMLdata_annotations_annotation));
    ASSERT_EQ(annotations->Count(), 2);
    auto a0 = Via<kClass, TXMLdata_annotations_annotation>(annotations->Get_annotation(0));
    auto a1 = Via<kClass, TXMLdata_annotations_annotation>(annotations->Get_annotation(1));
    EXPECT_EQ(a0->Get_position(), -5);
    EXPECT_EQ(a0->Get_id(), 1);
    EXPECT_EQ(a1->Get_position(), 2147483647);
    EXPECT_EQ(a1->Get_id(), 2);

    // Deletes the head, leaving the item at position 2147483647.
    annotations->Delete(0);
    EXPECT_EQ(annotations->Count(), 1);
    // Remove returns the index the removed item had.
    EXPECT_EQ(annotations->Remove(annotations->Get_annotation(0)), 0);
    labels->Clear();
    EXPECT_EQ(labels->Count(), 0);
}

// Same sequence, with every call made through the interface pointers.
TEST(AnnotationBinding, EveryOperationThroughTheInterface) { BuildAndReadBack<false>(); }
// Same sequence, with every call made through the concrete classes.
TEST(AnnotationBinding, EveryOperationThroughTheClass) { BuildAndReadBack<true>(); }

TEST(AnnotationBinding, LoadedDocuments)
{
    const std::string order = kData + "/anno_order.xml";
    auto doc = TXMLDocument::Create();
    doc->LoadFromFile(order);
    // Both overloads must return the same root object for one document.
    auto viaObject = Getdata(*doc);
    auto viaInterface = Getdata(std::shared_ptr<IXMLDocument>(doc));
    ASSERT_TRUE(viaObject);
    EXPECT_EQ(viaObject, viaInterface);
    EXPECT_EQ(viaObject->Get_xsd_version(), "2.0.0");
    EXPECT_EQ(viaObject->Get_account_id(), "acc-001");
    EXPECT_EQ(viaObject->Get_start_datetime(), "2021-12-01T10:00:00+09:00");

    // Set operations change the parsed texts in memory.
    auto label = viaObject->Get_annotation_labels()->Get_annotation_label(1);
    label->Set_label("changed");
    label->Set_id(-7);
    EXPECT_EQ(label->Get_label(), "changed");
    EXPECT_EQ(label->Get_id(), -7);
    auto ann = viaObject->Get_annotations()->Get_annotation(0);
    ann->Set_position(0);
    EXPECT_EQ(ann->Get_position(), 0);
    ann->Set_position(123);
    EXPECT_EQ(ann->Get_position(), 123);

    // A wrong root yields null without throwing, while a missing file throws EXMLDocError.
    EXPECT_FALSE(Loaddata(kData + "/anno_wrong_root.xml"));
    EXPECT_THROW(Loaddata(kData + "/no_such_annotation.xml"), EXMLDocError);
    // A null document gives a null root.
    EXPECT_FALSE(Getdata(std::shared_ptr<IXMLDocument>()));
}

// ---- a large file -----------------------------------------------------------------------------

TEST_F(AnnotationReader, LargeFileReadsEveryAnnotation)
{
    TempDir dir;
    const std::string path = dir.Path("annotation_large.xml");
    // Annotation i has position i*7 and id i%50+1, labelled "label" plus that id; for i = 123 that
    // is position 861 and id 24, labelled "label 24".
    constexpr int kCount = 500000, kLabels = 50;
    ASSERT_TRUE(WriteLargeAnnotationFile(path, kCount, kLabels));
    // Makes sure the file really is large, more than 45 MB.
    EXPECT_GT(fs::file_size(path), 45u * 1000 * 1000);

    ASSERT_EQ(openAnnotationinfo(path), kCount);
    ASSERT_EQ(G_annolabel_info.size(), size_t(kLabels));
    // Counts mismatches instead of asserting per index, so a failure does not print half a million
    // messages.
    int bad = 0;
    anno_pos_info info;
    for (int i = 0; i < kCount; ++i) {
        if (!get_Annotationinfo(&info, i) || info.position != i * 7 || info.id != i % kLabels + 1 ||
            info.label != "label " + std::to_string(i % kLabels + 1))
            ++bad;
    }
    EXPECT_EQ(bad, 0);
    closeAnnotationinfo();
}

TEST_F(AnnotationReader, ManyChildrenBeforeTheAnnotationsCostNothingPerIndex)
{
    // Every index looks "annotations" up in the root again: walking the root's children each time
    // makes these files take many minutes instead of well under a second.
    constexpr int kJunk = 300000, kCount = 300000;
    struct Case {
        const char* name;
        const char* junk;
    };
    // Three kinds of sibling placed before "annotations" in the root.
    const Case cases[] = {{"comments", "<!---->"}, {"elements", "<x/>"}, {"processing instructions", "<?p?>"}};
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path("annotation_junk.xml");
        // Written as a stream so the file never has to be built in memory.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs("<data><annotation_labels><annotation_label><id>1</id><label>a</label></annotation_label>"
                   "</annotation_labels>",
                   f);
        // 300,000 junk siblings precede the annotations element.
        for (int i = 0; i < kJunk; ++i) std::fputs(c.junk, f);
        std::fputs("<annotations>", f);
        // Each position equals its index, and every id is 1, so every label is "a".
        for (int i = 0; i < kCount; ++i)
            std::fprintf(f, "<annotation><id>1</id><position>%d</position></annotation>", i);
        std::fputs("</annotations></data>", f);
        std::fclose(f);

        // The count ignores the junk and counts only annotation elements.
        ASSERT_EQ(openAnnotationinfo(path), kCount);
        int bad = 0;
        anno_pos_info info;
        for (int i = 0; i < kCount; ++i)
            if (!get_Annotationinfo(&info, i) || info.position != i || info.label != "a")
                ++bad;
        EXPECT_EQ(bad, 0);
    }
}

}  // namespace
