#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Utf.h"
#include "json/convert/JSONToTree.h"
#include "json/jsonld/LRDFClassCatalog.h"

namespace {

std::vector<std::u16string> Names(const LRDFClassCatalogEntry& entry) {
    std::vector<std::u16string> names;
    for (const auto& [name, node] : entry.GetClasses()) {
        names.push_back(name);
    }
    return names;
}

TEST(LRDFClassCatalog, ReadsClassesAndBaseURL) {
    LRDFClassCatalog catalog;
    LRDFClassCatalogEntry* entry =
        catalog.AddFromJSON(uR"({"@context": {"schema": "u"}, "@type": "rdfs:Class",
        "name": "Thing", "children": [{"@type": "rdfs:Class", "name": "Action"}]})");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Names(*entry), (std::vector<std::u16string>{u"Action", u"Thing"}));
    EXPECT_EQ(entry->GetSchemaURL(), u"u");
    // The map points into the entry's tree.
    const LJSONNode* thing = entry->GetClasses().at(u"Thing");
    EXPECT_EQ(thing, entry->GetTree()->GetChild(0));
    ASSERT_EQ(catalog.GetEntries().size(), 1u);
}

TEST(LRDFClassCatalog, WalksEveryChildrenMember) {
    LRDFClassCatalog catalog;
    // Not classes: "rdfs:class", an empty name, a missing type; their children still count.
    // Two classes named B: the first in the depth-first walk stays. Names are ordered by code
    // unit ("Z" before "a", "é" after both).
    LRDFClassCatalogEntry* entry =
        catalog.AddFromJSON(uR"({"@type": "rdfs:class", "name": "Root", "children": [
        {"@type": "rdfs:Class", "name": "", "children": [{"@type": "rdfs:Class", "name": "B", "id": 1}]},
        {"name": "NoType", "children": [{"@type": "rdfs:Class", "name": "a"}, {"@type": "rdfs:Class", "name": "Z"}]},
        {"@type": "rdfs:Class", "name": "B", "id": 2},
        {"@type": "rdfs:Class", "name": "é"}]})");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Names(*entry), (std::vector<std::u16string>{u"B", u"Z", u"a", u"\u00e9"}));
    std::u16string id;
    entry->GetClasses().at(u"B")->FindChild(u"id")->GetValue(id);
    EXPECT_EQ(id, u"1");
    EXPECT_EQ(entry->GetSchemaURL(), u"");
}

TEST(LRDFClassCatalog, RefusesBadText) {
    LRDFClassCatalog catalog;
    EXPECT_EQ(catalog.AddFromJSON(std::u16string_view()), nullptr);
    EXPECT_EQ(catalog.AddFromJSON(uR"({"@type": "rdfs:Class", "name": "A",)"), nullptr);
    EXPECT_EQ(catalog.AddFromJSON(uR"({"@type": "rdfs:Class", "name": "A", "n": 01})"), nullptr); // strict
    EXPECT_TRUE(catalog.GetEntries().empty());
    // No classes: an entry with an empty map.
    LRDFClassCatalogEntry* entry = catalog.AddFromJSON(u"[1, 2]");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->GetClasses().empty());

    // A new tree replaces the old one and its classes.
    LRDFClassCatalog other;
    LRDFClassCatalogEntry* first = other.AddFromJSON(uR"({"@type": "rdfs:Class", "name": "Old"})");
    ASSERT_NE(first, nullptr);
    bool ok = false;
    first->SetTree(ParseJSONToTree(uR"({"@context": {"schema": "s"}})", true, ok));
    EXPECT_TRUE(first->GetClasses().empty());
    EXPECT_EQ(first->GetSchemaURL(), u"s");
}

} // namespace
