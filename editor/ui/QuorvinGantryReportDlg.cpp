/*
 * Shows a report dialog over copies of validation results, and two small dialogs: a read-only text
 * output window and the options for finding invalid or not well-formed XML. The report dialog
 * builds its button row, then on dialog initialisation asks the report model which buttons start
 * enabled. Each later selection change re-asks, letting an optional host overrule the "Open"
 * button. "Open" either hands the whole action to the host or opens the model's files with the
 * default program. The find-invalid dialog moves its public fields into its controls and back
 * through the standard wxWidgets transfer calls.
 */
#include "editor/ui/QuorvinGantryReportDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "editor/core/LReportButtons.h"
#include "editor/ui/ReportClipboard.h"
#include "engine/results/LValidateResults.h"
#include "engine/util/PathUtils.h"
#include "platform/Utf.h"

namespace {

constexpr int kReportWindowId = 16250;

wxString Wx(std::u16string_view text) {
    return wxString::FromUTF8(qv::Utf16ToUtf8(text));
}

} // namespace

QuorvinGantryReportDlg::QuorvinGantryReportDlg(const std::vector<const LValidateResults*>& results,
                                               wxWindow* parent, const std::u16string& caption,
                                               LQuorvinGantryReportDlgInterface* host)
    : LCentredDialog(parent, wxID_ANY, Wx(caption), wxDefaultPosition, wxDefaultSize,
                     wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_host(host) {
    // Null entries are skipped, so the report can hold fewer results than were passed in.
    for (const LValidateResults* r : results)
        if (r) {
            m_copies.push_back(r->Clone(-1));
            // m_results keeps raw pointers into m_copies; they stay valid when the vector grows
            // because each copy lives in its own unique_ptr.
            m_results.push_back(m_copies.back().get());
        }
    // The dialog passes itself as the parent interface, which is how selection changes reach
    // OnFilesSelectionChanged.
    m_report = new LReportCtrlValidatorWnd(this, kReportWindowId, &m_results, this, true);
    m_copy = new wxButton(this, kCopyCommand, "Copy report(s) to Clipboard");
    m_open = new wxButton(this, kOpenCommand, "Open file(s)");
    m_close = new wxButton(this, wxID_CLOSE, "Close");
    m_close->SetDefault();
    SetEscapeId(wxID_CLOSE);
    // Close serves as both the escape and the affirmative button, so Esc and Enter both end the
    // dialog through it.
    SetAffirmativeId(wxID_CLOSE);
    m_copy->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CopyReports(); });
    m_open->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenFiles(); });

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_copy, 0, wxRIGHT, FromDIP(6));
    buttons->Add(m_open);
    buttons->AddStretchSpacer();
    buttons->Add(m_close);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_report, 1, wxEXPAND | wxALL, FromDIP(6));
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(6));
    SetSizer(sizer);
    SetMinSize(wxSize(220, 160));
    SetSize(FromDIP(wxSize(640, 500)));
    Bind(wxEVT_INIT_DIALOG, &QuorvinGantryReportDlg::OnInit, this);
}

QuorvinGantryReportDlg::~QuorvinGantryReportDlg() {
    // Detaching the dialog before clearing keeps any callback raised by Clear from reaching a
    // dialog that is being destroyed.
    m_report->SetParentInterface(nullptr);
    m_report->Clear();
}

// A host caption replaces the "Open file(s)" label. Layout runs afterwards so the button fits its
// new text.
void QuorvinGantryReportDlg::OnInit(wxInitDialogEvent& event) {
    if (m_host) {
        const std::u16string caption = m_host->GetActionCaption();
        if (!caption.empty())
            m_open->SetLabel(Wx(caption));
    }
    Layout();
    m_report->Refresh(m_showFilesList, false);
    // The opening state comes from the model alone; the host is consulted only on later selection
    // changes.
    const LReportDialogButtons buttons = GetReportDialogButtonsAtOpening(m_report->GetModel());
    m_copy->Enable(buttons.m_copy);
    m_open->Enable(buttons.m_open);
    // Skip lets the default initialisation, including TransferDataToWindow, still run.
    event.Skip();
}

