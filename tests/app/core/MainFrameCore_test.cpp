// The main window's decisions without a window: the command table, where edit commands go, the
// certificate buttons across a rebuild, the hand-over message and the stored window state.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/core/AppCommands.h"
#include "app/core/CommandNumbers.h"
#include "app/core/EditCommandRouting.h"
#include "app/core/HandOverMessage.h"
#include "app/core/LCertificateButtons.h"
#include "app/core/LWindowState.h"
#include "app/core/ToolbarLayout.h"
#include "engine/util/RegistryHelpers.h"
#include "platform/RegistryKey.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace std::chrono_literals;

// A key as the toolkit reads it: the modifiers in any order, the letter in any case.
std::u16string KeyOf(std::u16string_view accelerator) {
    // Splits the accelerator on '+' and upper-cases every ASCII letter, so "Ctrl+Alt+b" and
    // "Alt+Ctrl+B" both come out as "ALT+CTRL+B".
    std::vector<std::u16string> parts;
    std::u16string part;
    for (char16_t c : accelerator) {
        // A '+' splits only after some text; a '+' met while the part is empty becomes the key
        // itself, so "Ctrl++" gives the modifier "CTRL" and the key "+".
        if (c == u'+' && !part.empty()) {
            parts.push_back(part);
            part.clear();
        } else {
            // Only a to z are raised; digits, signs and non-ASCII letters stay as written.
            part += (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
        }
    }
    // Sorting only the modifiers makes their order irrelevant, while the key, held apart in part,
    // stays last.
    std::sort(parts.begin(), parts.end());
    std::u16string key;
    for (const std::u16string& modifier : parts)
        key += modifier + u'+';
    // Each modifier is followed by '+', and the final part, never pushed into parts, closes the
    // string.
    return key + part;
}

// Checks every row of the command table: command ids and their window ids are unique, window ids
// keep out of the toolkit's reserved band and map back to the same command, accelerators never
// repeat once normalised, and each row has text and is reachable somewhere.
TEST(CommandTable, IdsAreUniqueAndClearOfTheToolkitsOwnAndAcceleratorsAreUnique) {
    std::set<int> ids;
    std::set<int> windowIds;
    std::set<std::u16string> accelerators;
    // Some commands sit only in a context menu.
    std::set<int> inContextMenus;
    // The ids of all five context menus are gathered first, because a row with neither menu nor
    // toolbar still counts as shown when a context menu holds it.
    for (int menu : {kExplorerContextMenu, kEditorContextMenu, kGridViewContextMenu, kGridViewXMLContextMenu,
                     kJSONSchemaViewContextMenu})
        for (const LMenuItem& item : GetContextMenu(menu))
            inContextMenus.insert(item.id);
    for (const LCommandInfo& info : GetCommandTable()) {
        // insert(...).second is false when the id is already in the set, which flags a duplicate.
        EXPECT_TRUE(ids.insert(info.id).second) << "id " << info.id << " twice";
        // Window ids run from 1 to 32766, and the toolkit keeps 4999-5999 for its own.
        const int windowId = CommandWindowId(info.id);
        EXPECT_TRUE(windowIds.insert(windowId).second) << "window id of " << info.id << " twice";
        EXPECT_TRUE(windowId > 0 && windowId < 32767) << info.id;
        EXPECT_TRUE(windowId < 4999 || windowId > 5999) << info.id;
        // The mapping must be reversible, or a click arriving with a window id would reach the
        // wrong command.
        EXPECT_EQ(CommandIdFromWindowId(windowId), info.id);
        if (!info.accelerator.empty()) {
            // Accelerators are compared through KeyOf, so the same key written with its modifiers
            // in another order or another letter case counts as a repeat.
            EXPECT_TRUE(accelerators.insert(KeyOf(info.accelerator)).second)
                << "accelerator of " << info.id << " twice";
        }
        EXPECT_TRUE(info.menu != LMenu::None || info.toolbar != LToolbar::None ||
                    inContextMenus.count(info.id))
            << info.id << " is shown nowhere";
        EXPECT_FALSE(info.text.empty()) << info.id;
    }
    // ASSERT rather than EXPECT, because the next line dereferences the result.
    ASSERT_NE(FindCommand(cmd::kAppAbout), nullptr);
    EXPECT_EQ(FindCommand(cmd::kAppAbout)->menu, LMenu::Help);
    EXPECT_EQ(FindCommand(cmd::kEditCopy)->accelerator, u"Ctrl+C");
    EXPECT_EQ(KeyOf(u"Ctrl+Alt+b"), KeyOf(u"Alt+Ctrl+B"));
    EXPECT_NE(KeyOf(u"Ctrl+E"), KeyOf(u"Ctrl+Shift+E"));
    // The first certificate-button id has no row; the buttons are made one per certificate within
    // the range whose window ids differ by 70, that is 71 ids, matching the button limit tested
    // below.
    EXPECT_EQ(FindCommand(cmd::kFirstCertificateButton), nullptr); // made per certificate
    EXPECT_EQ(FindCommand(1), nullptr);
    // The ranges of per-item commands stay ranges.
    EXPECT_EQ(CommandWindowId(cmd::kLastCertificateButton) - CommandWindowId(cmd::kFirstCertificateButton),
              70);
    // Id 255 maps to window id 255 and back, so this low id passes through the mapping unchanged.
    EXPECT_EQ(CommandWindowId(255), 255);
    EXPECT_EQ(CommandIdFromWindowId(255), 255);
}

// Every menu item, toolbar button (a toolbar may show any menu command) and context-menu item
// follows its command's one row, so each row states its rule, and a rule of its own glue names
// that glue. A row without a rule would stay on whatever the window shows.
TEST(CommandTable, EveryShownCommandStatesHowItIsEnabled) {
    // Collects every command a user can reach: rows with a menu or toolbar, the customisable
    // toolbars' choices and the context-menu items.
    std::set<int> shown;
    for (const LCommandInfo& info : GetCommandTable()) {
        if (info.menu != LMenu::None || info.toolbar != LToolbar::None)
            shown.insert(info.id);
        // Comparing two booleans with EXPECT_NE demands that exactly one holds: a row states an
        // enabling rule or names a glue, never both and never neither.
        EXPECT_NE(info.enabled.IsStated(), info.glue != LEnablingGlue::None)
            << qv::U8(info.text) << " (" << info.id << "): a rule or a glue, one of the two";
    }
    // A customisable toolbar may offer commands whose rows name no toolbar, so its choices are
    // added as shown too.
    for (LToolbar bar : kCustomizableToolbars)
        for (int id : ToolbarChoices(bar))
            shown.insert(id);
    for (int menu : {kExplorerContextMenu, kEditorContextMenu, kGridViewContextMenu, kGridViewXMLContextMenu,
                     kJSONSchemaViewContextMenu})
        for (const LMenuItem& item : GetContextMenu(menu))
            if (item.id != 0) {
                // Items are resolved through ContextMenuCommand, since an item's own id may differ
                // from its row's id, as with the select-all text item below; items with id 0 are
                // skipped.
                EXPECT_NE(FindCommand(ContextMenuCommand(item)), nullptr)
                    << qv::U8(item.text) << " (" << item.id << ") of menu " << menu << " has no row";
                shown.insert(ContextMenuCommand(item));
            }
    for (int id : shown) {
        const LCommandInfo* row = FindCommand(id);
        // The row is null-checked first, so a shown id without a row fails here instead of
        // crashing.
        EXPECT_TRUE(row && (row->glue != LEnablingGlue::None || row->enabled.IsStated()))
            << id << " states no rule";
    }
    // A floor on the count keeps the checks from passing on empty tables.
    EXPECT_GT(shown.size(), 100u);
    EXPECT_EQ(ContextMenuCommand({cmd::kEditSelectAllText, u"Select all"}), cmd::kEditSelectAll);
    // An id with no row gives a null row, and a row with its own rule, such as About, gives the
    // glue None.
    EXPECT_EQ(CommandRowOf(1), nullptr); // no row
    EXPECT_EQ(EnablingGlueOf(cmd::kAppAbout), LEnablingGlue::None);
}

// Every context menu item is a row of the table and takes its label from it: the menu text without
// the mnemonic mark, or the label the row gives for context menus.
TEST(ContextMenus, EveryItemIsARowLabelledAsTheRowSays) {
    for (int menu : {kExplorerContextMenu, kEditorContextMenu, kGridViewContextMenu, kGridViewXMLContextMenu,
                     kJSONSchemaViewContextMenu})
        for (const LMenuItem& item : GetContextMenu(menu)) {
            if (item.id == 0)
                continue;
            const LCommandInfo* row = FindCommand(ContextMenuCommand(item));
            ASSERT_NE(row, nullptr) << item.id << " of menu " << menu;
            // The item's text must equal what ContextMenuLabel derives from the row, so a label
            // changed in the menu alone fails here.
            EXPECT_EQ(item.text, ContextMenuLabel(*row)) << item.id << " of menu " << menu;
        }
    // Rows that supply their own context-menu text; a tab-separated shortcut hint such as
    // "Delete\tDel" is part of the label.
    const struct {
        int id;
        std::u16string label;
    } cases[] = {
        {cmd::kCopyPathToClipboard, u"Copy path to Clipboard"},
        {cmd::kTransformXSL, u"Transform XSL..."},
        {cmd::kExplorerDelete, u"Delete\tDel"},
        {cmd::kEditSelectAll, u"Select all"},
        {gridcmd::kInsertObject, u"Insert object"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qv::U8(ContextMenuLabel(*FindCommand(c.id))), qv::U8(c.label)) << c.id;
    // A doubled "&&" becomes a literal "&" while a single "&" is dropped as the mnemonic mark, so
    // "Save && E&xit" becomes "Save & Exit".
    EXPECT_EQ(qv::U8(ContextMenuLabel({.text = u"Save && E&xit"})), "Save & Exit");
}

// Routes each edit command from a described focus state and checks both the receiver and whether
// the command is enabled.
TEST(EditRouting, PageAndFocusDecideTheReceiverAndTheState) {
    using enum LEditTarget;
    using P = LMainTabPage;
    // Builds a state whose text entry has the focus; the three flags give its selection, undo and
    // editability, and the page stays at its default.
    const auto entry = [](bool selection, bool undo = false, bool editable = true) {
        LEditFocusState s;
        s.textEntryFocused = true;
        s.textEntryHasSelection = selection;
        s.textEntryCanUndo = undo;
        s.textEntryEditable = editable;
        return s;
    };
    struct Case {
        const char* what;
        LEditFocusState state;
        int id;
        LEditTarget target;
        bool enabled;
    };
    LEditFocusState viewer;
    viewer.page = P::LargeFileViewer;
    viewer.viewerTextFocused = true;
    // Stays on the viewer page but moves the focus from the viewer's text to a text entry, so
    // paste goes to the entry.
    LEditFocusState viewerAndEntry = viewer;
    viewerAndEntry.viewerTextFocused = false;
    viewerAndEntry.textEntryFocused = true;
    LEditFocusState document = entry(true);
    document.page = P::Editor;
    document.documentHandles = true;
    // The editor state with documentHandles cleared: the document declines and the focused entry
    // takes the command.
    LEditFocusState documentDeclines = document;
    documentDeclines.documentHandles = false;
    // On the Reports page the document is not asked although documentHandles is still set.
    LEditFocusState documentOffPage = document;
    documentOffPage.page = P::Reports;
    LEditFocusState xpath;
    xpath.xpathEditorFocused = true;
    xpath.page = P::Editor;
    LEditFocusState list;
    list.explorerListFocused = true;
    // The focus outside the document on the Editor page (a button of the Find pane), the
    // document taking the command from there.
    LEditFocusState outside;
    outside.page = P::Editor;
    outside.documentTakesUnfocused = true;
    // Adds a focused list to the outside state: undo still reaches the document, but select all
    // and copy are left to the list.
    LEditFocusState outsideInList = outside;
    outsideInList.listFocused = true;
    // A focused entry with no selection and nothing to undo, while the document takes commands
    // from outside.
    LEditFocusState outsideInEntry = entry(false, false);
    outsideInEntry.page = P::Editor;
    outsideInEntry.documentTakesUnfocused = true;
    // The same entry able to undo: its own undo wins over the document's.
    LEditFocusState outsideEntryUndoes = outsideInEntry;
    outsideEntryUndoes.textEntryCanUndo = true;
    LEditFocusState outsideOffPage = outside;
    outsideOffPage.page = P::Reports;
    // Rules the table pins down: cut needs a selection and an editable entry, copy only a
    // selection; redo and clear never go to an entry; a command outside the edit set is refused;
    // DocumentUnfocused arises only on the Editor page.
    const Case cases[] = {
        {"select all in the explorer's list", list, cmd::kEditSelectAll, ExplorerList, true},
        {"the list copies no text", list, cmd::kEditCopy, None, false},
        {"viewer copies", viewer, cmd::kEditCopy, LargeFileViewer, true},
        {"viewer has no paste", viewer, cmd::kEditPaste, None, false},
        {"viewer without focus: the entry", viewerAndEntry, cmd::kEditPaste, TextEntry, true},
        {"document first on the Editor", document, cmd::kEditPaste, Document, true},
        {"document declines: the entry", documentDeclines, cmd::kEditCopy, TextEntry, true},
        {"document only on the Editor", documentOffPage, cmd::kEditCut, TextEntry, true},
        {"xpath editor", xpath, cmd::kEditUndo, XPathPane, true},
        {"copy needs a selection", entry(false), cmd::kEditCopy, TextEntry, false},
        {"cut needs a selection", entry(false), cmd::kEditCut, TextEntry, false},
        {"cut of a read-only entry", entry(true, false, false), cmd::kEditCut, TextEntry, false},
        {"copy of a read-only entry", entry(true, false, false), cmd::kEditCopy, TextEntry, true},
        {"paste", entry(false), cmd::kEditPaste, TextEntry, true},
        {"select all", entry(false), cmd::kEditSelectAll, TextEntry, true},
        {"undo as the entry says", entry(false, true), cmd::kEditUndo, TextEntry, true},
        {"nothing to undo", entry(false, false), cmd::kEditUndo, TextEntry, false},
        {"redo is not an entry's", entry(true, true), cmd::kEditRedo, None, false},
        {"delete is not an entry's", entry(true), cmd::kEditClear, None, false},
        {"no focus anywhere", LEditFocusState{}, cmd::kEditPaste, None, false},
        {"undo from a button", outside, cmd::kEditUndo, DocumentUnfocused, true},
        {"copy from a button", outside, cmd::kEditCopy, DocumentUnfocused, true},
        {"select all from a button", outside, cmd::kEditSelectAll, DocumentUnfocused, true},
        {"undo from a list", outsideInList, cmd::kEditUndo, DocumentUnfocused, true},
        {"a list's select all is its own", outsideInList, cmd::kEditSelectAll, None, false},
        {"a list's copy is its own", outsideInList, cmd::kEditCopy, None, false},
        {"undo from an entry with nothing to undo", outsideInEntry, cmd::kEditUndo, DocumentUnfocused, true},
        {"redo from an entry", outsideInEntry, cmd::kEditRedo, DocumentUnfocused, true},
        {"an entry's own undo first", outsideEntryUndoes, cmd::kEditUndo, TextEntry, true},
        {"an entry's paste is its own", outsideInEntry, cmd::kEditPaste, TextEntry, true},
        {"from outside only on the Editor", outsideOffPage, cmd::kEditUndo, None, false},
        {"not an edit command", entry(true), cmd::kAppAbout, None, false},
    };
    for (const Case& c : cases) {
        // A disabled command may still name a receiver, as copy without a selection names
        // TextEntry, so both fields are compared.
        const LEditDecision decision = RouteEditCommand(c.state, c.id);
        EXPECT_EQ(decision.target, c.target) << c.what;
        EXPECT_EQ(decision.enabled, c.enabled) << c.what;
    }
}

// Makes a certificate record with a one-byte key; another keyByte makes another certificate even
// under the same title, and onToolbar sets the mark that earns a button.
LCertificateID Certificate(const char16_t* title, std::uint8_t keyByte, bool onToolbar = true) {
    LCertificateID c;
    c.m_Title = title;
    c.m_ID[0] = keyByte;
    c.m_IDLen = 1;
    c.m_ShowOnToolbar = onToolbar;
    return c;
}

// Only marked certificates get buttons, numbered from 32930 in list order with unmarked ones
// skipped, so Gamma, third in the list, gets 32931.
TEST(CertificateButtons, OnlyMarkedCertificatesGetButtonsAndAClickToggles) {
    LCertificatesCollection list;
    list.m_list = {Certificate(u"Alpha", 1), Certificate(u"Hidden", 2, false), Certificate(u"Gamma", 3)};
    LCertificateButtons buttons;
    const auto& made = buttons.Rebuild(list);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].id, 32930);
    EXPECT_EQ(made[1].id, 32931);
    EXPECT_EQ(made[1].title, u"Gamma");
    // A fresh rebuild selects nothing, reported as id 0 and a null certificate.
    EXPECT_EQ(buttons.GetSelectedId(), 0);
    EXPECT_EQ(buttons.GetSelectedCertificate(list), nullptr);

    // Toggling an unselected button selects it; GetSelectedCertificate looks the selection up in
    // the list it is given.
    buttons.Toggle(32931);
    EXPECT_EQ(buttons.GetSelectedId(), 32931);
    ASSERT_NE(buttons.GetSelectedCertificate(list), nullptr);
    EXPECT_EQ(buttons.GetSelectedCertificate(list)->m_Title, u"Gamma");
    buttons.Toggle(32930);
    EXPECT_EQ(buttons.GetSelectedId(), 32930);
    // Toggling the selected button again clears the selection back to 0.
    buttons.Toggle(32930);
    EXPECT_EQ(buttons.GetSelectedId(), 0);
    // An id with no button selects nothing.
    buttons.Toggle(32999); // no such button
    EXPECT_EQ(buttons.GetSelectedId(), 0);
}

