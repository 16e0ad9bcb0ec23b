// The File Explorer page's window on the main window: the path box, back, forward and up over
// the folder history, Find over the listed rows, the folder suggestions under the path box
// (the focus stays in the box), a double click on a folder row, the keyboard (Tab along the
// controls, Left and Right on back and forward) and the list's columns kept in the settings.
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/ui/CMainFrame.h"
#include "app/ui/LAppGlue.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/settings/LEditorFont.h"
#include "engine/settings/LFileExtensionList.h"
#include "explorer/core/ExternalTools.h"
#include "explorer/ui/LQuorvinFileExplorerList.h"
#include "explorer/ui/LQuorvinFileExplorerParentWnd.h"
#include "grid/ui/LSuggestionsBox.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "tests/app/ui/AppWindowFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;

// Fixture shared by the explorer page tests. It builds root/alpha, beta, gamma, delta and
// alpha/inner, puts three files in alpha and d.xml in inner, and opens the folder database in the
// test directory. It stores gamma and delta there, then shows the main window on the File Explorer
// page at alpha. Each test therefore starts with alpha listed and a history holding only alpha.
class ExplorerParent : public AppWindowTest {
protected:
    ExplorerParent() : AppWindowTest({.database = true, .backgroundJobs = true, .tools = true}) {}
    void SetUp() override {
        // create_directories makes any missing parents, so "alpha/inner" would work in any
        // position in this list.
        for (const char* name : {"alpha", "beta", "gamma", "delta", "alpha/inner"})
            std::filesystem::create_directories(m_dir / "root" / name);
        // alpha lists "..", a.xml, b.json, c.xml and inner; d.xml sits one level down and shows
        // only when subfolders are searched.
        qv::test::WriteFileBytes(m_dir / "root" / "alpha" / "a.xml", "<a/>\n");
        qv::test::WriteFileBytes(m_dir / "root" / "alpha" / "b.json", "{}\n");
        qv::test::WriteFileBytes(m_dir / "root" / "alpha" / "c.xml", "<c/>\n");
        qv::test::WriteFileBytes(m_dir / "root" / "alpha" / "inner" / "d.xml", "<d/>\n");
        ASSERT_TRUE(m_database.OpenDatabase(qv::test::U16Path(m_dir.path()) + u"/"));
        // gamma and delta are stored before the window opens, so the suggestions have folders to
        // offer. Storing gamma also gives it the first of the visits counted in the history test.
        m_database.AddFolderPath(Folder("gamma"));
        m_database.AddFolderPath(Folder("delta"));
        m_settings.m_ExplorerLastFolder = Folder("alpha");
        ASSERT_TRUE(
            ShowMainWindow({.position = {30, 30}, .size = {1200, 600}, .page = LMainTabPage::FileExplorer}));
        // An ASSERT in SetUp skips the test body when the first listing never settles.
        ASSERT_TRUE(WaitForListing());
    }
    // Builds a folder's UTF-16 path with the same helper the tests use elsewhere, so it compares
    // directly with the explorer's folder strings and the settings.
    std::u16string Folder(const std::string& name) { return qv::test::U16Path(m_dir / "root" / name); }
    LQuorvinFileExplorerParentWnd& Wnd() { return *m_glue.GetFileExplorer().GetParentWnd(); }
    LQuorvinFileExplorerList& List() { return *Wnd().GetList(); }
    bool WaitForListing() { return WaitForExplorer(); }
    // The wxString is read as UTF-8 and converted, so the box's text compares with Folder()
    // without going through wx's own encoding.
    std::u16string PathBox() {
        return qv::Utf8ToUtf16(std::string(Wnd().GetPathBox()->GetValue().utf8_str()));
    }
    // Rows are sorted so the checks do not depend on the list's sort order. ".." sorts first
    // because '.' comes before every letter.
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (long row = 0; row < List().GetItemCount(); ++row)
            rows.emplace_back(List().GetItemText(row).utf8_str());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    bool Enabled(int id) { return Wnd().GetControl(id)->IsEnabled(); }
    // Sends the button event straight to the control's handler, so it works without the mouse and
    // without focus. The ASSERT inside this void helper ends only the helper, not the calling
    // test.
    void Click(int id) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(Wnd().GetControl(id));
        Wnd().GetControl(id)->GetEventHandler()->ProcessEvent(event);
        ASSERT_TRUE(WaitForListing());
    }
    // The path box's text typed and Enter pressed.
    void TypePath(const std::u16string& path) {
        Wnd().GetPathBox()->SetValue(wxString::FromUTF8(qv::Utf16ToUtf8(path)));
        wxCommandEvent enter(wxEVT_TEXT_ENTER, Wnd().GetPathBox()->GetId());
        enter.SetEventObject(Wnd().GetPathBox());
        Wnd().GetPathBox()->GetEventHandler()->ProcessEvent(enter);
        ASSERT_TRUE(WaitForListing());
    }
};

