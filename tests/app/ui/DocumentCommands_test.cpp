// The document commands on a real main window and editor: New, Open, modify, Save, Reload,
// Close, Close all with the save question answered, the recent files, the changed-on-disk prompt
// and the update handlers, driven by menu commands as a user gives them. And the application's
// glue: every menu and toolbar row of the command table has a handler, the document events follow
// what the editor does, and a page that registers its own page commands receives the checks,
// Reload, "Open current path", the enabling state and the Results pane (as the File Explorer and
// the Large File Viewer will).
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <sys/stat.h>
#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/aui/auibook.h>
#include <wx/menu.h>
#include <wx/stc/stc.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/core/AppCommands.h"
#include "app/core/DocumentCommands.h"
#include "app/core/ToolbarLayout.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/Clipboard.h"
#include "app/ui/CommandUi.h"
#include "app/ui/LAppGlue.h"
#include "app/ui/LCommandToolBar.h"
#include "app/ui/LModalDialogTracker.h"
#include "app/ui/LTabTipsHider.h"
#include "app/ui/WxText.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "editor/ui/LQuorvinView.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/settings/LEditorFont.h"
#include "engine/settings/LFileExtensionList.h"
#include "platform/FaultPoint.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "tests/app/ui/AppWindowFixture.h"
#include "tests/support/FakeUiHooks.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;
namespace fs = std::filesystem;

// Writes each event with the document's file name.
struct EventLog : LDocumentEventsListener {
    std::vector<std::string> events;
    std::vector<const LValidateResults*> published; // what each results event carried
    void Note(const std::string& what, const LDocumentInterface* document) {
        std::string name = "none";
        if (document) {
            const std::u16string path = document->GetPath();
            name = qv::U8(path.substr(path.find_last_of(u'/') + 1));
        }
        events.push_back(what + " " + name);
    }
    void OnActiveDocumentChanged(LDocumentInterface* document) override { Note("active", document); }
    void OnDocumentFileChanged(LDocumentInterface& document) override { Note("file", &document); }
    void OnDocumentSaved(LDocumentInterface& document) override { Note("saved", &document); }
    void OnDocumentClosed(LDocumentInterface& document) override { Note("closed", &document); }
    void OnResultsChanged(LDocumentInterface& document, const LResultsPublish& how) override {
        Note("results", &document);
        published.push_back(how.published.get());
    }
    void OnMainTabChanged(LMainTabPage page) override {
        events.push_back("tab " + std::to_string(static_cast<int>(page)));
    }
};

// A page's commands as the File Explorer's glue will give them: each call noted.
struct RecordingPage : LPageCommands {
    std::vector<std::string> calls;
    void RunCheck(LCheckKind kind) override {
        calls.push_back("check " + std::to_string(static_cast<int>(kind)));
    }
    void FillCommandState(LDocumentCommandState& state) override {
        state.selectedCount = 1;
        state.selectionHasFile = true;
    }
    LPageResults GetShownResults() override {
        calls.push_back("results");
        return {};
    }
    void Reload() override { calls.push_back("reload"); }
    void OpenCurrentPath() override { calls.push_back("open path"); }
};

class DocumentCommands : public AppWindowTest {
protected:
    void SetUp() override {
        m_settings.m_CheckXMLWellFormedOnOpen = false;
        m_settings.m_CheckJSONWellFormedOnOpen = false;
        ASSERT_TRUE(ShowMainWindow());
    }

    // The command as the menu gives it.
    void Command(int id) {
        SendMenuCommand(*m_frame, ToWxId(id));
        Pump();
    }
    bool Enabled(int id) { return CommandEnabled(*m_frame, ToWxId(id)); }
    LQuorvinDocument* Active() { return m_editor->GetActiveDocument(); }
    std::u16string Text(LQuorvinDocument* document) {
        std::u16string text;
        document->GetText(text);
        return text;
    }
    // The label of the document's tab.
    wxString TabLabel(LQuorvinDocument* document) {
        LEditorWndTabCtrl* group = nullptr;
        const int index = m_editor->FindDocumentTab(document, &group);
        return index < 0 ? wxString("<no tab>") : group->GetPageText(static_cast<size_t>(index));
    }
    wxStyledTextCtrl* Stc(LQuorvinDocument* document) {
        return dynamic_cast<wxStyledTextCtrl*>(
            wxWindow::FindWindowById(258, document->GetActiveView()->GetViewWindow()->GetParent()));
    }
    std::u16string Write(const std::string& name, const std::string& bytes) {
        qv::test::WriteFileBytes(m_dir / name, bytes);
        return qv::test::U16Path(m_dir / name);
    }
};

