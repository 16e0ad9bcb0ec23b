// Every command number the program hands out, in one list ordered by number: a new command takes
// a number that is free here, defines it in its feature's header (cmd::kX, where code and tests
// name it) and adds its line. The compiler refuses a list out of order, or one where two numbers
// or ranges meet, or where their window ids (CommandWindowId) would meet or leave their bounds. The
// numbers stay as they are: the toolbar layouts in the settings store them. The lower floors' headers
// (editor/core, grid/core, explorer/core) cannot include this one, so each feature keeps its definitions.
#pragma once

#include <span>

#include "app/core/AppCommands.h"
#include "app/core/BatchLaunch.h"
#include "app/core/ConversionCommands.h"
#include "app/core/DirectoryStructure.h"
#include "app/core/DocumentCommands.h"
#include "app/core/EditorViewCommands.h"
#include "app/core/EngineCommands.h"
#include "app/core/ExplorerCommandIds.h"
#include "app/core/ExplorerFileCommands.h"
#include "app/core/HelpAndExamples.h"
#include "app/core/OptionsSheet.h"
#include "app/core/SchemaTools.h"
#include "app/core/SignCommands.h"
#include "app/core/ToolbarLayout.h"
#include "editor/core/DocumentPreview.h"
#include "editor/core/JSONSchemaViewCommands.h"
#include "editor/core/LFindReplace.h"
#include "editor/core/LXPathEvaluationQueue.h"
#include "editor/core/QuickAssociations.h"
#include "editor/core/XMLCommands.h"
#include "explorer/core/ExternalTools.h"
#include "grid/core/LGridDocumentController.h"

// One number (first == last), or a range handed out whole (one command per item).
struct LCommandNumbers {
    int first;
    int last;
};

namespace commandnumbers {

constexpr LCommandNumbers One(int number) {
    return {number, number};
}

// In order, apart, and apart as window ids, which run from 1 to 32766 clear of the toolkit's
// own (4999-5999).
constexpr bool Apart(std::span<const LCommandNumbers> list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].first > list[i].last || (i > 0 && list[i - 1].last >= list[i].first))
            return false;
        const int low = CommandWindowId(list[i].first);
        const int high = CommandWindowId(list[i].last);
        if (low < 1 || high > 32766 || (low <= 5999 && high >= 4999))
            return false;
        for (std::size_t j = 0; j < i; ++j)
            if (CommandWindowId(list[j].first) <= CommandWindowId(list[i].last) &&
                CommandWindowId(list[i].first) <= CommandWindowId(list[j].last))
                return false;
    }
    return true;
}

