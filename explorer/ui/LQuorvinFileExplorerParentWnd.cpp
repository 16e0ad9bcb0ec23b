#include "explorer/ui/LQuorvinFileExplorerParentWnd.h"

#include <algorithm>
#include <filesystem>

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "engine/settings/LAppSettingsData.h"
#include "explorer/core/ExplorerNavigation.h"
#include "explorer/core/WSFileRecord.h"
#include "explorer/core/WSFileStorage.h"
#include "explorer/ui/LQuorvinFileExplorerList.h"
#include "grid/ui/LSuggestionsBox.h"
#include "platform/Utf.h"

namespace {

constexpr int kPathBoxId = 132;
constexpr int kRecurseId = 141;
constexpr int kFindBoxId = 142;
constexpr int kLookInId = 145;
constexpr int kFindId = 146;
constexpr int kClearFindId = 147;
constexpr int kUpId = 232;
constexpr int kBackId = 293;
constexpr int kForwardId = 294;
constexpr int kListId = 133;
constexpr int kSuggestionRows = 5;

std::u16string FromWx(const wxString& text) {
    return qv::Utf8ToUtf16(std::string(text.utf8_str()));
}

wxString ToWxText(std::u16string_view text) {
    return wxString::FromUTF8(qv::Utf16ToUtf8(text));
}

bool IsFolder(const std::u16string& path) {
    std::error_code error;
    return !path.empty() &&
           std::filesystem::is_directory(std::filesystem::path(qv::Utf16ToUtf8(path)), error);
}

bool HasSelectedRow(const LSuggestionsModel& model) {
    for (std::size_t row = 0; row < model.GetRowCount(); ++row)
        if (model.GetRow(row).selected)
            return true;
    return false;
}

// The listed folder's parent entry, whose path ends with "/..".
bool IsParentEntry(const WSFileRecord& record) {
    const std::u16string& path = record.GetPath();
    return path.size() >= 3 && path.ends_with(u"..") &&
           (path[path.size() - 3] == u'/' || path[path.size() - 3] == u'\\');
}

} // namespace

class LQuorvinFileExplorerParentWnd::ListCallbacks : public LListCtrlCallbacks {
public:
    explicit ListCallbacks(LQuorvinFileExplorerParentWnd& owner) : m_owner(owner) {}
    void OnRButtonDown(int, const wxPoint& point) override { m_owner.OnListRightDown(point); }
    void OnRButtonUp(int, const wxPoint&) override {}
    void OnItemClick(long) override {}
    void OnDoubleClick(int, const wxPoint&) override { m_owner.OnListDoubleClick(); }

private:
    LQuorvinFileExplorerParentWnd& m_owner;
};

