// The caret lookup in an assigned schema and the call tip it gives: how a path resolves, where
// it stops, which definitions are offered then, and the exact texts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Utf.h"
#include "json/convert/JSONToTree.h"
#include "json/schemamodel/JSONSchemaLookup.h"
#include "json/schemamodel/LJSONCaretContext.h"
#include "json/tree/JSONNodeTree.h"

namespace {

// Parses the text into a node tree. A failed parse is recorded with the schema text but does not
// stop the test, and the tree is still returned; the tests use GetChild(0) as the schema's root
// object.
std::unique_ptr<LJSONNodeDoc> Schema(std::u16string_view text) {
    bool ok = false;
    auto tree = ParseJSONToTree(text, false, ok);
    EXPECT_TRUE(ok) << qv::U8(text);
    return tree;
}

// Gives the node's JSON Pointer as UTF-8 so that expectations compare and print as plain
// std::string.
std::string PointerOf(const LJSONNode* node) {
    std::u16string pointer;
    GetJSONPointerOfNode(node, pointer);
    return qv::U8(pointer);
}

const char16_t* const kAlpha =
    uR"({"type": "object", "properties": {"a": {"type": "string", "description": "Alpha"}}})";

// With one name step, the record gives the Property kind, step index 0 (the only step), the step
// text "a" as its path and the single definition at /properties/a.
TEST(JSONSchemaLookup, PathOfOneProperty) {
    auto schema = Schema(kAlpha);
    LJSONSchemaDefinition record;
    ASSERT_TRUE(ResolveSchemaPath(schema->GetChild(0), CaretPathOfNames({u"a"}), record));
    EXPECT_EQ(record.m_kind, kSchemaDefinitionProperty);
    EXPECT_EQ(record.m_stepIndex, 0);
    EXPECT_EQ(record.m_path, u"a");
    ASSERT_EQ(record.m_nodes.size(), 1u);
    EXPECT_EQ(PointerOf(record.m_nodes[0]), "/properties/a");

    LJSONCaretContext context;
    context.m_steps = CaretPathOfNames({u"a"});
    std::u16string text = u"untouched", path = u"untouched";
    context.FormatSchemaInfo(text, path); // not resolved yet: nothing happens
    EXPECT_EQ(text, u"untouched");
    // FormatSchemaInfo only produces text once ResolveDefinitions has filled the context, so this
    // call must come first.
    context.ResolveDefinitions(schema.get());
    context.FormatSchemaInfo(text, path);
    // Each line of FormatSchemaInfo ends with a newline, the last one included, unlike the call
    // tip at the "References" test, which has none after its schema path.
    EXPECT_EQ(text, u"Type: string\nDescription: Alpha\nSchema path: /properties/a\n");
    EXPECT_EQ(path, u"/properties/a");
}

// The root has no "type", so the walk fails at its first step: step index -1 means no step
// resolved, the kind stays None, and m_path still spells the whole caret path.
TEST(JSONSchemaLookup, StopsWhereTheSchemaSaysNoType) {
    auto schema = Schema(uR"({"properties": {"a": {"type": "string"}}})");
    LJSONSchemaDefinition record;
    EXPECT_FALSE(ResolveSchemaPath(schema->GetChild(0), CaretPathOfNames({u"a"}), record));
    EXPECT_EQ(record.m_path, u"a");
    EXPECT_EQ(record.m_stepIndex, -1);
    EXPECT_EQ(record.m_kind, kSchemaDefinitionNone);
    // Only the document's bracket: nothing to walk.
    LJSONSchemaDefinition top;
    // An empty path succeeds with step index -1, and a null schema fails instead of being
    // dereferenced.
    EXPECT_TRUE(ResolveSchemaPath(schema->GetChild(0), CaretPathOfNames({}), top));
    EXPECT_EQ(top.m_stepIndex, -1);
    EXPECT_FALSE(ResolveSchemaPath(nullptr, CaretPathOfNames({u"a"}), top));
}

// "a" is neither under properties nor taken from additionalProperties here. The failed lookup
// offers the oneOf alternatives themselves (/oneOf/0, /oneOf/1), not definitions inside them.
TEST(JSONSchemaLookup, OneOfGivesItsAlternatives) {
    auto schema =
        Schema(uR"({"type": "object", "properties": {"b": {}}, "additionalProperties": {"type": "string"},
        "oneOf": [{"properties": {"a": {"type": "integer"}}}, {"properties": {"a": {"format": "date"}}}]})");
    LJSONSchemaDefinition record;
    EXPECT_FALSE(ResolveSchemaPath(schema->GetChild(0), CaretPathOfNames({u"a"}), record));
    EXPECT_EQ(record.m_kind, kSchemaDefinitionOneOf);
    ASSERT_EQ(record.m_nodes.size(), 2u);
    EXPECT_EQ(PointerOf(record.m_nodes[0]), "/oneOf/0");
    EXPECT_EQ(PointerOf(record.m_nodes[1]), "/oneOf/1");
}

