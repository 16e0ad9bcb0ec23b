// Signing and verifying on a real main window: the signing dialog driven as the user does (a key
// from a PKCS#12 file made by openssl), the signed document opened beside the original and
// accepted by xmlsec1, its verification with the key prompt, a wrong password, a document that
// is not well-formed, the reference id lookup and the certificate dialog over the user's store.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/LAppGlue.h"
#include "app/ui/SignatureDialogs.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "editor/ui/LQuorvinTextView.h"
#include "engine/dsig/LCertificateStore.h"
#include "engine/results/LValidateResults.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LColorTable.h"
#include "engine/settings/LEditorFont.h"
#include "engine/settings/LFileExtensionList.h"
#include "explorer/core/LExplorerListModel.h"
#include "explorer/core/WSFileRecord.h"
#include "explorer/ui/LQuorvinFileExplorerList.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"
#include "tests/app/ui/AppWindowFixture.h"
#include "tests/engine/dsig/DSIGTestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "tests/support/gui/GuiTest.h"

namespace {

using namespace qv::test::gui;
using qv::test::KeyFile;

constexpr const char* kOrder = R"(<?xml version="1.0" encoding="UTF-8"?>
<order xmlns="urn:example:order">
  <item Id="i1">Apple</item>
  <item Id="i2">Pear</item>
  <item Id="i2">Plum</item>
</order>
)";

constexpr const char* kOrderUnique = R"(<?xml version="1.0" encoding="UTF-8"?>
<order xmlns="urn:example:order">
  <item Id="i1">Apple</item>
  <item Id="i2">Pear</item>
</order>
)";

std::string FromWxValue(const wxString& text) {
    return text.utf8_string();
}

template <class T> T* Find(wxWindow& dialog, int id) {
    return dynamic_cast<T*>(dialog.FindWindow(id));
}

void Click(wxWindow& dialog, int id) {
    auto* button = Find<wxButton>(dialog, id);
    ASSERT_NE(button, nullptr) << id;
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

// A button pressed with the mouse: what it opens (a cell's drop-down list) has the click that
// GTK needs to place a pop-up by.
void ClickWithTheMouse(wxWindow& dialog, int id) {
    auto* button = Find<wxButton>(dialog, id);
    ASSERT_NE(button, nullptr) << id;
    ASSERT_TRUE(RunUntil([&] { return button->IsShownOnScreen(); }));
    ClickControl(*button);
}

void Choose(wxWindow& dialog, int id) {
    auto* radio = Find<wxRadioButton>(dialog, id);
    ASSERT_NE(radio, nullptr) << id;
    radio->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, id);
    event.SetEventObject(radio);
    event.SetInt(1);
    radio->GetEventHandler()->ProcessEvent(event);
}

void Select(wxWindow& dialog, int id, int selection) {
    auto* choice = Find<wxChoice>(dialog, id);
    ASSERT_NE(choice, nullptr) << id;
    choice->SetSelection(selection);
    wxCommandEvent event(wxEVT_CHOICE, id);
    event.SetEventObject(choice);
    event.SetInt(selection);
    choice->GetEventHandler()->ProcessEvent(event);
}

void Type(wxWindow& dialog, int id, const std::string& text) {
    auto* edit = Find<wxTextCtrl>(dialog, id);
    ASSERT_NE(edit, nullptr) << id;
    edit->SetValue(wxString::FromUTF8(text)); // sends the text event
}

// The explorer list's "Signature" column.
int SignatureColumn() {
    for (int column = 0; column < kExplorerColumnCount; ++column)
        if (std::u16string_view(kExplorerColumns[column].m_heading) == u"Signature")
            return column;
    return -1;
}

bool Enabled(wxWindow& dialog, int id) {
    wxWindow* window = dialog.FindWindow(id);
    return window && window->IsEnabled();
}

