/*
 * Builds the batch settings dialog, its small dialog for the log's transformation, and a text edit
 * whose text colour can be switched. The batch dialog keeps no values of its own. ReadControls
 * copies every control into the model's control set, WriteControls copies that set back, and
 * UpdateControls enables controls from the state QuickBatchEnableState derives from it. Handlers
 * therefore read the controls first and then write or update. Initialize runs once, on the first
 * TransferDataToWindow, and Run batch and Test batch close the dialog only after the model builds
 * its batch settings.
 */
#include "app/ui/QuorvinQuickBatchDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "app/ui/WxText.h"
#include "engine/util/PathUtils.h"
#include "platform/UiHooks.h"

namespace {

// The folder browsers open at a folder only when its path has this many characters at most.
constexpr std::size_t kMaxBrowserPath = 259;

// Makes the compact "..." browse button placed after an edit; wxBU_EXACTFIT keeps it only as wide
// as its label.
wxButton* SmallButton(wxWindow* parent, int id) {
    return new wxButton(parent, id, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
}

// An edit with its "..." button in one row.
wxSizer* EditRow(wxWindow* edit, wxWindow* button) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The edit takes proportion 1 and so all of the row's extra width, with a 4-pixel gap before
    // the fixed-size button.
    row->Add(edit, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    row->Add(button, 0, wxALIGN_CENTER_VERTICAL);
    return row;
}

} // namespace

// Fixes the edit at 380 pixels wide with the default height. The stored colour starts at the
// system window-text colour, the same colour CheckStartFolder uses for a folder that exists.
LColorEdit::LColorEdit(wxWindow* parent, int id)
    : wxTextCtrl(parent, id, wxString(), wxDefaultPosition, wxSize(380, -1)),
      m_textColor(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT)) {
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
}

void LColorEdit::SetTextColor(const wxColour& colour) {
    m_textColor = colour;
    SetForegroundColour(colour);
    // Refresh followed by Update repaints at once rather than at a later paint, so the red or
    // normal colour shows as soon as it is set.
    Refresh();
    Update();
}

// Values pass through m_stylesheet and m_result. The caller fills them before ShowModal,
// TransferDataToWindow puts them into the edits, and TransferDataFromWindow reads them back; the
// browse buttons change only the edits.
QuorvinTransformOutputDlg::QuorvinTransformOutputDlg(wxWindow* parent)
    : LCentredDialog(parent, 3532, "Configure output file transformation") {
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_stylesheetEdit = new wxTextCtrl(this, 3530, wxString(), wxDefaultPosition, wxSize(360, -1));
    m_resultEdit = new wxTextCtrl(this, 3531, wxString(), wxDefaultPosition, wxSize(360, -1));
    wxButton* stylesheetBrowse = SmallButton(this, 3533);
    wxButton* resultBrowse = SmallButton(this, 3534);
    top->Add(new wxStaticText(this, wxID_ANY, "Path to XSL stylesheet:"), 0, wxLEFT | wxRIGHT | wxTOP, 8);
    top->Add(EditRow(m_stylesheetEdit, stylesheetBrowse), 0, wxEXPAND | wxALL, 8);
    top->Add(new wxStaticText(this, wxID_ANY, "Path of transformation result:"), 0, wxLEFT | wxRIGHT, 8);
    top->Add(EditRow(m_resultEdit, resultBrowse), 0, wxEXPAND | wxALL, 8);
    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);

    stylesheetBrowse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        std::u16string path = FromWx(m_stylesheetEdit->GetValue());
        // The edit's current text seeds the open dialog. The edit changes only when the dialog
        // returns true, and ChangeValue raises no text event.
        if (ShowOpenFileDialog(path, u"Select stylesheet",
                               {u"Stylesheet files (*.xsl; *.xslt)", u"All files (*.*)"},
                               {u"*.xsl;*.xslt", u"*.*"}, true))
            m_stylesheetEdit->ChangeValue(ToWx(path));
    });
    resultBrowse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        qv::FileDialogRequest request;
        request.title = u"Output file";
        request.filterNames = {u"All Files (*.*)"};
        request.filterPatterns = {u"*.*"};
        // pathMustExist is set in the request handed to the UI hooks' save dialog; the edit
        // changes only when that dialog returns true.
        request.pathMustExist = true;
        std::u16string path = FromWx(m_resultEdit->GetValue());
        if (qv::GetUiHooks().ShowSaveFileDialog(request, path))
            m_resultEdit->ChangeValue(ToWx(path));
    });
}