// The grid view's and the JSON Schema view's commands lie in one range
// (cmd::kFirstGridViewCommand..kLastGridViewCommand); the Edit menu's standard ones between
// cmd::kFirstEditCommand and kLastEditCommand.
inline constexpr LCommandNumbers kList[] = {
    {cmd::kFirstToolButton, cmd::kLastToolButton},
    One(cmd::kSignXML),
    One(cmd::kVerifySignature),
    One(cmd::kOpenInLargeFileViewer),
    One(cmd::kOpenCurrentPath),
    One(cmd::kConfigureBatch),
    One(cmd::kConvertXMLToJSON),
    One(cmd::kOpenInLargeFileViewerDialog),
    One(cmd::kConvertJSONToXML),
    One(cmd::kHelpHowToValidate),
    One(cmd::kHelpHowToSchematron),
    One(cmd::kHelpHowToLargeFiles),
    One(cmd::kHelpHowToBatch),
    One(cmd::kPaneFind),
    One(cmd::kPaneFindNext),
    One(cmd::kPaneReplace),
    One(cmd::kPaneMatchCase),
    One(cmd::kPaneWholeWord),
    One(cmd::kPrettyPrintXML),
    One(cmd::kFind),
    One(cmd::kFindNext),
    One(cmd::kQuickAssocStylesheetEdit),
    One(cmd::kBrowseStylesheet),
    One(cmd::kQuickAssocSchematronEdit),
    One(cmd::kBrowseSchematron),
    One(cmd::kQuickAssocJSONSchemaEdit),
    One(cmd::kBrowseJSONSchema),
    One(cmd::kQuickAssocIsJSONSchema),
    One(cmd::kOpenAssociatedJSONSchema),
    One(cmd::kOpenAssociatedSchematron),
    One(cmd::kOpenAssociatedStylesheet),
    One(cmd::kReplace),
    One(cmd::kEvaluateXPath),
    One(cmd::kEvaluateFromSelection),
    One(cmd::kConvertCSV),
    One(cmd::kConvertJSONToCSV),
    One(cmd::kPaneRegularExpression),
    One(cmd::kPaneReplaceAll),
    One(cmd::kPaneInSelection),
    One(cmd::kGoToLine),
    One(cmd::kHelpContents),
    One(cmd::kFileOpenSelected),
    One(cmd::kTransformXSL),
    One(cmd::kFileSave),
    One(cmd::kFileClose),
    One(cmd::kValidate),
    One(cmd::kValidateWithSchema),
    One(cmd::kValidateW3CSchema),
    One(cmd::kSchematron),
    One(cmd::kDirectoryStructureFolder),
    One(cmd::kDirectoryStructureList),
    One(cmd::kDirectoryStructureSelection),
    One(cmd::kRunToolPlaceholder),
    One(cmd::kCopyPathToClipboard),
    One(cmd::kExplorerSelectAll),
    One(cmd::kExplorerInvertSelection),
    One(cmd::kExplorerDelete),
    One(cmd::kExplorerCopy),
    One(cmd::kExplorerNewFolder),
    {cmd::kFirstToolMenuCommand, cmd::kLastToolMenuCommand},
    One(cmd::kOptions),
    One(cmd::kFileSaveAs),
    One(cmd::kGenerateSchemaDoc),
    One(cmd::kCheckXMLWellFormed),
    One(cmd::kEditSelectAllText),
    One(cmd::kCheckJSONWellFormed),
    One(cmd::kHelpOnline),
    One(cmd::kFindInvalid),
    One(cmd::kCertificateSettings),
    {cmd::kFirstCertificateButton, cmd::kLastCertificateButton},
    One(cmd::kFileOpen),
    One(cmd::kFileNew),
    One(cmd::kHelpFeedback),
    One(cmd::kHelpContact),
    One(cmd::kAddToSchemaCatalog),
    One(cmd::kGetSchematronStylesheet),
    One(cmd::kGetSchematronPreprocessed),
    One(cmd::kFileReload),
    One(cmd::kFileNewXML),
    One(cmd::kFileNewSchematron),
    One(cmd::kFileNewJSON),
    One(cmd::kValidateJSONSchema),
    One(cmd::kCopyXPath),
    One(cmd::kCopySimplifiedXPath),
    One(cmd::kPrettyPrintJSON),
    One(cmd::kRemoveJSONWhitespace),
    One(cmd::kApplyStylesheetToJSON),
    One(cmd::kCopyJSONPointer),
    One(cmd::kDisplayJSONPointer),
    One(cmd::kGiveFeedback),
    One(cmd::kCollapseLine),
    One(cmd::kExpandAll),
    One(cmd::kExpandLine),
    One(cmd::kCollapseLineAndChildren),
    One(cmd::kExpandLineAndChildren),
    One(cmd::kOpenAssignedSchema),
    One(cmd::kToggleSplit),
    One(cmd::kMoveToRightPane),
    One(cmd::kMoveToLeftPane),
    One(cmd::kRefreshPreview),
    One(cmd::kPreviewAsHTML),
    One(cmd::kPreviewAsText),
    One(cmd::kReloadEntryHelpers),
    One(cmd::kCustomizeToolbars),
    One(cmd::kCopyResultsAsXML),
    One(cmd::kCreateXMLFromSchema),
    One(cmd::kToggleWordWrap),
    One(cmd::kToggleLineNumbers),
    One(cmd::kSwitchToTextView),
    One(cmd::kSwitchToGridView),
    One(gridcmd::kInsertObject),
    One(gridcmd::kAppendObject),
    One(gridcmd::kInsertArray),
    One(gridcmd::kAppendArray),
    One(gridcmd::kInsertValue),
    One(gridcmd::kAppendValue),
    One(gridcmd::kCopyMinimizedJSON),
    One(gridcmd::kAddXMLDeclaration),
    One(gridcmd::kInsertElementBefore),
    One(gridcmd::kInsertElementAfter),
    One(gridcmd::kAppendChildElement),
    One(gridcmd::kInsertValueBefore),
    One(gridcmd::kAppendChildValue),
    One(cmd::kGenerateJSONSchemaDocumentation),
    One(cmd::kSchemaExpandAll),
    One(cmd::kSchemaCollapseAll),
    One(cmd::kSwitchToJSONSchemaView),
    One(cmd::kFileNewJSONSchema),
    One(cmd::kFileNewJSONLD),
    One(cmd::kPromptReloadChanged),
    One(cmd::kToggleIndentationGuides),
    One(cmd::kToggleWhitespace),
    One(cmd::kToggleLineEndings),
    One(cmd::kFileCloseAll),
    {cmd::kFirstToolbarTool, cmd::kLastToolbarTool},
    {cmd::kFirstRecentFile, cmd::kLastRecentFile},
    One(cmd::kEditClear),
    One(cmd::kEditCopy),
    One(cmd::kEditCut),
    One(cmd::kEditPaste),
    One(cmd::kEditSelectAll),
    One(cmd::kEditUndo),
    One(cmd::kEditRedo),
    One(cmd::kAppAbout),
    One(cmd::kAppExit),
    One(cmd::kViewMainToolbar),
    One(cmd::kViewStatusBar),
    One(cmd::kViewCertificatesToolbar),
    One(cmd::kViewResultsPane),
    One(cmd::kViewFindReplacePane),
    One(cmd::kViewQuickAssocPane),
    One(cmd::kViewXPathPane),
    One(cmd::kViewPreviewPane),
};
static_assert(Apart(kList), "two command numbers meet: take one free in the list");

} // namespace commandnumbers

// Whether the list hands out this number.
constexpr bool IsHandedOutCommandNumber(int number) {
    for (const LCommandNumbers& numbers : commandnumbers::kList)
        if (number >= numbers.first && number <= numbers.last)
            return true;
    return false;
}
