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
#include "app/core/EngineCommands.h"
#include "app/core/ExplorerCommandIds.h"
#include "app/core/ExplorerFileCommands.h"
#include "app/core/HelpAndExamples.h"
#include "app/core/SchemaTools.h"
#include "app/core/SignCommands.h"
#include "app/core/ToolbarLayout.h"
#include "editor/core/XMLCommands.h"
#include "grid/core/LGridDocumentController.h"

namespace {

// The states the table is read in: each page, with and without what its rules read.
using Page = LMainTabPage;
using View = LViewKind;
using Format = LContentFormat;

LDocumentCommandState On(Page page) {
    LDocumentCommandState s;
    s.page = page;
    return s;
}
LDocumentCommandState Doc(View view, Format format, bool fromRecord = true) {
    LDocumentCommandState s = On(Page::Editor);
    s.hasActiveDocument = true;
    s.viewKind = view;
    s.contentFormat = format;
    s.formatFromRecord = fromRecord;
    return s;
}
LDocumentCommandState Files(int count, bool file, bool folder, bool drive = false) {
    LDocumentCommandState s = On(Page::FileExplorer);
    s.selectedCount = count;
    s.selectionHasFile = file;
    s.selectionHasFolder = folder;
    s.selectionHasDrive = drive;
    return s;
}
template <typename F> LDocumentCommandState With(LDocumentCommandState s, F change) {
    change(s);
    return s;
}
void NoOwn(LDocumentCommandState& s) {
    s.pageHasOwnCommands = false;
}
void Results(LDocumentCommandState& s) {
    s.resultsShown = true;
}
void Pointer(LDocumentCommandState& s) {
    s.jsonPointerInStatus = true;
}
void Editing(LDocumentCommandState& s) {
    s.largeFileEditMode = true;
}
void JSONGridSelected(LDocumentCommandState& s) {
    s.gridHoldsJSON = true;
    s.gridHasSelection = true;
}
// What other pages fill, left over: a page's rules read only their own page's fields.
void Everything(LDocumentCommandState& s) {
    s.hasActiveDocument = true;
    s.viewKind = View::Grid;
    s.contentFormat = Format::JSON;
    s.hasJSONSchemaPath = true;
    s.gridHoldsJSON = true;
    s.gridHasSelection = true;
    s.largeFileViewerHasFile = true;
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
             s.selectedCount = 1;
             s.selectionHasFile = true;
         }),
    /* j */ Doc(View::Text, Format::XML),
    /* k */ Doc(View::Text, Format::XML, false),
    /* l */ Doc(View::Text, Format::JSON),
    /* m */ Doc(View::Text, Format::Other, false),
    /* n */ With(Doc(View::Text, Format::JSON), [](auto& s) { s.hasJSONSchemaPath = true; }),
    /* o */ With(Doc(View::Text, Format::JSON), [](auto& s) { s.isJSONSchema = true; }),
    /* p */ With(Doc(View::Text, Format::JSON), [](auto& s) { s.extensionIsJSONLD = true; }),
    /* q */ With(With(Doc(View::Text, Format::XML), Pointer), [](auto& s) { s.hasJSONSchemaPath = true; }),
    /* r */ With(With(Doc(View::Text, Format::JSON), NoOwn), Results),
    /* s */ Doc(View::Grid, Format::JSON),
    /* t */ With(Doc(View::Grid, Format::JSON), JSONGridSelected),
    /* u */ With(Doc(View::Grid, Format::JSON), [](auto& s) { s.gridHoldsJSON = true; }),
    /* v */ Doc(View::Grid, Format::XML),
    /* w */ With(With(Doc(View::Grid, Format::XML, false), JSONGridSelected), Pointer),
    /* x */ With(Doc(View::Grid, Format::XML, false), [](auto& s) { s.gridHasSelection = true; }),
    /* y */ Doc(View::JSONSchema, Format::JSON),
    /* z */ With(Doc(View::JSONSchema, Format::JSON), [](auto& s) { s.isJSONSchema = true; }),
    /* A */ Doc(View::LargeFile, Format::JSON),
    /* B */ Doc(View::LargeFile, Format::XML),
    /* C */ With(Doc(View::LargeFile, Format::XML), Editing),
    /* D */ With(With(Doc(View::LargeFile, Format::JSON, false), Editing), Pointer),
    /* E */ With(Doc(View::LargeFile, Format::XML, false), NoOwn),
    /* F */ With(Doc(View::Text, Format::XML), Editing),
    /* G */ Files(0, false, false),
    /* H */ Files(1, true, false),
    /* I */ Files(2, true, false),
    /* J */ Files(1, false, true),
    /* K */ Files(2, false, true),
    /* L */ Files(2, true, true),
    /* M */ Files(1, false, false, true),
    /* N */ Files(2, true, false, true),
    /* O */ With(Files(1, false, true), [](auto& s) { s.directoryListingRunning = true; }),
    /* P */ With(With(Files(0, false, false), NoOwn), Pointer),
    /* Q */ With(With(Files(1, true, false), NoOwn), Results),
    /* R */ With(Files(3, true, true, true), Everything),
};

