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
    if (!f) return false;
    std::fprintf(f, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<data>\r\n  <xsd_version>2.0.0</xsd_version>\r\n"
                    "  <annotation_labels>\r\n");
    for (int l = 1; l <= labels; ++l)
        std::fprintf(f, "    <annotation_label>\r\n        <id>%d</id>\r\n"
                        "        <label>label %d</label>\r\n    </annotation_label>\r\n", l, l);
    std::fprintf(f, "  </annotation_labels>\r\n  <annotations>\r\n");
    for (int i = 0; i < annotations; ++i)
        std::fprintf(f, "    <annotation>\r\n        <id>%d</id>\r\n        <position>%d</position>\r\n"
                        "    </annotation>\r\n", i % labels + 1, i * 7);
    std::fprintf(f, "  </annotations>\r\n</data>\r\n");
    return std::fclose(f) == 0;
}

}  // namespace test_support