LQuorvinFileExplorerParentWnd::LQuorvinFileExplorerParentWnd(wxWindow* parent, wxWindowID id,
                                                             LAppSettingsData& settings,
                                                             LExplorerParentHost& host)
    : wxPanel(parent, id), m_settings(settings), m_host(host) {
    auto iconButton = [this](int buttonId, const wxArtID& art, const wxString& tip) {
        auto* button = new wxBitmapButton(this, buttonId, wxArtProvider::GetBitmapBundle(art, wxART_BUTTON));
        button->SetToolTip(tip);
        return button;
    };
    m_back = iconButton(kBackId, wxART_GO_BACK, "Go back folder history");
    m_forward = iconButton(kForwardId, wxART_GO_FORWARD, "Go forward folder history");
    m_pathBox =
        new wxTextCtrl(this, kPathBoxId, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    m_pathBox->SetMaxLength(500);
    m_up = iconButton(kUpId, wxART_GO_DIR_UP, "Folder up");
    m_findBox = new wxTextCtrl(this, kFindBoxId, wxEmptyString, wxDefaultPosition, wxSize(160, -1),
                               wxTE_PROCESS_ENTER);
    m_findBox->SetMaxLength(300);
    m_findBox->SetHint("Use * and ? as wildcards");
    m_lookIn = new wxChoice(this, kLookInId);
    for (const LLookInEntry& entry : GetLookInEntries()) {
        m_lookIn->Append(ToWxText(entry.text));
        m_lookInKeys.push_back(entry.key);
    }
    m_lookIn->SetSelection(0);
    m_find = new wxButton(this, kFindId, "Find");
    m_clearFind = new wxButton(this, kClearFindId, "Clear find");
    m_recurse = new wxCheckBox(this, kRecurseId, "Search in subfolders");
    m_recurse->SetToolTip("Display content of folder and subfolders as flat list");
    m_list = new LQuorvinFileExplorerList(this, kListId);
    m_list->SetCallbacks(std::make_unique<ListCallbacks>(*this));
    // Its columns may be wider than the page: it scrolls, it does not widen the rows above.
    m_list->SetMinSize(wxSize(100, 60));

    // The path box takes the whole first row, the find row and "Search in subfolders" sit under
    // it, so that a narrow page still shows a usable path box.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_back, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
    row->Add(m_forward, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row->Add(m_pathBox, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    row->Add(m_up, 0, wxALIGN_CENTER_VERTICAL);
    auto* findRow = new wxBoxSizer(wxHORIZONTAL);
    findRow->AddStretchSpacer();
    findRow->Add(new wxStaticText(this, wxID_ANY, "Find what:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    findRow->Add(m_findBox, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    findRow->Add(new wxStaticText(this, wxID_ANY, "Look in:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    findRow->Add(m_lookIn, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    findRow->Add(m_find, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    findRow->Add(m_clearFind, 0, wxALIGN_CENTER_VERTICAL);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 4);
    column->Add(findRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 4);
    column->Add(m_recurse, 0, wxLEFT | wxRIGHT | wxTOP, 4);
    column->Add(m_list, 1, wxEXPAND | wxTOP, 4);
    SetSizer(column);
    // A page smaller than the rows need (while the main window is first laid out) clips them
    // instead of squeezing the controls below the size the toolkit can draw.
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) {
        const wxSize client = GetClientSize();
        const wxSize needed = GetSizer()->GetMinSize();
        GetSizer()->SetDimension(wxPoint(0, 0),
                                 wxSize(std::max(client.x, needed.x), std::max(client.y, needed.y)));
    });

    m_suggestions = new LSuggestionsBoxFolderPaths();
    m_suggestions->Create(this, m_pathBox->GetFont());
    m_suggestions->SetMaxRows(kSuggestionRows);
    m_suggestions->SetCallback(this);
    m_suggestions->SetIcons({wxArtProvider::GetBitmapBundle(wxART_FOLDER, wxART_OTHER, wxSize(16, 16))});

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { GoBack(); }, kBackId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { GoForward(); }, kForwardId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { GoUp(); }, kUpId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Find(); }, kFindId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { ClearFind(); }, kClearFindId);
    m_findBox->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { Find(); });
    m_recurse->Bind(wxEVT_CHECKBOX, &LQuorvinFileExplorerParentWnd::OnRecurse, this);
    m_pathBox->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
        if (m_suggestions->IsShown() && HasSelectedRow(m_suggestions->Model()))
            m_suggestions->CommitSelection();
        else
            NavigateTo(std::nullopt, true);
    });
    m_pathBox->Bind(wxEVT_TEXT, &LQuorvinFileExplorerParentWnd::OnPathText, this);
    m_pathBox->Bind(wxEVT_KEY_DOWN, &LQuorvinFileExplorerParentWnd::OnPathKeyDown, this);
    m_pathBox->Bind(wxEVT_KILL_FOCUS, &LQuorvinFileExplorerParentWnd::OnPathKillFocus, this);
    UpdateButtonStates();
}

LQuorvinFileExplorerParentWnd::~LQuorvinFileExplorerParentWnd() {
    if (m_suggestions)
        m_suggestions->SetCallback(nullptr);
}