struct Expected {
    int id;
    const char* enabled;           // a state each: 1 on, 0 off, - left as it is
    const char* checked = nullptr; // where set: 1 the mark shown, 0 not, . not set
};

// Columns a-z, A-R as kStates names them.
const Expected kTable[] = {
    {cmd::kFileNew, "11111111111111111111111111111111111111111111"},
    {cmd::kFileNewXML, "11111111111111111111111111111111111111111111"},
    {cmd::kFileNewSchematron, "11111111111111111111111111111111111111111111"},
    {cmd::kFileNewJSON, "11111111111111111111111111111111111111111111"},
    {cmd::kFileNewJSONSchema, "11111111111111111111111111111111111111111111"},
    {cmd::kFileNewJSONLD, "11111111111111111111111111111111111111111111"},
    {cmd::kFileOpen, "11111111111111111111111111111111111111111111"},
    {cmd::kFileClose, "00000000011111111111111111111111000000000000"},
    {cmd::kFileCloseAll, "00000000011111111111111111111111000000000000"},
    {cmd::kFileSave, "00000000011111111111111111000001000000000000"},
    {cmd::kFileSaveAs, "00000000011111111111111111000001000000000000"},
    {cmd::kFileReload, "00011010011111111011111111111101111111111001"},
    {cmd::kOpenCurrentPath, "00001000011111111011111111111101111111111001"},
    {cmd::kOpenAssignedSchema, "00000000011111111111111111111111000000000000"},
    {cmd::kOpenInLargeFileViewerDialog, "11111111111111111111111111111111111111111111"},
    {cmd::kOpenInLargeFileViewer, "00000000000000000000000000000000010000000011"},
    {cmd::kHelpContents, "11111111111111111111111111111111111111111111"},
    {cmd::kAppExit, "11111111111111111111111111111111111111111111"},
    {cmd::kAppAbout, "11111111111111111111111111111111111111111111"},
    {cmd::kCheckXMLWellFormed, "00011010011111111011111111110001111101011001"},
    {cmd::kValidate, "00011010011111111011111111110001111101011001"},
    {cmd::kCopyResultsAsXML, "00100010100000000100000000000000000000000010"},
    {cmd::kCheckJSONWellFormed, "00011010001111110011101111100000011001010001"},
    {cmd::kValidateJSONSchema, "00000000000001110000000001000000000000000000"},
    {cmd::kCreateXMLFromSchema, "11111111111111111111111111111111111111111111"},
    {cmd::kCopyXPath, "00000000011000001000000000000001000000000000"},
    {cmd::kCopySimplifiedXPath, "00000000011000001000011100000001000000000000"},
    {cmd::kPrettyPrintXML, "00000000011000001000011100010010000000000000"},
    {cmd::kSignXML, "00000000011111111111111111000001011000000010"},
    {cmd::kVerifySignature, "00000000011111111100000011000001011000000010"},
    {gridcmd::kInsertObject, "00000000000000000001101000000000000000000000"},
    {gridcmd::kAppendObject, "00000000000000000001101000000000000000000000"},
    {gridcmd::kInsertArray, "00000000000000000001101000000000000000000000"},
    {gridcmd::kAppendArray, "00000000000000000001101000000000000000000000"},
    {gridcmd::kInsertValue, "00000000000000000001101000000000000000000000"},
    {gridcmd::kAppendValue, "00000000000000000001101000000000000000000000"},
    {gridcmd::kCopyMinimizedJSON, "00000000000000000001101000000000000000000000"},
    {cmd::kFileOpenSelected, "00000000000000000000000000000000011001010011"},
    {cmd::kExplorerSelectAll, "00000000000000000000000000000000111111111111"},
    {cmd::kExplorerInvertSelection, "00000000000000000000000000000000011111111011"},
    {cmd::kFindInvalid, "00000000000000000000000000000000000100001001"},
    {cmd::kDirectoryStructureFolder, "00000000000000000000000000000000000100000001"},
    {cmd::kDirectoryStructureList, "00000000000000000000000000000000111111111111"},
    {cmd::kDirectoryStructureSelection, "00000000000000000000000000000000011111111011"},
    {cmd::kExplorerNewFolder, "00000000000000000000000000000000111111111111"},
    {cmd::kExplorerCopy, "00000000000000000000000000000000011111001010"},
    {cmd::kExplorerDelete, "00000000000000000000000000000000011111111011"},
    {cmd::kCopyPathToClipboard, "00000000000000000000000000000000010100101011"},
    {cmd::kHelpOnline, "11111111111111111111111111111111111111111111"},
    {cmd::kHelpFeedback, "11111111111111111111111111111111111111111111"},
    {cmd::kHelpContact, "11111111111111111111111111111111111111111111"},
    {cmd::kHelpHowToValidate, "11111111111111111111111111111111111111111111"},
    {cmd::kHelpHowToSchematron, "11111111111111111111111111111111111111111111"},
    {cmd::kHelpHowToLargeFiles, "11111111111111111111111111111111111111111111"},
    {cmd::kHelpHowToBatch, "11111111111111111111111111111111111111111111"},
    {cmd::kGiveFeedback, "11111111111111111111111111111111111111111111"},
    {cmd::kGenerateSchemaDoc, "00000000000000000000000000000000011111111011"},
    {cmd::kConfigureBatch, "00000000000000000000000000000000010100101011"},
    {cmd::kAddToSchemaCatalog, "00000000000000000000000000000000011001010011"},
    {cmd::kValidateWithSchema, "00000000011111111111111111110011011001010011"},
    {cmd::kValidateW3CSchema, "00000000000000000000000000000000011001010011"},
    {cmd::kSchematron, "00000000011111111111111111000001011001010011"},
    {cmd::kGetSchematronStylesheet, "00000000000000000000000000000000010000000010"},
    {cmd::kGetSchematronPreprocessed, "00000000000000000000000000000000010000000010"},
    {cmd::kTransformXSL, "00000000011111111111111111000001011001010011"},
    {cmd::kCopyJSONPointer, "00000000000101110111100011100100000000000000"},
    {cmd::kConvertXMLToJSON, "00000000011111111111111111000001111111111111"},
    {cmd::kPrettyPrintJSON, "00000000001111110100000000000000000000000000"},
    {cmd::kRemoveJSONWhitespace, "00000000001111110101001000000000010000000011"},
    {cmd::kDisplayJSONPointer, "00000000001111110111101111000000000000000000",
     ".......0100000001011101100.00..0000000000100"},
    {cmd::kConvertJSONToXML, "00000000001111110111101111000000111111111111"},
    {cmd::kConvertJSONToCSV, "00000000001111110111101111000000111111111111"},
    {cmd::kApplyStylesheetToJSON, "00000000001111110111101111000000000000000000"},
    {cmd::kConvertCSV, "00000001111111111111111111000001111111111111"},
    {cmd::kCustomizeToolbars, "11111111111111111111111111111111111111111111"},
    {cmd::kReloadEntryHelpers, "00000000011111111111111111111111000000000000"},
};

