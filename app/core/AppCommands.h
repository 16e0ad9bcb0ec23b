// The desktop program's commands in one table: the menus, toolbars, accelerators and status
// texts are all built from it. Ids are the program's own command numbers; the window maps the
// standard ones (copy, paste, exit, about, ...) onto the toolkit's. Each feature declares the
// rows of the commands it builds in a file of its own (app/core/commands/), so a menu shows only
// what exists; GetCommandTable joins them.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "grid/core/CommandIds.h"

// The menus of the menu bar, in order.
enum class LMenu { None, File, Edit, View, XML, JSON, FileExplorer, Tools, Help };
// The toolbars a command can sit on.
enum class LToolbar { None, Main, Certificates };
enum class LCommandKind { Normal, Check };
struct LDocumentCommandState; // app/core/DocumentCommands.h

// When a command's menu items and toolbar buttons are enabled (or checked): named tests of the
// main window's state (app/core/CommandRules.h) joined with &&, || and !, written in the row and
// evaluated by the main window's one update dispatcher. Held in postfix order; a rule too long
// for its steps does not compile.
class LRule {
public:
    using Test = bool (*)(const LDocumentCommandState&);
    // What a test reads beside its answer.
    enum Reads : unsigned char {
        Nothing = 0,
        State = 1,
        Explorer = 3 /* the File Explorer's page or list */
    };

    constexpr LRule() = default; // none stated
    constexpr LRule(Test test, Reads reads) : m_size(1) { m_steps[0] = {test, Op::Test, reads}; }

    constexpr bool IsStated() const { return m_size > 0; }
    // Its answer; false for a rule not stated.
    bool operator()(const LDocumentCommandState& state) const;
    constexpr bool ReadsState() const { return Any(State); }
    constexpr bool ReadsExplorer() const { return Any(Explorer); }

    friend constexpr LRule operator&&(const LRule& a, const LRule& b) { return Join(a, b, Op::And); }
    friend constexpr LRule operator||(const LRule& a, const LRule& b) { return Join(a, b, Op::Or); }
    friend constexpr LRule operator!(const LRule& a) { return Join(a, LRule(), Op::Not); }

private:
    enum class Op : unsigned char { Test, And, Or, Not };
    struct Step {
        Test test = nullptr;
        Op op = Op::Test;
        unsigned char reads = Nothing;
    };
    static constexpr int kMaxSteps = 32;

    constexpr bool Any(unsigned char reads) const {
        for (int i = 0; i < m_size; ++i)
            if ((m_steps[i].reads & reads) == reads)
                return true;
        return false;
    }
    static constexpr LRule Join(const LRule& a, const LRule& b, Op op) {
        if (!a.IsStated() || (op != Op::Not && !b.IsStated()) || a.m_size + b.m_size + 1 > kMaxSteps)
            throw "a rule joins stated rules within its steps";
        LRule joined;
        for (int i = 0; i < a.m_size; ++i)
            joined.m_steps[joined.m_size++] = a.m_steps[i];
        for (int i = 0; i < b.m_size; ++i)
            joined.m_steps[joined.m_size++] = b.m_steps[i];
        joined.m_steps[joined.m_size++] = {nullptr, op, Nothing};
        return joined;
    }

    Step m_steps[kMaxSteps] = {};
    int m_size = 0;
};

// The glue classes that decide the state of the rows naming them (a toggle's check mark, or state
// only that glue holds); every other row states its rule.
enum class LEnablingGlue {
    None,
    EditRouting,         // the edit commands' routing (app/core EditCommandRouting), CMainFrame
    WindowToggles,       // the toolbars', status bar's and panes' check marks, CMainFrame
    CertificateSettings, // CMainFrame: disabled while no Options page opens it
    ViewCommands,        // LAppViewCommands
    GridView,            // the active grid view's controller, LAppGridDocuments
    JSONSchemaView,      // LAppJSONSchemaView
    FindReplace,         // LAppFindReplace
    Options,             // LAppOptions
    ExplorerTools,       // the tools of "Run with Tool...", LAppExplorerPage
};

// One command; rows name their fields ({.id = ..., .menu = ..., .text = ...}), the rest keep
// these defaults.
struct LCommandInfo {
    int id = 0;
    // What the settings keep of the command (a toolbar's buttons): stable while its number, text
    // or menu change.
    std::u16string_view name = {};
    LMenu menu = LMenu::None;
    bool separatorBefore = false;  // in its menu (and on its toolbar)
    std::u16string_view text = {}; // menu text, '&' marks the mnemonic
    // A context menu's label where it is not the text without its mnemonic (ContextMenuLabel).
    std::u16string_view contextText = {};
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
    // Its menu items, toolbar buttons and context-menu items all follow this one rule, or the
    // glue named: one of the two.
    LRule enabled = {};
    LRule checked = {}; // a check item's mark, where the rule states it
    LEnablingGlue glue = LEnablingGlue::None;
};

// Window ids must stay below 32767: command numbers above it (32767-35999, 57344 upward) are
// shifted into two bands of their own, 12767-15999 and 17344-25535. Ids below it stay as they are.
struct LCommandIdBand {
    int first; // command numbers first..last
    int last;
    int shift; // subtracted for the window id
};
inline constexpr LCommandIdBand kCommandIdBands[] = {{32767, 35999, 20000}, {57344, 65535, 40000}};
constexpr int CommandWindowId(int commandId) {
    for (const LCommandIdBand& band : kCommandIdBands)
        if (commandId >= band.first && commandId <= band.last)
            return commandId - band.shift;
    return commandId;
}
constexpr int CommandIdFromWindowId(int windowId) {
    for (const LCommandIdBand& band : kCommandIdBands)
        if (windowId >= band.first - band.shift && windowId <= band.last - band.shift)
            return windowId + band.shift;
    return windowId;
}

// Every feature's rows, joined once.
std::span<const LCommandInfo> GetCommandTable();
const LCommandInfo* FindCommand(int id);
const LCommandInfo* FindCommandByName(std::u16string_view name);
// The row whose rule or glue decides the command: its own, or for a number of a range handed out
// whole the range's row (a certificate's button: the certificates settings; a tool's menu item or
// button: "Run with Tool..."). Null for a number without one.
const LCommandInfo* CommandRowOf(int id);
// The glue that decides a command's state; None for a row that states its rule.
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

// One item of a context menu: a row's command, labelled as the row says; id 0 is a separator.
struct LMenuItem {
    int id;
    std::u16string text;
};
// The items of a context menu in order, each a row of the table; empty for an unknown menu.
std::span<const LMenuItem> GetContextMenu(int menuId);
// A row's label in a context menu: its contextText, else its menu text without the mnemonic mark.
std::u16string ContextMenuLabel(const LCommandInfo& row);
// The table's command an item of a context menu sends (its own "Select all" is the edit one).
int ContextMenuCommand(const LMenuItem& item);
