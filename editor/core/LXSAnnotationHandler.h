// Reads the documentation text out of a schema annotation replayed as SAX events: the text of
// each documentation element, its chunks joined (the parser splits text at references such as
// "&amp;"), trimmed; the last documentation element with text wins.
#pragma once

#include <string>

#include <xercesc/sax2/DefaultHandler.hpp>

struct LSchemaItemInfo;

class LXSAnnotationHandler : public xercesc::DefaultHandler {
public:
    // target (not owned) receives the documentation.
    explicit LXSAnnotationHandler(LSchemaItemInfo* target) : m_target(target) {}

    void startElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname,
                      const xercesc::Attributes& attributes) override;
    void characters(const XMLCh* const chars, const XMLSize_t length) override;
    void endElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname) override;

private:
    LSchemaItemInfo* m_target;
    std::u16string m_text;
    int m_documentationDepth = 0; // > 0 inside a documentation element
};
