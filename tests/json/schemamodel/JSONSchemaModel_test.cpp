// The schema model built from schema documents: which members become keywords, type bits,
// sections or plain children, pinned as outlines of the model.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/util/LMemChunkBuffer.h"
#include "platform/Utf.h"
#include "tests/json/JSONTestSupport.h"
#include "tests/json/schemamodel/SchemaModelSupport.h"
#include "json/convert/JSONToTree.h"
#include "json/schemamodel/LJSONSchemaNode.h"
#include "json/schemamodel/SchemaOutput.h"

namespace {

using qv::test::SchemaModel;

// The outline below the root, which is always "plain "" root types=root".
std::string Outline(std::u16string_view text) {
    // SchemaModel gives a null pointer when the text yields no model. The marker string then makes
    // the case fail on comparison with its outline instead of dereferencing null.
    auto model = SchemaModel(text);
    if (!model)
        return "<no model>";
    LMemChunkBuffer out;
    // The describer writes the whole model, root line included, into the buffer as UTF-16 text.
    // That text is turned into UTF-8 to compare with the narrow literals of the cases.
    DescribeJSONSchemaModel(*model, out);
    std::string outline = qv::U8(qv::test::BufferText(out));
    const std::string root = "plain \"\" root types=root\n";
    // The root line is checked here once for every case. The expected outlines therefore start at
    // the top value, indented by two spaces, and each level below adds two more.
    EXPECT_EQ(outline.substr(0, root.size()), root);
    return outline.substr(root.size());
}

// One outline case. What labels a failure, schema is the document text, and outline is the
// expected text below the root line. Each outline line gives a section name, or plain with the
// member's quoted name. Then comes object, array or value, then type bits, keywords and flags.
struct ModelCase {
    const char* what;
    const char16_t* schema;
    const char* outline;
};

// The outlines also show how arrays are named. A scalar inside an array takes the array's name, as
// "type" value "string" or "enum" value 1, while an object inside an array has the empty name. A
// required entry that is not a string, like the 7, appears nowhere.
const ModelCase kModelCases[] = {
    // Type bits, and "type" members the bits cannot hold whole, which stay as written.
    {"type list", uR"({"type": ["string", "null"]})", "  plain \"\" object types=string,null\n"},
    {"type name with wrong case", uR"({"type": "Object"})",
     "  plain \"\" object\n"
     "    plain \"type\" value \"Object\"\n"},
    {"type as a number", uR"({"type": 5})",
     "  plain \"\" object\n"
     "    plain \"type\" value 5\n"},
    {"draft-3 any", uR"({"type": "any"})",
     "  plain \"\" object\n"
     "    plain \"type\" value \"any\"\n"},
    {"type list holding a schema", uR"({"type": ["string", {"type": "integer"}]})",
     "  plain \"\" object\n"
     "    plain \"type\" array\n"
     "      plain \"type\" value \"string\"\n"
     "      plain \"\" object types=integer\n"},
    {"type list with a repeated name", uR"({"type": ["string", "string"]})",
     "  plain \"\" object\n"
     "    plain \"type\" array\n"
     "      plain \"type\" value \"string\"\n"
     "      plain \"type\" value \"string\"\n"},
    {"empty type list", uR"({"type": []})",
     "  plain \"\" object\n"
     "    plain \"type\" array\n"},
    // Scalar keywords, and members that only look like them.
    {"title is a plain child", uR"({"title": "x"})",
     "  plain \"\" object\n"
     "    plain \"title\" value \"x\"\n"},
    {"description that is an object", uR"({"description": {"a": 1}})",
     "  plain \"\" object\n"
     "    plain \"description\" object\n"
     "      plain \"a\" value 1\n"},
    {"keywords in key order, the first of two kept",
     uR"({"minimum": 1, "maximum": 9, "minimum": 2, "$ref": "#/definitions/a", "pattern": "a\\d"})",
     "  plain \"\" object $ref=\"#/definitions/a\" maximum=9 minimum=1 pattern=\"a\\\\d\"\n"},
    {"scalar keyword values of every type",
     uR"({"uniqueItems": true, "multipleOf": 0.5, "format": null, "additionalItems": false})",
     "  plain \"\" object additionalItems=false format=null multipleOf=0.5 uniqueItems=true\n"},
    // Required names: flags on properties; the others are kept in document order.
    {"required names", uR"({"properties": {"a": {}, "b": {}}, "required": ["c", "b", 7, "a"]})",
     "  plain \"\" object required-name=\"c\"\n"
     "    properties object\n"
     "      plain \"a\" object required\n"
     "      plain \"b\" object required\n"},
    {"required without properties", uR"({"required": ["x", "y"]})",
     "  plain \"\" object required-name=\"x\" required-name=\"y\"\n"},
    {"required as a boolean", uR"({"required": true})",
     "  plain \"\" object\n"
     "    plain \"required\" value true\n"},
    // Members of properties, definitions, patternProperties, dependencies and
    // additionalProperties are names.
    {"property named type", uR"({"properties": {"type": {"type": "string"}}})",
     "  plain \"\" object\n"
     "    properties object\n"
     "      plain \"type\" object types=string\n"},
    {"additionalProperties object", uR"({"additionalProperties": {"type": "string"}})",
     "  plain \"\" object\n"
     "    additionalProperties object\n"
     "      plain \"type\" value \"string\"\n"},
    {"additionalProperties false", uR"({"additionalProperties": false})",
     "  plain \"\" object\n"
     "    additionalProperties value false\n"},
    {"definitions named like keywords",
     uR"({"definitions": {"type": {"type": "string"}, "items": {}, "$ref": "x"}})",
     "  plain \"\" object\n"
     "    definitions object $ref=\"x\"\n"
     "      plain \"type\" object types=string\n"
     "      plain \"items\" object\n"},
    {"patternProperties named like keywords", uR"({"patternProperties": {"required": {"type": "integer"}}})",
     "  plain \"\" object\n"
     "    patternProperties object\n"
     "      plain \"required\" object types=integer\n"},
    {"dependencies", uR"({"dependencies": {"a": ["b"], "c": {"required": ["d"]}}})",
     "  plain \"\" object\n"
     "    dependencies object\n"
     "      plain \"a\" array\n"
     "        plain \"a\" value \"b\"\n"
     "      plain \"c\" object required-name=\"d\"\n"},
    // The newer drafts' keywords: sections of their own, names below $defs and dependentSchemas,
    // their scalars as keywords; a boolean schema stays a plain value.
    {"newer drafts' sections",
     uR"({"$defs": {"if": {"const": 1}}, "prefixItems": [{}], "if": {"minContains": 2}, "then": {}, "else": false,
          "dependentSchemas": {"a": {}}, "contains": {}, "propertyNames": {}, "unevaluatedProperties": {},
          "unevaluatedItems": {}})",
     "  plain \"\" object\n"
     "    $defs object\n"
     "      plain \"if\" object const=1\n"
     "    prefixItems array\n"
     "      plain \"\" object\n"
     "    if object minContains=2\n"
     "    then object\n"
     "    plain \"else\" value false\n"
     "    dependentSchemas object\n"
     "      plain \"a\" object\n"
     "    contains object\n"
     "    propertyNames object\n"
     "    unevaluatedProperties object\n"
     "    unevaluatedItems object\n"},
    // Items: only arrays and objects make the section.
    {"items true", uR"({"items": true})",
     "  plain \"\" object\n"
     "    plain \"items\" value true\n"},
    {"items object and array", uR"({"items": {}, "oneOf": [], "x": {"items": [{"type": "null"}]}})",
     "  plain \"\" object\n"
     "    items object\n"
     "    oneOf array\n"
     "    plain \"x\" object\n"
     "      items array\n"
     "        plain \"\" object types=null\n"},
    {"combinators", uR"({"allOf": [{}], "anyOf": [{}], "not": {"type": "null"}})",
     "  plain \"\" object\n"
     "    allOf array\n"
     "      plain \"\" object\n"
     "    anyOf array\n"
     "      plain \"\" object\n"
     "    plain \"not\" object types=null\n"},
    // Below enum and default everything is data, kept as it stands.
    {"enum of schema-like objects", uR"({"enum": [{"type": ["null", "string"], "$ref": "x"}, 1, "a"]})",
     "  plain \"\" object\n"
     "    enum array\n"
     "      plain \"\" object\n"
     "        plain \"type\" array\n"
     "          plain \"type\" value \"null\"\n"
     "          plain \"type\" value \"string\"\n"
     "        plain \"$ref\" value \"x\"\n"
     "      plain \"enum\" value 1\n"
     "      plain \"enum\" value \"a\"\n"},
    {"default object", uR"({"default": {"minimum": 1, "properties": {"a": 2}}})",
     "  plain \"\" object\n"
     "    default object\n"
     "      plain \"minimum\" value 1\n"
     "      plain \"properties\" object\n"
     "        plain \"a\" value 2\n"},
    {"enum that is not an array", uR"({"enum": "a"})",
     "  plain \"\" object\n"
     "    plain \"enum\" value \"a\"\n"},
    // Texts stay as written.
    {"escapes and names as written", uR"({"properties": {"a\"b": {"description": "x\u0041\n"}}})",
     "  plain \"\" object\n"
     "    properties object\n"
     "      plain \"a\\\"b\" object description=\"x\\u0041\\n\"\n"},
    {"top-level scalar", u"\"s\"", "  plain \"\" value \"s\"\n"},
};

