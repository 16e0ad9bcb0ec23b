// The File Explorer's file commands on a real main window (Copy, Delete with its question, the
// list's Del key, New folder, Copy path to Clipboard, the list following each change), the folder
// file choosers open in, Help > Contents, and the "Example files" dialog with what its choices
// open.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include "app/core/ConversionCommands.h"
#include "app/core/DocumentCommands.h"
#include "app/core/ExplorerCommandIds.h"
#include "app/core/HelpAndExamples.h"
#include "app/core/SessionEnvironment.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/DesktopOpen.h"
#include "app/ui/LAppDocumentCommands.h"
#include "app/ui/LAppFileExplorer.h"
#include "app/ui/LAppGlue.h"
#include "app/ui/LAppHelpLinks.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/settings/LEditorFont.h"
#include "engine/settings/LFileExtensionList.h"
#include "explorer/core/ExternalTools.h"
#include "explorer/core/WSFileRecord.h"
#include "explorer/ui/LQuorvinFileExplorerList.h"
#include "grid/core/CommandIds.h"
#include "platform/FileUrl.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "tests/app/ui/AppWindowFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;
using qv::test::U16Path;
namespace fs = std::filesystem;

class AppFileCommands : public AppWindowTest {
protected:
    AppFileCommands() : AppWindowTest({.backgroundJobs = true, .tools = true}) {}
    void SetUp() override {
        fs::create_directories(Shown() / "sub");
        qv::test::WriteFileBytes(Shown() / "a.xml", "<a/>\n");
        qv::test::WriteFileBytes(Shown() / "b.xml", "<b/>\n");
        qv::test::WriteFileBytes(Shown() / "sub" / "inner.json", "{\"inner\": true}\n");
        m_settings.m_ExplorerLastFolder = U16Path(Shown());
        ASSERT_TRUE(ShowMainWindow({.position = {30, 30},
                                    .size = {1200, 700},
                                    .reportWindows = true,
                                    .page = LMainTabPage::FileExplorer}));
        ASSERT_TRUE(Settled());
    }

