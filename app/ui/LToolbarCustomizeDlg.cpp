#include "app/ui/LToolbarCustomizeDlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/ui/WxText.h"

namespace {

constexpr const char* kSeparatorText = "\u2014\u2014 separator \u2014\u2014";

wxString ButtonLabel(LToolbar which, int id) {
    if (id == kToolbarSeparator)
        return wxString::FromUTF8(kSeparatorText);
    const std::u16string label = ToolbarChoiceLabel(which, id);
    return label.empty() ? wxString::Format("%d", id) : ToWx(label);
}

wxString ToolbarTitle(LToolbar which) {
    return which == LToolbar::Certificates ? "Certificates" : "Main";
}

} // namespace

LToolbarCustomizeDlg::LToolbarCustomizeDlg(wxWindow* parent, LToolbarCustomization& model)
    : wxDialog(parent, wxID_ANY, "Customize toolbars", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_model(model) {
    const int gap = FromDIP(8);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticText(this, wxID_ANY, "Toolbar:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    m_toolbar = new wxChoice(this, wxID_ANY);
    for (LToolbar which : kCustomizableToolbars)
        m_toolbar->Append(ToolbarTitle(which));
    m_toolbar->SetSelection(0);
    top->Add(m_toolbar, 1);
    sizer->Add(top, 0, wxEXPAND | wxALL, gap);

    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, wxID_ANY, "Available buttons and menu commands:"), 0, wxBOTTOM, gap / 2);
    m_hidden = new wxListBox(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(280, 260)));
    left->Add(m_hidden, 1, wxEXPAND);
    lists->Add(left, 1, wxEXPAND);

    auto* middle = new wxBoxSizer(wxVERTICAL);
    m_showButton = new wxButton(this, wxID_ANY, "Add >");
    m_removeButton = new wxButton(this, wxID_ANY, "< Remove");
    m_separatorButton = new wxButton(this, wxID_ANY, "Add separator");
    m_upButton = new wxButton(this, wxID_UP, "Move up");
    m_downButton = new wxButton(this, wxID_DOWN, "Move down");
    m_resetButton = new wxButton(this, wxID_ANY, "Reset");
    middle->AddStretchSpacer();
    for (wxButton* button : {m_showButton, m_removeButton, m_separatorButton, m_upButton, m_downButton})
        middle->Add(button, 0, wxEXPAND | wxBOTTOM, gap / 2);
    middle->AddSpacer(gap);
    middle->Add(m_resetButton, 0, wxEXPAND);
    middle->AddStretchSpacer();
    lists->Add(middle, 0, wxEXPAND | wxLEFT | wxRIGHT, gap);

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxStaticText(this, wxID_ANY, "Buttons shown, in order:"), 0, wxBOTTOM, gap / 2);
    m_shown = new wxListBox(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(280, 260)));
    right->Add(m_shown, 1, wxEXPAND);
    lists->Add(right, 1, wxEXPAND);
    sizer->Add(lists, 1, wxEXPAND | wxLEFT | wxRIGHT, gap);
    sizer->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, gap);
    SetSizerAndFit(sizer);
    CentreOnParent();

    m_toolbar->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { Fill(-1); });
    m_hidden->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(); });
    m_shown->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(); });
    m_hidden->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
        wxCommandEvent press(wxEVT_BUTTON, m_showButton->GetId());
        press.SetEventObject(m_showButton);
        m_showButton->GetEventHandler()->ProcessEvent(press);
    });
    m_showButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        const int hidden = m_hidden->GetSelection();
        const std::vector<int> ids = m_model.Hidden(GetToolbar());
        if (hidden == wxNOT_FOUND || hidden >= static_cast<int>(ids.size()))
            return;
        // Before the selected shown button, else at the end.
        const int selected = ShownSelection();
        const std::size_t at =
            selected >= 0 ? static_cast<std::size_t>(selected) : m_model.Layout(GetToolbar()).size();
        if (m_model.Show(GetToolbar(), ids[static_cast<std::size_t>(hidden)], at))
            Fill(static_cast<int>(at));
    });
    m_removeButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        const int selected = ShownSelection();
        if (selected >= 0 && m_model.Remove(GetToolbar(), static_cast<std::size_t>(selected)))
            Fill(std::min(selected, static_cast<int>(m_model.Layout(GetToolbar()).size()) - 1));
    });
    m_separatorButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        const int selected = ShownSelection();
        if (selected >= 0 && m_model.AddSeparator(GetToolbar(), static_cast<std::size_t>(selected)))
            Fill(selected + 1);
    });
    for (wxButton* button : {m_upButton, m_downButton})
        button->Bind(wxEVT_BUTTON, [this, step = button == m_upButton ? -1 : 1](wxCommandEvent&) {
            const int selected = ShownSelection();
            if (selected >= 0 && m_model.Move(GetToolbar(), static_cast<std::size_t>(selected), step))
                Fill(selected + step);
        });
    m_resetButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_model.Reset(GetToolbar());
        Fill(-1);
    });
    Fill(-1);
}

LToolbar LToolbarCustomizeDlg::GetToolbar() const {
    const int index = m_toolbar->GetSelection();
    return index >= 0 && index < static_cast<int>(kCustomizableToolbars.size())
               ? kCustomizableToolbars[static_cast<std::size_t>(index)]
               : LToolbar::Main;
}

void LToolbarCustomizeDlg::SelectToolbar(LToolbar which) {
    for (std::size_t i = 0; i < kCustomizableToolbars.size(); ++i)
        if (kCustomizableToolbars[i] == which)
            m_toolbar->SetSelection(static_cast<int>(i));
    Fill(-1);
}

int LToolbarCustomizeDlg::ShownSelection() const {
    return m_shown->GetSelection();
}

void LToolbarCustomizeDlg::Fill(int shownSelection) {
    const LToolbar which = GetToolbar();
    m_hidden->Clear();
    for (int id : m_model.Hidden(which))
        m_hidden->Append(ButtonLabel(which, id));
    m_shown->Clear();
    for (int id : m_model.Layout(which))
        m_shown->Append(ButtonLabel(which, id));
    if (!m_hidden->IsEmpty())
        m_hidden->SetSelection(0);
    if (shownSelection >= 0 && shownSelection < static_cast<int>(m_shown->GetCount()))
        m_shown->SetSelection(shownSelection);
    UpdateButtons();
}

void LToolbarCustomizeDlg::UpdateButtons() {
    const LToolbar which = GetToolbar();
    const int selected = ShownSelection();
    m_showButton->Enable(m_hidden->GetSelection() != wxNOT_FOUND);
    m_removeButton->Enable(selected >= 0);
    m_separatorButton->Enable(
        selected > 0 && m_model.Layout(which)[static_cast<std::size_t>(selected)] != kToolbarSeparator &&
        m_model.Layout(which)[static_cast<std::size_t>(selected) - 1] != kToolbarSeparator);
    // A move the model would refuse (a separator to an end, beside another) is not offered.
    const auto canMove = [&](int step) {
        LToolbarCustomization trial = m_model;
        return selected >= 0 && trial.Move(which, static_cast<std::size_t>(selected), step);
    };
    m_upButton->Enable(canMove(-1));
    m_downButton->Enable(canMove(1));
    m_resetButton->Enable(!m_model.IsDefault(which));
}