// Nested additionalProperties are searched first; when they find nothing, the schemas around
// them offer their own alternatives.
TEST(JSONSchemaLookup, AdditionalPropertiesThenAlternatives) {
    // "deep" is found two additionalProperties levels down. "other" is found nowhere there, so the
    // root's single anyOf alternative is what the lookup offers.
    auto schema = Schema(uR"({"type": "object", "anyOf": [{}],
        "additionalProperties": {"type": "object", "additionalProperties": {"type": "object",
            "properties": {"deep": {"type": "null"}}}}})");
    LJSONSchemaDefinition found;
    ASSERT_TRUE(ResolveSchemaPath(schema->GetChild(0), CaretPathOfNames({u"deep"}), found));
    EXPECT_EQ(PointerOf(found.m_nodes[0]), "/additionalProperties/additionalProperties/properties/deep");
    LJSONSchemaDefinition other;
    EXPECT_FALSE(ResolveSchemaPath(schema->GetChild(0), CaretPathOfNames({u"other"}), other));
    EXPECT_EQ(other.m_kind, kSchemaDefinitionAnyOf);
    ASSERT_EQ(other.m_nodes.size(), 1u);
    EXPECT_EQ(PointerOf(other.m_nodes[0]), "/anyOf/0");
}

// "x" resolves at step 0, but its $ref chain a → b → a gives no node. Both the path walk and the
// nested search with depth 50 return with nothing found instead of looping.
TEST(JSONSchemaLookup, ReferenceCyclesEnd) {
    auto schema = Schema(uR"({"type": "object", "properties": {"x": {"$ref": "#/definitions/a"}},
        "definitions": {"a": {"$ref": "#/definitions/b"}, "b": {"$ref": "#/definitions/a"}}})");
    LJSONSchemaDefinition record;
    EXPECT_FALSE(ResolveSchemaPath(schema->GetChild(0), CaretPathOfNames({u"x", u"y"}), record));
    EXPECT_EQ(record.m_stepIndex, 0);
    EXPECT_TRUE(record.m_nodes.empty());
    std::vector<const LJSONNode*> found;
    LSchemaVisitedSet visited;
    CollectSchemaDefinitions(u"y", schema->GetChild(0), found, visited, 50);
    EXPECT_TRUE(found.empty());
}

// A reference into the same document is followed with its JSON escapes and URI escapes
// decoded; one into another file finds nothing.
TEST(JSONSchemaLookup, References) {
    auto schema = Schema(uR"({"type": "object", "properties": {
            "x": {"$ref": "#/definitions/a~1b"}, "e": {"$ref": "#/definitions/p\u0063%25"},
            "o": {"$ref": "other.json#/definitions/a~1b"}, "n": {"$ref": {"a": 1}}},
        "definitions": {"a/b": {"type": "object", "properties": {"y": {"type": "integer"}}},
                        "pc%": {"type": "object", "properties": {"y": {"type": "null"}}}}})");
    LJSONCaretContext context;
    std::u16string tip, path;
    context.m_steps = CaretPathOfNames({u"x", u"y"});
    // One context serves several lookups: each call works from the m_steps set just before it.
    context.GetSchemaCallTip(schema.get(), tip, path);
    EXPECT_EQ(tip, u"Type: integer\nSchema path: /definitions/a~1b/properties/y");
    EXPECT_EQ(path, u"/definitions/a~1b/properties/y");
    context.m_steps = CaretPathOfNames({u"e", u"y"});
    context.GetSchemaCallTip(schema.get(), tip, path);
    EXPECT_EQ(tip, u"Type: null\nSchema path: /definitions/pc%/properties/y");
    for (const char16_t* name : {u"o", u"n"}) {
        context.m_steps = CaretPathOfNames({name, u"y"});
        context.GetSchemaCallTip(schema.get(), tip, path);
        EXPECT_EQ(tip, u"Unable to resolve in assigned schema.\n\nStopped schema parsing at:\n" +
                           std::u16string(name) + u"/y");
        // An unresolved lookup leaves the path empty, while the tip names the whole caret path
        // joined with "/".
        EXPECT_EQ(path, u"");
    }
}