bool QuorvinTransformOutputDlg::TransferDataToWindow() {
    m_stylesheetEdit->ChangeValue(ToWx(m_stylesheet));
    m_resultEdit->ChangeValue(ToWx(m_result));
    return true;
}

bool QuorvinTransformOutputDlg::TransferDataFromWindow() {
    m_stylesheet = FromWx(m_stylesheetEdit->GetValue());
    m_result = FromWx(m_resultEdit->GetValue());
    return true;
}

QuorvinQuickBatchDlg::QuorvinQuickBatchDlg(wxWindow* parent)
    : LCentredDialog(parent, 3528, "Batch settings") {
    // Build only lays out and binds the controls; the model's values reach them later, through
    // Initialize.
    Build();
}

void QuorvinQuickBatchDlg::Build() {
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* unitBox = new wxStaticBoxSizer(wxVERTICAL, this, "Files");
    // Each group's controls are made children of the static box itself, as wxStaticBoxSizer
    // expects, so they sit inside its frame.
    wxWindow* unit = unitBox->GetStaticBox();
    m_startFolder = new LColorEdit(unit, 3501);
    unitBox->Add(new wxStaticText(unit, wxID_ANY, "Start folder:"), 0, wxLEFT | wxRIGHT | wxTOP, 6);
    auto* browseFolder = SmallButton(unit, 3502);
    unitBox->Add(EditRow(m_startFolder, browseFolder), 0, wxEXPAND | wxALL, 6);
    m_skipSubfolders = new wxCheckBox(unit, 3503, "Skip subfolders");
    unitBox->Add(m_skipSubfolders, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);
    // Two columns with 4 pixels between rows and 8 between columns: Type with its choice, then
    // File extensions with its edit. Column 1 grows, so both fields stretch.
    auto* typeRow = new wxFlexGridSizer(2, 4, 8);
    typeRow->AddGrowableCol(1);
    m_type = new wxChoice(unit, 1005);
    // The items follow kBatchUnitTypeTexts in order, so ReadControls casts an item's index
    // straight to LBatchUnitType and WriteControls casts it back.
    for (std::u16string_view text : kBatchUnitTypeTexts)
        m_type->Append(ToWx(text));
    m_extensions = new wxTextCtrl(unit, 3515);
    typeRow->Add(new wxStaticText(unit, wxID_ANY, "Type:"), 0, wxALIGN_CENTER_VERTICAL);
    typeRow->Add(m_type, 1, wxEXPAND);
    typeRow->Add(new wxStaticText(unit, wxID_ANY, "File extensions:"), 0, wxALIGN_CENTER_VERTICAL);
    typeRow->Add(m_extensions, 1, wxEXPAND);
    unitBox->Add(typeRow, 0, wxEXPAND | wxALL, 6);
    m_useExternalSchema = new wxCheckBox(
        unit, 3535, "Use external schema (W3C, Schematron, RelaxNG, JSON Schema) for validation:");
    m_externalSchema = new wxTextCtrl(unit, 3536);
    m_browseSchema = SmallButton(unit, 3537);
    m_useOnlyReferenced = new wxCheckBox(unit, 3523, "Use only Schemas referenced in XML files");
    m_cacheSchemas = new wxCheckBox(unit, 3525, "Cache loaded Schemas");
    unitBox->Add(m_useExternalSchema, 0, wxLEFT | wxRIGHT, 6);
    unitBox->Add(EditRow(m_externalSchema, m_browseSchema), 0, wxEXPAND | wxALL, 6);
    unitBox->Add(m_useOnlyReferenced, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);
    unitBox->Add(m_cacheSchemas, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);
    // Shown only while a loaded file holds units besides the one above.
    m_keptUnits = new wxStaticText(unit, wxID_ANY, wxString());
    // Starts hidden; WriteControls shows it and refits the dialog when the model reports kept
    // units.
    m_keptUnits->Hide();
    unitBox->Add(m_keptUnits, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);
    top->Add(unitBox, 0, wxEXPAND | wxALL, 8);

    auto* logBox = new wxStaticBoxSizer(wxVERTICAL, this, "Log");
    wxWindow* log = logBox->GetStaticBox();
    m_logPath = new wxTextCtrl(log, 3510);
    logBox->Add(new wxStaticText(log, wxID_ANY, "Create log document as:"), 0, wxLEFT | wxRIGHT | wxTOP, 6);
    logBox->Add(EditRow(m_logPath, SmallButton(log, 3511)), 0, wxEXPAND | wxALL, 6);
    m_reportOnlyInvalid = new wxCheckBox(log, 3507, "Report only invalid files");
    m_omitTime = new wxCheckBox(log, 3508, "Omit time in log");
    m_dateFormat = new wxChoice(log, 1010);
    // The item index is the model's dateFormat value, read and written as a plain int.
    for (std::u16string_view text : kBatchDateFormatTexts)
        m_dateFormat->Append(ToWx(text));
    m_omitResults = new wxCheckBox(log, 3509, "Omit detailed results in log");
    m_limitErrors = new wxCheckBox(log, 3512, "Limit number of errors to");
    m_errorLimit = new wxTextCtrl(log, 3513, wxString(), wxDefaultPosition, wxSize(70, -1));
    m_useXInclude = new wxCheckBox(log, 3514, "Use xinclude for efficient log file creation");
    m_transformOutput = new wxCheckBox(log, 3521, "Transform output file");
    m_configure = new wxButton(log, 3527, "Configure...");
    logBox->Add(m_reportOnlyInvalid, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);
    auto* timeRow = new wxBoxSizer(wxHORIZONTAL);
    timeRow->Add(m_omitTime, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 16);
    timeRow->Add(new wxStaticText(log, wxID_ANY, "Date format:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    timeRow->Add(m_dateFormat, 0, wxALIGN_CENTER_VERTICAL);
    logBox->Add(timeRow, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);
    logBox->Add(m_omitResults, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);
    auto* limitRow = new wxBoxSizer(wxHORIZONTAL);
    limitRow->Add(m_limitErrors, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    limitRow->Add(m_errorLimit, 0, wxALIGN_CENTER_VERTICAL);
    logBox->Add(limitRow, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);
    logBox->Add(m_useXInclude, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);
    auto* transformRow = new wxBoxSizer(wxHORIZONTAL);
    transformRow->Add(m_transformOutput, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    transformRow->Add(m_configure, 0, wxALIGN_CENTER_VERTICAL);
    logBox->Add(transformRow, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);
    top->Add(logBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);

    m_keepSettings = new wxCheckBox(this, 3516, "Keep and save batch settings XML as:");
    m_settingsPath = new wxTextCtrl(this, 3517);
    m_browseSettings = SmallButton(this, 3518);
    m_openLog = new wxCheckBox(this, 3519, "Open log file after batch has started");
    m_showMessage = new wxCheckBox(this, 3526, "Show message box after finishing");
    top->Add(m_keepSettings, 0, wxLEFT | wxRIGHT, 14);
    // These margins are 14 / 2, that is 7 pixels, under the check box's 14-pixel left and right
    // indent.
    top->Add(EditRow(m_settingsPath, m_browseSettings), 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP | wxBOTTOM,
             14 / 2);
    top->Add(m_openLog, 0, wxLEFT | wxRIGHT | wxBOTTOM, 14 / 2);
    top->Add(m_showMessage, 0, wxLEFT | wxRIGHT | wxBOTTOM, 14 / 2);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_saveSettings = new wxButton(this, 3505, "Save settings");
    auto* load = new wxButton(this, 3504, "Load settings");
    m_test = new wxButton(this, 3500, "Test batch");
    // Run batch carries wxID_OK and is the default button, so Enter triggers it while it is
    // enabled.
    m_run = new wxButton(this, wxID_OK, "Run batch");
    m_run->SetDefault();
    buttons->Add(m_saveSettings, 0, wxRIGHT, 4);
    buttons->Add(load, 0);
    buttons->AddStretchSpacer();
    buttons->Add(m_test, 0, wxRIGHT, 4);
    buttons->Add(m_run, 0, wxRIGHT, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0);
    top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(top);

    // Each change to a control that feeds the enable state goes model-first: ReadControls, then
    // UpdateControls. Skip lets the control's normal handling of the event go on.
    auto refresh = [this](wxCommandEvent& event) {
        event.Skip();
        ReadControls();
        UpdateControls();
    };
    m_type->Bind(wxEVT_CHOICE, refresh);
    for (wxCheckBox* box : {m_limitErrors, m_keepSettings, m_transformOutput, m_useExternalSchema})
        box->Bind(wxEVT_CHECKBOX, refresh);
    // The cast gives the initializer list one element type. Because WriteControls uses
    // ChangeValue, writing these edits back raises no text event and cannot loop into this
    // handler.
    for (wxTextCtrl* edit : {static_cast<wxTextCtrl*>(m_startFolder), m_logPath, m_settingsPath})
        edit->Bind(wxEVT_TEXT, refresh);
    // The start folder is checked for existence only when focus leaves it, or after browsing or
    // loading, not on each keystroke.
    m_startFolder->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        ReadControls();
        UpdateControls();
        CheckStartFolder();
    });
    browseFolder->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseFolder(); });
    // The log's browse button has no stored pointer. FindWindow finds it by id 3511 among all
    // descendants, including those inside the static box.
    FindWindow(3511)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseLog(); });
    m_browseSettings->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseSettings(); });
    m_browseSchema->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseSchema(); });
    load->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnLoadSettings(); });
    m_saveSettings->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SaveSettings(); });
    m_configure->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnConfigureTransform(); });
    // Neither handler skips the event, so the dialog's standard OK handling does not run.
    // OnEndButton alone decides whether the dialog ends and with which code.
    m_test->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnEndButton(kBatchTestResult); });
    m_run->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnEndButton(wxID_OK); });
}

