#pragma once
// Reader of a log's companion annotation file: a label table and a list of labelled sample
// positions. Nothing is shown to the user; every failure becomes a count of 0 or a false result.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "measurement/annotation_v200.h"

// One annotation: 0-based data-row index, label id, and the text of the first label with that id
// (empty when no label has it). UTF-8.
struct anno_pos_info {
    int32_t position = 0;
    int32_t id = 0;
    std::string label;
    friend bool operator==(const anno_pos_info&, const anno_pos_info&) = default;
};

// One entry of the label table. UTF-8.
struct annolabel_info {
    int32_t id = 0;
    std::string label;
    friend bool operator==(const annolabel_info&, const annolabel_info&) = default;
};

// Loads the annotation file, caches its labels and gives the number of annotations; 0 when the
// file has none or cannot be read (missing, not well-formed, root not "data", a bad label).
int openAnnotationinfo(const std::string& path);
// Fills *out from the index-th annotation of the last opened file; false when it cannot be read.
bool get_Annotationinfo(anno_pos_info* out, int index);
// Nothing to do: the document stays held until the next open replaces it.
void closeAnnotationinfo();

// The reader's state, written only by the reader: the label table of the last opened file in
// document order, and the root of the last document that loaded.
extern std::vector<annolabel_info> G_annolabel_info;
extern std::shared_ptr<IXMLdata> G_xmldata;
