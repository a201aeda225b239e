#pragma once
// A large annotation file for the reader's tests and benchmark.
#include <cstdio>
#include <string>

namespace test_support {

// About 100 bytes per annotation: indented, CR LF line ends, as a file made on Windows. Annotation i
// has label i % labels + 1 ("label <id>") and position i * 7. False when the file cannot be written.
inline bool WriteLargeAnnotationFile(const std::string& path, int annotations, int labels)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fprintf(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<data>\r\n  <xsd_version>2.0.0</xsd_version>\r\n"
                    "  <annotation_labels>\r\n");
    for (int l = 1; l <= labels; ++l)
        std::fprintf(f,
                     "    <annotation_label>\r\n        <id>%d</id>\r\n"
                     "        <label>label %d</label>\r\n    </annotation_label>\r\n",
                     l, l);
    std::fprintf(f, "  </annotation_labels>\r\n  <annotations>\r\n");
    for (int i = 0; i < annotations; ++i)
        std::fprintf(f,
                     "    <annotation>\r\n        <id>%d</id>\r\n        <position>%d</position>\r\n"
                     "    </annotation>\r\n",
                     i % labels + 1, i * 7);
    std::fprintf(f, "  </annotations>\r\n</data>\r\n");
    return std::fclose(f) == 0;
}

// An annotation file of one label and one annotation whose "annotation_labels" element carries
// `attributes` attributes a0="" a1="" ... (a corrupt file: 100,000 of them make about 1 MB), written
// `copies` times over as further elements inside "data". False when the file cannot be written.
inline bool WriteAttributeFloodFile(const std::string& path, int attributes, int copies = 1)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::string tag = "<annotation_labels";
    for (int i = 0; i < attributes; ++i) tag += " a" + std::to_string(i) + "=\"\"";
    tag += ">";
    std::fprintf(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<data>\r\n");
    for (int c = 0; c < copies; ++c)
        std::fprintf(f, "%s<annotation_label><id>1</id><label>one</label></annotation_label></annotation_labels>\r\n",
                     tag.c_str());
    std::fprintf(f, "<annotations><annotation><id>1</id><position>5</position></annotation></annotations>\r\n"
                    "</data>\r\n");
    return std::fclose(f) == 0;
}

}  // namespace test_support