TEST_F(DocumentCommands, NewDocumentsFromTheTemplates) {
    Command(cmd::kFileNewJSON);
    LQuorvinDocument* json = Active();
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(m_frame->GetSelectedPage(), LMainTabPage::Editor);
    EXPECT_EQ(json->GetDisplayName(), u"untitled.json");
    // The json record asks for the grid: the template's empty object, which the grid has not
    // changed.
    EXPECT_EQ(json->GetViewKind(), LViewKind::Grid);
    EXPECT_EQ(Text(json), u"{\n\t\n}");
    Command(cmd::kFileNewJSONSchema);
    EXPECT_TRUE(Active()->GetAssociations().m_isJSONSchema);
    Command(cmd::kFileNewSchematron);
    EXPECT_EQ(Active()->GetDisplayName(), u"untitled.sch");
    EXPECT_EQ(Text(Active()).substr(0, 38), u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    Command(cmd::kFileNew);
    EXPECT_EQ(Active()->GetDisplayName(), u"untitled.xml");
    EXPECT_EQ(m_editor->GetDocuments().size(), 4u);
    SaveScreenshot("new-documents");
}

TEST_F(DocumentCommands, OpenModifySaveReloadAndClose) {
    const std::u16string path = Write("a.xml", "<a>\n  <b/>\n</a>\n");
    m_frame->SelectPage(LMainTabPage::Editor);
    EXPECT_FALSE(Enabled(cmd::kFileSave)); // no document
    {
        qv::test::FakeUiHooks dialogs; // the file dialog chooses the fixture
        dialogs.chosenPath = path;
        Command(cmd::kFileOpen);
        ASSERT_EQ(dialogs.dialogs.size(), 1u);
        EXPECT_EQ(dialogs.dialogs[0].request.title, u"Open file in editor");
        EXPECT_TRUE(dialogs.dialogs[0].request.fileMustExist);
    }
    LQuorvinDocument* document = Active();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetPath(), path);
    EXPECT_EQ(TabLabel(document), "a.xml");
    EXPECT_TRUE(Enabled(cmd::kFileSave));
    EXPECT_EQ(m_glue.GetDocumentCommands().GetRecentFiles().GetList().GetFiles().front(), path);

    // Typing marks the tab; Save writes the bytes and clears the mark.
    Stc(document)->SetFocus();
    Stc(document)->DocumentEnd();
    Stc(document)->AddText("<!-- x -->\n");
    Pump();
    EXPECT_EQ(TabLabel(document), "a.xml*");
    SaveScreenshot("modified");
    Command(cmd::kFileSave);
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "a.xml"), "<a>\n  <b/>\n</a>\n<!-- x -->\n");
    EXPECT_EQ(TabLabel(document), "a.xml");

    // Reload takes the file's new text.
    qv::test::WriteFileBytes(m_dir / "a.xml", "<changed/>\n");
    Command(cmd::kFileReload);
    EXPECT_EQ(Text(document), u"<changed/>\n");

    // Opening it again activates the same document.
    Command(cmd::kFileNewXML);
    EXPECT_EQ(m_glue.GetOpener().OpenDocument(path), document);
    EXPECT_EQ(Active(), document);

    Command(cmd::kFileClose);
    EXPECT_EQ(m_editor->FindDocumentByPath(path), nullptr);
    EXPECT_EQ(m_editor->GetDocuments().size(), 1u);
}