class SignatureWindow : public AppWindowTest {
protected:
    SignatureWindow() : AppWindowTest({.certificates = true}) {}
    void SetUp() override {
        ASSERT_FALSE(qv::test::KeyDir().empty()) << "QV_DSIG_KEYS is not set";
        m_settings.m_CheckXMLWellFormedOnOpen = false;
        ASSERT_TRUE(ShowMainWindow({.size = {1000, 720}, .reportWindows = true}));
    }
    LQuorvinDocument* Open(const char* name, const std::string& text) {
        const std::u16string content = qv::Utf8ToUtf16(text);
        LQuorvinDocument* document = m_glue.GetOpener().CreateDocumentFromText(
            qv::Utf8ToUtf16(name), &content, LContentFormat::XML, LViewKind::Text);
        m_frame->SelectPage(LMainTabPage::Editor);
        Pump(30ms);
        return document;
    }
    LQuorvinDocument* Active() { return m_glue.GetEditor().GetActiveDocument(); }
    // The signing dialog filled as the user fills it: a key from the RSA PKCS#12 file.
    void FillRsaKey(wxDialog& dialog, const std::string& password) {
        Choose(dialog, sigdlg::kUseFile);
        Select(dialog, sigdlg::kKeyType, 0);
        Select(dialog, sigdlg::kHash, 1);
        Type(dialog, sigdlg::kPfxFile, KeyFile("rsa.p12").string());
        Type(dialog, sigdlg::kPassword, password);
    }
};

TEST_F(SignatureWindow, SignsTheActiveDocumentIntoANewOneAndVerifiesIt) {
    Open("order.xml", kOrderUnique);
    EXPECT_EQ(m_glue.GetSignatures().GetSignDialog(), nullptr); // made on first use
    bool sawDialog = false;
    m_glue.GetSignatures().SetDialogHook([&](wxDialog& dialog) {
        dialog.CallAfter([&] {
            sawDialog = true;
            EXPECT_EQ(FromWxValue(Find<wxTextCtrl>(dialog, sigdlg::kPostfix)->GetValue()), "_signed");
            // A certificate is the first choice: nothing to sign with yet.
            EXPECT_FALSE(Enabled(dialog, wxID_OK));
            Choose(dialog, sigdlg::kUseFile);
            Select(dialog, sigdlg::kKeyType, 2);
            // HMAC: the hash and the password, no PFX file.
            EXPECT_TRUE(Enabled(dialog, sigdlg::kHash));
            EXPECT_TRUE(Enabled(dialog, sigdlg::kPassword));
            EXPECT_FALSE(Enabled(dialog, sigdlg::kPfxFile));
            FillRsaKey(dialog, "rsa-secret");
            // RSA: the PFX file with its password, and the hash too.
            EXPECT_TRUE(Enabled(dialog, sigdlg::kPfxFile));
            EXPECT_TRUE(Enabled(dialog, sigdlg::kPassword));
            EXPECT_TRUE(Enabled(dialog, sigdlg::kHash));
            EXPECT_FALSE(Enabled(dialog, sigdlg::kSelectCertificate));
            EXPECT_TRUE(Enabled(dialog, wxID_OK));
            // The Editor names the new document with the postfix; files are not saved here.
            EXPECT_TRUE(Enabled(dialog, sigdlg::kPostfix));
            EXPECT_FALSE(Enabled(dialog, sigdlg::kOutputAsk));
            Pump(50ms);
            SaveScreenshot("sign-dialog");
            Click(dialog, wxID_OK);
        });
    });
    ExpectDialog(wxID_NONE);
    SendMenuCommand(*m_frame, ToWxId(cmd::kSignXML));
    ASSERT_TRUE(RunUntil([&] { return Active() && Active()->GetDisplayName() == u"order_signed.xml"; }));
    EXPECT_TRUE(sawDialog);
    LDSIGSignDlg* signDialog = m_glue.GetSignatures().GetSignDialog();
    ASSERT_NE(signDialog, nullptr);
    // The password is gone once the signing is done; the other choices stay.
    EXPECT_TRUE(signDialog->m_choices.password.empty());
    EXPECT_TRUE(Find<wxTextCtrl>(*signDialog, sigdlg::kPassword)->GetValue().empty());
    EXPECT_EQ(signDialog->m_choices.pfxFile, qv::test::U16Path(KeyFile("rsa.p12")));
    std::u16string text;
    Active()->GetText(text);
    qv::test::WriteFileBytes(m_dir / "signed.xml", qv::Utf16ToUtf8(text));
    std::string said;
    EXPECT_TRUE(
        qv::test::Xmlsec1Verifies({"--trusted-pem", KeyFile("ca.pem").string()}, m_dir / "signed.xml", &said))
        << said << qv::Utf16ToUtf8(text);
    EXPECT_NE(text.find(u"xmldsig-more#rsa-sha256"), std::u16string::npos);
    Pump(50ms);
    SaveScreenshot("signed-document");

    // Verified by the key in its KeyInfo: valid, with the warning that the signer is not known.
    m_glue.GetSignatures().SetDialogHook([&](wxDialog& dialog) {
        dialog.CallAfter([&] {
            Choose(dialog, sigdlg::kVerifyFromPassword);
            EXPECT_FALSE(Enabled(dialog, wxID_OK));
            Choose(dialog, sigdlg::kVerifyFromKeyInfo);
            EXPECT_TRUE(Enabled(dialog, wxID_OK));
            EXPECT_FALSE(Enabled(dialog, sigdlg::kVerifyPassword));
            Pump(50ms);
            SaveScreenshot("key-dialog");
            Click(dialog, wxID_OK);
        });
    });
    m_frame->ShowPane(LPane::Results, true);
    ExpectDialog(wxID_NONE);
    SendMenuCommand(*m_frame, ToWxId(cmd::kVerifySignature));
    ASSERT_TRUE(RunUntil([&] { return Active()->GetResults() && Active()->GetResults()->GetCount() > 0; }));
    const LValidateResults* results = Active()->GetResults();
    EXPECT_EQ(results->GetResult(0)->m_description, u"The signature is valid.");
    EXPECT_EQ(results->m_kind, LResultsKind::SignatureVerification);
    Pump(100ms);
    SaveScreenshot("verified-document");
}

