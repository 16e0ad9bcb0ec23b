// The desktop program's commands in one table: the menus, toolbars, accelerators and status
// texts are all built from it. Ids are the program's own command numbers; the window maps the
// standard ones (copy, paste, exit, about, ...) onto the toolkit's. Each feature declares the
// rows of the commands it builds in a file of its own (app/core/commands/), so a menu shows only
// what exists; GetCommandTable joins them.
#pragma once

#include <optional>
#include <span>
#include <string_view>

// The menus of the menu bar, in order.
enum class LMenu { None, File, Edit, View, XML, JSON, FileExplorer, Tools, Help };
// The toolbars a command can sit on.
enum class LToolbar { None, Main, Certificates };
enum class LCommandKind { Normal, Check };
// How a command's menu items and toolbar buttons are enabled: one rule a row, evaluated by the
// main window's one update dispatcher. A row left Unstated fails the table's test.
enum class LEnabling {
    Unstated,
    Always,
    EditorDocument, // the Editor page shows an active document
    XMLDocument,    // ... of XML content, not a large-file view editing in place
    JSONGrid,       // ... in the grid view, holding JSON
    ExplorerFiles,  // the File Explorer page shows a selection holding a file
    OwnGlue,        // the glue named by the row's .glue decides
};
// The glue classes that decide their rows' state (LEnabling::OwnGlue).
enum class LEnablingGlue {
    None,
    DocumentCommands,    // the shared document rules (app/core DocumentCommands), LAppDocumentCommands
    FileCommands,        // Save, Save as and Reload (IsFileCommandEnabled), LAppDocumentCommands
    EditRouting,         // the edit commands' routing (app/core EditCommandRouting), CMainFrame
    WindowToggles,       // the toolbars', status bar's and panes' check marks, CMainFrame
    CertificateSettings, // CMainFrame: disabled while no Options page opens it
    ViewCommands,        // LAppViewCommands
    GridView,            // the active grid view's controller, LAppGridDocuments
    JSONSchemaView,      // LAppJSONSchemaView
    XMLCommands,         // LAppXMLCommands
    FindReplace,         // LAppFindReplace
    CopyJSONPointer,     // LAppConversions
    Options,             // LAppOptions
    ExplorerTools,       // the tools of "Run with Tool...", LAppExplorerPage
};

// One command; rows name their fields ({.id = ..., .menu = ..., .text = ...}), the rest keep
// these defaults.
struct LCommandInfo {
    int id = 0;
    LMenu menu = LMenu::None;
    bool separatorBefore = false;    // in its menu (and on its toolbar)
    std::u16string_view text = {};   // menu text, '&' marks the mnemonic
    std::u16string_view status = {}; // the status bar's text while the item is highlighted
    std::u16string_view toolTip = {};
    std::u16string_view accelerator = {}; // "Ctrl+C", "F8"; empty: none
    LToolbar toolbar = LToolbar::None;
    std::u16string_view image = {};       // icon theme name; empty: text only
    std::u16string_view toolbarText = {}; // shown beside the toolbar button's image
    LCommandKind kind = LCommandKind::Normal;
    // Rows with the same submenu name sit in that one submenu of their menu (a later feature's
    // rows join it).
    std::u16string_view submenu = {};
    // Its menu items, toolbar buttons and context-menu items all follow this one rule.
    LEnabling enabling = LEnabling::Unstated;
    LEnablingGlue glue = LEnablingGlue::None; // who decides, for LEnabling::OwnGlue
};

namespace cmd {
// Standard commands of the class library the program was first written on.
inline constexpr int kEditClear = 57632;
inline constexpr int kEditCopy = 57634;
inline constexpr int kEditCut = 57635;
inline constexpr int kEditPaste = 57637;
inline constexpr int kEditSelectAll = 57642;
inline constexpr int kEditUndo = 57643;
inline constexpr int kEditRedo = 57644;
inline constexpr int kAppAbout = 57664;
inline constexpr int kAppExit = 57665;
inline constexpr int kFirstEditCommand = 57632;
inline constexpr int kLastEditCommand = 57644;

// View toggles of the toolbars and panes.
inline constexpr int kViewMainToolbar = 59392;
inline constexpr int kViewStatusBar = 59393;
inline constexpr int kViewCertificatesToolbar = 59394;
inline constexpr int kViewResultsPane = 59650;
inline constexpr int kViewFindReplacePane = 59651;
inline constexpr int kViewQuickAssocPane = 59652;
inline constexpr int kViewXPathPane = 59653;
inline constexpr int kViewPreviewPane = 59654;

// The editor context menu's "Select all": the edit command's select all.
inline constexpr int kEditSelectAllText = 32919;

// Opens the Options on its certificates page.
inline constexpr int kCertificateSettings = 32929;
// One button per certificate marked for the toolbar.
inline constexpr int kFirstCertificateButton = 32930;
inline constexpr int kLastCertificateButton = 33000;
} // namespace cmd

// Window ids must stay below 32767: command numbers above it (32801-33105, 57344 upward) are
// shifted into two bands of their own, 12767-15999 and 17344-25535. Ids below it stay as they are.
int CommandWindowId(int commandId);
int CommandIdFromWindowId(int windowId);

// Every feature's rows, joined once.
std::span<const LCommandInfo> GetCommandTable();
const LCommandInfo* FindCommand(int id);
// The rule of a command's row; Unstated for a number without a row.
LEnabling EnablingOf(int id);
// The glue that decides a command's state; None unless its row's rule is OwnGlue.
LEnablingGlue EnablingGlueOf(int id);

// The menus of the menu bar in their order, and each one's title ('&' marks the mnemonic).
inline constexpr LMenu kMenuBarMenus[] = {LMenu::File, LMenu::Edit,         LMenu::View,  LMenu::XML,
                                          LMenu::JSON, LMenu::FileExplorer, LMenu::Tools, LMenu::Help};
std::u16string_view MenuTitle(LMenu menu);

// The File Explorer list's context menu; its "Run with Tool..." submenu of the tools is added
// where it is shown.
inline constexpr int kExplorerContextMenu = 143;
// The editor's context menu (shown by the text view and the Large File Viewer's text).
inline constexpr int kEditorContextMenu = 298;
// The grid view's, in JSON and in XML mode, and the JSON Schema view's.
inline constexpr int kGridViewContextMenu = 305;
inline constexpr int kGridViewXMLContextMenu = 307;
inline constexpr int kJSONSchemaViewContextMenu = 309;

// One row of a context menu; id 0 is a separator.
struct LMenuItem {
    int id;
    std::u16string_view text;
};
// The rows of a context menu in order; empty for an unknown menu.
std::span<const LMenuItem> GetContextMenu(int menuId);
// The table's command an item of a context menu sends (its own "Select all" is the edit one).
int ContextMenuCommand(const LMenuItem& item);
