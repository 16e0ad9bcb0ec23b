/*
 * Parses a vocabulary text into a tree and hands that tree to a new entry, which collects its
 * classes; the catalog owns the entry.
 */
#include "json/jsonld/LRDFClassCatalog.h"

#include "json/convert/JSONToTree.h"

LRDFClassCatalogEntry* LRDFClassCatalog::AddFromJSON(std::u16string_view text) {
    if (text.data() == nullptr) {
        return nullptr;
    }
    bool ok = false;
    std::unique_ptr<LJSONNodeDoc> tree = ParseJSONToTree(text, true, ok);
    // The tree may be non-null with ok false; such a text is rejected as well.
    if (tree == nullptr || !ok) {
        return nullptr;
    }
    auto entry = std::make_unique<LRDFClassCatalogEntry>();
    entry->SetTree(std::move(tree));
    m_entries.push_back(std::move(entry));
    return m_entries.back().get();
}
