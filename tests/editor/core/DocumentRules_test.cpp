#include <gtest/gtest.h>

#include <set>

#include "editor/core/DocumentRules.h"
#include "engine/results/LValidateResult.h"
#include "engine/settings/LFileExtensionList.h"
#include "platform/Utf.h"

namespace {

TEST(DocumentRules, OpenViewKind) {
    const LFileExtensionRecord jsonText{u"json", u"", 1, 0, 0};
    const LFileExtensionRecord xmlGrid{u"xml", u"", 0, 1, 0};
    const LFileExtensionRecord jsonNoView{u"json", u"", 1, 7, 0};
    struct Case {
        const char* name;
        LOpenViewInput input;
        std::int32_t kind;
    };
    const Case cases[] = {
        {"plain file", {kViewNone, false, false, u"a.xml", nullptr, true}, kViewText},
        {"json with grid setting", {kViewNone, false, false, u"a.JSON", nullptr, true}, kViewGrid},
        {"json without grid setting", {kViewNone, false, false, u"a.json", nullptr, false}, kViewText},
        {"record's text view wins over the json setting",
         {kViewNone, false, false, u"a.json", &jsonText, true},
         kViewText},
        {"record asks for the grid", {kViewNone, false, false, u"a.xml", &xmlGrid, false}, kViewGrid},
        {"record with another view leaves the choice",
         {kViewNone, false, false, u"a.json", &jsonNoView, true},
         kViewGrid},
        {"signed document opens as text", {kViewNone, false, true, u"a.xml", &xmlGrid, false}, kViewText},
        {"too large opens in the large-file view",
         {kViewNone, true, false, u"a.xml", &xmlGrid, false},
         kViewLargeFile},
        {"explicit kind kept", {kViewGrid, false, false, u"a.xml", &jsonText, false}, kViewGrid},
        {"explicit kind, too large", {kViewText, true, false, u"a.xml", nullptr, false}, kViewLargeFile},
        {"no display name", {kViewNone, false, false, u"", &xmlGrid, true}, kViewText},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseOpenViewKind(c.input), c.kind) << c.name;
}

TEST(DocumentRules, ViewSwitchWithoutGridAndLargeFileViews) {
    using A = LViewSwitchAction;
    const LAvailableViews none;
    LAvailableViews all;
    all.m_grid = all.m_largeFile = all.m_jsonSchema = true;
    struct Case {
        const char* name;
        std::int32_t current, target;
        bool hasText;
        std::int32_t templateKind;
        LAvailableViews views;
        A action;
        bool textOnRefusal;
    };
    const Case cases[] = {
        {"same kind", kViewText, kViewText, true, kTemplateNone, none, A::Nothing, false},
        {"to the no-view kind", kViewText, kViewNone, false, kTemplateNone, all, A::Refuse, false},
        {"new document to text", kViewNone, kViewText, false, kTemplateXML, none, A::ShowText, true},
        {"new document to a missing grid shows text", kViewNone, kViewGrid, true, kTemplateNone, none,
         A::ShowText, true},
        {"text to a missing grid is refused", kViewText, kViewGrid, true, kTemplateNone, none, A::Refuse,
         false},
        {"text to the grid", kViewText, kViewGrid, true, kTemplateNone, all, A::ShowGrid, false},
        {"new document to the grid", kViewNone, kViewGrid, true, kTemplateNone, all, A::ShowGrid, true},
        {"large file only for a new document", kViewText, kViewLargeFile, true, kTemplateNone, all, A::Refuse,
         false},
        {"new document to a missing large-file view", kViewNone, kViewLargeFile, false, kTemplateNone, none,
         A::Refuse, true},
        {"new document to the large-file view", kViewNone, kViewLargeFile, false, kTemplateNone, all,
         A::ShowLargeFile, true},
        {"JSON Schema view refuses template 0", kViewText, kViewJSONSchema, true, kTemplateXML, all,
         A::Refuse, false},
        {"JSON Schema view with a JSON text", kViewText, kViewJSONSchema, true, kTemplateNone, all,
         A::ShowJSONSchema, false},
        {"JSON Schema view without text needs template 1", kViewNone, kViewJSONSchema, false, kTemplateNone,
         all, A::Refuse, false},
        {"new JSON schema without the view shows text", kViewNone, kViewJSONSchema, false, kTemplateJSON,
         none, A::ShowText, true},
        {"grid back to text", kViewGrid, kViewText, false, kTemplateNone, all, A::ShowText, false},
    };
    for (const auto& c : cases) {
        const LViewSwitchPlan plan = PlanViewSwitch(c.current, c.target, c.hasText, c.templateKind, c.views);
        EXPECT_EQ(plan.m_action, c.action) << c.name;
        if (plan.m_action == A::Refuse || plan.m_action == A::ShowGrid)
            EXPECT_EQ(plan.m_textViewOnRefusal, c.textOnRefusal) << c.name;
    }
    EXPECT_EQ(qv::U8(TemplateText(kTemplateXML)), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    EXPECT_EQ(qv::U8(TemplateText(kTemplateJSON)), "{\n\t\n}\n");
    EXPECT_EQ(TemplateText(kTemplateNone), u"");
    EXPECT_FALSE(TurnWordWrapOffFor(10'000'000));
    EXPECT_TRUE(TurnWordWrapOffFor(10'000'001));
}

TEST(DocumentRules, ContentFormatAndDocumentType) {
    struct Case {
        std::int32_t format, type;
        std::int32_t content, documentType;
    };
    const Case cases[] = {
        {0, 0, kContentXML, kDocumentPlain},
        {1, 0, kContentJSON, kDocumentPlain},
        {2, 0, kContentYAML, kDocumentPlain},
        {3, 0, kContentText, kDocumentPlain},
        {5, 0, -1, kDocumentPlain},
        {9, 0, kContentXML, kDocumentPlain},
        {0, 3, kContentXML, kDocumentSchematron},
        {1, 4, kContentJSON, kDocumentJSONLD},
        {0, 1, kContentXML, kDocumentPlain},
    };
    for (const auto& c : cases) {
        const LFileExtensionRecord record{u"x", u"", c.format, 0, c.type};
        EXPECT_EQ(ContentFormatFromRecord(&record), c.content) << c.format;
        EXPECT_EQ(DocumentTypeFromRecord(&record, kDocumentPlain), c.documentType) << c.type;
    }
    EXPECT_EQ(ContentFormatFromRecord(nullptr), -1);
    EXPECT_EQ(DocumentTypeFromRecord(nullptr, kDocumentJSONLD), kDocumentJSONLD);
    EXPECT_EQ(DocumentTypeForName(u"Rules.SCH", kDocumentPlain), kDocumentSchematron);
    EXPECT_EQ(DocumentTypeForName(u"/a.sch/b.xml", kDocumentPlain), kDocumentPlain);
    EXPECT_EQ(DocumentTypeForName(u"sch", kDocumentJSONLD), kDocumentJSONLD);
}

TEST(DocumentRules, TheThirtySevenSchemaWords) {
    const auto& words = JSONSchemaWords();
    EXPECT_EQ(words.size(), 37u);
    EXPECT_EQ(std::set<std::u16string>(words.begin(), words.end()).size(), 37u);
    EXPECT_EQ(words.front(), u"type");
    EXPECT_EQ(words.back(), u"multipleOf");
    for (const char16_t* w : {u"definitions", u"$ref", u"$schema", u"divisibleBy", u"disallow", u"extends"})
        EXPECT_NE(std::find(words.begin(), words.end(), w), words.end()) << qv::U8(w);
}

// "Open assigned schema": which location the document names and where it is opened from.
TEST(DocumentRules, AssignedSchemaOfAnXMLDocument) {
    using List = std::vector<std::u16string>;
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

TEST(DocumentRules, GoToResultOrder) {
    using S = LGoToStep;
    struct Case {
        const char* name;
        const char16_t* file;
        std::uint32_t line;
        const char16_t* xpath;
        const char16_t* instancePointer;
        const char16_t* schemaPointer;
        std::int32_t view;
        bool elsewhere;
        std::vector<S> steps;
        const char16_t* pointer;
    };
    const Case cases[] = {
        {"text: pointer, line, XPath",
         u"",
         3,
         u"/a",
         u"/x",
         u"/s",
         kViewText,
         false,
         {S::LocatePointer, S::GoToLine, S::SelectXPath},
         u"/x"},
        {"schema pointer when no instance pointer",
         u"",
         0,
         u"",
         u"",
         u"/s",
         kViewText,
         false,
         {S::LocatePointer},
         u"/s"},
        {"line only", u"/d/a.xml", 7, u"", u"", u"", kViewText, false, {S::GoToLine}, u""},
        {"grid: XPath, pointer, line",
         u"",
         2,
         u"/a",
         u"/x",
         u"",
         kViewGrid,
         false,
         {S::SelectXPath, S::SelectJSONPointer, S::GoToLine},
         u"/x"},
        {"grid without XPath", u"", 0, u"", u"/x", u"", kViewGrid, false, {S::SelectJSONPointer}, u"/x"},
        {"another file moves only there", u"/d/b.xml", 3, u"/a", u"", u"", kViewText, true, {}, u""},
        {"paths compared as they are", u"/d/A.xml", 3, u"", u"", u"", kViewText, true, {}, u""},
        {"same path written differently",
         u"/d/a.xml/",
         3,
         u"",
         u"",
         u"",
         kViewText,
         false,
         {S::GoToLine},
         u""},
        {"nothing to go to", u"", 0, u"", u"", u"", kViewText, false, {}, u""},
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
        if (!c.elsewhere)
            EXPECT_EQ(plan.m_pointer, c.pointer) << c.name;
        else
            EXPECT_EQ(plan.m_file, c.file) << c.name;
    }
}

TEST(DocumentRules, NamesAndLayout) {
    std::int32_t counter = 0;
    EXPECT_EQ(NextUntitledTitle(counter), u"Untitled1");
    EXPECT_EQ(NextUntitledTitle(counter), u"Untitled2");
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(DisplayName(u"", u"/d/e/a.xml"), u"a.xml");
    EXPECT_EQ(DisplayName(u"untitled.json", u""), u"untitled.json");
    EXPECT_EQ(TabTitle(u"a.xml", true), u"a.xml*");
    EXPECT_EQ(TabTitle(u"a.xml", false), u"a.xml");
    EXPECT_EQ(FileExtension(u"/d.x/file"), u"");
    EXPECT_EQ(FileExtension(u"/d/file.tar.gz"), u"gz");
    EXPECT_FALSE(SameDocumentPath(u"", u""));
    EXPECT_TRUE(SameDocumentPath(u"/a\\b.xml", u"/a/b.xml"));

    const LTabGroupLayout split = LayOutTabGroups({0, 0, 101, 50}, true);
    EXPECT_EQ(split.m_left, (LTabRect{0, 0, 48, 50}));
    EXPECT_EQ(split.m_right.x, 52);
    EXPECT_EQ(split.m_right.x + split.m_right.width, 99);
    const LTabGroupLayout whole = LayOutTabGroups({0, 0, 101, 50}, false);
    EXPECT_EQ(whole.m_left, (LTabRect{0, 0, 101, 50}));
    EXPECT_EQ(whole.m_right.width, 0);
}

} // namespace
