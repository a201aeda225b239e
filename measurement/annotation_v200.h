/*
 * Declares an interface and an implementing class for each element of the annotation file, plus
 * the functions that bind a document's root to them. Each interface derives from the platform node
 * or node collection interface and carries its own identifier constant; each class derives from
 * the matching platform class and from its interface. The root view hands out the two collection
 * views, and each collection hands out item views. The implementation pairs each class with its
 * interface through Supports and with its child tags through AfterConstruction.
 */
#pragma once
// Typed binding of the annotation file (root "data", label table "annotation_labels", annotation
// list "annotations"). Each class is a view over one element of a loaded document; the accessors
// look their child element up anew on every call. Texts are UTF-8.
// The collections: Get_...(index) raises EListError outside 0 .. Count - 1; Add appends a new item;
// Insert(index) inserts one that becomes item index, and raises EListError outside 0 .. Count.
#include <memory>
#include <string>

#include "platform/core/xmldoc.h"

// Compile-time identifiers, one per interface; each interface's IID equals its constant, and the
// two item constants are also passed to SetItemInterface by the collection classes.
inline constexpr TGUID IID_IXMLdata = StringToGUID("{5A71DB96-2709-4279-80C1-1DC0F79A9709}");
inline constexpr TGUID IID_IXMLdata_annotation_labels = StringToGUID("{BE0740B0-8930-4901-B230-E5C40482B6FD}");
inline constexpr TGUID IID_IXMLdata_annotations = StringToGUID("{1A4D2549-64BD-4D91-BB2B-237DD0026D25}");
inline constexpr TGUID IID_IXMLdata_annotation_labels_annotation_label = StringToGUID(
    "{A33EB7F3-990C-4B7F-824F-E03298D17D61}");
inline constexpr TGUID IID_IXMLdata_annotations_annotation = StringToGUID("{4449793D-BF6C-49D8-BCA6-48C1689583D2}");

// Forward declarations, so IXMLdata and the collection interfaces can name the child and item
// interfaces in their return types before those are defined.
class IXMLdata_annotation_labels;
class IXMLdata_annotations;
class IXMLdata_annotation_labels_annotation_label;
class IXMLdata_annotations_annotation;

// ---- interfaces -------------------------------------------------------------------------------

class IXMLdata : public virtual IXMLNode {
public:
    // Supports in the implementing class checks a requested identifier against this value.
    static constexpr TGUID IID = IID_IXMLdata;
    virtual std::string Get_xsd_version() = 0;
    virtual std::string Get_account_id() = 0;
    virtual std::string Get_start_datetime() = 0;
    // Both collection getters give shared pointers to views over child elements of the same
    // document.
    virtual std::shared_ptr<IXMLdata_annotation_labels> Get_annotation_labels() = 0;
    virtual std::shared_ptr<IXMLdata_annotations> Get_annotations() = 0;
    virtual void Set_xsd_version(const std::string& value) = 0;
    virtual void Set_account_id(const std::string& value) = 0;
    virtual void Set_start_datetime(const std::string& value) = 0;
};

class IXMLdata_annotation_labels : public virtual IXMLNodeCollection {
public:
    static constexpr TGUID IID = IID_IXMLdata_annotation_labels;
    virtual std::shared_ptr<IXMLdata_annotation_labels_annotation_label> Get_annotation_label(int index) = 0;
    // Add and Insert hand back the new item's view, ready for its setters.
    virtual std::shared_ptr<IXMLdata_annotation_labels_annotation_label> Add() = 0;
    virtual std::shared_ptr<IXMLdata_annotation_labels_annotation_label> Insert(int index) = 0;
};

class IXMLdata_annotations : public virtual IXMLNodeCollection {
public:
    static constexpr TGUID IID = IID_IXMLdata_annotations;
    virtual std::shared_ptr<IXMLdata_annotations_annotation> Get_annotation(int index) = 0;
    virtual std::shared_ptr<IXMLdata_annotations_annotation> Add() = 0;
    virtual std::shared_ptr<IXMLdata_annotations_annotation> Insert(int index) = 0;
};