TEST(CertificateButtons, TheSelectionFollowsItsCertificateAcrossARebuildAndGoesWithIt) {
    LCertificatesCollection list;
    list.m_list = {Certificate(u"Alpha", 1), Certificate(u"Beta", 2), Certificate(u"Gamma", 3)};
    LCertificateButtons buttons;
    buttons.Rebuild(list);
    // Gamma is third of three marked certificates, so its button is 32930 + 2.
    buttons.Toggle(32932); // Gamma

    // Beta loses its mark: Gamma's button moves to 32931 and stays pressed.
    list.m_list[1].m_ShowOnToolbar = false;
    // With Beta unmarked, Gamma becomes the second button, and the selection moves with it to
    // 32931 instead of staying on the old id.
    buttons.Rebuild(list);
    EXPECT_EQ(buttons.GetSelectedId(), 32931);
    EXPECT_EQ(buttons.GetSelectedCertificate(list)->m_Title, u"Gamma");

    // Same title, another key: not the certificate that was chosen.
    list.m_list[2] = Certificate(u"Gamma", 9);
    buttons.Rebuild(list);
    EXPECT_EQ(buttons.GetSelectedId(), 0);
    EXPECT_EQ(buttons.GetSelectedCertificate(list), nullptr);
    // And it does not come back when the old one returns.
    list.m_list[2] = Certificate(u"Gamma", 3);
    // Once dropped, the selection is not remembered: a rebuild restoring key 3 leaves it at 0.
    buttons.Rebuild(list);
    EXPECT_EQ(buttons.GetSelectedId(), 0);
}