// Save asks before it writes over a read-only file: No leaves the file and the modified document
// as they were, Yes writes it and the file stays read-only; a writable file is saved unasked.
TEST_F(DocumentCommands, SaveAsksBeforeWritingOverAReadOnlyFile) {
    const std::u16string path = Write("locked.xml", "<a/>\n");
    ASSERT_EQ(chmod((m_dir / "locked.xml").c_str(), 0444), 0);
    LQuorvinDocument* document = m_glue.GetOpener().OpenDocument(path);
    ASSERT_NE(document, nullptr);
    const std::u16string question =
        u"The file\n" + path + u"\nis read-only.\n\nDo you want to save it anyway?";
    const auto mode = [&] {
        struct stat st {};
        EXPECT_EQ(stat((m_dir / "locked.xml").c_str(), &st), 0);
        return st.st_mode & 07777;
    };

    Stc(document)->DocumentEnd();
    Stc(document)->AddText("<!-- x -->\n");
    Pump();
    // The question shows (see the screenshot); No keeps everything.
    ExpectDialog(wxID_NONE);
    m_frame->CallAfter([] {
        // A native message dialog: mapped by GTK, not by wx.
        ASSERT_TRUE(
            RunUntil([] { return ShownDialog() && gtk_widget_get_mapped(ShownDialog()->GetHandle()); }));
        Pump(std::chrono::milliseconds(300));
        SaveScreenshot("read-only-save-question");
        gtk_dialog_response(GTK_DIALOG(ShownDialog()->GetHandle()), GTK_RESPONSE_NO);
    });
    Command(cmd::kFileSave);
    ASSERT_EQ(SeenDialogs().size(), 1u);
    EXPECT_EQ(SeenDialogs().back().message, question);
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "locked.xml"), "<a/>\n");
    EXPECT_EQ(TabLabel(document), "locked.xml*");
    EXPECT_TRUE(document->IsModified(false));

    ExpectDialog(wxID_YES);
    Command(cmd::kFileSave);
    ASSERT_EQ(SeenDialogs().size(), 2u);
    EXPECT_EQ(SeenDialogs().back().message, question);
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "locked.xml"), "<a/>\n<!-- x -->\n");
    EXPECT_EQ(TabLabel(document), "locked.xml");
    EXPECT_EQ(mode(), 0444u);

    // Writable again: saved without a word.
    ASSERT_EQ(chmod((m_dir / "locked.xml").c_str(), 0644), 0);
    Stc(document)->AddText("<!-- y -->\n");
    Pump();
    Command(cmd::kFileSave);
    EXPECT_EQ(SeenDialogs().size(), 2u);
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "locked.xml"), "<a/>\n<!-- x -->\n<!-- y -->\n");
}

// A save written in place (the file has a second name) that fails part way, as on a full disk,
// puts the file's old content back and says why; the file the program put back is what the
// document read, no other program's change: no offer to reload it (whose Yes would lose the
// typed text), and the next save asks nothing and writes the document.
TEST_F(DocumentCommands, AFailedInPlaceSaveThatPutTheFileBackIsNoOutsideChange) {
    const qv::test::ScopedEnv state("XDG_STATE_HOME", (m_dir / "state").string());
    const std::string old = "<a>" + std::string(200000, 'o') + "</a>\n";
    const std::u16string path = Write("linked.xml", old);
    ASSERT_EQ(link((m_dir / "linked.xml").c_str(), (m_dir / "second.xml").c_str()), 0);
    LQuorvinDocument* document = m_glue.GetOpener().OpenDocument(path);
    ASSERT_NE(document, nullptr);
    Stc(document)->DocumentEnd();
    Stc(document)->AddText("<!-- typed -->\n");
    Pump();
    qv::test::FakeUiHooks hooks;
    // Each file operation of the save in turn fails until one fails after the file was begun (a
    // failure the save goes around is undone).
    struct stat before {};
    ASSERT_EQ(stat((m_dir / "linked.xml").c_str(), &before), 0);
    bool putBack = false;
    for (long step = 1; step < 100 && !putBack; ++step) {
        qv::ArmFileOperationFailure(step);
        Command(cmd::kFileSave);
        qv::ArmFileOperationFailure(0);
        if (!document->IsModified(false)) {
            qv::test::WriteFileBytes(m_dir / "linked.xml", old);
            document->Reload();
            Stc(document)->DocumentEnd();
            Stc(document)->AddText("<!-- typed -->\n");
            Pump();
            ASSERT_EQ(stat((m_dir / "linked.xml").c_str(), &before), 0);
            continue;
        }
        const std::string now = qv::test::ReadFileBytes(m_dir / "linked.xml");
        ASSERT_TRUE(now == old) << "step " << step << ": " << now.size() << " bytes, "
                                << qv::U8(hooks.messages.empty() ? u"" : hooks.messages.back().text);
        struct stat after {};
        ASSERT_EQ(stat((m_dir / "linked.xml").c_str(), &after), 0);
        putBack =
            after.st_mtim.tv_sec != before.st_mtim.tv_sec || after.st_mtim.tv_nsec != before.st_mtim.tv_nsec;
    }
    ASSERT_TRUE(putBack) << "no failure came after the file was begun";
    ASSERT_FALSE(hooks.messages.empty());
    EXPECT_NE(hooks.messages.back().text.find(u"Error on writing file"), std::u16string::npos);
    EXPECT_TRUE(hooks.questions.empty());

    m_glue.GetChangedOnDisk().CheckDocumentChangedOnDisk(*document);
    Pump(std::chrono::milliseconds(100));
    EXPECT_TRUE(hooks.questions.empty()) << qv::U8(hooks.questions.front().text);
    Command(cmd::kFileSave);
    EXPECT_TRUE(hooks.questions.empty()) << qv::U8(hooks.questions.front().text);
    EXPECT_TRUE(qv::test::ReadFileBytes(m_dir / "second.xml") == old + "<!-- typed -->\n");
    EXPECT_FALSE(document->IsModified(false));
}

