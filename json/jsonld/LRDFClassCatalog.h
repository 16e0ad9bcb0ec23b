// The class vocabularies that the editor offers as "@type" and "@id" completions in JSON-LD
// documents. The application holds one catalog; each vocabulary file gives one entry.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "json/jsonld/LRDFClassCatalogEntry.h"

class LRDFClassCatalog {
public:
    LRDFClassCatalog() = default;
    virtual ~LRDFClassCatalog() = default;
    LRDFClassCatalog(const LRDFClassCatalog&) = delete;
    LRDFClassCatalog& operator=(const LRDFClassCatalog&) = delete;

    // Parses a vocabulary (strict numbers) and appends its entry, which the catalog keeps.
    // Null for a null text or a text that does not parse.
    LRDFClassCatalogEntry* AddFromJSON(std::u16string_view text);

    const std::vector<std::unique_ptr<LRDFClassCatalogEntry>>& GetEntries() const { return m_entries; }

private:
    std::vector<std::unique_ptr<LRDFClassCatalogEntry>> m_entries;
};
