#include "app/ui/LQuorvinAppSettings.h"

#include <algorithm>
#include <cstdlib>

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/fontenum.h>
#include <wx/image.h>
#include <wx/listbook.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "app/ui/SignatureDialogs.h"
#include "app/ui/WxText.h"
#include "editor/core/LReportFiles.h"
#include "editor/ui/ColorRef.h"
#include "engine/dsig/LCertificateStore.h"
#include "engine/util/TextFiles.h"
#include "explorer/ui/CIconDialog.h"
#include "grid/ui/LGridView.h"
#include "platform/Utf.h"
#include "json/convert/JSONToTree.h"

namespace {

constexpr char16_t kSampleJSON[] =
    u"{\"this is\":{\"sample\":\"leonidas\",\"data\":\"xerxes\",\"thermopylen\":[300,10000,30000]}}";

template <class T> T* Get(wxWindow* page, int id) {
    return dynamic_cast<T*>(page->FindWindow(id));
}

wxString Text(wxWindow* page, int id) {
    auto* edit = Get<wxTextCtrl>(page, id);
    return edit ? edit->GetValue() : wxString();
}

void SetText(wxWindow* page, int id, const std::u16string& text) {
    if (auto* edit = Get<wxTextCtrl>(page, id))
        edit->ChangeValue(ToWx(text));
}

bool Checked(wxWindow* page, int id) {
    if (auto* box = Get<wxCheckBox>(page, id))
        return box->GetValue();
    auto* radio = Get<wxRadioButton>(page, id);
    return radio && radio->GetValue();
}

void Check(wxWindow* page, int id, bool on) {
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

std::uint32_t BgrOf(const wxColour& colour) {
    return colour.Red() | (colour.Green() << 8) | (colour.Blue() << 16);
}

// An edit with its label before it and, when browseId is set, a "..." button after it.
wxBoxSizer* EditRow(wxWindow* parent, const wxString& label, int editId, int browseId,
                    const wxString& browseText = "...") {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    if (!label.empty())
        row->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row->Add(new wxTextCtrl(parent, editId), 1, wxALIGN_CENTER_VERTICAL);
    if (browseId)
        row->Add(new wxButton(parent, browseId, browseText, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT),
                 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
    return row;
}

// A path chosen with the file dialog, empty when cancelled.
std::u16string ChooseFile(wxWindow* parent, const wxString& title, const wxString& filter,
                          const wxString& current) {
    wxFileDialog dialog(parent, title, wxEmptyString, current, filter, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    return dialog.ShowModal() == wxID_OK ? FromWx(dialog.GetPath()) : std::u16string();
}

wxListCtrl* MakeTitleList(wxWindow* parent, int id) {
    auto* list = new wxListCtrl(parent, id, wxDefaultPosition, wxSize(-1, 130),
                                wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL | wxLC_EDIT_LABELS);
    list->AppendColumn("Title", wxLIST_FORMAT_LEFT, 460);
    return list;
}

// A title list with its New and Delete buttons beside it.
wxListCtrl* AddTitleListRow(wxWindow* parent, wxSizer& top, int listId, int newId, int deleteId) {
    auto* listRow = new wxBoxSizer(wxHORIZONTAL);
    wxListCtrl* list = MakeTitleList(parent, listId);
    listRow->Add(list, 1, wxEXPAND);
    auto* listButtons = new wxBoxSizer(wxVERTICAL);
    listButtons->Add(new wxButton(parent, newId, "New"), 0, wxEXPAND | wxBOTTOM, 4);
    listButtons->Add(new wxButton(parent, deleteId, "Delete"), 0, wxEXPAND);
    listRow->Add(listButtons, 0, wxLEFT, 6);
    top.Add(listRow, 1, wxEXPAND | wxBOTTOM, 8);
    return list;
}

long SelectedItem(wxListCtrl* list) {
    return list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

void SelectItem(wxListCtrl* list, long item) {
    if (item < 0 || item >= list->GetItemCount())
        return;
    list->SetItemState(item, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list->EnsureVisible(item);
}

// A tool without an icon of its own.
wxBitmap NoToolIcon() {
    return wxArtProvider::GetBitmap(wxART_EXECUTABLE_FILE, wxART_BUTTON, wxSize(16, 16));
}

} // namespace

// The page base

LOptionsPage::LOptionsPage(wxWindow* parent, bool& shown) : wxPanel(parent), m_shown(shown) {}

void LOptionsPage::EnsureShown() {
    if (m_shown)
        return;
    Init();
    m_shown = true;
    Layout();
}

// Schematron

LQuorvinAppSettingsSchematron::LQuorvinAppSettingsSchematron(wxWindow* parent, LSchematronPageModel& model,
                                                             const LAppSettingsData& settings)
    : LOptionsPage(parent, model.shown), m_model(model), m_settings(settings) {
    using namespace optdlg;
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxCheckBox(this, kSchematronPreProcess, "Includes pre-process step"), 0, wxBOTTOM, 4);
    auto* radios = new wxBoxSizer(wxHORIZONTAL);
    radios->Add(
        new wxRadioButton(this, kSchematronAlways, "Always", wxDefaultPosition, wxDefaultSize, wxRB_GROUP));
    radios->Add(new wxRadioButton(this, kSchematronOnlyIncludes, "Only if includes are present"), 0, wxLEFT,
                12);
    top->Add(radios, 0, wxLEFT | wxBOTTOM, 20);
    top->Add(EditRow(this, "XSL:", kSchematronPreProcessXSL, kSchematronPreProcessBrowse), 0,
             wxEXPAND | wxLEFT | wxBOTTOM, 20);
    top->Add(new wxCheckBox(this, kSchematronAbstract, "Abstract patterns pre-process step"), 0, wxBOTTOM, 4);
    top->Add(EditRow(this, "XSL:", kSchematronAbstractXSL, kSchematronAbstractBrowse), 0,
             wxEXPAND | wxLEFT | wxBOTTOM, 20);
    top->Add(new wxRadioButton(this, kSchematronSVRL, "Use enhanced reporting (SVRL)", wxDefaultPosition,
                               wxDefaultSize, wxRB_GROUP),
             0, wxBOTTOM, 4);
    top->Add(
        new wxRadioButton(this, kSchematronISOText, "Use ISO XSL implementation with simple text output:"), 0,
        wxBOTTOM, 4);
    top->Add(EditRow(this, "", kSchematronISOTextXSL, kSchematronISOTextBrowse), 0,
             wxEXPAND | wxLEFT | wxBOTTOM, 20);
    top->Add(new wxStaticText(this, wxID_ANY, "Separator for error messages:"), 0, wxLEFT | wxBOTTOM, 20);
    auto* separators = new wxBoxSizer(wxHORIZONTAL);
    separators->Add(new wxRadioButton(this, kSchematronSingleLine, "Single new-line", wxDefaultPosition,
                                      wxDefaultSize, wxRB_GROUP));
    separators->Add(new wxRadioButton(this, kSchematronDoubleLine, "Double new-line"), 0, wxLEFT, 12);
    top->Add(separators, 0, wxLEFT | wxBOTTOM, 20);
    top->Add(new wxStaticText(this, wxID_ANY, "Version 1.5 XSL implementation with simple text output:"), 0,
             wxBOTTOM, 4);
    top->Add(EditRow(this, "", kSchematronV15XSL, kSchematronV15Browse), 0, wxEXPAND | wxBOTTOM, 12);
    top->Add(new wxStaticText(this, wxID_ANY, "Processing Instruction for Schematron schema reference:"), 0,
             wxBOTTOM, 4);
    top->Add(new wxTextCtrl(this, kSchematronPIName), 0, wxEXPAND);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(top, 1, wxEXPAND | wxALL, 8);
    SetSizer(outer);

    for (int id : {kSchematronPreProcess, kSchematronAbstract})
        Bind(
            wxEVT_CHECKBOX,
            [this](wxCommandEvent&) {
                ReadControls();
                UpdateEnabling();
            },
            id);
    for (int id : {kSchematronSVRL, kSchematronISOText})
        Bind(
            wxEVT_RADIOBUTTON,
            [this](wxCommandEvent&) {
                ReadControls();
                UpdateEnabling();
            },
            id);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            Browse(kSchematronPreProcessXSL, "Please select an XSL for the pre-process step:");
        },
        kSchematronPreProcessBrowse);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            Browse(kSchematronISOTextXSL, "Please select the ISO Schematron XSL with simple text output:");
        },
        kSchematronISOTextBrowse);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            Browse(kSchematronV15XSL,
                   "Please select the Version 1.5 Schematron XSL with simple text output:");
        },
        kSchematronV15Browse);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            Browse(kSchematronAbstractXSL, "Please select the abstract pattern pre-process XSL");
        },
        kSchematronAbstractBrowse);
}

