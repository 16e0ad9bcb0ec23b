/*
 * Implements the page base's fill-on-first-show and the optdlg helpers that pages use to build
 * rows and to read or set controls looked up by id within a page. Init runs from EnsureShown only
 * while the shared "shown" flag is false, and the flag is held by reference, so its owner sees the
 * change too. Each accessor looks up the id and casts to the wanted control type. A missing or
 * differently typed control gives an empty string, false or no change rather than an error.
 */
#include "app/ui/options/OptionsPage.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/ui/WxText.h"

LOptionsPage::LOptionsPage(wxWindow* parent, bool& shown) : wxPanel(parent), m_shown(shown) {}

// The flag is set only after Init has returned. Layout then re-runs the page's sizer, because Init
// changes what the controls hold.
void LOptionsPage::EnsureShown() {
    if (m_shown)
        return;
    Init();
    m_shown = true;
    Layout();
}

namespace optdlg {

namespace {

wxListCtrl* MakeTitleList(wxWindow* parent, int id) {
    // The list is 130 pixels high with one headerless column. wxLC_EDIT_LABELS lets a title be
    // renamed in place, and wxLC_SINGLE_SEL keeps at most one row selected.
    auto* list = new wxListCtrl(parent, id, wxDefaultPosition, wxSize(-1, 130),
                                wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL | wxLC_EDIT_LABELS);
    list->AppendColumn("Title", wxLIST_FORMAT_LEFT, 460);
    return list;
}

} // namespace

wxString Text(wxWindow* page, int id) {
    auto* edit = Get<wxTextCtrl>(page, id);
    // Gives an empty string when the id is not a text control on this page.
    return edit ? edit->GetValue() : wxString();
}

void SetText(wxWindow* page, int id, const std::u16string& text) {
    if (auto* edit = Get<wxTextCtrl>(page, id))
        edit->ChangeValue(ToWx(text));
}

bool Checked(wxWindow* page, int id) {
    // A check box is tried first and then a radio button, so the same id works for either kind.
    // Neither gives false.
    if (auto* box = Get<wxCheckBox>(page, id))
        return box->GetValue();
    auto* radio = Get<wxRadioButton>(page, id);
    return radio && radio->GetValue();
}

void Check(wxWindow* page, int id, bool on) {
    // When the id is neither a check box nor a radio button, nothing happens.
    if (auto* box = Get<wxCheckBox>(page, id))
        box->SetValue(on);
    else if (auto* radio = Get<wxRadioButton>(page, id))
        radio->SetValue(on);
}

void EnableIds(wxWindow* page, std::initializer_list<int> ids, bool on) {
    for (int id : ids)
        if (wxWindow* window = page->FindWindow(id))
            window->Enable(on);
}

wxBoxSizer* EditRow(wxWindow* parent, const wxString& label, int editId, int browseId,
                    const wxString& browseText) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // With an empty label no static text is made, and the edit starts the row.
    if (!label.empty())
        row->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row->Add(new wxTextCtrl(parent, editId), 1, wxALIGN_CENTER_VERTICAL);
    // A browseId of 0 adds no button. The edit has proportion 1, so it takes whatever width the
    // label and button leave.
    if (browseId)
        row->Add(new wxButton(parent, browseId, browseText, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT),
                 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
    return row;
}

std::u16string ChooseFile(wxWindow* parent, const wxString& title, const wxString& filter,
                          const wxString& current) {
    // current is given as the default file name, and the dialog accepts only files that exist.
    wxFileDialog dialog(parent, title, wxEmptyString, current, filter, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // Cancel gives an empty string.
    return dialog.ShowModal() == wxID_OK ? FromWx(dialog.GetPath()) : std::u16string();
}

wxListCtrl* AddTitleListRow(wxWindow* parent, wxSizer& top, int listId, int newId, int deleteId) {
    auto* listRow = new wxBoxSizer(wxHORIZONTAL);
    wxListCtrl* list = MakeTitleList(parent, listId);
    listRow->Add(list, 1, wxEXPAND);
    auto* listButtons = new wxBoxSizer(wxVERTICAL);
    listButtons->Add(new wxButton(parent, newId, "New"), 0, wxEXPAND | wxBOTTOM, 4);
    listButtons->Add(new wxButton(parent, deleteId, "Delete"), 0, wxEXPAND);
    listRow->Add(listButtons, 0, wxLEFT, 6);
    // Proportion 1 lets the list row take the page's spare height.
    top.Add(listRow, 1, wxEXPAND | wxBOTTOM, 8);
    return list;
}

long SelectedItem(wxListCtrl* list) {
    // Searching from -1 gives the first selected row, or -1 when nothing is selected.
    return list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

void SelectItem(wxListCtrl* list, long item) {
    // Out-of-range items are ignored, so selecting row 0 of an empty list (after the last row is
    // deleted) does nothing.
    if (item < 0 || item >= list->GetItemCount())
        return;
    list->SetItemState(item, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list->EnsureVisible(item);
}

} // namespace optdlg