class IXMLdata_annotation_labels_annotation_label : public virtual IXMLNode {
public:
    static constexpr TGUID IID = IID_IXMLdata_annotation_labels_annotation_label;
    // Ids are plain ints here; they are written and read as decimal child text.
    virtual int Get_id() = 0;
    virtual std::string Get_label() = 0;
    virtual void Set_id(int value) = 0;
    virtual void Set_label(const std::string& value) = 0;
};

class IXMLdata_annotations_annotation : public virtual IXMLNode {
public:
    static constexpr TGUID IID = IID_IXMLdata_annotations_annotation;
    virtual int Get_id() = 0;
    // Position is read and written the same way as the id.
    virtual int Get_position() = 0;
    virtual void Set_id(int value) = 0;
    virtual void Set_position(int value) = 0;
};

// ---- classes ----------------------------------------------------------------------------------

class TXMLdata : public TXMLNode, public virtual IXMLdata {
public:
    // Registers the two collection child classes, then runs the base construction step.
    void AfterConstruction() override;
    bool Supports(const TGUID& iid) override;
    std::string Get_xsd_version() override;
    std::string Get_account_id() override;
    std::string Get_start_datetime() override;
    std::shared_ptr<IXMLdata_annotation_labels> Get_annotation_labels() override;
    std::shared_ptr<IXMLdata_annotations> Get_annotations() override;
    void Set_xsd_version(const std::string& value) override;
    void Set_account_id(const std::string& value) override;
    void Set_start_datetime(const std::string& value) override;
};

class TXMLdata_annotation_labels : public TXMLNodeCollection, public virtual IXMLdata_annotation_labels {
public:
    // Registers the item class and sets the item tag and interface before the base collection step
    // runs.
    void AfterConstruction() override;
    bool Supports(const TGUID& iid) override;
    std::shared_ptr<IXMLdata_annotation_labels_annotation_label> Get_annotation_label(int index) override;
    std::shared_ptr<IXMLdata_annotation_labels_annotation_label> Add() override;
    std::shared_ptr<IXMLdata_annotation_labels_annotation_label> Insert(int index) override;
};

class TXMLdata_annotations : public TXMLNodeCollection, public virtual IXMLdata_annotations {
public:
    void AfterConstruction() override;
    bool Supports(const TGUID& iid) override;
    std::shared_ptr<IXMLdata_annotations_annotation> Get_annotation(int index) override;
    std::shared_ptr<IXMLdata_annotations_annotation> Add() override;
    std::shared_ptr<IXMLdata_annotations_annotation> Insert(int index) override;
};

// Item classes have no AfterConstruction override: they register no child classes, since their
// children are plain values.
class TXMLdata_annotation_labels_annotation_label
    : public TXMLNode,
      public virtual IXMLdata_annotation_labels_annotation_label {
public:
    bool Supports(const TGUID& iid) override;
    int Get_id() override;
    std::string Get_label() override;
    void Set_id(int value) override;
    void Set_label(const std::string& value) override;
};

class TXMLdata_annotations_annotation : public TXMLNode, public virtual IXMLdata_annotations_annotation {
public:
    bool Supports(const TGUID& iid) override;
    int Get_id() override;
    int Get_position() override;
    void Set_id(int value) override;
    void Set_position(int value) override;
};

// ---- binding operations -----------------------------------------------------------------------

// The root bound as TXMLdata; empty when the root element is not "data".
std::shared_ptr<IXMLdata> Getdata(const std::shared_ptr<IXMLDocument>& doc);
// Wraps the reference as a shared pointer through shared_from_this and defers to the overload
// above.
std::shared_ptr<IXMLdata> Getdata(TXMLDocument& doc);
// Loads the file (EXMLDocError passed on) and binds its root as Getdata does.
std::shared_ptr<IXMLdata> Loaddata(const std::string& fileName);
// A new empty XML 1.0 document with the root element "data".
std::shared_ptr<IXMLdata> Newdata();