void LQuorvinAppSettingsSchematron::Init() {
    using namespace optdlg;
    m_model.Load(m_settings);
    Check(this, kSchematronPreProcess, m_model.doPreProcess);
    Check(this, m_model.inclPreProcessIndex == 0 ? kSchematronAlways : kSchematronOnlyIncludes, true);
    SetText(this, kSchematronPreProcessXSL, m_model.preProcessXSL);
    Check(this, kSchematronAbstract, m_model.doAbstract);
    SetText(this, kSchematronAbstractXSL, m_model.abstractXSL);
    Check(this, m_model.svrlIndex == 0 ? kSchematronSVRL : kSchematronISOText, true);
    SetText(this, kSchematronISOTextXSL, m_model.isoTextXSL);
    Check(this, m_model.separatorIndex == 0 ? kSchematronSingleLine : kSchematronDoubleLine, true);
    SetText(this, kSchematronV15XSL, m_model.v15TextXSL);
    SetText(this, kSchematronPIName, m_model.piName);
    UpdateEnabling();
}

std::u16string LQuorvinAppSettingsSchematron::ReadControls() {
    using namespace optdlg;
    m_model.doPreProcess = Checked(this, kSchematronPreProcess);
    m_model.inclPreProcessIndex = Checked(this, kSchematronAlways) ? 0 : 1;
    m_model.preProcessXSL = FromWx(Text(this, kSchematronPreProcessXSL));
    m_model.doAbstract = Checked(this, kSchematronAbstract);
    m_model.abstractXSL = FromWx(Text(this, kSchematronAbstractXSL));
    m_model.svrlIndex = Checked(this, kSchematronSVRL) ? 0 : 1;
    m_model.isoTextXSL = FromWx(Text(this, kSchematronISOTextXSL));
    m_model.separatorIndex = Checked(this, kSchematronDoubleLine) ? 1 : 0;
    m_model.v15TextXSL = FromWx(Text(this, kSchematronV15XSL));
    m_model.piName = FromWx(Text(this, kSchematronPIName));
    return {};
}

