// The File Explorer page's commands on the main window: Validate of several files stores each
// file's results on its row and ends in the report dialog, the selected file's results show in
// the Results pane and follows the list's selection, Cancel in "Running" stops a long run, a tool
// with shown output runs on the selection from the menu and from its button under the list, a
// folder change during a run waits for its end, the hover tip over the Valid column, and
// "Selected folder and subfolders" saves the tree.
#include <filesystem>

#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include "app/core/BatchLaunch.h"
#include "app/core/ConversionCommands.h"
#include "app/core/DirectoryStructure.h"
#include "app/core/EngineCommands.h"
#include "app/core/ExplorerCommandIds.h"
#include "app/core/SchemaTools.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/LAppDocumentCommands.h"
#include "app/ui/LAppFileExplorer.h"
#include "app/ui/LAppGlue.h"
#include "app/ui/LAppReports.h"
#include "app/ui/SmallDialogs.h"
#include "app/ui/WxUiHooks.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinResultsPane.h"
#include "editor/ui/LReportCtrl.h"
#include "engine/results/LValidateResult.h"
#include "engine/results/LValidateResults.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/settings/LEditorFont.h"
#include "engine/settings/LFileExtensionList.h"
#include "explorer/core/ExternalTools.h"
#include "explorer/core/WSFileRecord.h"
#include "explorer/ui/CXInfoTip.h"
#include "explorer/ui/LQuorvinFileExplorerList.h"
#include "explorer/ui/LQuorvinFileExplorerParentWnd.h"
#include "grid/core/CommandIds.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "tests/app/ui/AppWindowFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;
using cmd::kFirstToolButton;
using cmd::kLastToolButton;