// SCOPED_TRACE tags any failure with the case label, and EXPECT_EQ lets the loop go on. One run
// therefore reports every case that differs.
TEST(JSONSchemaModel, Outlines) {
    for (const ModelCase& c : kModelCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Outline(c.schema), c.outline);
    }
}

TEST(JSONSchemaModel, FieldsOfNodes) {
    auto model = SchemaModel(uR"({"properties": {"a": {"type": "string", "minLength": 2}}, "enum": [1.5]})");
    ASSERT_NE(model, nullptr);
    // The root node is no section and holds only the root type bit. Its node and accessor kinds
    // are pinned at the values the model gives its root.
    EXPECT_EQ(model->GetSectionKind(), kSchemaSectionNone);
    EXPECT_EQ(model->GetTypeBits(), kJSONTypeRoot);
    EXPECT_EQ(model->GetNodeKind(), 0);
    EXPECT_EQ(model->GetAccessorKind(), 1);
    ASSERT_EQ(model->GetChildCount(), 1u);
    // The root's one child is the top-level object. Its properties section is reached through a
    // direct accessor, and that section's parent is the object.
    const LJSONSchemaNode* top = model->GetChild(0);
    EXPECT_EQ(top->GetParent(), model.get());
    const LJSONSchemaNode* properties = top->GetPropertiesChild();
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(properties->GetParent(), top);
    EXPECT_EQ(properties->GetName(), u""); // section nodes carry no name
    const LJSONSchemaNode* a = properties->FindChildByName(u"a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetTypeBits(), kJSONTypeString);
    // The record is filled in advance with a sentinel so the test can see what GetKeywordAt
    // writes. For index 0 it returns the keyword's name and stores its value as text with a value
    // type. "type" went into the type bits, so minLength is the node's only keyword.
    LJSONSchemaKeyword record{u"untouched", 9};
    EXPECT_EQ(a->GetKeywordAt(0, record), u"minLength");
    EXPECT_EQ(record.m_value, u"2");
    EXPECT_EQ(record.m_valueType, kJSONValueInteger);
    LJSONSchemaKeyword kept{u"untouched", 9};
    // Index 1 is past the last keyword. The call returns an empty name and leaves the record
    // exactly as it was.
    EXPECT_EQ(a->GetKeywordAt(1, kept), u"");
    EXPECT_EQ(kept.m_value, u"untouched");
    // The enum section's first item is a value node holding 1.5 as the text "1.5", typed double
    // rather than integer.
    const LJSONSchemaNode* item = top->FindChildBySection(kSchemaSectionEnum)->GetChild(0);
    EXPECT_EQ(item->GetValueType(), kJSONValueDouble);
    EXPECT_EQ(item->GetValue(), u"1.5");
    // GetMaxDepth starts from the given depth and leaves in deepest the greatest depth reached.
    // The root is 0, the top object 1, the properties section 2 and "a" 3, as are enum at 2 and
    // its item at 3.
    int deepest = 0;
    model->GetMaxDepth(0, deepest);
    EXPECT_EQ(deepest, 3);
}

// A model needs a document node with exactly one top value. A null pointer, an empty document, a
// document with two objects, and an object not under a document each give null.
TEST(JSONSchemaModel, NoModelWithoutOneTopValue) {
    EXPECT_EQ(BuildJSONSchemaTree(nullptr), nullptr);
    auto doc = LJSONNode::CreateNode(kJSONNodeDocument);
    EXPECT_EQ(BuildJSONSchemaTree(doc.get()), nullptr);
    doc->AddChild(LJSONNode::CreateNode(kJSONNodeObject));
    doc->AddChild(LJSONNode::CreateNode(kJSONNodeObject));
    EXPECT_EQ(BuildJSONSchemaTree(doc.get()), nullptr);
    auto object = LJSONNode::CreateNode(kJSONNodeObject);
    EXPECT_EQ(BuildJSONSchemaTree(object.get()), nullptr);
}

// The grid takes the children over: once emptied, a node destroys none of them.
TEST(JSONSchemaModel, ClearedChildrenBelongToTheirNewOwner) {
    auto model = SchemaModel(uR"({"properties": {"a": {}}})");
    ASSERT_NE(model, nullptr);
    // The unique_ptr takes the top object before the root is emptied. ClearChildren may only
    // detach it, or the root's destruction on reset and this pointer would both delete it.
    std::unique_ptr<LJSONSchemaNode> top(model->GetChild(0));
    model->ClearChildren();
    EXPECT_EQ(model->GetChildCount(), 0u);
    // Destroying the emptied root must leave the taken subtree whole, which the lookups below
    // check down to "a".
    model.reset();
    ASSERT_NE(top->GetPropertiesChild(), nullptr);
    EXPECT_NE(top->GetPropertiesChild()->FindChildByName(u"a"), nullptr);
}

} // namespace
