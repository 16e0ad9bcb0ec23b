// The main window's frame: menus and toolbars from the command table, the docked panes, edit
// commands in a focused text field, the certificate buttons, dropped files and window state.
#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include <gtk/gtk.h>

#include <gtest/gtest.h>
#include <wx/accel.h>
#include <wx/artprov.h>
#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/core/AppCommands.h"
#include "app/core/DocumentCommands.h"
#include "app/core/DocumentServices.h"
#include "app/core/ToolbarLayout.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/LAppCertificateToolbar.h"
#include "app/ui/SmallDialogs.h"
#include "app/ui/WxText.h"
#include "editor/ui/LQuorvinGotoLineDlg.h"
#include "grid/ui/ToolkitStartup.h"
#include "platform/Utf.h"
#include "tests/app/core/CommandStates.h"
#include "tests/support/gui/GuiTest.h"
#include "tests/support/gui/XWindows.h"

namespace {

using namespace qv::test::gui;

// Each test gets its frame through ShowFrame with m_owner as the owner. Owner answers close
// queries and records drops. m_certificates is attached to the frame only by the tests that need
// the certificate buttons.
class MainFrame : public GuiTest {
protected:
    // Always allows the close, and keeps each drop as one batch, so a test can count the drop
    // events and see what each one carried.
    struct Owner : LMainFrameOwner {
        bool CanCloseMainFrame(bool) override { return true; }
        // One entry per drop event; the paths are moved in whole.
        void OnFilesDropped(std::vector<std::u16string> paths) override {
            dropped.push_back(std::move(paths));
        }
        std::vector<std::vector<std::u16string>> dropped;
    };

    // Builds a frame owned by m_owner at a fixed place and size of 1100 by 760, so that the layout
    // checks have room for the tabs, the bottom panes and Preview side by side. It then waits
    // through the event loop until the window is mapped, and pumps 50 ms more so the first layout
    // has happened before the caller reads any rectangle.
    CMainFrame* ShowFrame() {
        auto* frame = new CMainFrame(&m_owner);
        frame->SetSize(40, 30, 1100, 760);
        qv::ui::LayOutBeforeFirstShow(*frame); // as the program shows its main window
        frame->Show();
        EXPECT_TRUE(RunUntil([&] { return frame->IsShownOnScreen(); }));
        Pump(50ms);
        return frame;
    }

    // Table ids go through ToWxId before any toolkit call; Checked does the same when reading an
    // item's check state.
    static void Command(CMainFrame* frame, int id) { SendMenuCommand(*frame, ToWxId(id)); }

    static bool Checked(CMainFrame* frame, int id) { return CommandChecked(*frame, ToWxId(id)); }

    // A screenshot of the dialog shown modelessly (a modal loop here would not draw it).
    static void Screenshot(wxDialog& dialog, const char* label) {
        // Laid out as ShowFrame lays out the frame, so the screenshot shows the final sizes.
        qv::ui::LayOutBeforeFirstShow(dialog);
        dialog.Show();
        EXPECT_TRUE(RunUntil([&] { return dialog.IsShownOnScreen(); }));
        // Gives the dialog time to draw before the capture. Hiding it and pumping afterwards keeps
        // it out of later screenshots.
        Pump(200ms);
        SaveScreenshot(label);
        dialog.Hide();
        Pump();
    }

    Owner m_owner;
    LAppCertificateToolbar m_certificates;
};

TEST_F(MainFrame, MenusToolbarsPanesAndPagesAreLaidOut) {
    CMainFrame* frame = ShowFrame();
    wxMenuBar* menus = frame->GetMenuBar();
    ASSERT_NE(menus, nullptr);
    // Eight top-level menus; only the first and the fourth to eighth are checked by label below.
    ASSERT_EQ(menus->GetMenuCount(), 8u);
    EXPECT_EQ(menus->GetMenuLabelText(0), "File");
    EXPECT_EQ(menus->GetMenuLabelText(3), "XML");
    EXPECT_EQ(menus->GetMenuLabelText(4), "JSON");
    EXPECT_EQ(menus->GetMenuLabelText(5), "File Explorer");
    EXPECT_EQ(menus->GetMenuLabelText(6), "Tools");
    EXPECT_EQ(menus->GetMenuLabelText(7), "Help");
    // The standard commands are the toolkit's own ids with the program's texts and keys.
    wxMenuItem* copy = menus->FindItem(wxID_COPY);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetItemLabelText(), "Copy");
    // GetAccel hands over a new entry.
    const std::unique_ptr<wxAcceleratorEntry> copyKey(copy->GetAccel());
    // A null entry compares as an empty string, so the check fails instead of dereferencing null.
    EXPECT_EQ(copyKey ? copyKey->ToString() : wxString(), "Ctrl+C");
    EXPECT_EQ(copy->GetHelp(), "Copy the selection and put it on the Clipboard");
    ASSERT_NE(menus->FindItem(wxID_ABOUT), nullptr);
    EXPECT_EQ(menus->FindItem(wxID_ABOUT)->GetItemLabelText(), "About XML Ostrelin...");
    ASSERT_NE(menus->FindItem(ToWxId(cmd::kViewXPathPane)), nullptr);
    // The view toggles test reads this item's check state, so it has to be checkable.
    EXPECT_TRUE(menus->FindItem(ToWxId(cmd::kViewXPathPane))->IsCheckable());