void LQuorvinAppSettingsSchematron::UpdateEnabling() {
    using namespace optdlg;
    EnableIds(
        this,
        {kSchematronAlways, kSchematronOnlyIncludes, kSchematronPreProcessXSL, kSchematronPreProcessBrowse},
        m_model.doPreProcess);
    EnableIds(this, {kSchematronAbstractXSL, kSchematronAbstractBrowse}, m_model.doAbstract);
    EnableIds(this,
              {kSchematronISOTextXSL, kSchematronISOTextBrowse, kSchematronSingleLine, kSchematronDoubleLine},
              m_model.svrlIndex == 1);
}

void LQuorvinAppSettingsSchematron::Browse(int editId, const wxString& title) {
    const std::u16string path =
        ChooseFile(this, title, "XSL files (*.xsl;*.xslt)|*.xsl;*.xslt|All files (*)|*", Text(this, editId));
    if (path.empty())
        return;
    SetText(this, editId, path);
    ReadControls();
}

// Tools setup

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

    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, &LQuorvinAppSettingsTools::OnSelected, this);
    m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, &LQuorvinAppSettingsTools::OnSelected, this);
    m_list->Bind(wxEVT_LIST_END_LABEL_EDIT, [this](wxListEvent& event) {
        const long item = event.GetIndex();
        if (event.IsEditCancelled() || item < 0 || item >= static_cast<long>(m_model.tools.m_list.size()))
            return;
        m_model.tools.m_list[static_cast<std::size_t>(item)].m_Title = FromWx(event.GetLabel());
    });
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            StoreSelected();
            const std::size_t index = m_model.Add();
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
            m_selected = -1;
            m_model.Remove(static_cast<std::size_t>(item));
            m_list->DeleteItem(item);
            SelectItem(m_list, 0);
            UpdateControls();
        },
        kToolDelete);
    for (int id : {kToolCommandType, kToolXSLType})
        Bind(
            wxEVT_RADIOBUTTON,
            [this](wxCommandEvent&) {
                if (m_selected >= 0)
                    m_model.tools.m_list[static_cast<std::size_t>(m_selected)].m_Type =
                        Checked(this, kToolCommandType) ? CTool::Command : CTool::XSL;
                UpdateControls();
            },
            id);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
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
                    if (i < std::size(kPlaceholders))
                        InsertPlaceholder(id, kPlaceholders[i].placeholder);
                });
                wxWindow* button = FindWindow(id);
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
    SelectItem(m_list, 0);
    UpdateControls();
}

void LQuorvinAppSettingsTools::FillList() {
    m_list->DeleteAllItems();
    long item = 0;
    for (const CTool& tool : m_model.tools.m_list)
        m_list->InsertItem(item++, ToWx(tool.m_Title));
}

void LQuorvinAppSettingsTools::OnSelected(wxListEvent& event) {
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
    tool.m_Title = FromWx(m_list->GetItemText(m_selected));
    tool.m_Command = FromWx(Text(this, kToolCommand));
    tool.m_XSL = FromWx(Text(this, kToolXSL));
    tool.m_XSLOutput = FromWx(Text(this, kToolOutput));
    tool.m_Arguments = FromWx(Text(this, kToolArguments));
    tool.m_ShowAsBtn = Checked(this, kToolShowAsButton);
    tool.m_ShowInMenu = Checked(this, kToolShowInMenu);
    tool.m_ShowOutput = Checked(this, kToolShowOutput);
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
    Check(this, tool.m_Type == CTool::XSL ? kToolXSLType : kToolCommandType, true);
    const wxBitmap icon = LoadIconFromFile(ToWx(tool.m_IconFile), tool.m_IconIndex, 16);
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
    if (dialog.DoModal() != wxID_OK)
        return;
    SetIcon(FromWx(dialog.GetIconFile()), dialog.GetIconIndex());
}

void LQuorvinAppSettingsTools::SetIcon(const std::u16string& file, int index) {
    if (m_selected < 0)
        return;
    CTool& tool = m_model.tools.m_list[static_cast<std::size_t>(m_selected)];
    tool.m_IconFile = file;
    tool.m_IconIndex = index;
    StoreSelected();
    m_selected = SelectedItem(m_list);
    ShowSelected();
}

void LQuorvinAppSettingsTools::UpdateControls() {
    using namespace optdlg;
    const bool one = m_list->GetSelectedItemCount() == 1;
    EnableIds(this,
              {kToolCommand, kToolCommandBrowse, kToolArguments, kToolArgumentsMenu, kToolSetIcon,
               kToolShowAsButton, kToolShowInMenu, kToolShowOutput, kToolIcon, kToolDelete, kToolXSLBrowse,
               kToolXSL, kToolOutput, kToolOutputMenu, kToolCommandType, kToolXSLType},
              one);
    if (!one)
        return;
    if (Checked(this, kToolCommandType))
        EnableIds(this, {kToolXSLBrowse, kToolXSL, kToolOutput, kToolOutputMenu}, false);
    else
        EnableIds(this, {kToolCommandBrowse, kToolCommand}, false);
}

void LQuorvinAppSettingsTools::InsertPlaceholder(int buttonId, const wxString& placeholder) {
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
    const long selected = m_selected;
    StoreSelected();
    m_selected = selected;
    return {};
}

// Parsers/XSL