void QuorvinQuickBatchDlg::Initialize() {
    // m_initialized makes this run once even if TransferDataToWindow is called again, so a second
    // call cannot reload over the user's edits. Only one message follows: the load failure if
    // there is one, otherwise the warnings if any.
    if (m_initialized)
        return;
    m_initialized = true;
    // Init gets the path given through SetSettingsFileToLoad, which is empty when there is none.
    m_model.Init(m_settingsFileToLoad);
    WriteControls();
    UpdateControls();
    // Told before the dialog shows, so that its defaults are not taken for the file's values.
    if (!m_model.GetLoadFailure().empty())
        qv::GetUiHooks().ShowMessage(m_model.GetLoadFailure(), u"", qv::MessageKind::Error);
    else if (!m_model.GetLoadWarnings().empty())
        qv::GetUiHooks().ShowMessage(m_model.GetLoadWarnings(), u"", qv::MessageKind::Warning);
}

// Runs when the modal dialog starts; only the first call fills the controls from the model.
bool QuorvinQuickBatchDlg::TransferDataToWindow() {
    Initialize();
    return true;
}

// Copies the controls into the model and never refuses; the checks happen in OnEndButton.
bool QuorvinQuickBatchDlg::TransferDataFromWindow() {
    ReadControls();
    return true;
}

