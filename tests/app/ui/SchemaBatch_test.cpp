// The schema tools and the batch launch on a real main window: the batch dialog's enabling and
// its start folder's colour, its small transformation dialog and the documentation target dialog
// (screenshots), documentation of selected schemas and of a folder with Saxon, the catalog entries
// of selected schemas, and "Configure and run batch task..." running a fake tool (its exit told
// with its last lines while the window goes on) and the real `quorvin`, whose log opens.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>

#include "app/core/BatchLaunch.h"
#include "app/core/SchemaTools.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/DesktopOpen.h"
#include "app/ui/LAppGlue.h"
#include "app/ui/QuorvinQuickBatchDlg.h"
#include "app/ui/QuorvinSchemaDocTargetDlg.h"
#include "app/ui/WxText.h"
#include "editor/core/LDocumentInterface.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "engine/batch/LBatchSettings.h"
#include "engine/catalog/LXMLCatalog.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/settings/LEditorFont.h"
#include "engine/settings/LFileExtensionList.h"
#include "engine/xslt/LTransformXSL_Saxon.h"
#include "explorer/core/ExternalTools.h"
#include "explorer/ui/LQuorvinFileExplorerList.h"
#include "platform/FileUrl.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "tests/app/ui/AppWindowFixture.h"
#include "tests/support/JavaTestEnv.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;
namespace fs = std::filesystem;
using qv::test::U16Path;
using qv::test::WriteFileBytes;

// Builds a minimal W3C schema declaring one string element r. A non-empty namespace adds a
// targetNamespace attribute, so Schema("urn:a") declares urn:a and Schema("") declares none, which
// is the case the catalog test expects to be refused.
std::string Schema(const std::string& targetNamespace) {
    const std::string tns = targetNamespace.empty() ? "" : " targetNamespace=\"" + targetNamespace + "\"";
    return "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"" + tns +
           "><xs:element name=\"r\" type=\"xs:string\"/></xs:schema>\n";
}

// Sends a click as the control sends it.
void Click(wxWindow* control, wxEventType type = wxEVT_BUTTON) {
    // ASSERT_NE in a void helper returns only from the helper on null; the calling test goes on,
    // already marked failed.
    ASSERT_NE(control, nullptr);
    // The event carries the control's own id, so handlers the dialog binds by id receive it as
    // they would a real click.
    wxCommandEvent click(type, control->GetId());
    click.SetEventObject(control);
    // Checkbox and radio events report the checked state through their int, and 1 makes IsChecked
    // true. This matches the SetValue(true) the tests make before each such click, since SetValue
    // itself sends no event.
    if (type == wxEVT_CHECKBOX || type == wxEVT_RADIOBUTTON)
        click.SetInt(1);
    // ProcessEvent runs the handlers synchronously, so the enabled states they change can be
    // checked on the next line without pumping events.
    control->GetEventHandler()->ProcessEvent(click);
}

// Runs action once the dialog shows (inside its modal loop).
void WhenShown(wxDialog& dialog, std::function<void()> action) {
    // CallAfter queues the call on the event loop, which the dialog's ShowModal keeps running.
    // While the dialog is not yet shown, the call queues itself again, so action runs once, inside
    // the modal loop. The dialog is held by reference and must outlive the queued calls; action is
    // copied into each one.
    wxTheApp->CallAfter([&dialog, action] {
        if (!dialog.IsShown()) {
            WhenShown(dialog, action);
            return;
        }
        action();
    });
}