char Column(std::size_t i) {
    return static_cast<char>(i < 26 ? 'a' + i : 'A' + (i - 26));
}

TEST(CommandRules, EveryRuleAnswersAsTheTableSaysInEachState) {
    std::set<int> listed;
    for (const Expected& row : kTable) {
        listed.insert(row.id);
        ASSERT_EQ(std::string(row.enabled).size(), std::size(kStates)) << row.id;
        for (std::size_t i = 0; i < std::size(kStates); ++i) {
            const std::optional<LDocumentCommandUpdate> update = UpdateByRule(row.id, kStates[i]);
            ASSERT_TRUE(update.has_value()) << row.id << " states no rule";
            const char got = !update->change ? '-' : update->enabled ? '1' : '0';
            EXPECT_EQ(got, row.enabled[i]) << row.id << " in state " << Column(i);
            if (row.checked && row.checked[i] != '.') {
                ASSERT_TRUE(update->checked.has_value()) << row.id << " in state " << Column(i);
                EXPECT_EQ(*update->checked ? '1' : '0', row.checked[i])
                    << row.id << " in state " << Column(i);
            }
        }
    }
    // Every row that states its rule is in the table; a new one joins it.
    for (const LCommandInfo& info : GetCommandTable()) {
        if (info.enabled.IsStated()) {
            EXPECT_TRUE(listed.count(info.id)) << info.id << " states a rule the table does not show";
        }
    }
}

