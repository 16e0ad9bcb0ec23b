// The Quick Associations pane on a real main window: it follows the active document and the
// page, the user's typing and clicks become the document's associations (which the JSON Schema
// check then uses), the "..." buttons choose a file and the open buttons open it, a relative path
// beside the document, a missing one with the editor's message.
#include <gtest/gtest.h>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <filesystem>

#include "app/core/DocumentCommands.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/LAppGlue.h"
#include "editor/core/QuickAssociations.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "editor/ui/LQuorvinQuickAssocPane.h"
#include "editor/ui/LQuorvinView.h"
#include "engine/results/LValidateResults.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/settings/LEditorFont.h"
#include "engine/settings/LFileExtensionList.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "tests/app/ui/AppWindowFixture.h"
#include "tests/support/FakeUiHooks.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;
namespace fs = std::filesystem;
using qv::test::U16Path;

// Counts the pane's change notices and passes them on to the application.
struct CountingEvents : LQuorvinQuickAssocPaneEvents {
    LQuorvinQuickAssocPaneEvents* next = nullptr;
    int calls = 0;
    void OnAssociationsChanged() override {
        ++calls;
        if (next)
            next->OnAssociationsChanged();
    }
};

class QuickAssocPane : public AppWindowTest {
protected:
    QuickAssocPane() : AppWindowTest({.database = true, .catalog = true}) {}
    void SetUp() override {
        m_settings.m_CheckXMLWellFormedOnOpen = false;
        m_settings.m_CheckJSONWellFormedOnOpen = false;
        fs::create_directories(m_dir / "data");
        ASSERT_TRUE(m_database.OpenDatabase(U16Path(m_dir / "data") + u"/"));
        ASSERT_TRUE(ShowMainWindow({.size = {1100, 800}, .reportWindows = true}));
        m_pane = m_glue.GetQuickAssoc().GetPane();
        ASSERT_NE(m_pane, nullptr);
        ASSERT_EQ(m_frame->GetPaneWindow(LPane::QuickAssoc), m_pane);
        m_frame->ShowPane(LPane::QuickAssoc, true);
        m_counter.next = m_pane->GetFields().m_events;
        ASSERT_EQ(m_counter.next, &m_glue.GetQuickAssoc());
        m_pane->GetFields().m_events = &m_counter;
    }
    fs::path Write(const std::string& name, const std::string& bytes) {
        fs::create_directories((m_dir / name).parent_path());
        qv::test::WriteFileBytes(m_dir / name, bytes);
        return m_dir / name;
    }
    LQuorvinDocument* Open(const fs::path& file) {
        LQuorvinDocument* document = m_glue.GetOpener().OpenDocument(U16Path(file));
        Pump(30ms);
        return document;
    }
    LQuorvinDocument* Active() { return m_glue.GetEditor().GetActiveDocument(); }
    wxTextCtrl* Edit(LAssociationKind kind) { return m_pane->GetEdit(kind); }
    std::u16string Field(LAssociationKind kind) {
        return qv::Utf8ToUtf16(Edit(kind)->GetValue().utf8_string());
    }
    bool Usable(int id) {
        Pump(30ms); // the controls' update runs when the loop is idle
        m_pane->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        return m_pane->GetControl(id)->IsEnabled();
    }
    void Click(wxWindow* control) { ClickControl(*control); }
    void TypeAtEnd(wxTextCtrl* edit, const char* text) {
        Click(edit);
        ASSERT_TRUE(RunUntil([&] { return wxWindow::FindFocus() == edit; }));
        edit->SetInsertionPointEnd();
        wxUIActionSimulator input;
        input.Text(text);
        Pump(50ms);
    }

    LQuorvinQuickAssocPane* m_pane = nullptr;
    CountingEvents m_counter;
};

