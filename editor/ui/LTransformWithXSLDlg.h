// "Transform with XSL": the stylesheet (from the history or by browsing) and where and under which
// names the outputs of the selected files go, and whether they are opened afterwards. The caller
// fills the stylesheet and the history, runs it, and after OK reads the fields (the history
// included). The decisions are LTransformWithXSLModel's (editor/core).
#pragma once

#include <functional>
#include <string>

#include <wx/dialog.h>

#include "editor/core/TransformWithXSLModel.h"
#include "editor/ui/LCentredDialog.h"

class wxButton;
class wxCheckBox;
class wxComboBox;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

class LTransformWithXSLDlg : public LCentredDialog {
public:
    explicit LTransformWithXSLDlg(wxWindow* parent);

    // Set before ShowModal; read after OK.
    LTransformDialogFields m_fields;

    int ShowModal() override;

    // The folder browser; tests put their own answer in its place (empty: cancelled).
    std::function<std::u16string(const std::u16string& current)> m_chooseFolder;

    // Controls by their part, for tests.
    wxComboBox* GetStylesheetCombo() const { return m_stylesheet; }
    wxRadioButton* GetRadio(int id) const;
    wxTextCtrl* GetSameNameEdit() const { return m_sameName; }
    wxTextCtrl* GetDestinationEdit() const { return m_destination; }
    wxTextCtrl* GetExtensionEdit() const { return m_extension; }
    wxButton* GetDestinationButton() const { return m_browseDestination; }

    // Reads the controls and enables them for the chosen modes.
    void UpdateControls();
    // The stylesheet browser's work once a file is chosen.
    void ChooseStylesheet(const std::u16string& path);
    void BrowseStylesheet();
    void BrowseDestination();
    // OK: the checks, then the history and the end of the dialog.
    void OnOk();

    static constexpr int kIdStylesheet = 1002;
    static constexpr int kIdAsk = 1003;
    static constexpr int kIdAutomatic = 1004;
    static constexpr int kIdSameName = 1005;
    static constexpr int kIdDestination = 1006;
    static constexpr int kIdOpenStandard = 1007;
    static constexpr int kIdFolderPerInput = 1008;
    static constexpr int kIdAllIntoFolder = 1009;
    static constexpr int kIdSameNameRadio = 1010;
    static constexpr int kIdInputNameRadio = 1011;
    static constexpr int kIdExtension = 1012;
    static constexpr int kIdOpenInEditor = 1015;
    static constexpr int kIdBrowseStylesheet = 246;
    static constexpr int kIdBrowseDestination = 247;

private:
    void FillStylesheetCombo();
    void ReadControls();
    void WriteControls();

    wxComboBox* m_stylesheet = nullptr;
    wxRadioButton* m_ask = nullptr;
    wxRadioButton* m_automatic = nullptr;
    wxTextCtrl* m_destination = nullptr;
    wxButton* m_browseDestination = nullptr;
    wxRadioButton* m_allIntoFolder = nullptr;
    wxRadioButton* m_folderPerInput = nullptr;
    wxRadioButton* m_sameNameRadio = nullptr;
    wxRadioButton* m_inputNameRadio = nullptr;
    wxTextCtrl* m_sameName = nullptr;
    wxTextCtrl* m_extension = nullptr;
    wxStaticText* m_numbered = nullptr;
    wxStaticText* m_fileNameLabel = nullptr;
    wxCheckBox* m_openStandard = nullptr;
    wxCheckBox* m_openInEditor = nullptr;
};
