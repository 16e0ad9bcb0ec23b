// The File Explorer page's commands on the main window: Validate of several files stores each
// file's results on its row and ends in the report dialog, the selected file's results show in
// the Results pane, Cancel in "Running" stops a long run, and a tool with shown output runs on
// the selection.
#include <filesystem>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/menu.h>

#include "app/core/ExplorerCommandIds.h"
#include "app/core/LBackgroundJobs.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/LAppGlue.h"
#include "app/ui/LNotificationHub.h"
#include "app/ui/SmallDialogs.h"
#include "app/ui/WxUiHooks.h"
#include "engine/results/LValidateResults.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/settings/LEditorFont.h"
#include "engine/settings/LFileExtensionList.h"
#include "explorer/core/ExternalTools.h"
#include "explorer/core/WSFileRecord.h"
#include "explorer/ui/LQuorvinFileExplorerList.h"
#include "platform/RegistryStore.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;

class AppExplorerPage : public GuiTest {
protected:
    void SetUp() override {
        std::filesystem::create_directory(m_dir / "shown");
        qv::test::WriteFileBytes(m_dir / "shown" / "a.xml", "<a/>\n");
        qv::test::WriteFileBytes(m_dir / "shown" / "b.xml", "<b>\n<c></b>\n");
        for (int i = 0; i < 40; ++i)
            qv::test::WriteFileBytes(m_dir / "shown" / ("m" + std::to_string(i) + ".xml"), "<m/>\n");
        m_settings.m_ExplorerLastFolder = qv::test::U16Path(m_dir / "shown");
        CTool tool;
        tool.m_Title = u"Names";
        tool.m_Command = u"/bin/echo";
        tool.m_Arguments = u"tool saw $(AllSelectedPaths)";
        tool.m_ShowOutput = true;
        m_tools.m_list.push_back(tool);
        m_frame = new CMainFrame(nullptr);
        m_frame->SetSize(30, 30, 1200, 700);
        m_glue.Attach(m_frame);
        m_frame->Show();
        m_frame->SelectPage(LMainTabPage::FileExplorer);
        ASSERT_TRUE(RunUntil([&] { return m_frame->IsShownOnScreen(); }));
        ASSERT_TRUE(RunUntil([&] {
            auto& e = m_glue.GetFileExplorer();
            return !e.IsListing() && e.GetStorage() && !e.IsReading();
        }));
    }
    void TearDown() override {
        m_glue.Attach(nullptr);
        GuiTest::TearDown();
    }
    LQuorvinFileExplorerList* List() { return m_glue.GetFileExplorer().GetList(); }
    long RowOf(const std::string& name) {
        for (long row = 0; row < List()->GetItemCount(); ++row)
            if (List()->GetItemText(row).utf8_str() == name)
                return row;
        return -1;
    }
    void Select(std::initializer_list<const char*> names) {
        for (long row = 0; row < List()->GetItemCount(); ++row)
            List()->SetItemState(row, 0, wxLIST_STATE_SELECTED);
        for (const char* name : names)
            List()->SetItemState(RowOf(name), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        Pump(50ms);
    }
    const LValidateResults* ResultsOf(const char* name) {
        const WSFileRecord* record = List()->GetRowRecord(RowOf(name));
        return record ? record->GetValidateResults() : nullptr;
    }

    qv::test::TempDir m_dir;
    qv::RegistryStore m_store{(m_dir / "user.reg").string()};
    LAppSettingsData m_settings;
    LFileExtensionList m_extensions;
    LColorTable m_colors;
    LEditorFont m_font;
    LNotificationHub m_hub;
    LBackgroundJobs m_jobs;
    CToolsCollection m_tools;
    LAppGlue m_glue{LAppGlueContext{m_settings, m_extensions, m_colors, m_font, nullptr, m_store, nullptr,
                                    nullptr, &m_hub, &m_jobs, nullptr, &m_tools}};
    WxUiHooks m_hooks{[this] { return m_frame; }};
    qv::UiHooks* m_previousHooks = qv::SetUiHooks(&m_hooks);
    CMainFrame* m_frame = nullptr;
};

TEST_F(AppExplorerPage, WellFormedCheckOfSeveralFilesEndsInTheReport) {
    Select({"a.xml", "b.xml"});
    EXPECT_TRUE(CommandEnabled(*m_frame, ToWxId(cmd::kCheckXMLWellFormed)));
    ExpectDialog(wxID_OK);
    SendMenuCommand(*m_frame, ToWxId(cmd::kCheckXMLWellFormed));
    ASSERT_FALSE(SeenDialogs().empty());
    EXPECT_EQ(SeenDialogs().back().title, u"XML well-formed results");
    ASSERT_TRUE(ResultsOf("a.xml"));
    ASSERT_TRUE(ResultsOf("b.xml"));
    EXPECT_TRUE(ResultsOf("a.xml")->m_wellFormed);
    EXPECT_FALSE(ResultsOf("b.xml")->m_wellFormed);
    // One file selected: its results in the Results pane.
    Select({"b.xml"});
    m_glue.GetExplorerPage().ShowResults(false, false);
    Pump(100ms);
    SaveScreenshot("results");
}

TEST_F(AppExplorerPage, CancelInRunningStopsTheRun) {
    // Every file: the run's first entry is a file, checked before Cancel is seen.
    for (long row = 0; row < List()->GetItemCount(); ++row)
        List()->SetItemState(row, List()->GetItemText(row) == ".." ? 0 : wxLIST_STATE_SELECTED,
                             wxLIST_STATE_SELECTED);
    Pump(50ms);
    // Cancel as soon as the run has begun: the run stops after the file in hand.
    LCancelTaskDlg* running = m_glue.GetExplorerPage().GetRunningDialog();
    ASSERT_NE(running, nullptr);
    bool pressed = false;
    running->Bind(wxEVT_SHOW, [&](wxShowEvent& event) {
        event.Skip();
        if (event.IsShown() && !pressed) {
            pressed = true;
            running->CallAfter([running] {
                wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
                running->ProcessWindowEvent(cancel);
            });
        }
    });
    ExpectDialog(wxID_OK); // what was checked so far is reported
    SendMenuCommand(*m_frame, ToWxId(cmd::kCheckXMLWellFormed));
    EXPECT_TRUE(pressed);
    int checked = 0;
    for (long row = 0; row < List()->GetItemCount(); ++row)
        if (const WSFileRecord* record = List()->GetRowRecord(row); record && record->GetValidateResults())
            ++checked;
    EXPECT_GE(checked, 1);
    EXPECT_LT(checked, 42);
    EXPECT_FALSE(running->IsShown());
}

TEST_F(AppExplorerPage, AToolWithShownOutputRunsOnTheSelection) {
    Select({"a.xml", "b.xml"});
    EXPECT_TRUE(CommandEnabled(*m_frame, ToWxId(cmd::kFirstToolMenuCommand)));
    ExpectDialog(wxID_OK);
    SendMenuCommand(*m_frame, ToWxId(cmd::kFirstToolMenuCommand));
    ASSERT_FALSE(SeenDialogs().empty());
    EXPECT_EQ(SeenDialogs().back().title, u"Output");
}

TEST_F(AppExplorerPage, TheListsContextMenuHoldsTheFileCommandsAndTheTools) {
    std::unique_ptr<wxMenu> menu(m_glue.GetExplorerPage().BuildListContextMenu());
    std::vector<std::pair<int, std::string>> rows;
    for (const wxMenuItem* item : menu->GetMenuItems())
        rows.emplace_back(item->IsSeparator() ? 0 : FromWxId(item->GetId()),
                          std::string(item->GetItemLabelText().utf8_str()));
    const std::vector<std::pair<int, std::string>> expected = {
        {cmd::kFileOpenSelected, "Open"},
        {0, ""},
        {cmd::kValidate, "Validate"},
        {cmd::kCheckXMLWellFormed, "Check if XML well-formed"},
        {cmd::kCheckJSONWellFormed, "Check if JSON well-formed"},
        {0, ""},
        {cmd::kFindInvalid, "Find invalid XML..."},
        {0, ""},
        {cmd::kExplorerSelectAll, "Select all"},
        {cmd::kExplorerInvertSelection, "Invert selection"},
        {0, ""},
        {cmd::kFileReload, "Reload"},
        {0, ""},
    };
    ASSERT_EQ(rows.size(), expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rows[i].first, expected[i].first) << i;
        if (expected[i].first != 0)
            EXPECT_EQ(rows[i].second, expected[i].second) << i;
    }
    const wxMenuItem* tools = menu->FindItemByPosition(expected.size());
    EXPECT_EQ(tools->GetItemLabelText(), "Run with Tool...");
    ASSERT_NE(tools->GetSubMenu(), nullptr);
    ASSERT_EQ(tools->GetSubMenu()->GetMenuItemCount(), 1u);
    EXPECT_EQ(FromWxId(tools->GetSubMenu()->FindItemByPosition(0)->GetId()), cmd::kFirstToolMenuCommand);
    EXPECT_EQ(tools->GetSubMenu()->FindItemByPosition(0)->GetItemLabelText(), "Names");

    // A command chosen in the menu goes from the list up to the main window's handler.
    Select({"a.xml"});
    wxCommandEvent selectAll(wxEVT_MENU, ToWxId(cmd::kExplorerSelectAll));
    selectAll.SetEventObject(List());
    List()->GetEventHandler()->ProcessEvent(selectAll);
    EXPECT_EQ(List()->GetSelectedItemCount(), List()->GetItemCount());
}

} // namespace
