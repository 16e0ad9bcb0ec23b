/*
 * Builds and runs the modal dialog that asks for an XSL stylesheet and decides where transform
 * output documents go, how they are named and how they are opened. All state lives in m_fields:
 * WriteControls copies it into the controls, ReadControls copies the controls back. UpdateControls
 * first reads the controls, then enables the destination and naming controls from
 * TransformDialogEnables for the current output mode and naming choice. Each radio click, and each
 * stylesheet browse, runs UpdateControls. OK rereads the fields and checks them with
 * CheckTransformDialog, and only a passing check adds the stylesheet to the history and closes the
 * dialog.
 */
#include "editor/ui/LTransformWithXSLDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "engine/util/PathUtils.h"
#include "platform/UiHooks.h"
#include "platform/Utf.h"

namespace {

// Converts UTF-16 to a wxString by way of UTF-8; FromWx below is the reverse trip.
wxString Wx(std::u16string_view text) {
    return wxString::FromUTF8(qv::Utf16ToUtf8(text));
}

std::u16string FromWx(const wxString& text) {
    return qv::Utf8ToUtf16(text.utf8_string());
}

// Both sides are lowercased, so "Style" matches the prefix "st".
bool StartsWithNoCase(const wxString& text, const wxString& prefix) {
    return text.Lower().StartsWith(prefix.Lower());
}

} // namespace

LTransformWithXSLDlg::LTransformWithXSLDlg(wxWindow* parent)
    : LCentredDialog(parent, 2501, "Transform with XSL", wxDefaultPosition, wxDefaultSize,
                     wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    auto* top = new wxBoxSizer(wxVERTICAL);

    top->Add(new wxStaticText(this, wxID_ANY, "Stylesheet (XSL):"), 0, wxLEFT | wxRIGHT | wxTOP, 8);
    auto* styleRow = new wxBoxSizer(wxHORIZONTAL);
    m_stylesheet = new wxComboBox(this, kIdStylesheet, wxEmptyString, wxDefaultPosition, wxSize(460, -1), 0,
                                  nullptr, wxCB_DROPDOWN | wxCB_SORT);
    styleRow->Add(m_stylesheet, 1, wxEXPAND);
    auto* browseStyle = new wxButton(this, kIdBrowseStylesheet, "...", wxDefaultPosition, wxSize(40, -1));
    styleRow->Add(browseStyle, 0, wxLEFT, 4);
    top->Add(styleRow, 0, wxEXPAND | wxALL, 8);

    // Controls in the Output box are created as children of its static box. Each of the three
    // radio pairs starts with wxRB_GROUP, so each pair switches on its own.
    auto* outputBox = new wxStaticBoxSizer(wxVERTICAL, this, "Output");
    wxWindow* box = outputBox->GetStaticBox();
    m_ask = new wxRadioButton(box, kIdAsk, "Ask for output document destination separately on each input XML",
                              wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_automatic = new wxRadioButton(box, kIdAutomatic, "Create and save output documents automatically");
    outputBox->Add(m_ask, 0, wxALL, 4);
    outputBox->Add(m_automatic, 0, wxALL, 4);

    auto* destinationRow = new wxBoxSizer(wxHORIZONTAL);
    destinationRow->Add(new wxStaticText(box, wxID_ANY, "Destination folder:"), 0,
                        wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_destination = new wxTextCtrl(box, kIdDestination);
    destinationRow->Add(m_destination, 1, wxEXPAND);
    m_browseDestination = new wxButton(box, kIdBrowseDestination, "...", wxDefaultPosition, wxSize(40, -1));
    destinationRow->Add(m_browseDestination, 0, wxLEFT, 4);
    outputBox->Add(destinationRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 20);

    m_allIntoFolder =
        new wxRadioButton(box, kIdAllIntoFolder, "Save all output documents into destination folder",
                          wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_folderPerInput =
        new wxRadioButton(box, kIdFolderPerInput, "Automatically create folder for each input XML");
    outputBox->Add(m_allIntoFolder, 0, wxLEFT | wxTOP, 20);
    outputBox->Add(m_folderPerInput, 0, wxLEFT | wxTOP, 20);

    m_sameNameRadio = new wxRadioButton(box, kIdSameNameRadio,
                                        "Use the same name for all output documents:", wxDefaultPosition,
                                        wxDefaultSize, wxRB_GROUP);
    m_inputNameRadio =
        new wxRadioButton(box, kIdInputNameRadio, "Take filename of input XML and replace extension with:");
    // Two columns: each naming radio sits beside its text field, and only the field column grows
    // with the dialog.
    auto* nameGrid = new wxFlexGridSizer(2, 4, 4);
    nameGrid->AddGrowableCol(1);
    nameGrid->Add(m_sameNameRadio, 0, wxALIGN_CENTER_VERTICAL);
    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    m_fileNameLabel = new wxStaticText(box, 1014, "Filename:");
    nameRow->Add(m_fileNameLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_sameName = new wxTextCtrl(box, kIdSameName);
    nameRow->Add(m_sameName, 1, wxEXPAND);
    nameGrid->Add(nameRow, 1, wxEXPAND);
    nameGrid->Add(m_inputNameRadio, 0, wxALIGN_CENTER_VERTICAL);
    m_extension = new wxTextCtrl(box, kIdExtension);
    nameGrid->Add(m_extension, 1, wxEXPAND);
    outputBox->Add(nameGrid, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 20);
    m_numbered =
        new wxStaticText(box, 1013, "Multiple output documents will be numbered (e.g. out0001, out0002)");
    outputBox->Add(m_numbered, 0, wxLEFT | wxTOP | wxBOTTOM, 20);
    top->Add(outputBox, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);

    m_openStandard = new wxCheckBox(this, kIdOpenStandard, "Open output document(s) in standard application");
    m_openInEditor = new wxCheckBox(this, kIdOpenInEditor, "Open output document(s) in editor");
    top->Add(m_openStandard, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    top->Add(m_openInEditor, 0, wxALL, 8);

    auto* buttons = new wxStdDialogButtonSizer;
    auto* ok = new wxButton(this, wxID_OK, "Transform");
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    // Fits the dialog to its contents and uses that size as its minimum.
    SetSizerAndFit(top);

    for (wxRadioButton* radio :
         {m_ask, m_automatic, m_allIntoFolder, m_folderPerInput, m_sameNameRadio, m_inputNameRadio})
        radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateControls(); });
    browseStyle->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BrowseStylesheet(); });
    m_browseDestination->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BrowseDestination(); });
    // On the dialog: a click on the button and OK sent to the dialog both come here.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
}