// Gives the explorer a folder of schemas and other files, and replaces the schema tools' opener
// with one that records paths. The XSL engine is Saxon, or null when no Java VM runs, in which
// case the documentation test is skipped.
class SchemaBatchWindow : public AppWindowTest {
protected:
    SchemaBatchWindow()
        : AppWindowTest({.catalog = true, .backgroundJobs = true, .tools = true, .xslEngine = [this] {
                             return Saxon();
                         }}) {}
    void SetUp() override {
        // Layout: shown/a.xsd with urn:a, shown/b.xml which is not a schema, shown/none.xsd with
        // no namespace, shown/sub/x/s.xsd with urn:s, and shown/sub/bad.xsd with an unclosed
        // schema element. The folder documentation therefore expects one page from s.xsd and one
        // failure for bad.xsd.
        fs::create_directories(m_dir / "shown/sub/x");
        fs::create_directories(m_dir / "out");
        WriteFileBytes(m_dir / "shown/a.xsd", Schema("urn:a"));
        WriteFileBytes(m_dir / "shown/b.xml", "<b/>\n");
        WriteFileBytes(m_dir / "shown/none.xsd", Schema(""));
        WriteFileBytes(m_dir / "shown/sub/x/s.xsd", Schema("urn:s"));
        WriteFileBytes(m_dir / "shown/sub/bad.xsd",
                       "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">");
        // The explorer opens on shown, so Select finds these names among its rows.
        m_settings.m_ExplorerLastFolder = U16Path(m_dir / "shown");
        m_settings.m_XS3PStylesheetPath = U16Path(qv::test::BuildDir() / "share/quorvin/xs3p/xs3p.xsl");
        // The user catalog lives in the test folder, so the catalog test can load it back with a
        // fresh LXMLCatalog.
        m_catalog.SetUserCatalogPath(U16Path(m_dir / "catalog.xml"));
        ASSERT_TRUE(
            ShowMainWindow({.position = {30, 30}, .size = {1200, 700}, .page = LMainTabPage::FileExplorer}));
        ASSERT_TRUE(WaitForExplorer());
        // Pages are recorded rather than shown by a program; returning true reports the opening as
        // done.
        m_glue.GetSchemaTools().SetOpener([this](const std::u16string& path) {
            m_opened.push_back(path);
            return true;
        });
    }
    LQuorvinFileExplorerList* List() { return m_glue.GetFileExplorer().GetList(); }
    // Clears every row's selection first, then selects each row whose text matches a name exactly;
    // a name with no row is passed over silently. The pause lets the selection reach the command
    // enabling that is checked afterwards.
    void Select(std::initializer_list<const char*> names) {
        for (long row = 0; row < List()->GetItemCount(); ++row)
            List()->SetItemState(row, 0, wxLIST_STATE_SELECTED);
        for (const char* name : names)
            for (long row = 0; row < List()->GetItemCount(); ++row)
                if (List()->GetItemText(row).utf8_string() == name)
                    List()->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        Pump(50ms);
    }
    // Creates the engine once, on the first call made while a Java VM runs, and hands the same
    // instance to later calls; without Java it returns null each time.
    std::shared_ptr<LXSLEngine> Saxon() {
        std::string why;
        if (qv::test::EnsureJava(why) != qv::test::JavaState::Running)
            return nullptr;
        if (!m_saxon)
            m_saxon = std::make_shared<LTransformXSL_Saxon>(&GetJavaRuntime());
        return m_saxon;
    }
    // Looks up an open editor document by exact path and returns null when none matches, which
    // lets RunUntil poll it until the log has been opened.
    LDocumentInterface* OpenDocument(const std::u16string& path) {
        for (LDocumentInterface* document : m_glue.GetEditor().GetEditor()->GetDocuments())
            if (document->GetPath() == path)
                return document;
        return nullptr;
    }

    std::shared_ptr<LXSLEngine> m_saxon;
    std::vector<std::u16string> m_opened;
};

// The dialog is shown modeless so the test can set its controls and read their enabled states
// directly; the first checks are the state a new dialog starts in.
TEST_F(SchemaBatchWindow, BatchDialogEnablesAndColoursAsTheUserTypes) {
    auto* dialog = new QuorvinQuickBatchDlg(m_frame);
    dialog->Initialize();
    dialog->Show();
    ASSERT_TRUE(RunUntil([&] { return dialog->IsShownOnScreen(); }));
    EXPECT_EQ(FromWx(static_cast<wxTextCtrl*>(dialog->GetControl(3515))->GetValue()), u"xml");
    EXPECT_EQ(static_cast<wxChoice*>(dialog->GetControl(1005))->GetStringSelection(), "XML validation (SAX)");
    EXPECT_EQ(static_cast<wxChoice*>(dialog->GetControl(1010))->GetStringSelection(), "Locale");
    EXPECT_TRUE(static_cast<wxCheckBox*>(dialog->GetControl(3525))->GetValue());
    EXPECT_EQ(static_cast<wxTextCtrl*>(dialog->GetControl(3513))->GetValue(), "0");
    EXPECT_FALSE(dialog->GetControl(wxID_OK)->IsEnabled());
    EXPECT_FALSE(dialog->GetControl(3500)->IsEnabled());
    EXPECT_FALSE(dialog->GetControl(3536)->IsEnabled());

    // A folder that does not exist turns red when the edit loses the focus.
    dialog->GetStartFolderEdit()->SetValue("/no/such/folder");
    // Kill-focus is sent by hand with the edit as its object; the same event is sent again once
    // the folder exists.
    wxFocusEvent leave(wxEVT_KILL_FOCUS, 3501);
    leave.SetEventObject(dialog->GetStartFolderEdit());
    dialog->GetStartFolderEdit()->GetEventHandler()->ProcessEvent(leave);
    EXPECT_EQ(dialog->GetStartFolderEdit()->GetTextColor(), *wxRED);
    EXPECT_FALSE(dialog->GetControl(wxID_OK)->IsEnabled());
    // Setting this edit's text enables OK and two further controls, even though the start folder
    // is still red.
    static_cast<wxTextCtrl*>(dialog->GetControl(3510))->SetValue("log.xml");
    EXPECT_TRUE(dialog->GetControl(wxID_OK)->IsEnabled());
    EXPECT_TRUE(dialog->GetControl(3500)->IsEnabled());
    EXPECT_TRUE(dialog->GetControl(3519)->IsEnabled());

    // Schematron: only referenced schemas offered until an external one is ticked.
    auto* type = static_cast<wxChoice*>(dialog->GetControl(1005));
    // SetSelection sends no event, so the choice event follows it; the file saved later from this
    // dialog loads back as "Schematron rules".
    type->SetSelection(3);
    Click(type, wxEVT_CHOICE);
    EXPECT_TRUE(dialog->GetControl(3523)->IsEnabled());
    EXPECT_FALSE(dialog->GetControl(3525)->IsEnabled());
    // Ticking this box disables control 3523, which was enabled a moment before, and enables 3536
    // and 3537.
    static_cast<wxCheckBox*>(dialog->GetControl(3535))->SetValue(true);
    Click(dialog->GetControl(3535), wxEVT_CHECKBOX);
    EXPECT_FALSE(dialog->GetControl(3523)->IsEnabled());
    EXPECT_TRUE(dialog->GetControl(3536)->IsEnabled());
    EXPECT_TRUE(dialog->GetControl(3537)->IsEnabled());
    static_cast<wxCheckBox*>(dialog->GetControl(3512))->SetValue(true);
    Click(dialog->GetControl(3512), wxEVT_CHECKBOX);
    EXPECT_TRUE(dialog->GetControl(3513)->IsEnabled());
    Pump(100ms);
    SaveScreenshot("batch-dialog");

    // An existing folder is black again; "Save settings" writes beside it.
    dialog->GetStartFolderEdit()->SetValue(ToWx(U16Path(m_dir / "shown")));
    // Now that the folder exists, the kill-focus event takes the red away.
    dialog->GetStartFolderEdit()->GetEventHandler()->ProcessEvent(leave);
    EXPECT_NE(dialog->GetStartFolderEdit()->GetTextColor(), *wxRED);
    EXPECT_FALSE(dialog->GetControl(3505)->IsEnabled());
    // This box and a file name enable the save; "run.xml" is written into m_dir, the parent of the
    // start folder.
    static_cast<wxCheckBox*>(dialog->GetControl(3516))->SetValue(true);
    Click(dialog->GetControl(3516), wxEVT_CHECKBOX);
    static_cast<wxTextCtrl*>(dialog->GetControl(3517))->SetValue("run.xml");
    EXPECT_TRUE(dialog->GetControl(3505)->IsEnabled());
    EXPECT_TRUE(dialog->SaveSettings());
    EXPECT_TRUE(fs::exists(m_dir / "run.xml"));

    // Loaded into a fresh dialog, the file gives the same controls.
    auto* loaded = new QuorvinQuickBatchDlg(m_frame);
    // The settings file is set before Initialize; the loaded dialog is never shown, and its
    // controls are read as Initialize left them.
    loaded->SetSettingsFileToLoad(U16Path(m_dir / "run.xml"));
    loaded->Initialize();
    EXPECT_EQ(static_cast<wxChoice*>(loaded->GetControl(1005))->GetStringSelection(), "Schematron rules");
    EXPECT_EQ(FromWx(loaded->GetStartFolderEdit()->GetValue()), U16Path(m_dir / "shown"));
    EXPECT_TRUE(loaded->GetControl(wxID_OK)->IsEnabled());
    loaded->Destroy();
    dialog->Destroy();
}

TEST_F(SchemaBatchWindow, SmallDialogsOfTheLogTransformAndTheDocumentationTarget) {
    // The fields are set before TransferDataToWindow puts them in the controls;
    // TransferDataFromWindow later copies the edited result back into m_result.
    auto* transform = new QuorvinTransformOutputDlg(m_frame);
    transform->m_stylesheet = u"/s/log.xsl";
    transform->m_result = u"/out/log.html";
    transform->TransferDataToWindow();
    transform->Show();
    ASSERT_TRUE(RunUntil([&] { return transform->IsShownOnScreen(); }));
    Pump(100ms);
    SaveScreenshot("transform-output-dialog");
    transform->GetResultEdit()->SetValue("/out/other.html");
    transform->TransferDataFromWindow();
    EXPECT_EQ(transform->m_result, u"/out/other.html");
    transform->Destroy();

    // A new target dialog starts next to the schema, with its folder edit and Browse button
    // disabled; choosing the folder radio enables both and sets m_targetMode to 1.
    auto* target = new QuorvinSchemaDocTargetDlg(m_frame);
    target->m_folder = u"/docs";
    target->TransferDataToWindow();
    target->Show();
    ASSERT_TRUE(RunUntil([&] { return target->IsShownOnScreen(); }));
    EXPECT_TRUE(target->GetNextToSchema()->GetValue());
    EXPECT_FALSE(target->GetFolderEdit()->IsEnabled());
    EXPECT_FALSE(target->GetBrowseButton()->IsEnabled());
    target->GetToFolder()->SetValue(true);
    Click(target->GetToFolder(), wxEVT_RADIOBUTTON);
    EXPECT_TRUE(target->GetFolderEdit()->IsEnabled());
    EXPECT_TRUE(target->GetBrowseButton()->IsEnabled());
    EXPECT_EQ(target->m_targetMode, 1);
    Pump(100ms);
    SaveScreenshot("schema-doc-target-dialog");
    target->Destroy();
}

TEST_F(SchemaBatchWindow, DocumentationOfSelectedSchemasAndOfAFolder) {
    // Documentation needs Saxon, so without a Java VM the test is skipped.
    if (!Saxon())
        GTEST_SKIP() << "no Java VM";
    // b.xml is not a schema, so one message names it. The documentation of a.xsd goes on
    // regardless: its page a.html is written beside the schema and passed to the opener.
    Select({"a.xsd", "b.xml"});
    EXPECT_TRUE(CommandEnabled(*m_frame, ToWxId(cmd::kGenerateSchemaDoc)));
    ExpectDialog(wxID_OK);
    SendMenuCommand(*m_frame, ToWxId(cmd::kGenerateSchemaDoc));
    ASSERT_EQ(SeenDialogs().size(), 1u);
    EXPECT_EQ(SeenDialogs()[0].message,
              u"The file is not recognized as W3C schema:\n" + U16Path(m_dir / "shown/b.xml"));
    EXPECT_EQ(m_opened, std::vector<std::u16string>{U16Path(m_dir / "shown/a.html")});
    const std::string page = qv::test::ReadFileBytes(m_dir / "shown/a.html");
    EXPECT_NE(page.find("urn:a"), std::string::npos);

    // No program could show the page: said so, as Help > Contents does.
    fs::remove(m_dir / "shown/a.html");
    // An opener that fails makes the command show OpenFailedMessage, and the page is still
    // written.
    m_glue.GetSchemaTools().SetOpener([](const std::u16string&) { return false; });
    Select({"a.xsd"});
    ExpectDialog(wxID_OK);
    SendMenuCommand(*m_frame, ToWxId(cmd::kGenerateSchemaDoc));
    ASSERT_EQ(SeenDialogs().size(), 2u);
    EXPECT_EQ(SeenDialogs()[1].message,
              OpenFailedMessage(u"the schema documentation", U16Path(m_dir / "shown/a.html")));
    EXPECT_TRUE(fs::exists(m_dir / "shown/a.html"));
    // The recording opener is put back, so the next cases count openings again.
    m_glue.GetSchemaTools().SetOpener([this](const std::u16string& path) {
        m_opened.push_back(path);
        return true;
    });

    // Its page exists now: the save dialog comes, and Cancel leaves the page as it is.
    WriteFileBytes(m_dir / "shown/a.html", "mine");
    Select({"a.xsd"});
    ExpectDialog(wxID_CANCEL);
    SendMenuCommand(*m_frame, ToWxId(cmd::kGenerateSchemaDoc));
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "shown/a.html"), "mine");
    EXPECT_EQ(m_opened.size(), 1u);

    // A folder: the target dialog, then the walk with "Running", then the count of failures.
    Select({"sub"});
    // The hook answers the target dialog as a user would: it points the dialog at out and presses
    // OK from inside its modal loop. The screen is let settle before the screenshot.
    m_glue.GetSchemaTools().SetDialogHook([&](QuorvinSchemaDocTargetDlg& dialog) {
        WhenShown(dialog, [&] {
            WaitForSettledScreen(30s);
            dialog.GetToFolder()->SetValue(true);
            Click(dialog.GetToFolder(), wxEVT_RADIOBUTTON);
            dialog.GetFolderEdit()->SetValue(ToWx(U16Path(m_dir / "out")));
            EXPECT_TRUE(dialog.GetFolderEdit()->IsEnabled());
            WaitForSettledScreen(30s);
            SaveScreenshot("schema-doc-folder-target");
            Click(dialog.FindWindow(wxID_OK));
        });
    });
    // Two answers are queued: wxID_NONE for the dialog the hook drives, and OK for the final
    // message. The earlier cases left three entries, so this run adds entries four and five.
    ExpectDialog(wxID_NONE);
    ExpectDialog(wxID_OK);
    SendMenuCommand(*m_frame, ToWxId(cmd::kGenerateSchemaDoc));
    ASSERT_EQ(SeenDialogs().size(), 5u);
    EXPECT_EQ(SeenDialogs()[3].title, u"Generate Schema documentation");
    const std::u16string& done = SeenDialogs()[4].message;
    // rfind at position 0 tests that the message starts with this text, with s.xsd documented and
    // bad.xsd failed.
    EXPECT_EQ(done.rfind(u"Generation of Schema documentation is complete!\n\n1 documented, 1 failed:\n", 0),
              0u)
        << qv::U8(done);
    EXPECT_NE(done.find(u"bad.xsd"), std::u16string::npos);
    // With the folder target, the page goes straight into out rather than into an x subfolder, and
    // none is written next to s.xsd.
    EXPECT_TRUE(fs::exists(m_dir / "out/s.html"));
    EXPECT_FALSE(fs::exists(m_dir / "shown/sub/x/s.html"));
}

