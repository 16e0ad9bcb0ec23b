// A document's checks without a window: which check F8, F7, F10 and F11 run with which item and
// schema, and the text checks run on small texts.
#include <gtest/gtest.h>

#include <cstdio>

#include "editor/core/DocumentChecks.h"
#include "engine/results/LValidateResult.h"
#include "engine/results/LValidateResults.h"
#include "platform/Utf.h"
#include "tests/support/XercesTestEnv.h"

namespace {

using K = LCheckKind;
using R = LCheckRunner;

// Each row feeds one LDocumentCheckInput to PlanDocumentCheck and states the plan it must produce.
// The path, the limit of 250 and the JSON-LD schema setting are the same for every row, so only
// the row's own fields change the plan. For example, "F11 on JSON-LD without a schema" has no
// association but sets extensionIsJSONLD, so the schema expected in the plan is the setting's
// "/s/jsonld.json".
TEST(DocumentChecks, TheCheckOfEachCommandKindViewAndAssociation) {
    // The third field is the schema path that the F11 rows expect back. A document with only the
    // last flag set gets the schema-of-schema runner instead.
    const LFileAssociation none;
    const LFileAssociation schemaAssigned{u"", u"", u"/s/order.schema.json", false};
    const LFileAssociation markedSchema{u"", u"", u"", true};
    // `what` labels a failing row. The fields from `runner` to `schema` are expected results; the
    // fields before them are inputs.
    struct Case {
        const char* what;
        K kind;
        LViewKind view;
        LDocumentType type;
        LFileAssociation associations;
        bool jsonLD;
        std::u16string externalSchema;
        R runner;
        bool byView;
        std::int32_t resultLimit;
        bool cachedGrammars;
        std::u16string schema;
    };
    // The Schematron F8 row in the text view ignores the schema named by the command
    // ("/s/ignored.xsd"), uses the cached grammars and does not run through the view. The same
    // document in the grid falls back to the view's XML validation. The second F11 row sets the
    // JSON-LD flag as well, yet the assigned schema wins.
    const Case cases[] = {
        {"no view: nothing", K::Validate, LViewKind::None, LDocumentType::Plain, none, false, u"", R::None,
         false, 0, false, u""},
        {"F7 in the text view", K::WellFormed, LViewKind::Text, LDocumentType::Plain, none, false, u"",
         R::XMLWellFormed, true, 250, false, u""},
        {"F7 on a Schematron schema is still the view's", K::WellFormed, LViewKind::Text,
         LDocumentType::Schematron, none, false, u"", R::XMLWellFormed, true, 250, false, u""},
        {"F8: the view validates", K::Validate, LViewKind::Text, LDocumentType::Plain, none, false, u"",
         R::XMLValidate, true, 250, false, u""},
        {"F8 with a schema named by the command", K::Validate, LViewKind::Grid, LDocumentType::Plain, none,
         false, u"/s/a.xsd", R::XMLValidate, true, 250, false, u"/s/a.xsd"},
        {"F8 on a Schematron schema: the built-in schemas", K::Validate, LViewKind::Text,
         LDocumentType::Schematron, none, false, u"/s/ignored.xsd", R::SchematronSchema, false, 250, true,
         u""},
        {"F8 on a Schematron schema in the grid: the view's", K::Validate, LViewKind::Grid,
         LDocumentType::Schematron, none, false, u"", R::XMLValidate, true, 250, false, u""},
        {"F10", K::JSONSyntax, LViewKind::Text, LDocumentType::Plain, schemaAssigned, false, u"",
         R::JSONSyntax, false, 0, false, u""},
        {"F11 against the assigned schema", K::JSONSchema, LViewKind::Text, LDocumentType::Plain,
         schemaAssigned, true, u"", R::JSONSchema, false, 0, false, u"/s/order.schema.json"},
        {"F11 on JSON-LD without a schema: the setting's", K::JSONSchema, LViewKind::Text,
         LDocumentType::JSONLD, none, true, u"", R::JSONSchema, false, 0, false, u"/s/jsonld.json"},
        {"F11 without any schema", K::JSONSchema, LViewKind::Text, LDocumentType::Plain, none, false, u"",
         R::JSONSchema, false, 0, false, u""},
        {"F11 on a document marked as a schema", K::JSONSchema, LViewKind::Text, LDocumentType::Plain,
         markedSchema, false, u"", R::JSONSchemaOfSchema, false, 0, false, u""},
    };
    for (const Case& c : cases) {
        LDocumentCheckInput input;
        input.kind = c.kind;
        input.viewKind = c.view;
        input.documentType = c.type;
        // Every plan is expected to carry this path in its item, whichever runner is chosen.
        input.checkPath = u"/d/a.xml";
        // Only the XML runners are expected to pass this limit on; the JSON runners' items keep 0.
        input.maxParserResults = 250;
        input.associations = c.associations;
        input.extensionIsJSONLD = c.jsonLD;
        input.jsonLDSchema = u"/s/jsonld.json";
        input.externalSchema = c.externalSchema;
        const LDocumentCheckPlan plan = PlanDocumentCheck(input);
        EXPECT_EQ(plan.runner, c.runner) << c.what;
        // A plan with no runner is checked for its runner alone; its other fields are not
        // compared.
        if (c.runner == R::None)
            continue;
        EXPECT_EQ(plan.byView, c.byView) << c.what;
        EXPECT_EQ(plan.item.m_path, u"/d/a.xml") << c.what;
        EXPECT_EQ(plan.item.m_resultLimit, c.resultLimit) << c.what;
        EXPECT_EQ(plan.item.m_useCachedGrammars, c.cachedGrammars) << c.what;
        EXPECT_EQ(plan.item.m_externalSchema, c.schema) << c.what;
    }
}

// F8 on a JSON document validates it as JSON, never as XML; the large-file view checks the syntax
// of its file on its own (through the view, which runs it on a worker).
TEST(DocumentChecks, F8OnAJSONDocumentIsAJSONCheck) {
    const LFileAssociation none;
    const LFileAssociation schemaAssigned{u"", u"", u"/s/order.schema.json", false};
    const LFileAssociation markedSchema{u"", u"", u"", true};
    struct Case {
        const char* what;
        LContentFormat format;
        LViewKind view;
        LFileAssociation associations;
        bool jsonLD;
        R runner;
        bool byView;
        std::u16string schema;
    };
    // With JSON content, F8 takes the same branches as F11: an assigned schema, then the
    // schema-of-schema runner, then the JSON-LD setting, then plain syntax. The large-file view is
    // the exception: it checks syntax through the view and drops the assigned schema. XML and
    // other content still get XML validation through the view.
    const Case cases[] = {
        {"JSON with its schema", LContentFormat::JSON, LViewKind::Text, schemaAssigned, false, R::JSONSchema,
         false, u"/s/order.schema.json"},
        {"JSON in the grid", LContentFormat::JSON, LViewKind::Grid, schemaAssigned, false, R::JSONSchema,
         false, u"/s/order.schema.json"},
        {"a JSON schema: against its meta-schema", LContentFormat::JSON, LViewKind::Text, markedSchema, false,
         R::JSONSchemaOfSchema, false, u""},
        {"JSON-LD: the setting's schema", LContentFormat::JSON, LViewKind::Text, none, true, R::JSONSchema,
         false, u"/s/jsonld.json"},
        {"JSON without a schema: its syntax", LContentFormat::JSON, LViewKind::Text, none, false,
         R::JSONSyntax, false, u""},
        {"large JSON file: the file's syntax, by the view", LContentFormat::JSON, LViewKind::LargeFile,
         schemaAssigned, false, R::JSONSyntax, true, u""},
        {"XML stays XML", LContentFormat::XML, LViewKind::Text, schemaAssigned, false, R::XMLValidate, true,
         u""},
        {"other text stays XML", LContentFormat::Other, LViewKind::Text, none, false, R::XMLValidate, true,
         u""},
    };
    for (const Case& c : cases) {
        LDocumentCheckInput input;
        // Every row here is F8. Only the content format, the view and the associations differ.
        input.kind = K::Validate;
        input.viewKind = c.view;
        input.contentFormat = c.format;
        input.checkPath = u"/d/a.json";
        input.associations = c.associations;
        input.extensionIsJSONLD = c.jsonLD;
        input.jsonLDSchema = u"/s/jsonld.json";
        const LDocumentCheckPlan plan = PlanDocumentCheck(input);
        EXPECT_EQ(plan.runner, c.runner) << c.what;
        EXPECT_EQ(plan.byView, c.byView) << c.what;
        EXPECT_EQ(plan.item.m_externalSchema, c.schema) << c.what;
    }
    // Only the kind and view are set here, which is enough for F10 in the large-file view to go
    // through the view.
    LDocumentCheckInput f10;
    f10.kind = K::JSONSyntax;
    f10.viewKind = LViewKind::LargeFile;
    EXPECT_TRUE(PlanDocumentCheck(f10).byView) << "F10 in the large-file view runs through the view";

    // The file's check says that it read the file.
    auto results = NoteJSONCheckOfFile(std::make_unique<LValidateResults>());
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(results->GetCount(), 1u);
    EXPECT_EQ(results->GetResult(0)->m_type, kResultMessage);
    EXPECT_EQ(results->GetResult(0)->m_description,
              u"Well-formed check used current file content as JSON input.");
    EXPECT_EQ(NoteJSONCheckOfFile(nullptr), nullptr);
}

// The checks of a text as the document hands it over: the messages name the text's path and
// line; a check without what it needs runs nothing.
TEST(DocumentChecks, TextChecksReportOnTheTextUnderItsPath) {
    // This plan is built by hand, not by PlanDocumentCheck, so only the path and runner matter to
    // RunTextCheck.
    LDocumentCheckPlan plan;
    plan.item.m_path = u"/d/unsaved.xml";
    plan.runner = R::XMLWellFormed;
    auto xml = RunTextCheck(plan, u"<a>\n<b></a>\n", {});
    ASSERT_NE(xml, nullptr);
    ASSERT_GT(xml->GetCount(), 0u);
    EXPECT_EQ(xml->GetResult(0)->m_line, 2u);
    EXPECT_EQ(xml->m_path, u"/d/unsaved.xml");

    plan.runner = R::JSONSyntax;
    plan.item.m_path = u"/d/a.json";
    auto json = RunTextCheck(plan, u"{\"a\": 1,}\n", {});
    ASSERT_NE(json, nullptr);
    ASSERT_GT(json->GetCount(), 0u);
    EXPECT_EQ(json->GetResult(0)->m_line, 1u);
    // Valid JSON still returns a results object, just with no errors, rather than null.
    auto fine = RunTextCheck(plan, u"{\"a\": 1}\n", {});
    ASSERT_NE(fine, nullptr);
    EXPECT_EQ(fine->GetErrorCount(), 0);

    // The large-file view's text is a window of lines, not the document: F10 reads the file.
    const std::string file = ::testing::TempDir() + "/large-view.json";
    {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fputs("{\"a\": 1,\n\"b\": }\n", out);
        std::fclose(out);
    }
    LDocumentCheckInput large;
    large.kind = K::JSONSyntax;
    large.viewKind = LViewKind::LargeFile;
    large.checkPath = qv::U16(file);
    // For F10 in the large-file view, the planner itself sets fromFile.
    const LDocumentCheckPlan fromFile = PlanDocumentCheck(large);
    EXPECT_TRUE(fromFile.fromFile);
    auto ofFile = RunTextCheck(fromFile, u"{\"a\": 1}\n", {});
    ASSERT_NE(ofFile, nullptr);
    ASSERT_GT(ofFile->GetCount(), 0u) << "the file's error, not the text's";
    EXPECT_EQ(ofFile->GetResult(0)->m_line, 2u);
    // Removes the temporary file after the checks.
    std::remove(file.c_str());

    // A hand-built plan with the Schematron runner, or with no runner, returns null instead of
    // empty results.
    plan.runner = R::SchematronSchema; // no validator with the built-in schemas
    EXPECT_EQ(RunTextCheck(plan, u"<schema/>", {}), nullptr);
    plan.runner = R::None;
    EXPECT_EQ(RunTextCheck(plan, u"<a/>", {}), nullptr);
}

} // namespace
