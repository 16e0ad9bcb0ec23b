/*
 * Checks the editor's document rules as plain functions, with no window involved. The rules cover
 * which view a file opens in, how a switch between views is planned, how an extension record's
 * numbers map to a content format and document type, and what a file is checked as on opening.
 * They also cover the JSON Schema keyword lists by draft, where an assigned XML schema is looked
 * up, the steps for going to a validation result, and names and tab layout. Most tests run a table
 * of cases through one or two functions and tag each failure with the case's name. The tests share
 * no state; the untitled counter is local to its test.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "editor/core/DocumentRules.h"
#include "engine/results/LValidateResult.h"
#include "engine/settings/LFileExtensionList.h"
#include "platform/Utf.h"

namespace {

using V = LViewKind;
using F = LContentFormat;
using D = LDocumentType;

// The record's third number is its format (1 JSON, 0 XML) and the fourth its view: 0 asks for
// text, 1 for the grid, and 7 matches neither.
TEST(DocumentRules, OpenViewKind) {
    const LFileExtensionRecord jsonText{u"json", u"", 1, 0, 0};
    const LFileExtensionRecord xmlGrid{u"xml", u"", 0, 1, 0};
    const LFileExtensionRecord jsonNoView{u"json", u"", 1, 7, 0};
    struct Case {
        const char* name;
        LOpenViewInput input;
        LViewKind kind;
    };
    // Each input gives, in order, the kind asked for, whether the file is too large, whether it is
    // signed, the display name, the extension record or null, and the JSON grid setting.
    const Case cases[] = {
        {"plain file", {V::None, false, false, u"a.xml", nullptr, true}, V::Text},
        {"json with grid setting", {V::None, false, false, u"a.JSON", nullptr, true}, V::Grid},
        {"json without grid setting", {V::None, false, false, u"a.json", nullptr, false}, V::Text},
        {"record's text view wins over the json setting",
         {V::None, false, false, u"a.json", &jsonText, true},
         V::Text},
        {"record asks for the grid", {V::None, false, false, u"a.xml", &xmlGrid, false}, V::Grid},
        {"record with another view leaves the choice",
         {V::None, false, false, u"a.json", &jsonNoView, true},
         V::Grid},
        {"signed document opens as text", {V::None, false, true, u"a.xml", &xmlGrid, false}, V::Text},
        {"too large opens in the large-file view",
         {V::None, true, false, u"a.xml", &xmlGrid, false},
         V::LargeFile},
        {"explicit kind kept", {V::Grid, false, false, u"a.xml", &jsonText, false}, V::Grid},
        {"explicit kind, too large", {V::Text, true, false, u"a.xml", nullptr, false}, V::LargeFile},
        {"no display name", {V::None, false, false, u"", &xmlGrid, true}, V::Text},
    };
    // The precedence these cases imply: too large always gives the large-file view, even over an
    // explicit kind. An explicit kind is kept otherwise. Next a signed file opens as text, then an
    // empty name opens as text, then the record's own view applies. The setting picks the grid for
    // a .json name in any letter case.
    for (const auto& c : cases)
        EXPECT_EQ(ChooseOpenViewKind(c.input), c.kind) << c.name;
}

// None stands both for a new document with no view yet as current and for the no-view target,
// which is always refused.
TEST(DocumentRules, ViewSwitchWithoutGridAndLargeFileViews) {
    using A = LViewSwitchAction;
    const LAvailableViews none;
    LAvailableViews all;
    all.m_grid = all.m_largeFile = all.m_jsonSchema = true;
    struct Case {
        const char* name;
        LViewKind current, target;
        bool hasText;
        LContentFormat templateFormat;
        LAvailableViews views;
        A action;
        bool textOnRefusal;
    };
    // From a new document, a missing grid or JSON Schema view falls back to text, but a missing
    // large-file view is refused. From text, the large-file view is refused even when available.
    // The JSON Schema view is refused for an XML template, or for an Other template without text.
    const Case cases[] = {
        {"same kind", V::Text, V::Text, true, F::Other, none, A::Nothing, false},
        {"to the no-view kind", V::Text, V::None, false, F::Other, all, A::Refuse, false},
        {"new document to text", V::None, V::Text, false, F::XML, none, A::ShowText, true},
        {"new document to a missing grid shows text", V::None, V::Grid, true, F::Other, none, A::ShowText,
         true},
        {"text to a missing grid is refused", V::Text, V::Grid, true, F::Other, none, A::Refuse, false},
        {"text to the grid", V::Text, V::Grid, true, F::Other, all, A::ShowGrid, false},
        {"new document to the grid", V::None, V::Grid, true, F::Other, all, A::ShowGrid, true},
        {"large file only for a new document", V::Text, V::LargeFile, true, F::Other, all, A::Refuse, false},
        {"new document to a missing large-file view", V::None, V::LargeFile, false, F::Other, none, A::Refuse,
         true},
        {"new document to the large-file view", V::None, V::LargeFile, false, F::Other, all, A::ShowLargeFile,
         true},
        {"JSON Schema view refuses template 0", V::Text, V::JSONSchema, true, F::XML, all, A::Refuse, false},
        {"JSON Schema view with a JSON text", V::Text, V::JSONSchema, true, F::Other, all, A::ShowJSONSchema,
         false},
        {"JSON Schema view without text needs template 1", V::None, V::JSONSchema, false, F::Other, all,
         A::Refuse, false},
        {"new JSON schema without the view shows text", V::None, V::JSONSchema, false, F::JSON, none,
         A::ShowText, true},
        {"grid back to text", V::Grid, V::Text, false, F::Other, all, A::ShowText, false},
    };
    for (const auto& c : cases) {
        const LViewSwitchPlan plan =
            PlanViewSwitch(c.current, c.target, c.hasText, c.templateFormat, c.views);
        EXPECT_EQ(plan.m_action, c.action) << c.name;
        // The text-view-on-refusal flag is only compared for Refuse and ShowGrid plans. In the
        // table it is true exactly when the switch starts from a new document.
        if (plan.m_action == A::Refuse || plan.m_action == A::ShowGrid) {
            EXPECT_EQ(plan.m_textViewOnRefusal, c.textOnRefusal) << c.name;
        }
    }
    EXPECT_EQ(qv::U8(TemplateText(F::XML)), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    EXPECT_EQ(qv::U8(TemplateText(F::JSON)), "{\n\t\n}\n");
    EXPECT_EQ(TemplateText(F::Other), u"");
    // The limit is strict: exactly 10,000,000 keeps word wrap, one more turns it off.
    EXPECT_FALSE(TurnWordWrapOffFor(10'000'000));
    EXPECT_TRUE(TurnWordWrapOffFor(10'000'001));
}

// The record is built with format and type as its third and fifth numbers; the view number is left
// 0.
TEST(DocumentRules, ContentFormatAndDocumentType) {
    struct Case {
        std::int32_t format, type; // the record's numbers
        std::optional<LContentFormat> content;
        LDocumentType documentType;
    };
    // Format 5 has no content format, while 9 maps to XML like 0. Type 3 is Schematron, 4 is
    // JSON-LD, and 1 stays Plain like 0.
    const Case cases[] = {
        {0, 0, F::XML, D::Plain},      {1, 0, F::JSON, D::Plain},      {2, 0, F::YAML, D::Plain},
        {3, 0, F::Other, D::Plain},    {5, 0, std::nullopt, D::Plain}, {9, 0, F::XML, D::Plain},
        {0, 3, F::XML, D::Schematron}, {1, 4, F::JSON, D::JSONLD},     {0, 1, F::XML, D::Plain},
    };
    for (const auto& c : cases) {
        const LFileExtensionRecord record{u"x", u"", c.format, 0, c.type};
        EXPECT_EQ(ContentFormatFromRecord(&record), c.content) << c.format;
        EXPECT_EQ(DocumentTypeFromRecord(&record, D::Plain), c.documentType) << c.type;
        EXPECT_EQ(IsJSONLDRecord(&record), c.type == 4) << c.type;
    }
    // With no record there is no format, and the type falls back to the default passed in.
    EXPECT_EQ(ContentFormatFromRecord(nullptr), std::nullopt);
    EXPECT_EQ(DocumentTypeFromRecord(nullptr, D::JSONLD), D::JSONLD);
    EXPECT_FALSE(IsJSONLDRecord(nullptr));
    // The extension is matched without regard to case, and only in the last path component. A bare
    // "sch" with no dot has no extension, so the fallback stays.
    EXPECT_EQ(DocumentTypeForName(u"Rules.SCH", D::Plain), D::Schematron);
    EXPECT_EQ(DocumentTypeForName(u"/a.sch/b.xml", D::Plain), D::Plain);
    EXPECT_EQ(DocumentTypeForName(u"sch", D::JSONLD), D::JSONLD);
}

// What a file gets checked as when it opens: XML and JSON only; plain text is no XML.
TEST(DocumentRules, OpenCheckFormat) {
    using F = LContentFormat;
    // An empty optional means the file is not checked at all.
    const std::optional<F> none;
    const struct {
        const char* what;
        std::optional<F> record;
        F content;
        const char16_t* name;
        const char16_t* text;
        std::optional<F> expected;
    } cases[] = {
        {"XML by its record, whatever the text", F::XML, F::XML, u"a.xsd", u"foo", F::XML},
        {"JSON by its record", F::JSON, F::JSON, u"a.geo", u"foo", F::JSON},
        {"YAML by its record", F::YAML, F::YAML, u"a.yml", u"<a/>", none},
        {"other text by its record", F::Other, F::Other, u"a.log", u"<a/>", none},
        {"no record, .json", none, F::JSON, u"a.json", u"foo", F::JSON},
        {"no record, .xml", none, F::XML, u"a.XML", u"foo", F::XML},
        {"no record, .txt of plain text", none, F::XML, u"notes.txt", u"foo bar bar", none},
        {"no record, .txt empty", none, F::XML, u"notes.txt", u"", none},
        {"no record, .txt of markup", none, F::XML, u"notes.txt", u"\uFEFF \r\n<a/>", F::XML},
        {"no record, .xsd", none, F::XML, u"s.xsd", u"<?xml version=\"1.0\"?><xs:schema/>", F::XML},
        {"no record, other text", none, F::Other, u"a.yml", u"<a/>", none},
    };
    // Probing every case with markup and with plain text ties OpenCheckReadsTextStart to the
    // answer. It must be true only when the text's start can change the result, as for a .txt with
    // no record. There "<a/>" gives XML and "foo" gives nothing; a byte order mark, spaces and a
    // CRLF before the '<' still count as markup.
    for (const auto& c : cases) {
        EXPECT_EQ(OpenCheckFormat(c.record, c.content, c.name, c.text), c.expected) << c.what;
        // The text's start is to be read exactly where it can change the answer.
        const bool decides = OpenCheckFormat(c.record, c.content, c.name, u"<a/>") !=
                             OpenCheckFormat(c.record, c.content, c.name, u"foo");
        EXPECT_EQ(OpenCheckReadsTextStart(c.record, c.content, c.name), decides) << c.what;
    }
}

// The list must hold 37 distinct words, starting with "type" and ending with "multipleOf". It must
// also include older words such as "divisibleBy", "disallow" and "extends".
TEST(DocumentRules, TheThirtySevenSchemaWords) {
    const auto& words = JSONSchemaWords();
    EXPECT_EQ(words.size(), 37u);
    EXPECT_EQ(std::set<std::u16string>(words.begin(), words.end()).size(), 37u);
    EXPECT_EQ(words.front(), u"type");
    EXPECT_EQ(words.back(), u"multipleOf");
    for (const char16_t* w : {u"definitions", u"$ref", u"$schema", u"divisibleBy", u"disallow", u"extends"})
        EXPECT_NE(std::find(words.begin(), words.end(), w), words.end()) << qv::U8(w);
}

// Completion offers the keywords of the draft the schema names.
TEST(DocumentRules, SchemaWordsOfTheNamedDraft) {
    // Each case gives the schema text, the draft number expected from it, one word its list must
    // contain and one it must not.
    const struct {
        const char16_t* text;
        int draft;
        const char16_t* has;
        const char16_t* hasNot;
    } cases[] = {
        {u"{}", 4, u"divisibleBy", u"const"},
        {u"{\"$schema\": \"http://json-schema.org/draft-04/schema#\"}", 4, u"extends", u"$defs"},
        {u"{\"$schema\" :\n \"http://json-schema.org/draft-06/schema#\"}", 6, u"const", u"if"},
        {u"{\"$schema\":\"http://json-schema.org/draft-07/schema\"}", 7, u"if", u"$defs"},
        {u"{\"$schema\":\"https://json-schema.org/draft/2019-09/schema\"}", 2019, u"$recursiveRef",
         u"prefixItems"},
        {u"{\"title\":\"x\",\"$schema\":\"https://json-schema.org/draft/2020-12/schema\"}", 2020,
         u"prefixItems", u"$recursiveRef"},
        {u"{\"$schema\":\"https://example.com/mine\"}", 4, u"multipleOf", u"unevaluatedProperties"},
        {u"{\"$schema\": 7}", 4, u"id", u"$id"},
    };
    // No $schema, an unknown URI or a non-string value all give draft 4. Whitespace and newlines
    // around the colon are allowed, $schema need not be the first member, and the trailing '#' is
    // optional. Each draft's list is also checked for duplicates.
    for (const auto& c : cases) {
        EXPECT_EQ(JSONSchemaDraftOfText(c.text), c.draft) << qv::U8(c.text);
        const auto& words = JSONSchemaWordsOfDraft(c.draft);
        EXPECT_NE(std::find(words.begin(), words.end(), c.has), words.end()) << qv::U8(c.text);
        EXPECT_EQ(std::find(words.begin(), words.end(), c.hasNot), words.end()) << qv::U8(c.text);
        EXPECT_EQ(std::set<std::u16string>(words.begin(), words.end()).size(), words.size()) << c.draft;
    }
    // Draft 3 is served by the very same list object as JSONSchemaWords, compared by address.
    EXPECT_EQ(&JSONSchemaWordsOfDraft(3), &JSONSchemaWords());
}

// "Open assigned schema": which location the document names and where it is opened from.
TEST(DocumentRules, AssignedSchemaOfAnXMLDocument) {
    using List = std::vector<std::u16string>;
    // The location list holds whitespace-separated namespace and location pairs, with tabs and
    // newlines counting as separators. The first pair's location wins over the no-namespace
    // location. A single token is taken as the location itself, and the no-namespace value is
    // trimmed.
    const struct {
        List schemaLocations;
        List noNamespace;
        std::u16string location;
    } named[] = {
        {{u"urn:a  sub/a.xsd  urn:b b.xsd"}, {u"n.xsd"}, u"sub/a.xsd"},
        {{u"\n urn:a\n\ta.xsd \n"}, {}, u"a.xsd"},
        {{u"alone.xsd"}, {}, u"alone.xsd"},
        {{}, {u"  n.xsd "}, u"n.xsd"},
        {{}, {}, u""},
    };
    for (const auto& c : named)
        EXPECT_EQ(NamedSchemaLocation(c.schemaLocations, c.noNamespace), c.location) << qv::U8(c.location);

    // A relative location is resolved against the document's folder with ".." collapsed. Absolute
    // paths and URLs pass unchanged, as does any location when the document has no path.
    const struct {
        std::u16string location, documentPath, path;
    } paths[] = {
        {u"sub/a.xsd", u"/w/d/doc.xml", u"/w/d/sub/a.xsd"},
        {u"../s/a.xsd", u"/w/d/doc.xml", u"/w/s/a.xsd"},
        {u"/abs/a.xsd", u"/w/d/doc.xml", u"/abs/a.xsd"},
        {u"http://example.org/a.xsd", u"/w/d/doc.xml", u"http://example.org/a.xsd"},
        {u"a.xsd", u"", u"a.xsd"}, // an unsaved document has no folder
        {u"", u"/w/d/doc.xml", u""},
    };
    for (const auto& c : paths)
        EXPECT_EQ(AssignedSchemaPath(c.location, c.documentPath), c.path) << qv::U8(c.location);
}

// Every record is planned against the open document "/d/a.xml". An empty file in a record means
// that document.
TEST(DocumentRules, GoToResultOrder) {
    using S = LGoToStep;
    struct Case {
        const char* name;
        const char16_t* file;
        std::uint32_t line;
        const char16_t* xpath;
        const char16_t* instancePointer;
        const char16_t* schemaPointer;
        LViewKind view;
        bool elsewhere;
        std::vector<S> steps;
        const char16_t* pointer;
    };
    // In the text view, the instance pointer goes first, then the line, then the XPath, and the
    // schema pointer is used only without an instance pointer. The grid's order is XPath, JSON
    // pointer, line. A zero line or empty XPath adds no step.
    const Case cases[] = {
        {"text: pointer, line, XPath",
         u"",
         3,
         u"/a",
         u"/x",
         u"/s",
         V::Text,
         false,
         {S::LocatePointer, S::GoToLine, S::SelectXPath},
         u"/x"},
        {"schema pointer when no instance pointer",
         u"",
         0,
         u"",
         u"",
         u"/s",
         V::Text,
         false,
         {S::LocatePointer},
         u"/s"},
        {"line only", u"/d/a.xml", 7, u"", u"", u"", V::Text, false, {S::GoToLine}, u""},
        {"grid: XPath, pointer, line",
         u"",
         2,
         u"/a",
         u"/x",
         u"",
         V::Grid,
         false,
         {S::SelectXPath, S::SelectJSONPointer, S::GoToLine},
         u"/x"},
        {"grid without XPath", u"", 0, u"", u"/x", u"", V::Grid, false, {S::SelectJSONPointer}, u"/x"},
        {"another file moves only there", u"/d/b.xml", 3, u"/a", u"", u"", V::Text, true, {}, u""},
        {"paths compared as they are", u"/d/A.xml", 3, u"", u"", u"", V::Text, true, {}, u""},
        {"same path written differently", u"/d/a.xml/", 3, u"", u"", u"", V::Text, false, {S::GoToLine}, u""},
        {"nothing to go to", u"", 0, u"", u"", u"", V::Text, false, {}, u""},
    };
    for (const auto& c : cases) {
        LValidateResult record;
        record.m_file = c.file;
        record.m_line = c.line;
        record.m_xpath = c.xpath;
        record.m_instancePointer = c.instancePointer;
        record.m_schemaPointer = c.schemaPointer;
        const LGoToResultPlan plan = PlanGoToResult(record, u"/d/a.xml", c.view);
        EXPECT_EQ(plan.m_openElsewhere, c.elsewhere) << c.name;
        EXPECT_EQ(plan.m_steps, c.steps) << c.name;
        // A result in another file gets no steps, only that file to open. Letter case makes
        // "/d/A.xml" another file, while a trailing slash does not.
        if (!c.elsewhere)
            EXPECT_EQ(plan.m_pointer, c.pointer) << c.name;
        else
            EXPECT_EQ(plan.m_file, c.file) << c.name;
    }
}

TEST(DocumentRules, NamesAndLayout) {
    // The counter is increased before it is used, so a counter at 0 yields "Untitled1" and ends at
    // 2 after two calls.
    std::int32_t counter = 0;
    EXPECT_EQ(NextUntitledTitle(counter), u"Untitled1");
    EXPECT_EQ(NextUntitledTitle(counter), u"Untitled2");
    EXPECT_EQ(counter, 2);
    // A non-empty first name is used as it stands; otherwise the path's last component is taken.
    EXPECT_EQ(DisplayName(u"", u"/d/e/a.xml"), u"a.xml");
    EXPECT_EQ(DisplayName(u"untitled.json", u""), u"untitled.json");
    EXPECT_EQ(TabTitle(u"a.xml", true), u"a.xml*");
    EXPECT_EQ(TabTitle(u"a.xml", false), u"a.xml");
    // Only the last component's last dot counts, so "file.tar.gz" gives "gz" and the dot in "/d.x"
    // gives nothing.
    EXPECT_EQ(FileExtension(u"/d.x/file"), u"");
    EXPECT_EQ(FileExtension(u"/d/file.tar.gz"), u"gz");
    // Two empty paths are never the same document, and a backslash compares equal to a slash.
    EXPECT_FALSE(SameDocumentPath(u"", u""));
    EXPECT_TRUE(SameDocumentPath(u"/a\\b.xml", u"/a/b.xml"));

    // Split at width 101, the left group spans 0 to 48 and the right group spans 52 to 99, giving
    // widths of 48 and 47 with a gap of 4 between them.
    const LTabGroupLayout split = LayOutTabGroups({0, 0, 101, 50}, true);
    EXPECT_EQ(split.m_left, (LTabRect{0, 0, 48, 50}));
    EXPECT_EQ(split.m_right.x, 52);
    EXPECT_EQ(split.m_right.x + split.m_right.width, 99);
    // Without a split, the left group takes the whole rectangle and the right group gets zero
    // width.
    const LTabGroupLayout whole = LayOutTabGroups({0, 0, 101, 50}, false);
    EXPECT_EQ(whole.m_left, (LTabRect{0, 0, 101, 50}));
    EXPECT_EQ(whole.m_right.width, 0);
}

} // namespace