// A document with a line past the wrap limit (a minified one) says so as it opens, and the
// message stands while it is in front: the switch to it does not put the idle text over it.
TEST_F(DocumentCommands, ALongLineSaysWordWrapIsOffAsTheDocumentOpens) {
    const std::u16string path = Write("min.xml", "<a>" + std::string(100001, 'x') + "</a>\n");
    ASSERT_NE(m_glue.GetOpener().OpenDocument(path), nullptr);
    Pump(50ms);
    EXPECT_EQ(m_frame->GetStatusBar()->GetStatusText(0),
              "Word wrap is off: a line is longer than 100,000 bytes.");
    SaveScreenshot("long-line-opened");
}

TEST_F(DocumentCommands, CloseAllAsksAboutTheModifiedDocument) {
    const std::u16string a = Write("a.xml", "<a/>\n");
    const std::u16string b = Write("b.json", "{}\n");
    LQuorvinDocument* first = m_glue.GetOpener().OpenDocument(a);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(m_glue.GetOpener().OpenDocument(b), nullptr);
    Stc(first)->AppendText("<!-- -->");
    Pump();
    // Cancel keeps everything open.
    ExpectDialog(wxID_CANCEL);
    Command(cmd::kFileCloseAll);
    EXPECT_EQ(m_editor->GetDocuments().size(), 2u);
    ASSERT_FALSE(SeenDialogs().empty());
    EXPECT_EQ(SeenDialogs().back().message, u"The document is modified.\nSave changes?");
    // No closes them all without writing.
    ExpectDialog(wxID_NO);
    Command(cmd::kFileCloseAll);
    EXPECT_TRUE(m_editor->GetDocuments().empty());
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "a.xml"), "<a/>\n");
    m_frame->SelectPage(LMainTabPage::Editor);
    EXPECT_FALSE(Enabled(cmd::kFileCloseAll));
}

TEST_F(DocumentCommands, RecentFilesReopenAndAFailedEntryGoes) {
    const std::u16string a = Write("a.xml", "<a/>\n");
    const std::u16string gone = Write("gone.xml", "<g/>\n");
    ASSERT_NE(m_glue.GetOpener().OpenDocument(gone), nullptr);
    LQuorvinDocument* document = m_glue.GetOpener().OpenDocument(a);
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(m_glue.GetEditor().CloseDocument(document, false));
    ASSERT_TRUE(m_glue.GetEditor().CloseDocument(m_editor->FindDocumentByPath(gone), false));
    fs::remove(m_dir / "gone.xml");
    wxMenu* menu = m_glue.GetDocumentCommands().GetRecentFiles().GetMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetMenuItemCount(), 2u);

    Command(cmd::kFirstRecentFile); // the newest: a.xml
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(Active()->GetPath(), a);

    ExpectDialog(wxID_OK); // "Unable to load document"
    Command(cmd::kFirstRecentFile + 1);
    EXPECT_EQ(m_glue.GetDocumentCommands().GetRecentFiles().GetList().GetFiles(),
              std::vector<std::u16string>{a});
    EXPECT_EQ(menu->GetMenuItemCount(), 1u);

    m_glue.GetDocumentCommands().SaveRecentFiles();
    qv::RegistryValue value;
    ASSERT_TRUE(m_store.GetValue(kRecentFileListKey, u"File1", value));
    EXPECT_EQ(value.text, a);
}