// Ids of the page's controls, as passed to GetControl and Click. Id 141, used inline below, is the
// "Search in subfolders" box in the Tab order list.
constexpr int kBack = 293;
constexpr int kForward = 294;
constexpr int kUp = 232;
constexpr int kFind = 146;
constexpr int kClearFind = 147;

// Trace: [alpha] → type beta, gamma → [alpha, beta, gamma], then two Backs reach alpha. Typing
// delta from there does not drop beta and gamma. The history becomes [alpha, beta, gamma, delta]
// with forward disabled, so the next Back lands on gamma.
TEST_F(ExplorerParent, BackForwardAndUpFollowTheHistory) {
    // No suggestions over the page at start, though folders are stored.
    Pump(200ms);
    EXPECT_FALSE(Wnd().GetSuggestions()->IsShown());
    // The last folder reopened at start, alone in the history.
    EXPECT_EQ(PathBox(), Folder("alpha"));
    EXPECT_EQ(m_glue.GetFileExplorer().GetFolder(), Folder("alpha"));
    EXPECT_FALSE(Enabled(kBack));
    EXPECT_FALSE(Enabled(kForward));
    // The page's tab title follows the current folder, after a fixed prefix.
    EXPECT_EQ(m_frame->GetMainTabs()->GetPageText(0).utf8_str(),
              "File Explorer - " + qv::Utf16ToUtf8(Folder("alpha")));

    TypePath(Folder("beta"));
    TypePath(Folder("gamma"));
    Click(kBack);
    Click(kBack);
    EXPECT_EQ(PathBox(), Folder("alpha"));
    EXPECT_EQ(m_glue.GetFileExplorer().GetFolder(), Folder("alpha"));
    EXPECT_FALSE(Enabled(kBack));
    EXPECT_TRUE(Enabled(kForward));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"..", "a.xml", "b.json", "c.xml", "inner"}));

    TypePath(Folder("delta"));
    EXPECT_EQ(
        m_settings.m_ExplorerFolderHistory,
        (std::vector<std::u16string>{Folder("alpha"), Folder("beta"), Folder("gamma"), Folder("delta")}));
    EXPECT_FALSE(Enabled(kForward));
    Click(kBack);
    EXPECT_EQ(PathBox(), Folder("gamma"));
    EXPECT_EQ(m_settings.m_ExplorerLastFolder, Folder("gamma"));

    // A folder that does not exist changes nothing.
    Wnd().NavigateTo(Folder("missing"), true);
    EXPECT_EQ(m_glue.GetFileExplorer().GetFolder(), Folder("gamma"));
    EXPECT_EQ(m_settings.m_ExplorerFolderHistory.size(), 4u);

    // Up from gamma goes to root and adds it to the end of the history. Root shows ".." as well as
    // its four folders.
    Click(kUp);
    EXPECT_EQ(PathBox(), qv::test::U16Path(m_dir / "root"));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"..", "alpha", "beta", "delta", "gamma"}));
    EXPECT_EQ(m_settings.m_ExplorerFolderHistory.back(), qv::test::U16Path(m_dir / "root"));
    EXPECT_TRUE(Enabled(kBack));
    // Each visit counted in the folder database.
    std::int32_t count = 0;
    ASSERT_TRUE(m_database.FindFolderPath(Folder("gamma"), count));
    // One count comes from AddFolderPath in SetUp. The other two come from typing gamma and from
    // the Back that returned to it; going Up from gamma does not count gamma again.
    EXPECT_EQ(count, 1 + 2);
    Pump(100ms);
    SaveScreenshot("root");
}