// The rules join their tests as written, each operator over the two rules it joins.
TEST(CommandRules, TestsJoinWithAndOrNot) {
    const LDocumentCommandState xmlText = Doc(View::Text, Format::XML);
    const LDocumentCommandState jsonGrid = Doc(View::Grid, Format::JSON);
    EXPECT_TRUE((when::EditorDocument && !when::InGridView)(xmlText));
    EXPECT_FALSE((when::EditorDocument && !when::InGridView)(jsonGrid));
    EXPECT_TRUE((when::InGridView || (when::XMLContent && when::InLargeFileView))(jsonGrid));
    EXPECT_FALSE(((when::InGridView || when::XMLContent) && when::InLargeFileView)(jsonGrid));
    EXPECT_FALSE((when::InGridView || (when::XMLContent && when::InLargeFileView))(xmlText));
    EXPECT_TRUE((!(when::InGridView || when::JSONContent))(xmlText));
    EXPECT_FALSE(LRule()(xmlText)); // none stated
    EXPECT_FALSE(when::Always.ReadsState());
    EXPECT_TRUE(when::XMLDocument.ReadsState());
    EXPECT_FALSE(when::XMLDocument.ReadsExplorer());
    EXPECT_TRUE((when::EditorDocument || when::OnExplorer).ReadsExplorer());
}

// Close and Close all answer from their row on every page, with or without a document (their
// old switch read an answer it never checked was there).
TEST(CommandRules, CloseAnswersOnEveryPage) {
    for (int id : {cmd::kFileClose, cmd::kFileCloseAll})
        for (const LDocumentCommandState& state : kStates) {
            const std::optional<LDocumentCommandUpdate> update = UpdateByRule(id, state);
            ASSERT_TRUE(update.has_value()) << id;
            EXPECT_EQ(update->enabled, state.page == Page::Editor && state.hasActiveDocument) << id;
        }
}

} // namespace