// 80 marked certificates with distinct key bytes: only the first 71 get buttons, ids 32930 to
// 33000.
TEST(CertificateButtons, NoMoreThanSeventyOneButtons) {
    LCertificatesCollection list;
    for (int i = 0; i < 80; ++i)
        list.m_list.push_back(Certificate(u"c", static_cast<std::uint8_t>(i)));
    LCertificateButtons buttons;
    const auto& made = buttons.Rebuild(list);
    ASSERT_EQ(made.size(), 71u);
    EXPECT_EQ(made.back().id, 33000);
}

// The sender joins a relative path to its folder without doubling a slash and without resolving
// "..", leaves an absolute path as it is, encodes the result as UTF-8 and turns an empty path into
// an empty message.
TEST(HandOver, TheSenderMakesThePathAbsoluteAgainstItsOwnFolder) {
    EXPECT_EQ(MakeHandOverMessage(u"a.xml", u"/home/u/work"), "/home/u/work/a.xml");
    EXPECT_EQ(MakeHandOverMessage(u"../b/ä.xml", u"/w/"), "/w/../b/\xc3\xa4.xml");
    EXPECT_EQ(MakeHandOverMessage(u"/abs/c.json", u"/w"), "/abs/c.json");
    EXPECT_EQ(MakeHandOverMessage(u"", u"/w"), "");
}

