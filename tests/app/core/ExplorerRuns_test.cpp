/*
 * Drives the explorer's batch checks (validation, well-formedness, JSON syntax, rechecks,
 * find-invalid, FIFO refusal, pumped work) over a temporary folder of small XML, JSON and schema
 * files. FakeRunHost plays the pump, status and report roles at once and records every call, so
 * each test compares the recorded events, status texts, stored results and report paths with the
 * expected ones. Cancellation is steered through the pump: a host cancels at a set pump count or
 * once a chosen file's results are stored. LPumpedRunGuard ties deferred folder work to the end of
 * a run. The last tests cover saving a directory structure through faked dialog hooks and the job
 * bookkeeping for that save.
 */
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/core/ConversionCommands.h"
#include "app/core/DirectoryStructure.h"
#include "app/core/EngineCommands.h"
#include "app/core/LEngineRuns.h"
#include "app/core/LExplorerRuns.h"
#include "engine/results/LValidateResult.h"
#include "engine/results/LValidateResults.h"
#include "engine/schematron/LSchematronSettings.h"
#include "engine/settings/LFileExtensionList.h"
#include "explorer/core/WSFileRecord.h"
#include "explorer/core/WSFileStorage.h"
#include "platform/Utf.h"
#include "tests/support/FakeUiHooks.h"
#include "tests/support/FakeXSLEngine.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace {

namespace fs = std::filesystem;
using qv::test::TempDir;
using qv::test::U16Path;
using qv::test::WriteFileBytes;

// The schema declares one element n of type xs:int, so an instance is valid only when its text is
// an integer.
constexpr const char* kSchema = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
<xs:element name="n" type="xs:int"/></xs:schema>)";

// Wraps a value in an n element that names s.xsd through noNamespaceSchemaLocation, so the schema
// is looked up beside the instance: "1" validates, while "x" or "y" does not.
std::string Instance(const std::string& value) {
    return "<n xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:noNamespaceSchemaLocation=\"s.xsd\">" +
           value + "</n>\n";
}

// Pump, status and report in one fake: cancel after a number of pumps or once a file's results
// are stored, everything recorded.
class FakeRunHost : public LExplorerRunPump, public LExplorerRunStatus, public LExplorerRunReport {
public:
    void Begin(const std::u16string& text) override { events.push_back(u"begin " + text); }
    // The count rises before the test, so cancelAtPump 3 cancels on the third pump; 0 turns that
    // trigger off. The other trigger fires once cancelAfter's results have been stored. On the
    // first cancel, if a guard is set, a folder change goes through RunOrDefer and is recorded
    // when the guard lets it run.
    bool PumpAndCheckCancel() override {
        ++pumps;
        const bool cancel = (cancelAtPump > 0 && pumps >= cancelAtPump) ||
                            (!cancelAfter.empty() && stored.count(cancelAfter));
        if (cancel && !cancelled && guard)
            guard->RunOrDefer([this] { events.push_back(u"deferred folder change"); });
        // cancelled latches, so the guard gets its work only once even though cancel is reported
        // again on later pumps.
        cancelled = cancelled || cancel;
        return cancel;
    }
    void End() override { events.push_back(u"end"); }
    void SetStatusText(const std::u16string& text) override { statusTexts.push_back(text); }
    // storedOrder keeps arrival order, including repeats of a path. The map keeps only the latest
    // results per path.
    void StoreResults(const LExplorerRunItem& item, std::unique_ptr<LValidateResults> results) override {
        storedOrder.push_back(item.path);
        stored[item.path] = std::move(results);
    }
    // reportPaths is cleared first, so it holds only the files of the last report shown.
    void ShowReport(const std::u16string& caption, const std::vector<const LValidateResults*>& results,
                    bool alwaysShowFiles) override {
        events.push_back(u"report " + caption);
        reportPaths.clear();
        for (const LValidateResults* r : results)
            reportPaths.push_back(r->m_path);
        reportAlwaysShowsFiles = alwaysShowFiles;
    }
    void AddToReportsPage(const LValidateResults& results) override { reportsPage.push_back(results.m_path); }
    void ShowMessage(const std::u16string& text) override { events.push_back(u"message " + text); }

    int cancelAtPump = 0;
    std::u16string cancelAfter;
    bool cancelled = false;
    int pumps = 0;
    std::vector<std::u16string> storedOrder;
    LPumpedRunGuard* guard = nullptr;
    std::vector<std::u16string> events, statusTexts, reportPaths, reportsPage;
    std::map<std::u16string, std::unique_ptr<LValidateResults>> stored;
    bool reportAlwaysShowsFiles = false;
};

