// A schema model written back as schema text and drawn as the diagram page: byte-exact golden
// texts, element-exact golden drawings, and pages that every XML parser and a browser accept.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/util/LMemChunkBuffer.h"
#include "platform/Utf.h"
#include "tests/json/JSONTestSupport.h"
#include "tests/json/schemamodel/SchemaModelSupport.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "json/convert/JSONToTree.h"
#include "json/schemamodel/LJSONSchemaNode.h"
#include "json/schemamodel/SchemaOutput.h"
#include "json/schemamodel/SchemaSVG.h"

namespace fs = std::filesystem;
using qv::test::BufferText;

namespace {

using qv::test::SchemaModel;

std::string Text(std::u16string_view schema) {
    auto model = SchemaModel(schema);
    // Only the top value is written, not the root, so the model must have exactly one child.
    // Anything else gives the marker and fails the comparison.
    if (!model || model->GetChildCount() != 1)
        return "<no model>";
    LMemChunkBuffer out;
    WriteJSONSchemaText(*model->GetChild(0), out);
    return qv::U8(BufferText(out));
}

std::string Page(std::u16string_view schema) {
    auto model = SchemaModel(schema);
    if (!model || model->GetChildCount() != 1)
        return "<no model>";
    LMemChunkBuffer out;
    // Same checks as Text, but the top value is drawn as the diagram page. Both helpers turn the
    // UTF-16 buffer into UTF-8 for the literals.
    WriteJSONSchemaPage(*model->GetChild(0), out);
    return qv::U8(BufferText(out));
}

// The view writes its own copy of the model, rebuilt node by node from the grid's boxes.
std::unique_ptr<LJSONSchemaNode> CloneTree(const LJSONSchemaNode& node) {
    // The clone starts from the section kind and type bits and takes the rest of the node through
    // CopyAttributes. Each child is cloned recursively in the same order. AddChild takes the
    // unique_ptr, so the clone owns its subtree.
    auto clone = std::make_unique<LJSONSchemaNode>(node.GetSectionKind(), node.GetTypeBits());
    clone->CopyAttributes(node);
    for (auto it = node.ChildrenBegin(); it != node.ChildrenEnd(); ++it)
        clone->AddChild(CloneTree(**it));
    return clone;
}

// One text case: a label, a schema document, and the exact text WriteJSONSchemaText must give for
// the top value.
struct TextCase {
    const char* what;
    const char16_t* schema;
    const char* text;
};

// The golden texts pin the layout. Indentation is by tabs, and an object or array opens on its own
// line under its label. An empty one is written as opener, blank line, closer. Type and required
// lists stay on one line, while enum items go one per line. Members come as type, required,
// keywords, plain members, then sections, so in the any case the description keyword moves ahead
// of the plain type member. Required writes the names flagged on properties first: ["c", "a"] with
// a property a becomes [ "a", "c" ].
const TextCase kTextCases[] = {
    {"the rewrite example", uR"({"type":"object","properties":{"a":{"type":"string"}},"required":["a"]})",
     "{\n"
     "\t\"type\": \"object\",\n"
     "\t\"required\": [ \"a\" ],\n"
     "\t\"properties\":\n"
     "\t{\n"
     "\t\t\"a\":\n"
     "\t\t{\n"
     "\t\t\t\"type\": \"string\"\n"
     "\t\t}\n"
     "\t}\n"
     "}"},
    {"empty schema", u"{}", "{\n\n}"},
    {"type list in the fixed order", uR"({"type": ["null", "string"]})",
     "{\n\t\"type\": [ \"string\", \"null\" ]\n}"},
    {"enum lines", uR"({"enum": ["a", 1]})",
     "{\n"
     "\t\"enum\":\n"
     "\t[\n"
     "\t\t\"a\",\n"
     "\t\t1\n"
     "\t]\n"
     "}"},
    {"required line before properties", uR"({"properties": {"a": {}}, "required": ["c", "a"]})",
     "{\n"
     "\t\"required\": [ \"a\", \"c\" ],\n"
     "\t\"properties\":\n"
     "\t{\n"
     "\t\t\"a\":\n"
     "\t\t{\n"
     "\n"
     "\t\t}\n"
     "\t}\n"
     "}"},
    {"required without properties", uR"({"required": ["x", "y"]})", "{\n\t\"required\": [ \"x\", \"y\" ]\n}"},
    {"types, keywords, plain members and sections in order",
     uR"({"title": "T", "maximum": 5, "type": "integer", "additionalProperties": false, "$schema": "s"})",
     "{\n"
     "\t\"type\": \"integer\",\n"
     "\t\"$schema\": \"s\",\n"
     "\t\"maximum\": 5,\n"
     "\t\"title\": \"T\",\n"
     "\t\"additionalProperties\": false\n"
     "}"},
    {"enum data as it stood", uR"({"enum": [{"type": ["null", "string"]}, [], null]})",
     "{\n"
     "\t\"enum\":\n"
     "\t[\n"
     "\t\t{\n"
     "\t\t\t\"type\":\n"
     "\t\t\t[\n"
     "\t\t\t\t\"null\",\n"
     "\t\t\t\t\"string\"\n"
     "\t\t\t]\n"
     "\t\t},\n"
     "\t\t[\n"
     "\n"
     "\t\t],\n"
     "\t\tnull\n"
     "\t]\n"
     "}"},
    {"definitions named type and required",
     uR"({"definitions": {"type": {"type": "string"}, "required": {"enum": [1]}}})",
     "{\n"
     "\t\"definitions\":\n"
     "\t{\n"
     "\t\t\"type\":\n"
     "\t\t{\n"
     "\t\t\t\"type\": \"string\"\n"
     "\t\t},\n"
     "\t\t\"required\":\n"
     "\t\t{\n"
     "\t\t\t\"enum\":\n"
     "\t\t\t[\n"
     "\t\t\t\t1\n"
     "\t\t\t]\n"
     "\t\t}\n"
     "\t}\n"
     "}"},
    {"type it cannot hold, escapes as written", uR"({"type": "any", "description": "a\"b\u00e9"})",
     "{\n\t\"description\": \"a\\\"b\\u00e9\",\n\t\"type\": \"any\"\n}"},
    {"top-level array", u"[1]", "[\n\t1\n]"},
    {"top-level scalar", u"true", "true"},
};