    fs::path Shown() const { return m_dir / "shown"; }
    LQuorvinFileExplorerList* List() { return m_glue.GetFileExplorer().GetList(); }
    bool Settled() { return WaitForExplorer(); }
    long RowOf(const std::string& name) {
        for (long row = 0; row < List()->GetItemCount(); ++row)
            if (List()->GetItemText(row).utf8_str() == name)
                return row;
        return -1;
    }
    std::vector<std::string> Rows(long state = 0) {
        std::vector<std::string> names;
        for (long row = 0; row < List()->GetItemCount(); ++row)
            if (!state || List()->GetItemState(row, state))
                names.push_back(List()->GetItemText(row).utf8_string());
        return names;
    }
    bool RowShown(const std::string& name, bool shown = true) {
        return RunUntil([&] { return (RowOf(name) >= 0) == shown; });
    }
    void Select(std::initializer_list<const char*> names) {
        for (long row = 0; row < List()->GetItemCount(); ++row)
            List()->SetItemState(row, 0, wxLIST_STATE_SELECTED);
        for (const char* name : names) {
            ASSERT_GE(RowOf(name), 0) << name;
            List()->SetItemState(RowOf(name), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        }
        Pump(50ms);
    }
    // A command chosen in the list's context menu: it goes from the list up to the window.
    void FromContextMenu(int id) {
        wxCommandEvent event(wxEVT_MENU, ToWxId(id));
        event.SetEventObject(List());
        List()->GetEventHandler()->ProcessEvent(event);
    }
    bool Enabled(int id) { return CommandEnabled(*m_frame, ToWxId(id)); }
    fs::path Trash() const { return fs::path(std::getenv("XDG_DATA_HOME")) / "Trash" / "files"; }
};

TEST_F(AppFileCommands, CopyNewFolderAndCopyPathFromTheMenusAndTheListFollows) {
    // Copy: a file and a folder, each beside itself; a second copy takes the next free name.
    Select({"a.xml", "sub"});
    EXPECT_TRUE(Enabled(cmd::kExplorerCopy));
    FromContextMenu(cmd::kExplorerCopy);
    ASSERT_TRUE(RowShown("a - Copy.xml"));
    ASSERT_TRUE(RowShown("sub - Copy"));
    EXPECT_EQ(qv::test::ReadFileBytes(Shown() / "a - Copy.xml"), "<a/>\n");
    EXPECT_EQ(qv::test::ReadFileBytes(Shown() / "sub - Copy" / "inner.json"), "{\"inner\": true}\n");
    ASSERT_TRUE(Settled());
    // The copies go where the list's order places them; the selection stays with the originals.
    using Names = std::vector<std::string>;
    EXPECT_EQ(Rows(), (Names{"..", "sub", "sub - Copy", "a - Copy.xml", "a.xml", "b.xml"}));
    EXPECT_EQ(Rows(wxLIST_STATE_SELECTED), (Names{"sub", "a.xml"}));
    Select({"a.xml"});
    FromContextMenu(cmd::kExplorerCopy);
    ASSERT_TRUE(RowShown("a - Copy (2).xml"));
    EXPECT_EQ(m_glue.GetExplorerFileCommands().GetLastCopies(),
              std::vector<std::u16string>{U16Path(Shown() / "a - Copy (2).xml")});

    // New folder from the File Explorer menu; a second time nothing happens (no message: an
    // unexpected dialog fails the test).
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(Enabled(cmd::kExplorerNewFolder));
    SendMenuCommand(*m_frame, ToWxId(cmd::kExplorerNewFolder));
    ASSERT_TRUE(RowShown("New folder"));
    EXPECT_TRUE(fs::is_directory(Shown() / "New folder"));
    EXPECT_EQ(Rows(), (Names{"..", "New folder", "sub", "sub - Copy", "a - Copy (2).xml", "a - Copy.xml",
                             "a.xml", "b.xml"}));
    SendMenuCommand(*m_frame, ToWxId(cmd::kExplorerNewFolder));
    Pump(100ms);

    // Copy path: the full path, and for the parent entry the parent folder.
    ASSERT_TRUE(Settled());
    Select({"sub"});
    EXPECT_TRUE(Enabled(cmd::kCopyPathToClipboard));
    SendMenuCommand(*m_frame, ToWxId(cmd::kCopyPathToClipboard));
    EXPECT_EQ(std::string(ReadClipboardText().utf8_str()), (Shown() / "sub").string());
    Select({".."});
    FromContextMenu(cmd::kCopyPathToClipboard);
    EXPECT_EQ(std::string(ReadClipboardText().utf8_str()), m_dir.path().string());
    Select({"a.xml", "b.xml"});
    EXPECT_FALSE(Enabled(cmd::kCopyPathToClipboard));
    Pump(100ms);
    SaveScreenshot("copies-and-new-folder");
}

// The end of the session stops a copy under way, a single file's too, between its pieces:
// nothing of it stays under a copy's name and no piece of it stays beside.
TEST_F(AppFileCommands, TheEndOfTheSessionStopsACopy) {
    std::string content(64u << 20, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>('a' + (i * 7919 + i / 4096) % 26);
    qv::test::WriteFileBytes(Shown() / "big.xml", content);
    ASSERT_TRUE(RowShown("big.xml"));
    ASSERT_TRUE(Settled());
    Select({"big.xml"});
    SetSessionEnding(true);
    FromContextMenu(cmd::kExplorerCopy);
    SetSessionEnding(false);
    const fs::path copy = Shown() / "big - Copy.xml";
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(m_glue.GetExplorerFileCommands().GetLastCopies().empty());
    for (const auto& entry : fs::directory_iterator(Shown()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".qv-")) << entry.path();
}

TEST_F(AppFileCommands, DeleteAsksThenMovesToTheTrashButNeverTheParentEntry) {
    // The question shows (see the screenshot); No keeps everything.
    Select({"..", "a.xml", "b.xml"});
    EXPECT_TRUE(Enabled(cmd::kExplorerDelete));
    ExpectDialog(wxID_NONE);
    m_frame->CallAfter([] {
        // A native message dialog: mapped by GTK, not by wx.
        ASSERT_TRUE(
            RunUntil([] { return ShownDialog() && gtk_widget_get_mapped(ShownDialog()->GetHandle()); }));
        Pump(300ms);
        SaveScreenshot("delete-question");
        gtk_dialog_response(GTK_DIALOG(ShownDialog()->GetHandle()), GTK_RESPONSE_NO);
    });
    FromContextMenu(cmd::kExplorerDelete);
    ASSERT_FALSE(SeenDialogs().empty());
    EXPECT_EQ(SeenDialogs().back().message, u"Move 2 items to the trash?");
    EXPECT_TRUE(fs::exists(Shown() / "a.xml"));

    // Yes: both files in the trash, the folder and its parent where they were, the rows gone.
    ExpectDialog(wxID_YES);
    FromContextMenu(cmd::kExplorerDelete);
    EXPECT_TRUE(RowShown("a.xml", false));
    EXPECT_TRUE(RowShown("b.xml", false));
    EXPECT_FALSE(fs::exists(Shown() / "a.xml"));
    EXPECT_EQ(qv::test::ReadFileBytes(Trash() / "b.xml"), "<b/>\n");
    EXPECT_TRUE(fs::is_directory(Shown()));
    EXPECT_GE(RowOf(".."), 0);

    // The list's Del key asks the same question.
    ASSERT_TRUE(Settled());
    Select({"sub"});
    List()->SetFocus();
    Pump(50ms);
    ExpectDialog(wxID_YES);
    wxUIActionSimulator keys;
    keys.Char(WXK_DELETE);
    ASSERT_TRUE(RunUntil([] {
        return !SeenDialogs().empty() && SeenDialogs().back().message == u"Move 1 item to the trash?";
    }));
    EXPECT_TRUE(RowShown("sub", false));
    EXPECT_EQ(qv::test::ReadFileBytes(Trash() / "sub" / "inner.json"), "{\"inner\": true}\n");
    Pump(100ms);
    SaveScreenshot("after-delete");
}

// A chooser opens in the folder the command gives it, else in the folder the File Explorer
// lists, never in the process's own: "Select JSON file for conversion" with no row selected,
// "Save as" of a new document; a document's "Save as" in its own folder.
TEST_F(AppFileCommands, FileChoosersOpenInTheListedFolderOrTheDocumentsOwn) {
    // The folder the chooser shows; then it is cancelled.
    const auto shownFolder = [](int command, wxWindow& window) {
        std::string folder;
        ExpectDialog(wxID_NONE);
        wxTheApp->CallAfter([&folder] {
            wxDialog* dialog = ShownDialog();
            ASSERT_NE(dialog, nullptr);
            GtkWidget* chooser = FindFileChooserWidget(dialog->GetHandle());
            ASSERT_NE(chooser, nullptr);
            EXPECT_TRUE(RunUntil([&] {
                gchar* current = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser));
                folder = current ? current : "";
                g_free(current);
                return !folder.empty();
            }));
            dialog->EndModal(wxID_CANCEL);
        });
        SendMenuCommand(window, ToWxId(command));
        return folder;
    };
    ASSERT_NE(fs::current_path(), Shown());
    Select({});
    EXPECT_EQ(shownFolder(cmd::kConvertJSONToXML, *m_frame), Shown().string()) << "Select JSON file";