class ExplorerRuns : public testing::Test {
protected:
    // The folder holds a valid a.xml, an invalid b.xml, a malformed c.xml, d.json with a trailing
    // comma, and a c.txt no check lists. It also holds sub/e.xml, which names a sub/s.xsd that
    // does not exist. The clock is fixed at 1234 so every result's m_time can be compared.
    void SetUp() override {
        WriteFileBytes(m_dir / "s.xsd", kSchema);
        WriteFileBytes(m_dir / "a.xml", Instance("1"));
        WriteFileBytes(m_dir / "b.xml", Instance("x"));
        WriteFileBytes(m_dir / "c.xml", "<n>unclosed\n");
        WriteFileBytes(m_dir / "d.json", "{\"a\": [1,]}");
        WriteFileBytes(m_dir / "c.txt", "not listed");
        fs::create_directory(m_dir / "sub");
        WriteFileBytes(m_dir / "sub" / "e.xml", Instance("y"));
        m_settings.clock = [] { return std::int64_t{1234}; };
        m_settings.resultLimit = 10;
    }
    // The third field marks a file and the fourth a folder, as the items built below also use
    // them.
    LExplorerRunItem File(const char* name) { return {0, Path(name), true, false}; }
    std::u16string Path(const char* name) { return U16Path(m_dir / name); }
    LExplorerRunOutcome Run(LExplorerCheck check, const std::vector<LExplorerRunItem>& items) {
        // The one host is passed for all three roles, so pumps, status texts and stored results
        // land in the same record.
        return RunExplorerCheck(check, items, m_settings, m_host, m_host, m_host);
    }

    TempDir m_dir;
    LExplorerRunSettings m_settings;
    FakeRunHost m_host;
};

// The folder entry is skipped, so only two files are checked and stored.
TEST_F(ExplorerRuns, ValidateStoresEachFilesResultsAndReportsSeveral) {
    const LExplorerRunItem folder{0, Path("sub"), false, true};
    const auto outcome = Run(LExplorerCheck::Validate, {File("a.xml"), folder, File("b.xml")});
    EXPECT_EQ(outcome.checked, 2u);
    ASSERT_EQ(m_host.stored.size(), 2u);
    EXPECT_TRUE(m_host.stored[Path("a.xml")]->m_valid);
    const LValidateResults& b = *m_host.stored[Path("b.xml")];
    EXPECT_FALSE(b.m_valid);
    EXPECT_EQ(b.m_time, 1234);
    // the line the message points at travels with the results
    EXPECT_FALSE(b.m_lineSnippets.empty());
    // Begin and end frame the running dialog, and the report comes after it closes, because more
    // than one file was checked.
    EXPECT_EQ(m_host.events, (std::vector<std::u16string>{u"begin XML validation in progress...", u"end",
                                                          u"report XML Validation results"}));
    EXPECT_EQ(m_host.reportPaths, (std::vector<std::u16string>{Path("a.xml"), Path("b.xml")}));
    EXPECT_EQ(m_host.statusTexts.front(), u"Validating: " + Path("a.xml"));
    // The status shows the first file being validated and is cleared with an empty text at the
    // end.
    EXPECT_EQ(m_host.statusTexts.back(), u"");
    // After every entry, checked or not, and while a file takes long.
    EXPECT_GE(m_host.pumps, 3);
}

// The files are checked side by side (one worker per core) and come back in the selection's
// order, each with the results a check of it alone gives, however long each one takes.
TEST_F(ExplorerRuns, ManyFilesComeBackInOrderWithTheirOwnResults) {
    std::vector<LExplorerRunItem> items;
    std::vector<std::u16string> files;
    // Worked cases: i=3 gets "x" and is invalid; i=5 and i=18 (18%13=5) get the unclosed "<n>1"
    // and are not well-formed; i=0 and i=10 carry a 200000-character comment. i=10 is still valid.
    for (int i = 0; i < 200; ++i) {
        const std::string name = "m" + std::to_string(i) + ".xml";
        // Every seventh invalid, every thirteenth not well-formed, every tenth large.
        std::string body = i % 13 == 5 ? "<n>1" : Instance(i % 7 == 3 ? "x" : std::to_string(i));
        if (i % 10 == 0)
            body += "<!--" + std::string(200000, 'c') + "-->\n";
        WriteFileBytes(m_dir / name, body);
        items.push_back(File(name.c_str()));
        files.push_back(Path(name.c_str()));
        // A folder entry sits after file 100. It is not checked, so checked still equals the 200
        // files, and storedOrder has no gap for it.
        if (i == 100)
            items.push_back({0, Path("sub"), false, true});
    }
    const auto outcome = Run(LExplorerCheck::Validate, items);
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(outcome.checked, files.size());
    EXPECT_EQ(m_host.storedOrder, files);
    EXPECT_EQ(m_host.reportPaths, files);
    for (int i = 0; i < 200; ++i) {
        const LValidateResults& results = *m_host.stored[files[i]];
        SCOPED_TRACE(i);
        EXPECT_EQ(results.m_path, files[i]);
        // Valid means well-formed and not given "x". For example, i=21 (21%7=0, 21%13=8) is valid,
        // while i=24 (24%7=3) is not.
        EXPECT_EQ(results.m_valid, i % 13 != 5 && i % 7 != 3);
        EXPECT_EQ(results.m_time, 1234);
    }

    // Well-formed mode over the same files: the same order.
    FakeRunHost wf;
    // A new host keeps this run's records apart from the validation run's.
    RunExplorerCheck(LExplorerCheck::WellFormed, items, m_settings, wf, wf, wf);
    EXPECT_EQ(wf.storedOrder, files);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(wf.stored[files[i]]->m_wellFormed, i % 13 != 5) << i;
}