LQuorvinAppSettingsXSL::LQuorvinAppSettingsXSL(wxWindow* parent, LXSLPageModel& model)
    : LOptionsPage(parent, model.shown), m_model(model) {
    using namespace optdlg;
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* engine = new wxStaticBoxSizer(wxVERTICAL, this, "Transformation engine");
    engine->Add(new wxRadioButton(engine->GetStaticBox(), kXSLAltova,
                                  "AltovaXML (not available on this platform)", wxDefaultPosition,
                                  wxDefaultSize, wxRB_GROUP));
    engine->Add(new wxRadioButton(engine->GetStaticBox(), kXSLSaxon, "Saxon"), 0, wxTOP, 4);
    top->Add(engine, 0, wxEXPAND | wxBOTTOM, 8);
    auto* paths = new wxStaticBoxSizer(wxVERTICAL, this, "Java classpaths");
    paths->Add(new wxStaticText(paths->GetStaticBox(), wxID_ANY, "Saxon (XSL transformation):"));
    paths->Add(new wxTextCtrl(paths->GetStaticBox(), kXSLSaxonClassPath), 0, wxEXPAND | wxBOTTOM, 6);
    paths->Add(new wxStaticText(paths->GetStaticBox(), wxID_ANY, "JSON Schema Validator:"));
    paths->Add(new wxTextCtrl(paths->GetStaticBox(), kXSLJSONSchemaClassPath), 0, wxEXPAND);
    top->Add(paths, 0, wxEXPAND | wxBOTTOM, 8);
    auto* errors = new wxStaticBoxSizer(wxVERTICAL, this, "Error reporting");
    auto* counts = new wxFlexGridSizer(2, 4, 6);
    counts->Add(new wxStaticText(errors->GetStaticBox(), wxID_ANY, "Parser max. error count: "), 0,
                wxALIGN_CENTER_VERTICAL);
    counts->Add(new wxTextCtrl(errors->GetStaticBox(), kXSLMaxParser));
    counts->Add(new wxStaticText(errors->GetStaticBox(), wxID_ANY, "Display pane max. error count: "), 0,
                wxALIGN_CENTER_VERTICAL);
    counts->Add(new wxTextCtrl(errors->GetStaticBox(), kXSLMaxDisplay));
    errors->Add(counts);
    top->Add(errors, 0, wxEXPAND | wxBOTTOM, 8);
    top->Add(new wxCheckBox(this, kXSLCheckJSON, "Check JSON well-formed on open"), 0, wxBOTTOM, 4);
    top->Add(new wxCheckBox(this, kXSLCheckXML, "Check XML well-formed on open"));
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(top, 1, wxEXPAND | wxALL, 8);
    SetSizer(outer);
}

void LQuorvinAppSettingsXSL::Init() {
    using namespace optdlg;
    Check(this, m_model.engineIndex == 1 ? kXSLSaxon : kXSLAltova, true);
    FindWindow(kXSLAltova)->Disable();
    SetText(this, kXSLSaxonClassPath, m_model.saxonClassPath);
    SetText(this, kXSLJSONSchemaClassPath, m_model.jsonSchemaClassPath);
    SetText(this, kXSLMaxParser, qv::Utf8ToUtf16(std::to_string(m_model.maxParserResults)));
    SetText(this, kXSLMaxDisplay, qv::Utf8ToUtf16(std::to_string(m_model.maxDisplayResults)));
    Check(this, kXSLCheckJSON, m_model.checkJSONOnOpen);
    Check(this, kXSLCheckXML, m_model.checkXMLOnOpen);
}

std::u16string LQuorvinAppSettingsXSL::ReadControls() {
    using namespace optdlg;
    std::u16string error =
        m_model.SetCounts(FromWx(Text(this, kXSLMaxParser)), FromWx(Text(this, kXSLMaxDisplay)));
    if (!error.empty())
        return error;
    m_model.engineIndex = Checked(this, kXSLSaxon) ? 1 : 0;
    m_model.saxonClassPath = FromWx(Text(this, kXSLSaxonClassPath));
    m_model.jsonSchemaClassPath = FromWx(Text(this, kXSLJSONSchemaClassPath));
    m_model.checkJSONOnOpen = Checked(this, kXSLCheckJSON);
    m_model.checkXMLOnOpen = Checked(this, kXSLCheckXML);
    return {};
}

// Editor