    // Pane info is looked up by window: a toolbar's pane and a notebook's pane are found through
    // the window itself.
    wxAuiManager& dock = frame->GetDockManager();
    EXPECT_EQ(dock.GetPane(frame->GetMainToolbar()).caption, "Main");
    EXPECT_EQ(dock.GetPane(frame->GetCertificatesToolbar()).caption, "Certificates");
    EXPECT_NE(frame->GetMainToolbar()->FindTool(wxID_COPY), nullptr);
    EXPECT_EQ(frame->GetMainToolbar()->FindTool(wxID_COPY)->GetShortHelp(), "Copy");

    // XPath Evaluator and Results share the bottom pane, Find and Replace and Quick
    // Associations share the one to their right, Preview stands at the right.
    auto* bottom = dynamic_cast<wxAuiNotebook*>(frame->GetPaneParent(LPane::XPath));
    // dynamic_cast yields null when the pane's parent is not a notebook, and the ASSERTs then stop
    // the test before any page is read.
    auto* bottomRight = dynamic_cast<wxAuiNotebook*>(frame->GetPaneParent(LPane::QuickAssoc));
    ASSERT_NE(bottom, nullptr);
    ASSERT_NE(bottomRight, nullptr);
    EXPECT_EQ(frame->GetPaneParent(LPane::Results), bottom);
    EXPECT_EQ(frame->GetPaneParent(LPane::FindReplace), bottomRight);
    ASSERT_EQ(bottom->GetPageCount(), 2u);
    EXPECT_EQ(bottom->GetPageText(0), "XPath Evaluator");
    EXPECT_EQ(bottom->GetPageText(1), "Results");
    EXPECT_EQ(bottomRight->GetPageText(0), "Find and Replace");
    EXPECT_EQ(bottomRight->GetPageText(1), "Quick Associations");
    const wxAuiPaneInfo& bottomPane = dock.GetPane(bottom);
    const wxAuiPaneInfo& rightOfIt = dock.GetPane(bottomRight);
    const wxAuiPaneInfo& preview = dock.GetPane(frame->GetPaneWindow(LPane::Preview));
    EXPECT_EQ(bottomPane.dock_direction, wxAUI_DOCK_BOTTOM);
    EXPECT_EQ(rightOfIt.dock_direction, wxAUI_DOCK_BOTTOM);
    EXPECT_EQ(preview.dock_direction, wxAUI_DOCK_RIGHT);
    EXPECT_EQ(preview.caption, "Preview");
    EXPECT_EQ(bottomPane.caption, "XPath Evaluator");
    // Screen rectangles, not docking data, prove the places: the bottom notebook ends left of its
    // neighbour, the tabs end above the bottom panes and left of Preview.
    EXPECT_LT(bottom->GetScreenRect().GetRight(), bottomRight->GetScreenRect().GetLeft());
    EXPECT_LT(frame->GetMainTabs()->GetScreenRect().GetBottom(), bottom->GetScreenRect().GetTop());
    EXPECT_LT(frame->GetMainTabs()->GetScreenRect().GetRight(),
              frame->GetPaneWindow(LPane::Preview)->GetScreenRect().GetLeft());
    EXPECT_EQ(frame->GetMainTabs()->GetPageCount(), 4u);
    // At least its old 180 pixels, and wide enough for a caret place with a 10-digit line.
    EXPECT_GE(frame->GetStatusBar()->GetStatusWidth(2), 180);
    // The sample caret text, measured in the status bar's font, has to fit inside field 2.
    EXPECT_LT(frame->GetStatusBar()->GetTextExtent(kStatusCaretFieldSample).x,
              frame->GetStatusBar()->GetStatusWidth(2));
    SaveScreenshot("laid-out");
}

// The key a row's accelerator names, as GTK's accelerator groups take it ("Ctrl+Shift+F9").
bool ParseAccelerator(std::u16string_view text, guint& key, GdkModifierType& modifiers) {
    std::string gtk;
    std::string rest = qv::U8(std::u16string(text));
    // Peels one modifier per pass. For "Ctrl+Shift+F9": plus is 4, which gives "<Control>" and
    // leaves "Shift+F9"; plus is 5, which gives "<Shift>" and leaves "F9"; then no '+' remains.
    // Any word other than Ctrl or Alt becomes "<Shift>". The plus > 0 test leaves a key that is
    // itself "+" (as in "Ctrl++") as the key.
    for (std::size_t plus; (plus = rest.find('+')) != std::string::npos && plus > 0;
         rest.erase(0, plus + 1)) {
        const std::string modifier = rest.substr(0, plus);
        gtk += modifier == "Ctrl" ? "<Control>" : modifier == "Alt" ? "<Alt>" : "<Shift>";
    }
    // A single character is lowercased, so "Ctrl+A" is parsed as "<Control>a".
    if (rest.size() == 1)
        rest[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(rest[0])));
    gtk_accelerator_parse((gtk + rest).c_str(), &key, &modifiers);
    // gtk_accelerator_parse leaves key at 0 when it cannot read the string, and that is reported
    // as false.
    return key != 0;
}

