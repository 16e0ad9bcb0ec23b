// "Batch settings": one batch unit over a folder, the log's options, an optional transformation
// of the log and where the settings are kept. The decisions are LQuickBatchModel's (app/core);
// this dialog moves values between it and the controls. QuorvinTransformOutputDlg is its small
// dialog for the log's transformation; LColorEdit the start folder's edit, red while the folder
// does not exist.
#pragma once

#include <string>

#include <wx/dialog.h>
#include <wx/textctrl.h>

#include "app/core/QuickBatchModel.h"
#include "editor/ui/LCentredDialog.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxStaticText;

class LColorEdit : public wxTextCtrl {
public:
    LColorEdit(wxWindow* parent, int id);
    // Stores the colour and draws the text in it at once.
    void SetTextColor(const wxColour& colour);
    const wxColour& GetTextColor() const { return m_textColor; }

private:
    wxColour m_textColor;
};

class QuorvinTransformOutputDlg : public LCentredDialog {
public:
    explicit QuorvinTransformOutputDlg(wxWindow* parent);

    std::u16string m_stylesheet;
    std::u16string m_result;

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    wxTextCtrl* GetResultEdit() const { return m_resultEdit; }

private:
    wxTextCtrl* m_stylesheetEdit = nullptr;
    wxTextCtrl* m_resultEdit = nullptr;
};

class QuorvinQuickBatchDlg : public LCentredDialog {
public:
    explicit QuorvinQuickBatchDlg(wxWindow* parent);

    // Before ShowModal: the start folder and a settings file to load (empty: none).
    void SetStartFolder(const std::u16string& folder) { m_model.Controls().startFolder = folder; }
    void SetSettingsFileToLoad(const std::u16string& path) { m_settingsFileToLoad = path; }
    // The application that writes "Save settings" files and tells their failures; none: the
    // dialog writes them itself.
    void SetHost(LQuickBatchHostInterface* host) { m_host = host; }

    // The values and what they build; after "Run batch" (wxID_OK) or "Test batch"
    // (kBatchTestResult) the caller takes the unit.
    LQuickBatchModel& GetModel() { return m_model; }
    // The dialog's opening (run once by the modal start): the model's defaults or the settings
    // file to load, into the controls.
    void Initialize();

    // The controls as the user sees them into the model, and back.
    void ReadControls();
    void WriteControls();
    void UpdateControls();
    void CheckStartFolder();
    // "Load settings" once a file was chosen; a file that cannot be loaded is told and changes
    // nothing.
    void LoadSettingsFile(const std::u16string& path);
    // "Save settings": false when it failed (the user was told).
    bool SaveSettings();

    LColorEdit* GetStartFolderEdit() const { return m_startFolder; }
    // The line that tells how many units of a loaded file are kept without being shown.
    wxStaticText* GetKeptUnitsLabel() const { return m_keptUnits; }
    wxWindow* GetControl(int id) const { return FindWindow(id); }

private:
    void Build();
    void OnEndButton(int result);
    void OnBrowseFolder();
    void OnBrowseLog();
    void OnBrowseSettings();
    void OnBrowseSchema();
    void OnLoadSettings();
    void OnConfigureTransform();

    LQuickBatchModel m_model;
    LQuickBatchHostInterface* m_host = nullptr;
    std::u16string m_settingsFileToLoad;
    bool m_initialized = false;

    LColorEdit* m_startFolder = nullptr;
    wxCheckBox* m_skipSubfolders = nullptr;
    wxChoice* m_type = nullptr;
    wxTextCtrl* m_extensions = nullptr;
    wxCheckBox* m_reportOnlyInvalid = nullptr;
    wxCheckBox* m_omitTime = nullptr;
    wxChoice* m_dateFormat = nullptr;
    wxCheckBox* m_omitResults = nullptr;
    wxCheckBox* m_limitErrors = nullptr;
    wxTextCtrl* m_errorLimit = nullptr;
    wxCheckBox* m_cacheSchemas = nullptr;
    wxStaticText* m_keptUnits = nullptr;
    wxCheckBox* m_useExternalSchema = nullptr;
    wxTextCtrl* m_externalSchema = nullptr;
    wxButton* m_browseSchema = nullptr;
    wxCheckBox* m_useOnlyReferenced = nullptr;
    wxTextCtrl* m_logPath = nullptr;
    wxCheckBox* m_useXInclude = nullptr;
    wxCheckBox* m_transformOutput = nullptr;
    wxButton* m_configure = nullptr;
    wxCheckBox* m_keepSettings = nullptr;
    wxTextCtrl* m_settingsPath = nullptr;
    wxButton* m_browseSettings = nullptr;
    wxCheckBox* m_openLog = nullptr;
    wxCheckBox* m_showMessage = nullptr;
    wxButton* m_saveSettings = nullptr;
    wxButton* m_test = nullptr;
    wxButton* m_run = nullptr;

public:
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
};