// Validate on JSON files checks them as JSON, never as XML: which files are JSON and against
// which schema, then a run that gives what the JSON check gives.
TEST_F(ExplorerRuns, ValidateChecksJSONFilesAsJSON) {
    LFileExtensionList extensions;
    extensions.Add({u"geo", u"", 1, 0, 0});    // JSON by its record
    extensions.Add({u"jsonld", u"", 1, 0, 4}); // JSON-LD
    extensions.Add({u"json", u"", 0, 0, 0});   // a record may say .json is XML
    extensions.Add({u"data", u"", 5, 0, 0});   // format 5: the content decides
    LExplorerJSONLookup lookup;
    lookup.extensions = &extensions;
    lookup.jsonLDSchema = u"/s/jsonld.json";
    lookup.loadAssociation = [](const std::u16string& path, LFileAssociation& association) {
        if (path.ends_with(u"order.geo")) {
            association.m_jsonSchemaPath = u"/s/order.schema.json";
            return true;
        }
        if (path.ends_with(u"meta.geo")) {
            association.m_isJSONSchema = true;
            return true;
        }
        return false;
    };
    struct Case {
        const char16_t* path;
        bool isFile;
        bool json;
        const char16_t* schema;
        bool isSchema;
    };
    const Case cases[] = {
        {u"/d/order.geo", true, true, u"/s/order.schema.json", false},
        {u"/d/meta.geo", true, true, u"", true},
        {u"/d/plain.geo", true, true, u"", false},
        {u"/d/ld.jsonld", true, true, u"/s/jsonld.json", false},
        {u"/d/said-xml.json", true, false, u"", false},
        {u"/d/a.JSON.data", true, false, u"", false},
        {u"/d/folder.geo", false, false, u"", false},
        {u"/d/a.xml", true, false, u"", false},
    };
    std::vector<LExplorerRunItem> items;
    for (const Case& c : cases)
        items.push_back({0, c.path, c.isFile, !c.isFile});
    // Expected marks, case by case. order.geo takes the schema its association names. meta.geo is
    // a JSON Schema through its association. plain.geo is JSON without a schema. ld.jsonld gets
    // lookup.jsonLDSchema, since its record's last field is 4. said-xml.json stays XML because its
    // record's format is 0. a.JSON.data, format 5, comes out not JSON. folder.geo is a folder.
    // a.xml has no record.
    MarkJSONFiles(items, lookup);
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].isJSON, cases[i].json) << qv::U8(cases[i].path);
        EXPECT_EQ(items[i].jsonSchema, cases[i].schema) << qv::U8(cases[i].path);
        EXPECT_EQ(items[i].isJSONSchema, cases[i].isSchema) << qv::U8(cases[i].path);
    }
    // Without a record, ".json" alone makes a JSON file.
    std::vector<LExplorerRunItem> run{File("d.json"), File("a.xml")};
    // An empty lookup has no extension list and no associations, so only the ".json" ending
    // decides.
    MarkJSONFiles(run, {});
    ASSERT_TRUE(run[0].isJSON);
    EXPECT_FALSE(run[1].isJSON);

    Run(LExplorerCheck::Validate, run);
    // The results are moved out before the host is reset, since the reset destroys the stored map.
    const std::unique_ptr<LValidateResults> validated = std::move(m_host.stored[Path("d.json")]);
    ASSERT_NE(validated, nullptr);
    EXPECT_TRUE(m_host.stored[Path("a.xml")]->m_valid);
    m_host = FakeRunHost();
    Run(LExplorerCheck::JSONSyntax, {File("d.json")});
    const LValidateResults& syntax = *m_host.stored[Path("d.json")];
    // A JSON file validated without a schema fails exactly as the JSON syntax check does: same
    // count, same first description and line.
    EXPECT_FALSE(validated->m_wellFormed);
    ASSERT_EQ(validated->GetCount(), syntax.GetCount());
    ASSERT_GT(syntax.GetCount(), 0u);
    EXPECT_EQ(validated->GetResult(0)->m_description, syntax.GetResult(0)->m_description);
    EXPECT_EQ(validated->GetResult(0)->m_line, syntax.GetResult(0)->m_line);
}