// Each case is traced by its label, and the loop continues past failures.
TEST(JSONSchemaText, GoldenTexts) {
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Text(c.schema), c.text);
    }
}

// A node written by its own WriteJSON inside a model carries its label.
TEST(JSONSchemaText, NodeInsideAModelWritesItsLabel) {
    auto model = SchemaModel(uR"({"properties": {"a": {"minimum": 1}}})");
    ASSERT_NE(model, nullptr);
    const LJSONSchemaNode* a = model->GetChild(0)->GetPropertiesChild()->GetChild(0);
    LMemChunkBuffer out;
    // Called on a member directly, WriteJSON at depth 2 indents by two tabs and writes the
    // member's quoted label and its object. No trailing comma or newline follows.
    a->WriteJSON(out, 2);
    EXPECT_EQ(qv::U8(BufferText(out)), "\t\t\"a\":\n\t\t{\n\t\t\t\"minimum\": 1\n\t\t}");
    LMemChunkBuffer value;
    // WriteSchemaValue appends one value by its type: strings quoted and null bare. A value of
    // type none writes nothing, which the joined text "x"null shows.
    WriteSchemaValue(u"x", kJSONValueString, value);
    WriteSchemaValue(u"null", kJSONValueNull, value);
    WriteSchemaValue(u"1", kJSONValueNone, value);
    EXPECT_EQ(qv::U8(BufferText(value)), "\"x\"null");
}

