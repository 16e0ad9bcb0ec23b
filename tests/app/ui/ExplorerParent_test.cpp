// The File Explorer page's window on the main window: the path box, back, forward and up over
// the folder history, Find over the listed rows, the folder suggestions under the path box
// (the focus stays in the box), and a double click on a folder row.
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/core/LBackgroundJobs.h"
#include "app/core/LQuorvinDB.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/LAppGlue.h"
#include "app/ui/LNotificationHub.h"
#include "app/ui/WxUiHooks.h"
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
#include "tests/support/TestSupport.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;

class ExplorerParent : public GuiTest {
protected:
    void SetUp() override {
        for (const char* name : {"alpha", "beta", "gamma", "delta", "alpha/inner"})
            std::filesystem::create_directories(m_dir / "root" / name);
        qv::test::WriteFileBytes(m_dir / "root" / "alpha" / "a.xml", "<a/>\n");
        qv::test::WriteFileBytes(m_dir / "root" / "alpha" / "b.json", "{}\n");
        qv::test::WriteFileBytes(m_dir / "root" / "alpha" / "c.xml", "<c/>\n");
        qv::test::WriteFileBytes(m_dir / "root" / "alpha" / "inner" / "d.xml", "<d/>\n");
        ASSERT_TRUE(m_db.OpenDatabase(qv::test::U16Path(m_dir.path()) + u"/"));
        m_db.AddFolderPath(Folder("gamma"));
        m_db.AddFolderPath(Folder("delta"));
        m_settings.m_ExplorerLastFolder = Folder("alpha");
        m_frame = new CMainFrame(nullptr);
        m_frame->SetSize(30, 30, 1200, 600);
        m_glue.Attach(m_frame);
        m_frame->Show();
        m_frame->SelectPage(LMainTabPage::FileExplorer);
        ASSERT_TRUE(RunUntil([&] { return m_frame->IsShownOnScreen(); }));
        ASSERT_TRUE(WaitForListing());
    }
    void TearDown() override {
        m_glue.Attach(nullptr);
        GuiTest::TearDown();
    }
    std::u16string Folder(const std::string& name) { return qv::test::U16Path(m_dir / "root" / name); }
    LQuorvinFileExplorerParentWnd& Wnd() { return *m_glue.GetFileExplorer().GetParentWnd(); }
    LQuorvinFileExplorerList& List() { return *Wnd().GetList(); }
    bool WaitForListing() {
        return RunUntil([&] {
            auto& e = m_glue.GetFileExplorer();
            return !e.IsListing() && e.GetStorage() && !e.IsReading();
        });
    }
    std::u16string PathBox() {
        return qv::Utf8ToUtf16(std::string(Wnd().GetPathBox()->GetValue().utf8_str()));
    }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (long row = 0; row < List().GetItemCount(); ++row)
            rows.emplace_back(List().GetItemText(row).utf8_str());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    bool Enabled(int id) { return Wnd().GetControl(id)->IsEnabled(); }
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

    qv::test::TempDir m_dir;
    qv::RegistryStore m_store{(m_dir / "user.reg").string()};
    LAppSettingsData m_settings;
    LFileExtensionList m_extensions;
    LColorTable m_colors;
    LEditorFont m_font;
    LQuorvinDB m_db;
    LNotificationHub m_hub;
    LBackgroundJobs m_jobs;
    CToolsCollection m_tools;
    LAppGlue m_glue{LAppGlueContext{m_settings, m_extensions, m_colors, m_font, &m_db, m_store, nullptr,
                                    nullptr, &m_hub, &m_jobs, nullptr, &m_tools}};
    WxUiHooks m_hooks{[this] { return m_frame; }};
    qv::UiHooks* m_previousHooks = qv::SetUiHooks(&m_hooks);
    CMainFrame* m_frame = nullptr;
};

constexpr int kBack = 293;
constexpr int kForward = 294;
constexpr int kUp = 232;
constexpr int kFind = 146;
constexpr int kClearFind = 147;

TEST_F(ExplorerParent, BackForwardAndUpFollowTheHistory) {
    // The last folder reopened at start, alone in the history.
    EXPECT_EQ(PathBox(), Folder("alpha"));
    EXPECT_EQ(m_glue.GetFileExplorer().GetFolder(), Folder("alpha"));
    EXPECT_FALSE(Enabled(kBack));
    EXPECT_FALSE(Enabled(kForward));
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

    Click(kUp);
    EXPECT_EQ(PathBox(), qv::test::U16Path(m_dir / "root"));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"..", "alpha", "beta", "delta", "gamma"}));
    EXPECT_EQ(m_settings.m_ExplorerFolderHistory.back(), qv::test::U16Path(m_dir / "root"));
    EXPECT_TRUE(Enabled(kBack));
    // Each visit counted in the folder database.
    std::int32_t count = 0;
    ASSERT_TRUE(m_db.FindFolderPath(Folder("gamma"), count));
    EXPECT_EQ(count, 1 + 2);
    Pump(100ms);
    SaveScreenshot("root");
}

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

TEST_F(ExplorerParent, TypedTextSuggestsStoredFoldersAndKeepsTheFocus) {
    wxTextCtrl* box = Wnd().GetPathBox();
    LSuggestionsBoxFolderPaths* suggestions = Wnd().GetSuggestions();
    box->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == box; }));
    wxUIActionSimulator sim;
    box->SelectAll();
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
    sim.Char(WXK_BACK);
    sim.Char('g');
    ASSERT_TRUE(RunUntil([&] { return suggestions->IsShown(); }));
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

} // namespace