// The page starts with a.xml (well-formed) and b.xml (the c element is closed by </b>, so it is
// not well-formed). It also has 40 more files and a tree two folders deep. The fixture's one tool
// echoes the selected paths and shows its output.
class AppExplorerPage : public AppWindowTest {
protected:
    AppExplorerPage() : AppWindowTest({.backgroundJobs = true, .tools = true}) {}
    void SetUp() override {
        std::filesystem::create_directory(m_dir / "shown");
        qv::test::WriteFileBytes(m_dir / "shown" / "a.xml", "<a/>\n");
        qv::test::WriteFileBytes(m_dir / "shown" / "b.xml", "<b>\n<c></b>\n");
        // a.xml, b.xml and these 40 make 42 files. That gives the Cancel test a run long enough to
        // stop partway, and 42 is its upper bound.
        for (int i = 0; i < 40; ++i)
            qv::test::WriteFileBytes(m_dir / "shown" / ("m" + std::to_string(i) + ".xml"), "<m/>\n");
        std::filesystem::create_directories(m_dir / "shown" / "tree" / "deeper");
        qv::test::WriteFileBytes(m_dir / "shown" / "tree" / "t1.xml", "<t/>\n");
        // A space and an ampersand in a nested name let the tree test check the escaping and the
        // nesting.
        qv::test::WriteFileBytes(m_dir / "shown" / "tree" / "deeper" / "t2 & co.xml", "<t/>\n");
        m_settings.m_ExplorerLastFolder = qv::test::U16Path(m_dir / "shown");
        CTool tool;
        tool.m_Title = u"Names";
        tool.m_Command = u"/bin/echo";
        // The tool shows its output, so running it ends in the "Output" dialog that the tool tests
        // expect.
        tool.m_Arguments = u"tool saw $(AllSelectedPaths)";
        tool.m_ShowOutput = true;
        m_tools.m_list.push_back(tool);
        ASSERT_TRUE(ShowMainWindow({.position = {30, 30},
                                    .size = {1200, 700},
                                    .reportWindows = true,
                                    .page = LMainTabPage::FileExplorer}));
        // The tests expect the folder to be listed before they start.
        ASSERT_TRUE(WaitForExplorer());
    }
    LQuorvinFileExplorerList* List() { return m_glue.GetFileExplorer().GetList(); }
    // Returns -1 when no row has that name; the tests use this to check that a file is absent.
    long RowOf(const std::string& name) {
        for (long row = 0; row < List()->GetItemCount(); ++row)
            if (List()->GetItemText(row).utf8_str() == name)
                return row;
        return -1;
    }
    // Clears every row's selection first, so only the named rows remain selected. The pump lets
    // the selection events reach the Results pane.
    void Select(std::initializer_list<const char*> names) {
        for (long row = 0; row < List()->GetItemCount(); ++row)
            List()->SetItemState(row, 0, wxLIST_STATE_SELECTED);
        for (const char* name : names)
            List()->SetItemState(RowOf(name), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        Pump(50ms);
    }
    LQuorvinFileExplorerParentWnd& Wnd() { return *m_glue.GetFileExplorer().GetParentWnd(); }
    const LValidateResults* PaneResults() { return m_glue.GetReports().GetResultsPane()->GetResults(); }
    std::u16string PathOf(const char* name) { return qv::test::U16Path(m_dir / "shown" / name); }
    // Well-formed check of a.xml and b.xml: results on both rows.
    void CheckTwoFiles() {
        Select({"a.xml", "b.xml"});
        ExpectDialog(wxID_OK);
        SendMenuCommand(*m_frame, ToWxId(cmd::kCheckXMLWellFormed));
        ASSERT_TRUE(ResultsOf("a.xml") && ResultsOf("b.xml"));
    }
    // Null when the row has no record, or when the file has not been checked.
    const LValidateResults* ResultsOf(const char* name) {
        const WSFileRecord* record = List()->GetRowRecord(RowOf(name));
        return record ? record->GetValidateResults() : nullptr;
    }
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
    // Shows the selected row's results in the Results pane before the screenshot.
    m_glue.GetReports().ShowPageResults(m_glue.GetExplorerPage().GetShownResults());
    Pump(100ms);
    SaveScreenshot("results");
}

// F7 on a JSON row checks its syntax, as F10 does: a valid file passes, a broken one says why.
TEST_F(AppExplorerPage, WellFormedCheckOfJSONRowsChecksThemAsJSON) {
    // The broken file closes the array with }. The list is reloaded so that both new files become
    // rows.
    qv::test::WriteFileBytes(m_dir / "shown" / "data.json", "{\"a\": [1, 2]}\n");
    qv::test::WriteFileBytes(m_dir / "shown" / "broken.json", "{\"a\": [1, 2}\n");
    m_glue.GetExplorerPage().Reload();
    ASSERT_TRUE(WaitForExplorer());
    ASSERT_GE(RowOf("broken.json"), 0);
    Select({"a.xml", "data.json", "broken.json"});
    ExpectDialog(wxID_OK);
    SendMenuCommand(*m_frame, ToWxId(cmd::kCheckXMLWellFormed));
    ASSERT_TRUE(ResultsOf("data.json") && ResultsOf("broken.json") && ResultsOf("a.xml"));
    EXPECT_TRUE(ResultsOf("a.xml")->m_wellFormed);
    EXPECT_TRUE(ResultsOf("data.json")->m_wellFormed);
    // A valid JSON file is well-formed and carries no messages at all.
    EXPECT_EQ(ResultsOf("data.json")->GetCount(), 0u);
    EXPECT_FALSE(ResultsOf("broken.json")->m_wellFormed);
    ASSERT_GT(ResultsOf("broken.json")->GetCount(), 0u);
    // The message on the broken file must not mention XML, which shows it was checked as JSON.
    EXPECT_EQ(ResultsOf("broken.json")->GetResult(0)->m_description.find(u"XML"), std::u16string::npos)
        << qv::U8(ResultsOf("broken.json")->GetResult(0)->m_description);
    Select({"data.json"});
    m_glue.GetReports().ShowPageResults(m_glue.GetExplorerPage().GetShownResults());
    Pump(100ms);
    SaveScreenshot("json-row-well-formed");
}

// Ctrl+A in the list selects every row (the Edit menu's Select all takes the key first).
TEST_F(AppExplorerPage, CtrlAInTheListSelectsEveryRow) {
    Select({"a.xml"});
    // Simulated keys go to the active window, so the frame must be active first, and the focus
    // must be inside the list.
    ASSERT_TRUE(WaitUntilActive(*m_frame));
    List()->SetFocus();
    ASSERT_TRUE(RunUntil([&] { return List()->IsDescendant(wxWindow::FindFocus()); }));
    wxUIActionSimulator input;
    input.Char('a', wxMOD_CONTROL);
    Pump();
    EXPECT_EQ(List()->GetSelectedItemCount(), List()->GetItemCount());
    SaveScreenshot("all-selected");
}

TEST_F(AppExplorerPage, OneCheckedFileShowsItsResultsInFront) {
    // The group that holds the Results pane. The precondition is that some other pane of that
    // group is in front.
    const auto* group = wxDynamicCast(m_frame->GetPaneParent(LPane::Results), wxAuiNotebook);
    ASSERT_NE(group, nullptr);
    wxWindow* results = m_frame->GetPaneWindow(LPane::Results);
    ASSERT_NE(group->GetCurrentPage(), results); // another pane of the group in front
    Select({"b.xml"});
    // Only one file is checked, so its results go to the Results pane, which comes to the front.
    SendMenuCommand(*m_frame, ToWxId(cmd::kCheckXMLWellFormed));
    ASSERT_TRUE(ResultsOf("b.xml"));
    ASSERT_TRUE(PaneResults());
    EXPECT_FALSE(PaneResults()->m_wellFormed);
    EXPECT_EQ(group->GetCurrentPage(), results);
    Pump(100ms);
    SaveScreenshot("in-front");
}

TEST_F(AppExplorerPage, CancelInRunningStopsTheRun) {
    // Every file: the run's first entry is a file, checked before Cancel is seen.
    for (long row = 0; row < List()->GetItemCount(); ++row)
        List()->SetItemState(row, List()->GetRowRecord(row)->IsFile() ? wxLIST_STATE_SELECTED : 0,
                             wxLIST_STATE_SELECTED);
    Pump(50ms);
    // Cancel as soon as the run has begun: the run stops after the file in hand.
    LCancelTaskDlg* running = m_glue.GetExplorerPage().GetRunningDialog();
    ASSERT_NE(running, nullptr);
    bool pressed = false;
    running->Bind(wxEVT_SHOW, [&](wxShowEvent& event) {
        event.Skip();
        // pressed makes sure a second showing does not post a second Cancel. CallAfter handles the
        // Cancel inside the dialog's own loop, once it is on screen.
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
    // At least one file, but fewer than all 42, shows that the run stopped in the middle.
    EXPECT_GE(checked, 1);
    EXPECT_LT(checked, 42);
    EXPECT_FALSE(running->IsShown());
}

TEST_F(AppExplorerPage, AFolderChangeDuringARunWaitsForItsEnd) {
    Select({"a.xml"});
    const std::uint64_t selectedId = List()->GetRowRecord(RowOf("a.xml"))->GetId();
    {
        // The scope marks a run as in progress on the page. Within it, the files change: late.xml
        // appears and m0.xml is removed.
        LPumpedRunGuard::Scope run(m_glue.GetExplorerPage().GetRunGuard());
        qv::test::WriteFileBytes(m_dir / "shown" / "late.xml", "<late/>\n");
        std::filesystem::remove(m_dir / "shown" / "m0.xml");
        // The watcher's notice and a direct one: neither touches the rows the run works on.
        Pump(1500ms);
        m_glue.GetFileExplorer().OnFolderChanged();
        EXPECT_EQ(RowOf("late.xml"), -1);
        EXPECT_GE(RowOf("m0.xml"), 0);
        const long row = RowOf("a.xml");
        ASSERT_GE(row, 0);
        // The row keeps the same record, so the run's row was not replaced.
        EXPECT_EQ(List()->GetRowRecord(row)->GetId(), selectedId);
    }
    // At the run's end the folder is listed again once.
    ASSERT_TRUE(RunUntil([&] { return !m_glue.GetFileExplorer().IsUpdating(); }, 20s));
    // After the scope ends, the folder is listed again and shows both changes.
    EXPECT_GE(RowOf("late.xml"), 0);
    EXPECT_EQ(RowOf("m0.xml"), -1);
}

TEST_F(AppExplorerPage, AToolWithShownOutputRunsOnTheSelection) {
    Select({"a.xml", "b.xml"});
    // The first tool's menu command runs the fixture's one tool on the selection.
    EXPECT_TRUE(CommandEnabled(*m_frame, ToWxId(cmd::kFirstToolMenuCommand)));
    ExpectDialog(wxID_OK);
    SendMenuCommand(*m_frame, ToWxId(cmd::kFirstToolMenuCommand));
    ASSERT_FALSE(SeenDialogs().empty());
    EXPECT_EQ(SeenDialogs().back().title, u"Output");
}

// Both the list's context menu and the rows after its fixed entries are checked: the directory
// structure submenu and "Run with Tool...".
TEST_F(AppExplorerPage, TheListsContextMenuHoldsTheFileCommandsAndTheTools) {
    std::unique_ptr<wxMenu> menu(m_glue.GetExplorerPage().BuildListContextMenu());
    std::vector<std::pair<int, std::string>> rows;
    for (const wxMenuItem* item : menu->GetMenuItems())
        rows.emplace_back(item->IsSeparator() ? 0 : FromWxId(item->GetId()),
                          std::string(item->GetItemLabelText().utf8_str()));
    const std::vector<std::pair<int, std::string>> expected = {
        {cmd::kFileOpenSelected, "Open"},
        {cmd::kOpenInLargeFileViewer, "Open in Large File Viewer"},
        {0, ""},
        {cmd::kValidate, "Validate"},
        {cmd::kCheckXMLWellFormed, "Check if XML well-formed"},
        {cmd::kCheckJSONWellFormed, "Check if JSON well-formed"},
        {cmd::kValidateWithSchema, "Validate against a specific Schema..."},
        {cmd::kValidateW3CSchema, "Validate W3C Schema"},
        {cmd::kSchematron, "Validate with Schematron"},
        {cmd::kGetSchematronStylesheet, "Get Schematron validation stylesheet"},
        {cmd::kGetSchematronPreprocessed, "Get Schematron schema after pre-processing"},
        {0, ""},
        {cmd::kTransformXSL, "Transform XSL..."},
        {0, ""},
        {cmd::kConvertXMLToJSON, "Convert XML to JSON"},
        {cmd::kConvertJSONToXML, "Convert JSON to XML"},
        {cmd::kConvertCSV, "Convert CSV file..."},
        {0, ""},
        {cmd::kFindInvalid, "Find invalid XML..."},
        {0, ""},
        {cmd::kGenerateSchemaDoc, "Generate Schema documentation"},
        {cmd::kAddToSchemaCatalog, "Add to Schema catalog for validation"},
        {cmd::kConfigureBatch, "Configure and run batch task..."},
        {0, ""},
        {cmd::kExplorerSelectAll, "Select all"},
        {cmd::kExplorerInvertSelection, "Invert selection"},
        {0, ""},
        {cmd::kExplorerCopy, "Copy"},
        {cmd::kExplorerDelete, "Delete"},
        {cmd::kExplorerNewFolder, "New folder"},
        {cmd::kCopyPathToClipboard, "Copy path to Clipboard"},
        {0, ""},
        {cmd::kFileReload, "Reload"},
        {0, ""},
    };
    // After the fixed rows come two items with submenus: first the directory structure submenu,
    // then the tools submenu.
    ASSERT_EQ(rows.size(), expected.size() + 2);
    const wxMenuItem* directory = menu->FindItemByPosition(expected.size());
    EXPECT_EQ(directory->GetItemLabelText(), "Create XML directory structure");
    ASSERT_NE(directory->GetSubMenu(), nullptr);
    std::vector<int> directoryIds;
    for (const wxMenuItem* item : directory->GetSubMenu()->GetMenuItems())
        directoryIds.push_back(FromWxId(item->GetId()));
    EXPECT_EQ(directoryIds, (std::vector<int>{cmd::kDirectoryStructureFolder, cmd::kDirectoryStructureList,
                                              cmd::kDirectoryStructureSelection}));
    // Separators are compared by id only (0); their labels are not compared.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(rows[i].first, expected[i].first) << i;
        if (expected[i].first != 0) {
            EXPECT_EQ(rows[i].second, expected[i].second) << i;
        }
    }
    const wxMenuItem* tools = menu->FindItemByPosition(expected.size() + 1);
    EXPECT_EQ(tools->GetItemLabelText(), "Run with Tool...");
    ASSERT_NE(tools->GetSubMenu(), nullptr);
    ASSERT_EQ(tools->GetSubMenu()->GetMenuItemCount(), 1u);
    EXPECT_EQ(FromWxId(tools->GetSubMenu()->FindItemByPosition(0)->GetId()), cmd::kFirstToolMenuCommand);
    EXPECT_EQ(tools->GetSubMenu()->FindItemByPosition(0)->GetItemLabelText(), "Names");

    // A command chosen in the menu goes from the list up to the main window's handler.
    Select({"a.xml"});
    // The event is sent to the list as if chosen there. Its effect, every row selected, shows that
    // the frame's handler received it.
    wxCommandEvent selectAll(wxEVT_MENU, ToWxId(cmd::kExplorerSelectAll));
    selectAll.SetEventObject(List());
    List()->GetEventHandler()->ProcessEvent(selectAll);
    EXPECT_EQ(List()->GetSelectedItemCount(), List()->GetItemCount());
}

TEST_F(AppExplorerPage, ToolButtonsUnderTheListRunTheirTools) {
    // The one tool of the fixture has a button with its title as the tip.
    ASSERT_EQ(Wnd().GetToolButtonCount(), 1u);
    wxWindow* button = Wnd().GetControl(kFirstToolButton);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetToolTipText(), "Names");
    EXPECT_TRUE(button->IsShownOnScreen());
    Select({"a.xml", "b.xml"});
    ExpectDialog(wxID_OK);
    wxCommandEvent click(wxEVT_BUTTON, kFirstToolButton);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    ASSERT_FALSE(SeenDialogs().empty());
    EXPECT_EQ(SeenDialogs().back().title, u"Output");

    // Tools not shown as buttons get none; past the 38 ids that run a tool the buttons are disabled.
    // A button shows its tool's icon.
    wxImage red(16, 16);
    red.SetRGB(wxRect(0, 0, 16, 16), 255, 0, 0);
    const std::filesystem::path iconFile = m_dir / "tool.png";
    ASSERT_TRUE(red.SaveFile(wxString::FromUTF8(iconFile.string()), wxBITMAP_TYPE_PNG));
    CToolsCollection many;
    CTool hidden;
    hidden.m_ShowAsBtn = false;
    // The tool at index 0 is hidden, so tool T0, at index 1, takes the first button and the icon.
    // That leaves 40 buttons.
    many.m_list.push_back(hidden);
    for (int i = 0; i < 40; ++i) {
        CTool tool;
        tool.m_Title = u"T" + qv::Utf8ToUtf16(std::to_string(i));
        tool.m_Command = u"/bin/true";
        many.m_list.push_back(tool);
    }
    many.m_list[1].m_IconFile = qv::test::U16Path(iconFile);
    Wnd().CreateToolButtons(many);
    ASSERT_EQ(Wnd().GetToolButtonCount(), 40u);
    EXPECT_EQ(Wnd().GetControl(kFirstToolButton)->GetToolTipText(), "T0");
    const wxImage shown =
        static_cast<wxBitmapButton*>(Wnd().GetControl(kFirstToolButton))->GetBitmapLabel().ConvertToImage();
    ASSERT_TRUE(shown.IsOk());
    EXPECT_EQ(shown.GetRed(8, 8), 255);
    EXPECT_EQ(shown.GetGreen(8, 8), 0);
    // The ids from kFirstToolButton to kLastToolButton cover 38 tools, T0 to T37. The buttons for
    // T38 and T39 exist but are disabled.
    EXPECT_TRUE(Wnd().GetControl(kLastToolButton)->IsEnabled());
    EXPECT_EQ(Wnd().GetControl(kLastToolButton)->GetToolTipText(), "T37");
    EXPECT_FALSE(Wnd().GetControl(kLastToolButton + 1)->IsEnabled());
    EXPECT_FALSE(Wnd().GetControl(kLastToolButton + 2)->IsEnabled());
    Pump(100ms);
    SaveScreenshot("buttons");
    // An empty collection removes every button, together with its control.
    Wnd().CreateToolButtons(CToolsCollection());
    EXPECT_EQ(Wnd().GetToolButtonCount(), 0u);
    EXPECT_EQ(Wnd().GetControl(kFirstToolButton), nullptr);
}

TEST_F(AppExplorerPage, TheResultsPaneFollowsTheSelection) {
    CheckTwoFiles();
    Select({"b.xml"});
    ASSERT_NE(PaneResults(), nullptr);
    // With one row selected, the pane shows that file's results.
    EXPECT_EQ(PaneResults()->m_path, PathOf("b.xml"));
    // A second selected row clears the pane; back to one shows that one's results.
    List()->SetItemState(RowOf("a.xml"), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    Pump(20ms);
    EXPECT_EQ(PaneResults(), nullptr);
    // Both rows are cleared first, so selecting a.xml again leaves it as the only selected row.
    List()->SetItemState(RowOf("b.xml"), 0, wxLIST_STATE_SELECTED);
    List()->SetItemState(RowOf("a.xml"), 0, wxLIST_STATE_SELECTED);
    List()->SetItemState(RowOf("a.xml"), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    Pump(20ms);
    ASSERT_NE(PaneResults(), nullptr);
    EXPECT_EQ(PaneResults()->m_path, PathOf("a.xml"));
    // On another page the list's selection does not reach the pane.
    m_frame->SelectPage(LMainTabPage::Editor);
    Pump(20ms);
    const LValidateResults* before = PaneResults();
    Select({"b.xml"});
    EXPECT_EQ(PaneResults(), before);
    m_frame->SelectPage(LMainTabPage::FileExplorer);

    // A double click on a message opens the file at it.
    Select({"b.xml"});
    ASSERT_NE(PaneResults(), nullptr);
    LReportCtrlValidatorWnd* report = m_glue.GetReports().GetResultsPane()->GetReportWindow();
    ASSERT_NE(report->GetParentInterface(), nullptr);
    long messageRow = -1;
    // The first row whose item data is not negative is the one treated as a message. Its item data
    // is passed to the double-click handler.
    for (long row = 0; row < report->GetMessagesList()->GetItemCount() && messageRow < 0; ++row)
        if (report->GetMessagesList()->GetItemData(row) >= 0)
            messageRow = row;
    ASSERT_GE(messageRow, 0);
    report->GetParentInterface()->OnMessageDoubleClicked(static_cast<int>(messageRow),
                                                         report->GetMessagesList()->GetItemData(messageRow));
    Pump(50ms);
    LQuorvinDocument* document = m_glue.GetEditor().GetActiveDocument();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetPath(), PathOf("b.xml"));
    // The double click opens b.xml and switches to the Editor page.
    EXPECT_EQ(m_frame->GetSelectedPage(), LMainTabPage::Editor);
}

TEST_F(AppExplorerPage, HoveringOverTheValidIconShowsTheMessages) {
    CheckTwoFiles();
    Select({});
    const long row = RowOf("b.xml");
    wxRect cell;
    // Column 1 is the Valid column. The point is the centre of its cell in the b.xml row.
    ASSERT_TRUE(List()->GetSubItemRect(row, 1, cell));
    const wxPoint screen = List()->ClientToScreen(wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2));
    // The point is on the row as the list sees it.
    int flags = 0;
    // The list's client point converted to screen coordinates must hit the same row in the rows
    // window. Otherwise the simulated mouse would land elsewhere.
    EXPECT_EQ(List()->HitTest(List()->GetRowsWindow()->ScreenToClient(screen), flags), row);
    CXInfoTip* tip = Wnd().GetValidityTip();
    wxUIActionSimulator sim;
    // Moving in from 20 pixels to the left produces a motion event onto the cell.
    sim.MouseMove(screen - wxPoint(20, 0));
    sim.MouseMove(screen);
    ASSERT_TRUE(RunUntil([&] { return tip->IsShown(); }));
    // b.xml is not well-formed, so its messages, with their line numbers, are in the tip.
    EXPECT_TRUE(tip->GetText().Contains("Line ")) << tip->GetText();
    EXPECT_FALSE(Wnd().GetSignatureTip()->IsShown());
    Pump(100ms);
    SaveScreenshot("tip");
    // The mouse moves on: the tip goes.
    sim.MouseMove(screen + wxPoint(0, 60));
    EXPECT_TRUE(RunUntil([&] { return !tip->IsShown(); }));
}

// Answers the save dialog with a fixed path.
class SaveTo : public WxUiHooks {
public:
    SaveTo(std::function<wxWindow*()> parent, std::u16string target)
        : WxUiHooks(std::move(parent)), m_target(std::move(target)) {}
    // Answers every save dialog with the fixed path, and counts how often it was asked.
    bool ShowSaveFileDialog(const qv::FileDialogRequest&, std::u16string& path) override {
        path = m_target;
        ++m_asked;
        return true;
    }
    int m_asked = 0;

private:
    std::u16string m_target;
};

// The command is enabled only when a folder row is selected. It writes the tree to the chosen file
// as XML.
TEST_F(AppExplorerPage, SelectedFolderAndSubfoldersSavesTheTreeWhenListed) {
    const std::filesystem::path target = m_dir / "tree.xml";
    SaveTo hooks([this] { return m_frame; }, qv::test::U16Path(target));
    // The previous hooks are put back at the end of the test.
    qv::UiHooks* previous = qv::SetUiHooks(&hooks);
    Select({"a.xml"});
    EXPECT_FALSE(CommandEnabled(*m_frame, ToWxId(cmd::kDirectoryStructureFolder)));
    Select({"tree"});
    ASSERT_TRUE(CommandEnabled(*m_frame, ToWxId(cmd::kDirectoryStructureFolder)));
    // Two answers are queued: one for the notice shown on first use, and one for the closing
    // message.
    ExpectDialog(wxID_OK); // the notice of the first use
    ExpectDialog(wxID_OK); // finished
    SendMenuCommand(*m_frame, ToWxId(cmd::kDirectoryStructureFolder));
    // The save dialog is asked exactly once for each run.
    EXPECT_TRUE(RunUntil([&] { return hooks.m_asked == 1; }));
    ASSERT_GE(SeenDialogs().size(), 2u);
    EXPECT_NE(SeenDialogs()[SeenDialogs().size() - 2].message.find(u"run in the background"),
              std::u16string::npos);
    EXPECT_EQ(SeenDialogs().back().message, u"Finished creating XML data from folder\n" + PathOf("tree"));
    const std::string xml = qv::test::ReadFileBytes(target);
    // The folder at the root, the entries below it by their names only, nested, escaped.
    EXPECT_NE(xml.find("t1.xml"), std::string::npos) << xml;
    EXPECT_NE(xml.find("t2 &amp; co.xml"), std::string::npos) << xml;
    EXPECT_LT(xml.find("deeper"), xml.find("t2 &amp; co.xml")) << xml;
    EXPECT_NE(xml.find("name=\"" + qv::Utf16ToUtf8(PathOf("tree")) + "\""), std::string::npos) << xml;
    EXPECT_EQ(xml.find("tree/t1.xml"), std::string::npos) << xml;

    // The notice comes only once.
    const std::size_t seen = SeenDialogs().size();
    // On the second run, only the closing message is expected: one new dialog.
    ExpectDialog(wxID_OK);
    SendMenuCommand(*m_frame, ToWxId(cmd::kDirectoryStructureFolder));
    EXPECT_TRUE(RunUntil([&] { return hooks.m_asked == 2; }));
    EXPECT_EQ(SeenDialogs().size(), seen + 1);
    qv::SetUiHooks(previous);
}

} // namespace
