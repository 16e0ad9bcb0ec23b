/*
 * Edits the buttons of each customizable toolbar through an LToolbarCustomization held by
 * reference: the left list shows the model's hidden commands and tools, the right one the
 * toolbar's layout, both as LIconListBox rows with icon and label. Every action asks the model to
 * change and, on success, calls Fill, which rebuilds both lists from the model and reselects a row
 * of the shown list. UpdateButtons then enables only the actions the model would accept. The
 * chooser at the top picks which toolbar both lists show.
 */
#include "app/ui/LToolbarCustomizeDlg.h"

#include <algorithm>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dc.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/ui/WxText.h"
#include "explorer/ui/CIconDialog.h"

namespace {

constexpr const char* kSeparatorText = "\u2014\u2014 separator \u2014\u2014";
constexpr int kIconSize = 16;

// A separator gets a fixed text; an id with no label shows its number instead.
wxString ButtonLabel(LToolbar which, int id, const LToolList& tools) {
    if (id == kToolbarSeparator)
        return wxString::FromUTF8(kSeparatorText);
    const std::u16string label = ToolbarChoiceLabel(which, id, tools);
    return label.empty() ? wxString::Format("%d", id) : ToWx(label);
}

wxString ToolbarTitle(LToolbar which) {
    // Any toolbar other than Certificates is titled Main.
    return which == LToolbar::Certificates ? "Certificates" : "Main";
}

} // namespace

// A virtual list box: the rows live in m_rows and are drawn by OnDrawItem, while the base class
// knows only their count.
LIconListBox::LIconListBox(wxWindow* parent, const wxSize& size)
    : wxVListBox(parent, wxID_ANY, wxDefaultPosition, size, wxBORDER_THEME) {
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX));
}

void LIconListBox::Append(const wxString& text, const wxBitmap& icon) {
    m_rows.push_back({text, icon});
    // The base class draws by count alone, so each append updates the count and repaints.
    SetItemCount(m_rows.size());
    RefreshAll();
}

void LIconListBox::Clear() {
    m_rows.clear();
    // The base Clear keeps the control's count in step with the emptied rows.
    wxVListBox::Clear();
}

// Compares whole labels exactly; when labels repeat, the first match wins.
int LIconListBox::FindString(const wxString& text) const {
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].text == text)
            return static_cast<int>(i);
    return wxNOT_FOUND;
}

void LIconListBox::OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const {
    if (n >= m_rows.size())
        return;
    const int gap = FromDIP(4);
    const int iconSize = FromDIP(kIconSize);
    const Row& row = m_rows[n];
    if (row.icon.IsOk())
        dc.DrawBitmap(row.icon, rect.x + gap, rect.y + (rect.height - row.icon.GetLogicalHeight()) / 2, true);
    dc.SetFont(GetFont());
    dc.SetTextForeground(IsSelected(n) ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)
                                       : wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXTEXT));
    const int textHeight = dc.GetCharHeight();
    dc.DrawText(row.text, rect.x + 2 * gap + iconSize, rect.y + (rect.height - textHeight) / 2);
}

int LIconListBox::RowHeight() const {
    // Rows take the larger of an icon and a text line plus 6 DIP; at 100% scaling with a 14-pixel
    // character height, that is 16 + 6 = 22 pixels.
    return std::max(FromDIP(kIconSize), GetCharHeight()) + FromDIP(6);
}

wxCoord LIconListBox::OnMeasureItem(size_t) const {
    return RowHeight();
}

LToolbarCustomizeDlg::LToolbarCustomizeDlg(wxWindow* parent, LToolbarCustomization& model)
    : LCentredDialog(parent, wxID_ANY, "Customize toolbars", wxDefaultPosition, wxDefaultSize,
                     wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_model(model) {
    const int gap = FromDIP(8);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticText(this, wxID_ANY, "Toolbar:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    m_toolbar = new wxChoice(this, wxID_ANY);
    // The chooser's entries follow kCustomizableToolbars' order, and GetToolbar maps a selection
    // back through the same array.
    for (LToolbar which : kCustomizableToolbars)
        m_toolbar->Append(ToolbarTitle(which));
    m_toolbar->SetSelection(0);
    top->Add(m_toolbar, 1);
    sizer->Add(top, 0, wxEXPAND | wxALL, gap);

    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, wxID_ANY, "Available buttons and menu commands:"), 0, wxBOTTOM, gap / 2);
    m_hidden = new LIconListBox(this, FromDIP(wxSize(280, 260)));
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
    m_shown = new LIconListBox(this, FromDIP(wxSize(280, 260)));
    right->Add(m_shown, 1, wxEXPAND);
    lists->Add(right, 1, wxEXPAND);
    sizer->Add(lists, 1, wxEXPAND | wxLEFT | wxRIGHT, gap);
    sizer->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, gap);
    SetSizerAndFit(sizer);

    // Switching toolbars refills both lists and drops the shown selection.
    m_toolbar->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { Fill(-1); });
    m_hidden->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(); });
    m_shown->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(); });
    // A double click on a hidden row acts as pressing Add, by sending the button's own event to
    // the button's handler.
    m_hidden->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
        wxCommandEvent press(wxEVT_BUTTON, m_showButton->GetId());
        press.SetEventObject(m_showButton);
        m_showButton->GetEventHandler()->ProcessEvent(press);
    });
    m_showButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        const int hidden = m_hidden->GetSelection();
        const std::vector<int> ids = m_model.Hidden(GetToolbar());
        // The selection must still fall inside the model's current hidden list.
        if (hidden == wxNOT_FOUND || hidden >= static_cast<int>(ids.size()))
            return;
        // Before the selected shown button, else at the end.
        const int selected = ShownSelection();
        // With shown row 2 selected, the new item is shown at index 2 and the old row 2 moves to
        // 3; Fill then selects the new item.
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
        // Reset touches only the toolbar now chosen.
        m_model.Reset(GetToolbar());
        Fill(-1);
    });
    Fill(-1);
    // Called after the first layout, when the list's border size is known.
    FitListsToRows();
}

