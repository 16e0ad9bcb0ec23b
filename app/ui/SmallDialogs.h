// The program's small dialogs: "Running" with its Cancel button for long commands, the note
// about large files, the choice of example files, the feedback request, and About.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

#include "editor/ui/LCentredDialog.h"

class wxCheckBox;
class wxStaticText;

// Modeless; made once at start-up and shown by each long command. Cancel (the button, Esc or
// the close box) only sets the flag: the command reads it and hides the dialog when it stops.
class LCancelTaskDlg : public LCentredDialog {
public:
    explicit LCancelTaskDlg(wxWindow* parent);

    wxStaticText* GetTextControl() const { return m_text; }
    void SetTaskText(const wxString& text);
    bool IsCancelled() const { return m_cancel; }
    void ClearCancel() { m_cancel = false; }

private:
    void OnCancel(wxCommandEvent& event);

    wxStaticText* m_text = nullptr;
    bool m_cancel = false;
};

class LLargeFileViewInfoDlg : public LCentredDialog {
public:
    explicit LLargeFileViewInfoDlg(wxWindow* parent);
    // Read from the check box on OK only.
    int m_dontShowAgain = 0;

private:
    void OnOK(wxCommandEvent& event);
    wxCheckBox* m_dontShow = nullptr;
};

class LSampleFilesDlg : public LCentredDialog {
public:
    explicit LSampleFilesDlg(wxWindow* parent);
    // Shown in the check boxes when the dialog runs; read back on OK (m_dontShowAgain on Cancel
    // too: the user said it whatever the dialog ends with).
    int m_dontShowAgain = 0;
    int m_purchaseOrder = 1;
    int m_batchLog = 0;
    int m_jsonSample = 0;

    bool TransferDataToWindow() override;

private:
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    wxCheckBox* m_dontShow = nullptr;
    wxCheckBox* m_purchaseOrderBox = nullptr;
    wxCheckBox* m_batchLogBox = nullptr;
    wxCheckBox* m_jsonSampleBox = nullptr;
};

// OK opens the online form, Cancel ("No, thanks") does not; the caller sets both texts first.
class LQuorvinFeedbackDlg : public LCentredDialog {
public:
    explicit LQuorvinFeedbackDlg(wxWindow* parent);
    wxString m_text1;
    wxString m_text2;

    bool TransferDataToWindow() override;

private:
    static constexpr int kTextWidth = 420;
    wxStaticText* m_label1 = nullptr;
    wxStaticText* m_label2 = nullptr;
};

class CAboutDlg : public LCentredDialog {
public:
    explicit CAboutDlg(wxWindow* parent);
};
