// The File Explorer page's glue on the main window: the last folder listed through the jobs and
// the notification hub, each XML file's facts filled in by the reader, a file changed by
// another program shown within a second, a rename brought in at once, a stale listing's
// results dropped, and the jobs in the application's background jobs until they end.
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/statusbr.h>

#include "app/ui/CMainFrame.h"
#include "app/ui/LAppGlue.h"
#include "editor/core/LFileAssociation.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinQuickAssocPane.h"
#include "editor/ui/LQuorvinReportsParentWnd.h"
#include "engine/results/LValidateResults.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/settings/LEditorFont.h"
#include "engine/settings/LFileExtensionList.h"
#include "explorer/core/LExplorerListModel.h"
#include "explorer/ui/LQuorvinFileExplorerList.h"
#include "explorer/ui/LQuorvinFileExplorerParentWnd.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "tests/app/ui/AppWindowFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;

class AppFileExplorer : public AppWindowTest {
protected:
    AppFileExplorer() : AppWindowTest({.backgroundJobs = true}) {}
    void SetUp() override {
        std::filesystem::create_directory(m_dir / "shown");
        qv::test::WriteFileBytes(m_dir / "shown" / "order.xml",
                                 "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                                 "<o:order xmlns:o=\"urn:orders\" "
                                 "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                 "xsi:schemaLocation=\"urn:orders order.xsd\"/>");
        qv::test::WriteFileBytes(m_dir / "shown" / "notes.txt", "text");
        m_settings.m_ExplorerLastFolder = Folder();
        ASSERT_TRUE(ShowMainWindow({.position = {30, 30}, .size = {1200, 700}}));
    }
    void TearDown() override {
        DetachWindow();
        EXPECT_EQ(m_jobs.GetCount(), 0u) << "the jobs were stopped with the window";
        AppWindowTest::TearDown();
    }

    std::u16string Folder() const { return qv::test::U16Path(m_dir / "shown"); }
    LAppFileExplorer& Explorer() { return m_glue.GetFileExplorer(); }
    LQuorvinFileExplorerList* List() { return Explorer().GetList(); }
    long RowOf(const std::string& name) {
        for (long row = 0; row < List()->GetItemCount(); ++row)
            if (List()->GetItemText(row).utf8_str() == name)
                return row;
        return -1;
    }
    std::string Cell(const std::string& name, int column) {
        const long row = RowOf(name);
        return row < 0 ? "<no row>" : std::string(List()->GetItemText(row, column).utf8_str());
    }
    bool Listed() { return !Explorer().IsListing() && Explorer().GetStorage(); }
};

// The start draws no window it does not show: with a document opened, the File Explorer page
// (its tab naming the folder all the same), the Reports page and the Quick Associations pane
// (behind the find pane) get their windows once the main window has been drawn, the explorer
// lists its folder then, and the pane shows the document's associations.
class StartWindows : public AppWindowTest {
protected:
    StartWindows() : AppWindowTest({.database = true, .backgroundJobs = true}) {}
};

