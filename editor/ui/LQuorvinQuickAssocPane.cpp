/*
 * Builds the Quick Associations pane as a four-column grid with one row per kRowTexts entry
 * (label, path edit, "..." button, open button) and the JSON Schema check box beneath. Edits and
 * check-box clicks go to m_fields, which holds the association record and tells its changes;
 * SetAssociations writes a record into the controls and then into the fields. Button clicks are
 * sent again as menu commands to the command target, and every control's enabling is asked of the
 * optional enabler on each UI update.
 */
#include "editor/ui/LQuorvinQuickAssocPane.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/Utf.h"

namespace {

wxString Wx(const std::u16string& text) {
    return wxString::FromUTF8(qv::Utf16ToUtf8(text));
}

// Back to UTF-16 from the control's UTF-8.
std::u16string FromWx(const wxString& text) {
    return qv::Utf8ToUtf16(text.utf8_string());
}

// The fixed texts and ids of one row; the ids are command numbers, so each control carries its
// command as its window id.
struct RowText {
    LAssociationKind kind;
    const char* label;
    int editId, browseId, openId;
    const char* openTip;
};

// Three entries, as many as m_rows; the constructor fills row i from entry i.
constexpr RowText kRowTexts[] = {
    {LAssociationKind::Stylesheet, "Stylesheet (XSL):", cmd::kQuickAssocStylesheetEdit,
     cmd::kBrowseStylesheet, cmd::kOpenAssociatedStylesheet, "Open Stylesheet"},
    {LAssociationKind::Schematron, "Schematron:", cmd::kQuickAssocSchematronEdit, cmd::kBrowseSchematron,
     cmd::kOpenAssociatedSchematron, "Open Schematron schema"},
    {LAssociationKind::JSONSchema, "JSON Schema:", cmd::kQuickAssocJSONSchemaEdit, cmd::kBrowseJSONSchema,
     cmd::kOpenAssociatedJSONSchema, "Open JSON schema"},
};

} // namespace