TEST_F(SchemaBatchWindow, CatalogTakesTheSchemasWithATargetNamespace) {
    // none.xsd has no target namespace, so one message lists it alone; a.xsd is added and written
    // to the user catalog.
    Select({"a.xsd", "none.xsd"});
    EXPECT_TRUE(CommandEnabled(*m_frame, ToWxId(cmd::kAddToSchemaCatalog)));
    ExpectDialog(wxID_OK);
    SendMenuCommand(*m_frame, ToWxId(cmd::kAddToSchemaCatalog));
    ASSERT_EQ(SeenDialogs().size(), 1u);
    EXPECT_EQ(SeenDialogs()[0].message, u"Unable to add the following schema files:\n\n" +
                                            U16Path(m_dir / "shown/none.xsd") +
                                            u"\n\nThose schema files do not define a target namespace.");
    // A separate LXMLCatalog reads the saved file, which shows the entry reached the disk; the
    // location is stored as a file URL.
    LXMLCatalog saved;
    saved.SetUserCatalogPath(U16Path(m_dir / "catalog.xml"));
    ASSERT_TRUE(saved.Load());
    std::u16string location;
    ASSERT_TRUE(saved.FindSchemaLocation(u"urn:a", location));
    EXPECT_EQ(location, qv::FileUrlFromPath(U16Path(m_dir / "shown/a.xsd")));
}