TEST_F(DocumentCommands, AFileChangedOnDiskIsAskedAboutOnce) {
    const std::u16string a = Write("a.xml", "<a/>\n");
    LQuorvinDocument* document = m_glue.GetOpener().OpenDocument(a);
    ASSERT_NE(document, nullptr);
    // A later modification time than the one the document read.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    qv::test::WriteFileBytes(m_dir / "a.xml", "<outside/>\n");
    ExpectDialog(wxID_YES);
    m_glue.GetChangedOnDisk().CheckDocumentChangedOnDisk(*document);
    m_glue.GetChangedOnDisk().CheckDocumentChangedOnDisk(*document); // twice before the prompt
    ASSERT_TRUE(RunUntil([&] { return Text(document) == u"<outside/>\n"; }));
    Pump(std::chrono::milliseconds(100));
    ASSERT_EQ(SeenDialogs().size(), 1u);
    EXPECT_EQ(SeenDialogs()[0].message,
              a + u"\n\nThe document has been modified outside of the editor.\nReload active document?");
}

// The schema the XML names (from the document's folder), else the associated JSON schema;
// without either a message says so.
TEST_F(DocumentCommands, OpenAssignedSchemaOpensTheNamedOrAssociatedSchema) {
    const std::u16string xsd = Write("s.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/>\n");
    Write("js.json", "{\"type\": \"object\"}\n");
    const std::u16string xml =
        Write("a.xml", "<?xml version=\"1.0\"?>\n<a xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
                       "   xsi:schemaLocation=\"urn:a s.xsd\"/>\n");
    const std::u16string json = Write("b.json", "{}\n");
    const std::u16string plain = Write("c.xml", "<c/>\n");
    m_frame->SelectPage(LMainTabPage::Editor);

    ASSERT_NE(m_glue.GetOpener().OpenDocument(xml), nullptr);
    Command(cmd::kOpenAssignedSchema);
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(Active()->GetPath(), xsd);

    LQuorvinDocument* b = m_glue.GetOpener().OpenDocument(json);
    ASSERT_NE(b, nullptr);
    b->SetAssociations({u"", u"", u"js.json", false});
    Command(cmd::kOpenAssignedSchema);
    EXPECT_EQ(Active()->GetPath(), qv::test::U16Path(m_dir / "js.json"));

    LQuorvinDocument* c = m_glue.GetOpener().OpenDocument(plain);
    ASSERT_NE(c, nullptr);
    ExpectDialog(wxID_OK);
    Command(cmd::kOpenAssignedSchema);
    EXPECT_EQ(Active(), c);
    ASSERT_EQ(SeenDialogs().size(), 1u);
    EXPECT_EQ(SeenDialogs()[0].message, u"Unable to detect an assigned schema.");
}

TEST_F(DocumentCommands, TheLoaderPrefersTheEditedTextAndTheClipboardKeepsText) {
    const std::u16string a = Write("a.xml", "<a/>\n");
    LQuorvinDocument* document = m_glue.GetOpener().OpenDocument(a);
    ASSERT_NE(document, nullptr);
    Stc(document)->SetText("<edited/>");
    fs::remove(m_dir / "a.xml");
    std::u16string text, error;
    EXPECT_TRUE(m_glue.GetEditor().GetDocumentLoader()->LoadDocumentText(a, text, error, true, 0));
    EXPECT_EQ(text, u"<edited/>");

    CopyTextToClipboard(u"größer ✓");
    EXPECT_EQ(FromWx(ReadClipboardText()), u"größer ✓");
}