TEST_F(StartWindows, TheHiddenPagesAndPaneComeAfterTheFirstPaint) {
    const std::filesystem::path dir = m_dir / "start";
    std::filesystem::create_directories(dir / "data");
    ASSERT_TRUE(m_database.OpenDatabase(qv::test::U16Path(dir / "data") + u"/"));
    m_settings.m_CheckXMLWellFormedOnOpen = false;
    m_settings.m_ExplorerLastFolder = qv::test::U16Path(dir);
    qv::test::WriteFileBytes(dir / "books.xml", "<books/>");
    const auto made = [&] {
        return std::vector<bool>{
            dynamic_cast<LQuorvinFileExplorerParentWnd*>(m_frame->GetPage(LMainTabPage::FileExplorer)) !=
                nullptr,
            dynamic_cast<LQuorvinReportsParentWnd*>(m_frame->GetPage(LMainTabPage::Reports)) != nullptr,
            dynamic_cast<LQuorvinQuickAssocPane*>(m_frame->GetPaneWindow(LPane::QuickAssoc)) != nullptr};
    };
    const auto explorerTab = [&] {
        return m_frame->GetMainTabs()->GetPageText(static_cast<size_t>(LMainTabPage::FileExplorer));
    };
    std::vector<bool> atShow;
    wxString tabAtShow;
    LFileAssociation association;
    association.m_stylesheetPath = qv::test::U16Path(dir / "books.xsl");
    ASSERT_TRUE(ShowMainWindow({.size = {1100, 800}, .reportWindows = true, .beforeShow = [&] {
                                    LQuorvinDocument* document =
                                        m_glue.GetOpener().OpenDocument(qv::test::U16Path(dir / "books.xml"));
                                    ASSERT_NE(document, nullptr);
                                    document->SetAssociations(association);
                                    atShow = made();
                                    tabAtShow = explorerTab();
                                }}));
    EXPECT_EQ(atShow, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(m_frame->GetSelectedPage(), LMainTabPage::Editor);
    ASSERT_TRUE(RunUntil([&] { return made() == std::vector<bool>{true, true, true}; }));
    EXPECT_EQ(m_glue.GetQuickAssoc().GetPane(), m_frame->GetPaneWindow(LPane::QuickAssoc));
    EXPECT_EQ(m_glue.GetQuickAssoc().GetPane()->GetAssociations(), association);
    EXPECT_EQ(m_glue.GetReports().GetReportsTab(), m_frame->GetPage(LMainTabPage::Reports));
    ASSERT_TRUE(WaitForExplorer());
    EXPECT_EQ(m_glue.GetFileExplorer().GetFolder(), qv::test::U16Path(dir));
    EXPECT_EQ(m_glue.GetFileExplorer().GetList()->GetItemCount(), 3); // "..", "books.xml", "data"
    EXPECT_EQ(explorerTab(), tabAtShow);
    EXPECT_TRUE(tabAtShow.Contains("start")) << tabAtShow;
    m_frame->ShowPane(LPane::QuickAssoc, true);
    Pump(50ms);
    SaveScreenshot("made-after-the-paint");
    m_frame->SelectPage(LMainTabPage::FileExplorer);
    Pump(50ms);
    SaveScreenshot("explorer-page");
}

TEST_F(AppFileExplorer, TheLastFolderIsListedAndEachXMLFileGetsItsFacts) {
    ASSERT_NE(List(), nullptr);
    // The page holds the tab window, the list inside it.
    EXPECT_EQ(m_frame->GetPage(LMainTabPage::FileExplorer), Explorer().GetParentWnd());
    EXPECT_EQ(List()->GetParent(), Explorer().GetParentWnd());
    EXPECT_EQ(Explorer().GetInitialFolder(), Folder());
    ASSERT_TRUE(RunUntil([&] { return Listed(); }));
    EXPECT_EQ(List()->GetItemCount(), 3); // the parent entry and two files
    EXPECT_EQ(List()->GetItemText(0), "..");
    // The reader fills the XML columns of the XML file.
    ASSERT_TRUE(RunUntil([&] { return !Explorer().IsReading() && Cell("order.xml", 4) == "ISO-8859-1"; }));
    EXPECT_EQ(Cell("order.xml", 5), "urn:orders order.xsd");
    EXPECT_EQ(Cell("order.xml", 8),
              "xmlns:o=\"urn:orders\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"");
    EXPECT_EQ(Cell("notes.txt", 4), "");
    EXPECT_EQ(m_jobs.GetCount(), 0u) << "ended jobs leave the background jobs";
    EXPECT_EQ(Explorer().GetWatchedFolders(), std::vector<std::u16string>{Folder()});
    m_frame->SelectPage(LMainTabPage::FileExplorer);
    Pump(200ms);
    SaveScreenshot("page");
}

TEST_F(AppFileExplorer, FilesChangedByAnotherProgramShowWithoutAReload) {
    ASSERT_TRUE(RunUntil([&] { return Listed() && !Explorer().IsReading(); }));
    // Saved the way editors do: a temporary file renamed into place.
    qv::test::WriteFileBytes(m_dir / "shown" / ".new.tmp", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><n/>");
    std::filesystem::rename(m_dir / "shown" / ".new.tmp", m_dir / "shown" / "new.xml");
    std::filesystem::remove(m_dir / "shown" / "notes.txt");
    ASSERT_TRUE(RunUntil([&] { return RowOf("new.xml") >= 0 && RowOf("notes.txt") < 0; }));
    EXPECT_EQ(List()->GetItemCount(), 3);
    // Its facts follow from a new reader run.
    EXPECT_TRUE(RunUntil([&] { return Cell("new.xml", 4) == "UTF-8"; }));
}

// The watcher also follows the active document's folder: another program's save there asks
// about the document while the Editor page is shown.
TEST_F(AppFileExplorer, TheActiveDocumentsFolderIsWatchedAndItsChangeAskedAbout) {
    m_settings.m_CheckXMLWellFormedOnOpen = false;
    ASSERT_TRUE(RunUntil([&] { return Listed() && !Explorer().IsReading(); }));
    std::filesystem::create_directory(m_dir / "docs");
    qv::test::WriteFileBytes(m_dir / "docs" / "d.xml", "<d/>\n");
    const std::u16string path = qv::test::U16Path(m_dir / "docs" / "d.xml");
    LQuorvinDocument* document = m_glue.GetOpener().OpenDocument(path);
    ASSERT_NE(document, nullptr);
    m_frame->SelectPage(LMainTabPage::Editor);
    EXPECT_EQ(Explorer().GetWatchedFolders(),
              (std::vector<std::u16string>{Folder(), qv::test::U16Path(m_dir / "docs")}));
    Pump(100ms);
    std::this_thread::sleep_for(20ms); // a later modification time than the one the document read
    ExpectDialog(wxID_NO);
    qv::test::WriteFileBytes(m_dir / "docs" / "d.xml", "<outside/>\n");
    ASSERT_TRUE(RunUntil([&] { return !SeenDialogs().empty(); }));
    EXPECT_EQ(SeenDialogs()[0].message,
              path + u"\n\nThe document has been modified outside of the editor.\nReload active document?");
}

TEST_F(AppFileExplorer, ARenamedRowShowsItsNewNameAtOnce) {
    ASSERT_TRUE(RunUntil([&] { return Listed(); }));
    EXPECT_TRUE(List()->RenameRow(RowOf("notes.txt"), u"renamed.txt"));
    // Listed again at once (on a worker), not half a second later through the watcher.
    EXPECT_TRUE(Explorer().IsUpdating());
    ASSERT_TRUE(RunUntil([&] { return !Explorer().IsUpdating(); }, 20s));
    EXPECT_GE(RowOf("renamed.txt"), 0);
    EXPECT_LT(RowOf("notes.txt"), 0);
}

TEST_F(AppFileExplorer, AnotherFolderChosenWhileOneIsListedDropsTheFirstOnesResults) {
    std::filesystem::create_directory(m_dir / "other");
    qv::test::WriteFileBytes(m_dir / "other" / "only.json", "{}");
    Explorer().ShowFolder(qv::test::U16Path(m_dir / "other"));
    Explorer().ShowFolder(qv::test::U16Path(m_dir / "other"));
    ASSERT_TRUE(RunUntil([&] { return Listed() && !Explorer().IsReading(); }));
    Pump(200ms); // the stale jobs' notifications arrive and are dropped
    EXPECT_EQ(List()->GetItemCount(), 2);
    EXPECT_GE(RowOf("only.json"), 0);
    EXPECT_EQ(m_settings.m_ExplorerLastFolder, qv::test::U16Path(m_dir / "other"));
    EXPECT_TRUE(RunUntil([&] { return m_jobs.GetCount() == 0; }));
    // A folder that is gone: the listing ends with its message, no rows.
    Explorer().ShowFolder(qv::test::U16Path(m_dir / "gone"));
    ASSERT_TRUE(RunUntil([&] { return Listed(); }));
    EXPECT_EQ(List()->GetItemCount(), 0);
    EXPECT_EQ(m_settings.m_ExplorerLastFolder, qv::test::U16Path(m_dir / "other"));
}

// Field 0's texts as they are set, in order.
class RecordingStatusBar : public wxStatusBar {
public:
    explicit RecordingStatusBar(wxWindow* parent) : wxStatusBar(parent) { SetFieldsCount(3); }
    std::vector<std::string> texts;

protected:
    void DoUpdateStatusText(int field) override {
        if (field == 0)
            texts.push_back(GetStatusText(0).utf8_string());
        wxStatusBar::DoUpdateStatusText(field);
    }
};

// A listing begins as the explorer's always did: "Clearing current file explorer list..." while
// the rows go, then the idle text; "Stop listing" is offered while it runs.
TEST_F(AppFileExplorer, AListingClearsTheRowsWithItsStatusTextsAndOffersStop) {
    ASSERT_TRUE(RunUntil([&] { return Listed() && !Explorer().IsReading(); }));
    wxButton* stop = Explorer().GetParentWnd()->GetStopListingButton();
    EXPECT_FALSE(stop->IsEnabled());
    wxStatusBar* own = m_frame->GetStatusBar();
    auto* recording = new RecordingStatusBar(m_frame);
    m_frame->SetStatusBar(recording);
    Explorer().ShowFolder(Folder());
    m_frame->SetStatusBar(own);
    const std::vector<std::string> texts = recording->texts;
    recording->Destroy();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Clearing current file explorer list...");
    EXPECT_EQ(texts[1], "Ready");
    EXPECT_TRUE(Explorer().IsListing());
    EXPECT_TRUE(stop->IsEnabled());
    wxCommandEvent click(wxEVT_BUTTON, stop->GetId());
    click.SetEventObject(stop);
    stop->ProcessWindowEvent(click);
    EXPECT_FALSE(stop->IsEnabled());
    ASSERT_TRUE(RunUntil([&] { return Listed(); }));
    EXPECT_FALSE(stop->IsEnabled());
    m_frame->SelectPage(LMainTabPage::FileExplorer);
    Pump(200ms);
    SaveScreenshot("stop-listing");
}

// A change in the folder is listed again on a worker, not on the GUI thread; a file whose
// check had passed and that changed loses that verdict and is checked again on a worker, as it
// was checked (well-formed), giving its new verdict.
TEST_F(AppFileExplorer, AChangedFolderIsListedOnAWorkerAndAChangedFileCheckedAgain) {
    ASSERT_TRUE(RunUntil([&] { return Listed() && !Explorer().IsReading(); }));
    WSFileRecord* order = Explorer().GetStorage()->FindRecord(Folder() + u"/order.xml");
    ASSERT_NE(order, nullptr);
    auto passed = std::make_unique<LValidateResults>();
    passed->m_path = order->GetPath();
    passed->m_kind = LResultsKind::WellFormed;
    passed->m_done = passed->m_wellFormed = true;
    order->SetValidateResults(std::move(passed));
    const std::uint64_t id = order->GetId();
    qv::test::WriteFileBytes(m_dir / "shown" / "order.xml", "<o:order xmlns:o=\"urn:orders\">broken");
    qv::test::WriteFileBytes(m_dir / "shown" / "added.xml", "<added/>");

    Explorer().OnFolderChanged();
    EXPECT_TRUE(Explorer().IsUpdating()) << "the folder is listed on a worker";
    EXPECT_LT(RowOf("added.xml"), 0) << "nothing merged before the worker's listing came back";
    ASSERT_TRUE(RunUntil([&] { return RowOf("added.xml") >= 0 && !Explorer().IsUpdating(); }, 20s));
    ASSERT_TRUE(RunUntil([&] { return !Explorer().IsRechecking(); }, 60s));
    order = Explorer().GetStorage()->FindRecordById(id);
    ASSERT_NE(order, nullptr) << "the same record";
    const LValidateResults* results = order->GetValidateResults();
    ASSERT_NE(results, nullptr) << "checked again";
    EXPECT_TRUE(results->IsWellFormedCheck());
    EXPECT_FALSE(results->m_wellFormed);
    EXPECT_GT(results->GetCount(), 0u);
    EXPECT_EQ(ValidImage(results), explorer_image::kNotWellFormed);
}

} // namespace