// The folder chooser is replaced by a lambda that records the folder it was opened from and
// returns `answer`. An empty answer acts as cancel and must leave the folder and history alone.
TEST_F(ExplorerParent, TheBrowseButtonNavigatesToTheChosenFolder) {
    std::u16string start;
    std::optional<std::u16string> answer; // cancelled first
    Wnd().SetFolderChooser([&](const std::u16string& from) {
        start = from;
        return answer;
    });
    wxWindow* browse = Wnd().GetBrowseButton();
    auto press = [&] {
        wxCommandEvent click(wxEVT_BUTTON, browse->GetId());
        click.SetEventObject(browse);
        browse->GetEventHandler()->ProcessEvent(click);
        ASSERT_TRUE(WaitForListing());
    };
    press();
    EXPECT_EQ(start, Folder("alpha"));
    EXPECT_EQ(m_glue.GetFileExplorer().GetFolder(), Folder("alpha"));
    answer = Folder("delta");
    // Choosing delta navigates like typing it, so the history grows to [alpha, delta].
    press();
    EXPECT_EQ(PathBox(), Folder("delta"));
    // The box has the focus and its whole text selected, without suggestions over the list.
    Pump(200ms);
    wxTextCtrl* box = Wnd().GetPathBox();
    EXPECT_EQ(wxWindow::FindFocus(), box);
    long from = 0, to = 0;
    box->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, box->GetLastPosition());
    EXPECT_FALSE(Wnd().GetSuggestions()->IsShown());
    EXPECT_EQ(m_glue.GetFileExplorer().GetFolder(), Folder("delta"));
    EXPECT_EQ(m_settings.m_ExplorerFolderHistory,
              (std::vector<std::u16string>{Folder("alpha"), Folder("delta")}));
}

// The selected row decides what opens: the call passes row 0 and an empty point, yet the test
// expects inner to open. The second pass selects only "..", clearing every other row, and that
// opens the parent alpha and enables Back.
TEST_F(ExplorerParent, DoubleClickOnAFolderRowOpensIt) {
    for (long row = 0; row < List().GetItemCount(); ++row)
        if (List().GetItemText(row) == "inner")
            List().SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    List().GetCallbacks()->OnDoubleClick(0, wxPoint());
    ASSERT_TRUE(WaitForListing());
    EXPECT_EQ(PathBox(), qv::test::U16Path(m_dir / "root" / "alpha" / "inner"));
    for (long row = 0; row < List().GetItemCount(); ++row)
        List().SetItemState(row, List().GetItemText(row) == ".." ? wxLIST_STATE_SELECTED : 0,
                            wxLIST_STATE_SELECTED);
    List().GetCallbacks()->OnDoubleClick(0, wxPoint());
    ASSERT_TRUE(WaitForListing());
    EXPECT_EQ(PathBox(), Folder("alpha"));
    EXPECT_TRUE(Enabled(kBack));
}

// SetValue on a wxCheckBox sends no event, so the test builds wxEVT_CHECKBOX with SetInt(1)
// itself. The flat relisting shows "inner/d.xml" by its relative path and adds no history entry.
TEST_F(ExplorerParent, SearchInSubfoldersListsTheFolderAgainFlatWithoutAHistoryEntry) {
    auto* recurse = static_cast<wxCheckBox*>(Wnd().GetControl(141));
    recurse->SetValue(true);
    wxCommandEvent toggled(wxEVT_CHECKBOX, recurse->GetId());
    toggled.SetEventObject(recurse);
    toggled.SetInt(1);
    recurse->GetEventHandler()->ProcessEvent(toggled);
    ASSERT_TRUE(WaitForListing());
    const std::vector<std::string> rows = Rows();
    EXPECT_NE(std::find(rows.begin(), rows.end(), "inner/d.xml"), rows.end());
    EXPECT_EQ(m_settings.m_ExplorerFolderHistory.size(), 1u);
    EXPECT_EQ(m_glue.GetFileExplorer().GetFolder(), Folder("alpha"));
}

// "*.XML" is expected to match a.xml and c.xml, so the pattern ignores case; ".." and inner are
// left out. "*n*" keeps b.json and inner.
TEST_F(ExplorerParent, FindKeepsTheMatchingRowsAndClearFindBringsAllBack) {
    Wnd().GetFindBox()->SetValue("*.XML");
    Click(kFind);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a.xml", "c.xml"}));
    Wnd().GetFindBox()->SetValue("*n*");
    Click(kFind);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"b.json", "inner"}));
    Pump(100ms);
    SaveScreenshot("found");
    // Another column: no file has a PublicID.
    Wnd().GetLookInBox()->SetSelection(5);
    Wnd().GetFindBox()->SetValue("-*");
    Click(kFind);
    EXPECT_TRUE(Rows().empty());
    Click(kClearFind);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"..", "a.xml", "b.json", "c.xml", "inner"}));
}