// The "items" schema is entered through a bracket step. The step text then reads "list/{/n", and
// the step index 2 is that of "n" in the three steps.
TEST(JSONSchemaLookup, ArrayItemsAndBracketSteps) {
    auto schema = Schema(uR"({"type": "object", "properties": {"list": {"type": "array",
        "items": {"type": "object", "properties": {"n": {"type": "number", "enum": [1, 2]}}}}}})");
    // The caret inside an object item of "list": the item's bracket is a step of its own.
    std::vector<LCaretPathStep> steps = CaretPathOfNames({u"list", u"n"});
    // A step carrying '{' and an empty name stands for the item object's opening bracket, put
    // between "list" (index 0) and "n".
    steps.insert(steps.begin() + 1, LCaretPathStep{u'{', {}, u""});
    LJSONSchemaDefinition record;
    ASSERT_TRUE(ResolveSchemaPath(schema->GetChild(0), steps, record));
    EXPECT_EQ(record.m_path, u"list/{/n");
    EXPECT_EQ(record.m_stepIndex, 2);
    LJSONCaretContext context;
    context.m_steps = steps;
    std::u16string tip, path;
    context.GetSchemaCallTip(schema.get(), tip, path);
    EXPECT_EQ(tip, u"Type: number\nEnumeration: 1, 2\nSchema path: /properties/list/items/properties/n");
}

struct NameCase {
    const char* what;
    std::u16string name; // as the editor scanned it
    std::string tip;
};

// The names arrive as the editor scanned them: a surrogate pair, a two-byte character, and
// "properties", which must match the declared property and not the keyword.
TEST(JSONSchemaLookup, NamesAsScanned) {
    auto schema =
        Schema(uR"({"type": "object", "properties": {"a😀": {"type": "string"}, "a": {"type": "null"},
        "properties": {"type": "integer"}, "é": {"type": "boolean"}}})");
    const NameCase cases[] = {
        {"character beyond the BMP", u"a\U0001F600", "Type: string\nSchema path: /properties/a😀"},
        {"two-byte character", u"é", "Type: boolean\nSchema path: /properties/é"},
        {"a property named properties", u"properties", "Type: integer\nSchema path: /properties/properties"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        LJSONCaretContext context;
        context.m_steps = CaretPathOfNames({c.name});
        std::u16string tip, path;
        context.GetSchemaCallTip(schema.get(), tip, path);
        EXPECT_EQ(qv::U8(tip), c.tip);
    }
    // Elements that are not one character's UTF-8 bytes give U+FFFD.
    std::u16string name;
    // The elements are taken last to first: the final element gives the name's first character and
    // the first element its last, each of the seven elements giving one of the seven characters
    // expected.
    AppendReversedChars({0x62, 0x80, 0xFF, 0x41C3, 0xA9C3, 0x8098F0, 0x61}, name);
    EXPECT_EQ(name, u"a\uFFFD\u00e9\uFFFD\uFFFD\uFFFDb");
}

// The same word is a keyword map at some depths and a declared property at others. The answer
// depends on where the node sits, not on its name.
TEST(JSONSchemaLookup, IsPropertiesMap) {
    auto schema =
        Schema(uR"({"properties": {"properties": {"properties": {"x": {}}}, "p": {"properties": {}}}})");
    const LJSONNode* map = schema->GetChild(0)->FindChild(u"properties");
    const LJSONNode* declared = map->FindChild(u"properties");
    EXPECT_TRUE(IsPropertiesMap(map));
    EXPECT_FALSE(IsPropertiesMap(declared));                          // a property named properties
    EXPECT_TRUE(IsPropertiesMap(declared->FindChild(u"properties"))); // that property's own map
    EXPECT_TRUE(IsPropertiesMap(map->FindChild(u"p")->FindChild(u"properties")));
    EXPECT_FALSE(IsPropertiesMap(map->FindChild(u"p")));
    // Given the map itself rather than the schema that holds it, FindPropertyDefinition finds
    // nothing, even for a name the map declares.
    EXPECT_EQ(FindPropertyDefinition(map, u"properties"), nullptr);
}

