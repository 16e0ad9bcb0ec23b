/*
 * Builds the certificates page over an LCertificatesPageModel: a list of record titles, an assign
 * button with a toolbar check box, and five labels describing the selected record's certificate.
 * List rows match m_model.certificates.m_list index for index. The New and Delete handlers change
 * the model and the list together to keep that match. Title edits, the toolbar flag and an
 * assigned certificate are written straight into the model record at the selected index. Init
 * fills the list from the model on first show, and every selection change re-runs ShowCertificate
 * and UpdateControls.
 */
#include "app/ui/options/OptionsPageCertificates.h"

#include <utility>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "app/ui/SignatureDialogs.h"
#include "app/ui/WxText.h"
#include "editor/core/LReportFiles.h"
#include "engine/dsig/LCertificateStore.h"

using namespace optdlg;

// The time pattern is read once from the locale and used to format each expiration date.
LQuorvinAppSettingsCertificates::LQuorvinAppSettingsCertificates(wxWindow* parent,
                                                                 LCertificatesPageModel& model)
    : LOptionsPage(parent, model.shown), m_model(model), m_timePattern(ReportTimePatternFromLocale()) {
    using namespace optdlg;
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "Certificates:"), 0, wxBOTTOM, 4);
    m_list = AddTitleListRow(this, *top, kCertificateList, kCertificateNew, kCertificateDelete);
    auto* assignRow = new wxBoxSizer(wxHORIZONTAL);
    assignRow->Add(new wxButton(this, kCertificateAssign, "Assign Certificate..."));
    assignRow->Add(new wxCheckBox(this, kCertificateShowOnToolbar, "Show on toolbar"), 0,
                   wxLEFT | wxALIGN_CENTER_VERTICAL, 12);
    top->Add(assignRow, 0, wxBOTTOM, 8);
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Currently assigned certificate");
    auto* texts = new wxFlexGridSizer(2, 4, 8);
    texts->AddGrowableCol(1);
    // Each pair gives a caption plus an empty static text with the id that ShowCertificate later
    // fills. The grid's second column grows, so long names take the spare width.
    for (const auto& [label, id] :
         {std::pair{"Store:", kCertificateStore}, std::pair{"Issued by:", kCertificateIssuedBy},
          std::pair{"Issued for:", kCertificateIssuedFor},
          std::pair{"Friendly name:", kCertificateFriendlyName},
          std::pair{"Expiration date:", kCertificateExpires}}) {
        texts->Add(new wxStaticText(group->GetStaticBox(), wxID_ANY, label));
        texts->Add(new wxStaticText(group->GetStaticBox(), id, ""), 1, wxEXPAND);
    }
    group->Add(texts, 0, wxEXPAND | wxALL, 4);
    top->Add(group, 0, wxEXPAND);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(top, 1, wxEXPAND | wxALL, 8);
    SetSizer(outer);

    // Deselection is handled too, so when no row is selected the texts are cleared and the buttons
    // disabled.
    for (auto type : {wxEVT_LIST_ITEM_SELECTED, wxEVT_LIST_ITEM_DESELECTED})
        m_list->Bind(type, [this](wxListEvent&) {
            ShowCertificate();
            UpdateControls();
        });
    m_list->Bind(wxEVT_LIST_END_LABEL_EDIT, [this](wxListEvent& event) {
        const long item = event.GetIndex();
        // A cancelled edit or an index outside the model leaves the title unchanged.
        if (!event.IsEditCancelled() && item >= 0 &&
            item < static_cast<long>(m_model.certificates.m_list.size()))
            m_model.certificates.m_list[static_cast<std::size_t>(item)].m_Title = FromWx(event.GetLabel());
    });
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // Add returns the new record's index, and the row is inserted at that same index so
            // list and model stay aligned. Label editing then starts at once so the new record can
            // be named.
            const std::size_t index = m_model.Add();
            const long item = m_list->InsertItem(static_cast<long>(index),
                                                 ToWx(m_model.certificates.m_list[index].m_Title));
            SelectItem(m_list, item);
            m_list->SetFocus();
            m_list->EditLabel(item);
            UpdateControls();
        },
        kCertificateNew);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // Without a selection Delete does nothing. Afterwards the first row is selected
            // (ignored when the list is empty), and the texts and buttons are refreshed here.
            const long item = SelectedItem(m_list);
            if (item < 0)
                return;
            m_model.Remove(static_cast<std::size_t>(item));
            m_list->DeleteItem(item);
            SelectItem(m_list, 0);
            ShowCertificate();
            UpdateControls();
        },
        kCertificateDelete);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnAssign(); }, kCertificateAssign);
    Bind(
        wxEVT_CHECKBOX,
        [this](wxCommandEvent& event) {
            // Writes the flag into the selected record. With no selection the click is ignored,
            // and UpdateControls has disabled the box then anyway.
            const long item = SelectedItem(m_list);
            if (item >= 0)
                m_model.certificates.m_list[static_cast<std::size_t>(item)].m_ShowOnToolbar =
                    event.IsChecked();
        },
        kCertificateShowOnToolbar);
}