// Every row of the table reaches its handler through the main window's one dispatcher, whichever
// way the user gives it: its menu bar item, a toolbar button, a context menu's item and its
// accelerator (through GTK's accelerator group, as a key press activates it). In a state where its
// rule (or its glue) calls it disabled no handler runs by any of these ways, though the item and
// the button were left showing it enabled (a state that changed since they were updated).
TEST_F(MainFrame, EveryRowReachesItsHandlerOnlyThroughTheDispatchersAnswer) {
    CMainFrame* frame = ShowFrame();
    // Stands in for the state provider; the loop below sets its state before each row is sent.
    struct Source : LCommandStateSource {
        LDocumentCommandState state;
        LDocumentCommandState GetCommandState() const override { return state; }
    } source;
    frame->SetCommandStateSource(&source);
    // Every enabler captures this flag by reference, so one assignment switches all the glue rows
    // together.
    bool glueEnables = true;
    // Walks the enumerators from EditRouting to ExplorerTools by their integer values, giving each
    // one the same enabler.
    for (int glue = static_cast<int>(LEnablingGlue::EditRouting);
         glue <= static_cast<int>(LEnablingGlue::ExplorerTools); ++glue)
        frame->SetEnabler(static_cast<LEnablingGlue>(glue),
                          [&glueEnables](wxUpdateUIEvent& event) { event.Enable(glueEnables); });
    // Bound last, each runs before the frame's own handler (which never runs: no Exit here).
    std::map<int, int> ran;
    // ran counts the handler calls per table id. It is cleared before each sending so that each
    // row is counted on its own.
    for (const LCommandInfo& row : GetCommandTable())
        frame->BindCommand(row.id, [&ran, id = row.id](wxCommandEvent&) { ++ran[id]; });
    // Each customizable toolbar gets the layout ToolbarChoices gives for it, so the buttons send
    // looks for are on the bars.
    for (LToolbar bar : kCustomizableToolbars)
        frame->ApplyToolbarLayout(bar, ToolbarChoices(bar));
    Pump();

    using qv::test::Editor;
    using qv::test::Explorer;
    using qv::test::On;
    using qv::test::With;
    using F = LContentFormat;
    using V = LViewKind;
    // Turns on every optional condition, so a row that needs any one of them finds an enabled
    // state among those below.
    const auto all = [](LDocumentCommandState s) {
        s.hasJSONSchemaPath = s.isJSONSchema = s.gridHoldsJSON = s.gridHasSelection = true;
        s.canFoldAtSelection = s.resultsShown = s.largeFileViewerHasFile = s.jsonPointerInStatus = true;
        return s;
    };
    // The first state that enables a row is used to send it, and the first state that disables it,
    // if any, is used for the refusal.
    const LDocumentCommandState states[] = {
        On(LMainTabPage::Reports),
        all(On(LMainTabPage::LargeFileViewer)),
        all(Editor(V::Text, F::XML)),
        all(Editor(V::Text, F::JSON)),
        Editor(V::Text, F::JSON),
        all(Editor(V::Grid, F::JSON)),
        all(Editor(V::Grid, F::XML)),
        all(Editor(V::JSONSchema, F::JSON)),
        all(Editor(V::LargeFile, F::XML)),
        With(all(Editor(V::LargeFile, F::XML)), [](auto& s) { s.largeFileEditMode = true; }),
        all(Explorer(0, false, false)),
        all(Explorer(1, true, false)),
        all(Explorer(2, true, false)),
        all(Explorer(1, false, true)),
        With(all(Explorer(1, true, false)), [](auto& s) { s.explorerRunGoing = true; }),
        With(all(Explorer(1, false, true)), [](auto& s) { s.directoryListingRunning = true; }),
        With(all(Editor(V::Text, F::XML)), [](auto& s) { s.pageHasOwnCommands = false; }),
    };

    // Sends the command each way the row is offered; the ways it was sent.
    const auto send = [&](const LCommandInfo& row) {
        const int wxId = ToWxId(row.id);
        int ways = 0;
        wxMenu* menu = nullptr;
        // FindItem also fills menu with the submenu that holds the item, which is the menu that
        // must send the event.
        if (wxMenuItem* item = frame->GetMenuBar()->FindItem(wxId, &menu)) {
            // The item is enabled by hand each time, so only the frame's own dispatcher can stop
            // the command.
            item->Enable(true);
            // A checkable item is sent with its check flipped, as a click would; other items are
            // sent with -1.
            menu->SendEvent(wxId, item->IsCheckable() ? !item->IsChecked() : -1);
            ++ways;
            guint key = 0;
            GdkModifierType modifiers{};
            // Only a row whose accelerator text GTK can parse is tried. The groups on the frame's
            // GTK widget are activated with that key, as a key press does, and a false result
            // means no group took it.
            if (!row.accelerator.empty() && ParseAccelerator(row.accelerator, key, modifiers)) {
                item->Enable(true);
                EXPECT_TRUE(gtk_accel_groups_activate(G_OBJECT(frame->GetHandle()), key, modifiers))
                    << qv::U8(row.accelerator) << " activates nothing";
                ++ways;
            }
        }
        // A tool click is imitated as a wxEVT_MENU event from the bar, which counts once per bar
        // that has the tool.
        for (wxAuiToolBar* bar : {frame->GetMainToolbar(), frame->GetCertificatesToolbar()})
            if (bar->FindTool(wxId)) {
                bar->EnableTool(wxId, true);
                wxCommandEvent click(wxEVT_MENU, wxId);
                click.SetEventObject(bar);
                bar->ProcessWindowEvent(click);
                ++ways;
            }
        // All five context menus are searched. Every item that maps to the row sends once, so a
        // command found in two menus counts twice.
        for (int menuId : {kExplorerContextMenu, kEditorContextMenu, kGridViewContextMenu,
                           kGridViewXMLContextMenu, kJSONSchemaViewContextMenu})
            for (const LMenuItem& item : GetContextMenu(menuId))
                if (item.id != 0 && ContextMenuCommand(item) == row.id) {
                    std::unique_ptr<wxMenu> context(BuildContextMenu(menuId));
                    // The invoking window routes the menu's event into the Reports page and on to
                    // the frame. It is cleared before the menu is destroyed.
                    context->SetInvokingWindow(frame->GetPage(LMainTabPage::Reports));
                    context->Enable(wxId, true);
                    context->SendEvent(wxId);
                    context->SetInvokingWindow(nullptr);
                    ++ways;
                }
        return ways;
    };

    int refused = 0;
    for (const LCommandInfo& row : GetCommandTable()) {
        const std::string name = qv::U8(std::u16string(row.text)) + " (" + std::to_string(row.id) + ")";
        const LDocumentCommandState* on = nullptr;
        const LDocumentCommandState* off = nullptr;
        for (const LDocumentCommandState& state : states) {
            // A row's state is judged by its rule alone. UpdateByRule answers nothing for a row
            // whose enabler decides.
            const std::optional<LDocumentCommandUpdate> update = UpdateByRule(row, state);
            const bool enabled = !update || update->enabled; // a glue's row: its enabler decides
            if (enabled && !on)
                on = &state;
            if (!enabled && !off)
                off = &state;
        }
        ASSERT_NE(on, nullptr) << name << " is enabled in none of the states";
        source.state = *on;
        glueEnables = true;
        ran.clear();
        const int ways = send(row);
        // In its enabled state the handler must run exactly once for each way it was sent.
        EXPECT_EQ(ran[row.id], ways) << name << " did not reach its handler each way";
        // A row placed in a menu or on a toolbar must have been reachable at least one way.
        if (row.menu != LMenu::None || row.toolbar != LToolbar::None)
            EXPECT_GT(ways, 0) << name << " is offered nowhere";

        if (row.glue == LEnablingGlue::None && !off)
            continue; // enabled in every state (File, Open)
        // When no state disables the row, it is a glue row. The state stays enabled, and
        // glueEnables = false below is what disables it.
        if (off)
            source.state = *off;
        glueEnables = false;
        ran.clear();
        send(row);
        // Every way is tried again. No handler may run, even though each item and button was
        // enabled by hand.
        EXPECT_EQ(ran[row.id], 0) << name << " ran while disabled";
        ++refused;
    }
    // Rows enabled in every state (New, Open, Exit, ...) have no refusal to show.
    EXPECT_GT(refused, static_cast<int>(GetCommandTable().size()) / 2);
    frame->SetCommandStateSource(nullptr);
}