// The plain value node "a": "x" inside an object, drawn on its own at (0, 0).
TEST(JSONSchemaDiagram, ValueNodeElementByElement) {
    auto model = SchemaModel(uR"({"a": "x"})");
    ASSERT_NE(model, nullptr);
    const LJSONSchemaNode* a = model->GetChild(0)->GetChild(0);
    // The box height is one line of the given height for the label plus one for a short value: 20
    // + 20.
    EXPECT_EQ(a->ComputeBoxHeight(20), 40);
    LMemChunkBuffer out;
    int widest = 0;
    // With the flag false, WriteSVG draws at the given origin and returns the height used; widest
    // comes back as 600 for this 280-wide box.
    EXPECT_EQ(a->WriteSVG(out, 0, 0, false, widest, 0), 40);
    EXPECT_EQ(widest, 600);
    // The box is 280 by 40 at the origin, with its shadow lines one pixel below and to the right.
    // The label sits in red on the first line's baseline at y 20, and the value at y 39.
    EXPECT_EQ(qv::U8(BufferText(out)),
              "<rect x=\"0\" y=\"0\" width=\"280\" height=\"40\" style=\"fill:rgb(255, 255, 255)\" />"
              "<line x1=\"1\" y1=\"41\" x2=\"281\" y2=\"41\" style=\"stroke-width: 1; stroke:rgb(180, 180, "
              "180)\" />"
              "<line x1=\"281\" y1=\"41\" x2=\"281\" y2=\"0\" style=\"stroke-width: 1; stroke:rgb(180, 180, "
              "180)\" />"
              "<text x=\"2\" y=\"20\" style=\"fill: rgb(250, 50, 50);font-size: 12px;\">\"a\":</text>"
              "<text x=\"2\" y=\"39\" style=\"fill: rgb(0, 0, 0);font-size: 14px;\">x</text>");
    // Measuring writes nothing and gives the same answers.
    LMemChunkBuffer none;
    int measured = 0;
    // With the measuring flag set, WriteSVG returns the same height and widest and leaves the
    // buffer empty.
    EXPECT_EQ(a->WriteSVG(none, 0, 0, true, measured, 0), 40);
    EXPECT_EQ(measured, 600);
    EXPECT_FALSE(none.HasData());
}

TEST(JSONSchemaDiagram, OneMemberSchemaPage) {
    // The page is 920 by 76. The object is a 20-high header at y 8 and a 40-high body at y 28,
    // whose seven type names sit in two rows at 70-pixel steps. The member box goes at x 320. A
    // dashed frame from x -8 to 616 and from y 0 to 76 encloses the whole subtree.
    EXPECT_EQ(
        Page(uR"({"title": "T"})"),
        "<!DOCTYPE html><html><body><svg width=\"920\" height=\"76\">"
        // the object's header and body with its type cells
        "<rect x=\"14\" y=\"8\" width=\"252\" height=\"20\" style=\"fill:rgb(210, 225, 255)\" />"
        "<text x=\"140\" y=\"23\" style=\"fill: rgb(0, 0, 0);font-size: 14px;text-anchor: middle;\">{ "
        "}</text>"
        "<rect x=\"0\" y=\"28\" width=\"280\" height=\"40\" style=\"fill:rgb(245, 245, 245)\" />"
        "<line x1=\"1\" y1=\"69\" x2=\"281\" y2=\"69\" style=\"stroke-width: 1; stroke:rgb(180, 180, 180)\" "
        "/>"
        "<line x1=\"281\" y1=\"69\" x2=\"281\" y2=\"28\" style=\"stroke-width: 1; stroke:rgb(180, 180, "
        "180)\" />"
        "<text x=\"35\" y=\"38\" style=\"fill: rgb(90, 90, 90);font-size: 10px;text-anchor: "
        "middle;\">object</text>"
        "<text x=\"105\" y=\"38\" style=\"fill: rgb(90, 90, 90);font-size: 10px;text-anchor: "
        "middle;\">array</text>"
        "<text x=\"175\" y=\"38\" style=\"fill: rgb(90, 90, 90);font-size: 10px;text-anchor: "
        "middle;\">string</text>"
        "<text x=\"245\" y=\"38\" style=\"fill: rgb(90, 90, 90);font-size: 10px;text-anchor: "
        "middle;\">integer</text>"
        "<text x=\"35\" y=\"54\" style=\"fill: rgb(90, 90, 90);font-size: 10px;text-anchor: "
        "middle;\">number</text>"
        "<text x=\"105\" y=\"54\" style=\"fill: rgb(90, 90, 90);font-size: 10px;text-anchor: "
        "middle;\">bool</text>"
        "<text x=\"175\" y=\"54\" style=\"fill: rgb(90, 90, 90);font-size: 10px;text-anchor: "
        "middle;\">null</text>"
        // the member, one column to the right
        "<rect x=\"320\" y=\"8\" width=\"280\" height=\"40\" style=\"fill:rgb(255, 255, 255)\" />"
        "<line x1=\"321\" y1=\"49\" x2=\"601\" y2=\"49\" style=\"stroke-width: 1; stroke:rgb(180, 180, "
        "180)\" />"
        "<line x1=\"601\" y1=\"49\" x2=\"601\" y2=\"8\" style=\"stroke-width: 1; stroke:rgb(180, 180, 180)\" "
        "/>"
        "<text x=\"322\" y=\"28\" style=\"fill: rgb(250, 50, 50);font-size: 12px;\">\"title\":</text>"
        "<text x=\"322\" y=\"47\" style=\"fill: rgb(0, 0, 0);font-size: 14px;\">T</text>"
        // the subtree's frame
        "<rect x=\"-8\" y=\"0\" width=\"624\" height=\"76\" stroke-dasharray=\"2, 2\" style=\"fill: none; "
        "stroke-width: 1; stroke:rgb(120, 120, 120)\" />"
        "</svg></body></html>");
}