// Drives "Configure and run batch task..." through its real dialog, using a hook that fills the
// dialog in.
class BatchRunWindow : public SchemaBatchWindow {
protected:
    // Fills the dialog once it shows and presses "Run batch".
    // expectMessage: a message box follows the run.
    void RunFromDialog(const std::u16string& folder, const std::u16string& log, bool showMessage,
                       bool openLog, bool expectMessage) {
        // The arguments are captured by value for the hook, which runs during the menu command;
        // the dialog is taken by reference, since it exists only while its modal loop runs.
        m_glue.GetBatch().SetDialogHook([=, this](QuorvinQuickBatchDlg& dialog) {
            WhenShown(dialog, [=, this, &dialog] {
                // The start folder the dialog opened with is kept before it is overwritten, so
                // tests can check what the explorer selection put there.
                m_presetStart = FromWx(dialog.GetStartFolderEdit()->GetValue());
                dialog.GetStartFolderEdit()->SetValue(ToWx(folder));
                static_cast<wxChoice*>(dialog.GetControl(1005))->SetSelection(0);
                static_cast<wxTextCtrl*>(dialog.GetControl(3510))->SetValue(ToWx(log));
                static_cast<wxCheckBox*>(dialog.GetControl(3526))->SetValue(showMessage);
                static_cast<wxCheckBox*>(dialog.GetControl(3519))->SetValue(openLog);
                // SetValue and SetSelection raise no events, so ReadControls and UpdateControls
                // take the new values in before OK is pressed.
                dialog.ReadControls();
                dialog.UpdateControls();
                WaitForSettledScreen(30s);
                SaveScreenshot("batch-dialog-filled");
                Click(dialog.GetControl(wxID_OK));
            });
        });
        // wxID_NONE goes with the batch dialog itself, which the hook closes. With expectMessage,
        // an OK is also queued for a message box after the run.
        ExpectDialog(wxID_NONE);
        if (expectMessage)
            ExpectDialog(wxID_OK);
        SendMenuCommand(*m_frame, ToWxId(cmd::kConfigureBatch));
    }