TEST(HandOver, TheReceiverTakesOnlyABoundedAbsoluteUtf8Path) {
    // Passes each byte string with its exact length, which lets embedded and trailing NULs through
    // to the parser.
    const auto parse = [](const std::string& bytes) {
        return ParseHandOverMessage(bytes.data(), bytes.size());
    };
    EXPECT_EQ(parse("/tmp/a.xml"), u"/tmp/a.xml");
    // One trailing NUL counted in the length is accepted and stripped.
    EXPECT_EQ(parse(std::string("/tmp/a.xml\0", 11)), u"/tmp/a.xml"); // counted terminator
    EXPECT_EQ(parse("/tmp/\xc3\xa4.xml"), u"/tmp/\u00e4.xml");
    // Refused: empty input, a lone NUL, relative paths, a byte that is not valid UTF-8, a sequence
    // cut short, an embedded NUL, and a message one byte longer than kMaxHandOverMessage.
    const std::string refused[] = {
        "",
        std::string(1, '\0'),
        "a.xml",
        "../etc/passwd",
        "/tmp/\xff.xml",
        "/tmp/\xc3",
        std::string("/tmp/a\0b.xml", 12),
        "/" + std::string(kMaxHandOverMessage, 'a'),
    };
    for (const std::string& bytes : refused)
        EXPECT_FALSE(parse(bytes).has_value()) << bytes.substr(0, 40);
    // A path of exactly kMaxHandOverMessage bytes, the slash included, is still accepted, so the
    // bound is inclusive.
    EXPECT_TRUE(parse("/" + std::string(kMaxHandOverMessage - 1, 'a')).has_value());
    // A null buffer is refused even when a length is given.
    EXPECT_FALSE(ParseHandOverMessage(nullptr, 4).has_value());
}