TEST_F(QuickAssocPane, FollowsTheActiveDocumentAndWritesTheUsersChangesIntoIt) {
    Write("schema.json", R"({"type": "object", "properties": {"a": {"type": "string"}}})");
    LQuorvinDocument* json = Open(Write("doc.json", "{\n  \"b\": true,\n  \"a\": 1\n}\n"));
    ASSERT_NE(json, nullptr);
    LQuorvinDocument* xml = Open(Write("order.xml", "<order/>\n"));
    ASSERT_NE(xml, nullptr);
    ASSERT_EQ(Active(), xml);

    // A record set by a command shows at once, without telling it back.
    xml->SetAssociations({u"order.xsl", u"/rules/order.sch", u"", false});
    EXPECT_EQ(Field(LAssociationKind::Stylesheet), u"order.xsl");
    EXPECT_EQ(Field(LAssociationKind::Schematron), u"/rules/order.sch");
    EXPECT_EQ(m_counter.calls, 0);
    EXPECT_TRUE(Usable(cmd::kOpenAssociatedStylesheet));
    EXPECT_FALSE(Usable(cmd::kOpenAssociatedJSONSchema));

    // Another document in front: its record, again without a notice.
    m_glue.GetEditor().GetEditor()->ActivateDocument(json, true);
    Pump(30ms);
    ASSERT_EQ(Active(), json);
    EXPECT_EQ(m_pane->GetAssociations(), LFileAssociation{});
    EXPECT_EQ(Field(LAssociationKind::Stylesheet), u"");
    EXPECT_EQ(m_counter.calls, 0);
    EXPECT_FALSE(Usable(cmd::kOpenAssociatedStylesheet));
    EXPECT_TRUE(Usable(cmd::kBrowseJSONSchema));

    // Typing: one notice per character, each one the document's record at once.
    TypeAtEnd(Edit(LAssociationKind::JSONSchema), "schema.json");
    EXPECT_EQ(m_counter.calls, 11);
    EXPECT_EQ(json->GetAssociations().m_jsonSchemaPath, u"schema.json");
    EXPECT_EQ(Field(LAssociationKind::JSONSchema), u"schema.json"); // nothing written back over it
    EXPECT_EQ(Edit(LAssociationKind::JSONSchema)->GetInsertionPoint(), 11);
    EXPECT_TRUE(Usable(cmd::kOpenAssociatedJSONSchema));
    EXPECT_EQ(xml->GetAssociations().m_jsonSchemaPath, u""); // the other document keeps its own
    SaveScreenshot("typed");

    // The JSON Schema check reads what the pane wrote: the relative path beside the document.
    ASSERT_TRUE(CommandEnabled(*m_frame, ToWxId(cmd::kValidateJSONSchema)));
    SendMenuCommand(*m_frame, ToWxId(cmd::kValidateJSONSchema));
    Pump(50ms);
    ASSERT_NE(json->GetResults(), nullptr);
    EXPECT_FALSE(json->GetResults()->Passed());
    ASSERT_EQ(json->GetResults()->GetCount(), 1u);
    EXPECT_EQ(json->GetResults()->GetResult(0)->m_instancePointer, u"/a");

    // Two clicks on the check box: marked, then not, one notice each; the document follows.
    const int before = m_counter.calls;
    Click(m_pane->GetCheckBox());
    EXPECT_TRUE(m_pane->GetCheckBox()->IsChecked());
    EXPECT_TRUE(json->GetAssociations().m_isJSONSchema);
    EXPECT_EQ(json->GetJSONWords().size(), 37u);
    Click(m_pane->GetCheckBox());
    EXPECT_FALSE(m_pane->GetCheckBox()->IsChecked());
    EXPECT_FALSE(json->GetAssociations().m_isJSONSchema);
    EXPECT_EQ(m_counter.calls, before + 2);

    // Another page: the controls rest and keep their text; back on the Editor page they work.
    m_frame->SelectPage(LMainTabPage::Reports);
    Pump(30ms);
    EXPECT_FALSE(Usable(cmd::kQuickAssocJSONSchemaEdit));
    EXPECT_FALSE(Usable(cmd::kBrowseStylesheet));
    EXPECT_FALSE(Usable(cmd::kOpenAssociatedJSONSchema));
    EXPECT_EQ(Field(LAssociationKind::JSONSchema), u"schema.json");
    m_frame->SelectPage(LMainTabPage::Editor);
    Pump(30ms);
    EXPECT_TRUE(Usable(cmd::kQuickAssocJSONSchemaEdit));

    // The records stay with their files: closed and opened again, the pane shows them.
    ASSERT_TRUE(m_glue.GetEditor().CloseAllDocuments());
    Pump(30ms);
    EXPECT_EQ(m_pane->GetAssociations(), LFileAssociation{});
    EXPECT_FALSE(Usable(cmd::kQuickAssocStylesheetEdit));
    EXPECT_FALSE(Usable(cmd::kQuickAssocIsJSONSchema));
    json = Open(m_dir / "doc.json");
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(Field(LAssociationKind::JSONSchema), u"schema.json");
    EXPECT_EQ(m_counter.calls, before + 2);

    // A new JSON schema document is marked as one once it is in front: the pane shows the mark.
    SendMenuCommand(*m_frame, ToWxId(cmd::kFileNewJSONSchema));
    Pump(30ms);
    ASSERT_NE(Active(), json);
    ASSERT_TRUE(Active()->GetAssociations().m_isJSONSchema);
    EXPECT_TRUE(m_pane->GetCheckBox()->IsChecked());
    EXPECT_EQ(Field(LAssociationKind::JSONSchema), u"");
    EXPECT_EQ(m_counter.calls, before + 2);
}