LQuorvinAppSettingsFonts::LQuorvinAppSettingsFonts(wxWindow* parent, LEditorPageModel& model,
                                                   const LAppSettingsData& settings, LEditorFont& font,
                                                   const LColorTable& colors)
    : LOptionsPage(parent, model.shown), m_model(model), m_settings(settings), m_font(font),
      m_colors(colors) {
    using namespace optdlg;
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* fontBox = new wxStaticBoxSizer(wxHORIZONTAL, this, "Standard Editor font");
    wxWindow* box = fontBox->GetStaticBox();
    fontBox->Add(new wxStaticText(box, wxID_ANY, "Name:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    fontBox->Add(new wxComboBox(box, kFontName, "", wxDefaultPosition, wxSize(220, -1), 0, nullptr,
                                wxCB_READONLY | wxCB_SORT),
                 1, wxALIGN_CENTER_VERTICAL);
    fontBox->Add(new wxStaticText(box, wxID_ANY, "Size:"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 6);
    m_size = new wxTextCtrl(box, kFontSize, "", wxDefaultPosition, wxSize(50, -1));
    m_size->SetMaxLength(2);
    fontBox->Add(m_size, 0, wxALIGN_CENTER_VERTICAL);
    m_spin = new wxSpinButton(box, kFontSizeSpin, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    m_spin->SetRange(LEditorPageModel::kMinFontSize, LEditorPageModel::kMaxFontSize);
    fontBox->Add(m_spin, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(fontBox, 0, wxEXPAND | wxBOTTOM, 6);

    auto* options = new wxFlexGridSizer(2, 4, 6);
    options->Add(new wxStaticText(this, wxID_ANY, "Default encoding on loading:"), 0,
                 wxALIGN_CENTER_VERTICAL);
    auto* encoding = new wxChoice(this, kEncoding, wxDefaultPosition, wxSize(170, -1));
    for (LTextEncoding code = 0; code <= kEncodingAscii; ++code)
        encoding->Append(ToWx(GetEncodingDisplayName(code)));
    options->Add(encoding);
    options->Add(new wxStaticText(this, wxID_ANY, "Large file size limit:"), 0, wxALIGN_CENTER_VERTICAL);
    auto* largeRow = new wxBoxSizer(wxHORIZONTAL);
    auto* large = new wxTextCtrl(this, kLargeFileSize, "", wxDefaultPosition, wxSize(60, -1), 0,
                                 wxTextValidator(wxFILTER_DIGITS));
    large->SetMaxLength(3);
    largeRow->Add(large);
    largeRow->Add(new wxStaticText(this, wxID_ANY, "MB"), 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
    options->Add(largeRow);
    options->Add(new wxStaticText(this, wxID_ANY, "Text view tab width:"), 0, wxALIGN_CENTER_VERTICAL);
    auto* tab = new wxTextCtrl(this, kTabWidth, "", wxDefaultPosition, wxSize(60, -1), 0,
                               wxTextValidator(wxFILTER_DIGITS));
    tab->SetMaxLength(2);
    options->Add(tab);
    top->Add(options, 0, wxBOTTOM, 6);
    top->Add(new wxCheckBox(this, kGeneratePreview, "Generate preview on open document"), 0, wxBOTTOM, 4);
    top->Add(new wxCheckBox(this, kCompactMode, "Use Grid view compact horizontal mode"), 0, wxBOTTOM, 6);

    auto* colorsBox = new wxStaticBoxSizer(wxHORIZONTAL, this, "Grid colors");
    box = colorsBox->GetStaticBox();
    auto* buttons = new wxFlexGridSizer(4, 3, 6);
    for (std::size_t i = 0; i < m_pickers.size(); ++i) {
        m_pickers[i] =
            new wxColourPickerCtrl(box, kGridColorButtons[i], *wxBLACK, wxDefaultPosition, wxSize(44, -1));
        buttons->Add(m_pickers[i], 0, wxALIGN_CENTER_VERTICAL);
        buttons->Add(new wxStaticText(box, wxID_ANY, ToWx(GridColorInfo()[i].label)), 0,
                     wxALIGN_CENTER_VERTICAL);
        m_pickers[i]->Bind(wxEVT_COLOURPICKER_CHANGED, [this, i](wxColourPickerEvent& event) {
            m_model.colors[i] = BgrOf(event.GetColour());
            ApplyLiveColors();
        });
    }
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(buttons);
    auto* themes = new wxBoxSizer(wxHORIZONTAL);
    themes->Add(new wxButton(box, kStandardTheme, "Standard theme"));
    themes->Add(new wxButton(box, kDarkTheme, "Dark theme"), 0, wxLEFT, 4);
    left->Add(themes, 0, wxTOP, 6);
    colorsBox->Add(left, 0, wxALL, 4);
    m_preview = new LGridView(box, &m_factory, this, wxID_ANY, wxDefaultPosition, wxSize(260, 200));
    colorsBox->Add(m_preview, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    top->Add(colorsBox, 1, wxEXPAND);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(top, 1, wxEXPAND | wxALL, 8);
    SetSizer(outer);

    Bind(
        wxEVT_COMBOBOX,
        [this](wxCommandEvent& event) {
            m_model.SetFontName(FromWx(event.GetString()), m_font);
            UpdatePreviewFont();
        },
        kFontName);
    m_size->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnSizeText(); });
    m_spin->Bind(wxEVT_SPIN, [this](wxSpinEvent& event) {
        m_size->ChangeValue(wxString::Format("%d", event.GetPosition()));
        OnSizeText();
    });
    Bind(
        wxEVT_CHOICE, [this](wxCommandEvent& event) { m_model.SetEncodingIndex(event.GetSelection()); },
        kEncoding);
    Bind(
        wxEVT_CHECKBOX,
        [this](wxCommandEvent& event) {
            m_model.compactMode = event.IsChecked();
            m_preview->SetCompactMode(m_model.compactMode, true);
        },
        kCompactMode);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { SetTheme(StandardGridTheme()); }, kStandardTheme);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { SetTheme(DarkGridTheme()); }, kDarkTheme);
    m_preview->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        const int width = event.GetSize().GetWidth();
        if (width > 0 && m_preview->GetRoot())
            m_preview->SetColumnWidthAt(width / 3 * 2);
    });
}

LQuorvinAppSettingsFonts::~LQuorvinAppSettingsFonts() {
    if (m_preview)
        m_preview->SetRoot(nullptr);
}

