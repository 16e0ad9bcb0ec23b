// The rows' enabling rules read as a table: every rule-stated row's answer in each of a set of
// main-window states, as the page switch and the glue enablers the rules replaced gave them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/core/BatchLaunch.h"
#include "app/core/CommandRules.h"
#include "app/core/ConversionCommands.h"
#include "app/core/DirectoryStructure.h"
#include "app/core/DocumentCommands.h"
#include "app/core/EditorViewCommands.h"
#include "app/core/EngineCommands.h"
#include "app/core/ExplorerCommandIds.h"
#include "app/core/HelpAndExamples.h"
#include "app/core/SchemaTools.h"
#include "app/core/SignCommands.h"
#include "app/core/ToolbarLayout.h"
#include "editor/core/XMLCommands.h"
#include "grid/core/CommandIds.h"
#include "grid/core/LGridDocumentController.h"
#include "tests/app/core/CommandStates.h"

namespace {

using namespace qv::test;

// The states the table is read in: each page, with and without what its rules read.
using Page = LMainTabPage;
using View = LViewKind;
using Format = LContentFormat;

// Each helper below sets one field or a small group, so kStates can build a state by chaining With
// over a base made by On, Editor or Explorer; NoOwn clears pageHasOwnCommands.
void NoOwn(LDocumentCommandState& s) {
    s.pageHasOwnCommands = false;
}
// The result-copying row reads this: kCopyResultsAsXML is on in exactly the columns c, g, i, r and
// Q, each of which adds Results.
void Results(LDocumentCommandState& s) {
    s.resultsShown = true;
}
// Sets the JSON Pointer status toggle, which the checked string of kDisplayJSONPointer follows, as
// in columns i and q.
void Pointer(LDocumentCommandState& s) {
    s.jsonPointerInStatus = true;
}
// Turns on large file edit mode; columns C, D and F add it.
void Editing(LDocumentCommandState& s) {
    s.largeFileEditMode = true;
}
// Fold alone is not enough for the collapse and expand rows: they are on in S (text view) and T
// (grid view) only, and off in U, V and the viewless W.
void Fold(LDocumentCommandState& s) {
    s.canFoldAtSelection = true;
}
// Sets both grid fields together; the grid insert and append rows are on in t, u and w, where
// gridHoldsJSON is set, and off in s and x, where it is not.
void JSONGridSelected(LDocumentCommandState& s) {
    s.gridHoldsJSON = true;
    s.gridHasSelection = true;
}
// What other pages fill, left over: a page's rules read only their own page's fields.
void Everything(LDocumentCommandState& s) {
    s.hasActiveDocument = true;
    s.hasView = true;
    s.canFoldAtSelection = true;
    s.viewKind = View::Grid;
    s.contentFormat = Format::JSON;
    s.hasJSONSchemaPath = true;
    s.gridHoldsJSON = true;
    s.gridHasSelection = true;
    s.largeFileViewerHasFile = true;
    // A one-file explorer selection like Explorer(1, true, ...), so a rule that read these fields
    // without checking the page would wrongly switch on; the explorer-only rows stay off in
    // columns b and f.
    s.selectedCount = 1;
    s.selectionHasFile = true;
}

// One column each in the table below, in this order.
const LDocumentCommandState kStates[] = {
    /* a */ On(Page::Reports),
    /* b */ With(On(Page::Reports), Everything),
    /* c */ With(With(On(Page::Reports), NoOwn), Results),
    /* d */ On(Page::LargeFileViewer),
    /* e */ With(On(Page::LargeFileViewer), [](auto& s) { s.largeFileViewerHasFile = true; }),
    /* f */ With(With(On(Page::LargeFileViewer), Everything), NoOwn),
    /* g */ With(With(On(Page::LargeFileViewer), Results), Pointer),
    /* h */ On(Page::Editor),
    /* i */
    With(With(With(On(Page::Editor), Results), Pointer),
         [](auto& s) {
             // Explorer selection fields set on the Editor page; kFileOpenSelected stays off in
             // column i, showing that rule checks the page before the selection.
             s.selectedCount = 1;
             s.selectionHasFile = true;
         }),
    /* j */ Editor(View::Text, Format::XML),
    /* k */ Editor(View::Text, Format::XML, false),
    /* l */ Editor(View::Text, Format::JSON),
    /* m */ Editor(View::Text, Format::Other, false),
    /* n */ With(Editor(View::Text, Format::JSON), [](auto& s) { s.hasJSONSchemaPath = true; }),
    /* o */ With(Editor(View::Text, Format::JSON), [](auto& s) { s.isJSONSchema = true; }),
    /* p */ With(Editor(View::Text, Format::JSON), [](auto& s) { s.extensionIsJSONLD = true; }),
    /* q */ With(With(Editor(View::Text, Format::XML), Pointer), [](auto& s) { s.hasJSONSchemaPath = true; }),
    /* r */ With(With(Editor(View::Text, Format::JSON), NoOwn), Results),
    /* s */ Editor(View::Grid, Format::JSON),
    /* t */ With(Editor(View::Grid, Format::JSON), JSONGridSelected),
    /* u */ With(Editor(View::Grid, Format::JSON), [](auto& s) { s.gridHoldsJSON = true; }),
    /* v */ Editor(View::Grid, Format::XML),
    /* w */ With(With(Editor(View::Grid, Format::XML, false), JSONGridSelected), Pointer),
    /* x */ With(Editor(View::Grid, Format::XML, false), [](auto& s) { s.gridHasSelection = true; }),
    /* y */ Editor(View::JSONSchema, Format::JSON),
    /* z */ With(Editor(View::JSONSchema, Format::JSON), [](auto& s) { s.isJSONSchema = true; }),
    /* A */ Editor(View::LargeFile, Format::JSON),
    /* B */ Editor(View::LargeFile, Format::XML),
    /* C */ With(Editor(View::LargeFile, Format::XML), Editing),
    /* D */ With(With(Editor(View::LargeFile, Format::JSON, false), Editing), Pointer),
    /* E */ With(Editor(View::LargeFile, Format::XML, false), NoOwn),
    /* F */ With(Editor(View::Text, Format::XML), Editing),
    /* G */ Explorer(0, false, false),
    /* H */ Explorer(1, true, false),
    /* I */ Explorer(2, true, false),
    /* J */ Explorer(1, false, true),
    /* K */ Explorer(2, false, true),
    /* L */ Explorer(2, true, true),
    /* M */ Explorer(1, false, false, true),
    /* N */ Explorer(2, true, false, true),
    /* O */ With(Explorer(1, false, true), [](auto& s) { s.directoryListingRunning = true; }),
    /* P */ With(With(Explorer(0, false, false), NoOwn), Pointer),
    /* Q */ With(With(Explorer(1, true, false), NoOwn), Results),
    /* R */ With(Explorer(3, true, true, true), Everything),
    /* S */ With(Editor(View::Text, Format::XML), Fold),
    /* T */ With(Editor(View::Grid, Format::JSON), Fold),
    /* U */ With(Editor(View::JSONSchema, Format::JSON), Fold),
    /* V */ With(Editor(View::LargeFile, Format::XML), Fold),
    /* W */ With(With(Editor(View::Text, Format::XML), Fold), [](auto& s) { s.hasView = false; }),
};

// One table row: a command id and one character per kStates entry, read left to right in the same
// order as the states.
struct Expected {
    int id;
    // '-' is what the test writes when UpdateByRule reports change as false.
    const char* enabled;           // a state each: 1 on, 0 off, - left as it is
    // Left null, the row's check mark is not tested at all; only kDisplayJSONPointer sets it.
    const char* checked = nullptr; // where set: 1 the mark shown, 0 not, . not set
};

// Columns a-z, A-W as kStates names them.
const Expected kTable[] = {
    {cmd::kFileNew, "1111111111111111111111111111111111111111111111111"},
    {cmd::kFileNewXML, "1111111111111111111111111111111111111111111111111"},
    {cmd::kFileNewSchematron, "1111111111111111111111111111111111111111111111111"},
    {cmd::kFileNewJSON, "1111111111111111111111111111111111111111111111111"},
    {cmd::kFileNewJSONSchema, "1111111111111111111111111111111111111111111111111"},
    {cmd::kFileNewJSONLD, "1111111111111111111111111111111111111111111111111"},
    {cmd::kFileOpen, "1111111111111111111111111111111111111111111111111"},
    {cmd::kFileClose, "0000000001111111111111111111111100000000000011111"},
    {cmd::kFileCloseAll, "0000000001111111111111111111111100000000000011111"},
    {cmd::kFileSave, "0000000001111111111111111100000100000000000011101"},
    {cmd::kFileSaveAs, "0000000001111111111111111100000100000000000011101"},
    {cmd::kFileReload, "0000100001111111101111111111110111111111100111111"},
    {cmd::kOpenCurrentPath, "0000100001111111101111111111110111111111100111111"},
    {cmd::kOpenAssignedSchema, "0000000001111111111111111111111100000000000011111"},
    {cmd::kOpenInLargeFileViewerDialog, "1111111111111111111111111111111111111111111111111"},
    {cmd::kOpenInLargeFileViewer, "0000000000000000000000000000000001000000001100000"},
    {cmd::kHelpContents, "1111111111111111111111111111111111111111111111111"},
    {cmd::kAppExit, "1111111111111111111111111111111111111111111111111"},
    {cmd::kAppAbout, "1111111111111111111111111111111111111111111111111"},
    {cmd::kCheckXMLWellFormed, "0000100001111111101111111111000111110101100111111"},
    {cmd::kValidate, "0000100001111111101111111111000111110101100111111"},
    {cmd::kCopyResultsAsXML, "0010001010000000010000000000000000000000001000000"},
    {cmd::kCheckJSONWellFormed, "0001101000111111001110111110000001100101000101100"},
    {cmd::kValidateJSONSchema, "0000000000000111000000000100000000000000000000000"},
    {cmd::kCreateXMLFromSchema, "1111111111111111111111111111111111111111111111111"},
    {cmd::kCopyXPath, "0000000001100000100000000000000100000000000010001"},
    {cmd::kCopySimplifiedXPath, "0000000001100000100001110000000100000000000010001"},
    {cmd::kPrettyPrintXML, "0000000001100000100001110001001000000000000010011"},
    {cmd::kSignXML, "0000000001111111111111111100000101100000001011101"},
    {cmd::kVerifySignature, "0000000001111111110000001100000101100000001010101"},
    {gridcmd::kInsertObject, "0000000000000000000110100000000000000000000000000"},
    {gridcmd::kAppendObject, "0000000000000000000110100000000000000000000000000"},
    {gridcmd::kInsertArray, "0000000000000000000110100000000000000000000000000"},
    {gridcmd::kAppendArray, "0000000000000000000110100000000000000000000000000"},
    {gridcmd::kInsertValue, "0000000000000000000110100000000000000000000000000"},
    {gridcmd::kAppendValue, "0000000000000000000110100000000000000000000000000"},
    {gridcmd::kCopyMinimizedJSON, "0000000000000000000110100000000000000000000000000"},
    {cmd::kFileOpenSelected, "0000000000000000000000000000000001100101001100000"},
    {cmd::kExplorerSelectAll, "0000000000000000000000000000000011111111111100000"},
    {cmd::kExplorerInvertSelection, "0000000000000000000000000000000001111111101100000"},
    {cmd::kFindInvalid, "0000000000000000000000000000000000010000100100000"},
    {cmd::kDirectoryStructureFolder, "0000000000000000000000000000000000010000000100000"},
    {cmd::kDirectoryStructureList, "0000000000000000000000000000000011111111111100000"},
    {cmd::kDirectoryStructureSelection, "0000000000000000000000000000000001111111101100000"},
    {cmd::kExplorerNewFolder, "0000000000000000000000000000000011111111111100000"},
    {cmd::kExplorerCopy, "0000000000000000000000000000000001111100101000000"},
    {cmd::kExplorerDelete, "0000000000000000000000000000000001111111101100000"},
    {cmd::kCopyPathToClipboard, "0000000000000000000000000000000001010010101100000"},
    {cmd::kHelpOnline, "1111111111111111111111111111111111111111111111111"},
    {cmd::kHelpFeedback, "1111111111111111111111111111111111111111111111111"},
    {cmd::kHelpContact, "1111111111111111111111111111111111111111111111111"},
    {cmd::kHelpHowToValidate, "1111111111111111111111111111111111111111111111111"},
    {cmd::kHelpHowToSchematron, "1111111111111111111111111111111111111111111111111"},
    {cmd::kHelpHowToLargeFiles, "1111111111111111111111111111111111111111111111111"},
    {cmd::kHelpHowToBatch, "1111111111111111111111111111111111111111111111111"},
    {cmd::kGiveFeedback, "1111111111111111111111111111111111111111111111111"},
    {cmd::kGenerateSchemaDoc, "0000000000000000000000000000000001111111101100000"},
    {cmd::kConfigureBatch, "0000000000000000000000000000000001010010101100000"},
    {cmd::kAddToSchemaCatalog, "0000000000000000000000000000000001100101001100000"},
    {cmd::kValidateWithSchema, "0000000001111111111111111111001101100101001111111"},
    {cmd::kValidateW3CSchema, "0000000000000000000000000000000001100101001100000"},
    {cmd::kSchematron, "0000000001111111111111111100000101100101001111101"},
    {cmd::kGetSchematronStylesheet, "0000000000000000000000000000000001000000001000000"},
    {cmd::kGetSchematronPreprocessed, "0000000000000000000000000000000001000000001000000"},
    {cmd::kTransformXSL, "0000000001111111111111111100000101100101001111101"},
    {cmd::kCopyJSONPointer, "0000000000010111011110001110010000000000000001100"},
    {cmd::kConvertXMLToJSON, "0000000001111111111111111100000111111111111111101"},
    {cmd::kPrettyPrintJSON, "0000000000111111010000000000000000000000000000000"},
    {cmd::kRemoveJSONWhitespace, "0000000000111111010100100000000001000000001100000"},
    {cmd::kDisplayJSONPointer, "0000000000111111011110111100000000000000000001100",
     ".......0100000001011101100.00..000000000010001000"},
    {cmd::kConvertJSONToXML, "0000000000111111011110111100000011111111111101100"},
    {cmd::kConvertJSONToCSV, "0000000000111111011110111100000011111111111101100"},
    {cmd::kApplyStylesheetToJSON, "0000000000111111011110111100000000000000000001100"},
    {cmd::kConvertCSV, "0000000111111111111111111100000111111111111111101"},
    {cmd::kCustomizeToolbars, "1111111111111111111111111111111111111111111111111"},
    {cmd::kReloadEntryHelpers, "0000000001111111111111111111111100000000000011111"},
    // The View menu's plain rows, as LAppViewCommands' enabler answered them.
    {cmd::kGoToLine, "0000110001111111110000000000000100000000000010000"},
    {cmd::kMoveToRightPane, "0000000001111111111111111111111100000000000011110"},
    {cmd::kMoveToLeftPane, "0000000001111111111111111111111100000000000011110"},
    {cmd::kCollapseLine, "0000000000000000000000000000000000000000000011000"},
    {cmd::kExpandLine, "0000000000000000000000000000000000000000000011000"},
    {cmd::kCollapseLineAndChildren, "0000000000000000000000000000000000000000000011000"},
    {cmd::kExpandLineAndChildren, "0000000000000000000000000000000000000000000011000"},
    {cmd::kExpandAll, "0000000001111111111111111100000100000000000011100"},
};

// Turns a state index into its letter in kStates' comments: 0..25 give 'a'..'z', then 26 on give
// 'A' on, so 30 prints 'E' and 48, the last of 49 states, prints 'W'.
char Column(std::size_t i) {
    return static_cast<char>(i < 26 ? 'a' + i : 'A' + (i - 26));
}

// For every row and every state the rule's update is turned into one character and compared with
// the table; a missing rule or a string of the wrong length stops the test for good, since
// everything after it would be misread.
TEST(CommandRules, EveryRuleAnswersAsTheTableSaysInEachState) {
    std::set<int> listed;
    for (const Expected& row : kTable) {
        listed.insert(row.id);
        // A string one character too long or short would shift every later column onto the wrong
        // state, so its length is asserted before any state is read.
        ASSERT_EQ(std::string(row.enabled).size(), std::size(kStates)) << row.id;
        for (std::size_t i = 0; i < std::size(kStates); ++i) {
            const std::optional<LDocumentCommandUpdate> update = UpdateByRule(row.id, kStates[i]);
            ASSERT_TRUE(update.has_value()) << row.id << " states no rule";
            // change wins over enabled: a row left as it is shows '-' whatever enabled holds.
            const char got = !update->change ? '-' : update->enabled ? '1' : '0';
            EXPECT_EQ(got, row.enabled[i]) << row.id << " in state " << Column(i);
            // The check mark is required only where the row has a checked string and this column
            // holds something other than '.'.
            if (row.checked && row.checked[i] != '.') {
                ASSERT_TRUE(update->checked.has_value()) << row.id << " in state " << Column(i);
                EXPECT_EQ(*update->checked ? '1' : '0', row.checked[i])
                    << row.id << " in state " << Column(i);
            }
        }
    }
    // Every row that states its rule is in the table; a new one joins it.
    for (const LCommandInfo& info : GetCommandTable()) {
        // The other direction: any command row whose enabled rule is stated must appear in kTable,
        // so a rule added without a table row fails here.
        if (info.enabled.IsStated()) {
            EXPECT_TRUE(listed.count(info.id)) << info.id << " states a rule the table does not show";
        }
    }
}

// What changes or runs over the explorer's files is off while a run over them goes, in a state
// where it is on otherwise.
TEST(CommandRules, ExplorerRunsShutTheCommandsThatWouldRunBesideThem) {
    // The same one-file selection as column H of kTable, where every id listed below is on; only
    // explorerRunGoing differs in the second state.
    const LDocumentCommandState file = Explorer(1, true, false);
    const LDocumentCommandState running = With(file, [](auto& s) { s.explorerRunGoing = true; });
    for (int id : {cmd::kExplorerNewFolder, cmd::kExplorerCopy, cmd::kExplorerDelete, cmd::kGenerateSchemaDoc,
                   cmd::kValidateWithSchema, cmd::kValidateW3CSchema, cmd::kSchematron,
                   cmd::kGetSchematronStylesheet, cmd::kGetSchematronPreprocessed, cmd::kTransformXSL}) {
        EXPECT_TRUE(UpdateByRule(id, file)->enabled) << id;
        EXPECT_FALSE(UpdateByRule(id, running)->enabled) << id << " while a run goes";
    }
    // Reading the selection changes nothing: Copy path stays.
    EXPECT_TRUE(UpdateByRule(cmd::kCopyPathToClipboard, running)->enabled);
}

// The rules join their tests as written, each operator over the two rules it joins.
TEST(CommandRules, TestsJoinWithAndOrNot) {
    // Rules are values built from when:: tests with &&, || and !, then called on a state like a
    // function, and the grouping follows the parentheses as written.
    const LDocumentCommandState xmlText = Editor(View::Text, Format::XML);
    const LDocumentCommandState jsonGrid = Editor(View::Grid, Format::JSON);
    EXPECT_TRUE((when::EditorDocument && !when::InGridView)(xmlText));
    EXPECT_FALSE((when::EditorDocument && !when::InGridView)(jsonGrid));
    // On jsonGrid InGridView alone makes this true; regrouping as on the next line makes
    // InLargeFileView required, and the answer turns false.
    EXPECT_TRUE((when::InGridView || (when::XMLContent && when::InLargeFileView))(jsonGrid));
    EXPECT_FALSE(((when::InGridView || when::XMLContent) && when::InLargeFileView)(jsonGrid));
    EXPECT_FALSE((when::InGridView || (when::XMLContent && when::InLargeFileView))(xmlText));
    EXPECT_TRUE((!(when::InGridView || when::JSONContent))(xmlText));
    // A default LRule states nothing and answers false.
    EXPECT_FALSE(LRule()(xmlText)); // none stated
    // ReadsState and ReadsExplorer report what a rule consults: Always reads neither, XMLDocument
    // reads the state but not the explorer, and joining OnExplorer with || makes the explorer
    // read.
    EXPECT_FALSE(when::Always.ReadsState());
    EXPECT_TRUE(when::XMLDocument.ReadsState());
    EXPECT_FALSE(when::XMLDocument.ReadsExplorer());
    EXPECT_TRUE((when::EditorDocument || when::OnExplorer).ReadsExplorer());
}

// Close and Close all answer from their row on every page, with or without a document (their
// old switch read an answer it never checked was there).
TEST(CommandRules, CloseAnswersOnEveryPage) {
    // Checks the two Close rows against a formula instead of the table: enabled exactly when the
    // page is Editor and a document is active, across all 49 states, including h and i on the
    // Editor page without a document.
    for (int id : {cmd::kFileClose, cmd::kFileCloseAll})
        for (const LDocumentCommandState& state : kStates) {
            // The update must exist on every page, including those with no document at all.
            const std::optional<LDocumentCommandUpdate> update = UpdateByRule(id, state);
            ASSERT_TRUE(update.has_value()) << id;
            EXPECT_EQ(update->enabled, state.page == Page::Editor && state.hasActiveDocument) << id;
        }
}

} // namespace
