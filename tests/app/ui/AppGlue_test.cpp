// The application's glue on a real main window: every menu and toolbar row of the command table
// has a handler, the document events follow what the editor does, and a page that registers its
// own page commands receives the checks, Reload, "Open current path", the enabling state and the
// Results pane (as the File Explorer and the Large File Viewer will).
#include <gtest/gtest.h>

#include <wx/stc/stc.h>

#include <string>
#include <vector>

#include "app/core/AppCommands.h"
#include "app/core/DocumentCommands.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/LAppGlue.h"
#include "app/ui/WxUiHooks.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/settings/LEditorFont.h"
#include "engine/settings/LFileExtensionList.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "tests/support/FakeUiHooks.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;

// Writes each event with the document's file name.
struct EventLog : LDocumentEventsListener {
    // Each entry is the event's name, a space, then the document's file name, or "none" when no
    // document came with it.
    std::vector<std::string> events;
    void Note(const std::string& what, const LDocumentInterface* document) {
        std::string name = "none";
        if (document) {
            const std::u16string path = document->GetPath();
            // find_last_of gives npos when the path has no '/', and npos + 1 wraps to 0, so the
            // whole path is kept; "/tmp/x/a.xml" gives "a.xml".
            name = qv::U8(path.substr(path.find_last_of(u'/') + 1));
        }
        events.push_back(what + " " + name);
    }
    void OnActiveDocumentChanged(LDocumentInterface* document) override { Note("active", document); }
    void OnDocumentFileChanged(LDocumentInterface& document) override { Note("file", &document); }
    void OnDocumentSaved(LDocumentInterface& document) override { Note("saved", &document); }
    void OnDocumentClosed(LDocumentInterface& document) override { Note("closed", &document); }
    void OnResultsChanged(LDocumentInterface& document) override { Note("results", &document); }
    void OnMainTabChanged(LMainTabPage page) override {
        // The page is written as its enum's number; the tests below expect 3 for the Editor page
        // and 1 for Reports.
        events.push_back("tab " + std::to_string(static_cast<int>(page)));
    }
};

// A page's commands as the File Explorer's glue will give them: each call noted.
struct RecordingPage : LPageCommands {
    std::vector<std::string> calls;
    void RunCheck(LCheckKind kind) override {
        calls.push_back("check " + std::to_string(static_cast<int>(kind)));
    }
    // Records no call: it only reports one selected file, and that state is what enables the JSON
    // check in the page test.
    void FillCommandState(LDocumentCommandState& state) override {
        state.selectedCount = 1;
        state.selectionHasFile = true;
    }
    void ShowResults(bool focusFiles, bool goToFirst) override {
        calls.push_back(std::string("results") + (focusFiles ? " focus" : "") + (goToFirst ? " first" : ""));
    }
    void Reload() override { calls.push_back("reload"); }
    void OpenCurrentPath() override { calls.push_back("open path"); }
};

class AppGlue : public GuiTest {
protected:
    void SetUp() override {
        // With the checks on open turned off, opening a document adds no results event, so the
        // only "results" in the log comes from the explicit check command.
        m_settings.m_CheckXMLWellFormedOnOpen = false;
        m_settings.m_CheckJSONWellFormedOnOpen = false;
        m_frame = new CMainFrame(nullptr);
        m_glue.GetReports().CreateWindows(*m_frame);
        m_glue.Attach(m_frame);
        m_frame->Show();
        // Commands are sent only once the frame is on screen.
        ASSERT_TRUE(RunUntil([&] { return m_frame->IsShownOnScreen(); }));
    }
    void TearDown() override {
        // The glue is detached before the GUI teardown, and the hooks are restored last because
        // m_hooks still reads m_frame.
        m_glue.Attach(nullptr);
        GuiTest::TearDown();
        qv::SetUiHooks(m_previousHooks);
    }
    // Pumping after the command lets queued handlers and events run before the caller checks the
    // log or the calls.
    void Command(int id) {
        SendMenuCommand(*m_frame, ToWxId(id));
        Pump();
    }

    qv::test::TempDir m_dir;
    qv::RegistryStore m_store{(m_dir / "user.reg").string()};
    LAppSettingsData m_settings;
    LFileExtensionList m_extensions;
    LColorTable m_colors;
    LEditorFont m_font;
    // Members are initialised in declaration order, so the settings, lists, colours, font and
    // store above already exist when the glue is built from them.
    LAppGlue m_glue{LAppGlueContext{m_settings, m_extensions, m_colors, m_font, nullptr, m_store}};
    WxUiHooks m_hooks{[this] { return m_frame; }};
    // Installs the window's hooks while the fixture is constructed and keeps the previous ones for
    // TearDown to put back.
    qv::UiHooks* m_previousHooks = qv::SetUiHooks(&m_hooks);
    CMainFrame* m_frame = nullptr;
};

