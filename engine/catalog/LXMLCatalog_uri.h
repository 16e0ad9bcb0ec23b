// A catalog entry mapping a target namespace to a schema location (a path, a relative path or
// a URL): <uri name="namespace" uri="location"/>.
#pragma once

#include <string>

#include "engine/catalog/LXMLCatalog_entry.h"

class LXMLCatalog_uri : public LXMLCatalog_entry {
public:
    LXMLCatalog_uri() = default;
    LXMLCatalog_uri(std::u16string name, std::u16string uri)
        : m_name(std::move(name)), m_uri(std::move(uri)) {}

    std::int32_t GetType() const override { return 0; }
    // Missing attributes give empty texts.
    bool Read(const xercesc::DOMElement* element) override;
    xercesc::DOMElement* Write(xercesc::DOMDocument* document) const override;

    std::u16string m_name; // the target namespace
    std::u16string m_uri;  // the schema location
};