TEST(WindowState, RectanglesParseOnlyWhole) {
    // Four comma-separated integers in the order the rectangle is built, of which the first two
    // may be negative.
    EXPECT_EQ(ParseWindowRect(u"10,-20,800,600"), (LWindowRect{10, -20, 800, 600}));
    EXPECT_EQ(FormatWindowRect({10, -20, 800, 600}), u"10,-20,800,600");
    // Refused: too few or too many numbers, a zero or negative size, letters, a space after a
    // comma, trailing characters, and a number as large as 99999999999.
    for (const char16_t* bad : {u"", u"1,2,3", u"1,2,3,4,5", u"1,2,0,4", u"1,2,3,-4", u"a,b,c,d", u"1, 2,3,4",
                                u"1,2,3,4x", u"99999999999,0,10,10"})
        EXPECT_FALSE(ParseWindowRect(bad).has_value()) << qv::U8(bad);
}

TEST(WindowState, ARectangleOffEveryDisplayMovesOntoTheFirst) {
    // Two displays side by side: the first 1280x1024 at the origin, the second 1920x1080 starting
    // at x 1280.
    const std::vector<LWindowRect> displays = {{0, 0, 1280, 1024}, {1280, 0, 1920, 1080}};
    // A moved window is centred on the first display, (1280 - 800) / 2 = 240 and (1024 - 600) / 2
    // = 212; a window larger than it takes the display's whole rectangle.
    struct Case {
        LWindowRect rect;
        LWindowRect expected;
    } cases[] = {
        {{100, 100, 800, 600}, {100, 100, 800, 600}},     // on the first
        {{2000, 50, 800, 600}, {2000, 50, 800, 600}},     // on the second
        {{1200, 10, 800, 600}, {1200, 10, 800, 600}},     // across both
        {{-700, 100, 800, 600}, {-700, 100, 800, 600}},   // mostly off, 100 px still on
        {{5000, 100, 800, 600}, {240, 212, 800, 600}},    // a display that is gone
        {{100, -500, 800, 600}, {240, 212, 800, 600}},    // title bar above the screen
        {{100, 1010, 800, 600}, {240, 212, 800, 600}},    // title bar below the screen
        {{-9000, -9000, 4000, 3000}, {0, 0, 1280, 1024}}, // larger than the display
    };
    // A window partly on a display stays, such as one reaching from x -700 to 100; one whose top
    // is above the screen, or at y 1010 only 14 px above the first display's bottom, is moved
    // although part of it overlaps.
    for (const Case& c : cases) {
        const LWindowRect placed = PlaceOnDisplays(c.rect, displays);
        EXPECT_EQ(placed, c.expected)
            << "" << qv::U8(FormatWindowRect(c.rect)) << " -> " << qv::U8(FormatWindowRect(placed));
    }
    // With no displays listed the rectangle comes back unchanged.
    EXPECT_EQ(PlaceOnDisplays({5000, 0, 10, 10}, {}), (LWindowRect{5000, 0, 10, 10}));
}

