/*
 * Implements the typed view classes on top of the platform XML node and node collection classes.
 * The root and both collections register, in AfterConstruction, the class made for each child tag;
 * the getters then look children up by tag and cast them to the typed interfaces, and the setters
 * write child text. Supports answers for the class's own interface and hands any other identifier
 * to its base. Getdata and its wrappers bind a document's root to TXMLdata, the view from which
 * the rest is reached.
 */
#include "measurement/annotation_v200.h"

#include <string>

namespace {
// The one namespace value given to every child registration and to the root binding, so all of
// them agree.
const std::string kTargetNamespace;
}

// ---- TXMLdata ---------------------------------------------------------------------------------

void TXMLdata::AfterConstruction()
{
    // Registers the class made for each child tag, so the children that Get_annotation_labels and
    // Get_annotations look up can be cast to the typed collection interfaces; the base step runs
    // only after both registrations.
    RegisterChildNode("annotation_labels", ClassOf<TXMLdata_annotation_labels>(), kTargetNamespace);
    RegisterChildNode("annotations", ClassOf<TXMLdata_annotations>(), kTargetNamespace);
    TXMLNode::AfterConstruction();
}

// Matches this class's own identifier first; any other identifier is answered by TXMLNode, so the
// node still reports the generic interfaces.
bool TXMLdata::Supports(const TGUID& iid) { return iid == IXMLdata::IID || TXMLNode::Supports(iid); }

std::string TXMLdata::Get_xsd_version() { return ChildText("xsd_version"); }
std::string TXMLdata::Get_account_id() { return ChildText("account_id"); }
std::string TXMLdata::Get_start_datetime() { return ChildText("start_datetime"); }

std::shared_ptr<IXMLdata_annotation_labels> TXMLdata::Get_annotation_labels()
{
    return ChildAs<IXMLdata_annotation_labels>("annotation_labels");
}

std::shared_ptr<IXMLdata_annotations> TXMLdata::Get_annotations()
{
    return ChildAs<IXMLdata_annotations>("annotations");
}

void TXMLdata::Set_xsd_version(const std::string& value) { SetChildValue("xsd_version", value); }
void TXMLdata::Set_account_id(const std::string& value) { SetChildValue("account_id", value); }
void TXMLdata::Set_start_datetime(const std::string& value) { SetChildValue("start_datetime", value); }

// ---- TXMLdata_annotation_labels ---------------------------------------------------------------

void TXMLdata_annotation_labels::AfterConstruction()
{
    RegisterChildNode("annotation_label", ClassOf<TXMLdata_annotation_labels_annotation_label>(), kTargetNamespace);
    // The item tag and interface tell AddItem and InsertItem which element to create and which
    // interface identifier its items carry; Add and Insert below rely on both.
    SetItemTag("annotation_label");
    SetItemInterface(IID_IXMLdata_annotation_labels_annotation_label);
    TXMLNodeCollection::AfterConstruction();
}

bool TXMLdata_annotation_labels::Supports(const TGUID& iid)
{
    return iid == IXMLdata_annotation_labels::IID || TXMLNodeCollection::Supports(iid);
}

std::shared_ptr<IXMLdata_annotation_labels_annotation_label> TXMLdata_annotation_labels::Get_annotation_label(int index)
{
    // Nodes(index) gives the generic item node; As turns it into the label interface, which the
    // registration above makes available.
    return As<IXMLdata_annotation_labels_annotation_label>(Nodes(index));
}

std::shared_ptr<IXMLdata_annotation_labels_annotation_label> TXMLdata_annotation_labels::Add()
{
    return As<IXMLdata_annotation_labels_annotation_label>(AddItem());
}

std::shared_ptr<IXMLdata_annotation_labels_annotation_label> TXMLdata_annotation_labels::Insert(int index)
{
    return As<IXMLdata_annotation_labels_annotation_label>(InsertItem(index));
}

// ---- TXMLdata_annotations ---------------------------------------------------------------------

void TXMLdata_annotations::AfterConstruction()
{
    RegisterChildNode("annotation", ClassOf<TXMLdata_annotations_annotation>(), kTargetNamespace);
    SetItemTag("annotation");
    SetItemInterface(IID_IXMLdata_annotations_annotation);
    TXMLNodeCollection::AfterConstruction();
}

bool TXMLdata_annotations::Supports(const TGUID& iid)
{
    return iid == IXMLdata_annotations::IID || TXMLNodeCollection::Supports(iid);
}

std::shared_ptr<IXMLdata_annotations_annotation> TXMLdata_annotations::Get_annotation(int index)
{
    return As<IXMLdata_annotations_annotation>(Nodes(index));
}

std::shared_ptr<IXMLdata_annotations_annotation> TXMLdata_annotations::Add()
{
    return As<IXMLdata_annotations_annotation>(AddItem());
}

std::shared_ptr<IXMLdata_annotations_annotation> TXMLdata_annotations::Insert(int index)
{
    return As<IXMLdata_annotations_annotation>(InsertItem(index));
}

// ---- items ------------------------------------------------------------------------------------

bool TXMLdata_annotation_labels_annotation_label::Supports(const TGUID& iid)
{
    return iid == IXMLdata_annotation_labels_annotation_label::IID || TXMLNode::Supports(iid);
}

// The id is kept as child text: Set_id(42) writes "42" and Set_id(-7) writes "-7", and Get_id
// turns that text back into an int with XMLValueToInt.
int TXMLdata_annotation_labels_annotation_label::Get_id() { return XMLValueToInt(ChildValue("id")); }
std::string TXMLdata_annotation_labels_annotation_label::Get_label() { return ChildText("label"); }
void TXMLdata_annotation_labels_annotation_label::Set_id(int value) { SetChildValue("id", std::to_string(value)); }
void TXMLdata_annotation_labels_annotation_label::Set_label(const std::string& value) { SetChildValue("label", value); }

bool TXMLdata_annotations_annotation::Supports(const TGUID& iid)
{
    return iid == IXMLdata_annotations_annotation::IID || TXMLNode::Supports(iid);
}

int TXMLdata_annotations_annotation::Get_id() { return XMLValueToInt(ChildValue("id")); }
int TXMLdata_annotations_annotation::Get_position() { return XMLValueToInt(ChildValue("position")); }
void TXMLdata_annotations_annotation::Set_id(int value) { SetChildValue("id", std::to_string(value)); }
void TXMLdata_annotations_annotation::Set_position(int value) { SetChildValue("position", std::to_string(value)); }

// ---- binding operations -----------------------------------------------------------------------

std::shared_ptr<IXMLdata> Getdata(const std::shared_ptr<IXMLDocument>& doc)
{
    // A null document gives an empty result instead of a call through a null pointer.
    if (!doc)
        return nullptr;
    // dynamic_pointer_cast yields an empty pointer when the bound root is not an IXMLdata.
    return std::dynamic_pointer_cast<IXMLdata>(doc->GetDocBinding("data", ClassOf<TXMLdata>(), kTargetNamespace));
}

std::shared_ptr<IXMLdata> Getdata(TXMLDocument& doc)
{
    // shared_from_this borrows the document's existing shared ownership, so doc has to be held by
    // a shared_ptr already.
    return Getdata(std::static_pointer_cast<IXMLDocument>(doc.shared_from_this()));
}

std::shared_ptr<IXMLdata> Loaddata(const std::string& fileName) { return Getdata(LoadXMLDocument(fileName)); }

// The version text "1.0" goes to NewXMLDocument, and Getdata then binds the root of the new
// document.
std::shared_ptr<IXMLdata> Newdata() { return Getdata(NewXMLDocument("1.0")); }