// ---- the application's glue ----------------------------------------------------------------

TEST_F(DocumentCommands, EveryMenuAndToolbarRowHasAHandler) {
    int rows = 0;
    for (const LCommandInfo& info : GetCommandTable()) {
        if (info.menu == LMenu::None && info.toolbar == LToolbar::None)
            continue;
        ++rows;
        EXPECT_TRUE(m_frame->IsCommandBound(info.id))
            << qv::U8(info.text) << " (" << info.id << ") is unbound";
    }
    EXPECT_GT(rows, 30);
    EXPECT_TRUE(m_frame->IsCommandBound(cmd::kFileOpenSelected));
    EXPECT_FALSE(m_frame->IsCommandBound(1)); // no command has that number
}

// Each row follows its rule: a row of its own glue finds that glue's handler, and a toolbar
// showing every command it can agrees with the menu bar, button for item, whatever the page.
TEST_F(DocumentCommands, EveryRowFollowsItsRuleOnTheMenuAndTheToolbarAlike) {
    for (const LCommandInfo& info : GetCommandTable()) {
        if (info.glue != LEnablingGlue::None) {
            EXPECT_TRUE(m_frame->HasEnabler(info.glue))
                << qv::U8(info.text) << " (" << info.id << ") has no glue";
        }
    }

    const std::vector<int> choices = ToolbarChoices(LToolbar::Main);
    m_frame->ApplyToolbarLayout(LToolbar::Main, choices);
    auto* bar = dynamic_cast<LCommandToolBar*>(m_frame->GetMainToolbar());
    ASSERT_NE(bar, nullptr);
    const auto agree = [&](const char* where) {
        bar->UpdateWindowUI(wxUPDATE_UI_FROMIDLE);
        int enabled = 0;
        for (int id : choices) {
            const wxMenuItem* item = m_frame->GetMenuBar()->FindItem(ToWxId(id));
            if (!item || !bar->FindTool(ToWxId(id)))
                continue;
            EXPECT_EQ(bar->GetToolEnabled(ToWxId(id)), item->IsEnabled()) << where << ": " << id;
            EXPECT_EQ(item->IsEnabled(), Enabled(id)) << where << ": " << id;
            enabled += item->IsEnabled() ? 1 : 0;
        }
        return enabled;
    };
    const int onExplorer = agree("explorer");
    m_frame->SelectPage(LMainTabPage::Editor);
    Pump();
    const int withoutDocument = agree("no document");
    ASSERT_NE(m_glue.GetOpener().OpenDocument(Write("a.xml", "<a>\n<b/>\n</a>\n")), nullptr);
    Pump();
    const int withDocument = agree("XML document");
    // The pages differ, so the comparisons saw both states.
    EXPECT_LT(withoutDocument, withDocument);
    EXPECT_NE(onExplorer, withDocument);
}

TEST_F(DocumentCommands, DocumentEventsFollowOpeningCheckingSavingAndClosing) {
    EventLog log;
    LDocumentEvents::Subscription subscription = m_glue.GetEvents().Subscribe(log);
    qv::test::WriteFileBytes(m_dir / "a.xml", "<a>\n<b></a>\n");
    LQuorvinDocument* document = m_glue.GetOpener().OpenDocument(qv::test::U16Path(m_dir / "a.xml"));
    ASSERT_NE(document, nullptr);
    Pump();
    EXPECT_EQ(log.events, (std::vector<std::string>{"file a.xml", "tab 3", "active a.xml"}));

    log.events.clear();
    Command(cmd::kCheckXMLWellFormed);
    EXPECT_EQ(log.events, std::vector<std::string>{"results a.xml"});
    // One event carries the document's own results object; a clearing carries none.
    ASSERT_NE(document->GetResults(), nullptr);
    EXPECT_EQ(log.published, std::vector<const LValidateResults*>{document->GetResults()});
    log.published.clear();
    document->ClearResults();
    EXPECT_EQ(log.published, std::vector<const LValidateResults*>{nullptr});

    log.events.clear();
    document->GetTextView().GetComponent()->SetText("<a/>\n");
    Command(cmd::kFileSave);
    EXPECT_EQ(log.events, (std::vector<std::string>{"file a.xml", "saved a.xml"}));
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "a.xml"), "<a/>\n");

    log.events.clear();
    m_frame->SelectPage(LMainTabPage::Reports);
    Pump();
    m_frame->SelectPage(LMainTabPage::Editor);
    Command(cmd::kFileClose);
    // The last document gone, the Editor page has no active one any more.
    EXPECT_EQ(log.events, (std::vector<std::string>{"tab 1", "tab 3", "closed a.xml", "active none"}));
    EXPECT_TRUE(m_glue.GetEditor().GetEditor()->GetDocuments().empty());

    // Gone with its subscription.
    subscription.Reset();
    log.events.clear();
    m_frame->SelectPage(LMainTabPage::Reports);
    Pump();
    EXPECT_TRUE(log.events.empty());
}