// The signed document is made by the program and is on no disk: it is modified from the start,
// and Close asks before it goes. Close All asks every question before any document closes, as
// the exit does: Cancel at the last question leaves every document open, the signed one and the
// untouched ones to its left among them.
TEST_F(SignatureWindow, TheSignedDocumentIsNeverClosedWithoutAQuestion) {
    qv::test::WriteFileBytes(m_dir / "left.xml", "<left/>\n");
    qv::test::WriteFileBytes(m_dir / "right.xml", "<right/>\n");
    ASSERT_NE(m_glue.GetOpener().OpenDocument(qv::test::U16Path(m_dir / "left.xml")), nullptr);
    Open("order.xml", kOrderUnique);
    m_glue.GetSignatures().SetDialogHook([&](wxDialog& dialog) {
        dialog.CallAfter([&] {
            FillRsaKey(dialog, "rsa-secret");
            Click(dialog, wxID_OK);
        });
    });
    ExpectDialog(wxID_NONE);
    SendMenuCommand(*m_frame, ToWxId(cmd::kSignXML));
    ASSERT_TRUE(RunUntil([&] { return Active() && Active()->GetDisplayName() == u"order_signed.xml"; }));
    LQuorvinDocument* signedDocument = Active();
    EXPECT_TRUE(signedDocument->IsModified(false));
    LEditorWndTabCtrl* group = nullptr;
    const int tab = m_editor->FindDocumentTab(signedDocument, &group);
    ASSERT_GE(tab, 0);
    EXPECT_EQ(group->GetPageText(static_cast<size_t>(tab)), "order_signed.xml*");

    ExpectDialog(wxID_CANCEL);
    SendMenuCommand(*m_frame, ToWxId(cmd::kFileClose));
    ASSERT_FALSE(SeenDialogs().empty());
    EXPECT_EQ(SeenDialogs().back().title, u"order_signed.xml - XML Ostrelin");
    ASSERT_EQ(m_editor->GetDocuments().size(), 3u) << "Close took the signed document without a question";

    LQuorvinDocument* right = m_glue.GetOpener().OpenDocument(qv::test::U16Path(m_dir / "right.xml"));
    ASSERT_NE(right, nullptr);
    right->GetTextView().GetComponent()->AppendText("<!-- typed -->");
    Pump();
    const std::size_t seen = SeenDialogs().size();
    ExpectDialog(wxID_NO);
    ExpectDialog(wxID_CANCEL);
    SendMenuCommand(*m_frame, ToWxId(cmd::kFileCloseAll));
    ASSERT_EQ(SeenDialogs().size(), seen + 2);
    EXPECT_EQ(SeenDialogs()[seen].title, u"order_signed.xml - XML Ostrelin");
    EXPECT_EQ(SeenDialogs()[seen + 1].title, u"right.xml - XML Ostrelin");
    EXPECT_EQ(m_editor->GetDocuments().size(), 4u) << "documents closed before every question was answered";
    EXPECT_TRUE(signedDocument->IsModified(false));
    Pump(50ms);
    SaveScreenshot("after-cancel");
}