TEST(WindowState, SavedValuesComeBackAndBadOnesAreIgnored) {
    // The store lives in the test's temporary folder, so no other registry file is touched.
    const qv::test::TempDir folder;
    qv::RegistryStore store((folder / "hive.reg").string());
    LWindowState state;
    // Loading from an empty store leaves the state alone, so rect stays empty.
    LoadWindowState(store, state);
    EXPECT_FALSE(state.rect.has_value());

    state.rect = LWindowRect{5, 6, 700, 500};
    state.maximized = true;
    state.perspective = u"layout2|name=Results;state=1|";
    // ASSERT, because the loads below mean nothing if the save failed.
    ASSERT_TRUE(SaveWindowState(store, state));
    LWindowState loaded;
    LoadWindowState(store, loaded);
    EXPECT_EQ(loaded.rect, state.rect);
    EXPECT_TRUE(loaded.maximized);
    EXPECT_EQ(loaded.perspective, state.perspective);

    qv::RegistryKey key;
    // WindowRect is kept under the workspace key; writing unparsable text there checks how a load
    // treats a bad value.
    ASSERT_TRUE(key.Open(store, kWorkspaceRegistryKey));
    ASSERT_TRUE(WriteRegistryString(key, u"WindowRect", u"garbage"));
    LWindowState kept;
    kept.rect = LWindowRect{1, 2, 3, 4};
    // The bad rectangle is ignored and the value already in the state is kept, not cleared.
    LoadWindowState(store, kept);
    EXPECT_EQ(kept.rect, (LWindowRect{1, 2, 3, 4}));
}

} // namespace