void LQuorvinAppSettingsCertificates::Init() {
    // Clearing first means a repeated Init does not duplicate rows.
    m_list->DeleteAllItems();
    long item = 0;
    for (const LCertificateID& record : m_model.certificates.m_list)
        m_list->InsertItem(item++, ToWx(record.m_Title));
    SelectItem(m_list, 0);
    ShowCertificate();
    UpdateControls();
}

void LQuorvinAppSettingsCertificates::UpdateControls() {
    // The list allows a single selection, so this is true exactly when any row is selected.
    const bool one = m_list->GetSelectedItemCount() == 1;
    EnableIds(this,
              {optdlg::kCertificateAssign, optdlg::kCertificateShowOnToolbar, optdlg::kCertificateDelete},
              one);
}

void LQuorvinAppSettingsCertificates::ShowCertificate() {
    using namespace optdlg;
    const long item = SelectedItem(m_list);
    // A default display leaves all five texts blank when nothing valid is selected. The toolbar
    // box then keeps its last state.
    LCertificateDisplay display;
    if (item >= 0 && item < static_cast<long>(m_model.certificates.m_list.size())) {
        const LCertificateID& record = m_model.certificates.m_list[static_cast<std::size_t>(item)];
        display = DescribeCertificate(record, m_timePattern);
        Check(this, kCertificateShowOnToolbar, record.m_ShowOnToolbar);
    }
    // Get is assumed to find each label, since the constructor created all five with these ids.
    for (const auto& [id, text] :
         {std::pair{kCertificateStore, &display.store}, std::pair{kCertificateIssuedBy, &display.issuedBy},
          std::pair{kCertificateIssuedFor, &display.issuedFor},
          std::pair{kCertificateFriendlyName, &display.friendlyName},
          std::pair{kCertificateExpires, &display.expires}})
        Get<wxStaticText>(this, id)->SetLabel(ToWx(*text));
    // The new label texts can change the widths the grid needs.
    Layout();
}

void LQuorvinAppSettingsCertificates::OnAssign() {
    if (SelectedItem(m_list) < 0)
        return;
    std::vector<std::u16string> stores = EnumCertificateStores();
    // An empty store list shows a warning instead of the selection dialog.
    if (stores.empty()) {
        wxMessageBox("Unable to access system store for certificates!", "Options", wxOK | wxICON_WARNING,
                     this);
        return;
    }
    LCertificateSelectDlg dialog(this, std::move(stores), u"");
    if (dialog.ShowModal() == wxID_OK)
        AssignCertificate(dialog.m_identity);
}

// Only the certificate's id, its length and its store are copied. The record's title and toolbar
// flag stay as they were, and the texts are refreshed afterwards.
void LQuorvinAppSettingsCertificates::AssignCertificate(const LCertificateID& chosen) {
    const long item = SelectedItem(m_list);
    if (item < 0)
        return;
    LCertificateID& record = m_model.certificates.m_list[static_cast<std::size_t>(item)];
    record.m_ID = chosen.m_ID;
    record.m_IDLen = chosen.m_IDLen;
    record.m_Store = chosen.m_Store;
    ShowCertificate();
}