TEST_F(DocumentCommands, APageWithItsOwnCommandsGetsTheChecksReloadPathStateAndResults) {
    RecordingPage explorer;
    m_glue.GetPageCommands().Register(LMainTabPage::FileExplorer, &explorer);
    m_frame->SelectPage(LMainTabPage::Reports);
    Pump();
    m_frame->SelectPage(LMainTabPage::FileExplorer);
    Pump();
    EXPECT_EQ(explorer.calls, std::vector<std::string>{"results"}); // the pane follows the page
    explorer.calls.clear();
    // The JSON Schema check is disabled by its row here (an editor document's check): the
    // window's dispatcher refuses it before the page is asked.
    for (int id : {cmd::kValidate, cmd::kCheckXMLWellFormed, cmd::kCheckJSONWellFormed,
                   cmd::kValidateJSONSchema, cmd::kFileReload, cmd::kOpenCurrentPath})
        Command(id);
    EXPECT_EQ(explorer.calls,
              (std::vector<std::string>{"check 0", "check 1", "check 2", "reload", "open path"}));
    // The enabling rules read the page's own state: one file selected.
    EXPECT_TRUE(CommandEnabled(*m_frame, ToWxId(cmd::kCheckJSONWellFormed)));
    EXPECT_EQ(m_glue.GetDocumentCommands().GetCommandState().selectedCount, 1);

    // Taken away, the page is back to the empty answer: nothing selected, nothing recorded, and
    // what would go through its commands is disabled.
    m_glue.GetPageCommands().Unregister(LMainTabPage::FileExplorer, &explorer);
    explorer.calls.clear();
    Command(cmd::kValidate);
    Command(cmd::kFileReload);
    EXPECT_TRUE(explorer.calls.empty());
    for (int id : {cmd::kValidate, cmd::kCheckXMLWellFormed, cmd::kCheckJSONWellFormed,
                   cmd::kValidateJSONSchema, cmd::kFileReload, cmd::kOpenCurrentPath})
        EXPECT_FALSE(CommandEnabled(*m_frame, ToWxId(id))) << id;
}

// What does nothing is disabled: on the Editor page without a document, and the certificates
// settings button without an Options page, as the toolbar itself shows it. (The File Explorer
// page decides its own through its page commands.)
TEST_F(DocumentCommands, CommandsThatWouldDoNothingAreDisabled) {
    const int pageCommands[] = {cmd::kValidate,           cmd::kCheckXMLWellFormed, cmd::kCheckJSONWellFormed,
                                cmd::kValidateJSONSchema, cmd::kFileReload,         cmd::kOpenCurrentPath};
    ASSERT_EQ(m_frame->GetSelectedPage(), LMainTabPage::FileExplorer);
    EXPECT_TRUE(Enabled(cmd::kFileOpen));
    m_frame->SelectPage(LMainTabPage::Editor);
    for (int id : pageCommands)
        EXPECT_FALSE(Enabled(id)) << "editor " << id;
    wxAuiToolBar* bar = m_frame->GetCertificatesToolbar();
    ASSERT_NE(bar->FindTool(ToWxId(cmd::kCertificateSettings)), nullptr);
    EXPECT_TRUE(RunUntil([&] { return !bar->GetToolEnabled(ToWxId(cmd::kCertificateSettings)); }));

    // With a document they come on.
    ASSERT_NE(m_glue.GetOpener().OpenDocument(Write("a.xml", "<a/>\n")), nullptr);
    for (int id : {cmd::kValidate, cmd::kCheckXMLWellFormed, cmd::kFileReload})
        EXPECT_TRUE(Enabled(id)) << id;
}