    SendMenuCommand(*m_frame, ToWxId(cmd::kFileNewXML));
    ASSERT_EQ(m_frame->GetSelectedPage(), LMainTabPage::Editor);
    EXPECT_EQ(shownFolder(cmd::kFileSaveAs, *m_frame), Shown().string()) << "a new document";

    ASSERT_NE(m_glue.GetOpener().OpenDocument(U16Path(Shown() / "sub" / "inner.json")), nullptr);
    EXPECT_EQ(shownFolder(cmd::kFileSaveAs, *m_frame), (Shown() / "sub").string()) << "a document's own";
}

TEST_F(AppFileCommands, HelpContentsOpensOurPagesFromTheProgramFolder) {
    std::vector<std::u16string> opened;
    LAppHelpAndExamples& help = m_glue.GetHelpAndExamples();
    help.SetOpener([&](const std::u16string& path) {
        opened.push_back(path);
        return true;
    });
    const fs::path program = qv::test::BuildDir() / "share" / "quorvin";
    help.SetFolders(U16Path(m_dir / "documents"), U16Path(program));
    EXPECT_TRUE(Enabled(cmd::kHelpContents));
    SendMenuCommand(*m_frame, ToWxId(cmd::kHelpContents));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], U16Path(program / "help" / "index.html"));
    // The contents link the set-up pages, which are there too.
    const std::string contents = qv::test::ReadFileBytes(program / "help" / "index.html");
    for (const char* page : {"xsl-setup.html", "schematron-setup.html"}) {
        EXPECT_NE(contents.find(std::string("href=\"") + page + "\""), std::string::npos) << page;
        EXPECT_TRUE(fs::exists(program / "help" / page)) << page;
    }

    // Pages that are not there: said so, nothing opened.
    help.SetFolders(U16Path(m_dir / "documents"), U16Path(m_dir / "no-program"));
    ExpectDialog(wxID_OK);
    SendMenuCommand(*m_frame, ToWxId(cmd::kHelpContents));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_NE(SeenDialogs().back().message.find(u"help pages were not found"), std::u16string::npos);
}

