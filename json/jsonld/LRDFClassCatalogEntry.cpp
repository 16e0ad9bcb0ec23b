/*
 * Takes over a parsed class tree, walks it once to map class names to their nodes, and reads the
 * base URL by JSON pointer.
 */
#include "json/jsonld/LRDFClassCatalogEntry.h"

#include <vector>

#include "json/tree/JSONNodeTree.h"

void LRDFClassCatalogEntry::SetTree(std::unique_ptr<LJSONNode> tree) {
    m_classes.clear();
    m_schemaURL.clear();
    m_tree = std::move(tree);
    // Any node kind other than a document leaves the classes and the URL empty.
    if (m_tree == nullptr || m_tree->GetNodeKind() != kJSONNodeDocument) {
        return;
    }
    // Classes are collected only when the document holds exactly one top-level value; the URL
    // below is still read.
    if (m_tree->GetChildCount() == 1) {
        CollectClasses(m_tree->GetChild(0), m_classes);
    }
    if (LJSONNode* schema = ResolveJSONPointer(m_tree.get(), u"/@context/schema")) {
        schema->GetValue(m_schemaURL);
    }
}

void LRDFClassCatalogEntry::CollectClasses(LJSONNode* node, ClassMap& classes) {
    // Depth first with a work list: the order of a recursive walk without its stack depth.
    std::vector<LJSONNode*> pending{node};
    while (!pending.empty()) {
        LJSONNode* n = pending.back();
        pending.pop_back();
        if (n == nullptr) {
            continue;
        }
        LJSONNode* type = n->FindChild(u"@type");
        LJSONNode* name = n->FindChild(u"name");
        if (type != nullptr && name != nullptr) {
            std::u16string typeText;
            std::u16string nameText;
            type->GetValue(typeText);
            name->GetValue(nameText);
            // emplace leaves an existing name in place, so the first class found wins.
            if (typeText == u"rdfs:Class" && !nameText.empty()) {
                classes.emplace(std::move(nameText), n);
            }
        }
        if (LJSONNode* children = n->FindChild(u"children")) {
            // Pushing in reverse pops child 0 first: for children a, b, c it pushes c, b, a, so a
            // is visited next.
            for (std::size_t i = children->GetChildCount(); i-- > 0;) {
                pending.push_back(children->GetChild(i));
            }
        }
    }
}