LQuorvinQuickAssocPane::LQuorvinQuickAssocPane(wxWindow* parent, wxWindow* commandTarget)
    : wxScrolledWindow(parent, wxID_ANY), m_commandTarget(commandTarget) {
    SetBackgroundColour(*wxWHITE);
    // Labels beside the edits: GTK's entries are taller than the pane's rows were drawn for, and
    // the pane shares a short place with Find and Replace. It scrolls when it is smaller still.
    SetScrollRate(0, 8);
    // Four columns with no vertical gap and 2 pixels between columns; column 1, the edit, takes
    // all spare width.
    auto* grid = new wxFlexGridSizer(4, 2, 0);
    grid->AddGrowableCol(1, 1);
    for (std::size_t i = 0; i < std::size(kRowTexts); ++i) {
        const RowText& text = kRowTexts[i];
        Row& row = m_rows[i];
        row.kind = text.kind;
        row.label = new wxStaticText(this, wxID_ANY, text.label);
        row.label->SetForegroundColour(*wxBLACK);
        row.edit = new wxTextCtrl(this, text.editId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxBORDER_SUNKEN);
        row.edit->SetMaxLength(kQuickAssocMaxPathLength);
        row.browse =
            new wxButton(this, text.browseId, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        row.open = new wxBitmapButton(
            this, text.openId, wxArtProvider::GetBitmapBundle(wxART_FILE_OPEN, wxART_BUTTON, wxSize(16, 16)));
        row.open->SetToolTip(text.openTip);
        // The open button 4 pixels inside the right edge, "..." 4 pixels left of it, the edit
        // stretching to 2 pixels left of "...".
        grid->Add(row.label, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 2);
        grid->Add(row.edit, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
        grid->Add(row.browse, 0, wxEXPAND | wxRIGHT, 4);
        grid->Add(row.open, 0, wxEXPAND | wxRIGHT, 4);
        row.edit->Bind(wxEVT_TEXT, &LQuorvinQuickAssocPane::OnText, this);
        // Each of the row's edit, "..." and open controls asks the same enabler by its id.
        for (wxWindow* control : {static_cast<wxWindow*>(row.edit), static_cast<wxWindow*>(row.browse),
                                  static_cast<wxWindow*>(row.open)})
            control->Bind(wxEVT_UPDATE_UI, &LQuorvinQuickAssocPane::OnUpdateControl, this);
    }
    m_isJSONSchema = new wxCheckBox(this, cmd::kQuickAssocIsJSONSchema, "Document is JSON Schema");
    m_isJSONSchema->SetForegroundColour(*wxBLACK);
    m_isJSONSchema->Bind(wxEVT_CHECKBOX, &LQuorvinQuickAssocPane::OnCheckBox, this);
    m_isJSONSchema->Bind(wxEVT_UPDATE_UI, &LQuorvinQuickAssocPane::OnUpdateControl, this);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 0, wxEXPAND | wxTOP, 2);
    column->Add(m_isJSONSchema, 0, wxLEFT | wxTOP | wxBOTTOM, 2);
    SetSizer(column);
    // The buttons' events reach the pane; OnButton passes on any id that is neither a "..." nor an
    // open button.
    Bind(wxEVT_BUTTON, &LQuorvinQuickAssocPane::OnButton, this);
}

LQuorvinQuickAssocPane::~LQuorvinQuickAssocPane() {
    // Nothing is told while the controls go.
    m_fields.m_events = nullptr;
}

// Null for a kind that has no row.
wxTextCtrl* LQuorvinQuickAssocPane::GetEdit(LAssociationKind kind) const {
    for (const Row& row : m_rows)
        if (row.kind == kind)
            return row.edit;
    return nullptr;
}

void LQuorvinQuickAssocPane::SetAssociations(const LFileAssociation& association, bool fireEvents) {
    // The controls are written before the fields are told, so anything reached through fireEvents
    // finds the edits already showing the new paths.
    WriteControls(association);
    m_fields.SetAssociations(association, fireEvents);
}

void LQuorvinQuickAssocPane::WriteControls(const LFileAssociation& association) {
    for (Row& row : m_rows) {
        const wxString text = Wx(AssociationPath(association, row.kind));
        // ChangeValue sends no change event; the fields tell what they are asked to.
        if (row.edit->GetValue() != text)
            row.edit->ChangeValue(text);
    }
    // SetValue raises no wxEVT_CHECKBOX, so OnCheckBox is not reached from here.
    m_isJSONSchema->SetValue(association.m_isJSONSchema);
}

// The row is found by the control that sent the event, and its whole text is passed on;
// ChangeValue in WriteControls never lands here.
void LQuorvinQuickAssocPane::OnText(wxCommandEvent& event) {
    for (Row& row : m_rows)
        if (event.GetEventObject() == row.edit) {
            m_fields.EditChanged(row.kind, FromWx(row.edit->GetValue()));
            return;
        }
    event.Skip();
}

void LQuorvinQuickAssocPane::OnCheckBox(wxCommandEvent&) {
    // If the fields refuse the toggle, a box the click checked is set back to unchecked.
    m_fields.CheckBoxClicked();
    // The control toggled itself; the fields decide.
    if (m_isJSONSchema->GetValue() != m_fields.IsJSONSchema())
        m_isJSONSchema->SetValue(m_fields.IsJSONSchema());
}

void LQuorvinQuickAssocPane::OnButton(wxCommandEvent& event) {
    const int id = event.GetId();
    if (!BrowseButtonKind(id) && !OpenButtonKind(id)) {
        event.Skip();
        return;
    }
    // The application handles the pane's buttons as commands of the main window.
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(this);
    (m_commandTarget ? m_commandTarget : this)->GetEventHandler()->ProcessEvent(command);
}

void LQuorvinQuickAssocPane::OnUpdateControl(wxUpdateUIEvent& event) {
    // With no enabler every control stays enabled.
    event.Enable(!m_enabler || m_enabler(event.GetId()));
}