TEST_F(MainFrame, ViewTogglesHideAndShowToolbarsAndPanesOneByOne) {
    CMainFrame* frame = ShowFrame();
    auto* bottom = dynamic_cast<wxAuiNotebook*>(frame->GetPaneParent(LPane::Results));
    const int toggles[] = {cmd::kViewMainToolbar,    cmd::kViewCertificatesToolbar, cmd::kViewStatusBar,
                           cmd::kViewResultsPane,    cmd::kViewXPathPane,           cmd::kViewFindReplacePane,
                           cmd::kViewQuickAssocPane, cmd::kViewPreviewPane};
    // Every toggle starts checked: all the toolbars, the status bar and the panes are shown.
    for (int id : toggles)
        EXPECT_TRUE(Checked(frame, id)) << id;

    // Hiding Results leaves XPath Evaluator alone in the bottom notebook.
    Command(frame, cmd::kViewResultsPane);
    EXPECT_FALSE(Checked(frame, cmd::kViewResultsPane));
    EXPECT_TRUE(Checked(frame, cmd::kViewXPathPane));
    ASSERT_EQ(bottom->GetPageCount(), 1u);
    EXPECT_EQ(bottom->GetPageText(0), "XPath Evaluator");
    // The last pane of a group takes the group with it, and comes back in its place.
    Command(frame, cmd::kViewXPathPane);
    EXPECT_FALSE(frame->GetDockManager().GetPane(bottom).IsShown());
    // The group comes back holding only Results, and the pane's caption follows the one page it
    // shows.
    Command(frame, cmd::kViewResultsPane);
    EXPECT_TRUE(frame->GetDockManager().GetPane(bottom).IsShown());
    EXPECT_EQ(frame->GetDockManager().GetPane(bottom).caption, "Results");
    // XPath Evaluator comes back as page 0, ahead of Results, and is not appended after it.
    Command(frame, cmd::kViewXPathPane);
    ASSERT_EQ(bottom->GetPageCount(), 2u);
    EXPECT_EQ(bottom->GetPageText(0), "XPath Evaluator");

    // The remaining toggles are each turned off and back on, with the check state following each
    // time.
    for (int id : {cmd::kViewMainToolbar, cmd::kViewStatusBar, cmd::kViewPreviewPane}) {
        Command(frame, id);
        EXPECT_FALSE(Checked(frame, id)) << id;
        Command(frame, id);
        EXPECT_TRUE(Checked(frame, id)) << id;
    }
}

