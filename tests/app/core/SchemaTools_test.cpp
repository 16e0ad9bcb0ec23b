// Schema documentation and the user catalog without a window: the documentation file names, the
// folder walk's callback over the real xs3p stylesheet with Saxon (a target folder, failures
// counted), the catalog entries for odd file names and what validation then finds through them,
// and the entry-helper schemas loaded on first use.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/core/LQuorvinAppCore.h"
#include "app/core/SchemaTools.h"
#include "engine/catalog/LXMLCatalog.h"
#include "engine/results/LValidateItem.h"
#include "engine/results/LValidateResults.h"
#include "engine/tasks/LXS3PSchemaDocTask.h"
#include "engine/util/LFileWalkerFolder.h"
#include "engine/validation/LXercesValidator.h"
#include "platform/FileUrl.h"
#include "platform/Utf.h"
#include "tests/support/JavaTestEnv.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace {

namespace fs = std::filesystem;
using qv::test::U16Path;

// Joins the general message and every result's description, one per line, so a failed expectation
// prints all that the validator reported and not just the verdict.
std::string Records(const LValidateResults& results) {
    std::string text = qv::U8(results.m_generalMessage);
    for (std::uint32_t i = 0; i < results.GetCount(); ++i)
        text += "\n" + qv::U8(results.GetResult(i)->GetDescription());
    return text;
}
using qv::test::WriteFileBytes;

// Builds the smallest schema the tests need: element r with an int attribute n. An empty namespace
// leaves the targetNamespace attribute out, which gives a schema the catalog refuses. For example,
// Schema("urn:x") declares targetNamespace="urn:x", and an instance with n="x" fails against it.
std::string Schema(const std::string& targetNamespace) {
    const std::string tns = targetNamespace.empty() ? "" : " targetNamespace=\"" + targetNamespace + "\"";
    return "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"" + tns +
           " elementFormDefault=\"qualified\">\n"
           "  <xs:element name=\"r\"><xs:complexType><xs:attribute name=\"n\" type=\"xs:int\"/>"
           "</xs:complexType></xs:element>\n</xs:schema>\n";
}

// Only the last dot of the file name itself starts an extension, and it is replaced whatever its
// case. A name with no such dot gets ".html" appended, and a leading dot does not count. With a
// target folder the page takes only the base name, and a trailing separator on the target is not
// doubled.
TEST(SchemaTools, DocumentationReplacesOnlyTheFileNamesExtension) {
    const struct {
        const char16_t* schema;
        const char16_t* target;
        const char16_t* expected;
    } cases[] = {
        {u"/d/a.xsd", u"", u"/d/a.html"},
        {u"/d/a.b.xsd", u"", u"/d/a.b.html"},
        {u"/d.v2/schema", u"", u"/d.v2/schema.html"}, // a folder's dot is not the extension
        {u"/d/.xsd", u"", u"/d/.xsd.html"},           // a hidden file's name
        {u"/x/s.XSD", u"/out", u"/out/s.html"},
        {u"/x/y/s.xsd", u"/out/", u"/out/s.html"},
    };
    // The streamed schema path labels the case that fails.
    for (const auto& c : cases)
        EXPECT_EQ(SchemaDocumentationPath(c.schema, c.target), c.expected) << qv::U8(c.schema);
}

// The Saxon fixture supplies m_saxon, the XSLT engine the documentation task runs xs3p with.
class SchemaDocWalk : public qv::test::SaxonTest {};