void LToolbarCustomizeDlg::FitListsToRows() {
    // Every row of the longest list in view (the user's tools come last) where the screen has
    // room, two thirds of its height at most; the dialog stays resizable for the rest.
    std::size_t rows = 0;
    for (LToolbar which : kCustomizableToolbars)
        rows = std::max({rows, m_model.Hidden(which).size(), m_model.Layout(which).size()});
    // Falls back to the first display when the window is on none.
    int display = wxDisplay::GetFromWindow(GetParent() ? GetParent() : this);
    if (display == wxNOT_FOUND)
        display = 0;
    const int screen = wxDisplay(static_cast<unsigned>(display)).GetClientArea().height;
    // The list's border: outer height minus client height.
    const int frame = m_hidden->GetSize().y - m_hidden->GetClientSize().y;
    const int wanted = static_cast<int>(rows) * m_hidden->RowHeight() + frame;
    // E.g. 30 rows of 22 pixels with a 2-pixel border want 662; on a 900-pixel client area the cap
    // is 600, so 600; never below the 260 DIP the lists start with.
    const int height = std::max(FromDIP(260), std::min(wanted, screen * 2 / 3));
    for (LIconListBox* list : {m_hidden, m_shown})
        list->SetMinSize(wxSize(list->GetMinSize().x, height));
    // Makes the new minimum the dialog's minimum size and grows the dialog to it.
    GetSizer()->SetSizeHints(this);
}

LToolbar LToolbarCustomizeDlg::GetToolbar() const {
    const int index = m_toolbar->GetSelection();
    // A selection out of range counts as Main.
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
        AppendRow(m_hidden, id);
    m_shown->Clear();
    for (int id : m_model.Layout(which))
        AppendRow(m_shown, id);
    // The first hidden row is selected, so Add works at once; the shown list keeps only a
    // selection that was asked for and is in range.
    if (!m_hidden->IsEmpty())
        m_hidden->SetSelection(0);
    if (shownSelection >= 0 && shownSelection < static_cast<int>(m_shown->GetCount()))
        m_shown->SetSelection(shownSelection);
    UpdateButtons();
}

void LToolbarCustomizeDlg::AppendRow(LIconListBox* list, int id) {
    const LToolbar which = GetToolbar();
    const int size = FromDIP(kIconSize);
    wxBitmap icon;
    // Tools are looked up first, and an id found among them never falls back to a command's image;
    // a tool without an icon file, or a bitmap that did not load, leaves the row without an icon.
    if (const CTool* tool = FindToolbarTool(m_model.Tools(), id)) {
        if (!tool->m_IconFile.empty())
            icon = LoadIconFromFile(ToWx(tool->m_IconFile), tool->m_IconIndex, size);
    } else if (const LCommandInfo* info = FindCommand(id); info && !info->image.empty()) {
        icon = wxArtProvider::GetBitmap(ToWx(info->image), wxART_TOOLBAR, wxSize(size, size));
    }
    list->Append(ButtonLabel(which, id, m_model.Tools()), icon);
}

void LToolbarCustomizeDlg::UpdateButtons() {
    const LToolbar which = GetToolbar();
    const int selected = ShownSelection();
    m_showButton->Enable(m_hidden->GetSelection() != wxNOT_FOUND);
    m_removeButton->Enable(selected >= 0);
    // Needs a row past the first, with neither it nor the row above it a separator: in layout [A,
    // separator, B] with B selected (index 2), the add is refused because index 1 is a separator.
    m_separatorButton->Enable(
        selected > 0 && m_model.Layout(which)[static_cast<std::size_t>(selected)] != kToolbarSeparator &&
        m_model.Layout(which)[static_cast<std::size_t>(selected) - 1] != kToolbarSeparator);
    // A move the model would refuse (a separator to an end, beside another) is not offered.
    const auto canMove = [&](int step) {
        // Move is tried on a copy, so the real model stays as it is; each update copies the whole
        // model twice.
        LToolbarCustomization trial = m_model;
        return selected >= 0 && trial.Move(which, static_cast<std::size_t>(selected), step);
    };
    m_upButton->Enable(canMove(-1));
    m_downButton->Enable(canMove(1));
    // Reset is offered only while the toolbar differs from its default.
    m_resetButton->Enable(!m_model.IsDefault(which));
}