TEST_F(MainFrame, CtrlACtrlCAndCtrlVWorkInAFocusedTextField) {
    CMainFrame* frame = ShowFrame();
    // A pane's own window, as the panes' issues put theirs in.
    auto* text = new wxTextCtrl(frame->GetPaneParent(LPane::FindReplace), wxID_ANY, "find me");
    // The text field becomes the Find and Replace pane's window; the getter must hand back that
    // same control.
    frame->SetPaneWindow(LPane::FindReplace, text);
    EXPECT_EQ(frame->GetPaneWindow(LPane::FindReplace), text);
    Pump(50ms);
    text->SetFocus();
    text->SetInsertionPointEnd();
    // Focus arrives through the event loop, so the keys below are only typed once the field holds
    // it.
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == text; }));

    wxUIActionSimulator input;
    input.Char('a', wxMOD_CONTROL);
    // "find me" is 7 characters, so Ctrl+A gives the selection 0 to 7.
    ASSERT_TRUE(RunUntil([&] {
        long from = 0, to = 0;
        text->GetSelection(&from, &to);
        return from == 0 && to == 7;
    }));
    // Nothing selected elsewhere: Copy follows the field's selection.
    input.Char('c', wxMOD_CONTROL);
    Pump(100ms);
    wxString copied;
    // Clipboard reads go through the event loop and are retried until the copied text reads back.
    ASSERT_TRUE(RunUntil([&] {
        copied = ReadClipboardText();
        return copied == "find me";
    })) << copied;
    // The caret is moved to the end so that pasting appends, which gives "find mefind me".
    text->SetInsertionPointEnd();
    input.Char('v', wxMOD_CONTROL);
    EXPECT_TRUE(RunUntil([&] { return text->GetValue() == "find mefind me"; })) << text->GetValue();

    // Update handler: copy and cut need a selection, select all is always there.
    text->SetSelection(3, 3);
    wxUpdateUIEvent copyState(wxID_COPY);
    frame->ProcessWindowEvent(copyState);
    EXPECT_FALSE(copyState.GetEnabled());
    wxUpdateUIEvent selectAllState(wxID_SELECTALL);
    frame->ProcessWindowEvent(selectAllState);
    EXPECT_TRUE(selectAllState.GetEnabled());
}

// The Editor page's document as the frame's edit commands reach it, recording what it is asked.
// Asking it may run events (the clipboard's answer is waited for): here those take it away.
struct VanishingReceiver : LEditCommandReceiver {
    CMainFrame* frame = nullptr;
    bool goesWhenAsked = false;
    int asked = 0;
    // Counts the query and, when goesWhenAsked is set, unregisters itself in the middle of it.
    // This is how a receiver taken away by events run during the query looks to the frame.
    bool TakesEditCommand(int) override {
        ++asked;
        if (goesWhenAsked)
            frame->SetEditReceiver(LEditTarget::Document, nullptr);
        return true;
    }
    bool IsEditCommandEnabled(int) override {
        ++asked;
        return true;
    }
    void DoEditCommand(int) override {}
};

// The receiver taken away while its state is asked leaves the command disabled; once the
// window's close is under way (its owner takes the parts away) no update handler asks them.
TEST_F(MainFrame, EditCommandsAskNoPartThatIsGoingAway) {
    CMainFrame* frame = ShowFrame();
    frame->SelectPage(LMainTabPage::Editor);
    VanishingReceiver document;
    document.frame = frame;
    frame->SetEditReceiver(LEditTarget::Document, &document);
    // One update for Paste asks the receiver twice, TakesEditCommand and then
    // IsEditCommandEnabled, so asked is 2.
    EXPECT_TRUE(CommandEnabled(*frame, ToWxId(cmd::kEditPaste)));
    EXPECT_EQ(document.asked, 2);
    document.goesWhenAsked = true;
    // The receiver removes itself inside TakesEditCommand. The frame must answer disabled instead
    // of going on to ask IsEditCommandEnabled.
    EXPECT_FALSE(CommandEnabled(*frame, ToWxId(cmd::kEditPaste)));
    SendMenuCommand(*frame, ToWxId(cmd::kEditPaste)); // nothing to run it on

    // In CanCloseMainFrame it asks Copy's state and records how many queries reached the receiver,
    // -1 meaning it was never called. It then takes the receiver away, as an owner closing its
    // parts would.
    struct ClosingOwner : LMainFrameOwner {
        CMainFrame* frame = nullptr;
        VanishingReceiver* document = nullptr;
        int askedWhileClosing = -1;
        bool CanCloseMainFrame(bool) override {
            const int before = document->asked;
            CommandEnabled(*frame, ToWxId(cmd::kEditCopy));
            askedWhileClosing = document->asked - before;
            frame->SetEditReceiver(LEditTarget::Document, nullptr);
            return true;
        }
    } owner;
    // A second frame with its own closing owner, so the fixture's owner, which always allows the
    // close, is not involved.
    auto* closing = new CMainFrame(&owner);
    closing->Show();
    ASSERT_TRUE(RunUntil([&] { return closing->IsShownOnScreen(); }));
    closing->SelectPage(LMainTabPage::Editor);
    VanishingReceiver other;
    closing->SetEditReceiver(LEditTarget::Document, &other);
    owner.frame = closing;
    owner.document = &other;
    // Close(true) forces the close and calls the owner's CanCloseMainFrame, where the count is
    // taken.
    closing->Close(true);
    EXPECT_EQ(owner.askedWhileClosing, 0);
    Pump();
}