void QuorvinQuickBatchDlg::ReadControls() {
    // Every control, enabled or not, is copied into the model's control set, which is taken by
    // reference.
    LQuickBatchControls& c = m_model.Controls();
    c.startFolder = FromWx(m_startFolder->GetValue());
    c.skipSubfolders = m_skipSubfolders->GetValue();
    // With no item selected (wxNOT_FOUND) the model keeps its previous type.
    if (m_type->GetSelection() != wxNOT_FOUND)
        c.type = static_cast<LBatchUnitType>(m_type->GetSelection());
    c.extensions = FromWx(m_extensions->GetValue());
    c.reportOnlyInvalid = m_reportOnlyInvalid->GetValue();
    c.omitTime = m_omitTime->GetValue();
    // std::max turns wxNOT_FOUND, that is -1, into 0, so no selection reads as the first date
    // format.
    c.dateFormat = std::max(0, m_dateFormat->GetSelection());
    c.omitResults = m_omitResults->GetValue();
    c.limitErrors = m_limitErrors->GetValue();
    // The error limit is kept as the edit's text. OnEndButton reports a failed BuildBatchSettings
    // as an error-limit range problem.
    c.errorLimit = FromWx(m_errorLimit->GetValue());
    c.cacheSchemas = m_cacheSchemas->GetValue();
    c.useExternalSchema = m_useExternalSchema->GetValue();
    c.externalSchema = FromWx(m_externalSchema->GetValue());
    c.useOnlyReferencedSchemas = m_useOnlyReferenced->GetValue();
    c.logPath = FromWx(m_logPath->GetValue());
    c.useXInclude = m_useXInclude->GetValue();
    c.transformOutput = m_transformOutput->GetValue();
    c.keepSettings = m_keepSettings->GetValue();
    c.settingsPath = FromWx(m_settingsPath->GetValue());
    c.openLog = m_openLog->GetValue();
    c.showMessage = m_showMessage->GetValue();
}