TEST_F(QuickAssocPane, BrowseChoosesAFileAndOpenFindsItBesideTheDocument) {
    const fs::path style = Write("style.xsl", "<xsl:stylesheet version=\"1.0\" "
                                              "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\"/>\n");
    const fs::path rules =
        Write("rules dir/r\xc3\xa4 #1.sch", "<schema xmlns=\"http://purl.oclc.org/dsdl/schematron\"/>\n");
    LQuorvinDocument* document = Open(Write("docs/order.xml", "<order/>\n"));
    ASSERT_NE(document, nullptr);

    {
        // The dialog: its title and filters, starting in the document's folder; the choice is the
        // document's at once and its open button works.
        qv::test::FakeUiHooks hooks;
        hooks.chosenPath = U16Path(rules);
        Click(m_pane->GetControl(cmd::kBrowseSchematron));
        ASSERT_EQ(hooks.dialogs.size(), 1u);
        EXPECT_FALSE(hooks.dialogs[0].save);
        EXPECT_EQ(hooks.dialogs[0].request.title, u"Select Schematron schema");
        EXPECT_EQ(hooks.dialogs[0].request.filterPatterns[0], u"*.sch");
        EXPECT_TRUE(hooks.dialogs[0].request.fileMustExist);
        EXPECT_EQ(hooks.dialogs[0].proposedPath, U16Path(m_dir / "docs") + u"/");
        EXPECT_EQ(document->GetAssociations().m_schematronPath, U16Path(rules));
        EXPECT_EQ(Field(LAssociationKind::Schematron), U16Path(rules));
        EXPECT_TRUE(Usable(cmd::kOpenAssociatedSchematron));
        SaveScreenshot("browsed");

        // A long path is shown and kept whole.
        const std::u16string longPath = u"/d/" + std::u16string(400, u'x') + u".sch";
        hooks.chosenPath = longPath;
        Click(m_pane->GetControl(cmd::kBrowseSchematron));
        EXPECT_EQ(Field(LAssociationKind::Schematron), longPath);
        EXPECT_EQ(document->GetAssociations().m_schematronPath, longPath);
        hooks.chosenPath = U16Path(rules);
        Click(m_pane->GetControl(cmd::kBrowseSchematron));
        ASSERT_EQ(hooks.dialogs.size(), 3u);
        // The dialog starts at the file the field names.
        EXPECT_EQ(hooks.dialogs[2].proposedPath, longPath);

        // Cancelled: nothing changes.
        hooks.chosenPath.reset();
        Click(m_pane->GetControl(cmd::kBrowseStylesheet));
        ASSERT_EQ(hooks.dialogs.size(), 4u);
        EXPECT_EQ(hooks.dialogs[3].request.title, u"Select stylesheet");
        EXPECT_EQ(document->GetAssociations().m_stylesheetPath, u"");
        EXPECT_FALSE(Usable(cmd::kOpenAssociatedStylesheet));
    }

    Click(m_pane->GetControl(cmd::kOpenAssociatedSchematron));
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(Active()->GetPath(), U16Path(rules));
    // The schema's own (empty) record shows now.
    EXPECT_EQ(Field(LAssociationKind::Schematron), u"");

    // A relative stylesheet path leads beside the document.
    m_glue.GetEditor().GetEditor()->ActivateDocument(document, true);
    Pump(30ms);
    TypeAtEnd(Edit(LAssociationKind::Stylesheet), "../style.xsl");
    EXPECT_EQ(document->GetAssociations().m_stylesheetPath, u"../style.xsl");
    Click(m_pane->GetControl(cmd::kOpenAssociatedStylesheet));
    ASSERT_NE(Active(), nullptr);
    EXPECT_EQ(Active()->GetPath(), U16Path(style));
    // The opened file takes the keys.
    EXPECT_TRUE(RunUntil([&] {
        wxWindow* focus = wxWindow::FindFocus();
        return focus && Active()->GetActiveView() &&
               (focus == Active()->GetActiveView()->GetViewWindow() ||
                Active()->GetActiveView()->GetViewWindow()->IsDescendant(focus));
    }));
    SaveScreenshot("opened");

    // A file that is not there: the editor says so, with the path it looked for.
    m_glue.GetEditor().GetEditor()->ActivateDocument(document, true);
    Pump(30ms);
    document->SetAssociations({u"", u"", u"missing.json", false});
    ExpectDialog(wxID_OK);
    Click(m_pane->GetControl(cmd::kOpenAssociatedJSONSchema));
    ASSERT_EQ(SeenDialogs().size(), 1u);
    const std::string message = qv::U8(SeenDialogs()[0].message);
    EXPECT_NE(message.find("Unable to load document"), std::string::npos) << message;
    EXPECT_NE(message.find((m_dir / "docs" / "missing.json").string()), std::string::npos) << message;
    EXPECT_EQ(Active(), document);
}

} // namespace

namespace {

// The window made as small as it goes, a JSON document shown in its grid and the pane in front:
// every pane still has the room its scroll bars and entries need (GTK complains otherwise, which
// fails the test), and the window comes back whole.
TEST_F(QuickAssocPane, TheWindowAtItsSmallestGivesEveryControlItsRoom) {
    Open(Write("doc.json", "{\"a\": [1, 2], \"b\": {\"c\": true}}\n"));
    m_frame->ShowPane(LPane::QuickAssoc, true);
    Pump(50ms);
    for (const wxSize size : {wxSize(300, 200), wxSize(1100, 800), wxSize(1100, 200), wxSize(300, 800)}) {
        SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
        m_frame->SetSize(size);
        Pump(50ms);
        m_frame->ShowPane(LPane::FindReplace, true);
        Pump(50ms);
        m_frame->ShowPane(LPane::QuickAssoc, true);
        Pump(50ms);
        EXPECT_EQ(m_frame->GetSize(), wxSize(std::max(size.x, m_frame->GetMinSize().x),
                                             std::max(size.y, m_frame->GetMinSize().y)));
    }
    m_frame->SetSize(1100, 800);
    Pump(50ms);
    SaveScreenshot("restored");
}

} // namespace
