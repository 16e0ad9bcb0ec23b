/*
 * Handles Sign XML and Verify Signature for the target the run host names: the active document or
 * the explorer's selected files. The sign and key dialogs are made on first command, keep their
 * choices while the frame lives, and are preset from the toolbar's pressed certificate. Passwords
 * are forgotten after each command. A document's text is either signed into a new output document
 * or verified, with the results published on the document. For files, each file's results go onto
 * its explorer record and into a report. After each modal prompt, the document's presence and the
 * record are checked again.
 */
#include "app/ui/LAppSignatures.h"

#include <algorithm>
#include <ctime>

#include <wx/msgdlg.h>

#include "app/core/DocumentServices.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/EditorDocumentServices.h"
#include "app/ui/LAppFileExplorer.h"
#include "app/ui/LAppGlueContext.h"
#include "app/ui/WxText.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinView.h"
#include "engine/dsig/LCertificatesCollection.h"
#include "engine/util/TextFiles.h"
#include "explorer/core/WSFileStorage.h"
#include "explorer/ui/LQuorvinFileExplorerList.h"
#include "platform/UiHooks.h"

namespace {

// Both commands share OnCommand, which tells them apart by id.
constexpr int kIds[] = {cmd::kSignXML, cmd::kVerifySignature};

std::int64_t Now() {
    // Seconds as std::time gives them, passed to the sign and verify calls.
    return static_cast<std::int64_t>(std::time(nullptr));
}

} // namespace

LAppSignatures::LAppSignatures(const LAppGlueContext& context, LEditorDocuments& documents,
                               LDocumentOpening& opening, LAppFileExplorer& explorer,
                               LExplorerRunHost& runHost, const LCertificateToolbar& toolbar)
    : m_certificates(context.certificates), m_toolbar(toolbar), m_documents(documents), m_opening(opening),
      m_explorer(explorer), m_runHost(runHost) {}

LAppSignatures::~LAppSignatures() {
    if (m_signDialog)
        m_signDialog->Destroy();
    if (m_keyDialog)
        m_keyDialog->Destroy();
}

void LAppSignatures::Attach(CMainFrame* frame) {
    if (!frame) {
        if (m_signDialog)
            m_signDialog->Destroy();
        if (m_keyDialog)
            m_keyDialog->Destroy();
    }
    m_frame = frame;
    if (!frame)
        return;
    for (int id : kIds)
        frame->BindCommand(id, &LAppSignatures::OnCommand, this);
}

void LAppSignatures::MakeDialogs() {
    // Made on first use (not at start-up) and kept with their choices while the window lives.
    if (!m_frame)
        return;
    if (!m_signDialog)
        m_signDialog = new LDSIGSignDlg(m_frame);
    if (!m_keyDialog)
        m_keyDialog = new LDSIGAskPwdDlg(m_frame);
}

void LAppSignatures::OnCommand(wxCommandEvent& event) {
    // Any id other than sign is taken as verify, which holds because only the two ids in kIds are
    // bound.
    if (FromWxId(event.GetId()) == cmd::kSignXML)
        OnSignXML();
    else
        OnVerifySignature();
}

std::unique_ptr<LCertificateID> LAppSignatures::GetToolbarCertificate() const {
    if (!m_frame || !m_certificates)
        return nullptr;
    // Without a frame no toolbar certificate is read, so the dialogs open with their last choices.
    return ::GetToolbarCertificate(m_toolbar.GetCertificateButtons(), *m_certificates);
}

int LAppSignatures::RunDialog(wxDialog& dialog) {
    // Tests see each dialog through this hook just before its modal loop starts.
    if (m_dialogHook)
        m_dialogHook(dialog);
    return dialog.ShowModal();
}

void LAppSignatures::ForgetPasswords() {
    if (m_signDialog)
        m_signDialog->ForgetPassword();
    if (m_keyDialog)
        m_keyDialog->ForgetPassword();
}

int LAppSignatures::AskSignSettings(LCertificateHandle& certificate) {
    // Returns 1 only when the dialog was confirmed and a certificate obtained, otherwise 2;
    // resetting first means a failure never leaves an earlier certificate behind.
    certificate.reset();
    if (!m_signDialog || RunDialog(*m_signDialog) != wxID_OK)
        return 2;
    std::u16string message;
    if (!ObtainSigningCertificate(m_signDialog->m_choices, certificate, message)) {
        qv::GetUiHooks().ShowMessage(message, u"", qv::MessageKind::Error);
        return 2;
    }
    return 1;
}