// Focusing the path box alone shows the suggestions, led by the folder already in the box. The
// focus must stay in the box through typing, Escape, Down and Return.
TEST_F(ExplorerParent, TypedTextSuggestsStoredFoldersAndKeepsTheFocus) {
    wxTextCtrl* box = Wnd().GetPathBox();
    LSuggestionsBoxFolderPaths* suggestions = Wnd().GetSuggestions();
    box->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == box; }));
    // The focus alone shows them, for the folder in the box.
    ASSERT_TRUE(RunUntil([&] { return suggestions->IsShown(); }));
    EXPECT_EQ(suggestions->Model().GetRow(0).text, Folder("alpha"));
    wxUIActionSimulator sim;
    box->SelectAll();
    // The typed text is root's path followed by "/g", which matches only gamma among the stored
    // folders.
    sim.Text(qv::Utf16ToUtf8(Folder("g")).c_str());
    ASSERT_TRUE(RunUntil([&] { return suggestions->IsShown(); }));
    EXPECT_EQ(wxWindow::FindFocus(), box);
    // The matching folder first, then the other stored ones.
    ASSERT_GE(suggestions->Model().GetRowCount(), 1u);
    EXPECT_EQ(suggestions->Model().GetRow(0).text, Folder("gamma"));
    Pump(100ms);
    SaveScreenshot("suggestions");

    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(RunUntil([&] { return !suggestions->IsShown(); }));
    // Down brings them back without typing; Escape again hides them.
    sim.Char(WXK_DOWN);
    ASSERT_TRUE(RunUntil([&] { return suggestions->IsShown(); }));
    EXPECT_EQ(wxWindow::FindFocus(), box);
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(RunUntil([&] { return !suggestions->IsShown(); }));
    // Backspace and 'g' retype the last character, so the suggestions come back through typing
    // rather than Down.
    sim.Char(WXK_BACK);
    sim.Char('g');
    ASSERT_TRUE(RunUntil([&] { return suggestions->IsShown(); }));
    // Down then Return takes gamma, the first row, and navigates as Enter on a typed path would.
    sim.Char(WXK_DOWN);
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return m_glue.GetFileExplorer().GetFolder() == Folder("gamma"); }));
    ASSERT_TRUE(WaitForListing());
    EXPECT_EQ(PathBox(), Folder("gamma"));
    EXPECT_FALSE(suggestions->IsShown());
    // A listed subfolder joins the suggestions.
    Wnd().NavigateTo(Folder("alpha"), true);
    ASSERT_TRUE(WaitForListing());
    const std::u16string inner = qv::test::U16Path(m_dir / "root" / "alpha" / "inner");
    const auto& history = suggestions->Model().GetHistory();
    EXPECT_TRUE(std::any_of(history.begin(), history.end(),
                            [&](const LSuggestionItem& item) { return item.text == inner; }));
}

// After beta, gamma and one Back the page is at beta with Back and Forward both enabled. Both need
// to be enabled to take the focus in the Tab walk.
TEST_F(ExplorerParent, TabMovesAlongTheControlsAndArrowsGoBackAndForward) {
    TypePath(Folder("beta"));
    TypePath(Folder("gamma"));
    Click(kBack); // back and forward both enabled now
    // The page's focus goes to the list.
    Wnd().SetFocus();
    // Focus can land on a child window of the list, so the check walks up the parents instead of
    // comparing the focused window directly.
    ASSERT_TRUE(RunUntil([&] {
        for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
            if (w == &List())
                return true;
        return false;
    }));
    wxWindow* back = Wnd().GetControl(kBack);
    wxWindow* forward = Wnd().GetControl(kForward);
    back->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == back; }));
    wxUIActionSimulator sim;
    // Presses Tab, or Shift+Tab, and waits until the focus is on `expected` or inside it.
    auto tabTo = [&](wxWindow* expected, bool shift) {
        sim.Char(WXK_TAB, shift ? wxMOD_SHIFT : wxMOD_NONE);
        return RunUntil([&] {
            for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
                if (w == expected)
                    return true;
            return false;
        });
    };
    // Expected forward Tab order from back. The last entry checks that Tab from the list wraps to
    // the path box.
    const std::vector<std::pair<wxWindow*, const char*>> order = {
        {forward, "forward"},
        {Wnd().GetPathBox(), "path box"},
        {Wnd().GetControl(kUp), "folder up"},
        {Wnd().GetFindBox(), "find box"},
        {Wnd().GetLookInBox(), "look in"},
        {Wnd().GetControl(kFind), "Find"},
        {Wnd().GetControl(kClearFind), "Clear find"},
        {Wnd().GetControl(141), "Search in subfolders"},
        {&List(), "list"},
        {Wnd().GetPathBox(), "path box from the list"},
    };
    for (const auto& [window, name] : order)
        ASSERT_TRUE(tabTo(window, false)) << name;
    // Arriving from the list selects the path box's text.
    long from = 0;
    long to = 0;
    Wnd().GetPathBox()->GetSelection(&from, &to);
    EXPECT_EQ(to - from, Wnd().GetPathBox()->GetLastPosition());
    // Shift+Tab goes the other way: path box → forward → back → list.
    ASSERT_TRUE(tabTo(forward, true));
    ASSERT_TRUE(tabTo(back, true));
    ASSERT_TRUE(tabTo(&List(), true)) << "Shift+Tab from back goes round to the list";

    // Left on back or forward goes back, Right goes forward.
    forward->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == forward; }));
    // The page is still at beta after the Click(kBack) above, so Right with the focus on forward
    // goes on to gamma.
    sim.Char(WXK_RIGHT);
    ASSERT_TRUE(RunUntil([&] { return m_glue.GetFileExplorer().GetFolder() == Folder("gamma"); }));
    ASSERT_TRUE(WaitForListing());
    // Forward is disabled at the end of the history: Left from back.
    back->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == back; }));
    sim.Char(WXK_LEFT);
    ASSERT_TRUE(RunUntil([&] { return m_glue.GetFileExplorer().GetFolder() == Folder("beta"); }));
    ASSERT_TRUE(WaitForListing());
    EXPECT_EQ(PathBox(), Folder("beta"));
}

