/*
 * Builds the page that lists the model's file extension records and edits one record at a time
 * through a description edit and three choice controls. m_selected names the record the controls
 * show. StoreSelected copies the controls back into that record, so it runs before the selection
 * moves, before the list is rebuilt and before a record is added or renamed; otherwise pending
 * edits are lost. Init loads the model from the source list and fills the list. ReadControls only
 * stores the pending edits.
 */
#include "app/ui/options/OptionsPageFileExtensions.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/ui/WxText.h"

using namespace optdlg;

LQuorvinAppSettingsFileExtensions::LQuorvinAppSettingsFileExtensions(wxWindow* parent,
                                                                     LFileExtensionsPageModel& model,
                                                                     const LFileExtensionList& list)
    : LOptionsPage(parent, model.shown), m_model(model), m_source(list) {
    using namespace optdlg;
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, wxID_ANY, "File extensions:"), 0, wxBOTTOM, 4);
    // wxLC_EDIT_LABELS lets a row's text be edited in place; the single headerless column holds
    // the extension itself.
    m_list = new wxListCtrl(this, kExtensionList, wxDefaultPosition, wxSize(160, -1),
                            wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL | wxLC_EDIT_LABELS);
    m_list->AppendColumn("Extension", wxLIST_FORMAT_LEFT, 150);
    left->Add(m_list, 1, wxEXPAND | wxBOTTOM, 4);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, kExtensionAdd, "Add"));
    buttons->Add(new wxButton(this, kExtensionRemove, "Remove"), 0, wxLEFT, 4);
    left->Add(buttons);
    top->Add(left, 0, wxEXPAND | wxRIGHT, 12);
    auto* fields = new wxFlexGridSizer(2, 4, 6);
    fields->AddGrowableCol(1);
    fields->Add(new wxStaticText(this, wxID_ANY, "Description:"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(new wxTextCtrl(this, kExtensionDescription), 1, wxEXPAND);
    const wxString formats[] = {"XML", "JSON", "YAML", "Generic text"};
    const wxString types[] = {"Not set", "W3C Schema", "DTD", "Schematron", "JSON-LD"};
    const wxString views[] = {"Text", "Grid"};
    fields->Add(new wxStaticText(this, wxID_ANY, "Format:"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(new wxChoice(this, kExtensionFormat, wxDefaultPosition, wxDefaultSize, 4, formats));
    fields->Add(new wxStaticText(this, wxID_ANY, "Type:"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(new wxChoice(this, kExtensionType, wxDefaultPosition, wxDefaultSize, 5, types));
    fields->Add(new wxStaticText(this, wxID_ANY, "Default view:"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(new wxChoice(this, kExtensionView, wxDefaultPosition, wxDefaultSize, 2, views));
    top->Add(fields, 1);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(top, 1, wxEXPAND | wxALL, 8);
    SetSizer(outer);

    // The controls are stored into the row being left before m_selected moves to the new row,
    // which is then shown.
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) {
        StoreSelected();
        m_selected = event.GetIndex();
        ShowSelected();
    });
    // m_selected is left unchanged here, so the controls still belong to the same record until
    // another row is selected.
    m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { StoreSelected(); });
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED,
                 [this](wxListEvent& event) { m_list->EditLabel(event.GetIndex()); });
    m_list->Bind(wxEVT_LIST_END_LABEL_EDIT, [this](wxListEvent& event) {
        const long item = event.GetIndex();
        // A cancelled edit or an index outside the records leaves the model as it is.
        if (event.IsEditCancelled() || item < 0 || item >= static_cast<long>(m_model.records.size()))
            return;
        // The controls are stored before Rename. Rename returns the index the record has once
        // renamed, and the list is refilled and reselected at that index.
        StoreSelected();
        const std::size_t moved = m_model.Rename(static_cast<std::size_t>(item), FromWx(event.GetLabel()));
        event.Veto(); // the list is filled again in its sorted order
        // The list is rebuilt through CallAfter, after this edit event has finished, rather than
        // inside the handler.
        CallAfter([this, moved] { FillList(static_cast<long>(moved)); });
    });
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            StoreSelected();
            // Add returns the new record's index; its row is selected and its label editor opened
            // so the extension can be typed at once.
            const long item = static_cast<long>(m_model.Add());
            FillList(item);
            m_list->SetFocus();
            m_list->EditLabel(item);
        },
        kExtensionAdd);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            const long item = SelectedItem(m_list);
            if (item < 0)
                return;
            // m_selected is cleared before Remove, so no later store writes the controls into the
            // record that takes the removed index; unsaved edits of the removed record are
            // dropped.
            m_selected = -1;
            m_model.Remove(static_cast<std::size_t>(item));
            // Reselects the first row, or none when no records remain.
            FillList(0);
        },
        kExtensionRemove);
}

void LQuorvinAppSettingsFileExtensions::Init() {
    m_model.Load(m_source);
    FillList(0);
}

void LQuorvinAppSettingsFileExtensions::FillList(long select) {
    // Cleared first, so any StoreSelected run by list events while the rows are rebuilt writes
    // nothing.
    m_selected = -1;
    m_list->DeleteAllItems();
    long item = 0;
    for (const LFileExtensionRecord& record : m_model.records)
        m_list->InsertItem(item++, ToWx(record.m_extension));
    // The requested row is clamped to the last one: select 5 with 3 records selects row 2, and
    // with no records -1 is passed.
    SelectItem(m_list, std::min(select, static_cast<long>(m_model.records.size()) - 1));
    // Read back from the list, so m_selected is -1 when no row ended up selected.
    m_selected = SelectedItem(m_list);
    ShowSelected();
}

void LQuorvinAppSettingsFileExtensions::StoreSelected() {
    using namespace optdlg;
    if (m_selected < 0 || m_selected >= static_cast<long>(m_model.records.size()))
        return;
    LFileExtensionRecord& record = m_model.records[static_cast<std::size_t>(m_selected)];
    record.m_description = FromWx(Text(this, kExtensionDescription));
    // GetSelection gives -1 when nothing is chosen; std::max turns that into 0, the first entry.
    record.m_format = std::max(0, Get<wxChoice>(this, kExtensionFormat)->GetSelection());
    record.m_type = std::max(0, Get<wxChoice>(this, kExtensionType)->GetSelection());
    record.m_defaultView = std::max(0, Get<wxChoice>(this, kExtensionView)->GetSelection());
}

void LQuorvinAppSettingsFileExtensions::ShowSelected() {
    using namespace optdlg;
    const bool any = m_selected >= 0 && m_selected < static_cast<long>(m_model.records.size());
    // The field controls and Remove are enabled only while m_selected names a record; otherwise
    // they are disabled and keep their last values.
    EnableIds(this,
              {kExtensionDescription, kExtensionFormat, kExtensionType, kExtensionView, kExtensionRemove},
              any);
    if (!any)
        return;
    const LFileExtensionRecord& record = m_model.records[static_cast<std::size_t>(m_selected)];
    SetText(this, kExtensionDescription, record.m_description);
    // The stored numbers are positions in the arrays built in the constructor, so m_type 2 shows
    // "DTD".
    Get<wxChoice>(this, kExtensionFormat)->SetSelection(record.m_format);
    Get<wxChoice>(this, kExtensionType)->SetSelection(record.m_type);
    Get<wxChoice>(this, kExtensionView)->SetSelection(record.m_defaultView);
}

std::u16string LQuorvinAppSettingsFileExtensions::ReadControls() {
    // Returns an empty string whatever the controls hold.
    StoreSelected();
    return {};
}