// On a fresh install every online Help item and "Give Feedback" work: each opens the page of ours
// that stands for it (a file URL into the program folder's help/, with its anchor), an address set
// by hand takes its place, and a page that is missing or a browser that cannot start is said.
TEST_F(AppFileCommands, OnlineHelpItemsOpenOurPagesUntilAnAddressIsSet) {
    std::vector<std::u16string> opened;
    bool opens = true;
    LAppHelpLinks& links = m_glue.GetHelpLinks();
    links.SetOpener([&](const std::u16string& address) {
        opened.push_back(address);
        return opens;
    });
    const fs::path program = qv::test::BuildDir() / "share" / "quorvin";
    links.SetProgramFolder(U16Path(program));
    const struct {
        int id;
        const char* page;
        const char* anchor;
    } items[] = {
        {cmd::kHelpOnline, "index.html", ""},
        {cmd::kHelpFeedback, "feedback.html", ""},
        {cmd::kHelpContact, "feedback.html", "#contact"},
        {cmd::kHelpHowToValidate, "howto-validate.html", ""},
        {cmd::kHelpHowToSchematron, "howto-validate.html", "#schematron"},
        {cmd::kHelpHowToLargeFiles, "howto-large-files.html", ""},
        {cmd::kHelpHowToBatch, "howto-batch.html", ""},
        {cmd::kGiveFeedback, "feedback.html", ""},
    };
    for (const auto& item : items) {
        SCOPED_TRACE(item.page);
        EXPECT_TRUE(Enabled(item.id));
        opened.clear();
        SendMenuCommand(*m_frame, ToWxId(item.id));
        ASSERT_EQ(opened.size(), 1u);
        const std::u16string url = opened[0];
        const std::size_t hash = url.find(u'#');
        EXPECT_EQ(hash == std::u16string::npos ? u"" : url.substr(hash), qv::U16(item.anchor));
        std::u16string path;
        ASSERT_TRUE(qv::PathFromFileUrl(url.substr(0, hash), path)) << qv::U8(url);
        EXPECT_EQ(path, U16Path(program / "help" / item.page));
        const std::string text = qv::test::ReadFileBytes(program / "help" / item.page);
        if (*item.anchor) {
            EXPECT_NE(text.find(std::string("id=\"") + (item.anchor + 1) + "\""), std::string::npos);
        }
    }
    // The toolbar shows the button.
    EXPECT_NE(m_frame->GetMainToolbar()->FindTool(ToWxId(cmd::kGiveFeedback)), nullptr);

    // An address set by hand is opened as it stands.
    m_settings.m_FeedbackURL = u"https://feedback.example.org/form";
    opened.clear();
    SendMenuCommand(*m_frame, ToWxId(cmd::kGiveFeedback));
    EXPECT_EQ(opened, std::vector<std::u16string>{u"https://feedback.example.org/form"});

    // No browser could be started: said so.
    opens = false;
    ExpectDialog(wxID_OK);
    SendMenuCommand(*m_frame, ToWxId(cmd::kHelpFeedback));
    ASSERT_FALSE(SeenDialogs().empty());
    EXPECT_EQ(SeenDialogs().back().message,
              OpenFailedMessage(u"the page", u"https://feedback.example.org/form"));

    // Our pages are not there (an incomplete install): said so, nothing opened.
    opens = true;
    opened.clear();
    links.SetProgramFolder(U16Path(m_dir / "no-program"));
    ExpectDialog(wxID_OK);
    SendMenuCommand(*m_frame, ToWxId(cmd::kHelpHowToBatch));
    EXPECT_TRUE(opened.empty());
    EXPECT_NE(SeenDialogs().back().message.find(u"help pages were not found"), std::u16string::npos);
}