// After the glue is detached with Attach(nullptr), the settings are expected to hold the widths of
// all 14 columns, column 4 at the 321 set here.
TEST_F(ExplorerParent, ColumnWidthsGoToTheSettingsWhenTheWindowGoes) {
    List().SetColumnWidth(4, 321);
    m_glue.Attach(nullptr);
    ASSERT_EQ(m_settings.m_ExplorerColumnWidths.size(), 14u);
    EXPECT_EQ(m_settings.m_ExplorerColumnWidths[4], 321);
}

// The page's window alone, over a host that lists nothing.
class NoHost : public LExplorerParentHost {
public:
    void ShowExplorerFolder(const std::u16string&, bool) override {}
    void OnExplorerFolderVisited(const std::u16string&) override {}
    const WSFileStorage* GetExplorerStorage() const override { return nullptr; }
    bool IsExplorerListing() const override { return false; }
    void StopExplorerListing() override {}
    void RefillExplorerList() override {}
    void OpenExplorerSelection() override {}
};

// Built on GuiTest instead of AppWindowTest, so no main window or glue is involved.
class ExplorerColumns : public GuiTest {};

// Widths 60..73 fit the 14 columns and are applied. A set of three widths does not fit, so column
// 0 is not given 100. In both cases the window writes back 14 widths when it is destroyed,
// replacing the three-entry set.
TEST_F(ExplorerColumns, StoredWidthsAreRestoredWhenTheyFitTheColumns) {
    std::vector<std::int32_t> widths;
    for (int column = 0; column < 14; ++column)
        widths.push_back(60 + column);
    struct Case {
        const char* name;
        std::vector<std::int32_t> widths;
        bool applied;
    };
    const Case cases[] = {
        {"fitting", widths, true},
        {"another set of columns", {100, 200, 300}, false},
    };
    for (const Case& c : cases) {
        LAppSettingsData settings;
        settings.m_ExplorerColumnWidths = c.widths;
        NoHost host;
        // The frame owns the page window as a wx child, so destroying the frame also destroys the
        // page window.
        auto* frame = new wxFrame(nullptr, wxID_ANY, "columns", wxPoint(20, 20), wxSize(900, 400));
        auto* wnd = new LQuorvinFileExplorerParentWnd(frame, wxID_ANY, settings, host);
        LQuorvinFileExplorerList& list = *wnd->GetList();
        if (c.applied) {
            for (int column = 0; column < 14; ++column)
                EXPECT_EQ(list.GetColumnWidth(column), 60 + column) << c.name;
            // The font changes, the stored widths stay.
            wnd->SetListFont(wxFont(wxFontInfo(14)));
            EXPECT_EQ(list.GetColumnWidth(4), 64) << c.name;
        } else {
            EXPECT_NE(list.GetColumnWidth(0), c.widths[0]) << c.name;
        }
        list.SetColumnWidth(2, 222);
        // wxWindow::Destroy on a top-level window is deferred, so the test waits until the frame
        // has left wxTopLevelWindows before reading the written-back widths.
        frame->Destroy();
        const bool gone = RunUntil([&] { return !wxTopLevelWindows.Find(frame); });
        ASSERT_TRUE(gone) << c.name;
        // Destroyed with the frame, the window wrote its widths back.
        ASSERT_EQ(settings.m_ExplorerColumnWidths.size(), 14u) << c.name;
        EXPECT_EQ(settings.m_ExplorerColumnWidths[2], 222) << c.name;
    }
}

} // namespace
