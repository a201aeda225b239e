/*
 * Installs libxml2 input callbacks that accept every URI, plus an external entity loader, for as
 * long as the spy lives; both append the requested name to one shared list and hand back no data.
 * The list is a namespace-level variable, so each new spy clears it, and Opened reads it from any
 * instance. The destructor restores the saved loader and pops the callbacks.
 */
#pragma once
// Records every resource libxml2 tries to open on its own (files, URLs, entities) while it lives,
// and lets none of them open.
#include <libxml/parser.h>
#include <libxml/xmlIO.h>

#include <string>
#include <vector>

namespace test_support {

namespace xml_fetch_spy_detail {
inline std::vector<std::string> opened;
inline int Match(const char* uri)
{
    // A null URI is stored as an empty string, so the list never holds a null pointer.
    opened.push_back(uri ? uri : "");
    return 1;
}
inline void* Open(const char*) { return nullptr; }
inline int Read(void*, char*, int) { return -1; }
inline int Close(void*) { return 0; }
inline xmlParserInputPtr EntityLoader(const char* url, const char*, xmlParserCtxtPtr)
{
    opened.push_back(url ? url : "(entity)");
    return nullptr;
}
}  // namespace xml_fetch_spy_detail

class XmlFetchSpy {
public:
    XmlFetchSpy()
    {
        namespace d = xml_fetch_spy_detail;
        xmlInitParser();
        d::opened.clear();
        xmlRegisterInputCallbacks(d::Match, d::Open, d::Read, d::Close);
        oldLoader_ = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(d::EntityLoader);
    }
    ~XmlFetchSpy()
    {
        xmlSetExternalEntityLoader(oldLoader_);
        xmlPopInputCallbacks();
    }
    XmlFetchSpy(const XmlFetchSpy&) = delete;
    XmlFetchSpy& operator=(const XmlFetchSpy&) = delete;

    const std::vector<std::string>& Opened() const { return xml_fetch_spy_detail::opened; }

private:
    xmlExternalEntityLoader oldLoader_ = nullptr;
};

}  // namespace test_support
