/*
 * Asks for a line number in a modal dialog and moves a view's caret to it. The edit is checked
 * twice. Validate rejects bad text with a message box and keeps the dialog open. Once OK is
 * accepted, TransferDataFromWindow parses the text again into m_line. ParseLine is the one rule
 * both of them share.
 */
#include "editor/ui/LQuorvinGotoLineDlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valnum.h>

#include "editor/ui/LQuorvinView.h"

LQuorvinGotoLineDlg::LQuorvinGotoLineDlg(wxWindow* parent) : LCentredDialog(parent, wxID_ANY, "Go to line") {
    // The validator is bound to m_line with the range 1 to kMaxLine; the text itself is read back
    // through ParseLine below.
    wxIntegerValidator<int> validator(&m_line);
    validator.SetRange(1, kMaxLine);
    auto* edit =
        new wxTextCtrl(this, kLineEditId, wxString(), wxDefaultPosition, wxDefaultSize, 0, validator);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Line:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    row->Add(edit, 1, wxEXPAND);
    auto* buttons = new wxStdDialogButtonSizer;
    auto* ok = new wxButton(this, wxID_OK, "Go to");
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(row, 0, wxEXPAND | wxALL, 12);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(top);
    edit->SetFocus();
}

namespace {

bool ParseLine(const wxString& text, int& line) {
    long value = 0;
    // Surrounding blanks are stripped first, so " 42 " gives 42; "0", "-3", "1000000000" and "12a"
    // all fail and leave line unchanged.
    if (!text.Strip(wxString::both).ToLong(&value) || value < 1 || value > LQuorvinGotoLineDlg::kMaxLine)
        return false;
    line = static_cast<int>(value);
    return true;
}

} // namespace

bool LQuorvinGotoLineDlg::Validate() {
    auto* edit = static_cast<wxTextCtrl*>(FindWindow(kLineEditId));
    int line = 0;
    if (ParseLine(edit->GetValue(), line))
        return true;
    wxMessageBox(wxString::Format("Please enter an integer between %d and %d.", 1, kMaxLine), GetTitle(),
                 wxOK | wxICON_EXCLAMATION, this);
    edit->SetFocus();
    edit->SelectAll();
    return false;
}

bool LQuorvinGotoLineDlg::TransferDataToWindow() {
    auto* edit = static_cast<wxTextCtrl*>(FindWindow(kLineEditId));
    edit->ChangeValue(wxString::Format("%d", m_line));
    // Selected: the number typed replaces it.
    edit->SelectAll();
    return true;
}

bool LQuorvinGotoLineDlg::TransferDataFromWindow() {
    return ParseLine(static_cast<wxTextCtrl*>(FindWindow(kLineEditId))->GetValue(), m_line);
}

bool LQuorvinGotoLineDlg::GoToLine(wxWindow* parent, LViewTextPositions& view, int lastLine) {
    LQuorvinGotoLineDlg dialog(parent);
    // This is set before ShowModal, which fills the edit through TransferDataToWindow, so the
    // dialog opens with a selected 1.
    dialog.m_line = 1;
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // With lastLine 120, an entered 500 becomes 120; lastLine 0, the default, adds no clamp beyond
    // kMaxLine.
    view.GoToPosition(lastLine > 0 ? std::min(dialog.m_line, lastLine) : dialog.m_line, 1, 0);
    return true;
}