TEST_F(MainFrame, ACertificateButtonIsPressedAndReleasedByClicks) {
    CMainFrame* frame = ShowFrame();
    m_certificates.Attach(frame);
    LCertificatesCollection list;
    // Three certificates with the middle one kept off the toolbar. Their one-byte ids are 1, 2 and
    // 3.
    for (const char16_t* title : {u"Signing key", u"Not on the toolbar", u"Second key"}) {
        LCertificateID certificate;
        certificate.m_Title = title;
        certificate.m_ID[0] = static_cast<std::uint8_t>(list.m_list.size() + 1);
        certificate.m_IDLen = 1;
        certificate.m_ShowOnToolbar = std::u16string_view(title) != u"Not on the toolbar";
        list.m_list.push_back(certificate);
    }
    m_certificates.RebuildCertificateButtons(list);
    wxAuiToolBar* bar = frame->GetCertificatesToolbar();
    // Only two certificates are shown, so there are two buttons and the third id has none.
    ASSERT_NE(bar->FindTool(ToWxId(32930)), nullptr);
    ASSERT_NE(bar->FindTool(ToWxId(32931)), nullptr);
    EXPECT_EQ(bar->FindTool(ToWxId(32932)), nullptr);
    // The hidden certificate is skipped, so the second button belongs to the third certificate.
    EXPECT_EQ(bar->FindTool(ToWxId(32931))->GetLabel(), "Second key");
    Pump(100ms);

    const auto click = [&](int id) {
        // The click lands 8 pixels into the tool's rectangle, inside the button's face.
        const wxPoint at = bar->GetToolRect(ToWxId(id)).GetPosition() + wxSize(8, 8);
        ClickControlAt(*bar, at.x, at.y);
    };
    // Pressing 32931 selects it alone. Pressing 32930 moves the selection there. Pressing 32930
    // again releases it, leaving 0 selected.
    click(32931);
    ASSERT_TRUE(RunUntil([&] { return m_certificates.GetCertificateButtons().GetSelectedId() == 32931; }));
    EXPECT_TRUE(bar->GetToolToggled(ToWxId(32931)));
    EXPECT_FALSE(bar->GetToolToggled(ToWxId(32930)));
    EXPECT_EQ(m_certificates.GetCertificateButtons().GetSelectedCertificate(list)->m_Title, u"Second key");
    SaveScreenshot("certificate-pressed");
    click(32930);
    ASSERT_TRUE(RunUntil([&] { return m_certificates.GetCertificateButtons().GetSelectedId() == 32930; }));
    EXPECT_FALSE(bar->GetToolToggled(ToWxId(32931)));
    click(32930);
    ASSERT_TRUE(RunUntil([&] { return m_certificates.GetCertificateButtons().GetSelectedId() == 0; }));
    EXPECT_FALSE(bar->GetToolToggled(ToWxId(32930)));

    // A rebuild keeps the pressed button with its certificate.
    click(32931);
    ASSERT_TRUE(RunUntil([&] { return m_certificates.GetCertificateButtons().GetSelectedId() == 32931; }));
    // Showing the middle certificate puts a new button before "Second key", so its button becomes
    // 32932 and stays pressed.
    list.m_list[1].m_ShowOnToolbar = true;
    m_certificates.RebuildCertificateButtons(list);
    EXPECT_EQ(m_certificates.GetCertificateButtons().GetSelectedId(), 32932);
    EXPECT_TRUE(bar->GetToolToggled(ToWxId(32932)));
    EXPECT_FALSE(bar->GetToolToggled(ToWxId(32931)));
    // Without an Options page to open, the settings button is disabled.
    wxUpdateUIEvent settings(ToWxId(cmd::kCertificateSettings));
    frame->ProcessWindowEvent(settings);
    EXPECT_FALSE(settings.GetEnabled());
}

TEST_F(MainFrame, ARebuildChangesOnlyTheCertificateButtonsAndTheirSeparator) {
    CMainFrame* frame = ShowFrame();
    m_certificates.Attach(frame);
    wxAuiToolBar* bar = frame->GetCertificatesToolbar();
    // The toolbar's own items, a separator among them, stand before the buttons.
    bar->AddSeparator();
    bar->AddTool(wxID_HELP_CONTENTS, "Other", wxArtProvider::GetBitmapBundle(wxART_HELP, wxART_TOOLBAR));
    bar->Realize();
    // Reads the toolbar in order, as tool ids with 0 for each separator.
    const auto layout = [bar] {
        std::vector<int> items; // tool ids, 0 for a separator
        for (size_t i = 0; i < bar->GetToolCount(); ++i) {
            const wxAuiToolBarItem* item = bar->FindToolByIndex(static_cast<int>(i));
            items.push_back(item->GetKind() == wxITEM_SEPARATOR ? 0 : item->GetId());
        }
        return items;
    };
    const std::vector<int> own = layout();
    // The bar's own items hold exactly one separator, so any extra separator in the layout comes
    // from the rebuild.
    ASSERT_EQ(std::count(own.begin(), own.end(), 0), 1);

    // Builds count certificates named "Key 1", "Key 2" and so on, all on the toolbar. The expected
    // layout is the bar's own items, then one separator only if there are buttons, then the button
    // ids counted up from kFirstCertificateButton.
    const auto withButtons = [&](std::size_t count) {
        LCertificatesCollection list;
        for (std::size_t i = 0; i < count; ++i) {
            LCertificateID certificate;
            certificate.m_Title = u"Key " + std::u16string(1, char16_t(u'1' + i));
            certificate.m_ID[0] = static_cast<std::uint8_t>(i + 1);
            certificate.m_IDLen = 1;
            certificate.m_ShowOnToolbar = true;
            list.m_list.push_back(certificate);
        }
        m_certificates.RebuildCertificateButtons(list);
        std::vector<int> expected = own;
        if (count > 0)
            expected.push_back(0);
        for (std::size_t i = 0; i < count; ++i)
            expected.push_back(ToWxId(cmd::kFirstCertificateButton + static_cast<int>(i)));
        return expected;
    };
    // The counts shrink, drop to none, grow, repeat a count and drop to none again. Each rebuild
    // must leave the bar's own items as they were.
    for (std::size_t count : {2u, 1u, 0u, 3u, 3u, 0u}) {
        SCOPED_TRACE(count);
        const std::vector<int> expected = withButtons(count);
        EXPECT_EQ(layout(), expected);
    }
}