void LQuorvinAppSettingsFonts::Init() {
    using namespace optdlg;
    m_model.Load(m_settings, m_font, m_colors);
    auto* names = Get<wxComboBox>(this, kFontName);
    wxArrayString faces = wxFontEnumerator::GetFacenames();
    faces.Sort();
    for (const wxString& face : faces)
        if (!face.StartsWith("@"))
            names->Append(face);
    names->SetStringSelection(ToWx(m_model.fontName));
    m_size->ChangeValue(wxString::Format("%d", m_model.fontSize));
    m_spin->SetValue(
        std::clamp(m_model.fontSize, LEditorPageModel::kMinFontSize, LEditorPageModel::kMaxFontSize));
    Get<wxChoice>(this, kEncoding)->SetSelection(m_model.GetEncodingIndex());
    Check(this, kGeneratePreview, m_model.generatePreviewOnOpen);
    Check(this, kCompactMode, m_model.compactMode);
    SetText(this, kLargeFileSize, m_model.largeFileSizeText);
    SetText(this, kTabWidth, m_model.tabWidthText);
    ShowColors();

    bool ok = false;
    std::unique_ptr<LJSONNodeDoc> tree = ParseJSONToTree(kSampleJSON, false, ok);
    if (ok && tree) {
        LGridBox* root = nullptr;
        std::int64_t count = 0;
        BuildGridBoxes(tree.release(), true, root, m_preview, count);
        m_preview->SetRoot(std::unique_ptr<LGridBox>(root));
    }
    m_preview->SetCompactMode(m_model.compactMode, false);
    UpdatePreviewFont();
    m_preview->SetColumnWidthAt(std::max(m_preview->GetClientSize().GetWidth(), 90) / 3 * 2);
    ApplyLiveColors();
}

void LQuorvinAppSettingsFonts::UpdatePreviewFont() {
    wxFont font(wxFontInfo(m_model.fontSize).FaceName(ToWx(m_model.fontName)));
    if (font.IsOk())
        m_preview->SetViewFont(font, true, true);
    m_preview->Refresh();
}

void LQuorvinAppSettingsFonts::OnSizeText() {
    if (m_model.SetSizeText(FromWx(m_size->GetValue()), m_font)) {
        m_spin->SetValue(m_model.fontSize);
        UpdatePreviewFont();
    }
}

void LQuorvinAppSettingsFonts::ShowColors() {
    for (std::size_t i = 0; i < m_pickers.size(); ++i)
        m_pickers[i]->SetColour(FromColorRef(m_model.colors[i]));
}

void LQuorvinAppSettingsFonts::SetTheme(const LGridColorSet& colors) {
    m_model.SetColors(colors);
    ShowColors();
    ApplyLiveColors();
}

void LQuorvinAppSettingsFonts::ApplyLiveColors() {
    // Every grid view draws with the process's colours: the open documents' grids follow too.
    GetGridColors() = GridColorsOf(m_model.colors);
    for (wxWindow* window : wxTopLevelWindows)
        window->Refresh();
}

std::u16string LQuorvinAppSettingsFonts::ReadControls() {
    using namespace optdlg;
    const wxString size = m_size->GetValue();
    if (!size.empty() && !m_model.SetSizeText(FromWx(size), m_font))
        return u"Please enter a whole number from 6 to 48 for the size.";
    m_size->ChangeValue(wxString::Format("%d", m_model.fontSize));
    m_model.generatePreviewOnOpen = Checked(this, kGeneratePreview);
    m_model.compactMode = Checked(this, kCompactMode);
    m_model.largeFileSizeText = FromWx(Text(this, kLargeFileSize));
    m_model.tabWidthText = FromWx(Text(this, kTabWidth));
    return {};
}

// Java

LQuorvinAppSettingsJava::LQuorvinAppSettingsJava(wxWindow* parent, LJavaPageModel& model,
                                                 const LAppSettingsData& settings)
    : LOptionsPage(parent, model.shown), m_model(model), m_settings(settings) {
    using namespace optdlg;
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Java runtime path");
    wxWindow* box = group->GetStaticBox();
    // Clear of the box's frame on both sides: the "..." button ends inside it.
    group->Add(new wxCheckBox(box, kJavaSetManually, "Set manually"), 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);
    group->Add(EditRow(box, "", kJavaPath, kJavaBrowse), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    group->Add(new wxStaticText(box, kJavaHelp, ""), 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(group, 1, wxEXPAND | wxALL, 8);
    SetSizer(outer);
    Bind(
        wxEVT_CHECKBOX,
        [this](wxCommandEvent&) {
            ReadControls();
            UpdateEnabling();
        },
        kJavaSetManually);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // JAVA_HOME, when set, is where a runtime usually is.
            const char* home = std::getenv("JAVA_HOME");
            wxString current = Text(this, kJavaPath);
            if (current.empty() && home && *home)
                current = wxString::FromUTF8(home) + "/lib/server/libjvm.so";
            const std::u16string path = ChooseFile(
                this, "Please select libjvm.so",
                "Java VM library (libjvm.so)|libjvm.so|Shared libraries (*.so)|*.so|All files (*)|*",
                current);
            if (!path.empty())
                SetText(this, kJavaPath, path);
            ReadControls();
        },
        kJavaBrowse);
}

void LQuorvinAppSettingsJava::Init() {
    using namespace optdlg;
    m_model.Load(m_settings);
    SetText(this, kJavaPath, m_model.path);
    Check(this, kJavaSetManually, m_model.setManually);
    auto* help = Get<wxStaticText>(this, kJavaHelp);
    help->SetLabel(
        "Locate the 64-bit libjvm.so if the Java runtime can't be loaded automatically (for example "
        "<Java home>/lib/server/libjvm.so)."
        "\n\nIf a Java runtime is installed, setting JAVA_HOME to its folder also lets the program "
        "find it. A runtime chosen while Java already runs is used from the next start. "
        "Please contact us if you need assistance.");
    help->Wrap(420);
    UpdateEnabling();
}