// Two folders each hold an s.xsd, so both pages compete for one name in the target folder. One
// schema is truncated and one file is not a schema, which exercises the failure count and the
// extension filter.
TEST_F(SchemaDocWalk, TargetFolderTakesTheLastOfSameNamesAndFailuresAreCounted) {
    qv::test::TempDir dir;
    fs::create_directories(dir / "in/x");
    fs::create_directories(dir / "in/y");
    fs::create_directories(dir / "out");
    WriteFileBytes(dir / "in/x/s.xsd", Schema("urn:x"));
    WriteFileBytes(dir / "in/y/s.xsd", Schema("urn:y"));
    // The root element is never closed, so the transform of this file fails and is counted as the
    // one failure.
    WriteFileBytes(dir / "in/y/broken.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">");
    // This file is outside the "xsd" extension filter, so the hook sees three paths and not four.
    WriteFileBytes(dir / "in/y/note.txt", "not a schema");

    LXS3PSchemaDocTask task;
    task.m_engine = m_saxon.get();
    task.m_stylesheet = U16Path(qv::test::BuildDir() / "share/quorvin/xs3p/xs3p.xsl");
    // Separators as old settings wrote them.
    LSchemaDocFileWalkerCallBack callBack(task, U16Path(dir / "out") + u"\\");
    EXPECT_EQ(callBack.GetTargetFolder(), U16Path(dir / "out"));
    std::vector<std::u16string> seen;
    // The hook is called before each schema and returns true, so every schema is documented. A
    // false return skips that schema, as the second walk below shows.
    callBack.SetBeforeEach([&](const std::u16string& path) {
        seen.push_back(path);
        return true;
    });
    LFileWalkerFolder walker;
    walker.SetFolder(U16Path(dir / "in"));
    walker.SetRecursive(true);
    walker.SetExtensions({u"xsd"});
    walker.SetCallBack(&callBack);
    // The walk uses the recursive, extension-filtered folder set up above and reports each
    // matching file to the callback.
    ASSERT_TRUE(walker.Walk());

    // Three schemas are seen: two are documented and the truncated one fails.
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(callBack.GetDoneCount(), 2u);
    ASSERT_EQ(callBack.GetFailures().size(), 1u);
    // Comparing rfind at position 0 with 0 is a prefix check: the failure text starts with the
    // schema's full path and ": ", and the reason follows.
    EXPECT_EQ(callBack.GetFailures()[0].rfind(U16Path(dir / "in/y/broken.xsd") + u": ", 0), 0u);
    // Both s.xsd wrote out/s.html; the walk is sorted, so y's came last.
    const std::string html = qv::test::ReadFileBytes(dir / "out/s.html");
    EXPECT_NE(html.find("urn:y"), std::string::npos);
    EXPECT_EQ(html.find("urn:x"), std::string::npos);
    // With a target folder set, no page is written beside its schema.
    EXPECT_FALSE(fs::exists(dir / "in/x/s.html"));

    // The message has the headline, then a blank line, then the counts and the list of failed
    // files.
    const std::u16string message =
        SchemaDocCompleteMessage(callBack.GetDoneCount(), callBack.GetFailures(), false);
    EXPECT_EQ(
        message.rfind(u"Generation of Schema documentation is complete!\n\n2 documented, 1 failed:\n", 0), 0u)
        << qv::U8(message);
    EXPECT_NE(message.find(u"broken.xsd"), std::u16string::npos);
    // With no failures, the message is the headline alone, with no counts.
    EXPECT_EQ(SchemaDocCompleteMessage(2, {}, false), u"Generation of Schema documentation is complete!");

    // Without a target folder each page lies beside its schema; a stop before a schema leaves it.
    LSchemaDocFileWalkerCallBack beside(task, u"");
    beside.SetBeforeEach(
        [&](const std::u16string& path) { return path.find(u"/x/") != std::u16string::npos; });
    walker.SetCallBack(&beside);
    ASSERT_TRUE(walker.Walk());
    EXPECT_TRUE(fs::exists(dir / "in/x/s.html"));
    EXPECT_FALSE(fs::exists(dir / "in/y/s.html"));
    EXPECT_EQ(beside.GetDoneCount(), 1u);
}

// Each test gets its own temporary folder for its schemas, instances and catalog file.
class SchemaCatalog : public testing::Test {
protected:
    qv::test::TempDir m_dir;
};

TEST_F(SchemaCatalog, OddFileNamesAreFoundAgainThroughTheSavedCatalog) {
    // The folder name holds a blank, a hash, a percent sign followed by hex digits, and a
    // non-ASCII letter. All of these must be escaped in a file URL and restored exactly.
    const fs::path folder = m_dir / "schemas with blanks #1 %41 ä";
    fs::create_directories(folder);
    const struct {
        const char* name;
        const char* ns;
    } schemas[] = {{"a b.xsd", "urn:t:blank"},
                   {"c#d.xsd", "urn:t:hash"},
                   {"e%20f.xsd", "urn:t:percent"},
                   {"gä.xsd", "urn:t:umlaut"}};
    std::vector<LCatalogCandidate> candidates;
    for (const auto& s : schemas) {
        WriteFileBytes(folder / s.name, Schema(s.ns));
        // Each candidate carries the schema path, a true flag and the namespace the schema
        // declares, which becomes the catalog key.
        candidates.push_back({U16Path(folder / s.name), true, qv::U16(s.ns)});
    }
    LXMLCatalog catalog;
    catalog.SetUserCatalogPath(U16Path(m_dir / "catalog.xml"));
    // The outcome lists the paths added and the paths that failed, and reports whether the catalog
    // file was written to its user path.
    const LCatalogAddOutcome outcome = AddRecordsToCatalog(catalog, candidates);
    EXPECT_EQ(outcome.added.size(), 4u);
    EXPECT_TRUE(outcome.failed.empty());
    EXPECT_TRUE(outcome.saved) << qv::U8(outcome.saveError);
    // With nothing failed, the failure message is empty, so there is nothing to show.
    EXPECT_EQ(CatalogFailedMessage(outcome), u"");

    // A second catalog reads the saved file back, so the checks below go through what was written
    // to disk rather than what is held in memory.
    LXMLCatalog reloaded;
    reloaded.SetUserCatalogPath(U16Path(m_dir / "catalog.xml"));
    ASSERT_TRUE(reloaded.Load());
    LXercesValidator validator;
    ASSERT_TRUE(validator.Init(&reloaded, nullptr, false));
    validator.SetSAXMode(true);
    for (const auto& s : schemas) {
        std::u16string location, path;
        ASSERT_TRUE(reloaded.FindSchemaLocation(qv::U16(s.ns).c_str(), location)) << s.ns;
        // The location is a file URL, and decoding it must give back the exact path. For example,
        // "e%20f.xsd" must stay "%20" and not turn into a blank.
        ASSERT_TRUE(qv::PathFromFileUrl(location, path)) << qv::U8(location);
        EXPECT_EQ(path, U16Path(folder / s.name));
        // An instance without a schema location is checked against the catalog's schema.
        for (const bool valid : {true, false}) {
            // Two instances per schema, named after it, for example "ok-a b.xsd.xml" and "bad-a
            // b.xsd.xml".
            const fs::path instance = m_dir / (std::string(valid ? "ok-" : "bad-") + s.name + ".xml");
            WriteFileBytes(instance,
                           std::string("<r xmlns=\"") + s.ns + "\" n=\"" + (valid ? "1" : "x") + "\"/>");
            LValidateItem item;
            item.m_path = U16Path(instance);
            const std::unique_ptr<LValidateResults> results = validator.Validate(item);
            ASSERT_TRUE(results);
            EXPECT_EQ(results->Passed(), valid) << s.name << Records(*results);
        }
    }
}

TEST_F(SchemaCatalog, FailedUnreadAndReplacedEntries) {
    // A schema without a target namespace has no key to be entered under, so it fails.
    WriteFileBytes(m_dir / "none.xsd", Schema(""));
    WriteFileBytes(m_dir / "old.xsd", Schema("urn:same"));
    WriteFileBytes(m_dir / "new.xsd", Schema("urn:same"));
    LXMLCatalog catalog;
    catalog.SetUserCatalogPath(U16Path(m_dir / "catalog.xml"));
    // The first call enters old.xsd under urn:same. The second call's new.xsd takes over that
    // namespace rather than adding a second entry.
    AddRecordsToCatalog(catalog, {{U16Path(m_dir / "old.xsd"), true, u"urn:same"}});
    const LCatalogAddOutcome outcome =
        AddRecordsToCatalog(catalog, {{U16Path(m_dir / "none.xsd"), true, u""},
                                      {U16Path(m_dir / "unread.xsd"), false, u""},
                                      {U16Path(m_dir / "new.xsd"), true, u"urn:same"}});
    EXPECT_EQ(outcome.added, std::vector<std::u16string>{U16Path(m_dir / "new.xsd")});
    EXPECT_EQ(outcome.failed, std::vector<std::u16string>{U16Path(m_dir / "none.xsd")});
    // The catalog is saved even though one candidate failed.
    EXPECT_TRUE(outcome.saved);
    EXPECT_EQ(CatalogFailedMessage(outcome), u"Unable to add the following schema files:\n\n" +
                                                 U16Path(m_dir / "none.xsd") +
                                                 u"\n\nThose schema files do not define a target namespace.");
    std::u16string location;
    ASSERT_TRUE(catalog.FindSchemaLocation(u"urn:same", location));
    EXPECT_EQ(location, qv::FileUrlFromPath(U16Path(m_dir / "new.xsd")));
    // After the replacement, one user entry remains for urn:same.
    EXPECT_EQ(catalog.GetUserEntries().size(), 1u);

    // A catalog that cannot be written says where and why; nothing added still saves.
    LXMLCatalog unwritable;
    unwritable.SetUserCatalogPath(U16Path(m_dir / "no/such/folder/catalog.xml"));
    // The only candidate fails, yet the save is still attempted, and it fails because the folder
    // does not exist.
    const LCatalogAddOutcome failed =
        AddRecordsToCatalog(unwritable, {{U16Path(m_dir / "none.xsd"), true, u""}});
    EXPECT_FALSE(failed.saved);
    // The error message starts with a fixed headline, then the catalog path, then a blank line and
    // the reason.
    const std::u16string error = CatalogSaveErrorMessage(unwritable, failed);
    EXPECT_EQ(error.rfind(u"Error on writing the schema XML catalog file\n" +
                              U16Path(m_dir / "no/such/folder/catalog.xml") + u"\n\n",
                          0),
              0u)
        << qv::U8(error);
}

// The application core with nothing but the entry helpers' status texts.
class EntryHelperApp : public LQuorvinAppCore {
public:
    // Every status text the core shows is recorded here in order, so the test can check when
    // loading happens.
    std::vector<std::u16string> status;

    // Returning false means the test's instance always continues alone.
    bool HandOverToRunningInstance(const std::u16string&) override { return false; }
    void SettleLeftovers() override {}
    // Reports success without creating a window.
    bool CreateMainFrame() override { return true; }
    void SetMainWindowIcon() override {}
    void ShowMainFrame() override {}
    void CheckForUpdate() override {}
    void ShowStartupMessages(std::unique_ptr<LValidateResults>) override {}

protected:
    void ShowValidationReport(std::vector<std::unique_ptr<LValidateResults>>&) override {}
    void OpenDocument(const std::u16string&) override {}
    // The only override with an effect: it records the text instead of displaying it.
    void ShowStatusText(const std::u16string& text) override { status.push_back(text); }
};

TEST(EntryHelperSchemas, LoadedOnFirstUseSkippingEmptySettings) {
    qv::test::TempDir dir;
    WriteFileBytes(dir / "schema.xsd", Schema("urn:helper:schema"));
    WriteFileBytes(dir / "schematron.xsd", Schema("urn:helper:sch"));
    EntryHelperApp app;
    app.GetSettings().m_SchemaForSchema = U16Path(dir / "schema.xsd");
    // The XSLT 2.0 schema setting is emptied, so it is skipped and produces no status text.
    app.GetSettings().m_SchemaForXSLT20.clear();
    app.GetSettings().m_SchemaForISOSchematron = U16Path(dir / "schematron.xsd");
    // Setting up the validator loads no schema yet, and it shows no status.
    app.InitEntryHelperValidator();
    EXPECT_FALSE(app.AreEntryHelperSchemasLoaded());
    EXPECT_TRUE(app.status.empty());

    // The first request loads the schemas: one status per non-empty setting, in settings order,
    // and then an empty text that clears the status.
    LXercesValidator& validator = app.GetEntryHelperValidator();
    EXPECT_TRUE(app.AreEntryHelperSchemasLoaded());
    EXPECT_EQ(app.status, (std::vector<std::u16string>{u"Loading schema for W3C schema...",
                                                       u"Loading schema for ISO Schematron...", u""}));
    // Once: later queries load nothing.
    EXPECT_EQ(&app.GetEntryHelperValidator(), &validator);
    // The count is still three, so nothing new was shown on the second request.
    EXPECT_EQ(app.status.size(), 3u);

    // The grammars stay in the pool: an instance naming no schema is checked against them.
    for (const bool valid : {true, false}) {
        // The ok instance has n="2" and the bad one n="y"; the root names no schema location.
        const fs::path instance = dir / (valid ? "ok.xml" : "bad.xml");
        WriteFileBytes(instance,
                       std::string("<r xmlns=\"urn:helper:sch\" n=\"") + (valid ? "2" : "y") + "\"/>");
        LValidateItem item;
        item.m_path = U16Path(instance);
        // Setting this flag makes the validation use the grammars already in the pool, so the
        // helper's ISO Schematron grammar decides the result.
        item.m_useCachedGrammars = true;
        const std::unique_ptr<LValidateResults> results = validator.Validate(item);
        ASSERT_TRUE(results);
        EXPECT_EQ(results->Passed(), valid) << Records(*results);
    }
}

} // namespace
