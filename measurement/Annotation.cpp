/*
 * Loads an annotation document, copies its label table into G_annolabel_info and answers per-index
 * questions about its annotations by reading the held document again on each call.
 * openAnnotationinfo comes first: it empties the table and its index, replaces G_xmldata only when
 * a load succeeds, and rebuilds the index one label at a time through AppendLabel.
 * get_Annotationinfo then resolves each annotation's id through FindLabel, which uses the index
 * only while the table's size still matches the size recorded when the index was last updated.
 */
#include "measurement/Annotation.h"

#include <unordered_map>

std::vector<annolabel_info> G_annolabel_info;
std::shared_ptr<IXMLdata> G_xmldata;

namespace {
// Label id -> place of its first entry in G_annolabel_info, so that resolving a label costs the
// same for every annotation however large the table is. Valid for labelIndexSize entries.
std::unordered_map<int32_t, size_t> labelIndex;
size_t labelIndexSize = 0;

void AppendLabel(int32_t id, std::string text)
{
    G_annolabel_info.push_back({id, std::move(text)});
    // emplace keeps an existing entry, so a repeated id stays mapped to its first position, which
    // matches the first-label rule of anno_pos_info.
    labelIndex.emplace(id, G_annolabel_info.size() - 1);
    labelIndexSize = G_annolabel_info.size();
}

const annolabel_info* FindLabel(int32_t id)
{
    // If G_annolabel_info has changed size since the last AppendLabel, the index is not used and
    // the linear scan below finds the first matching entry instead.
    if (labelIndexSize == G_annolabel_info.size()) {
        auto it = labelIndex.find(id);
        if (it == labelIndex.end())
            return nullptr;
        // An index entry that is out of range, or that points at an entry with another id, is not
        // used either; the scan then decides.
        if (it->second < G_annolabel_info.size() && G_annolabel_info[it->second].id == id)
            return &G_annolabel_info[it->second];
    }
    for (const auto& l : G_annolabel_info)
        if (l.id == id)
            return &l;
    return nullptr;
}
}  // namespace

int openAnnotationinfo(const std::string& path)
{
    G_annolabel_info.clear();
    labelIndex.clear();
    labelIndexSize = 0;
    try {
        // A load failure leaves the previously held document in place.
        std::shared_ptr<IXMLdata> root = Loaddata(path);
        G_xmldata = std::move(root);
        if (!G_xmldata)
            return 0;

        auto labels = G_xmldata->Get_annotation_labels();
        const int labelCount = labels->Count();
        for (int i = 0; i < labelCount; ++i) {
            auto label = labels->Get_annotation_label(i);
            int32_t id = label->Get_id();
            AppendLabel(id, label->Get_label());
        }
        return G_xmldata->Get_annotations()->Count();
    } catch (...) {
        return 0;
    }
}

bool get_Annotationinfo(anno_pos_info* out, int index)
{
    if (!out)
        return false;
    // The outputs are reset first, so every false return leaves zeros and an empty label.
    out->position = 0;
    out->id = 0;
    out->label.clear();
    try {
        if (!G_xmldata)
            return false;
        auto annotation = G_xmldata->Get_annotations()->Get_annotation(index);
        out->position = annotation->Get_position();
        out->id = annotation->Get_id();
        if (const annolabel_info* l = FindLabel(out->id))
            out->label = l->label;
        return true;
    } catch (...) {
        return false;
    }
}

void closeAnnotationinfo() {}