std::u16string LQuorvinAppSettingsJava::ReadControls() {
    m_model.setManually = Checked(this, optdlg::kJavaSetManually);
    m_model.path = FromWx(Text(this, optdlg::kJavaPath));
    return {};
}

void LQuorvinAppSettingsJava::UpdateEnabling() {
    EnableIds(this, {optdlg::kJavaPath, optdlg::kJavaBrowse}, m_model.setManually);
}

// Certificates setup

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

    for (auto type : {wxEVT_LIST_ITEM_SELECTED, wxEVT_LIST_ITEM_DESELECTED})
        m_list->Bind(type, [this](wxListEvent&) {
            ShowCertificate();
            UpdateControls();
        });
    m_list->Bind(wxEVT_LIST_END_LABEL_EDIT, [this](wxListEvent& event) {
        const long item = event.GetIndex();
        if (!event.IsEditCancelled() && item >= 0 &&
            item < static_cast<long>(m_model.certificates.m_list.size()))
            m_model.certificates.m_list[static_cast<std::size_t>(item)].m_Title = FromWx(event.GetLabel());
    });
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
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
            const long item = SelectedItem(m_list);
            if (item >= 0)
                m_model.certificates.m_list[static_cast<std::size_t>(item)].m_ShowOnToolbar =
                    event.IsChecked();
        },
        kCertificateShowOnToolbar);
}

void LQuorvinAppSettingsCertificates::Init() {
    m_list->DeleteAllItems();
    long item = 0;
    for (const LCertificateID& record : m_model.certificates.m_list)
        m_list->InsertItem(item++, ToWx(record.m_Title));
    SelectItem(m_list, 0);
    ShowCertificate();
    UpdateControls();
}

void LQuorvinAppSettingsCertificates::UpdateControls() {
    const bool one = m_list->GetSelectedItemCount() == 1;
    EnableIds(this,
              {optdlg::kCertificateAssign, optdlg::kCertificateShowOnToolbar, optdlg::kCertificateDelete},
              one);
}

void LQuorvinAppSettingsCertificates::ShowCertificate() {
    using namespace optdlg;
    const long item = SelectedItem(m_list);
    LCertificateDisplay display;
    if (item >= 0 && item < static_cast<long>(m_model.certificates.m_list.size())) {
        const LCertificateID& record = m_model.certificates.m_list[static_cast<std::size_t>(item)];
        display = DescribeCertificate(record, m_timePattern);
        Check(this, kCertificateShowOnToolbar, record.m_ShowOnToolbar);
    }
    for (const auto& [id, text] :
         {std::pair{kCertificateStore, &display.store}, std::pair{kCertificateIssuedBy, &display.issuedBy},
          std::pair{kCertificateIssuedFor, &display.issuedFor},
          std::pair{kCertificateFriendlyName, &display.friendlyName},
          std::pair{kCertificateExpires, &display.expires}})
        Get<wxStaticText>(this, id)->SetLabel(ToWx(*text));
    Layout();
}

void LQuorvinAppSettingsCertificates::OnAssign() {
    if (SelectedItem(m_list) < 0)
        return;
    std::vector<std::u16string> stores = EnumCertificateStores();
    if (stores.empty()) {
        wxMessageBox("Unable to access system store for certificates!", "Options", wxOK | wxICON_WARNING,
                     this);
        return;
    }
    LCertificateSelectDlg dialog(this, std::move(stores), u"");
    if (dialog.ShowModal() == wxID_OK)
        AssignCertificate(dialog.m_identity);
}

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

// File extensions

LQuorvinAppSettingsFileExtensions::LQuorvinAppSettingsFileExtensions(wxWindow* parent,
                                                                     LFileExtensionsPageModel& model,
                                                                     const LFileExtensionList& list)
    : LOptionsPage(parent, model.shown), m_model(model), m_source(list) {
    using namespace optdlg;
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, wxID_ANY, "File extensions:"), 0, wxBOTTOM, 4);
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

    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) {
        StoreSelected();
        m_selected = event.GetIndex();
        ShowSelected();
    });
    m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { StoreSelected(); });
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED,
                 [this](wxListEvent& event) { m_list->EditLabel(event.GetIndex()); });
    m_list->Bind(wxEVT_LIST_END_LABEL_EDIT, [this](wxListEvent& event) {
        const long item = event.GetIndex();
        if (event.IsEditCancelled() || item < 0 || item >= static_cast<long>(m_model.records.size()))
            return;
        StoreSelected();
        const std::size_t moved = m_model.Rename(static_cast<std::size_t>(item), FromWx(event.GetLabel()));
        event.Veto(); // the list is filled again in its sorted order
        CallAfter([this, moved] { FillList(static_cast<long>(moved)); });
    });
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            StoreSelected();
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
            m_selected = -1;
            m_model.Remove(static_cast<std::size_t>(item));
            FillList(0);
        },
        kExtensionRemove);
}

void LQuorvinAppSettingsFileExtensions::Init() {
    m_model.Load(m_source);
    FillList(0);
}