// The dialog shows; the check boxes with these labels get the values, then OK (or Cancel).
void AnswerExamplesDialog(std::vector<std::pair<wxString, bool>> boxes, int button, const char* screenshot) {
    ExpectDialog(wxID_NONE);
    wxTheApp->CallAfter([boxes = std::move(boxes), button, screenshot] {
        wxDialog* dialog = ShownDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetTitle(), "Example files");
        for (const auto& [label, value] : boxes) {
            wxCheckBox* box = nullptr;
            for (wxWindow* child : dialog->GetChildren())
                if (auto* check = dynamic_cast<wxCheckBox*>(child); check && check->GetLabel() == label)
                    box = check;
            ASSERT_NE(box, nullptr) << label;
            box->SetValue(value);
        }
        if (screenshot) {
            ASSERT_TRUE(RunUntil([dialog] { return dialog->IsShownOnScreen(); }));
            Pump(200ms);
            SaveScreenshot(screenshot);
        }
        wxCommandEvent press(wxEVT_BUTTON, button);
        dialog->ProcessWindowEvent(press);
    });
}

TEST_F(AppFileCommands, TheExampleFilesDialogOpensThePurchaseOrderBesideItsSchema) {
    LAppHelpAndExamples& help = m_glue.GetHelpAndExamples();
    const fs::path program = qv::test::BuildDir() / "share" / "quorvin";
    // No examples in the documents folder: the program's own.
    help.SetFolders(U16Path(m_dir / "documents"), U16Path(program));
    m_settings.m_ShowOpenSampleFilesDlg = true;

    // Cancel: nothing opens, the setting stays.
    AnswerExamplesDialog({}, wxID_CANCEL, nullptr);
    help.ShowExampleFilesDialog();
    EXPECT_TRUE(m_settings.m_ShowOpenSampleFilesDlg);
    EXPECT_TRUE(m_glue.GetEditor().GetEditor()->Documents().empty());

    // The purchase order alone, and "Don't show this dialog again".
    AnswerExamplesDialog({{"Purchase order XML files", true},
                          {"XML validation batch log", false},
                          {"JSON sample: Book library files", false},
                          {"Don't show this dialog again", true}},
                         wxID_OK, "examples-dialog");
    help.ShowExampleFilesDialog();
    EXPECT_FALSE(m_settings.m_ShowOpenSampleFilesDlg);
    LQuorvinEditorParentWnd* editor = m_glue.GetEditor().GetEditor();
    ASSERT_EQ(editor->Documents().size(), 2u);
    LQuorvinDocument* xml =
        editor->FindDocumentByPath(U16Path(program / "examples/PurchaseOrder/purchaseOrder.xml"));
    LQuorvinDocument* xsd =
        editor->FindDocumentByPath(U16Path(program / "examples/PurchaseOrder/purchaseOrder.xsd"));
    ASSERT_TRUE(xml && xsd);
    EXPECT_EQ(xml->GetAssociations().m_stylesheetPath, u"purchaseOrder.xslt");
    // Side by side: the schema on the right, the XML active in the grid on the left.
    EXPECT_TRUE(editor->IsSplit());
    LEditorWndTabCtrl* group = nullptr;
    editor->FindDocumentTab(xsd, &group);
    EXPECT_EQ(group, editor->GetRightGroup());
    editor->FindDocumentTab(xml, &group);
    EXPECT_EQ(group, editor->GetLeftGroup());
    EXPECT_EQ(editor->GetActiveDocument(), xml);
    EXPECT_EQ(xml->GetViewKind(), LViewKind::Grid);
    m_frame->SelectPage(LMainTabPage::Editor);
    Pump(300ms);
    SaveScreenshot("purchase-order");

    // Told not to: no dialog (one would fail the test).
    help.ShowExampleFilesDialog();

    // "Don't show this dialog again" with Cancel: nothing more opens, and the dialog stays away;
    // the store holds the choice as the dialog closes, not only after a normal exit.
    m_settings.SetRegistryKey(kSettingsRegistryKey);
    m_settings.m_ShowOpenSampleFilesDlg = true;
    ASSERT_TRUE(m_settings.Save());
    AnswerExamplesDialog({{"Don't show this dialog again", true}}, wxID_CANCEL, nullptr);
    help.ShowExampleFilesDialog();
    EXPECT_FALSE(m_settings.m_ShowOpenSampleFilesDlg);
    LAppSettingsData stored;
    stored.SetRegistryKey(kSettingsRegistryKey);
    ASSERT_TRUE(stored.Load());
    EXPECT_FALSE(stored.m_ShowOpenSampleFilesDlg);
    EXPECT_EQ(editor->Documents().size(), 2u);
    help.ShowExampleFilesDialog();
}

