// The File Explorer's commands (LAppExplorerPage binds them): the File Explorer menu's Open and
// selection commands, the XML menu's "Find invalid XML..." and "Create XML directory structure",
// the Tools menu's "Run with Tool..." (its placeholder is replaced by the tools whenever the
// menu opens); and the Help menu's online pages (LAppHelpLinks binds them).
#include "app/core/CommandRules.h"
#include "app/core/commands/CommandRows.h"

#include "app/core/DirectoryStructure.h"
#include "app/core/DocumentCommands.h"
#include "app/core/ExplorerCommandIds.h"
#include "explorer/core/ExternalTools.h"

namespace {

using M = LMenu;
// Three rows name this constant as their submenu, so they all go under one "Create XML directory
// structure" submenu. Changing the text here renames the submenu for all three at once.
constexpr std::u16string_view kDirectoryStructure = u"Create XML directory structure";
// This is the submenu label for the Tools placeholder row. Its "dummy" text is replaced by the
// tools whenever the menu opens.
constexpr std::u16string_view kRunWithTool = u"Run with Tool...";

// Two rows need ExplorerOneFolder: "Find invalid XML..." and the folder entry of the directory
// structure submenu. The folder entry also needs !ListingRuns, so a second background listing
// cannot start while one runs. The list and selection entries only need the File Explorer, plus a
// selection for "Selected items". "Invert selection" likewise needs AnySelected. The placeholder
// uses LEnablingGlue::ExplorerTools instead of an enabled rule.
constexpr LCommandInfo kRows[] = {
    {.id = cmd::kFileOpenSelected,
     .name = u"FileOpenSelected",
     .menu = M::FileExplorer,
     .text = u"&Open",
     .status = u"Open the selected files in the editor",
     .enabled = when::ExplorerFiles},
    {.id = cmd::kExplorerSelectAll,
     .name = u"ExplorerSelectAll",
     .menu = M::FileExplorer,
     .separatorBefore = true,
     .text = u"Select &all",
     .status = u"Select every item of the list",
     .enabled = when::OnExplorer},
    {.id = cmd::kExplorerInvertSelection,
     .name = u"ExplorerInvertSelection",
     .menu = M::FileExplorer,
     .text = u"&Invert selection",
     .status = u"Select the items not selected and deselect the others",
     .enabled = when::OnExplorer && when::AnySelected},
    {.id = cmd::kFindInvalid,
     .name = u"FindInvalid",
     .menu = M::XML,
     .separatorBefore = true,
     .text = u"Find &invalid XML...",
     .status = u"Find invalid files or files without a schema/DTD reference in this folder.",
     .toolTip = u"Find invalid files",
     .enabled = when::ExplorerOneFolder},
    {.id = cmd::kDirectoryStructureFolder,
     .name = u"DirectoryStructureFolder",
     .menu = M::XML,
     .text = u"Selected folder and subfolders",
     .status = u"Save the tree below the selected folder as XML (listed in the background)",
     .submenu = kDirectoryStructure,
     .enabled = when::ExplorerOneFolder && !when::ListingRuns},
    {.id = cmd::kDirectoryStructureList,
     .name = u"DirectoryStructureList",
     .menu = M::XML,
     .text = u"Current list",
     .status = u"Save every item of the File Explorer list as XML",
     .submenu = kDirectoryStructure,
     .enabled = when::OnExplorer},
    {.id = cmd::kDirectoryStructureSelection,
     .name = u"DirectoryStructureSelection",
     .menu = M::XML,
     .text = u"Selected items",
     .status = u"Save the selected items of the File Explorer list as XML",
     .submenu = kDirectoryStructure,
     .enabled = when::OnExplorer && when::AnySelected},
    {.id = cmd::kRunToolPlaceholder,
     .name = u"RunToolPlaceholder",
     .menu = M::Tools,
     .text = u"dummy",
     .status = u"Run a tool on the selected items",
     .submenu = kRunWithTool,
     .glue = LEnablingGlue::ExplorerTools},
};

// These Help menu rows are enabled on every page through when::Always. The separators split them
// into the online forms and the "How to" pages. GiveFeedback has no menu, so it appears only as a
// Main toolbar button with its own image and toolbarText.
constexpr LCommandInfo kHelpRows[] = {
    {.id = cmd::kHelpOnline,
     .name = u"HelpOnline",
     .menu = M::Help,
     .separatorBefore = true,
     .text = u"Online Help pages",
     .status = u"Open the online help pages",
     .enabled = when::Always},
    {.id = cmd::kHelpFeedback,
     .name = u"HelpFeedback",
     .menu = M::Help,
     .text = u"Online Feedback form",
     .status =
         u"Are there features we could improve, missing functionality, or any annoying problems? Please "
         u"tell us.",
     .enabled = when::Always},
    {.id = cmd::kHelpContact,
     .name = u"HelpContact",
     .menu = M::Help,
     .text = u"Online Contact form",
     .status = u"Open the contact form",
     .enabled = when::Always},
    {.id = cmd::kHelpHowToValidate,
     .name = u"HelpHowToValidate",
     .menu = M::Help,
     .separatorBefore = true,
     .text = u"Online - How to validate XML",
     .status = u"Open the online page on validating XML",
     .enabled = when::Always},
    {.id = cmd::kHelpHowToSchematron,
     .name = u"HelpHowToSchematron",
     .menu = M::Help,
     .text = u"Online - How to use Schematron",
     .status = u"Open the online page on Schematron",
     .enabled = when::Always},
    {.id = cmd::kHelpHowToLargeFiles,
     .name = u"HelpHowToLargeFiles",
     .menu = M::Help,
     .text = u"Online - How to open and validate large XML",
     .status = u"Open the online page on large files",
     .enabled = when::Always},
    {.id = cmd::kHelpHowToBatch,
     .name = u"HelpHowToBatch",
     .menu = M::Help,
     .text = u"Online - How to run a batch task",
     .status = u"Open the online page on batch tasks",
     .enabled = when::Always},
    // No menu item: a toolbar button.
    {.id = cmd::kGiveFeedback,
     .name = u"GiveFeedback",
     .separatorBefore = true,
     .text = u"Give Feedback",
     .status =
         u"Are there features we could improve, missing functionality, or any annoying problems? Please "
         u"tell us.",
     .toolTip = u"Open online feedback form",
     .toolbar = LToolbar::Main,
     .image = u"chat-message-new-symbolic",
     .toolbarText = u"Give Feedback",
     .enabled = when::Always},
};

} // namespace

// The span views the static constexpr array, so it stays valid after return. It holds only the
// File Explorer rows, not the Help rows.
std::span<const LCommandInfo> ExplorerCommandRows() {
    // This returns the eight File Explorer, XML and Tools rows.
    return kRows;
}

// The Help rows have their own function, so GetCommandTable can join them at a different place in
// its list than this feature's Explorer rows.
std::span<const LCommandInfo> HelpLinkCommandRows() {
    // This returns all eight online help rows, including the toolbar-only GiveFeedback.
    return kHelpRows;
}
