// One class vocabulary read from a JSON-LD class tree: the parsed document, the vocabulary's base
// URL and the classes by name, for the editor's "@type" and "@id" completions.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "json/tree/LJSONNode.h"

class LRDFClassCatalogEntry {
public:
    // Ordered by the UTF-16 code units of the names; the pointers point into the tree.
    using ClassMap = std::map<std::u16string, LJSONNode*>;

    LRDFClassCatalogEntry() = default;
    virtual ~LRDFClassCatalogEntry() = default;
    LRDFClassCatalogEntry(const LRDFClassCatalogEntry&) = delete;
    LRDFClassCatalogEntry& operator=(const LRDFClassCatalogEntry&) = delete;

    // Takes the tree over (the one held before is released), collects its classes and reads the
    // base URL from "/@context/schema".
    void SetTree(std::unique_ptr<LJSONNode> tree);
    // Adds the classes of a node and of its "children", depth first; the first class of a name
    // wins. A class is an object whose "@type" is "rdfs:Class" and whose "name" is not empty.
    static void CollectClasses(LJSONNode* node, ClassMap& classes);

    const LJSONNode* GetTree() const { return m_tree.get(); }
    const std::u16string& GetSchemaURL() const { return m_schemaURL; }
    const ClassMap& GetClasses() const { return m_classes; }

private:
    std::unique_ptr<LJSONNode> m_tree;
    std::u16string m_schemaURL;
    ClassMap m_classes;
};