// Maps a radio's id to its control; any other id gives null.
wxRadioButton* LTransformWithXSLDlg::GetRadio(int id) const {
    switch (id) {
    case kIdAsk:
        return m_ask;
    case kIdAutomatic:
        return m_automatic;
    case kIdAllIntoFolder:
        return m_allIntoFolder;
    case kIdFolderPerInput:
        return m_folderPerInput;
    case kIdSameNameRadio:
        return m_sameNameRadio;
    case kIdInputNameRadio:
        return m_inputNameRadio;
    default:
        return nullptr;
    }
}

// Clears openInStandardApplication, then writes the remaining saved fields into the controls,
// since the combo below is filled from the history. The first entry that starts, ignoring case,
// with the saved stylesheet is selected. The combo is sorted, so with history "b.xsl" and
// "Style.xsl" and saved "st", "Style.xsl" is chosen.
int LTransformWithXSLDlg::ShowModal() {
    m_fields.openInStandardApplication = false;
    WriteControls();
    FillStylesheetCombo();
    if (!m_fields.stylesheet.empty()) {
        const wxString wanted = Wx(m_fields.stylesheet);
        for (unsigned i = 0; i < m_stylesheet->GetCount(); ++i)
            if (StartsWithNoCase(m_stylesheet->GetString(i), wanted)) {
                m_stylesheet->SetSelection(static_cast<int>(i));
                break;
            }
    }
    // Whatever was saved, each showing starts with extension "html", naming from the input file
    // name and automatic output.
    m_fields.extension = u"html";
    m_fields.naming = 1;
    m_fields.outputMode = 1;
    // The second WriteControls would reset the combo text to m_fields.stylesheet, so the text
    // selected above is kept here and put back afterwards.
    const wxString stylesheet = m_stylesheet->GetValue();
    WriteControls();
    m_stylesheet->SetValue(stylesheet);
    // Reads the controls back, so m_fields matches what the dialog shows before the user acts.
    UpdateControls();
    return wxDialog::ShowModal();
}

void LTransformWithXSLDlg::FillStylesheetCombo() {
    m_stylesheet->Clear();
    // The combo sorts what is appended, so entries show in sorted order, not in history order.
    for (const std::u16string& entry : m_fields.history)
        m_stylesheet->Append(Wx(entry));
}