wxWindow* LQuorvinFileExplorerParentWnd::GetControl(int id) const {
    switch (id) {
    case kBackId:
        return m_back;
    case kForwardId:
        return m_forward;
    case kUpId:
        return m_up;
    case kFindId:
        return m_find;
    case kClearFindId:
        return m_clearFind;
    case kRecurseId:
        return m_recurse;
    default:
        return nullptr;
    }
}

void LQuorvinFileExplorerParentWnd::NavigateTo(const std::optional<std::u16string>& folder, bool record) {
    const std::u16string typed = FromWx(m_pathBox->GetValue());
    const std::u16string path = folder ? *folder : typed;
    if (path.empty())
        return;
    if (IsFolder(path)) {
        {
            m_settingPath = true;
            m_pathBox->ChangeValue(ToWxText(path));
            m_pathBox->SetInsertionPointEnd();
            m_settingPath = false;
        }
        m_host.OnExplorerFolderVisited(path);
        m_suggestions->AddFolderEntry(path, true);
        RecordFolderVisit(m_settings, path, record);
        m_host.ShowExplorerFolder(path, m_recurse->GetValue());
        UpdateButtonStates();
        // The folder is shown: the list under the box is what counts now.
        HideSuggestions();
    }
    RefreshSuggestions(FromWx(m_pathBox->GetValue()));
}

void LQuorvinFileExplorerParentWnd::GoBack() {
    if (const auto folder = HistoryBack(m_settings))
        NavigateTo(*folder, false);
    UpdateButtonStates();
}

void LQuorvinFileExplorerParentWnd::GoForward() {
    if (const auto folder = HistoryForward(m_settings))
        NavigateTo(*folder, false);
    UpdateButtonStates();
}

void LQuorvinFileExplorerParentWnd::GoUp() {
    const WSFileStorage* storage = m_host.GetExplorerStorage();
    std::u16string current = storage ? storage->GetFolderPath() : std::u16string();
    if (current.empty())
        current = m_settings.m_ExplorerLastFolder;
    if (current.empty())
        return;
    const std::u16string parent = ExplorerParentFolder(current);
    m_settings.m_ExplorerLastFolder = parent;
    NavigateTo(parent, true);
}

void LQuorvinFileExplorerParentWnd::Find() {
    const WSFileStorage* storage = m_host.GetExplorerStorage();
    if (!storage || storage->empty() || m_host.IsExplorerListing())
        return;
    wxBusyCursor wait;
    const int selection = m_lookIn->GetSelection();
    const int key = selection >= 0 ? m_lookInKeys[static_cast<std::size_t>(selection)] : 2;
    std::vector<WSFileRecord*> found =
        FindRecords(*storage, m_list->GetModel(), key, FromWx(m_findBox->GetValue()));
    m_list->AddRecordItems(found, *storage, false);
}

void LQuorvinFileExplorerParentWnd::ClearFind() {
    if (m_host.IsExplorerListing() || !m_host.GetExplorerStorage())
        return;
    wxBusyCursor wait;
    m_host.RefillExplorerList();
}

void LQuorvinFileExplorerParentWnd::UpdateButtonStates() {
    m_back->Enable(CanGoBack(m_settings));
    m_forward->Enable(CanGoForward(m_settings));
    const bool listing = m_host.IsExplorerListing();
    m_find->Enable(!listing);
    m_clearFind->Enable(!listing);
}

void LQuorvinFileExplorerParentWnd::SetFolderSuggestions(const std::vector<std::u16string>& folders) {
    for (const std::u16string& folder : folders)
        m_suggestions->AddFolderEntry(folder, true);
}

void LQuorvinFileExplorerParentWnd::AddFolderSuggestions(const WSFileStorage& storage) {
    if (m_recurse->GetValue() || storage.empty())
        return;
    for (const auto& record : storage)
        if (record->IsFolder() && !IsParentEntry(*record))
            m_suggestions->AddFolderEntry(record->GetPath(), true);
    RefreshSuggestions(storage.GetFolderPath());
}