// The new document keeps the document type declaration as the text has it (the parser's own
// expands the reference in the entity value, and the result would not be well-formed) and, with
// no declaration in the text, says UTF-8; xmllint reads it and xmlsec1 verifies it.
TEST_F(SignatureWindow, TheSignedDocumentKeepsItsDocumentTypeAsWritten) {
    Open("e.xml", "<!DOCTYPE r [<!ENTITY a \"x &#38;#38; y\">]>\n<r>&a;</r>\n");
    m_glue.GetSignatures().SetDialogHook([&](wxDialog& dialog) {
        dialog.CallAfter([&] {
            Choose(dialog, sigdlg::kUseFile);
            Select(dialog, sigdlg::kKeyType, 2);
            Type(dialog, sigdlg::kPassword, "shared secret");
            Click(dialog, wxID_OK);
        });
    });
    ExpectDialog(wxID_NONE);
    SendMenuCommand(*m_frame, ToWxId(cmd::kSignXML));
    ASSERT_TRUE(RunUntil([&] { return Active() && Active()->GetDisplayName() == u"e_signed.xml"; }));
    EXPECT_EQ(SeenDialogs().size(), 1u) << "the signing dialog only";
    std::u16string text;
    Active()->GetText(text);
    const std::string signedText = qv::Utf16ToUtf8(text);
    EXPECT_TRUE(
        signedText.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE r [<!ENTITY a \"x "
                               "&#38;#38; y\">]>\n<r>x &amp; y<ds:Signature"))
        << signedText;
    qv::test::WriteFileBytes(m_dir / "signed.xml", signedText);
    qv::test::WriteFileBytes(m_dir / "hmac.key", "shared secret");
    const qv::test::ProgramRun xmllint =
        qv::test::RunProgram({"xmllint", "--noout", (m_dir / "signed.xml").string()});
    EXPECT_EQ(xmllint.exitCode, 0) << xmllint.err;
    std::string said;
    EXPECT_TRUE(
        qv::test::Xmlsec1Verifies({"--hmackey", (m_dir / "hmac.key").string()}, m_dir / "signed.xml", &said))
        << said;
    Pump(50ms);
    SaveScreenshot("signed-doctype");
}

TEST_F(SignatureWindow, AWrongPasswordStopsBeforeAnythingIsMade) {
    LQuorvinDocument* original = Open("order.xml", kOrder);
    m_glue.GetSignatures().SetDialogHook([&](wxDialog& dialog) {
        dialog.CallAfter([&] {
            FillRsaKey(dialog, "wrong");
            Click(dialog, wxID_OK);
        });
    });
    ExpectDialog(wxID_NONE);
    ExpectDialog(wxID_OK);
    SendMenuCommand(*m_frame, ToWxId(cmd::kSignXML));
    ASSERT_TRUE(RunUntil([&] { return SeenDialogs().size() >= 2; }));
    Pump(30ms);
    EXPECT_EQ(qv::Utf16ToUtf8(SeenDialogs()[1].message)
                  .rfind("Unable to get key from PFX file.\nPlease provide a valid "
                         "password.\n\nReported error: ",
                         0),
              0u)
        << qv::Utf16ToUtf8(SeenDialogs()[1].message);
    EXPECT_EQ(Active(), original);
}

