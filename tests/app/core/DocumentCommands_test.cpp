// The document commands without a display: the enabling rules per page, the New templates,
// OpenDocument's decisions over fake services, closing one document, the recent-files list in
// the registry store and the changed-on-disk prompt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/CommandRules.h"
#include "app/core/ConversionCommands.h"
#include "app/core/DirectoryStructure.h"
#include "app/core/DocumentCommands.h"
#include "app/core/EngineCommands.h"
#include "app/core/ExplorerCommandIds.h"
#include "app/core/LDocumentOpener.h"
#include "app/core/LRecentFileList.h"
#include "app/core/SessionEnvironment.h"
#include "app/core/SignCommands.h"
#include "editor/core/LOpenDocuments.h"
#include "editor/core/XMLCommands.h"
#include "engine/results/LValidateResults.h"
#include "engine/settings/LAppSettingsData.h"
#include "grid/core/CommandIds.h"
#include "platform/RegistryStore.h"
#include "tests/app/core/CommandStates.h"
#include "tests/support/FakeUiHooks.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace {

using Page = LMainTabPage;
using qv::test::Editor;
using qv::test::Explorer;
using qv::test::On;
using qv::test::With;

// ---- enabling rules -------------------------------------------------------------------------

struct UpdateCase {
    // Label printed with each failing expectation.
    const char* what;
    LDocumentCommandState state;
    // Command id handed to UpdateByRule.
    int id;
    // Expected enabled state; every listed id must have a rule, and the update must report a
    // change.
    bool enabled;
};

// Mutator for With that marks the page as lacking its own commands. Used to show which commands
// depend on them and which stay regardless.
void NoOwnCommands(LDocumentCommandState& s) {
    s.pageHasOwnCommands = false;
}