int LAppSignatures::AskVerifyKey(const std::u16string& label, LDSIGVerifyTask& task,
                                 LCertificateHandle& certificate) {
    // All outputs are cleared first, the password wiped, so a cancelled prompt leaves no key from
    // an earlier command.
    certificate.reset();
    task.m_certificate = nullptr;
    WipeText(task.m_password);
    if (!m_keyDialog)
        return 2;
    if (std::unique_ptr<LCertificateID> pressed = GetToolbarCertificate()) {
        // A pressed toolbar certificate replaces the dialog's last choice, and the key mode is set
        // along with it.
        m_keyDialog->m_choices.certificate = *pressed;
        m_keyDialog->m_choices.keyMode = 0;
    }
    m_keyDialog->m_label = label;
    if (RunDialog(*m_keyDialog) != wxID_OK)
        return 2;
    ApplyVerifyKey(m_keyDialog->m_choices, task, certificate);
    return 1;
}

void LAppSignatures::OnSignXML() {
    MakeDialogs();
    if (!m_frame || !m_signDialog)
        return;
    if (std::unique_ptr<LCertificateID> pressed = GetToolbarCertificate()) {
        m_signDialog->m_choices.certificate = *pressed;
        m_signDialog->m_choices.keySource = 0;
    }
    const LCommandTarget target = m_runHost.GetCommandTarget();
    // Signed files are named by the postfix only in the explorer.
    m_signDialog->m_choices.automaticOutputOnly = false;
    m_signDialog->m_editorMode = target == LCommandTarget::ActiveDocument;
    if (target == LCommandTarget::ActiveDocument)
        SignActiveDocument();
    else if (target == LCommandTarget::ExplorerSelection)
        SignSelectedFiles();
    // Passwords are forgotten whichever path was taken, also when nothing was signed.
    ForgetPasswords();
}

bool LAppSignatures::IsOpen(const LQuorvinDocument* document) const {
    return m_documents.FindDocument(document) != nullptr;
}

void LAppSignatures::SignActiveDocument() {
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    LQuorvinView* view = document ? document->GetActiveView() : nullptr;
    if (!view)
        return;
    // A view kind whose text is not signed only clears the document's results.
    if (!SignsTextOfView(document->GetViewKind())) {
        document->ClearResults();
        return;
    }
    std::u16string text;
    view->GetText(text);
    std::unique_ptr<LXercesValidateResults> parse;
    LDOMDocumentPtr dom;
    {
        qv::WaitCursor wait;
        dom = ParseToDOM(text, parse, document->GetPath());
    }
    // A parse failure publishes the parser's results on the document, so the user sees why nothing
    // was signed.
    if (!dom) {
        document->PublishResults(std::move(parse));
        return;
    }
    // Name and encoding are read before the prompt, since the document may close while it is up.
    const std::u16string displayName = document->GetDisplayName();
    const bool readAsUTF16 = document->GetEncoding() == kEncodingUtf16;
    // The dialog sees the parsed DOM only while it runs; the pointer is cleared right after so it
    // never outlives dom.
    m_signDialog->m_document = dom.get();
    LCertificateHandle certificate;
    const int answer = AskSignSettings(certificate);
    m_signDialog->m_document = nullptr;
    // The document may have closed while the prompt was up: then nothing is signed.
    if (answer != 1 || !IsOpen(document))
        return;
    LDocumentSignOutcome outcome;
    {
        qv::WaitCursor wait;
        outcome = SignDocumentText(dom.get(), text, displayName, readAsUTF16, m_signDialog->m_choices,
                                   certificate.get(), m_frame);
    }
    if (outcome.ok) {
        LQuorvinDocument* signedDocument = m_opening.OpenOutputDocument(
            outcome.name, outcome.text, LContentFormat::XML, LViewKind::Text, {.path = document->GetPath()});
        if (signedDocument)
            if (LQuorvinView* signedView = signedDocument->GetActiveView())
                signedView->SetFocus();
    } else if (!outcome.message.empty()) {
        qv::GetUiHooks().ShowMessage(outcome.message, u"", qv::MessageKind::Information);
    }
}