// Box heights and placement by the rules of the diagram.
TEST(JSONSchemaDiagram, Measures) {
    // A value of exactly 25 characters is drawn on one line but counts as two.
    auto model = SchemaModel(uR"({"p": "abcdefghijklmnopqrstuvwxy", "q": "abcdefghijklmnopqrstuvwx"})");
    ASSERT_NE(model, nullptr);
    // The first value has 25 characters and counts as two value lines, 20 + 40. The second has 24
    // and counts as one, 20 + 20.
    EXPECT_EQ(model->GetChild(0)->GetChild(0)->ComputeBoxHeight(20), 20 + 40);
    EXPECT_EQ(model->GetChild(0)->GetChild(1)->ComputeBoxHeight(20), 20 + 20);
    // A surrogate pair is one character.
    EXPECT_EQ(CountSchemaTextChars(u"a\U0001F600b"), 3u);

    // Enum items are stacked with a gap of 1, other children with 12: two value items of 20
    // and a margin of 8 on each side.
    auto enumModel = SchemaModel(uR"({"enum": [1, 2]})");
    // The top object's first child is the enum section. It is only measured, so out stays empty
    // and is reused below.
    const LJSONSchemaNode* section = enumModel->GetChild(0)->GetChild(0);
    LMemChunkBuffer out;
    int widest = 0;
    // Two items of 20 with the enum gap of 1 and 8 above and below give 57.
    EXPECT_EQ(section->WriteSVG(out, 0, 0, true, widest, 0), 20 + 1 + 20 + 16);
    EXPECT_EQ(widest, 920);
    auto listModel = SchemaModel(uR"({"x": [1, 2]})");
    widest = 0;
    // The same two values as a plain array are spaced by 12 instead, giving 68.
    EXPECT_EQ(listModel->GetChild(0)->GetChild(0)->WriteSVG(out, 0, 0, true, widest, 0), 20 + 12 + 20 + 16);

    // A value section counts its header in its height, and its box stays inside it.
    auto additional = SchemaModel(uR"({"additionalProperties": false})");
    const LJSONSchemaNode* falseNode = additional->GetChild(0)->GetChild(0);
    // The section's height of 40 includes its 20-high header. The drawn box of the false value
    // starts below it at y 20 and is 20 high, and the header text names the section.
    EXPECT_EQ(falseNode->ComputeBoxHeight(20), 40);
    LMemChunkBuffer drawn;
    widest = 0;
    EXPECT_EQ(falseNode->WriteSVG(drawn, 0, 0, false, widest, 0), 40);
    const std::string svg = qv::U8(BufferText(drawn));
    EXPECT_NE(svg.find("<rect x=\"0\" y=\"20\" width=\"280\" height=\"20\""), std::string::npos) << svg;
    EXPECT_NE(svg.find(">additionalProperties</text>"), std::string::npos);
}

// Texts are escaped in the drawing; characters XML cannot hold become U+FFFD.
TEST(JSONSchemaDiagram, TextsAreCharacterData) {
    std::string page = Page(uR"({"description": "a<b & c]]>d", "x\u0001": "\ud800 😀"})");
    EXPECT_NE(page.find(">a&lt;b &amp; c]]&gt;d</text>"), std::string::npos) << page;
    EXPECT_NE(page.find(">\"x\\u0001\":</text>"), std::string::npos) << page;
    // This text is built in C++, so a raw U+0001 and a lone high surrogate reach the model. Each
    // is drawn as U+FFFD, bytes EF BF BD, while the surrogate pair of U+1F600 stays one four-byte
    // UTF-8 character.
    page = Page(u"{\"description\": \"raw\u0001 \xD800 end \U0001F600\"}");
    EXPECT_NE(page.find(">raw\xEF\xBF\xBD \xEF\xBF\xBD end \xF0\x9F\x98\x80</text>"), std::string::npos)
        << page;
}