TEST_F(AppGlue, EveryMenuAndToolbarRowHasAHandler) {
    int rows = 0;
    for (const LCommandInfo& info : GetCommandTable()) {
        // Rows with neither a menu nor a toolbar entry need no handler and are not counted.
        if (info.menu == LMenu::None && info.toolbar == LToolbar::None)
            continue;
        ++rows;
        EXPECT_TRUE(m_frame->IsCommandBound(info.id))
            << qv::U8(info.text) << " (" << info.id << ") is unbound";
    }
    // The lower bound keeps the loop from passing on a table with no rows.
    EXPECT_GT(rows, 30);
    EXPECT_FALSE(m_frame->IsCommandBound(cmd::kFileOpenSelected)); // no row, no handler yet
}

TEST_F(AppGlue, DocumentEventsFollowOpeningCheckingSavingAndClosing) {
    EventLog log;
    LDocumentEvents::Subscription subscription = m_glue.GetEvents().Subscribe(log);
    // The <b> element is never closed, so the well-formed check gives results for this file.
    qv::test::WriteFileBytes(m_dir / "a.xml", "<a>\n<b></a>\n");
    LQuorvinDocument* document = m_glue.GetDocuments().OpenDocument(qv::test::U16Path(m_dir / "a.xml"));
    ASSERT_NE(document, nullptr);
    Pump();
    EXPECT_EQ(log.events, (std::vector<std::string>{"file a.xml", "tab 3", "active a.xml"}));

    log.events.clear();
    Command(cmd::kCheckXMLWellFormed);
    EXPECT_EQ(log.events, std::vector<std::string>{"results a.xml"});

    log.events.clear();
    // The text becomes well-formed before the save, which then logs a file event followed by the
    // saved event.
    document->GetTextView().GetComponent()->SetText("<a/>\n");
    Command(cmd::kFileSave);
    EXPECT_EQ(log.events, (std::vector<std::string>{"file a.xml", "saved a.xml"}));
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "a.xml"), "<a/>\n");

    log.events.clear();
    m_frame->SelectPage(LMainTabPage::Reports);
    Pump();
    m_frame->SelectPage(LMainTabPage::Editor);
    Command(cmd::kFileClose);
    // Leaving for Reports and coming back to the Editor logs both tab changes before the close.
    EXPECT_EQ(log.events, (std::vector<std::string>{"tab 1", "tab 3", "closed a.xml"}));
    EXPECT_TRUE(m_glue.GetDocuments().GetEditor()->GetDocuments().empty());

    // Gone with its subscription.
    subscription.Reset();
    log.events.clear();
    // A tab change would be logged if the listener were still subscribed.
    m_frame->SelectPage(LMainTabPage::Reports);
    Pump();
    EXPECT_TRUE(log.events.empty());
}

TEST_F(AppGlue, APageWithItsOwnCommandsGetsTheChecksReloadPathStateAndResults) {
    RecordingPage explorer;
    m_glue.GetPageCommands().Register(LMainTabPage::FileExplorer, &explorer);
    m_frame->SelectPage(LMainTabPage::Reports);
    Pump();
    // Coming back to the registered page calls ShowResults with neither flag, which is recorded as
    // plain "results".
    m_frame->SelectPage(LMainTabPage::FileExplorer);
    Pump();
    EXPECT_EQ(explorer.calls, std::vector<std::string>{"results"}); // the pane follows the page
    explorer.calls.clear();
    // The four checks reach RunCheck in this order as kinds 0 to 3, then Reload and "Open current
    // path" are recorded.
    for (int id : {cmd::kValidate, cmd::kCheckXMLWellFormed, cmd::kCheckJSONWellFormed,
                   cmd::kValidateJSONSchema, cmd::kFileReload, cmd::kOpenCurrentPath})
        Command(id);
    EXPECT_EQ(explorer.calls,
              (std::vector<std::string>{"check 0", "check 1", "check 2", "check 3", "reload", "open path"}));
    // The enabling rules read the page's own state: one file selected.
    EXPECT_TRUE(CommandEnabled(*m_frame, ToWxId(cmd::kCheckJSONWellFormed)));
    // The document commands' state is the one the page filled in, one selected file.
    EXPECT_EQ(m_glue.GetDocuments().GetCommandState().selectedCount, 1);

    // Taken away, the page is back to the empty answer: nothing selected, nothing recorded.
    m_glue.GetPageCommands().Unregister(LMainTabPage::FileExplorer, &explorer);
    explorer.calls.clear();
    Command(cmd::kValidate);
    Command(cmd::kFileReload);
    EXPECT_TRUE(explorer.calls.empty());
    EXPECT_FALSE(CommandEnabled(*m_frame, ToWxId(cmd::kCheckJSONWellFormed)));
}

} // namespace