// A table of states and command ids; each row states whether the command is enabled on that page
// with that document and selection.
TEST(UpdateByRule, DecidesByPageDocumentAndSelection) {
    LDocumentCommandState reports;
    reports.page = Page::Reports;
    LDocumentCommandState viewer;
    viewer.page = Page::LargeFileViewer;
    // The viewer page with a file loaded, which the open-current-path case needs in order to turn
    // on.
    const LDocumentCommandState viewerWithFile =
        With(viewer, [](auto& s) { s.largeFileViewerHasFile = true; });
    // An editor document in the large-file view switched into edit mode. This turns validation off
    // while opening the assigned schema stays on.
    const LDocumentCommandState largeEditing =
        With(Editor(LViewKind::LargeFile), [](auto& s) { s.largeFileEditMode = true; });

    // The cases are grouped by page. The comments inside the table mark which groups hold whatever
    // the page.
    const UpdateCase cases[] = {
        // always, whatever the page
        {"new json on reports", reports, cmd::kFileNewJSON, true},
        {"open on reports", reports, cmd::kFileOpen, true},
        {"open in viewer dialog on explorer", Explorer(0, false, false), cmd::kOpenInLargeFileViewerDialog,
         true},
        {"create xml from schema, editor empty", On(Page::Editor), cmd::kCreateXMLFromSchema, true},
        // reports page: everything else off
        {"validate on reports", reports, cmd::kValidate, false},
        {"convert csv on reports", reports, cmd::kConvertCSV, false},
        // editor, text view
        {"validate without document", On(Page::Editor), cmd::kValidate, false},
        {"validate with document", Editor(LViewKind::Text), cmd::kValidate, true},
        {"convert csv without document", On(Page::Editor), cmd::kConvertCSV, true},
        {"verify in text view", Editor(LViewKind::Text), cmd::kVerifySignature, true},
        {"verify in grid view", Editor(LViewKind::Grid), cmd::kVerifySignature, false},
        {"pretty-print json in text", Editor(LViewKind::Text), cmd::kPrettyPrintJSON, true},
        {"pretty-print json in grid", Editor(LViewKind::Grid), cmd::kPrettyPrintJSON, false},
        {"pretty-print json in schema view", Editor(LViewKind::JSONSchema), cmd::kPrettyPrintJSON, false},
        {"remove whitespace, grid without a selected box",
         With(Editor(LViewKind::Grid), [](auto& s) { s.gridHoldsJSON = true; }), cmd::kRemoveJSONWhitespace,
         false},
        {"remove whitespace, grid with a selected box",
         With(Editor(LViewKind::Grid),
              [](auto& s) {
                  // Both are needed: the case before holds JSON in the grid too but has no
                  // selected box, and stays off.
                  s.gridHoldsJSON = true;
                  s.gridHasSelection = true;
              }),
         cmd::kRemoveJSONWhitespace, true},
        // An XML grid whose extension has no record (.xsd, .svg): its values are character data.
        {"remove whitespace, XML grid with a selected box",
         With(Editor(LViewKind::Grid, LContentFormat::XML),
              [](auto& s) {
                  s.formatFromRecord = false;
                  s.gridHasSelection = true;
              }),
         cmd::kRemoveJSONWhitespace, false},
        {"remove whitespace, schema view", Editor(LViewKind::JSONSchema), cmd::kRemoveJSONWhitespace, false},
        {"validate json, plain .json", Editor(LViewKind::Text), cmd::kValidateJSONSchema, false},
        {"validate json, .jsonld of type 4",
         With(Editor(LViewKind::Text), [](auto& s) { s.extensionIsJSONLD = true; }), cmd::kValidateJSONSchema,
         true},
        {"validate json, schema assigned",
         With(Editor(LViewKind::Text), [](auto& s) { s.hasJSONSchemaPath = true; }), cmd::kValidateJSONSchema,
         true},
        {"validate json, marked as schema",
         With(Editor(LViewKind::Text), [](auto& s) { s.isJSONSchema = true; }), cmd::kValidateJSONSchema,
         true},
        {"open selected is not an editor command", Editor(LViewKind::Text), cmd::kFileOpenSelected, false},
        // the JSON menu has nothing to act on in an XML document
        {"xml: check json", Editor(LViewKind::Text, LContentFormat::XML), cmd::kCheckJSONWellFormed, false},
        {"xml: validate json with a schema",
         With(Editor(LViewKind::Text, LContentFormat::XML), [](auto& s) { s.hasJSONSchemaPath = true; }),
         cmd::kValidateJSONSchema, false},
        {"xml: pretty-print json", Editor(LViewKind::Text, LContentFormat::XML), cmd::kPrettyPrintJSON,
         false},
        {"xml: remove json whitespace", Editor(LViewKind::Text, LContentFormat::XML),
         cmd::kRemoveJSONWhitespace, false},
        {"xml: json to xml", Editor(LViewKind::Text, LContentFormat::XML), cmd::kConvertJSONToXML, false},
        {"xml: json to csv", Editor(LViewKind::Grid, LContentFormat::XML), cmd::kConvertJSONToCSV, false},
        {"xml: stylesheet to json", Editor(LViewKind::Text, LContentFormat::XML), cmd::kApplyStylesheetToJSON,
         false},
        {"xml: validate stays", Editor(LViewKind::Text, LContentFormat::XML), cmd::kValidate, true},
        {"xml: xml to json stays", Editor(LViewKind::Text, LContentFormat::XML), cmd::kConvertXMLToJSON,
         true},
        {"text of no known format: check json", Editor(LViewKind::Text, LContentFormat::Other),
         cmd::kCheckJSONWellFormed, true},
        {"xml by its name alone (a .txt of JSON): json to xml",
         With(Editor(LViewKind::Text, LContentFormat::XML), [](auto& s) { s.formatFromRecord = false; }),
         cmd::kConvertJSONToXML, true},
        {"large xml file: check json", Editor(LViewKind::LargeFile, LContentFormat::XML),
         cmd::kCheckJSONWellFormed, false},
        {"large json file: check json", Editor(LViewKind::LargeFile), cmd::kCheckJSONWellFormed, true},
        // editor, large-file view
        {"large file: validate", Editor(LViewKind::LargeFile), cmd::kValidate, true},
        {"large file: validate while editing", largeEditing, cmd::kValidate, false},
        {"large file: open assigned schema while editing", largeEditing, cmd::kOpenAssignedSchema, true},
        {"large file: convert csv", Editor(LViewKind::LargeFile), cmd::kConvertCSV, false},
        {"large file: pretty-print json", Editor(LViewKind::LargeFile), cmd::kPrettyPrintJSON, false},
        // large file viewer page
        {"viewer: open current path without file", viewer, cmd::kOpenCurrentPath, false},
        {"viewer: open current path with file", viewerWithFile, cmd::kOpenCurrentPath, true},
        {"viewer: check json", viewer, cmd::kCheckJSONWellFormed, true},
        {"viewer: validate with schema", viewer, cmd::kValidateWithSchema, false},
        // explorer
        {"explorer nothing selected: validate", Explorer(0, false, false), cmd::kValidate, true},
        {"explorer nothing selected: open", Explorer(0, false, false), cmd::kFileOpenSelected, false},
        {"explorer one folder: validate", Explorer(1, false, true), cmd::kValidate, true},
        {"explorer one folder: open", Explorer(1, false, true), cmd::kFileOpenSelected, false},
        {"explorer two folders: validate", Explorer(2, false, true), cmd::kValidate, false},
        {"explorer one folder: find invalid", Explorer(1, false, true), cmd::kFindInvalid, true},
        {"explorer one folder: folder listing", Explorer(1, false, true), cmd::kDirectoryStructureFolder,
         true},
        {"explorer one folder while listing runs",
         With(Explorer(1, false, true), [](auto& s) { s.directoryListingRunning = true; }),
         cmd::kDirectoryStructureFolder, false},
        {"explorer file and folder: sign", Explorer(2, true, true), cmd::kSignXML, false},
        {"explorer two files: sign", Explorer(2, true, false), cmd::kSignXML, true},
        {"explorer drive: copy", Explorer(1, false, false, true), cmd::kExplorerCopy, false},
        {"explorer file and folder: copy", Explorer(2, true, true), cmd::kExplorerCopy, true},
        {"explorer nothing: copy", Explorer(0, false, false), cmd::kExplorerCopy, false},
        {"explorer nothing: delete", Explorer(0, false, false), cmd::kExplorerDelete, false},
        {"explorer nothing: new folder", Explorer(0, false, false), cmd::kExplorerNewFolder, true},
        {"explorer two files: copy path", Explorer(2, true, false), cmd::kCopyPathToClipboard, false},
        {"explorer one file: large file viewer", Explorer(1, true, false), cmd::kOpenInLargeFileViewer, true},
        {"explorer two files: large file viewer", Explorer(2, true, false), cmd::kOpenInLargeFileViewer,
         false},
        {"explorer one folder: copy path", Explorer(1, false, true), cmd::kCopyPathToClipboard, true},
        {"explorer one folder: schematron stylesheet", Explorer(1, false, true),
         cmd::kGetSchematronStylesheet, false},
        {"explorer nothing: select all", Explorer(0, false, false), cmd::kExplorerSelectAll, true},
        {"explorer nothing: invert", Explorer(0, false, false), cmd::kExplorerInvertSelection, false},
        {"explorer: conversions", Explorer(0, false, false), cmd::kConvertJSONToCSV, true},
        {"explorer: validate json", Explorer(1, true, false), cmd::kValidateJSONSchema, false},
        {"explorer: unknown command of the handler", Explorer(1, true, false), cmd::kApplyStylesheetToJSON,
         false},
        // a page without page commands of its own: what would go through them is off
        {"no own commands: validate", With(Explorer(0, false, false), NoOwnCommands), cmd::kValidate, false},
        {"no own commands: check xml", With(Explorer(1, true, false), NoOwnCommands),
         cmd::kCheckXMLWellFormed, false},
        {"no own commands: check json", With(viewer, NoOwnCommands), cmd::kCheckJSONWellFormed, false},
        {"no own commands: open current path", With(viewerWithFile, NoOwnCommands), cmd::kOpenCurrentPath,
         false},
        {"no own commands: select all stays", With(Explorer(0, false, false), NoOwnCommands),
         cmd::kExplorerSelectAll, true},
        {"no own commands: open stays", With(reports, NoOwnCommands), cmd::kFileOpen, true},
        // copy results as XML: only while the Results pane holds results, on any page
        {"copy results, nothing shown", On(Page::Editor), cmd::kCopyResultsAsXML, false},
        {"copy results, nothing shown in the explorer", Explorer(1, true, false), cmd::kCopyResultsAsXML,
         false},
        {"copy results shown", With(On(Page::Editor), [](auto& s) { s.resultsShown = true; }),
         cmd::kCopyResultsAsXML, true},
        {"copy results shown, viewer", With(viewer, [](auto& s) { s.resultsShown = true; }),
         cmd::kCopyResultsAsXML, true},
    };
    // UpdateByRule must answer each id, with change set and the expected enabled flag.
    for (const UpdateCase& c : cases) {
        const std::optional<LDocumentCommandUpdate> found = UpdateByRule(c.id, c.state);
        ASSERT_TRUE(found.has_value()) << c.what;
        const LDocumentCommandUpdate update = *found;
        EXPECT_TRUE(update.change) << c.what;
        EXPECT_EQ(update.enabled, c.enabled) << c.what;
    }
}

