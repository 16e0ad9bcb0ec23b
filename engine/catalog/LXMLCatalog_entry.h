// One entry of the XML catalog, read from and written to its element of the catalog file.
#pragma once

#include <cstdint>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

class LXMLCatalog_entry {
public:
    virtual ~LXMLCatalog_entry() = default;
    // The kind of entry: 0 for a namespace-to-schema entry.
    virtual std::int32_t GetType() const = 0;
    virtual bool Read(const xercesc::DOMElement* element) = 0;
    // The new element (not yet appended), or null without a document.
    virtual xercesc::DOMElement* Write(xercesc::DOMDocument* document) const = 0;
};