// The well-formedness check (F7) checks a JSON file's syntax, as F10 does, never as XML.
TEST_F(ExplorerRuns, WellFormedChecksJSONFilesForTheirSyntax) {
    WriteFileBytes(m_dir / "ok.json", "{\"a\": [1, 2]}\n");
    // The list mixes a well-formed and a broken JSON file with a well-formed and a malformed XML
    // file. All four are stored, each checked by its own kind.
    std::vector<LExplorerRunItem> items{File("ok.json"), File("d.json"), File("a.xml"), File("c.xml")};
    MarkJSONFiles(items, {});
    Run(LExplorerCheck::WellFormed, items);
    ASSERT_EQ(m_host.storedOrder.size(), 4u);
    const LValidateResults& ok = *m_host.stored[Path("ok.json")];
    EXPECT_TRUE(ok.m_wellFormed);
    // On failure, the first description is printed so the unexpected message is visible.
    EXPECT_EQ(ok.GetCount(), 0u) << qv::U8(ok.GetCount() ? ok.GetResult(0)->m_description : u"");
    EXPECT_TRUE(m_host.stored[Path("a.xml")]->m_wellFormed);
    EXPECT_FALSE(m_host.stored[Path("c.xml")]->m_wellFormed);
    const std::unique_ptr<LValidateResults> broken = std::move(m_host.stored[Path("d.json")]);
    m_host = FakeRunHost();
    Run(LExplorerCheck::JSONSyntax, {File("d.json")});
    const LValidateResults& syntax = *m_host.stored[Path("d.json")];
    EXPECT_FALSE(broken->m_wellFormed);
    ASSERT_GT(syntax.GetCount(), 0u);
    ASSERT_EQ(broken->GetCount(), syntax.GetCount());
    EXPECT_EQ(broken->GetResult(0)->m_description, syntax.GetResult(0)->m_description);
}