TEST_F(MainFrame, DroppedFilesGoToTheOwnerWhole) {
    CMainFrame* frame = ShowFrame();
    // "/tmp/" (5) + 300 + ".xml" (4) makes a name of 309 characters, checked below.
    const wxString longName = "/tmp/" + wxString('n', 300) + ".xml";
    for (const auto& names : {std::vector<wxString>{"/tmp/first.xml"},
                              std::vector<wxString>{"/tmp/a.xml", longName, "/tmp/\u00e4 b.json"}}) {
        // The file names are allocated with new[], which is the form wxDropFilesEvent takes them
        // in.
        auto* files = new wxString[names.size()];
        std::copy(names.begin(), names.end(), files);
        wxDropFilesEvent drop(wxEVT_DROP_FILES, static_cast<int>(names.size()), files);
        drop.SetEventObject(frame);
        frame->ProcessWindowEvent(drop);
    }
    // Two drop events make two batches. The second keeps all three names, the long one whole and
    // "ä" unchanged through FromWx.
    ASSERT_EQ(m_owner.dropped.size(), 2u);
    ASSERT_EQ(m_owner.dropped[1].size(), 3u);
    EXPECT_EQ(m_owner.dropped[1][1], FromWx(longName));
    EXPECT_EQ(m_owner.dropped[1][1].size(), 309u);
    EXPECT_EQ(m_owner.dropped[1][2], u"/tmp/\u00e4 b.json");
}

TEST_F(MainFrame, SizePlaceAndLayoutComeBackInANewWindow) {
    CMainFrame* frame = ShowFrame();
    frame->SetSize(60, 50, 900, 640);
    Command(frame, cmd::kViewPreviewPane);
    // A window manager answers the new size and place when it gets to it.
    RunUntil([&] { return frame->GetRect() == wxRect(60, 50, 900, 640); });
    Pump();
    // Read after the window manager has answered, so the saved rectangle is the one actually in
    // place.
    const LWindowState saved = frame->GetWindowState();
    ASSERT_TRUE(saved.rect.has_value());
    EXPECT_EQ(*saved.rect, (LWindowRect{60, 50, 900, 640}));
    EXPECT_FALSE(saved.maximized);
    frame->Destroy();
    Pump();

    auto* again = new CMainFrame(&m_owner);
    // The saved rectangle lies inside the single 1280 by 1024 display, so it is applied unchanged.
    again->ApplyWindowState(saved, {{0, 0, 1280, 1024}});
    qv::ui::LayOutBeforeFirstShow(*again);
    again->Show();
    ASSERT_TRUE(RunUntil([&] { return again->IsShownOnScreen(); }));
    RunUntil([&] { return again->GetRect() == wxRect(60, 50, 900, 640); });
    EXPECT_EQ(again->GetRect(), wxRect(60, 50, 900, 640));
    // Preview, hidden before saving, stays hidden; Results stays shown; Preview's pane keeps its
    // caption.
    EXPECT_FALSE(again->IsPaneShown(LPane::Preview));
    EXPECT_TRUE(again->IsPaneShown(LPane::Results));
    EXPECT_EQ(again->GetDockManager().GetPane(again->GetPaneWindow(LPane::Preview)).caption, "Preview");

    // A place on a display that is gone is moved onto the one there is.
    LWindowState away = saved;
    // x = 3000 lies past the 1280-pixel display, so the whole 900 by 640 rectangle has to be moved
    // inside it.
    away.rect = LWindowRect{3000, 40, 900, 640};
    auto* third = new CMainFrame(&m_owner);
    third->ApplyWindowState(away, {{0, 0, 1280, 1024}});
    EXPECT_TRUE(wxRect(0, 0, 1280, 1024).Contains(third->GetRect()));
}