// The prompt is for the document that was active: closed while the prompt is up, neither command
// acts on it any more (it is gone) nor on the document that came forward in its place.
TEST_F(SignatureWindow, ADocumentClosedWhileThePromptIsUpIsNeitherSignedNorVerified) {
    const struct {
        const char* name;
        int command;
    } cases[] = {{"sign", cmd::kSignXML}, {"verify", cmd::kVerifySignature}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LQuorvinDocument* other = Open("other.xml", kOrderUnique);
        LQuorvinDocument* chosen = Open("chosen.xml", kOrderUnique);
        ASSERT_EQ(Active(), chosen);
        LQuorvinEditorParentWnd* editor = m_glue.GetEditor().GetEditor();
        bool closed = false;
        m_glue.GetSignatures().SetDialogHook([&](wxDialog& dialog) {
            dialog.CallAfter([&] {
                if (c.command == cmd::kSignXML)
                    FillRsaKey(dialog, "rsa-secret");
                else
                    Choose(dialog, sigdlg::kVerifyFromKeyInfo);
                closed = editor->CloseDocument(chosen);
                Pump();
                Click(dialog, wxID_OK);
            });
        });
        ExpectDialog(wxID_NONE);
        SendMenuCommand(*m_frame, ToWxId(c.command));
        Pump();
        EXPECT_TRUE(closed);
        ASSERT_EQ(editor->Documents().size(), 1u) << "no signed document is made";
        EXPECT_EQ(Active(), other);
        EXPECT_EQ(other->GetResults(), nullptr) << "the document that came forward is not checked";
        editor->CloseDocument(other);
        Pump();
    }
}

TEST_F(SignatureWindow, ADocumentThatIsNotWellFormedShowsItsErrorsWithoutADialog) {
    LQuorvinDocument* document = Open("broken.xml", "<order><item></order>");
    SendMenuCommand(*m_frame, ToWxId(cmd::kSignXML));
    Pump(30ms);
    ASSERT_NE(document->GetResults(), nullptr);
    EXPECT_GT(document->GetResults()->GetCount(), 0u);
    EXPECT_TRUE(SeenDialogs().empty());
    EXPECT_EQ(Active(), document);
}

TEST_F(SignatureWindow, ReferenceIdsAreLookedUpInTheDocument) {
    Open("order.xml", kOrder);
    std::vector<std::u16string> rows, transforms;
    m_glue.GetSignatures().SetDialogHook([&](wxDialog& dialog) {
        dialog.CallAfter([&] {
            auto& sign = static_cast<LDSIGSignDlg&>(dialog);
            Choose(dialog, sigdlg::kSignByIds);
            EXPECT_TRUE(Enabled(dialog, sigdlg::kAddReference));
            EXPECT_FALSE(Enabled(dialog, sigdlg::kAddTransform)); // no reference yet
            sign.AddReference(u"i1");
            sign.AddReference(u"i2");
            sign.AddReference(u"it's");
            EXPECT_TRUE(Enabled(dialog, sigdlg::kAddTransform));
            ClickWithTheMouse(dialog, sigdlg::kAddTransform);
            ASSERT_TRUE(RunUntil([&] { return sign.GetTransformRows().size() == 1; }));
            // The new row's list of kinds drops down; Escape closes it, as a user would.
            wxUIActionSimulator().Char(WXK_ESCAPE);
            Pump();
            sign.SetTransform(0, 2, u"");
            rows = sign.GetReferenceRows();
            transforms = sign.GetTransformRows();
            Pump(50ms);
            SaveScreenshot("sign-dialog-ids");
            // The whole document again: its own (empty) transforms, the references kept.
            Choose(dialog, sigdlg::kSignWhole);
            EXPECT_TRUE(sign.GetTransformRows().empty());
            EXPECT_EQ(sign.GetReferenceRows().size(), 3u);
            Click(dialog, wxID_CANCEL);
        });
    });
    ExpectDialog(wxID_NONE);
    SendMenuCommand(*m_frame, ToWxId(cmd::kSignXML));
    ASSERT_TRUE(RunUntil([&] { return !rows.empty(); }));
    Pump(30ms);
    EXPECT_EQ(rows,
              (std::vector<std::u16string>{u"i1|order[1]/item[1]", u"i2|Warning: multiple elements found",
                                           u"it's|No element found"}));
    EXPECT_EQ(transforms, std::vector<std::u16string>{u"Canonical XML exclusive|"});
    const LDSIGSignChoices& kept = m_glue.GetSignatures().GetSignDialog()->m_choices;
    ASSERT_EQ(kept.references.size(), 3u);
    EXPECT_EQ(kept.references[2].m_id, u"it's");
    // The transform went to the reference selected last.
    EXPECT_TRUE(kept.references[0].m_transforms.empty());
    ASSERT_EQ(kept.references[2].m_transforms.size(), 1u);
    EXPECT_EQ(kept.references[2].m_transforms[0].m_kind, 2);
}