void LTransformWithXSLDlg::WriteControls() {
    m_stylesheet->SetValue(Wx(m_fields.stylesheet));
    m_sameName->ChangeValue(Wx(m_fields.sameFileName));
    m_destination->ChangeValue(Wx(m_fields.destinationFolder));
    (m_fields.outputMode == 1 ? m_automatic : m_ask)->SetValue(true);
    (m_fields.folderMode == 1 ? m_folderPerInput : m_allIntoFolder)->SetValue(true);
    (m_fields.naming == 1 ? m_inputNameRadio : m_sameNameRadio)->SetValue(true);
    m_extension->ChangeValue(Wx(m_fields.extension));
    m_openStandard->SetValue(m_fields.openInStandardApplication);
    m_openInEditor->SetValue(m_fields.openInEditor);
}

void LTransformWithXSLDlg::ReadControls() {
    m_fields.stylesheet = FromWx(m_stylesheet->GetValue());
    m_fields.sameFileName = FromWx(m_sameName->GetValue());
    m_fields.destinationFolder = FromWx(m_destination->GetValue());
    m_fields.outputMode = m_automatic->GetValue() ? 1 : 0;
    m_fields.folderMode = m_folderPerInput->GetValue() ? 1 : 0;
    m_fields.naming = m_inputNameRadio->GetValue() ? 1 : 0;
    m_fields.extension = FromWx(m_extension->GetValue());
    m_fields.openInStandardApplication = m_openStandard->GetValue();
    m_fields.openInEditor = m_openInEditor->GetValue();
}

void LTransformWithXSLDlg::UpdateControls() {
    ReadControls();
    const LTransformDialogEnables enables = TransformDialogEnables(m_fields.outputMode, m_fields.naming);
    m_sameName->Enable(enables.sameFileName);
    m_extension->Enable(enables.extension);
    // The destination folder, the folder and naming radios and their labels share one enable flag.
    for (wxWindow* window : std::initializer_list<wxWindow*>{
             m_destination, m_browseDestination, m_allIntoFolder, m_folderPerInput, m_sameNameRadio,
             m_inputNameRadio, m_numbered, m_fileNameLabel})
        window->Enable(enables.destination);
}

void LTransformWithXSLDlg::ChooseStylesheet(const std::u16string& path) {
    // The combo is refilled only when AddToXslHistory reports a change. The text is set after any
    // refill, so the combo shows the chosen path.
    if (AddToXslHistory(m_fields.history, path))
        FillStylesheetCombo();
    m_stylesheet->SetValue(Wx(path));
}

// The file dialog starts from the current combo text. Only a confirmed choice is taken, but the
// enables are refreshed either way.
void LTransformWithXSLDlg::BrowseStylesheet() {
    std::u16string path = FromWx(m_stylesheet->GetValue());
    if (ShowOpenFileDialog(path, u"Please select XSL file",
                           {u"Extensible Stylesheet Language (*.xsl; *.xslt)", u"All files (*.*)"},
                           {u"*.xsl;*.xslt", u"*.*"}, true))
        ChooseStylesheet(path);
    UpdateControls();
}

void LTransformWithXSLDlg::BrowseDestination() {
    std::u16string chosen;
    const std::u16string current = FromWx(m_destination->GetValue());
    // When m_chooseFolder is set it replaces the directory dialog. An empty answer, from either
    // one, leaves the field as it was.
    if (m_chooseFolder) {
        chosen = m_chooseFolder(current);
    } else {
        wxDirDialog dialog(this, "Please select a destination folder:", Wx(current));
        if (dialog.ShowModal() == wxID_OK)
            chosen = FromWx(dialog.GetPath());
    }
    if (chosen.empty())
        return;
    m_fields.destinationFolder = chosen;
    // ChangeValue sets the text without sending a text-changed event.
    m_destination->ChangeValue(Wx(chosen));
}

// This handler does not call Skip, so the dialog's default OK handling never runs and the dialog
// closes only through EndModal below. A refusal is shown as an information message and the dialog
// stays open with the user's input.
void LTransformWithXSLDlg::OnOk() {
    ReadControls();
    const std::u16string refusal = CheckTransformDialog(m_fields);
    if (!refusal.empty()) {
        qv::GetUiHooks().ShowMessage(refusal, u"", qv::MessageKind::Information);
        return;
    }
    AddToXslHistory(m_fields.history, m_fields.stylesheet);
    EndModal(wxID_OK);
}
