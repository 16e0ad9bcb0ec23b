/*
 * Builds the page that edits the model's external tools: a title list with new and delete buttons,
 * command or XSL fields, output and argument fields with placeholder menus, an icon and three
 * display check boxes. m_selected names the tool the fields show. StoreSelected writes the fields
 * and the row title into that tool and then clears m_selected, so a caller that keeps the same
 * tool shown sets it again. List selection events store the old tool and show the new one.
 * UpdateControls enables the fields only when exactly one row is selected, then disables the
 * fields the chosen type does not use.
 */
#include "app/ui/options/OptionsPageTools.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/ui/WxText.h"
#include "explorer/ui/CIconDialog.h"

using namespace optdlg;

namespace {

// A tool without an icon of its own.
wxBitmap NoToolIcon() {
    // The stock executable-file bitmap at 16x16, shown when a tool has no loadable icon.
    return wxArtProvider::GetBitmap(wxART_EXECUTABLE_FILE, wxART_BUTTON, wxSize(16, 16));
}

} // namespace

LQuorvinAppSettingsTools::LQuorvinAppSettingsTools(wxWindow* parent, LToolsPageModel& model)
    : LOptionsPage(parent, model.shown), m_model(model) {
    using namespace optdlg;
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "List of external tools:"), 0, wxBOTTOM, 4);
    m_list = AddTitleListRow(this, *top, kToolList, kToolNew, kToolDelete);

    auto* grid = new wxFlexGridSizer(2, 4, 6);
    grid->AddGrowableCol(1);
    grid->Add(
        new wxRadioButton(this, kToolCommandType, "Command:", wxDefaultPosition, wxDefaultSize, wxRB_GROUP),
        0, wxALIGN_CENTER_VERTICAL);
    grid->Add(EditRow(this, "", kToolCommand, kToolCommandBrowse), 1, wxEXPAND);
    grid->Add(new wxRadioButton(this, kToolXSLType, "XSL transformation:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(EditRow(this, "", kToolXSL, kToolXSLBrowse), 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Output:"), 0, wxALIGN_CENTER_VERTICAL);
    // The ">" buttons open the placeholder menu bound below.
    grid->Add(EditRow(this, "", kToolOutput, kToolOutputMenu, ">"), 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Arguments:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(EditRow(this, "", kToolArguments, kToolArgumentsMenu, ">"), 1, wxEXPAND);
    top->Add(grid, 0, wxEXPAND | wxBOTTOM, 8);

    auto* iconRow = new wxBoxSizer(wxHORIZONTAL);
    iconRow->Add(new wxButton(this, kToolSetIcon, "Set Icon..."), 0, wxALIGN_CENTER_VERTICAL);
    m_icon = new wxBitmapButton(this, kToolIcon, NoToolIcon());
    iconRow->Add(m_icon, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 6);
    top->Add(iconRow, 0, wxBOTTOM, 8);
    top->Add(new wxCheckBox(this, kToolShowInMenu, "Show tool in Explorer tab context menu"), 0, wxBOTTOM, 4);
    top->Add(new wxCheckBox(this, kToolShowAsButton, "Show tool as button"), 0, wxBOTTOM, 4);
    top->Add(new wxCheckBox(this, kToolShowOutput, "Show output"), 0);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(top, 1, wxEXPAND | wxALL, 8);
    SetSizer(outer);

    // Selection and deselection share OnSelected, which tells them apart by event type.
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, &LQuorvinAppSettingsTools::OnSelected, this);
    m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, &LQuorvinAppSettingsTools::OnSelected, this);
    m_list->Bind(wxEVT_LIST_END_LABEL_EDIT, [this](wxListEvent& event) {
        const long item = event.GetIndex();
        // A cancelled edit or an out-of-range index is ignored. Otherwise the title goes straight
        // into the tool and the edit is not vetoed, so the row keeps the new text.
        if (event.IsEditCancelled() || item < 0 || item >= static_cast<long>(m_model.tools.m_list.size()))
            return;
        m_model.tools.m_list[static_cast<std::size_t>(item)].m_Title = FromWx(event.GetLabel());
    });
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // The shown tool is stored before Add changes the list.
            StoreSelected();
            const std::size_t index = m_model.Add();
            // The row is inserted at the index Add returns, so row order stays equal to the order
            // of m_list.
            const long item =
                m_list->InsertItem(static_cast<long>(index), ToWx(m_model.tools.m_list[index].m_Title));
            SelectItem(m_list, item);
            m_list->SetFocus();
            m_list->EditLabel(item);
            UpdateControls();
        },
        kToolNew);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            const long item = SelectedItem(m_list);
            if (item < 0)
                return;
            // Cleared before Remove, so no later store writes the fields into the tool that takes
            // the removed index.
            m_selected = -1;
            m_model.Remove(static_cast<std::size_t>(item));
            m_list->DeleteItem(item);
            // After a delete the first row is selected.
            SelectItem(m_list, 0);
            UpdateControls();
        },
        kToolDelete);
    for (int id : {kToolCommandType, kToolXSLType})
        Bind(
            wxEVT_RADIOBUTTON,
            [this](wxCommandEvent&) {
                // The type is written directly into the tool, so the change holds without a store;
                // UpdateControls then switches which fields are enabled.
                if (m_selected >= 0)
                    m_model.tools.m_list[static_cast<std::size_t>(m_selected)].m_Type =
                        Checked(this, kToolCommandType) ? CTool::Command : CTool::XSL;
                UpdateControls();
            },
            id);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // The browse result only fills the edit; the tool gets it at the next StoreSelected.
            const std::u16string path =
                ChooseFile(this, "Select tool", "All files (*)|*", Text(this, kToolCommand));
            if (!path.empty())
                SetText(this, kToolCommand, path);
        },
        kToolCommandBrowse);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            const std::u16string path =
                ChooseFile(this, "Select stylesheet",
                           "XSL files (*.xsl, *.xslt)|*.xsl;*.xslt|All files (*)|*", Text(this, kToolXSL));
            if (!path.empty())
                SetText(this, kToolXSL, path);
        },
        kToolXSLBrowse);
    for (int id : {kToolOutputMenu, kToolArgumentsMenu})
        Bind(
            wxEVT_BUTTON,
            [this, id](wxCommandEvent&) {
                // Each entry pairs the menu text with the placeholder that is inserted.
                static constexpr struct {
                    const char* text;
                    const char* placeholder;
                } kPlaceholders[] = {{"Current path", "$(SelectedPath)"},
                                     {"Current folder", "$(CurrentFolder)"},
                                     {"Current filename", "$(SelectedFileName)"},
                                     {"Current filetitle", "$(SelectedFileTitle)"},
                                     {"All selected paths", "$(AllSelectedPaths)"}};
                wxMenu menu;
                for (std::size_t i = 0; i < std::size(kPlaceholders); ++i)
                    menu.Append(static_cast<int>(wxID_HIGHEST + 1 + i), kPlaceholders[i].text);
                menu.Bind(wxEVT_MENU, [this, id](wxCommandEvent& event) {
                    const std::size_t i = static_cast<std::size_t>(event.GetId() - wxID_HIGHEST - 1);
                    // Ids outside the table are ignored.
                    if (i < std::size(kPlaceholders))
                        InsertPlaceholder(id, kPlaceholders[i].placeholder);
                });
                wxWindow* button = FindWindow(id);
                // The menu opens at the top-right corner of the button that was pressed.
                PopupMenu(&menu, button->GetPosition() + wxPoint(button->GetSize().x, 0));
            },
            id);
    // The icon itself is a button too: it picks the icon as "Set Icon..." does.
    for (int id : {kToolSetIcon, kToolIcon})
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseIcon(); }, id);
}