TEST_F(SignatureWindow, CertificateDialogListsTheStoreAndImports) {
    LCertificateSelectDlg* shown = nullptr;
    std::vector<std::u16string> before, after;
    LCertificateSelectDlg dialog(m_frame, EnumCertificateStores(), u"");
    dialog.CallAfter([&] {
        shown = &dialog;
        EXPECT_EQ(FromWxValue(Find<wxComboBox>(dialog, sigdlg::kStoreCombo)->GetValue()),
                  "[Current user]\\MY");
        EXPECT_FALSE(Enabled(dialog, wxID_OK));
        before = dialog.GetRows();
        std::u16string message;
        EXPECT_FALSE(dialog.ImportFile(qv::test::U16Path(KeyFile("dsa.p12")), LSecretText("wrong"), message));
        EXPECT_EQ(message.rfind(kPfxKeyError, 0), 0u);
        EXPECT_TRUE(
            dialog.ImportFile(qv::test::U16Path(KeyFile("dsa.p12")), LSecretText("dsa-secret"), message))
            << qv::Utf16ToUtf8(message);
        after = dialog.GetRows();
        EXPECT_TRUE(Enabled(dialog, wxID_OK));
        Pump(50ms);
        SaveScreenshot("certificate-dialog");
        Click(dialog, wxID_OK);
    });
    ExpectDialog(wxID_NONE);
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(before.empty());
    ASSERT_EQ(after.size(), 1u);
    const qv::test::ProgramRun end =
        qv::test::RunProgram({"openssl", "x509", "-in", KeyFile("dsa.pem").string(), "-noout", "-enddate"});
    EXPECT_EQ(qv::Utf16ToUtf8(after[0]),
              "DSA signer|Test CA|" + end.out.substr(9, end.out.size() - 10) + "|dsa signer");
    EXPECT_EQ(FromWxValue(Find<wxStaticText>(dialog, sigdlg::kIssuedByLabel)->GetLabel()), "Test CA");
    EXPECT_EQ(FromWxValue(Find<wxStaticText>(dialog, sigdlg::kIssuedForLabel)->GetLabel()), "DSA signer");
    EXPECT_EQ(dialog.m_identity.m_Store, u"[Current user]\\MY");
    EXPECT_EQ(qv::Utf16ToUtf8(dialog.m_identity.KeyIdHex()), qv::test::OpensslKeyId("dsa"));
    // The chosen identity finds the certificate again, as the signing dialog shows it.
    EXPECT_TRUE(dialog.m_identity.GetCertificateContext());
}