TEST_F(AppFileCommands, TheUsersOwnExamplesComeFirstWithTheirAssociations) {
    // Examples in the documents folder: those open, the JSON sample with its schema and
    // stylesheet, the batch log with the stylesheet one folder up.
    const fs::path program = qv::test::BuildDir() / "share" / "quorvin";
    const fs::path user = m_dir / "documents" / "Ostrelin" / "Examples";
    fs::create_directories(user);
    fs::copy(program / "examples", user, fs::copy_options::recursive);
    LAppHelpAndExamples& help = m_glue.GetHelpAndExamples();
    help.SetFolders(U16Path(m_dir / "documents"), U16Path(program));
    AnswerExamplesDialog({{"Purchase order XML files", false},
                          {"XML validation batch log", true},
                          {"JSON sample: Book library files", true}},
                         wxID_OK, nullptr);
    help.ShowExampleFilesDialog();
    EXPECT_TRUE(m_settings.m_ShowOpenSampleFilesDlg);
    LQuorvinEditorParentWnd* editor = m_glue.GetEditor().GetEditor();
    ASSERT_EQ(editor->Documents().size(), 2u);
    LQuorvinDocument* json = editor->FindDocumentByPath(U16Path(user / "Library/library.json"));
    LQuorvinDocument* log =
        editor->FindDocumentByPath(U16Path(user / "Batch-Logs/XML-Validation/msxsdtest_log.xml"));
    ASSERT_TRUE(json && log);
    EXPECT_EQ(json->GetAssociations().m_jsonSchemaPath, u"library_schema.json");
    EXPECT_EQ(json->GetAssociations().m_stylesheetPath, u"library.xslt");
    EXPECT_EQ(log->GetAssociations().m_stylesheetPath, u"../quorvin_log.xslt");
    // What the associations name is there.
    EXPECT_TRUE(fs::exists(user / "Library" / "library_schema.json"));
    EXPECT_TRUE(fs::exists(user / "Batch-Logs" / "quorvin_log.xslt"));
    EXPECT_FALSE(editor->IsSplit());
}

} // namespace