void QuorvinQuickBatchDlg::WriteControls() {
    // Uses ChangeValue and SetValue, which send no change events, so writing does not re-enter the
    // refresh handlers.
    const LQuickBatchControls& c = m_model.Controls();
    const std::u16string kept = m_model.KeptUnitsText();
    // Relabels and refits only on a real change: when the text differs, or when the label's
    // visibility is wrong. For a hidden label with non-empty text, IsShown() false equals empty()
    // false, so the label is shown.
    if (FromWx(m_keptUnits->GetLabel()) != kept || m_keptUnits->IsShown() == kept.empty()) {
        m_keptUnits->SetLabel(ToWx(kept));
        m_keptUnits->Show(!kept.empty());
        // The dialog grows (or shrinks) by the line.
        GetSizer()->SetSizeHints(this);
        Layout();
    }
    m_startFolder->ChangeValue(ToWx(c.startFolder));
    m_skipSubfolders->SetValue(c.skipSubfolders);
    // The enum's value is used directly as the choice index.
    m_type->SetSelection(static_cast<int>(c.type));
    // The extensions a loaded file left empty keep showing what the edit had.
    if (!c.extensions.empty() || m_extensions->IsEmpty())
        m_extensions->ChangeValue(ToWx(c.extensions));
    m_reportOnlyInvalid->SetValue(c.reportOnlyInvalid);
    m_omitTime->SetValue(c.omitTime);
    m_dateFormat->SetSelection(c.dateFormat);
    m_omitResults->SetValue(c.omitResults);
    m_limitErrors->SetValue(c.limitErrors);
    m_errorLimit->ChangeValue(ToWx(c.errorLimit));
    m_cacheSchemas->SetValue(c.cacheSchemas);
    m_useExternalSchema->SetValue(c.useExternalSchema);
    m_externalSchema->ChangeValue(ToWx(c.externalSchema));
    m_useOnlyReferenced->SetValue(c.useOnlyReferencedSchemas);
    m_logPath->ChangeValue(ToWx(c.logPath));
    m_useXInclude->SetValue(c.useXInclude);
    m_transformOutput->SetValue(c.transformOutput);
    m_keepSettings->SetValue(c.keepSettings);
    m_settingsPath->ChangeValue(ToWx(c.settingsPath));
    m_openLog->SetValue(c.openLog);
    m_showMessage->SetValue(c.showMessage);
}

