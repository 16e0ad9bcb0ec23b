// "Generate Schema documentation": documentation next to each schema, or all of it in one folder.
#pragma once

#include <string>

#include <wx/dialog.h>

#include "editor/ui/LCentredDialog.h"

class wxButton;
class wxRadioButton;
class wxTextCtrl;

class QuorvinSchemaDocTargetDlg : public LCentredDialog {
public:
    explicit QuorvinSchemaDocTargetDlg(wxWindow* parent);

    // 0: next to each schema; 1: into the folder. Read after OK.
    int m_targetMode = 0;
    std::u16string m_folder;

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

    wxRadioButton* GetNextToSchema() const { return m_nextTo; }
    wxRadioButton* GetToFolder() const { return m_toFolder; }
    wxTextCtrl* GetFolderEdit() const { return m_folderEdit; }
    wxButton* GetBrowseButton() const { return m_browse; }

private:
    void UpdateControls();
    void OnBrowse(wxCommandEvent& event);

    wxRadioButton* m_nextTo = nullptr;
    wxRadioButton* m_toFolder = nullptr;
    wxTextCtrl* m_folderEdit = nullptr;
    wxButton* m_browse = nullptr;
};
