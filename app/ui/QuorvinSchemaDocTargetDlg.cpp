/*
 * Lets the user choose where generated schema documentation goes: next to each schema (mode 0) or
 * into one folder (mode 1). m_targetMode and m_folder carry the choice in and out through the
 * standard transfer methods. The folder edit and its browse button are enabled only in mode 1.
 */
#include "app/ui/QuorvinSchemaDocTargetDlg.h"

#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "app/ui/WxText.h"

QuorvinSchemaDocTargetDlg::QuorvinSchemaDocTargetDlg(wxWindow* parent)
    : LCentredDialog(parent, 2502, "Generate Schema documentation") {
    auto* top = new wxBoxSizer(wxVERTICAL);
    // wxRB_GROUP starts the group, so the two radio buttons exclude each other.
    m_nextTo = new wxRadioButton(this, 1008, "Save generated documentation next to schema file",
                                 wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_toFolder = new wxRadioButton(this, 1011, "Save all generated documentation to folder:");
    auto* folderRow = new wxBoxSizer(wxHORIZONTAL);
    m_folderEdit = new wxTextCtrl(this, 1009, wxString(), wxDefaultPosition, wxSize(360, -1));
    m_browse = new wxButton(this, 1010, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    folderRow->Add(m_folderEdit, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    folderRow->Add(m_browse, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(m_nextTo, 0, wxALL, 8);
    top->Add(m_toFolder, 0, wxLEFT | wxRIGHT, 8);
    top->Add(folderRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);

    // A radio change copies the controls into the fields first, so UpdateControls sees the new
    // mode.
    auto onMode = [this](wxCommandEvent&) {
        TransferDataFromWindow();
        UpdateControls();
    };
    m_nextTo->Bind(wxEVT_RADIOBUTTON, onMode);
    m_toFolder->Bind(wxEVT_RADIOBUTTON, onMode);
    m_browse->Bind(wxEVT_BUTTON, &QuorvinSchemaDocTargetDlg::OnBrowse, this);
}

bool QuorvinSchemaDocTargetDlg::TransferDataToWindow() {
    // Both buttons are set explicitly from the mode, and the enable state follows at the end.
    m_nextTo->SetValue(m_targetMode == 0);
    m_toFolder->SetValue(m_targetMode == 1);
    m_folderEdit->ChangeValue(ToWx(m_folder));
    UpdateControls();
    return true;
}

bool QuorvinSchemaDocTargetDlg::TransferDataFromWindow() {
    m_targetMode = m_toFolder->GetValue() ? 1 : 0;
    m_folder = FromWx(m_folderEdit->GetValue());
    return true;
}

void QuorvinSchemaDocTargetDlg::UpdateControls() {
    const bool folder = m_targetMode == 1;
    m_folderEdit->Enable(folder);
    m_browse->Enable(folder);
}

void QuorvinSchemaDocTargetDlg::OnBrowse(wxCommandEvent&) {
    // The browser opens at the folder only when it has 1 to 259 characters; otherwise it opens
    // with no start path.
    TransferDataFromWindow();
    wxDirDialog browser(this, "Please select a target folder:",
                        m_folder.size() >= 1 && m_folder.size() <= 259 ? ToWx(m_folder) : wxString(),
                        wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (browser.ShowModal() != wxID_OK)
        return;
    // Only the folder field and its edit change; the mode stays as it was.
    m_folder = FromWx(browser.GetPath());
    m_folderEdit->ChangeValue(ToWx(m_folder));
}