void LQuorvinAppSettingsTools::Init() {
    FillList();
    // The first row is selected once the list is filled.
    SelectItem(m_list, 0);
    UpdateControls();
}

void LQuorvinAppSettingsTools::FillList() {
    m_list->DeleteAllItems();
    long item = 0;
    // Rows hold only titles, in m_list order, so a row index is also the tool's index.
    for (const CTool& tool : m_model.tools.m_list)
        m_list->InsertItem(item++, ToWx(tool.m_Title));
}

void LQuorvinAppSettingsTools::OnSelected(wxListEvent& event) {
    // The tool being left is stored first. After a deselection m_selected stays -1 from that
    // store, so nothing more is written until a row is selected.
    StoreSelected();
    if (event.GetEventType() == wxEVT_LIST_ITEM_SELECTED) {
        m_selected = event.GetIndex();
        ShowSelected();
    }
    UpdateControls();
}

void LQuorvinAppSettingsTools::StoreSelected() {
    using namespace optdlg;
    if (m_selected < 0 || m_selected >= static_cast<long>(m_model.tools.m_list.size()))
        return;
    CTool& tool = m_model.tools.m_list[static_cast<std::size_t>(m_selected)];
    // The title is read from the list row, so an in-place edit also reaches the model here.
    tool.m_Title = FromWx(m_list->GetItemText(m_selected));
    tool.m_Command = FromWx(Text(this, kToolCommand));
    tool.m_XSL = FromWx(Text(this, kToolXSL));
    tool.m_XSLOutput = FromWx(Text(this, kToolOutput));
    tool.m_Arguments = FromWx(Text(this, kToolArguments));
    tool.m_ShowAsBtn = Checked(this, kToolShowAsButton);
    tool.m_ShowInMenu = Checked(this, kToolShowInMenu);
    tool.m_ShowOutput = Checked(this, kToolShowOutput);
    // Cleared after storing; ReadControls and SetIcon put the index back where the same tool stays
    // shown.
    m_selected = -1;
}

