// The signature commands' glue: "Sign XML with Digital Signature" and "Verify XML Digital
// Signature" on the Editor page's active document (a new "<name>_signed.<ext>" document; the
// outcome as the document's results) and on the File Explorer's selected files (signed files
// beside them; the outcome on each file's record and in the report dialog). The signing dialog
// and the key prompt, made on first use, live as long as the window, so their choices stay between runs; the
// passwords typed into them are wiped after each run. The selection is copied before any dialog
// opens, and nothing is held across one.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <wx/weakref.h>

#include "app/core/LExplorerRunScope.h"
#include "app/core/SignCommands.h"
#include "app/ui/SignatureDialogs.h"

class CMainFrame;
class LDocumentOpening;
class LEditorDocuments;
class LQuorvinDocument;
class LAppFileExplorer;
class LCertificateToolbar;
class LCertificatesCollection;
class wxCommandEvent;
struct LAppGlueContext;

class LAppSignatures {
public:
    LAppSignatures(const LAppGlueContext& context, LEditorDocuments& documents, LDocumentOpening& opening,
                   LAppFileExplorer& explorer, LExplorerRunHost& runHost, const LCertificateToolbar& toolbar);
    ~LAppSignatures();
    LAppSignatures(const LAppSignatures&) = delete;
    LAppSignatures& operator=(const LAppSignatures&) = delete;

    // Binds the commands. Null: the window is going (the dialogs go with it).
    void Attach(CMainFrame* frame);

    void OnSignXML();
    void OnVerifySignature();

    // The pressed certificate button's entry, a copy; null when none is pressed.
    std::unique_ptr<LCertificateID> GetToolbarCertificate() const;
    // Runs the signing dialog; 1 with the key (certificate may stay null: HMAC), 2 to stop.
    int AskSignSettings(LCertificateHandle& certificate);
    // Runs the key prompt and sets the task's key; 1 to go on, 2 to stop.
    int AskVerifyKey(const std::u16string& label, LDSIGVerifyTask& task, LCertificateHandle& certificate);

    // The dialogs once a command has made them; null before.
    LDSIGSignDlg* GetSignDialog() const { return m_signDialog.get(); }
    // Window tests drive the dialogs: called once one stands, before it runs.
    void SetDialogHook(std::function<void(wxDialog&)> hook) { m_dialogHook = std::move(hook); }

private:
    void MakeDialogs();
    void OnCommand(wxCommandEvent& event);
    // Whether the document is still open (a modal prompt lets the user close it).
    bool IsOpen(const LQuorvinDocument* document) const;
    void SignActiveDocument();
    void SignSelectedFiles();
    void VerifyActiveDocument();
    void VerifySelectedFiles();
    void StoreOnRecord(LExplorerRunScope& run, const LExplorerRunItem& item, const LValidateResults& results);
    void ShowReport(LExplorerRunScope& run, const std::u16string& caption,
                    const std::vector<std::unique_ptr<LValidateResults>>& results, bool flat);
    int RunDialog(wxDialog& dialog);
    void ForgetPasswords();

    const LCertificatesCollection* m_certificates;
    const LCertificateToolbar& m_toolbar;
    LEditorDocuments& m_documents;
    LDocumentOpening& m_opening;
    LAppFileExplorer& m_explorer;
    LExplorerRunHost& m_runHost;
    CMainFrame* m_frame = nullptr;
    wxWeakRef<LDSIGSignDlg> m_signDialog;
    wxWeakRef<LDSIGAskPwdDlg> m_keyDialog;
    std::function<void(wxDialog&)> m_dialogHook;
};