// Where the whole path does not resolve, the innermost name is searched below each schema the
// last step found; definitions reached twice are offered once.
TEST(JSONSchemaLookup, CallTipTexts) {
    // Each case runs on a fresh schema and context. The tip and path are compared in UTF-8 so that
    // a failure prints readably.
    struct TipCase {
        const char* what;
        const char16_t* schema;
        std::vector<std::u16string> names;
        const char16_t* tip;
        const char16_t* path;
    };
    // Alternatives are joined with "--- or ---" and the path takes the first of them. Two
    // references to one definition give it once. Enumerations skip non-string values and trim
    // trailing commas and spaces. A "type" given as an array adds no Type line. Names and
    // descriptions keep their escapes as written. At the top, every top-level property gets a path
    // line. A schema with no properties gives only the first sentence of the failure text.
    const TipCase cases[] = {
        {"alternatives",
         uR"({"type": "object", "oneOf": [
            {"properties": {"a": {"type": "integer", "description": "count"}}},
            {"properties": {"a": {"type": "string", "format": "date"}}}]})",
         {u"a"},
         u"Multiple definitions found. Could be:\n\nType: integer\nDescription: count\nSchema path: "
         u"/oneOf/0/properties/a\n--- or ---\nType: string\nFormat: date\nSchema path: /oneOf/1/properties/a",
         u"/oneOf/0/properties/a"},
        {"alternatives leading to one definition",
         uR"({"type": "object",
            "oneOf": [{"$ref": "#/definitions/d"}, {"$ref": "#/definitions/d"}],
            "definitions": {"d": {"properties": {"a": {"type": "null"}}}}})",
         {u"a"},
         u"Type: null\nSchema path: /definitions/d/properties/a",
         u"/definitions/d/properties/a"},
        {"nothing in any alternative",
         uR"({"type": "object", "oneOf": [{}, {}]})",
         {u"a"},
         u"Unable to resolve in assigned schema.\n\nStopped schema parsing at:\na",
         u""},
        {"empty enumeration, values ending in commas and spaces",
         uR"({"type": "object", "properties": {
            "e": {"enum": []}, "f": {"enum": ["x", {"o": 1}, "y, "]}}})",
         {u"f"},
         u"Enumeration: x, y\nSchema path: /properties/f",
         u"/properties/f"},
        {"empty enumeration",
         uR"({"type": "object", "properties": {"e": {"enum": []}}})",
         {u"e"},
         u"Enumeration:\nSchema path: /properties/e",
         u"/properties/e"},
        {"texts as written",
         uR"({"type": "object", "properties": {"q\"": {"type": ["string"],
            "description": "say \"hi\"\u0021"}}})",
         {u"q\\\""},
         u"Description: say \\\"hi\\\"\\u0021\nSchema path: /properties/q\"",
         u"/properties/q\""},
        {"at the top: every top-level property",
         uR"({"properties": {"a": {"type": "string"}, "b": {}}})",
         {},
         u"Type: string\nSchema path: /properties/a\nSchema path: /properties/b",
         u"/properties/a"},
        {"at the top of a schema without properties",
         u"{}",
         {},
         u"Unable to resolve in assigned schema.",
         u""},
    };
    for (const TipCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto schema = Schema(c.schema);
        LJSONCaretContext context;
        context.m_steps = CaretPathOfNames(c.names);
        std::u16string tip, path;
        context.GetSchemaCallTip(schema.get(), tip, path);
        EXPECT_EQ(qv::U8(tip), qv::U8(c.tip));
        EXPECT_EQ(qv::U8(path), qv::U8(c.path));
        // m_resolved is set after every call, including the ones whose tip reports failure.
        EXPECT_TRUE(context.m_resolved);
    }
}

// The nested search: depth counts down a level at a time, but not through the combinators: the
// definition three levels down under "allOf" is found with one level less.
TEST(JSONSchemaLookup, CollectSchemaDefinitionsDepth) {
    // With depth 0 or 1 only /properties/n is found, depth 2 adds the allOf one and depth 3 the
    // one under "x". Results come in that order, and the vector comparison checks the order as
    // well.
    auto schema = Schema(uR"({"properties": {"n": {"type": "string"}},
        "allOf": [{"w": {"properties": {"n": {"type": "integer"}}}}],
        "x": {"y": {"w": {"properties": {"n": {"type": "null"}}}}}})");
    for (int depth : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(depth);
        std::vector<const LJSONNode*> found;
        LSchemaVisitedSet visited;
        CollectSchemaDefinitions(u"n", schema->GetChild(0), found, visited, depth);
        std::vector<std::string> pointers;
        for (const LJSONNode* node : found)
            pointers.push_back(PointerOf(node));
        std::vector<std::string> expected{"/properties/n"};
        if (depth >= 2)
            expected.push_back("/allOf/0/w/properties/n");
        if (depth >= 3)
            expected.push_back("/x/y/w/properties/n");
        EXPECT_EQ(pointers, expected);
    }
}

} // namespace