// The XML commands of the editor, their rows' rules over the Editor page's document.
TEST(UpdateByRule, XMLCommandsEnablingTable) {
    using F = LContentFormat;
    using V = LViewKind;
    // The order of the digits in each case's expected string.
    const int ids[] = {cmd::kPrettyPrintXML, cmd::kCopyXPath, cmd::kCopySimplifiedXPath,
                       cmd::kCreateXMLFromSchema};
    // Takes the state by value and returns it with edit mode on, so the base state is left as it
    // was.
    const auto editing = [](LDocumentCommandState s) {
        s.largeFileEditMode = true;
        return s;
    };
    LDocumentCommandState noDocument = On(Page::Editor);
    // Same XML text document as the first case; only the page differs, so any change in the result
    // comes from the page alone.
    LDocumentCommandState otherPage = Editor(V::Text, F::XML);
    otherPage.page = Page::Reports;
    const struct {
        const char* name;
        LDocumentCommandState state;
        const char* expected; // per id above
    } cases[] = {
        {"XML in the text view", Editor(V::Text, F::XML), "1111"},
        {"XML in the grid", Editor(V::Grid, F::XML), "1011"},
        {"XML in the large-file view", Editor(V::LargeFile, F::XML), "1001"},
        {"large-file view editing", editing(Editor(V::LargeFile, F::XML)), "0001"},
        {"JSON", Editor(V::Text, F::JSON), "0001"},
        {"no document", noDocument, "0001"},
        {"another page", otherPage, "0001"},
    };
    // Builds one digit per id in the order of ids. For example, the grid gives "1011":
    // pretty-print on, copy XPath off, simplified XPath on, create-from-schema on.
    for (const auto& c : cases) {
        std::string got;
        for (int id : ids)
            got += UpdateByRule(id, c.state)->enabled ? '1' : '0';
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// The toggle's check mark and its enabled state are decided separately.
TEST(UpdateByRule, JSONPointerToggle) {
    LDocumentCommandState grid = Editor(LViewKind::Grid);
    // In the grid the mark shows without jsonPointerInStatus being set; in the text view it stays
    // off.
    EXPECT_EQ(UpdateByRule(cmd::kDisplayJSONPointer, grid)->checked, true);
    EXPECT_EQ(UpdateByRule(cmd::kDisplayJSONPointer, Editor(LViewKind::Text))->checked, false);
    // Off in an XML document, the mark still the toggle's.
    LDocumentCommandState xml = Editor(LViewKind::Text, LContentFormat::XML);
    // With the status setting on, the mark stays checked even where the command is disabled, in an
    // XML document and on the explorer page alike.
    xml.jsonPointerInStatus = true;
    const LDocumentCommandUpdate onXML = *UpdateByRule(cmd::kDisplayJSONPointer, xml);
    EXPECT_FALSE(onXML.enabled);
    EXPECT_EQ(onXML.checked, true);
    LDocumentCommandState explorer = Explorer(0, false, false);
    explorer.jsonPointerInStatus = true;
    const LDocumentCommandUpdate onExplorer = *UpdateByRule(cmd::kDisplayJSONPointer, explorer);
    EXPECT_FALSE(onExplorer.enabled);
    EXPECT_EQ(onExplorer.checked, true);
}

// The rules a row states for itself, as the window's update dispatcher evaluates them; a row of
// its own glue gets no answer here.
TEST(UpdateByRule, TheRowsOwnRulesReadThePageAndWhatItShows) {
    namespace R = when;
    // States built once and reused by several rows of the rule table below.
    LDocumentCommandState reports;
    reports.page = Page::Reports;
    LDocumentCommandState jsonGrid = Editor(LViewKind::Grid);
    jsonGrid.gridHoldsJSON = true;
    LDocumentCommandState editing = Editor(LViewKind::LargeFile, LContentFormat::XML);
    editing.largeFileEditMode = true;
    const struct {
        const char* what;
        LRule rule;
        LDocumentCommandState state;
        bool enabled;
    } cases[] = {
        {"always, on the Reports page", R::Always, reports, true},
        {"document, text view", R::EditorDocument, Editor(LViewKind::Text), true},
        {"document, large-file view", R::EditorDocument, Editor(LViewKind::LargeFile), true},
        {"no document", R::EditorDocument, On(Page::Editor), false},
        {"document, explorer page", R::EditorDocument, Explorer(1, true, false), false},
        {"XML document", R::XMLDocument, Editor(LViewKind::Text, LContentFormat::XML), true},
        {"XML in the grid", R::XMLDocument, Editor(LViewKind::Grid, LContentFormat::XML), true},
        {"JSON document", R::XMLDocument, Editor(LViewKind::Text), false},
        {"XML edited in the large-file view", R::XMLDocument, editing, false},
        {"XML, no document", R::XMLDocument, On(Page::Editor), false},
        {"JSON grid", R::JSONGrid, jsonGrid, true},
        {"XML grid", R::JSONGrid, Editor(LViewKind::Grid), false},
        {"JSON text", R::JSONGrid, With(Editor(LViewKind::Text), [](auto& s) { s.gridHoldsJSON = true; }),
         false},
        {"one file", R::ExplorerFiles, Explorer(1, true, false), true},
        {"files and a folder", R::ExplorerFiles, Explorer(3, true, true), true},
        {"a folder", R::ExplorerFiles, Explorer(1, false, true), false},
        {"nothing selected", R::ExplorerFiles, Explorer(0, false, false), false},
        {"files, editor page", R::ExplorerFiles,
         With(Editor(LViewKind::Text),
              [](auto& s) {
                  s.selectedCount = 1;
                  s.selectionHasFile = true;
              }),
         false},
    };
    // The overload taking an LRule rather than a command id; each rule must give an answer with
    // change set.
    for (const auto& c : cases) {
        const std::optional<LDocumentCommandUpdate> update = UpdateByRule(c.rule, c.state);
        ASSERT_TRUE(update.has_value()) << c.what;
        EXPECT_TRUE(update->change) << c.what;
        EXPECT_EQ(update->enabled, c.enabled) << c.what;
    }
    // A default-built rule gives no answer at all, the same as a command whose own glue decides.
    EXPECT_FALSE(UpdateByRule(LRule(), Editor(LViewKind::Text)).has_value());
    EXPECT_FALSE(UpdateByRule(cmd::kEditCopy, Editor(LViewKind::Text)).has_value()); // its glue decides
}

// Save and close need an editor document. Reload also works on the explorer, but not on Reports or
// an empty editor, and without the page's own commands it is off on the explorer.
TEST(UpdateByRule, SaveCloseAndReload) {
    LDocumentCommandState reports;
    reports.page = Page::Reports;
    const struct {
        LDocumentCommandState state;
        int id;
        bool enabled;
    } cases[] = {
        {Editor(LViewKind::Text), cmd::kFileSave, true},
        {Editor(LViewKind::LargeFile), cmd::kFileSaveAs, false},
        {On(Page::Editor), cmd::kFileSave, false},
        {Editor(LViewKind::LargeFile), cmd::kFileClose, true},
        {On(Page::Editor), cmd::kFileCloseAll, false},
        {Explorer(0, false, false), cmd::kFileClose, false},
        {Explorer(0, false, false), cmd::kFileReload, true},
        {reports, cmd::kFileReload, false},
        {On(Page::Editor), cmd::kFileReload, false},
        {Editor(LViewKind::Text), cmd::kFileReload, true},
        {With(Explorer(0, false, false), NoOwnCommands), cmd::kFileReload, false},
        {With(Editor(LViewKind::Text), NoOwnCommands), cmd::kFileSave, true},
    };
    // The failure message prints the id and the page as a number, since these rows carry no label.
    for (const auto& c : cases)
        EXPECT_EQ(UpdateByRule(c.id, c.state)->enabled, c.enabled)
            << c.id << " on page " << int(c.state.page);
}

// The New commands map to templates with a display name, starting text and caret placement; ids
// without a template get null.
TEST(NewDocumentTemplates, NamesTextsAndFormats) {
    const LNewDocumentTemplate* json = FindNewDocumentTemplate(cmd::kFileNewJSON);
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(json->displayName, u"untitled.json");
    EXPECT_EQ(json->text, u"{\n\t\n}");
    EXPECT_TRUE(json->caretInBraces);
    const LNewDocumentTemplate* schema = FindNewDocumentTemplate(cmd::kFileNewJSONSchema);
    EXPECT_TRUE(schema->isJSONSchema);
    // A new schema names the current draft; the caret waits on the empty line below.
    EXPECT_EQ(schema->text, u"{\n\t\"$schema\": \"https://json-schema.org/draft/2020-12/schema\",\n\t\n}");
    // The caret line is 1-based. The schema template has "{", the "$schema" line and then the
    // empty indented line, so 3; the plain JSON template has "{" and the indented line, so 2.
    EXPECT_EQ(TemplateCaretLine(*schema), 3);
    EXPECT_EQ(TemplateCaretLine(*json), 2);
    EXPECT_EQ(FindNewDocumentTemplate(cmd::kFileNewJSONLD)->displayName, u"untitled.jsonld");
    EXPECT_EQ(FindNewDocumentTemplate(cmd::kFileNew)->displayName, u"untitled.xml");
    // The XML template starts empty, so there are no braces to place the caret in.
    EXPECT_TRUE(FindNewDocumentTemplate(cmd::kFileNewXML)->text.empty());
    EXPECT_FALSE(FindNewDocumentTemplate(cmd::kFileNewXML)->caretInBraces);
    const std::u16string_view sch = FindNewDocumentTemplate(cmd::kFileNewSchematron)->text;
    EXPECT_EQ(sch, u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   u"<iso:schema xmlns:iso=\"http://purl.oclc.org/dsdl/schematron\">\n"
                   u"\t<iso:pattern id=\"\">\n\t\t<iso:rule context=\"\">\n\t\t</iso:rule>\n"
                   u"\t</iso:pattern>\n</iso:schema>");
    // A command that is no New command has no template.
    EXPECT_EQ(FindNewDocumentTemplate(cmd::kFileSave), nullptr);
}

// ---- OpenDocument ---------------------------------------------------------------------------

using F = LContentFormat;

// Defaults describe a small XML file that opens, has a readable size and an XML record.
struct FakeFile {
    // Returned both by QueryFileSize before opening and by GetDocumentSize afterwards.
    std::uint64_t size = 100;
    // When false, QueryFileSize fails, and the open goes ahead without the large-file question.
    bool sizeReadable = true;
    // When false, OpenInEditor returns null, ending the open after its first call.
    bool opens = true;
    std::optional<LContentFormat> extensionFormat = LContentFormat::XML; // none: no record
    // Format reported for the opened document by GetContentFormat.
    LContentFormat contentFormat = LContentFormat::XML;
    // Source of GetTextStart, which the content sniffing reads for files without a record.
    std::u16string text = u"<a/>";
};

// Fake services that log each visible call as a string, in order, so a test can compare the whole
// sequence OpenDocument produced.
class FakeOpenServices : public LDocumentOpenServices {
public:
    // Keyed by the exact path string; lookups here and in open don't fold case.
    std::map<std::u16string, FakeFile> files;
    // Filled by OpenInEditor and read by FindDocumentByPath, so a second open of the same path
    // finds the first document.
    std::map<std::u16string, LDocumentInterface*> open;
    std::map<LDocumentInterface*, bool> hasResults;
    bool editor = true;
    // Value the large-file dialog returns, standing for the don't-show-again box being ticked.
    bool tickDontShowAgain = false;
    std::vector<std::string> calls;
    std::vector<std::u16string> recent;
    // Counts GetTextStart calls, so a test can check when the text start is read.
    int textStartReads = 0;

    bool HasEditor() override { return editor; }
    // Exact map lookup, which is why "/d/A.xml" and "/d/a.xml" are two documents.
    LDocumentInterface* FindDocumentByPath(const std::u16string& path) override {
        auto it = open.find(path);
        return it == open.end() ? nullptr : it->second;
    }
    bool QueryFileSize(const std::u16string& path, std::uint64_t& size) override {
        auto it = files.find(path);
        if (it == files.end() || !it->second.sizeReadable)
            return false;
        size = it->second.size;
        return true;
    }
    bool ShowLargeFileInfoDialog() override {
        calls.push_back("large-file dialog");
        return tickDontShowAgain;
    }
    // The call is logged before the lookup, so a file that fails to open still leaves "open" in
    // the log.
    LDocumentInterface* OpenInEditor(const std::u16string& path, const LValidateResults* results) override {
        calls.push_back(results ? "open with results" : "open");
        auto it = files.find(path);
        if (it == files.end() || !it->second.opens)
            return nullptr;
        // The handle is the FakeFile's own address; File casts it back, so each query reads that
        // file's fields.
        auto* document = reinterpret_cast<LDocumentInterface*>(&it->second);
        open[path] = document;
        // Remembers whether results came with the open, for HasResults.
        hasResults[document] = results != nullptr;
        return document;
    }
    void ReloadEntryHelpers(LDocumentInterface*) override { calls.push_back("entry helpers"); }
    void AddToRecentFiles(const std::u16string& path) override { recent.push_back(path); }
    void ShowDocument(LDocumentInterface*) override { calls.push_back("show"); }
    void RefreshPanes() override { calls.push_back("panes"); }
    void MoveCaretToLine(LDocumentInterface*, int line) override {
        calls.push_back("caret " + std::to_string(line));
    }
    std::optional<LContentFormat> GetExtensionFormat(LDocumentInterface* d) override {
        return File(d).extensionFormat;
    }
    LContentFormat GetContentFormat(LDocumentInterface* d) override { return File(d).contentFormat; }
    // substr clamps a length past the end, so short texts come back whole.
    std::u16string GetTextStart(LDocumentInterface* d, std::size_t length) override {
        ++textStartReads;
        return File(d).text.substr(0, length);
    }
    std::uint64_t GetDocumentSize(LDocumentInterface* d) override { return File(d).size; }
    // operator[] inserts false for a document never opened here.
    bool HasResults(LDocumentInterface* d) override { return hasResults[d]; }
    void GoToResult(LDocumentInterface*, int index) override {
        calls.push_back("result " + std::to_string(index));
    }
    void CheckJSONOnOpen() override { calls.push_back("check json"); }
    void CheckXMLOnOpen(LDocumentInterface*) override { calls.push_back("check xml"); }

private:
    // Undoes the cast made in OpenInEditor; only handles returned by it may be passed.
    static FakeFile& File(LDocumentInterface* d) { return *reinterpret_cast<FakeFile*>(d); }
};

using Calls = std::vector<std::string>;

// Path defaults to an XML name; the no-record cases use a .txt name so the extension can't decide
// the format.
struct OpenCase {
    const char* what;
    FakeFile file;
    bool showDialogSetting;
    Calls calls;
    const char16_t* path = u"/d/a.xml";
};

TEST(OpenDocument, LargeFileQuestionCaretAndCheckOnOpen) {
    const OpenCase cases[] = {
        {"4,999,999 bytes: no dialog, xml check",
         {4'999'999, true, true, F::XML, F::XML},
         true,
         {"open", "entry helpers", "show", "panes", "caret 1", "check xml"}},
        {"5,000,000 bytes: dialog, no check",
         {5'000'000, true, true, F::XML, F::XML},
         true,
         {"large-file dialog", "open", "entry helpers", "show", "panes", "caret 1"}},
        {"large file, dialog switched off",
         {5'000'000, true, true, F::XML, F::XML},
         false,
         {"open", "entry helpers", "show", "panes", "caret 1"}},
        {"size unreadable: no dialog",
         {7'000'000, false, true, F::XML, F::XML},
         true,
         {"open", "entry helpers", "show", "panes", "caret 1"}},
        {"json record: caret on line 2, json check",
         {10, true, true, F::JSON, F::JSON},
         true,
         {"open", "entry helpers", "show", "panes", "caret 2", "check json"}},
        {"yaml: no check",
         {10, true, true, F::YAML, F::YAML},
         true,
         {"open", "entry helpers", "show", "panes", "caret 1"}},
        {"no record, plain text: no check",
         {10, true, true, std::nullopt, F::XML, u"foo bar bar"},
         true,
         {"open", "entry helpers", "show", "panes", "caret 1"},
         u"/d/notes.txt"},
        {"no record, markup: xml check",
         {10, true, true, std::nullopt, F::XML, u"\n  <a>foo</a>"},
         true,
         {"open", "entry helpers", "show", "panes", "caret 1", "check xml"},
         u"/d/notes.txt"},
        {"cannot open", {10, true, false, F::XML, F::XML}, true, {"open"}},
    };
    // Each case gets fresh services and settings, so no log, recent entry or setting carries over.
    for (const OpenCase& c : cases) {
        FakeOpenServices services;
        services.files[c.path] = c.file;
        LAppSettingsData settings;
        settings.m_ShowLargeFileInfoDlg = c.showDialogSetting;
        LDocumentInterface* document = OpenDocument(services, settings, c.path, nullptr, -1);
        EXPECT_EQ(document != nullptr, c.file.opens) << c.what;
        EXPECT_EQ(services.calls, c.calls) << c.what;
        // A successful open adds the path to the recent files once; a failed one adds nothing.
        EXPECT_EQ(services.recent.size(), c.file.opens ? 1u : 0u) << c.what;
        EXPECT_EQ(settings.m_ShowLargeFileInfoDlg, c.showDialogSetting) << c.what; // not ticked
    }
}

// SIGTERM while the large-file dialog shows (even during the start): the dialog ends, and the
// large file is not read any more.
TEST(OpenDocument, NothingOpensAfterTheSessionEndedDuringTheLargeFileDialog) {
    // Ends the session from inside the dialog, then logs the dialog as usual, so the log shows
    // nothing after it.
    struct EndingServices : FakeOpenServices {
        bool ShowLargeFileInfoDialog() override {
            SetSessionEnding(true);
            return FakeOpenServices::ShowLargeFileInfoDialog();
        }
    } services;
    // Only the size is given; the other fields keep their defaults, so the file would open if
    // asked.
    services.files[u"/d/big.xml"] = {6'000'000};
    LAppSettingsData settings;
    EXPECT_EQ(OpenDocument(services, settings, u"/d/big.xml", nullptr, -1), nullptr);
    // Reset so the session-ending state doesn't leak into later tests.
    SetSessionEnding(false);
    EXPECT_EQ(services.calls, Calls{"large-file dialog"});
    EXPECT_TRUE(services.recent.empty());
}

TEST(OpenDocument, ChecksOnOpenFollowTheSettings) {
    FakeOpenServices services;
    services.files[u"/d/a.json"] = {10, true, true, F::JSON, F::JSON};
    services.files[u"/d/b.xml"] = {10, true, true, F::XML, F::XML};
    LAppSettingsData settings;
    settings.m_CheckJSONWellFormedOnOpen = false;
    settings.m_CheckXMLWellFormedOnOpen = false;
    OpenDocument(services, settings, u"/d/a.json", nullptr, -1);
    OpenDocument(services, settings, u"/d/b.xml", nullptr, -1);
    // rfind at 0 tests for the "check" prefix, so neither check call may appear.
    for (const std::string& call : services.calls)
        EXPECT_EQ(call.rfind("check", 0), std::string::npos) << call;
}

// The checks on open read the values stored under their names (settings files written earlier
// rely on them): each check runs as its stored value says.
TEST(OpenDocument, ChecksOnOpenFollowTheStoredSettings) {
    // A scratch key in the current user's store, deleted again at the end of the test.
    constexpr std::u16string_view key = u"Software\\ChecksOnOpen";
    qv::RegistryStore& store = qv::RegistryStore::CurrentUser();
    ASSERT_TRUE(store.CreateKey(key));
    // Each pass stores one check on and the other off, so both the on and the off value of each
    // name are read.
    for (const bool json : {false, true}) {
        const bool xml = !json;
        ASSERT_TRUE(store.SetValue(key, u"CheckJSONWellFormedOnOpen", qv::RegistryValue::FromDword(json)));
        ASSERT_TRUE(store.SetValue(key, u"CheckXMLWellFormedOnOpen", qv::RegistryValue::FromDword(xml)));
        LAppSettingsData settings;
        // Load reads the values just stored under this key, not the defaults.
        settings.SetRegistryKey(key);
        ASSERT_TRUE(settings.Load());
        FakeOpenServices services;
        services.files[u"/d/a.json"] = {10, true, true, F::JSON, F::JSON};
        services.files[u"/d/b.xml"] = {10, true, true, F::XML, F::XML};
        OpenDocument(services, settings, u"/d/a.json", nullptr, -1);
        OpenDocument(services, settings, u"/d/b.xml", nullptr, -1);
        const auto ran = [&](const char* check) {
            return std::count(services.calls.begin(), services.calls.end(), check);
        };
        EXPECT_EQ(ran("check json"), json ? 1 : 0) << json;
        EXPECT_EQ(ran("check xml"), xml ? 1 : 0) << xml;
    }
    store.DeleteKeyTree(key);
}

// The text's start (a copy out of the view) is read only where it decides a check that is on.
TEST(OpenDocument, TheTextStartIsReadOnlyWhereItDecidesACheck) {
    // Reading the text start happens only for a file with no record whose name doesn't decide the
    // format, and only while the XML check is on. With the XML check off nothing is read and no
    // check runs, whatever the JSON check says.
    const struct {
        const char* what;
        bool xmlCheck, jsonCheck;
        std::optional<LContentFormat> record;
        const char16_t* path;
        bool reads, checks;
    } cases[] = {
        {"no record, markup in a .txt", true, true, std::nullopt, u"/d/a.txt", true, true},
        {"the XML check off", false, true, std::nullopt, u"/d/a.txt", false, false},
        {"both checks off", false, false, std::nullopt, u"/d/a.txt", false, false},
        {"an XML record decides", true, true, F::XML, u"/d/a.txt", false, true},
        {"a JSON record decides", true, true, F::JSON, u"/d/a.txt", false, true},
        {"the .xml name decides", true, true, std::nullopt, u"/d/a.xml", false, true},
    };
    for (const auto& c : cases) {
        FakeOpenServices services;
        // Every file holds "<a/>" with XML content; only the record and the path change between
        // cases.
        services.files[c.path] = {10, true, true, c.record, F::XML, u"<a/>"};
        LAppSettingsData settings;
        settings.m_CheckXMLWellFormedOnOpen = c.xmlCheck;
        settings.m_CheckJSONWellFormedOnOpen = c.jsonCheck;
        ASSERT_NE(OpenDocument(services, settings, c.path, nullptr, -1), nullptr) << c.what;
        EXPECT_EQ(services.textStartReads, c.reads ? 1 : 0) << c.what;
        // The last logged call shows whether a check ran after the open.
        EXPECT_EQ(services.calls.back().rfind("check", 0) == 0, c.checks) << c.what;
    }
}

// Ticking the box clears the setting in memory and writes it to the store during the same open, so
// a later large file opens without the question.
TEST(OpenDocument, DontShowAgainSticksForTheNextLargeFileAndIsStoredAtOnce) {
    FakeOpenServices services;
    services.files[u"/d/big1.xml"] = {6'000'000};
    services.files[u"/d/big2.xml"] = {6'000'000};
    services.tickDontShowAgain = true;
    LAppSettingsData settings;
    // Saved first so the store holds the setting turned on, and the later Load shows the open
    // wrote it.
    settings.SetRegistryKey(kSettingsRegistryKey);
    settings.m_ShowLargeFileInfoDlg = true;
    ASSERT_TRUE(settings.Save());
    OpenDocument(services, settings, u"/d/big1.xml", nullptr, -1);
    EXPECT_FALSE(settings.m_ShowLargeFileInfoDlg);
    // In the store at once, however the session ends.
    LAppSettingsData stored;
    stored.SetRegistryKey(kSettingsRegistryKey);
    ASSERT_TRUE(stored.Load());
    EXPECT_FALSE(stored.m_ShowLargeFileInfoDlg);
    services.calls.clear();
    OpenDocument(services, settings, u"/d/big2.xml", nullptr, -1);
    // The second large file skips the dialog and starts straight with the open.
    EXPECT_EQ(services.calls.front(), "open");
}

// A document already open is not opened or loaded again. It is brought to the front, gets its
// caret and its check once more, and is added to the recent files again.
TEST(OpenDocument, AnOpenFileIsActivatedAndCheckedAgain) {
    FakeOpenServices services;
    services.files[u"/d/a.json"] = {10, true, true, F::JSON, F::JSON};
    LAppSettingsData settings;
    LDocumentInterface* first = OpenDocument(services, settings, u"/d/a.json", nullptr, -1);
    services.calls.clear();
    EXPECT_EQ(OpenDocument(services, settings, u"/d/a.json", nullptr, -1), first);
    EXPECT_EQ(services.calls, (Calls{"show", "panes", "caret 2", "check json"}));
    // The fake only appends, so the path appears twice; removing repeats is LRecentFileList's
    // task, tested below.
    EXPECT_EQ(services.recent, (std::vector<std::u16string>{u"/d/a.json", u"/d/a.json"}));
}

// Two paths differing only in case open two documents and two recent entries.
TEST(OpenDocument, PathsAreComparedAsTheyAre) {
    FakeOpenServices services;
    services.files[u"/d/A.xml"] = {};
    services.files[u"/d/a.xml"] = {};
    LAppSettingsData settings;
    LDocumentInterface* upper = OpenDocument(services, settings, u"/d/A.xml", nullptr, -1);
    LDocumentInterface* lower = OpenDocument(services, settings, u"/d/a.xml", nullptr, -1);
    EXPECT_NE(upper, lower);
    EXPECT_EQ(services.recent, (std::vector<std::u16string>{u"/d/A.xml", u"/d/a.xml"}));
}

// Given results replace the check on open: the editor gets them and the caret moves to the indexed
// result.
TEST(OpenDocument, GivenResultsGoToTheResultAndSkipTheCheck) {
    FakeOpenServices services;
    services.files[u"/d/a.xml"] = {};
    LAppSettingsData settings;
    const auto* results = reinterpret_cast<const LValidateResults*>(&services); // only passed on
    OpenDocument(services, settings, u"/d/a.xml", results, 0);
    EXPECT_EQ(services.calls,
              (Calls{"open with results", "entry helpers", "show", "panes", "caret 1", "result 0"}));
    // Results without an index: no navigation and still no check.
    FakeOpenServices other;
    other.files[u"/d/a.xml"] = {};
    OpenDocument(other, settings, u"/d/a.xml", results, -1);
    // With index -1 the sequence ends at the caret: no result navigation and no check.
    EXPECT_EQ(other.calls.back(), "caret 1");
}

// Results are brought forward when they have something to report. A null set or a well-formed set
// without records stays back; any record, or a failure without one, comes forward.
TEST(OpenDocument, TheCheckOnOpenBringsTheResultsForwardWhenTheyHaveSomethingToSay) {
    // Builds a finished well-formed check's results with one record per given type.
    auto results = [](bool wellFormed, std::vector<std::int32_t> types) {
        auto r = std::make_unique<LValidateResults>();
        r->m_kind = LResultsKind::WellFormed;
        r->m_done = true;
        r->m_wellFormed = wellFormed;
        for (std::int32_t type : types) {
            auto record = std::make_unique<LValidateResult>();
            record->m_type = type;
            r->AddResult(std::move(record));
        }
        return r;
    };
    const struct {
        const char* what;
        std::unique_ptr<LValidateResults> results;
        bool forward;
    } cases[] = {
        {"no check ran", nullptr, false},
        {"clean file", results(true, {}), false},
        {"an error", results(false, {kResultError}), true},
        {"well-formed with a warning", results(true, {kResultWarning}), true},
        {"failed without a message", results(false, {}), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResultsSaySomething(c.results.get()), c.forward) << c.what;
}

// An empty path or no editor returns null before any service is called.
TEST(OpenDocument, NothingWithoutPathOrEditor) {
    FakeOpenServices services;
    services.files[u"/d/a.xml"] = {};
    LAppSettingsData settings;
    EXPECT_EQ(OpenDocument(services, settings, u"", nullptr, -1), nullptr);
    services.editor = false;
    EXPECT_EQ(OpenDocument(services, settings, u"/d/a.xml", nullptr, -1), nullptr);
    EXPECT_TRUE(services.calls.empty());
}

// ---- CloseDocument ----------------------------------------------------------------------------

class OneDocument : public LOpenDocuments {
public:
    // Reported both as the modified flag and by FinishEditAndCheckModified.
    bool modified = true;
    // Value Save returns; false makes the close stop after saving.
    bool saveOk = true;
    bool closed = false;
    Calls calls;
    // The object's own address serves as the single document's handle.
    LDocumentInterface* Doc() { return reinterpret_cast<LDocumentInterface*>(this); }
    std::vector<LDocumentInterface*> GetDocuments() override { return {Doc()}; }
    std::u16string GetDisplayName(LDocumentInterface*) override { return u"one.xml"; }
    bool GetModifiedFlag(LDocumentInterface*) override { return modified; }
    void ShowDocument(LDocumentInterface*) override { calls.push_back("show"); }
    bool FinishEditAndCheckModified(LDocumentInterface*) override { return modified; }
    bool Save(LDocumentInterface*) override {
        calls.push_back("save");
        return saveOk;
    }
    void ForgetPreview(LDocumentInterface*) override { calls.push_back("forget preview"); }
    bool Close(LDocumentInterface*) override {
        calls.push_back("close");
        closed = true;
        return true;
    }
};

// A modified document brings its tab forward and asks once. Cancel keeps it open; No closes it;
// Yes saves and closes, unless the save fails. The noPrompt argument closes without asking.
TEST(CloseDocument, AsksAboutAModifiedDocument) {
    const struct {
        const char* what;
        bool modified;
        bool noPrompt;
        qv::Answer answer;
        bool saveOk;
        bool result;
        Calls calls;
        std::size_t questions;
    } cases[] = {
        {"unmodified", false, false, qv::Answer::Cancel, true, true, {"forget preview", "close"}, 0},
        // The tab comes to the front before the question.
        {"cancel keeps it open", true, false, qv::Answer::Cancel, true, false, {"show"}, 1},
        {"no discards", true, false, qv::Answer::No, true, true, {"show", "forget preview", "close"}, 1},
        {"yes saves",
         true,
         false,
         qv::Answer::Yes,
         true,
         true,
         {"show", "save", "forget preview", "close"},
         1},
        {"failed save keeps it open", true, false, qv::Answer::Yes, false, false, {"show", "save"}, 1},
        {"no prompt", true, true, qv::Answer::Cancel, true, true, {"forget preview", "close"}, 0},
    };
    for (const auto& c : cases) {
        qv::test::FakeUiHooks hooks;
        // The hooks supply the answer to the three-way question and record each question's text
        // and caption.
        hooks.threeWayAnswers = {c.answer};
        OneDocument documents;
        documents.modified = c.modified;
        documents.saveOk = c.saveOk;
        EXPECT_EQ(CloseDocument(documents, documents.Doc(), c.noPrompt), c.result) << c.what;
        EXPECT_EQ(documents.calls, c.calls) << c.what;
        ASSERT_EQ(hooks.threeWayQuestions.size(), c.questions) << c.what;
        if (c.questions) {
            EXPECT_EQ(hooks.threeWayQuestions[0].text, u"The document is modified.\nSave changes?");
            // The caption is the document's display name followed by the application's title.
            EXPECT_EQ(hooks.threeWayQuestions[0].caption, u"one.xml - XML Ostrelin");
        }
    }
    OneDocument documents;
    // A null document returns false.
    EXPECT_FALSE(CloseDocument(documents, nullptr, true));
}

// ---- recent files -----------------------------------------------------------------------------

TEST(RecentFileList, NewestFirstAtMostTenExactPaths) {
    // Newest entries come first, the list keeps at most ten, and paths are compared exactly.
    LRecentFileList list;
    // Adds fb through fm (i = 1 gives 'b', i = 12 gives 'm'). Twelve adds into ten slots drop fb
    // and fc, leaving fm first and fd last.
    for (int i = 1; i <= 12; ++i)
        list.Add(u"/d/f" + std::u16string(1, char16_t(u'a' + i)) + u".xml");
    ASSERT_EQ(list.GetFiles().size(), 10u);
    EXPECT_EQ(list.GetFiles().front(), u"/d/fm.xml");
    EXPECT_EQ(list.GetFiles().back(), u"/d/fd.xml");
    // A path already listed moves to the front instead of being added twice.
    list.Add(u"/d/fh.xml"); // moves to the front, no copy
    EXPECT_EQ(list.GetFiles().front(), u"/d/fh.xml");
    EXPECT_EQ(std::count(list.GetFiles().begin(), list.GetFiles().end(), u"/d/fh.xml"), 1);
    // A path differing only in case is another entry; it goes first and pushes fh to index 1 and
    // fd out.
    list.Add(u"/d/FH.xml"); // another file on this system
    EXPECT_EQ(list.GetFiles()[1], u"/d/fh.xml");
    // An empty path is ignored, so FH stays first.
    list.Add(u"");
    EXPECT_EQ(list.GetFiles().front(), u"/d/FH.xml");
    // Removing index 0 leaves nine entries, so index 10 is out of range and Remove returns false.
    EXPECT_TRUE(list.Remove(0));
    EXPECT_FALSE(list.Remove(10));
    EXPECT_EQ(list.GetFiles().front(), u"/d/fh.xml");
}

TEST(RecentFileList, KeepsFile1ToFile10InTheStore) {
    qv::test::TempDir dir;
    // A store backed by a file in the temporary folder, so the test leaves nothing in the user's
    // store.
    qv::RegistryStore store((dir / "user.reg").string());
    LRecentFileList list;
    list.Add(u"/data/b c.json");
    list.Add(u"/data/a.xml");
    list.Add(u"/data/x.xml");
    ASSERT_TRUE(list.Save(store));
    qv::RegistryValue value;
    // File1 holds the newest entry.
    ASSERT_TRUE(store.GetValue(kRecentFileListKey, u"File1", value));
    EXPECT_EQ(value.text, u"/data/x.xml");
    // The key spelled out; File3 holds the oldest of the three, with the space in its path kept.
    ASSERT_TRUE(store.GetValue(u"Software\\Tolvane\\Recent File List", u"File3", value));
    EXPECT_EQ(value.text, u"/data/b c.json");

    // Saving two entries also deletes File3, so a shorter list leaves no stale value.
    list.Remove(0);
    ASSERT_TRUE(list.Save(store));
    EXPECT_FALSE(store.GetValue(kRecentFileListKey, u"File3", value)); // no stale entry

    // Gaps, empty values and repeats written by hand are left out; order is kept.
    store.SetValue(kRecentFileListKey, u"File2", qv::RegistryValue::FromString(u""));
    store.SetValue(kRecentFileListKey, u"File5", qv::RegistryValue::FromString(u"/data/e.xml"));
    store.SetValue(kRecentFileListKey, u"File6", qv::RegistryValue::FromString(u"/data/a.xml"));
    store.SetValue(kRecentFileListKey, u"File11", qv::RegistryValue::FromString(u"/data/z.xml"));
    LRecentFileList loaded;
    loaded.Load(store);
    EXPECT_EQ(loaded.GetFiles(), (std::vector<std::u16string>{u"/data/a.xml", u"/data/e.xml"}));

    // Loading an empty store clears what the list held.
    qv::RegistryStore empty((dir / "none.reg").string());
    loaded.Load(empty);
    EXPECT_TRUE(loaded.GetFiles().empty());
}

// ---- the validators' document loader ---------------------------------------------------------

TEST(LoadDocumentText, OpenDocumentFirstThenTheFileWithinTheLimit) {
    // Text of a document open in the editor wins, even over a file that no longer exists.
    // Otherwise the file is read, if within the size limit.
    qv::test::TempDir dir;
    // The file declares no encoding; the expected text in the cases shows it is read as UTF-8.
    qv::test::WriteFileBytes(dir / "a.xml", "<a>\xC3\xA4</a>"); // undeclared UTF-8
    qv::test::WriteFileBytes(dir / "big.xml", std::string(1'000'001, ' '));
    const std::u16string a = qv::test::U16Path(dir / "a.xml");
    const std::u16string big = qv::test::U16Path(dir / "big.xml");
    const std::u16string missing = qv::test::U16Path(dir / "gone.xml");
    LAppSettingsData settings;
    // With a limit of 0 the setting applies. The setting of 1 rejects the 1,000,001-byte file,
    // while a given limit of 2 admits it.
    settings.m_LargeFileViewSize = 1;
    // Claims only the path of the file that doesn't exist, so every other path falls through to
    // the file on disk.
    const LOpenDocumentText editor = [&](const std::u16string& path, std::u16string& text) {
        if (path != missing)
            return false;
        text = u"<edited/>";
        return true;
    };
    const struct {
        const char* what;
        std::u16string path;
        bool openOnly;
        std::int32_t limit;
        bool ok;
        std::u16string text;
    } cases[] = {
        {"open document, file gone", missing, false, 0, true, u"<edited/>"},
        {"open document, open only", missing, true, 0, true, u"<edited/>"},
        {"file read as UTF-8", a, false, 0, true, u"<a>\u00E4</a>"},
        {"open only: the file is not read", a, true, 0, false, u""},
        {"above the setting's limit", big, false, 0, false, u""},
        {"within a given limit", big, false, 2, true, std::u16string(1'000'001, u' ')},
        {"empty path", u"", false, 0, false, u""},
    };
    for (const auto& c : cases) {
        std::u16string text, error;
        EXPECT_EQ(LoadDocumentText(editor, settings, c.path, text, error, c.openOnly, c.limit), c.ok)
            << c.what;
        EXPECT_EQ(text, c.text) << c.what;
    }
    std::u16string text, error;
    // Without an editor callback, a file over the limit fails with an error message, as does a
    // file that doesn't exist.
    EXPECT_FALSE(LoadDocumentText(nullptr, settings, big, text, error, false, 0));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(
        LoadDocumentText(nullptr, settings, qv::test::U16Path(dir / "none.xml"), text, error, false, 0));
}

// ---- changed on disk --------------------------------------------------------------------------

class FakeChanged : public LChangedDocumentsServices {
public:
    // Documents by exact path; a changed path not listed here is never asked about.
    std::map<std::u16string, LDocumentInterface*> open;
    std::vector<std::u16string> questions;
    // Consumed from the front, one per question; an empty list answers No.
    std::vector<bool> answers;
    Calls reloads;
    // Runs during each question, standing in for events that arrive while the question box is
    // showing.
    std::function<void()> whileAsking;

    LDocumentInterface* FindDocumentByPath(const std::u16string& path) override {
        auto it = open.find(path);
        return it == open.end() ? nullptr : it->second;
    }
    bool AskReload(const std::u16string& question) override {
        questions.push_back(question);
        if (whileAsking)
            whileAsking();
        const bool answer = answers.empty() ? false : answers.front();
        if (!answers.empty())
            answers.erase(answers.begin());
        return answer;
    }
    void Reload(LDocumentInterface* document) override {
        for (const auto& [path, d] : open)
            if (d == document)
                reloads.push_back(std::string(path.begin(), path.end()));
    }
    void KeepAsShown(LDocumentInterface* document) override {
        for (const auto& [path, d] : open)
            if (d == document)
                kept.push_back(std::string(path.begin(), path.end()));
    }
    // A document saved since its change was queued reports no change, so it is not asked about.
    bool StillChanged(LDocumentInterface* document) override {
        return std::find(written.begin(), written.end(), document) == written.end();
    }
    Calls kept;
    std::vector<LDocumentInterface*> written; // saved since their change was queued
};

// Distinct nonzero handles, one per n; they are only stored and compared, never dereferenced.
LDocumentInterface* Fake(int n) {
    return reinterpret_cast<LDocumentInterface*>(static_cast<std::uintptr_t>(0x1000 * n));
}

// Add reports false for a path already queued, compared exactly. The prompt asks about each open
// document in queue order: Yes reloads it, No keeps it as shown. Paths not open, like "/d/A.xml",
// are skipped.
TEST(ChangedDocuments, AskedOnceEachInOrderOnlyWhileOpen) {
    LChangedDocuments changed;
    FakeChanged services;
    services.open = {{u"/d/a.xml", Fake(1)}, {u"/d/b.json", Fake(2)}};
    services.answers = {true, false};
    EXPECT_TRUE(changed.Add(u"/d/a.xml"));
    EXPECT_FALSE(changed.Add(u"/d/a.xml")); // changed twice before the prompt
    EXPECT_TRUE(changed.Add(u"/d/A.xml"));  // another file here
    EXPECT_TRUE(changed.Add(u"/d/b.json"));
    changed.PromptReload(services);
    ASSERT_EQ(services.questions.size(), 2u);
    EXPECT_EQ(services.questions[0],
              u"/d/a.xml\n\nThe document has been modified outside of the editor.\nReload active document?");
    EXPECT_EQ(services.reloads, (Calls{"/d/a.xml"}));
    EXPECT_EQ(services.kept, (Calls{"/d/b.json"})) << "No keeps the document as it shows its file";
    // The prompt empties the queue, so a second prompt asks nothing.
    EXPECT_TRUE(changed.IsEmpty());
    services.questions.clear();
    changed.PromptReload(services); // empty queue: nothing
    EXPECT_TRUE(services.questions.empty());
    // The document's own save wrote the file before its turn came: nothing to reload.
    changed.Add(u"/d/a.xml");
    changed.Add(u"/d/b.json");
    // a.xml was written by its own save after being queued, so only b.json is asked about.
    services.written = {Fake(1)};
    changed.PromptReload(services);
    ASSERT_EQ(services.questions.size(), 1u);
    EXPECT_EQ(services.questions[0].substr(0, 9), u"/d/b.json");
}

// A prompt started while another is asking returns without asking. Paths queued meanwhile are
// still asked by the running prompt.
TEST(ChangedDocuments, NestedCallsAreIgnoredAndLatePathsStillAsked) {
    LChangedDocuments changed;
    FakeChanged services;
    services.open = {{u"/d/a.xml", Fake(1)}, {u"/d/b.xml", Fake(2)}};
    int nested = 0;
    // Only the first question re-enters: it queues a.xml and b.xml again and starts a nested
    // prompt, which asks nothing.
    services.whileAsking = [&] {
        if (nested++ == 0) {
            changed.Add(u"/d/a.xml"); // changed again while asking
            changed.Add(u"/d/b.xml");
            changed.PromptReload(services); // the posted command arriving in the box's loop
        }
    };
    changed.Add(u"/d/a.xml");
    changed.PromptReload(services);
    // Three questions: a, then a and b as queued during the first.
    EXPECT_EQ(services.questions.size(), 3u); // a, then a and b queued meanwhile
    EXPECT_TRUE(changed.IsEmpty());
}

} // namespace