// A file whose results went stale is checked again by the check they came from, told by the
// results alone: a JSON file never goes to the XML checks; a JSON Schema check, whose schema the
// results do not keep, and a Schematron check are not repeated.
TEST_F(ExplorerRuns, RecheckRepeatsTheCheckTheResultsCameFrom) {
    WriteFileBytes(m_dir / "ok.json", "{\"a\": 1}\n");
    WriteFileBytes(m_dir / "o.schema.json", "{\"type\": \"object\"}\n");
    std::vector<LExplorerRunItem> items{File("a.xml"), File("ok.json")};
    MarkJSONFiles(items, {});
    Run(LExplorerCheck::Validate, items);
    FakeRunHost wf;
    RunExplorerCheck(LExplorerCheck::WellFormed, items, m_settings, wf, wf, wf);
    LExplorerRunItem withSchema = items[1];
    withSchema.jsonSchema = Path("o.schema.json");
    LExplorerRunItem schemaFile = File("o.schema.json");
    schemaFile.isJSON = schemaFile.isJSONSchema = true;
    // CheckJSONRunItem runs twice: once on ok.json against an object schema, which it satisfies,
    // and once on the schema file itself marked as a JSON Schema.
    const auto validatedJSON = CheckJSONRunItem(withSchema, true, m_settings);
    const auto checkedSchema = CheckJSONRunItem(schemaFile, true, m_settings);
    ASSERT_TRUE(validatedJSON && checkedSchema);
    ASSERT_TRUE(validatedJSON->m_valid);
    // These results only stand in for a Schematron check's results in the table below.
    const auto rules = MakeRulesResults(Path("a.xml"), u"no schema");

    struct Case {
        const char* name;
        const LValidateResults* results;
        bool planned;
        LExplorerCheck check = LExplorerCheck::Validate;
    };
    // A planned recheck picks Validate or WellFormed for XML by the results it came from, and
    // JSONSyntax for JSON either way. Results from a schema-backed JSON check, a JSON Schema file
    // or Schematron plan nothing.
    const Case cases[] = {
        {"XML validated", m_host.stored[Path("a.xml")].get(), true, LExplorerCheck::Validate},
        {"XML well-formed", wf.stored[Path("a.xml")].get(), true, LExplorerCheck::WellFormed},
        {"JSON validated without a schema", m_host.stored[Path("ok.json")].get(), true,
         LExplorerCheck::JSONSyntax},
        {"JSON well-formed", wf.stored[Path("ok.json")].get(), true, LExplorerCheck::JSONSyntax},
        {"JSON against a schema", validatedJSON.get(), false},
        {"a JSON Schema file", checkedSchema.get(), false},
        {"Schematron", rules.get(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.results, nullptr);
        LRecheckItem item;
        ASSERT_EQ(PlanRecheck(*c.results, item), c.planned);
        if (c.planned) {
            EXPECT_EQ(item.check, c.check);
            // The recheck item's path is the results' m_path, so a plan needs nothing beyond the
            // results.
            EXPECT_EQ(item.path, c.results->m_path);
        }
    }
}

TEST_F(ExplorerRuns, CompiledSchemasServeOnlyTheFilesThatNameTheSameOnes) {
    // The same hint "s.xsd" in another folder names another schema; a file without any hint
    // is not validated against the schema of the file before it.
    fs::create_directory(m_dir / "other");
    WriteFileBytes(m_dir / "other" / "s.xsd", R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
<xs:element name="n" type="xs:string"/></xs:schema>)");
    WriteFileBytes(m_dir / "other" / "f.xml", Instance("x"));
    WriteFileBytes(m_dir / "plain.xml", "<n>x</n>\n");
    // a.xml is listed a second time at the end, after files naming other schemas or none. The map
    // keeps that later result, which must still be valid.
    Run(LExplorerCheck::Validate, {File("a.xml"), File("b.xml"), File("other/f.xml"), File("plain.xml"),
                                   File("sub/e.xml"), File("a.xml")});
    struct Expected {
        const char* file;
        bool valid;
    };
    for (const Expected& e : {Expected{"a.xml", true}, Expected{"b.xml", false},
                              Expected{"other/f.xml", true}, Expected{"plain.xml", false}}) {
        ASSERT_TRUE(m_host.stored.count(Path(e.file))) << e.file;
        EXPECT_EQ(m_host.stored[Path(e.file)]->m_valid, e.valid) << e.file;
    }
    // plain.xml fails validation because it names no schema, not because of the schema of the file
    // checked before it.
    EXPECT_FALSE(m_host.stored[Path("plain.xml")]->m_hasSchemaReference);
    // sub/e.xml names sub/s.xsd, which does not exist.
    EXPECT_FALSE(m_host.stored[Path("sub/e.xml")]->m_valid);
}

TEST_F(ExplorerRuns, CancelStopsAfterTheFileInHandAndDeferredWorkWaits) {
    LPumpedRunGuard guard;
    m_host.guard = &guard;
    // Cancel once b.xml's results are in: c.xml, the file in hand then, is finished; what the
    // workers did beyond it is not taken.
    m_host.cancelAfter = Path("b.xml");
    LExplorerRunOutcome outcome;
    {
        LPumpedRunGuard::Scope scope(guard);
        EXPECT_FALSE(guard.CanCloseMainFrame());
        outcome =
            Run(LExplorerCheck::WellFormed, {File("a.xml"), File("b.xml"), File("c.xml"), File("sub/e.xml")});
        // The report still comes inside the scope, with the deferred change not yet run.
        EXPECT_EQ(m_host.events.back(), u"report XML well-formed results");
    }
    // Leaving the scope runs the deferred folder change, which is then the last event.
    EXPECT_TRUE(guard.CanCloseMainFrame());
    EXPECT_EQ(m_host.events.back(), u"deferred folder change");
    EXPECT_TRUE(outcome.cancelled);
    // Cancel comes once b.xml is stored. c.xml, already in hand, is still counted, giving 3, and
    // sub/e.xml is neither stored nor reported.
    EXPECT_EQ(outcome.checked, 3u);
    EXPECT_EQ(m_host.reportPaths, (std::vector<std::u16string>{Path("a.xml"), Path("b.xml"), Path("c.xml")}));
    EXPECT_EQ(m_host.stored.count(Path("sub/e.xml")), 0u);
    bool ran = false;
    // With no scope open, RunOrDefer runs its work before returning.
    guard.RunOrDefer([&] { ran = true; }); // no run: at once
    EXPECT_TRUE(ran);
}

TEST_F(ExplorerRuns, OneFileNoReportAndJSONWithoutTheRunningDialog) {
    // A single-file run shows the running dialog but no report; the stored results carry the
    // outcome.
    Run(LExplorerCheck::WellFormed, {File("c.xml")});
    ASSERT_TRUE(m_host.stored[Path("c.xml")]);
    EXPECT_FALSE(m_host.stored[Path("c.xml")]->m_wellFormed);
    EXPECT_EQ(m_host.events,
              (std::vector<std::u16string>{u"begin XML well-formed check in progress...", u"end"}));

    FakeRunHost json;
    RunExplorerCheck(LExplorerCheck::JSONSyntax, {File("d.json"), File("a.xml")}, m_settings, json, json,
                     json);
    // The JSON syntax run never pumps and records no begin or end. Its report is the only event.
    EXPECT_EQ(json.pumps, 0);
    EXPECT_EQ(json.events, (std::vector<std::u16string>{u"report JSON well-formed results"}));
    ASSERT_TRUE(json.stored[Path("d.json")]);
    EXPECT_GT(json.stored[Path("d.json")]->GetCount(), 0u);
}

TEST_F(ExplorerRuns, FindInvalidInBothModes) {
    LFindInvalidOptions options;
    options.extensions = u"xml, xsd";
    options.subfolders = false;
    // Validation mode in the top folder only, matching .xml and .xsd. Of a, b, c and s.xsd, only b
    // (invalid) and c (malformed) are reported. With fillReports left as it was, the reports page
    // gets the same paths.
    RunFindInvalid(U16Path(m_dir.path()), options, false, m_settings, m_host, m_host, m_host);
    // validation reports the invalid file only (c.xml is not well-formed: done, not valid)
    EXPECT_EQ(m_host.reportPaths, (std::vector<std::u16string>{Path("b.xml"), Path("c.xml")}));
    EXPECT_TRUE(m_host.reportAlwaysShowsFiles);
    EXPECT_EQ(m_host.reportsPage, m_host.reportPaths);
    EXPECT_EQ(m_host.events.back(), u"report Find invalid XML");

    FakeRunHost wf;
    options.subfolders = true;
    options.fillReports = false;
    RunFindInvalid(U16Path(m_dir.path()), options, true, m_settings, wf, wf, wf);
    // Five paths, which is every .xml and .xsd file in the tree, well-formed ones included.
    // fillReports false leaves the reports page empty.
    EXPECT_EQ(wf.reportPaths.size(), 5u); // a, b, c, s.xsd, sub/e
    EXPECT_TRUE(wf.reportsPage.empty());
    EXPECT_EQ(wf.events.back(), u"report Checking for well-formed XML");

    FakeRunHost none;
    // A file path given as the folder yields no files and ends in the "No files found" message.
    RunFindInvalid(Path("a.xml"), options, false, m_settings, none, none, none);
    EXPECT_EQ(none.events.back(), u"message No files found to validate.");

    // Files checked and none invalid: how many were checked, never "none found".
    FakeRunHost valid;
    options.extensions = u"xsd";
    RunFindInvalid(U16Path(m_dir.path()), options, false, m_settings, valid, valid, valid);
    // Only s.xsd matches, and it is valid, so the message counts one checked file.
    EXPECT_EQ(valid.events.back(), u"message No invalid files among 1 file checked.");
}

TEST(ExplorerRunMessages, NothingFoundSaysWhetherFilesWereChecked) {
    struct Case {
        bool wellFormed;
        std::int32_t checked;
        bool cancelled;
        const char16_t* message;
    };
    const Case cases[] = {
        {false, 0, false, u"No files found to validate."},
        {true, 0, true, u"No files found for well-formed check."},
        {false, 1, false, u"No invalid files among 1 file checked."},
        {false, 100, false, u"No invalid files among 100 files checked."},
        {false, 7, true, u"No invalid files among 7 files checked before Cancel."},
    };
    // With 0 checked, the "none found" text is used whether or not the run was cancelled; the
    // well-formed mode has its own wording. Otherwise the count is given, "file" for 1 and "files"
    // above 1, with "before Cancel" added when cancelled.
    for (const Case& c : cases)
        EXPECT_EQ(FindInvalidNothingFoundMessage(c.wellFormed, c.checked, c.cancelled), c.message)
            << c.checked;
}

// A FIFO among the files (F7 or F8 on a folder holding one checks every row) would block the
// run waiting for a writer: every run over the selection passes it over with its reason and
// goes on with the others.
TEST_F(ExplorerRuns, AFIFOAmongTheFilesIsPassedOverWithItsReason) {
    // p.xml is a named pipe sitting between a.xml and c.xml. Opening it to read would wait for a
    // writer.
    ASSERT_EQ(mkfifo((m_dir / "p.xml").c_str(), 0600), 0);
    qv::test::FakeUiHooks hooks;
    qv::test::FakeXSLEngine engine;
    engine.writeOutput = false;
    const std::vector<LExplorerRunItem> items = {File("a.xml"), File("p.xml"), File("c.xml")};
    // Passes only when p.xml is stored as NotDone with the FIFO message and c.xml, which comes
    // after it, was still checked.
    auto refused = [&](const FakeRunHost& host) {
        const auto it = host.stored.find(Path("p.xml"));
        return it != host.stored.end() && it->second &&
               it->second->GetOutcome() == LValidateResults::Outcome::NotDone &&
               it->second->m_generalMessage == u"not a regular file: a FIFO" &&
               host.stored.count(Path("c.xml")) == 1;
    };
    // On a thread: a run stuck on the FIFO fails the test, and a writer frees it.
    auto runs = std::async(std::launch::async, [&] {
        std::vector<std::string> failed;
        for (const LExplorerCheck check :
             {LExplorerCheck::Validate, LExplorerCheck::WellFormed, LExplorerCheck::JSONSyntax}) {
            FakeRunHost host;
            // Each of the three checks runs on a fresh host, and its check's number is recorded if
            // the FIFO was not passed over.
            RunExplorerCheck(check, items, m_settings, host, host, host);
            if (!refused(host))
                failed.push_back("check " + std::to_string(static_cast<int>(check)));
        }
        FakeRunHost schema;
        RunExplorerSpecificSchema(items, Path("s.xsd"), false, m_settings, schema, schema, schema);
        if (!refused(schema))
            failed.push_back("specific schema");
        FakeRunHost rules;
        LSchematronSettings schematron;
        RunExplorerSchematron(items, engine, schematron, m_settings, rules, rules, rules);
        if (!refused(rules))
            failed.push_back("schematron");
        FakeRunHost transform;
        LTransformOptions options;
        options.stylesheet = Path("s.xsd");
        options.outputFolder = U16Path(m_dir / "out");
        options.takeInputName = true;
        options.outputExtension = u"out";
        struct : LTransformRunHost {
            void OpenInStandardApplication(const std::u16string&) override {}
            void OpenInEditor(const std::u16string&) override {}
        } outputs;
        const LTransformRunOutcome outcome =
            RunExplorerTransform(items, options, &engine, transform, transform, outputs);
        // Of three inputs the FIFO alone fails, and a.xml and c.xml each give an output.
        if (outcome.failed != 1 || outcome.outputs.size() != 2)
            failed.push_back("transform");
        const std::vector<std::unique_ptr<LValidateResults>> converted =
            ConvertFiles(LFileConversion::JSONToXML, {{0, Path("p.xml"), true}}, {}, {}, {}, nullptr);
        if (converted.size() != 1 || converted[0]->m_generalMessage != u"not a regular file: a FIFO")
            failed.push_back("conversion");
        return failed;
    });
    // If the runs are not done within 120 seconds, the test fails. It then opens the FIFO for
    // writing without blocking, up to 20 times 500 ms apart, so a reader stuck opening it is freed
    // and the thread can finish.
    if (runs.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
        ADD_FAILURE() << "a run blocked on the FIFO";
        for (int i = 0; i < 20 && runs.wait_for(std::chrono::milliseconds(500)) != std::future_status::ready;
             ++i)
            ::close(::open((m_dir / "p.xml").c_str(), O_WRONLY | O_NONBLOCK));
    }
    // get waits for the thread and yields the names of the runs that did not pass the FIFO over;
    // the list must be empty.
    EXPECT_EQ(runs.get(), std::vector<std::string>{});
    // The transformation told the FIFO's failure and never handed it to the engine.
    ASSERT_EQ(hooks.messages.size(), 1u);
    EXPECT_EQ(hooks.messages[0].text,
              u"Error on transforming: " + Path("p.xml") + u"\n\nnot a regular file: a FIFO");
    // No engine call has the FIFO as its input.
    for (const auto& call : engine.calls)
        EXPECT_NE(call.input, Path("p.xml")) << call.form;
}

TEST_F(ExplorerRuns, WorkOnAWorkerStopsOnCancelAndItsFailureComesBack) {
    // Cancel at the third pump: the work, on another thread, sees the flag and ends.
    m_host.cancelAtPump = 3;
    std::thread::id ranOn;
    // The work runs on another thread and polls the stop flag. The third pump raises it, the loop
    // ends, and RunPumpedWork returns true.
    const bool stopped = RunPumpedWork(m_host, u"busy", [&](const std::atomic<bool>& stop) {
        ranOn = std::this_thread::get_id();
        while (!stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    EXPECT_TRUE(stopped);
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_GE(m_host.pumps, 3);
    EXPECT_EQ(m_host.events, (std::vector<std::u16string>{u"begin busy", u"end"}));

    // Cancel pressed as "Running" came up: the work starts with the flag raised, however short.
    m_host = FakeRunHost();
    m_host.cancelAtPump = 1;
    bool stopAtStart = false;
    // With cancel at the first pump, the flag is already raised when the work reads it.
    EXPECT_TRUE(RunPumpedWork(m_host, u"quick", [&](const std::atomic<bool>& stop) { stopAtStart = stop; }));
    EXPECT_TRUE(stopAtStart);

    // Work that ends on its own is not stopped; what it throws comes out after the dialog went.
    m_host = FakeRunHost();
    // Work that finishes before any cancel returns false.
    EXPECT_FALSE(RunPumpedWork(m_host, u"short", [](const std::atomic<bool>&) {}));
    m_host.events.clear();
    // The exception comes out of RunPumpedWork only after end is recorded, so the dialog is closed
    // first.
    EXPECT_THROW(RunPumpedWork(m_host, u"failing",
                               [](const std::atomic<bool>&) { throw std::runtime_error("no file"); }),
                 std::runtime_error);
    EXPECT_EQ(m_host.events, (std::vector<std::u16string>{u"begin failing", u"end"}));
}

TEST(DirectoryStructure, SavedWholeAfterTheDialogAndNothingOnCancel) {
    TempDir dir;
    WSFileStorage storage;
    storage.SetFolderPath(U16Path(dir.path()));
    // The name holds an ampersand, which must be escaped in the written XML.
    auto file = std::make_unique<WSFileRecord>(U16Path(dir / "a & b.xml"));
    file->SetSize(12);
    storage.AddRecord(std::move(file));
    auto folder = std::make_unique<WSFileRecord>(U16Path(dir / "sub"));
    folder->SetFolder(true);
    storage.AddRecord(std::move(folder));

    qv::test::FakeUiHooks hooks;
    const fs::path target = dir / "tree.xml";
    hooks.chosenPath = U16Path(target);
    // One save dialog is shown, with an overwrite prompt. xmllint then confirms the written file
    // is well-formed.
    ASSERT_TRUE(SaveDirectoryStructure(storage, false));
    ASSERT_EQ(hooks.dialogs.size(), 1u);
    EXPECT_EQ(hooks.dialogs[0].request.title, u"Save XML directory file");
    EXPECT_TRUE(hooks.dialogs[0].request.overwritePrompt);
    const auto lint = qv::test::RunProgram({"xmllint", "--noout", target.string()});
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
    EXPECT_NE(qv::test::ReadFileBytes(target).find("a &amp; b.xml"), std::string::npos);

    // cancelled: nothing written
    hooks.chosenPath.reset();
    // With no chosen path the dialog counts as cancelled: false is returned and the folder's
    // entries stay as they were.
    const auto before = qv::test::FolderEntries(dir.path());
    EXPECT_FALSE(SaveDirectoryStructure(storage, true));
    EXPECT_EQ(qv::test::FolderEntries(dir.path()), before);

    // an unwritable target: the error names it, an earlier file stays whole
    hooks.chosenPath = U16Path(dir / "missing" / "t.xml");
    EXPECT_FALSE(SaveDirectoryStructure(storage, true));
    ASSERT_FALSE(hooks.messages.empty());
    EXPECT_TRUE(hooks.messages.back().text.starts_with(
        u"Error: Unable to write XML file with directory structure to "));
}

TEST(DirectoryStructure, AReplacedJobsDoneIsDropped) {
    LDirectoryStructureJobs jobs;
    // The first-use notice is handed out once and is empty from then on.
    EXPECT_FALSE(jobs.TakeFirstUseNotice().empty());
    EXPECT_TRUE(jobs.TakeFirstUseNotice().empty());
    jobs.Started(1);
    jobs.Started(2);
    EXPECT_TRUE(jobs.IsRunning());
    // Job 2 replaced job 1. Job 1's done is not taken, and its end leaves the run going. Taking
    // job 2's done ends the run, and it can be taken only once.
    EXPECT_FALSE(jobs.TakeDone(1));
    jobs.Ended(1);
    EXPECT_TRUE(jobs.IsRunning());
    EXPECT_TRUE(jobs.TakeDone(2));
    EXPECT_FALSE(jobs.IsRunning());
    EXPECT_FALSE(jobs.TakeDone(2));
}

} // namespace