// The File Explorer form: the selection copied before the dialog, signed files beside their
// originals, a file deleted while the dialog was up reported as not found, and the verification
// of each file kept on its record (the Signature column) and shown in the report dialog.
class SignatureExplorer : public AppWindowTest {
protected:
    SignatureExplorer() : AppWindowTest({.backgroundJobs = true, .certificates = true}) {}
    void SetUp() override {
        ASSERT_FALSE(qv::test::KeyDir().empty()) << "QV_DSIG_KEYS is not set";
        std::filesystem::create_directory(m_dir / "shown");
        for (const char* name : {"a.xml", "b.xml", "c.xml"})
            qv::test::WriteFileBytes(m_dir / "shown" / name, kOrderUnique);
        m_settings.m_ExplorerLastFolder = qv::test::U16Path(m_dir / "shown");
        ASSERT_TRUE(
            ShowMainWindow({.position = {30, 30}, .size = {1100, 700}, .page = LMainTabPage::FileExplorer}));
        ASSERT_TRUE(RunUntil([&] {
            auto& e = m_glue.GetFileExplorer();
            return !e.IsListing() && e.GetStorage() && !e.IsReading() && RowOf("c.xml") >= 0;
        }));
    }
    LQuorvinFileExplorerList* List() { return m_glue.GetFileExplorer().GetList(); }
    long RowOf(const std::string& name) {
        for (long row = 0; row < List()->GetItemCount(); ++row)
            if (List()->GetItemText(row).utf8_string() == name)
                return row;
        return -1;
    }
    void SelectRows(std::initializer_list<const char*> names) {
        for (long row = 0; row < List()->GetItemCount(); ++row)
            List()->SetItemState(row, 0, wxLIST_STATE_SELECTED);
        for (const char* name : names)
            List()->SetItemState(RowOf(name), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        Pump(50ms);
    }
    std::u16string SignResultOf(const char* name) {
        const long row = RowOf(name);
        const WSFileRecord* record = row >= 0 ? List()->GetRowRecord(row) : nullptr;
        const LValidateResults* results = record ? record->GetSignResults() : nullptr;
        return results && results->GetCount() > 0 ? results->GetResult(0)->m_description : u"";
    }
};

TEST_F(SignatureExplorer, SelectedFilesAreSignedBesideThemAndVerified) {
    const std::filesystem::path folder = m_dir / "shown";
    SelectRows({"a.xml", "b.xml", "c.xml"});
    EXPECT_TRUE(CommandEnabled(*m_frame, ToWxId(cmd::kSignXML)));
    m_glue.GetSignatures().SetDialogHook([&](wxDialog& dialog) {
        dialog.CallAfter([&] {
            Choose(dialog, sigdlg::kUseFile);
            Select(dialog, sigdlg::kKeyType, 2);
            Select(dialog, sigdlg::kHash, 2);
            Type(dialog, sigdlg::kPassword, "shared secret");
            EXPECT_TRUE(Enabled(dialog, sigdlg::kOutputAsk));
            EXPECT_FALSE(Enabled(dialog, sigdlg::kPostfix));
            Choose(dialog, sigdlg::kOutputAutomatic);
            EXPECT_TRUE(Enabled(dialog, sigdlg::kPostfix));
            // Gone while the dialog is up.
            std::filesystem::remove(folder / "c.xml");
            Click(dialog, wxID_OK);
        });
    });
    ExpectDialog(wxID_NONE);
    ExpectDialog(wxID_OK); // the report
    SendMenuCommand(*m_frame, ToWxId(cmd::kSignXML));
    ASSERT_TRUE(RunUntil([&] { return SeenDialogs().size() >= 2; }));
    EXPECT_EQ(SeenDialogs()[1].title, kSignReportCaption);
    const std::string key = (m_dir / "hmac.key").string();
    qv::test::WriteFileBytes(key, "shared secret");
    for (const char* name : {"a_signed.xml", "b_signed.xml"}) {
        std::string said;
        EXPECT_TRUE(qv::test::Xmlsec1Verifies({"--hmackey", key}, folder / name, &said)) << name << said;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "c_signed.xml"));
    EXPECT_TRUE(m_glue.GetSignatures().GetSignDialog()->m_choices.password.empty());