void QuorvinQuickBatchDlg::UpdateControls() {
    // The enable state comes only from the model, so callers run ReadControls first to reflect
    // what is on screen.
    const LQuickBatchEnable e = QuickBatchEnableState(m_model.Controls());
    m_errorLimit->Enable(e.errorLimit);
    m_settingsPath->Enable(e.settingsPath);
    m_browseSettings->Enable(e.settingsPath);
    m_saveSettings->Enable(e.saveSettings);
    // Run and Test share one state, as do the settings path and its browse button, and the schema
    // edit and its browse button.
    m_run->Enable(e.run);
    m_test->Enable(e.run);
    m_openLog->Enable(e.openLog);
    m_configure->Enable(e.configureTransform);
    m_useExternalSchema->Enable(e.useExternalSchema);
    m_externalSchema->Enable(e.externalSchema);
    m_browseSchema->Enable(e.externalSchema);
    m_useOnlyReferenced->Enable(e.useOnlyReferencedSchemas);
    m_cacheSchemas->Enable(e.cacheSchemas);
}

// Reads the folder from the model, not from the edit, so it reflects the last ReadControls or
// model write.
void QuorvinQuickBatchDlg::CheckStartFolder() {
    const std::u16string& folder = m_model.Controls().startFolder;
    // An empty folder counts as missing and also turns the text red.
    const bool exists = !folder.empty() && PathExists(folder);
    m_startFolder->SetTextColor(exists ? wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT) : *wxRED);
}

void QuorvinQuickBatchDlg::LoadSettingsFile(const std::u16string& path) {
    std::u16string reason;
    // On failure nothing is written to the controls, so the dialog keeps what it showed.
    if (!m_model.LoadSettingsFile(path, &reason)) {
        qv::GetUiHooks().ShowMessage(BatchSettingsLoadFailureText(path, reason), u"", qv::MessageKind::Error);
        return;
    }
    // After a successful load, the controls, the enable state and the folder colour all follow the
    // loaded model, and any load warnings come last.
    WriteControls();
    UpdateControls();
    CheckStartFolder();
    if (!m_model.GetLoadWarnings().empty())
        qv::GetUiHooks().ShowMessage(m_model.GetLoadWarnings(), u"", qv::MessageKind::Warning);
}

bool QuorvinQuickBatchDlg::SaveSettings() {
    // Reading first makes the saved file and SettingsFileTarget match what is on screen.
    ReadControls();
    const std::u16string path = m_model.SettingsFileTarget();
    std::u16string error;
    if (m_model.SaveSettingsFile(path, error, m_host))
        return true;
    // The host told its own failure.
    if (!error.empty())
        qv::GetUiHooks().ShowMessage(error, u"", qv::MessageKind::Error);
    // This general message, with the target path, shows on every failure, after the returned error
    // text when there is any.
    qv::GetUiHooks().ShowMessage(u"An error occurred on writing the settings XML file:\n" + path, u"",
                                 qv::MessageKind::Error);
    return false;
}

void QuorvinQuickBatchDlg::OnEndButton(int result) {
    ReadControls();
    // If the model cannot build the batch settings, the error-limit warning shows, focus moves to
    // the limit edit and the dialog stays open.
    if (!m_model.BuildBatchSettings()) {
        qv::GetUiHooks().ShowMessage(std::u16string(kErrorLimitRangeMessage), u"", qv::MessageKind::Warning);
        m_errorLimit->SetFocus();
        return;
    }
    // Ends with wxID_OK for Run batch or kBatchTestResult for Test batch; the caller then reads
    // the built settings through GetModel.
    EndModal(result);
}