// The schema view's own copy of the model writes the same text and page as the model.
TEST(JSONSchemaDiagram, CloneWritesTheSame) {
    // The schema has type bits of two names, required names in and out of properties, nested
    // sections, enum and default data, and a keyword. Each of these passes through CopyAttributes.
    const std::u16string schema =
        uR"({"type": ["object", "null"], "properties": {"a": {"enum": [1]}, "b": {}}, "required": ["b", "z"],
            "definitions": {"d": {"items": [{"type": "string"}], "default": {"k": "v"}}}, "title": "x"})";
    auto model = SchemaModel(schema);
    ASSERT_NE(model, nullptr);
    auto clone = CloneTree(*model->GetChild(0));
    LMemChunkBuffer a, b, pageA, pageB;
    WriteJSONSchemaText(*model->GetChild(0), a);
    WriteJSONSchemaText(*clone, b);
    // The clone's text and page must both match those of the model character for character.
    EXPECT_EQ(BufferText(a), BufferText(b));
    WriteJSONSchemaPage(*model->GetChild(0), pageA);
    WriteJSONSchemaPage(*clone, pageB);
    EXPECT_EQ(BufferText(pageA), BufferText(pageB));
}

// A caller that streams takes the output in pieces as it is written; the pieces joined are the
// text and the page written whole, the page's head included.
TEST(JSONSchemaDiagram, StreamedPiecesMakeTheWholeOutput) {
    std::u16string schema = u"{\"type\": \"object\", \"properties\": {";
    // Two thousand properties make the output long enough for the writers to hand it to the drain
    // more than once.
    for (int i = 0; i < 2000; ++i)
        schema += (i ? u", \"p" : u"\"p") + qv::U16(std::to_string(i)) +
                  u"\": {\"type\": \"string\", \"minLength\": 1}";
    schema += u"}}";
    auto model = SchemaModel(schema);
    ASSERT_NE(model, nullptr);
    using Writer = void (*)(const LJSONSchemaNode&, LMemChunkBuffer&, const LSchemaOutputDrain&);
    for (Writer write :
         {static_cast<Writer>(WriteJSONSchemaText), static_cast<Writer>(WriteJSONSchemaPage)}) {
        LMemChunkBuffer whole, streamed;
        // An empty drain keeps the whole output in the buffer.
        write(*model->GetChild(0), whole, {});
        std::u16string joined;
        int pieces = 0;
        // The drain receives the buffer written so far, keeps its text and clears it. The writer
        // must also call it for the last piece, since the buffer is expected empty at the end.
        write(*model->GetChild(0), streamed, [&](LMemChunkBuffer& out) {
            joined += BufferText(out);
            out.Clear();
            ++pieces;
        });
        EXPECT_GT(pieces, 1);
        EXPECT_FALSE(streamed.HasData());
        EXPECT_EQ(joined, BufferText(whole));
    }
}

// Pages of every kind of node, read by xmllint and by Xerces as XML.
TEST(JSONSchemaDiagram, PagesAreWellFormedXML) {
    // Every .json file of the data folder is drawn and checked by Xerces in this process. Each
    // page is also written as an .html file for a single xmllint run over them all.
    const fs::path data = qv::test::DataPath("schemamodel");
    qv::test::TempDir temp;
    std::vector<std::string> argv{"xmllint", "--noout"};
    for (const auto& entry : fs::directory_iterator(data)) {
        if (entry.path().extension() != ".json")
            continue;
        const std::string page = Page(qv::U16(qv::test::ReadFileBytes(entry.path())));
        EXPECT_EQ(qv::test::XercesWellFormedError(qv::U16(page)), "") << entry.path();
        const fs::path file = temp / (entry.path().stem().string() + ".html");
        qv::test::WriteFileBytes(file, page);
        argv.push_back(file.string());
    }
    // argv starts with the program and its flag, so more than three entries means at least two
    // pages were written.
    ASSERT_GT(argv.size(), 3u);
    const qv::test::ProgramRun run = qv::test::RunProgram(argv);
    // xmllint must exit with 0 and write nothing to its error stream.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
}

} // namespace