    // Verified with the password: the unsigned originals say so on their records.
    ASSERT_TRUE(RunUntil([&] { return RowOf("a_signed.xml") >= 0 && RowOf("c.xml") < 0; }));
    SelectRows({"a.xml", "a_signed.xml"});
    m_glue.GetSignatures().SetDialogHook([&](wxDialog& dialog) {
        dialog.CallAfter([&] {
            Choose(dialog, sigdlg::kVerifyFromPassword);
            Type(dialog, sigdlg::kVerifyPassword, "shared secret");
            Click(dialog, wxID_OK);
        });
    });
    ExpectDialog(wxID_NONE);
    ExpectDialog(wxID_OK);
    SendMenuCommand(*m_frame, ToWxId(cmd::kVerifySignature));
    ASSERT_TRUE(RunUntil([&] { return SeenDialogs().size() >= 4; }));
    EXPECT_EQ(SeenDialogs()[3].title, kVerifyReportCaption);
    EXPECT_EQ(SignResultOf("a.xml"),
              u"File doesn't contain a signature (no element found with a DSIG namespace).");
    EXPECT_EQ(SignResultOf("a_signed.xml"), u"The signature is valid.");
    // The Signature column: an image only for the file that holds a signature, by its outcome.
    ASSERT_TRUE(RunUntil([&] { return !m_glue.GetFileExplorer().IsReading(); }));
    const LExplorerListModel& model = List()->GetModel();
    EXPECT_EQ(model.GetCellImage(static_cast<std::size_t>(RowOf("a_signed.xml")), SignatureColumn()),
              explorer_image::kSignatureValid);
    EXPECT_EQ(model.GetCellImage(static_cast<std::size_t>(RowOf("a.xml")), SignatureColumn()),
              explorer_image::kNone);
    Pump(100ms);
    SaveScreenshot("explorer-verified");
}

// Cancel in "Save signed file as..." writes nothing: the report lists the file as not signed and
// its record is left as it was.
TEST_F(SignatureExplorer, ACancelledSaveLeavesTheFileUnsigned) {
    SelectRows({"a.xml"});
    m_glue.GetSignatures().SetDialogHook([&](wxDialog& dialog) {
        dialog.CallAfter([&] {
            Choose(dialog, sigdlg::kUseFile);
            Select(dialog, sigdlg::kKeyType, 2);
            Select(dialog, sigdlg::kHash, 2);
            Type(dialog, sigdlg::kPassword, "shared secret");
            Choose(dialog, sigdlg::kOutputAsk);
            Click(dialog, wxID_OK);
        });
    });
    ExpectDialog(wxID_NONE);
    ExpectDialog(wxID_CANCEL); // "Save signed file as..."
    ExpectDialog(wxID_OK);     // the report
    SendMenuCommand(*m_frame, ToWxId(cmd::kSignXML));
    ASSERT_TRUE(RunUntil([&] { return SeenDialogs().size() >= 3; }));
    EXPECT_EQ(SeenDialogs()[1].title, u"Save signed file as...");
    EXPECT_EQ(SeenDialogs()[2].title, kSignReportCaption);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "shown" / "a_signed.xml"));
    const WSFileRecord* record = List()->GetRowRecord(RowOf("a.xml"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetSignResults(), nullptr);
}

// A wrong password of the PFX file ends the command before any file is signed or reported.
TEST_F(SignatureExplorer, AWrongPfxPasswordSignsNoFile) {
    SelectRows({"a.xml", "b.xml"});
    m_glue.GetSignatures().SetDialogHook([&](wxDialog& dialog) {
        dialog.CallAfter([&] {
            Choose(dialog, sigdlg::kUseFile);
            Select(dialog, sigdlg::kKeyType, 0);
            Type(dialog, sigdlg::kPfxFile, KeyFile("rsa.p12").string());
            Type(dialog, sigdlg::kPassword, "wrong");
            Choose(dialog, sigdlg::kOutputAutomatic);
            Click(dialog, wxID_OK);
        });
    });
    ExpectDialog(wxID_NONE);
    ExpectDialog(wxID_OK); // the key message; no report follows
    SendMenuCommand(*m_frame, ToWxId(cmd::kSignXML));
    ASSERT_TRUE(RunUntil([&] { return SeenDialogs().size() >= 2; }));
    Pump(100ms);
    ASSERT_EQ(SeenDialogs().size(), 2u);
    EXPECT_EQ(SeenDialogs()[1].message.rfind(kPfxKeyError, 0), 0u)
        << qv::Utf16ToUtf8(SeenDialogs()[1].message);
    for (const auto& entry : std::filesystem::directory_iterator(m_dir / "shown"))
        EXPECT_EQ(entry.path().filename().string().find("_signed"), std::string::npos) << entry.path();
    EXPECT_EQ(SignResultOf("a.xml"), u"");
    EXPECT_TRUE(m_glue.GetSignatures().GetSignDialog()->m_choices.password.empty());
}

} // namespace