    std::u16string m_presetStart; // the start folder the dialog opened with
};

TEST_F(BatchRunWindow, AFailingToolIsToldWithItsExitCodeWhileTheWindowGoesOn) {
    // Writes the log after a moment, prints, ends with 4.
    const fs::path tool = m_dir / "fake tool";
    const fs::path log = m_dir / "batch log.xml";
    WriteFileBytes(tool, "#!/bin/sh\nprintf '%s' \"$1\" > '" + (m_dir / "argv.txt").string() +
                             "'\ncp \"$1\" '" + (m_dir / "settings-read.xml").string() +
                             "'\nsleep 2\necho '<log/>' > '" + log.string() +
                             "'\necho 'checked 2 files'\necho 'gave up' >&2\nexit 4\n");
    // owner_all makes the script executable for the launch.
    fs::permissions(tool, fs::perms::owner_all);
    m_glue.GetBatch().SetToolPath(U16Path(tool));
    Select({"sub"});
    RunFromDialog(U16Path(m_dir / "shown"), U16Path(log), true, true, true);
    // Selecting sub put it into the dialog's start folder, even though the hook then set shown.
    EXPECT_EQ(m_presetStart, U16Path(m_dir / "shown/sub")); // the selected folder
    // The command came back while the tool still runs: the window is not held up by it.
    EXPECT_EQ(m_glue.GetBatch().GetRunningCount(), 1);
    EXPECT_EQ(SeenDialogs().size(), 1u);
    EXPECT_FALSE(fs::exists(log));
    ASSERT_TRUE(RunUntil([&] { return SeenDialogs().size() == 2; }));
    const std::u16string& told = SeenDialogs()[1].message;
    EXPECT_EQ(
        told.rfind(u"The batch run writing the log file " + U16Path(log) + u" has failed with exit code 4.",
                   0),
        0u)
        << qv::U8(told);
    // The message carries the tool's last output lines, stdout before stderr.
    EXPECT_NE(told.find(u"checked 2 files\ngave up"), std::u16string::npos) << qv::U8(told);
    EXPECT_EQ(m_glue.GetBatch().GetRunningCount(), 0);
    // The tool read the temporary settings file, which holds the dialog's unit.
    // It was the launch's own file, gone once the tool ended.
    const std::string settingsPath = qv::test::ReadFileBytes(m_dir / "argv.txt");
    // The settings passed to the tool are a temporary file in a folder of its own, and their text
    // holds well_formed_check. The whole folder is removed once the tool ends.
    EXPECT_EQ(fs::path(settingsPath).filename(), "quorvin_tmp_settings.xml");
    EXPECT_NE(qv::test::ReadFileBytes(m_dir / "settings-read.xml").find("well_formed_check"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(fs::path(settingsPath).parent_path()));
    // openLog was set, so even the failed run opens its log in the editor.
    ASSERT_TRUE(RunUntil([&] { return OpenDocument(U16Path(log)) != nullptr; }));
    m_frame->SelectPage(LMainTabPage::Editor);
    Pump(200ms);
    SaveScreenshot("batch-failed-log-opened");
}

// A settings file of three units selected in the explorer: the dialog shows its first unit, says
// that it keeps the two others, and the run gets all three, the two unchanged.
TEST_F(BatchRunWindow, ASelectedSettingsFileOfThreeUnitsRunsWithEveryUnit) {
    // Three units in order: a well-formed check on shown/sub, a JSON syntax check on shown, and a
    // well-formed check on shown/sub/x, each for the xml extension.
    LBatchSettings three;
    three.SetLogPath(U16Path(m_dir / "three-log.xml"));
    for (const char* folder : {"shown/sub", "shown", "shown/sub/x"}) {
        std::unique_ptr<LBatchUnit> unit;
        if (std::string(folder) == "shown")
            unit = std::make_unique<LJSONSyntaxBatchUnit>();
        else
            unit = std::make_unique<LWellFormedBatchUnit>();
        auto settings = std::make_unique<LBatchFolderSettings>();
        settings->m_folder = U16Path(m_dir / folder);
        unit->SetFolderSettings(std::move(settings));
        unit->AddExtension(u"xml");
        three.AddUnit(std::move(unit));
    }
    std::u16string error;
    ASSERT_TRUE(three.SaveToFile(U16Path(m_dir / "shown/three.xml"), error)) << qv::U8(error);
    const std::string original = qv::test::ReadFileBytes(m_dir / "shown/three.xml");
    const fs::path tool = m_dir / "copying tool";
    // This tool only copies the settings it is given and exits with 0, so the run's units can be
    // read back.
    WriteFileBytes(tool, "#!/bin/sh\ncp \"$1\" '" + (m_dir / "settings-read.xml").string() + "'\nexit 0\n");
    fs::permissions(tool, fs::perms::owner_all);
    m_glue.GetBatch().SetToolPath(U16Path(tool));
    // The explorer lists a new file only after its refresh, so the test waits for the row before
    // selecting it.
    ASSERT_TRUE(RunUntil(
        [&] {
            for (long row = 0; row < List()->GetItemCount(); ++row)
                if (List()->GetItemText(row) == "three.xml")
                    return true;
            return false;
        },
        20s));
    Select({"three.xml"});

    std::u16string start;
    wxString kept;
    bool keptShown = false;
    // The hook records the dialog's start folder and the kept-units label, then presses OK without
    // changing anything.
    m_glue.GetBatch().SetDialogHook([&](QuorvinQuickBatchDlg& dialog) {
        WhenShown(dialog, [&] {
            start = FromWx(dialog.GetStartFolderEdit()->GetValue());
            kept = dialog.GetKeptUnitsLabel()->GetLabel();
            keptShown = dialog.GetKeptUnitsLabel()->IsShown();
            WaitForSettledScreen(3s);
            SaveScreenshot("batch-dialog-kept-units");
            Click(dialog.GetControl(wxID_OK));
        });
    });
    // Only the dialog itself is expected; no message box is answered after this run.
    ExpectDialog(wxID_NONE);
    SendMenuCommand(*m_frame, ToWxId(cmd::kConfigureBatch));
    ASSERT_TRUE(RunUntil(
        [&] { return fs::exists(m_dir / "settings-read.xml") && m_glue.GetBatch().GetRunningCount() == 0; },
        60s));
    // The dialog opens on the first unit's folder, and its label counts the other two units.
    EXPECT_EQ(start, U16Path(m_dir / "shown/sub"));
    EXPECT_TRUE(keptShown);
    EXPECT_EQ(kept,
              "2 further units of the settings file are kept unchanged; this dialog does not show them.");
    // The file itself is left as it was; the run's settings hold the three units in order.
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "shown/three.xml"), original);
    LBatchSettings read;
    ASSERT_TRUE(read.LoadFromFile(U16Path(m_dir / "settings-read.xml")));
    ASSERT_EQ(read.GetUnits().size(), 3u);
    // Types are flag sets joined with kBatchUnitBase. The JSON unit stays second with its folder,
    // and the last unit keeps shown/sub/x, so the order and the two units the dialog did not show
    // came through unchanged.
    EXPECT_EQ(read.GetUnits()[0]->GetType(), kBatchUnitBase | kBatchUnitWellFormed);
    EXPECT_EQ(read.GetUnits()[1]->GetType(), kBatchUnitBase | kBatchUnitJSONSyntax);
    EXPECT_EQ(read.GetUnits()[1]->GetFolderSettings()->m_folder, U16Path(m_dir / "shown"));
    EXPECT_EQ(read.GetUnits()[2]->GetFolderSettings()->m_folder, U16Path(m_dir / "shown/sub/x"));
}