// The key is the user id, a '-', then the display with ':' and '/' turned into '_'; dots and
// letters stay, so "../../x/y" yields "7-.._.._x_y" and an empty display leaves just "1000-".
TEST(HandOver, KeyedByUserAndDisplay) {
    struct Case {
        unsigned user;
        const char* display;
        const char* key;
    };
    for (const Case& c :
         {Case{1000, ":0", "1000-_0"}, Case{1000, ":1.0", "1000-_1.0"},
          Case{0, "localhost:10.0", "0-localhost_10.0"}, Case{1000, "wayland-0", "1000-wayland-0"},
          Case{1000, "", "1000-"}, Case{7, "../../x/y", "7-.._.._x_y"}})
        EXPECT_EQ(HandOverKey(c.user, c.display), c.key) << c.display;
    // A 500-character display is cut so that its part is 64 characters: "1-" plus 64 gives 66.
    EXPECT_EQ(HandOverKey(1, std::string(500, 'a')).size(), 2u + 64u) << "bounded";
    // Two users on one display, or one user on two displays, get different keys.
    EXPECT_NE(HandOverKey(1000, ":0"), HandOverKey(1001, ":0"));
    EXPECT_NE(HandOverKey(1000, ":0"), HandOverKey(1000, ":1"));
}

// A socket file in a folder of the test's own.
struct HandOverSocket {
    // Each socket gets its own temporary folder; path names a file in it that exists only once
    // Listen binds.
    qv::test::TempDir dir;
    std::string path = (dir / "s.ipc").string();
    // -1 marks a socket never opened; the destructor closes only an opened one.
    int fd = -1;
    // Listens without ever accepting: a running start that is stopped or hung.
    bool Listen() {
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        // Short-circuiting stops at the first failing step; a socket opened before a failed bind
        // stays in fd and the destructor closes it.
        return fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
               listen(fd, 8) == 0;
    }
    ~HandOverSocket() {
        if (fd >= 0)
            close(fd);
    }
};