void LQuorvinAppSettingsTools::ShowSelected() {
    using namespace optdlg;
    if (m_selected < 0 || m_selected >= static_cast<long>(m_model.tools.m_list.size()))
        return;
    const CTool& tool = m_model.tools.m_list[static_cast<std::size_t>(m_selected)];
    SetText(this, kToolCommand, tool.m_Command);
    SetText(this, kToolXSL, tool.m_XSL);
    SetText(this, kToolOutput, tool.m_XSLOutput);
    SetText(this, kToolArguments, tool.m_Arguments);
    Check(this, kToolShowAsButton, tool.m_ShowAsBtn);
    Check(this, kToolShowInMenu, tool.m_ShowInMenu);
    Check(this, kToolShowOutput, tool.m_ShowOutput);
    // Any type other than XSL shows as Command.
    Check(this, tool.m_Type == CTool::XSL ? kToolXSLType : kToolCommandType, true);
    const wxBitmap icon = LoadIconFromFile(ToWx(tool.m_IconFile), tool.m_IconIndex, 16);
    // An icon that fails to load shows the default bitmap.
    m_icon->SetBitmap(icon.IsOk() ? icon : NoToolIcon());
}

void LQuorvinAppSettingsTools::ChooseIcon() {
    if (m_selected < 0 || m_selected >= static_cast<long>(m_model.tools.m_list.size()))
        return;
    // The tool's own icon file and index; a tool without one starts on its command (an
    // executable holds no icons here, so the chooser then starts empty).
    const CTool& tool = m_model.tools.m_list[static_cast<std::size_t>(m_selected)];
    const bool hasIcon = !tool.m_IconFile.empty();
    CIconDialog dialog(hasIcon ? ToWx(tool.m_IconFile) : Text(this, optdlg::kToolCommand),
                       hasIcon ? tool.m_IconIndex : 0, this);
    // Any result but OK leaves the tool's icon as it was.
    if (dialog.DoModal() != wxID_OK)
        return;
    SetIcon(FromWx(dialog.GetIconFile()), dialog.GetIconIndex());
}

void LQuorvinAppSettingsTools::SetIcon(const std::u16string& file, int index) {
    if (m_selected < 0)
        return;
    CTool& tool = m_model.tools.m_list[static_cast<std::size_t>(m_selected)];
    // The icon goes into the tool first. StoreSelected then keeps the pending field edits and
    // clears m_selected, which is read back from the list so that ShowSelected draws the new icon.
    tool.m_IconFile = file;
    tool.m_IconIndex = index;
    StoreSelected();
    m_selected = SelectedItem(m_list);
    ShowSelected();
}

void LQuorvinAppSettingsTools::UpdateControls() {
    using namespace optdlg;
    // With no row or several rows selected, every field and Delete is disabled.
    const bool one = m_list->GetSelectedItemCount() == 1;
    EnableIds(this,
              {kToolCommand, kToolCommandBrowse, kToolArguments, kToolArgumentsMenu, kToolSetIcon,
               kToolShowAsButton, kToolShowInMenu, kToolShowOutput, kToolIcon, kToolDelete, kToolXSLBrowse,
               kToolXSL, kToolOutput, kToolOutputMenu, kToolCommandType, kToolXSLType},
              one);
    if (!one)
        return;
    // With Command checked, the XSL and output fields are disabled; with XSL checked, the command
    // fields are. Arguments stay enabled either way.
    if (Checked(this, kToolCommandType))
        EnableIds(this, {kToolXSLBrowse, kToolXSL, kToolOutput, kToolOutputMenu}, false);
    else
        EnableIds(this, {kToolCommandBrowse, kToolCommand}, false);
}

void LQuorvinAppSettingsTools::InsertPlaceholder(int buttonId, const wxString& placeholder) {
    // Any button other than the output menu maps to the arguments edit.
    const int editId = buttonId == optdlg::kToolOutputMenu ? optdlg::kToolOutput : optdlg::kToolArguments;
    if (auto* edit = Get<wxTextCtrl>(this, editId)) {
        edit->WriteText(placeholder);
        // GTK selects an entry's whole text when it takes the focus: the caret goes back after it.
        const long caret = edit->GetInsertionPoint();
        edit->SetFocus();
        edit->SetSelection(caret, caret);
    }
}

std::u16string LQuorvinAppSettingsTools::ReadControls() {
    // m_selected is saved around StoreSelected, so the same tool stays the shown one after the
    // sheet reads the page.
    const long selected = m_selected;
    StoreSelected();
    m_selected = selected;
    return {};
}
