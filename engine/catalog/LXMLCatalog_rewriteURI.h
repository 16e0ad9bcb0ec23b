// A catalog entry that maps every address starting with a prefix to another prefix, as OASIS XML
// Catalogs write it: <rewriteURI uriStartString="https://host/schemas/" rewritePrefix="/local/"/>.
#pragma once

#include <string>

#include "engine/catalog/LXMLCatalog_entry.h"

class LXMLCatalog_rewriteURI : public LXMLCatalog_entry {
public:
    std::int32_t GetType() const override { return 1; }
    // Missing attributes give empty texts.
    bool Read(const xercesc::DOMElement* element) override;
    xercesc::DOMElement* Write(xercesc::DOMDocument* document) const override;

    std::u16string m_uriStart;
    std::u16string m_rewritePrefix;
};