void LQuorvinAppSettingsFileExtensions::FillList(long select) {
    m_selected = -1;
    m_list->DeleteAllItems();
    long item = 0;
    for (const LFileExtensionRecord& record : m_model.records)
        m_list->InsertItem(item++, ToWx(record.m_extension));
    SelectItem(m_list, std::min(select, static_cast<long>(m_model.records.size()) - 1));
    m_selected = SelectedItem(m_list);
    ShowSelected();
}

void LQuorvinAppSettingsFileExtensions::StoreSelected() {
    using namespace optdlg;
    if (m_selected < 0 || m_selected >= static_cast<long>(m_model.records.size()))
        return;
    LFileExtensionRecord& record = m_model.records[static_cast<std::size_t>(m_selected)];
    record.m_description = FromWx(Text(this, kExtensionDescription));
    record.m_format = std::max(0, Get<wxChoice>(this, kExtensionFormat)->GetSelection());
    record.m_type = std::max(0, Get<wxChoice>(this, kExtensionType)->GetSelection());
    record.m_defaultView = std::max(0, Get<wxChoice>(this, kExtensionView)->GetSelection());
}

void LQuorvinAppSettingsFileExtensions::ShowSelected() {
    using namespace optdlg;
    const bool any = m_selected >= 0 && m_selected < static_cast<long>(m_model.records.size());
    EnableIds(this,
              {kExtensionDescription, kExtensionFormat, kExtensionType, kExtensionView, kExtensionRemove},
              any);
    if (!any)
        return;
    const LFileExtensionRecord& record = m_model.records[static_cast<std::size_t>(m_selected)];
    SetText(this, kExtensionDescription, record.m_description);
    Get<wxChoice>(this, kExtensionFormat)->SetSelection(record.m_format);
    Get<wxChoice>(this, kExtensionType)->SetSelection(record.m_type);
    Get<wxChoice>(this, kExtensionView)->SetSelection(record.m_defaultView);
}

std::u16string LQuorvinAppSettingsFileExtensions::ReadControls() {
    StoreSelected();
    return {};
}

// The sheet

LQuorvinAppSettings::LQuorvinAppSettings(wxWindow* parent, LOptionsSheetModel& model,
                                         LOptionsTargets& targets) {
    SetSheetStyle(wxPROPSHEET_LISTBOOK);
    Create(parent, wxID_ANY, "Options", wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    CreateButtons(wxOK | wxCANCEL);
    wxBookCtrlBase* book = GetBookCtrl();
    m_pages[0] = new LQuorvinAppSettingsSchematron(book, model.schematron, targets.settings);
    m_pages[1] = m_tools = new LQuorvinAppSettingsTools(book, model.tools);
    m_pages[2] = new LQuorvinAppSettingsXSL(book, model.xsl);
    m_pages[3] = m_fonts = new LQuorvinAppSettingsFonts(book, model.editor, targets.settings,
                                                        targets.editorFont, targets.colorTable);
    m_pages[4] = new LQuorvinAppSettingsJava(book, model.java, targets.settings);
    m_pages[5] = m_certificates = new LQuorvinAppSettingsCertificates(book, model.certificates);
    m_pages[6] = new LQuorvinAppSettingsFileExtensions(book, model.fileExtensions, targets.fileExtensions);
    for (int i = 0; i < kOptionsPageCount; ++i)
        book->AddPage(m_pages[i], ToWx(OptionsPageTitle(static_cast<OptionsPageId>(i))));
    LayoutDialog();
    SetMinSize(wxSize(900, 660));
    SetSize(wxSize(900, 660));
    const int start = OptionsStartIndex(static_cast<int>(model.startPage));
    book->SetSelection(static_cast<std::size_t>(start));
    m_pages[start]->EnsureShown();
    book->Bind(wxEVT_LISTBOOK_PAGE_CHANGING, &LQuorvinAppSettings::OnPageChanging, this);
    book->Bind(wxEVT_LISTBOOK_PAGE_CHANGED, &LQuorvinAppSettings::OnPageChanged, this);
    Bind(wxEVT_BUTTON, &LQuorvinAppSettings::OnOK, this, wxID_OK);
}

OptionsPageId LQuorvinAppSettings::GetSelectedPage() const {
    return static_cast<OptionsPageId>(GetBookCtrl()->GetSelection());
}

void LQuorvinAppSettings::OnPageChanging(wxBookCtrlEvent& event) {
    const int old = event.GetOldSelection();
    if (old < 0 || old >= kOptionsPageCount || !m_pages[old]->IsInitialised())
        return;
    const std::u16string error = m_pages[old]->ReadControls();
    if (!error.empty()) {
        wxMessageBox(ToWx(error), "Options", wxOK | wxICON_EXCLAMATION, this);
        event.Veto();
    }
}

void LQuorvinAppSettings::OnPageChanged(wxBookCtrlEvent& event) {
    const int page = event.GetSelection();
    if (page >= 0 && page < kOptionsPageCount)
        m_pages[page]->EnsureShown();
}

bool LQuorvinAppSettings::ConfirmPages() {
    for (int i = 0; i < kOptionsPageCount; ++i) {
        if (!m_pages[i]->IsInitialised())
            continue;
        const std::u16string error = m_pages[i]->ReadControls();
        if (!error.empty()) {
            GetBookCtrl()->ChangeSelection(static_cast<std::size_t>(i));
            wxMessageBox(ToWx(error), "Options", wxOK | wxICON_EXCLAMATION, this);
            return false;
        }
    }
    return true;
}

void LQuorvinAppSettings::OnOK(wxCommandEvent& event) {
    if (ConfirmPages())
        event.Skip();
}