// Reads n bytes from a connected socket, or fewer when it closes.
std::string ReadBytes(int fd, std::size_t n) {
    std::string bytes;
    char buffer[256];
    while (bytes.size() < n) {
        // Each read asks for no more than the buffer and the bytes still wanted, so nothing past n
        // is consumed.
        const ssize_t got = read(fd, buffer, std::min(sizeof buffer, n - bytes.size()));
        // Zero means the peer closed and a negative value an error; either ends the loop with what
        // has arrived.
        if (got <= 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

TEST(HandOver, ASendGivesUpOnAStartThatDoesNotAnswer) {
    // Listen is never called, so the path names no socket file and the send reports NotRunning, as
    // it does for an empty path.
    HandOverSocket none;
    EXPECT_EQ(SendHandOver(none.path, kHandOverTopic, "/a.xml", 5s), LHandOverOutcome::NotRunning);
    EXPECT_EQ(SendHandOver("", kHandOverTopic, "/a.xml", 5s), LHandOverOutcome::NotRunning);

    HandOverSocket stopped;
    ASSERT_TRUE(stopped.Listen());
    // A socket that listens but never accepts counts as running yet silent: after the 300 ms limit
    // the send reports NoAnswer, not NotRunning.
    EXPECT_EQ(SendHandOver(stopped.path, kHandOverTopic, "/a.xml", 300ms), LHandOverOutcome::NoAnswer);
}

TEST(HandOver, ASendSpeaksTheIpcServersWireFormat) {
    for (const unsigned char answer : {10, 9}) { // IPC_CONNECT: taken; IPC_FAIL: refused
        HandOverSocket server;
        ASSERT_TRUE(server.Listen());
        std::string hello, execute;
        // The peer thread fills hello and execute by reference; they are read only after join.
        std::thread peer([&] {
            const int fd = accept4(server.fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            // The hello is one code byte, a four-byte length and three topic bytes, eight in all.
            hello = ReadBytes(fd, 1 + 4 + 3);
            // The answer byte decides the rest: after 10 the sender goes on, after 9 it sends
            // nothing more.
            [[maybe_unused]] const ssize_t sent = write(fd, &answer, 1);
            // 13 bytes: two leading bytes, a four-byte length, the six bytes of "/a b.x" and one
            // closing byte; on refusal the read ends as the sender closes, leaving execute empty.
            execute = ReadBytes(fd, 1 + 1 + 4 + 6 + 1);
            close(fd);
        });
        const LHandOverOutcome outcome = SendHandOver(server.path, kHandOverTopic, "/a b.x", 60s);
        // Joining before the checks makes the thread's writes to hello and execute complete and
        // visible.
        peer.join();
        // The literal is split so the \x00 escape ends before the digits, which one string would
        // swallow into the hex escape; the length 8 is given because of the embedded NULs, and the
        // length 3 is written low byte first.
        EXPECT_EQ(hello, std::string("\x0a\x03\x00\x00\x00"
                                     "701",
                                     8));
        if (answer == 10) {
            EXPECT_EQ(outcome, LHandOverOutcome::Taken);
            // Execute, private format, little-endian length, the path, disconnect.
            EXPECT_EQ(execute, std::string("\x01\x14\x06\x00\x00\x00/a b.x\x0b", 13));
        } else {
            // A refusal is reported as NotRunning, the same as no socket at all.
            EXPECT_EQ(outcome, LHandOverOutcome::NotRunning);
            EXPECT_EQ(execute, "");
        }
    }
}