void QuorvinGantryReportDlg::OnFilesSelectionChanged() {
    bool enable = false;
    // enable counts only when the host returns true. The interface's default returns false, so a
    // host that does not override it leaves the choice to the model.
    const bool hostDecides = m_host && m_host->IsActionEnabled(m_report, enable);
    const LReportDialogButtons buttons = GetReportDialogButtons(m_report->GetModel(), hostDecides, enable);
    m_copy->Enable(buttons.m_copy);
    m_open->Enable(buttons.m_open);
}

bool QuorvinGantryReportDlg::CopyReports() {
    std::vector<const LValidateResults*> selected;
    m_report->GetSelectedResults(selected);
    // An empty selection returns false without a message; only a failed copy shows the error text.
    if (selected.empty())
        return false;
    std::u16string error;
    if (!CopyReportToClipboard(selected, error)) {
        wxMessageBox(Wx(error), GetTitle(), wxOK | wxICON_ERROR, this);
        return false;
    }
    return true;
}

void QuorvinGantryReportDlg::OpenFiles() {
    // A host takes over the action completely; the desktop's default program is used only when
    // there is no host.
    if (m_host) {
        m_host->OnReportAction(m_report);
        return;
    }
    for (const std::u16string& path : GetReportFilesToOpen(m_report->GetModel()))
        OpenWithDefaultVerb(path);
}

LQuorvinSimpleTextOutput::LQuorvinSimpleTextOutput(wxWindow* parent, const std::u16string& label,
                                                   const std::u16string& output)
    : LCentredDialog(parent, wxID_ANY, "Output", wxDefaultPosition, wxDefaultSize,
                     wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, 1018, Wx(label)), 0, wxALL, FromDIP(6));
    // Read-only, unwrapped and horizontally scrollable, so long output lines keep their layout.
    auto* edit = new wxTextCtrl(this, 1000, Wx(output), wxDefaultPosition, FromDIP(wxSize(520, 240)),
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxHSCROLL);
    sizer->Add(edit, 1, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(6));
    sizer->Add(CreateSeparatedButtonSizer(wxOK), 0, wxEXPAND | wxALL, FromDIP(6));
    SetSizerAndFit(sizer);
}

LFindInvalidDlg::LFindInvalidDlg(bool showFillReports, bool wellFormedMode, wxWindow* parent)
    : LCentredDialog(parent, wxID_ANY, wellFormedMode ? "Checking for XML well-formed" : "Find invalid XML") {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, "File extensions:"), 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
    m_extensionsEdit = new wxTextCtrl(this, 6001, wxString(), wxDefaultPosition, FromDIP(wxSize(320, -1)));
    sizer->Add(m_extensionsEdit, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
    sizer->Add(new wxStaticText(this, wxID_ANY, "e.g. \"xml, xsd, xhtml\""), 0, wxLEFT | wxRIGHT | wxTOP,
               FromDIP(8));
    m_subfolders = new wxCheckBox(this, 6002, "Search in subfolders");
    sizer->Add(m_subfolders, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
    m_fill = new wxCheckBox(this, 1004, "Fill Reports tab with results");
    sizer->Add(m_fill, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
    m_withoutSchema = new wxCheckBox(this, 6003, "Report files without a schema reference");
    sizer->Add(m_withoutSchema, 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(8));
    // The schema checkbox is always hidden, yet its value still travels through both transfer
    // methods.
    m_withoutSchema->Hide();
    m_fill->Show(showFillReports);
    auto* buttons = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(this, wxID_OK, wellFormedMode ? "Check" : "Find");
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    sizer->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(8));
    SetSizerAndFit(sizer);
}

bool LFindInvalidDlg::TransferDataToWindow() {
    // ChangeValue, unlike SetValue, sends no text event while the fields are copied in.
    m_extensionsEdit->ChangeValue(Wx(m_extensions));
    m_subfolders->SetValue(m_searchSubfolders);
    m_withoutSchema->SetValue(m_reportFilesWithoutSchema);
    m_fill->SetValue(m_fillReports);
    return true;
}

bool LFindInvalidDlg::TransferDataFromWindow() {
    // The edit's text is converted from UTF-8 to UTF-16 for m_extensions.
    m_extensions = qv::Utf8ToUtf16(m_extensionsEdit->GetValue().utf8_string());
    m_searchSubfolders = m_subfolders->GetValue();
    m_reportFilesWithoutSchema = m_withoutSchema->GetValue();
    m_fillReports = m_fill->GetValue();
    return true;
}