void QuorvinQuickBatchDlg::OnBrowseFolder() {
    ReadControls();
    const std::u16string& folder = m_model.Controls().startFolder;
    // The browser opens at the current folder only when that path has 1 to kMaxBrowserPath
    // characters; otherwise it opens with no start path. The chosen folder must exist.
    wxDirDialog browser(this, "Please select a folder where the batch process should start:",
                        !folder.empty() && folder.size() <= kMaxBrowserPath ? ToWx(folder) : wxString(),
                        wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (browser.ShowModal() != wxID_OK)
        return;
    // The chosen path goes into the model, and from there WriteControls carries it into the edit.
    m_model.Controls().startFolder = FromWx(browser.GetPath());
    WriteControls();
    UpdateControls();
    CheckStartFolder();
}

void QuorvinQuickBatchDlg::OnBrowseLog() {
    ReadControls();
    std::u16string path = m_model.Controls().logPath;
    if (!ShowSaveFileDialog(path, u"Save log file as", {u"XML Log files (*.xml)", u"All files (*.*)"},
                            {u"*.xml", u"*.*"}, u"xml"))
        return;
    // Sets the model and the log edit together and rewrites no other control.
    m_model.Controls().logPath = path;
    m_logPath->ChangeValue(ToWx(path));
    UpdateControls();
}

void QuorvinQuickBatchDlg::OnBrowseSettings() {
    ReadControls();
    std::u16string path = m_model.Controls().settingsPath;
    if (!ShowSaveFileDialog(path, u"Save batch settings as",
                            {u"XML Batch settings files (*.xml)", u"All files (*.*)"}, {u"*.xml", u"*.*"},
                            u"xml"))
        return;
    // Writing every control is harmless here, because ReadControls has just made the model match
    // them.
    m_model.Controls().settingsPath = path;
    WriteControls();
    UpdateControls();
}

void QuorvinQuickBatchDlg::OnBrowseSchema() {
    ReadControls();
    std::u16string path = m_model.Controls().externalSchema;
    if (!ShowOpenFileDialog(path, u"Please select external schema file",
                            {u"W3C Schema files (*.xsd)", u"RelaxNG Schema files (*.rng)",
                             u"Schematron Schema files (*.sch)", u"JSON Schema files (*.json)",
                             u"All files (*.*)"},
                            {u"*.xsd", u"*.rng", u"*.sch", u"*.json", u"*.*"}, true))
        return;
    m_model.Controls().externalSchema = path;
    WriteControls();
    UpdateControls();
}

void QuorvinQuickBatchDlg::OnLoadSettings() {
    // The file is chosen first; a cancelled dialog leaves the model and the controls untouched.
    std::u16string path;
    if (!ShowOpenFileDialog(path, u"Please select XML settings file",
                            {u"XML settings files (*.xml)", u"All files (*.*)"}, {u"*.xml", u"*.*"}, true))
        return;
    // The controls are read only after a file is chosen, so the model holds the current edits when
    // the file is applied over it.
    ReadControls();
    LoadSettingsFile(path);
}

void QuorvinQuickBatchDlg::OnConfigureTransform() {
    ReadControls();
    // The sub-dialog works on copies. Its fields are filled before ShowModal and copied back only
    // on OK, so Cancel leaves the model's transformation paths unchanged.
    QuorvinTransformOutputDlg dialog(this);
    dialog.m_stylesheet = m_model.Controls().transformStylesheet;
    dialog.m_result = m_model.Controls().transformResult;
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_model.Controls().transformStylesheet = dialog.m_stylesheet;
    // No control in this dialog shows these paths, so nothing is written back or re-enabled.
    m_model.Controls().transformResult = dialog.m_result;
}