// The editor's context menu holds Save and "Open assigned schema", and they reach their
// handlers from the text, as the menu sends them there.
TEST_F(DocumentCommands, TheContextMenuSavesAndOpensTheAssignedSchema) {
    const std::u16string xsd = Write("s.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/>\n");
    const std::u16string xml =
        Write("a.xml", "<?xml version=\"1.0\"?>\n<a xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
                       "   xsi:noNamespaceSchemaLocation=\"s.xsd\"/>\n");
    LQuorvinDocument* document = m_glue.GetOpener().OpenDocument(xml);
    ASSERT_NE(document, nullptr);
    wxStyledTextCtrl* text = Stc(document);
    text->DocumentEnd();
    text->AddText("<!-- x -->\n");
    Pump();
    ASSERT_EQ(TabLabel(document), "a.xml*");

    std::unique_ptr<wxMenu> menu(BuildContextMenu(kEditorContextMenu));
    for (int id : {cmd::kFileSave, cmd::kOpenAssignedSchema}) {
        ASSERT_NE(menu->FindItem(ToWxId(id)), nullptr) << id;
        EXPECT_TRUE(CommandEnabled(*text, ToWxId(id))) << id;
    }
    auto fromMenu = [&](int id) {
        wxCommandEvent event(wxEVT_MENU, ToWxId(id));
        event.SetEventObject(menu.get());
        text->ProcessWindowEvent(event);
        Pump();
    };
    fromMenu(cmd::kFileSave);
    EXPECT_EQ(TabLabel(document), "a.xml");
    EXPECT_NE(qv::test::ReadFileBytes(m_dir / "a.xml").find("<!-- x -->"), std::string::npos);
    fromMenu(cmd::kOpenAssignedSchema);
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(Active()->GetPath(), xsd);
}

// A tab's path tooltip goes when a modal window opens over the window.
TEST_F(DocumentCommands, ATabTooltipGoesWhenADialogOpens) {
    LTabTipsHider hider;
    hider.Register();
    LQuorvinDocument* document = m_glue.GetOpener().OpenDocument(Write("a.xml", "<a/>\n"));
    ASSERT_NE(document, nullptr);
    LEditorWndTabCtrl* group = nullptr;
    const int index = m_editor->FindDocumentTab(document, &group);
    ASSERT_GE(index, 0);
    wxAuiTabCtrl* tabs = nullptr;
    for (wxWindow* child : group->GetChildren())
        if (auto* bar = dynamic_cast<wxAuiTabCtrl*>(child); bar && bar->IsShown())
            tabs = bar;
    ASSERT_NE(tabs, nullptr);
    // Hovering the tab gives the tab bar the document's path as its tooltip.
    wxUIActionSimulator input;
    input.MouseMove(tabs->ClientToScreen(wxPoint(20, tabs->GetClientSize().y / 2)));
    input.MouseMove(tabs->ClientToScreen(wxPoint(24, tabs->GetClientSize().y / 2)));
    ASSERT_TRUE(RunUntil([&] { return tabs->GetToolTip() != nullptr; }));
    EXPECT_EQ(tabs->GetToolTipText(), ToWx(document->GetPath()));
    Pump(800ms); // GTK shows it after a delay
    SaveScreenshot("tab-tooltip");

    ExpectDialog(wxID_NONE);
    std::function<void()> close;
    bool tipWhileOpen = true;
    LModalDialogTracker tracker;
    tracker.Register();
    close = [&] {
        if (!tracker.HasOpenDialog()) {
            wxTheApp->CallAfter(close);
            return;
        }
        WaitForSettledScreen(30s);
        tipWhileOpen = tabs->GetToolTip() != nullptr;
        SaveScreenshot("dialog-without-tab-tooltip");
        tracker.EndInnermost();
    };
    wxTheApp->CallAfter(close);
    qv::GetUiHooks().AskYesNo(u"Reload?", u"", false);
    EXPECT_FALSE(tipWhileOpen);
    tracker.Unregister();
    hider.Unregister();
}

} // namespace