// Keys typed as a dialog opens go where it shows them: Enter takes the button drawn as the
// default, and digits typed into Go to line replace its first number instead of joining it.
TEST_F(MainFrame, KeysTypedAsADialogOpensGoWhereItShowsThem) {
    wxFrame* parent = ShowFrame();
    // The keys go to the active window, so the frame has to be active before the dialogs open over
    // it.
    ASSERT_TRUE(WaitUntilActive(*parent));
    LQuorvinFeedbackDlg feedback(parent);
    feedback.m_text1 = "Thank you for using XML Ostrelin";
    feedback.m_text2 = "Are there features we could improve?";
    LQuorvinGotoLineDlg goTo(parent);
    goTo.m_line = 1;
    const struct {
        const char* name;
        wxDialog& dialog;
        const char* typed;
    } cases[] = {{"feedback", feedback, ""}, {"go to line", goTo, "16"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectDialog(wxID_NONE);
        // Runs once the modal loop is going. XConnection sends the keys through the X server as
        // real key presses.
        c.dialog.CallAfter([&] {
            ASSERT_TRUE(WaitUntilActive(c.dialog));
            XConnection x;
            EXPECT_TRUE(x.TypeText(c.typed));
            EXPECT_TRUE(x.PressKey("Return"));
        });
        EXPECT_EQ(c.dialog.ShowModal(), wxID_OK);
    }
    // m_line started at 1, so typing that joined the text would give 116 or 161 instead of 16.
    EXPECT_EQ(goTo.m_line, 16);
}

TEST_F(MainFrame, TheSmallDialogsSayWhatTheUserChose) {
    wxFrame* parent = ShowFrame();
    // "Running": Cancel twice only sets the flag; the dialog stays.
    auto* running = new LCancelTaskDlg(parent);
    running->SetTaskText("XML validation in progress...");
    qv::ui::LayOutBeforeFirstShow(*running);
    running->Show();
    ASSERT_TRUE(RunUntil([&] { return running->IsShownOnScreen(); }));
    Pump(300ms);
    SaveScreenshot("running");
    // Cancel pressed twice: each press keeps the flag set, and the dialog stays shown.
    for (int i = 0; i < 2; ++i) {
        wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
        running->ProcessWindowEvent(cancel);
        Pump();
        EXPECT_TRUE(running->IsCancelled());
        EXPECT_TRUE(running->IsShown());
    }
    // ClearCancel resets the flag, so the dialog can be used for a later task.
    running->ClearCancel();
    EXPECT_FALSE(running->IsCancelled());
    running->Hide();
    running->Destroy();

    // The large-file note closed with Esc reads nothing back.
    LLargeFileViewInfoDlg large(parent);
    Screenshot(large, "large-files");
    ExpectDialog(wxID_NONE);
    large.CallAfter([&] {
        // Every box is ticked first, so any value read back on Esc would show as 1.
        for (wxWindow* child : large.GetChildren())
            if (auto* box = dynamic_cast<wxCheckBox*>(child))
                box->SetValue(true);
        // Esc goes through the char hook, as a key press reaches the dialog.
        wxKeyEvent escape(wxEVT_CHAR_HOOK);
        escape.m_keyCode = WXK_ESCAPE;
        escape.SetEventObject(&large);
        large.ProcessWindowEvent(escape);
    });
    EXPECT_EQ(large.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(large.m_dontShowAgain, 0);

    // The example files open with only the purchase order ticked; OK reads the boxes.
    LSampleFilesDlg samples(parent);
    Screenshot(samples, "example-files");
    ExpectDialog(wxID_NONE);
    std::vector<bool> shown;
    samples.CallAfter([&] {
        for (wxWindow* child : samples.GetChildren())
            if (auto* box = dynamic_cast<wxCheckBox*>(child)) {
                // Records each box's first value in child order; only the first box, the purchase
                // order, starts ticked.
                shown.push_back(box->GetValue());
                if (box->GetLabel() == "JSON sample: Book library files")
                    box->SetValue(true);
            }
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        samples.ProcessWindowEvent(ok);
    });
    EXPECT_EQ(samples.ShowModal(), wxID_OK);
    EXPECT_EQ(shown, (std::vector<bool>{true, false, false, false}));
    // OK reads the boxes: the purchase order and the JSON sample read as 1, the others as 0.
    EXPECT_EQ(samples.m_purchaseOrder, 1);
    EXPECT_EQ(samples.m_jsonSample, 1);
    EXPECT_EQ(samples.m_batchLog, 0);
    EXPECT_EQ(samples.m_dontShowAgain, 0);

    LQuorvinFeedbackDlg feedback(parent);
    feedback.m_text1 = "Thank you for using XML Ostrelin";
    feedback.m_text2 = "Are there features we could improve?";
    Screenshot(feedback, "feedback");
    // The offer stands first, "No, thanks" after it.
    wxWindow* offer = feedback.FindWindow(wxID_OK);
    wxWindow* no = feedback.FindWindow(wxID_CANCEL);
    ASSERT_TRUE(offer && no);
    EXPECT_LT(offer->GetPosition().x, no->GetPosition().x);
    EXPECT_EQ(offer->GetPosition().y, no->GetPosition().y);
    ExpectDialog(wxID_NONE);
    feedback.CallAfter([&] {
        // The Cancel button, which stands right of OK on the same row, closes the dialog with
        // wxID_CANCEL.
        wxCommandEvent no(wxEVT_BUTTON, wxID_CANCEL);
        feedback.ProcessWindowEvent(no);
    });
    EXPECT_EQ(feedback.ShowModal(), wxID_CANCEL);

    CAboutDlg about(parent);
    Screenshot(about, "about");
    ExpectDialog(wxID_NONE);
    about.CallAfter([&] {
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        about.ProcessWindowEvent(ok);
    });
    EXPECT_EQ(about.ShowModal(), wxID_OK);
    // The About dialog's own title, read after it was closed with OK.
    EXPECT_EQ(about.GetTitle(), "About XML Ostrelin");
}

} // namespace