void LQuorvinFileExplorerParentWnd::ShowSuggestions() {
    m_suggestions->Filter();
    if (!m_suggestions->HasRows()) {
        HideSuggestions();
        return;
    }
    const wxRect box = m_pathBox->GetScreenRect();
    m_suggestions->SetMaxWidth(std::max(box.width, 300));
    m_suggestions->ClearSelection();
    m_suggestions->Move(wxPoint(box.x, box.GetBottom() + 2));
    m_suggestions->ShowFitted();
    m_suggestions->Raise();
}

void LQuorvinFileExplorerParentWnd::HideSuggestions() {
    if (m_suggestions->IsShown())
        m_suggestions->Hide();
}

void LQuorvinFileExplorerParentWnd::RefreshSuggestions(const std::u16string& text) {
    const bool shown = m_suggestions->IsShown();
    HideSuggestions();
    m_suggestions->SetFilterText(text);
    if (shown)
        ShowSuggestions();
}

void LQuorvinFileExplorerParentWnd::OnSuggestionChosen(LSuggestionItem item) {
    HideSuggestions();
    // After the box's own mouse handling has ended.
    CallAfter([this, path = std::move(item.text)] { NavigateTo(path, true); });
}

void LQuorvinFileExplorerParentWnd::OnPathText(wxCommandEvent& event) {
    event.Skip();
    if (m_settingPath)
        return;
    const std::u16string text = FromWx(m_pathBox->GetValue());
    if (text.empty()) {
        HideSuggestions();
        return;
    }
    m_suggestions->SetFilterText(text);
    ShowSuggestions();
}

void LQuorvinFileExplorerParentWnd::OnPathKeyDown(wxKeyEvent& event) {
    const bool shown = m_suggestions->IsShown();
    switch (event.GetKeyCode()) {
    case WXK_ESCAPE:
        if (shown)
            HideSuggestions();
        return; // swallowed
    case WXK_DOWN:
        if (shown) {
            m_suggestions->SelectNext();
            return;
        }
        break;
    case WXK_UP:
        if (shown) {
            m_suggestions->SelectPrevious();
            return;
        }
        break;
    default:
        break;
    }
    event.Skip();
}

void LQuorvinFileExplorerParentWnd::OnPathKillFocus(wxFocusEvent& event) {
    event.Skip();
    if (event.GetWindow() != m_suggestions)
        HideSuggestions();
}

void LQuorvinFileExplorerParentWnd::OnRecurse(wxCommandEvent&) {
    NavigateTo(std::nullopt, false);
}

void LQuorvinFileExplorerParentWnd::OnListDoubleClick() {
    std::vector<LExplorerItem> selected = m_list->GetSelectedItems();
    const WSFileRecord* record = selected.size() == 1 ? selected.front().m_record : nullptr;
    if (record && record->IsFolder()) {
        // The parent entry's path is the folder's followed by "/..".
        const std::u16string path = IsParentEntry(*record)
                                        ? ExplorerParentFolder(ExplorerParentFolder(record->GetPath()))
                                        : record->GetPath();
        NavigateTo(path, true);
        return;
    }
    if (!selected.empty())
        m_host.OpenExplorerSelection();
}

void LQuorvinFileExplorerParentWnd::OnListRightDown(const wxPoint& point) {
    int flags = 0;
    const long row = m_list->HitTest(point, flags);
    if (row >= 0 && (flags & wxLIST_HITTEST_ONITEM) &&
        !(m_list->GetItemState(row, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED)) {
        for (long i = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i >= 0;
             i = m_list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
            m_list->SetItemState(i, 0, wxLIST_STATE_SELECTED);
        m_list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    }
    m_list->SetFocus();
    wxContextMenuEvent event(wxEVT_CONTEXT_MENU, m_list->GetId(), m_list->ClientToScreen(point));
    event.SetEventObject(m_list);
    m_list->GetEventHandler()->ProcessEvent(event);
}