void LAppSignatures::StoreOnRecord(LExplorerRunScope& run, const LExplorerRunItem& item,
                                   const LValidateResults& results) {
    // The Reports page gets every file's results, cancelled ones included.
    run.Report().AddToReportsPage(results);
    // A cancelled file was not touched: its record keeps what it showed.
    if (IsCancelledSigning(results))
        return;
    // The record may have gone while a dialog was up: then only the report keeps the results.
    const WSFileStorage* storage = m_explorer.GetStorage();
    // The record is looked up by id rather than held, since the storage may have changed
    // meanwhile.
    WSFileRecord* record = storage ? storage->FindRecordById(item.recordId) : nullptr;
    if (!record)
        return;
    record->SetSignResults(results.Clone(-1));
    // Only the row is redrawn: refreshing the record would drop its XML information, and with it
    // the Signature image the results are for.
    if (LQuorvinFileExplorerList* list = m_explorer.GetList()) {
        const long row = list->GetModel().FindRow(item.recordId);
        if (row >= 0)
            list->RefreshItem(row);
    }
}

void LAppSignatures::ShowReport(LExplorerRunScope& run, const std::u16string& caption,
                                const std::vector<std::unique_ptr<LValidateResults>>& results, bool flat) {
    if (results.empty() || !m_frame)
        return;
    std::vector<const LValidateResults*> list;
    for (const auto& entry : results)
        list.push_back(entry.get());
    run.Report().ShowReport(caption, list, flat);
}

void LAppSignatures::SignSelectedFiles() {
    // Copied first: the list may change while the dialog is up.
    const LExplorerSelection selection = m_runHost.CopySelection(LSelectionRows::Selected);
    const std::vector<LExplorerRunItem>& items = selection.items;
    if (items.empty())
        return;
    LCertificateHandle certificate;
    if (AskSignSettings(certificate) != 1)
        return;
    LExplorerRunScope run(m_runHost);
    if (!run)
        return;
    std::vector<std::unique_ptr<LValidateResults>> results;
    {
        qv::WaitCursor wait;
        results = SignFiles(items, m_signDialog->m_choices, certificate.get(), m_frame, Now());
    }
    // Results are matched to items in order, counting only file items; the bound on at means a
    // shorter result list leaves later files without a record update.
    std::size_t at = 0;
    for (const LExplorerRunItem& item : items)
        if (item.isFile && at < results.size())
            StoreOnRecord(run, item, *results[at++]);
    ShowReport(run, std::u16string(kSignReportCaption), results, selection.flat);
}

void LAppSignatures::OnVerifySignature() {
    MakeDialogs();
    if (!m_frame)
        return;
    const LCommandTarget target = m_runHost.GetCommandTarget();
    if (target == LCommandTarget::ActiveDocument)
        VerifyActiveDocument();
    else if (target == LCommandTarget::ExplorerSelection)
        VerifySelectedFiles();
    ForgetPasswords();
}

void LAppSignatures::VerifyActiveDocument() {
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    LQuorvinView* view = document ? document->GetActiveView() : nullptr;
    if (!view)
        return;
    LDSIGVerifyTask task;
    LCertificateHandle certificate;
    if (AskVerifyKey(std::u16string(kVerifyActiveDocumentLabel), task, certificate) != 1)
        return;
    // The prompt was for this document: when it closed meanwhile, another one that came forward
    // is not verified in its place.
    if (!IsOpen(document))
        return;
    // The view is fetched again, because the active view may have changed while the prompt was up.
    view = document->GetActiveView();
    if (!view)
        return;
    if (!SignsTextOfView(document->GetViewKind())) {
        document->ClearResults();
        return;
    }
    std::u16string text;
    view->GetText(text);
    // The wait cursor lasts to the end of the method, covering both verifying and publishing.
    qv::WaitCursor wait;
    document->PublishResults(VerifyDocumentText(text, document->GetPath(), task, Now()));
}

void LAppSignatures::VerifySelectedFiles() {
    const LExplorerSelection selection = m_runHost.CopySelection(LSelectionRows::Selected);
    const std::vector<LExplorerRunItem>& items = selection.items;
    if (items.empty())
        return;
    LDSIGVerifyTask task;
    LCertificateHandle certificate;
    if (AskVerifyKey(std::u16string(kVerifyActiveDocumentLabel), task, certificate) != 1)
        return;
    LExplorerRunScope run(m_runHost);
    if (!run)
        return;
    std::vector<std::unique_ptr<LValidateResults>> results;
    {
        qv::WaitCursor wait;
        // Each status the verification reports goes to the run's status bar.
        results = VerifyFiles(items, task, Now(),
                              [&run](const std::u16string& status) { run.Status().SetStatusText(status); });
    }
    std::size_t at = 0;
    for (const LExplorerRunItem& item : items)
        if (item.isFile && at < results.size())
            StoreOnRecord(run, item, *results[at++]);
    // The report goes through the run, with files listed flat when the selection was flat.
    ShowReport(run, std::u16string(kVerifyReportCaption), results, selection.flat);
}