TEST_F(BatchRunWindow, TheRealToolWritesItsLogAndTheLogOpens) {
    // An unclosed element gives the real tool an error to log, which the opened log must name.
    WriteFileBytes(m_dir / "shown/sub/broken.xml", "<a>");
    m_glue.GetBatch().SetToolPath(U16Path(qv::test::BuildDir() / "bin/quorvin"));
    Select({"sub"});
    // A relative log lands beside the unit's folder. With "Show message box" the run is waited
    // for and the log opens whole at its end: opened while the tool still writes it, the file
    // changes under the document and its reload question would depend on the machine's speed.
    RunFromDialog(U16Path(m_dir / "shown/sub"), u"sub-log.xml", true, true, true);
    // The relative log name resolves against the parent of shown/sub, so the log lands as
    // shown/sub-log.xml.
    const std::u16string log = U16Path(m_dir / "shown/sub-log.xml");
    ASSERT_TRUE(
        RunUntil([&] { return OpenDocument(log) != nullptr && m_glue.GetBatch().GetRunningCount() == 0; }));
    std::u16string text;
    OpenDocument(log)->GetText(text);
    EXPECT_NE(text.find(u"broken.xml"), std::u16string::npos) << qv::U8(text);
    // Two entries: the batch dialog and the end-of-run message, which names the log's full path.
    ASSERT_EQ(SeenDialogs().size(), 2u);
    EXPECT_NE(SeenDialogs()[1].message.find(log), std::u16string::npos) << qv::U8(SeenDialogs()[1].message);
    m_frame->SelectPage(LMainTabPage::Editor);
    Pump(200ms);
    SaveScreenshot("batch-log-opened");
}

} // namespace
