/*
 * The explorer page lays out a history, path and browse row, a find row, a recursion and stop row,
 * the file list and a wrapping row of tool buttons, and turns their events into calls on the host
 * and the handler. Every folder change goes through NavigateTo: it checks that the path is a
 * folder, writes the path into the path box under m_settingPath, records the visit in the settings
 * and asks the host to list the folder. The path box drives a popup of folder suggestions filtered
 * by its text. Column widths and order are read from the settings on construction and on a font
 * change, and written back on destruction. Hover tips explain the Valid and Signature cells.
 */
#include "explorer/ui/LQuorvinFileExplorerParentWnd.h"

#include <algorithm>
#include <filesystem>

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dirdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/wrapsizer.h>

#include "engine/settings/LAppSettingsData.h"
#include "explorer/core/ExplorerNavigation.h"
#include "explorer/core/WSFileRecord.h"
#include "explorer/core/WSFileStorage.h"
#include "explorer/ui/CButtonWithTT.h"
#include "explorer/ui/CIconDialog.h"
#include "explorer/ui/CXInfoTip.h"
#include "explorer/ui/LQuorvinFileExplorerList.h"
#include "grid/ui/LSuggestionsBox.h"
#include "platform/Utf.h"

namespace {

// Window ids: the constructor binds button events by them, and GetControl maps them back to the
// controls.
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
// Most rows the suggestion popup shows at once; SetMaxRows takes it.
constexpr int kSuggestionRows = 5;
using cmd::kFirstToolButton;
using cmd::kLastToolButton;
// The list's columns with hover tips.
constexpr long kValidColumn = 1;
// These are the list's own column numbers, not screen positions: ColumnAt maps a shown position
// back through the column order, so the tips follow a column that has been dragged elsewhere.
constexpr long kSignatureColumn = 13;
// Pixels between tool buttons, and around the tool row as a whole.
constexpr int kToolButtonGap = 2;

// Conversions go through UTF-8 in both directions, because the app's strings are UTF-16.
std::u16string FromWx(const wxString& text) {
    return qv::Utf8ToUtf16(std::string(text.utf8_str()));
}

wxString ToWxText(std::u16string_view text) {
    return wxString::FromUTF8(qv::Utf16ToUtf8(text));
}

// The error_code overload makes a missing or unreadable path give false instead of throwing, and
// an empty path is rejected before the file system is asked.
bool IsFolder(const std::u16string& path) {
    std::error_code error;
    return !path.empty() &&
           std::filesystem::is_directory(std::filesystem::path(qv::Utf16ToUtf8(path)), error);
}

// Lets Enter in the path box commit a suggestion only when one is highlighted; otherwise the typed
// text is navigated to.
bool HasSelectedRow(const LSuggestionsModel& model) {
    for (std::size_t row = 0; row < model.GetRowCount(); ++row)
        if (model.GetRow(row).selected)
            return true;
    return false;
}

// The listed folder's parent entry, whose path ends with "/..".
bool IsParentEntry(const WSFileRecord& record) {
    // Example: "C:/a/.." has size 7, ends in "..", and has '/' three from the end, so it is true;
    // "a.." fails on 'a', and ".." fails the size check.
    const std::u16string& path = record.GetPath();
    return path.size() >= 3 && path.ends_with(u"..") &&
           (path[path.size() - 3] == u'/' || path[path.size() - 3] == u'\\');
}

// The column under x of the rows window (-1: none), in the order the columns are shown.
long ColumnAt(const LQuorvinFileExplorerList& list, int x) {
    // Takes x in the rows window, adds the horizontal scroll, then subtracts each column's width
    // in shown order until the value goes negative. Example: widths 50 and 80, order [1,0], x 60
    // gives 60-80 < 0, so column 1. If the order array does not cover every column, the identity
    // order is used. An x past the last column gives -1.
    int left = list.CalcUnscrolledPosition(wxPoint(x, 0)).x;
    const wxArrayInt order = list.GetColumnsOrder();
    const int count = list.GetColumnCount();
    for (int shown = 0; shown < count; ++shown) {
        const int column =
            static_cast<int>(order.size()) == count ? order[static_cast<std::size_t>(shown)] : shown;
        left -= list.GetColumnWidth(column);
        if (left < 0)
            return column;
    }
    return -1;
}

} // namespace

// Routes the list's mouse callbacks to the page. Right-button up does nothing, because the menu
// opens on right-button down.
class LQuorvinFileExplorerParentWnd::ListCallbacks : public LListCtrlCallbacks {
public:
    explicit ListCallbacks(LQuorvinFileExplorerParentWnd& owner) : m_owner(owner) {}
    void OnRButtonDown(int, const wxPoint& point) override { m_owner.OnListRightDown(point); }
    void OnRButtonUp(int, const wxPoint&) override {}
    void OnItemClick(long row) override {
        // After the list has changed its selection for the click.
        m_owner.CallAfter([owner = &m_owner, row] {
            if (owner->m_handler)
                owner->m_handler->OnListItemClick(row);
        });
    }
    void OnDoubleClick(int, const wxPoint&) override { m_owner.OnListDoubleClick(); }

private:
    LQuorvinFileExplorerParentWnd& m_owner;
};

LQuorvinFileExplorerParentWnd::LQuorvinFileExplorerParentWnd(wxWindow* parent, wxWindowID id,
                                                             LAppSettingsData& settings,
                                                             LExplorerParentHost& host)
    : wxPanel(parent, id), m_settings(settings), m_host(host) {
    // Each history or navigation button is an art-provider icon with a tooltip.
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
    m_browse = iconButton(wxID_ANY, wxART_FOLDER_OPEN, "Browse for folder");
    m_up = iconButton(kUpId, wxART_GO_DIR_UP, "Folder up");
    m_findBox = new wxTextCtrl(this, kFindBoxId, wxEmptyString, wxDefaultPosition, wxSize(160, -1),
                               wxTE_PROCESS_ENTER);
    m_findBox->SetMaxLength(300);
    m_findBox->SetHint("Use * and ? as wildcards");
    m_lookIn = new wxChoice(this, kLookInId);
    // m_lookInKeys runs parallel to the choice: the item at index i has the key at index i, which
    // Find looks up by the current selection.
    for (const LLookInEntry& entry : GetLookInEntries()) {
        m_lookIn->Append(ToWxText(entry.text));
        m_lookInKeys.push_back(entry.key);
    }
    m_lookIn->SetSelection(0);
    m_find = new wxButton(this, kFindId, "Find");
    m_clearFind = new wxButton(this, kClearFindId, "Clear find");
    m_recurse = new wxCheckBox(this, kRecurseId, "Search in subfolders");
    m_recurse->SetToolTip("Display content of folder and subfolders as flat list");
    m_stopListing = new wxButton(this, wxID_ANY, "Stop listing");
    m_stopListing->SetToolTip("Stop the listing and show the entries found so far");
    // UpdateButtonStates enables this button only while a listing runs.
    m_stopListing->Disable();
    m_list = new LQuorvinFileExplorerList(this, kListId);
    // The list takes ownership of the callbacks, which refer back to this page.
    m_list->SetCallbacks(std::make_unique<ListCallbacks>(*this));
    // Its columns may be wider than the page: it scrolls, it does not widen the rows above.
    m_list->SetMinSize(wxSize(100, 60));

    // The path box takes the whole first row, the find row and "Search in subfolders" sit under
    // it, so that a narrow page still shows a usable path box.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_back, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
    row->Add(m_forward, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row->Add(m_pathBox, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
    row->Add(m_browse, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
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
    auto* recurseRow = new wxBoxSizer(wxHORIZONTAL);
    recurseRow->Add(m_recurse, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    recurseRow->Add(m_stopListing, 0, wxALIGN_CENTER_VERTICAL);
    column->Add(recurseRow, 0, wxLEFT | wxRIGHT | wxTOP, 4);
    column->Add(m_list, 1, wxEXPAND | wxTOP, 4);
    // Many tools wrap to further rows rather than leave the page.
    m_toolRow = new wxWrapSizer(wxHORIZONTAL);
    column->Add(m_toolRow, 0, wxEXPAND | wxLEFT | wxTOP | wxBOTTOM, kToolButtonGap);
    SetSizer(column);
    // Applies the stored column widths and order to the fresh list, before anything is listed.
    RestoreColumns();
    // A page smaller than the rows need (while the main window is first laid out) clips them
    // instead of squeezing the controls below the size the toolkit can draw.
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) {
        const wxSize client = GetClientSize();
        const wxSize needed = GetSizer()->GetMinSize();
        GetSizer()->SetDimension(wxPoint(0, 0),
                                 wxSize(std::max(client.x, needed.x), std::max(client.y, needed.y)));
    });

    // The popup gets the path box's font, and this page as its callback, which receives
    // OnSuggestionChosen.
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
    m_browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BrowseForFolder(); });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Find(); }, kFindId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { ClearFind(); }, kClearFindId);
    m_findBox->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { Find(); });
    m_recurse->Bind(wxEVT_CHECKBOX, &LQuorvinFileExplorerParentWnd::OnRecurse, this);
    // Disabled at once, so a second press cannot ask again while the host stops the listing.
    m_stopListing->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_host.StopExplorerListing();
        m_stopListing->Disable();
    });
    // Enter commits the highlighted suggestion, or else navigates to the typed text and records
    // the visit in the history.
    m_pathBox->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
        if (m_suggestions->IsShown() && HasSelectedRow(m_suggestions->Model()))
            m_suggestions->CommitSelection();
        else
            NavigateTo(std::nullopt, true);
    });
    m_pathBox->Bind(wxEVT_TEXT, &LQuorvinFileExplorerParentWnd::OnPathText, this);
    m_pathBox->Bind(wxEVT_KEY_DOWN, &LQuorvinFileExplorerParentWnd::OnPathKeyDown, this);
    m_pathBox->Bind(wxEVT_KILL_FOCUS, &LQuorvinFileExplorerParentWnd::OnPathKillFocus, this);
    m_pathBox->Bind(wxEVT_SET_FOCUS, &LQuorvinFileExplorerParentWnd::OnPathSetFocus, this);
    Bind(wxEVT_CHAR_HOOK, &LQuorvinFileExplorerParentWnd::OnCharHook, this);
    // The bound id range is wider than the buttons that have a command; OnToolButton skips every
    // id it does not serve.
    Bind(wxEVT_BUTTON, &LQuorvinFileExplorerParentWnd::OnToolButton, this, kFirstToolButton,
         kFirstToolButton + 1000);

    // One tip per column, so each keeps its own shown state; OnListMotion hides the other one
    // before it shows a tip.
    m_validityTip = new CXInfoTip(this);
    m_signatureTip = new CXInfoTip(this);
    wxWindow* rows = m_list->GetRowsWindow();
    rows->Bind(wxEVT_MOTION, &LQuorvinFileExplorerParentWnd::OnListMotion, this);
    // Resetting the tip cell lets a return to the same cell show its tip again.
    rows->Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& event) {
        event.Skip();
        m_tipRow = m_tipColumn = -1;
        // The tip itself hides once the mouse has moved away; a tip still waiting to show goes.
        if (!m_validityTip->IsShown())
            m_validityTip->HideTip();
        if (!m_signatureTip->IsShown())
            m_signatureTip->HideTip();
    });
    // Skipped, so the list's own handling still runs; the handler gets the row and whether it is
    // now selected.
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& event) {
        event.Skip();
        if (m_handler)
            m_handler->OnListSelectionChanged(event.GetIndex(), true);
    });
    m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent& event) {
        event.Skip();
        if (m_handler)
            m_handler->OnListSelectionChanged(event.GetIndex(), false);
    });
    // Sets Back, Forward, Find and Stop to the current history and listing state.
    UpdateButtonStates();
}

// Saves the columns while the list still exists, then cuts the handler and the suggestion callback
// so that later events do not reach this page.
LQuorvinFileExplorerParentWnd::~LQuorvinFileExplorerParentWnd() {
    SaveColumns();
    m_handler = nullptr;
    if (m_suggestions)
        m_suggestions->SetCallback(nullptr);
}

void LQuorvinFileExplorerParentWnd::SetFocus() {
    if (m_list)
        m_list->SetFocus();
    else
        wxPanel::SetFocus();
}

// Widths are stored by column number; the order is stored only when it covers every column.
void LQuorvinFileExplorerParentWnd::SaveColumns() {
    if (!m_list)
        return;
    const int count = m_list->GetColumnCount();
    std::vector<std::int32_t> widths;
    for (int column = 0; column < count; ++column)
        widths.push_back(m_list->GetColumnWidth(column));
    m_settings.m_ExplorerColumnWidths = std::move(widths);
    const wxArrayInt order = m_list->GetColumnsOrder();
    if (static_cast<int>(order.size()) == count)
        m_settings.m_ExplorerColumnArray.assign(order.begin(), order.end());
}

// SetFont widens the columns to the font, which would override the user's widths, so the stored
// widths and order are applied again afterwards.
void LQuorvinFileExplorerParentWnd::SetListFont(const wxFont& font) {
    m_list->SetFont(font);
    RestoreColumns();
}

// Widths apply only when their count equals the column count, and each one only when positive. The
// order must be a permutation: with 3 columns, [2,0,1] is applied, while [0,0,2] stops at the
// second 0 and leaves the order unchanged.
void LQuorvinFileExplorerParentWnd::RestoreColumns() {
    const int count = m_list->GetColumnCount();
    // Values stored for another set of columns are left alone.
    const auto& widths = m_settings.m_ExplorerColumnWidths;
    if (static_cast<int>(widths.size()) == count)
        for (int column = 0; column < count; ++column)
            if (widths[static_cast<std::size_t>(column)] > 0)
                m_list->SetColumnWidth(column, widths[static_cast<std::size_t>(column)]);
    const auto& order = m_settings.m_ExplorerColumnArray;
    if (static_cast<int>(order.size()) != count)
        return;
    std::vector<bool> seen(static_cast<std::size_t>(count), false);
    wxArrayInt orders;
    for (const std::int32_t column : order) {
        if (column < 0 || column >= count || seen[static_cast<std::size_t>(column)])
            return; // not a permutation of the columns
        seen[static_cast<std::size_t>(column)] = true;
        orders.push_back(column);
    }
    m_list->SetColumnsOrder(orders);
}

// Buttons get consecutive ids from kFirstToolButton, so id minus kFirstToolButton is the button's
// index in m_toolButtons; OnToolButton and GetControl rely on this.
void LQuorvinFileExplorerParentWnd::CreateToolButtons(const CToolsCollection& tools) {
    RemoveToolButtons();
    int id = kFirstToolButton;
    for (const std::size_t index : GetToolButtonIndexes(tools)) {
        const CTool& tool = tools.m_list[index];
        const wxBitmap icon = LoadIconFromFile(ToWxText(tool.m_IconFile), tool.m_IconIndex, 16);
        auto* button = new CButtonWithTT(this, id, icon, ToWxText(tool.m_Title), wxDefaultPosition,
                                         wxDefaultSize, wxBU_EXACTFIT);
        // Only the first buttons have a command; the others stay visible but cannot be pressed.
        button->Enable(id <= kLastToolButton);
        m_toolRow->Add(button, 0, wxRIGHT, kToolButtonGap);
        m_toolButtons.emplace_back(button, tool);
        ++id;
    }
    Layout();
}

void LQuorvinFileExplorerParentWnd::RemoveToolButtons() {
    // Detaching before Destroy keeps the wrap sizer from holding an item for a window that is
    // gone.
    for (auto& [button, tool] : m_toolButtons) {
        m_toolRow->Detach(button);
        button->Destroy();
    }
    m_toolButtons.clear();
    Layout();
}

void LQuorvinFileExplorerParentWnd::OnToolButton(wxCommandEvent& event) {
    const int id = event.GetId();
    // Button ids without a command, and ids that are not tool buttons, pass on to other handlers.
    if (id < kFirstToolButton || id > kLastToolButton) {
        event.Skip();
        return;
    }
    const auto index = static_cast<std::size_t>(id - kFirstToolButton);
    // The sender must be the very button at that index, not some other window that shares the id.
    if (index >= m_toolButtons.size() || event.GetEventObject() != m_toolButtons[index].first) {
        event.Skip();
        return;
    }
    // A copy: running may rebuild the buttons.
    const CTool tool = m_toolButtons[index].second;
    if (m_handler)
        m_handler->RunToolOfButton(tool);
}

void LQuorvinFileExplorerParentWnd::OnListMotion(wxMouseEvent& event) {
    event.Skip();
    int flags = 0;
    const long row = m_list->HitTest(event.GetPosition(), flags);
    const long column = ColumnAt(*m_list, event.GetPosition().x);
    // Off any row or column, the tip cell is forgotten, so re-entering a cell counts as new.
    if (row < 0 || column < 0 || !(flags & wxLIST_HITTEST_ONITEM)) {
        m_tipRow = m_tipColumn = -1;
        return;
    }
    const bool sameCell = row == m_tipRow && column == m_tipColumn;
    m_tipRow = row;
    m_tipColumn = column;
    CXInfoTip* tip = column == kValidColumn       ? m_validityTip
                     : column == kSignatureColumn ? m_signatureTip
                                                  : nullptr;
    // Only the Valid and Signature columns have tips. A tip already shown for the same cell is
    // left alone, so it is not shown again on every mouse move.
    if (!tip || (sameCell && tip->IsShown()))
        return; // a shown tip goes by itself when the mouse moves on
    const WSFileRecord* record = m_list->GetRowRecord(row);
    std::u16string text;
    if (record && column == kValidColumn && record->GetValidateResults())
        text = ValidityTipText(*record->GetValidateResults());
    else if (record && column == kSignatureColumn && record->GetSignResults())
        text = SignatureTipText(*record->GetSignResults());
    // A record without results, or results whose text is empty, shows no tip.
    if (text.empty())
        return;
    (tip == m_validityTip ? m_signatureTip : m_validityTip)->HideTip();
    // ShowTip takes screen coordinates, so the mouse position is converted from the rows window.
    const wxPoint at = m_list->GetRowsWindow()->ClientToScreen(event.GetPosition());
    tip->ShowTip(ToWxText(text), &at);
}

void LQuorvinFileExplorerParentWnd::HideTips() {
    m_validityTip->HideTip();
    m_signatureTip->HideTip();
}

// Runs before the focused control sees the key. Tab without Ctrl or Alt cycles the page's own
// focus order; when MoveFocus declines, the key is skipped on to the toolkit. Every branch that
// acts returns without skipping, so the key goes no further.
void LQuorvinFileExplorerParentWnd::OnCharHook(wxKeyEvent& event) {
    wxWindow* focus = FindFocus();
    const int key = event.GetKeyCode();
    const bool plain = !event.HasAnyModifiers();
    if (key == WXK_TAB && !event.ControlDown() && !event.AltDown()) {
        if (MoveFocus(!event.ShiftDown()))
            return;
    } else if (plain && (key == WXK_LEFT || key == WXK_RIGHT) && (focus == m_back || focus == m_forward)) {
        if (key == WXK_LEFT)
            GoBack();
        else
            GoForward();
        return;
    } else if (plain && (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) &&
               (focus == m_find || focus == m_clearFind)) {
        if (focus == m_find)
            Find();
        else
            ClearFind();
        return;
    } else if (plain && key == WXK_ESCAPE && (focus == m_pathBox || focus == m_findBox)) {
        // Swallowed: it would reach the main window otherwise.
        HideSuggestions();
        return;
    }
    event.Skip();
}

// Returns false when the focus is not on one of the listed controls, or when no other usable
// control exists; the toolkit then handles Tab itself. Backward steps add count-1 modulo count:
// with 11 controls, going backward from 0 gives 10, which is the list.
bool LQuorvinFileExplorerParentWnd::MoveFocus(bool forward) {
    // Back, forward, the path box, folder up, the find row, "Search in subfolders", the list; the
    // list leads back to the path box.
    wxWindow* const order[] = {m_back, m_forward,   m_pathBox, m_up,          m_findBox, m_lookIn,
                               m_find, m_clearFind, m_recurse, m_stopListing, m_list};
    constexpr int count = static_cast<int>(std::size(order));
    wxWindow* focus = FindFocus();
    int at = -1;
    // Walks up from the focused window, so a focus inside a child of a listed control, such as the
    // list's rows window, counts as that control. The walk stops at this page.
    for (wxWindow* window = focus; window && at < 0 && window != this; window = window->GetParent())
        for (int i = 0; i < count; ++i)
            if (order[i] == window)
                at = i;
    if (at < 0)
        return false;
    auto usable = [](wxWindow* window) { return window->IsEnabled() && window->IsShownOnScreen(); };
    int next = at;
    if (forward && order[at] == m_list) {
        next = 2;
    } else {
        for (int step = 0; step < count; ++step) {
            next = (next + (forward ? 1 : count - 1)) % count;
            if (usable(order[next]))
                break;
        }
    }
    if (!usable(order[next]) || next == at)
        return false;
    order[next]->SetFocus();
    // Arriving in a box by moving along its neighbours selects what it holds.
    if ((order[next] == m_findBox &&
         ((forward && order[at] == m_up) || (!forward && order[at] == m_lookIn))) ||
        (order[next] == m_pathBox && order[at] == m_list))
        static_cast<wxTextCtrl*>(order[next])->SelectAll();
    return true;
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
        // Tool button ids map to their buttons by index; an id past the last button gives nullptr.
        if (id >= kFirstToolButton && id - kFirstToolButton < static_cast<int>(m_toolButtons.size()))
            return m_toolButtons[static_cast<std::size_t>(id - kFirstToolButton)].first;
        return nullptr;
    }
}

// With no folder given, the path box text is used. A path that is not a folder changes nothing
// except the suggestion filter. record is passed to RecordFolderVisit; history moves pass false.
void LQuorvinFileExplorerParentWnd::NavigateTo(const std::optional<std::u16string>& folder, bool record) {
    const std::u16string typed = FromWx(m_pathBox->GetValue());
    const std::u16string path = folder ? *folder : typed;
    if (path.empty())
        return;
    if (IsFolder(path)) {
        {
            // OnPathText ignores text changes while this flag is set, so writing the path does not
            // open the suggestions.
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
        HideTips();
    }
    // Runs whether or not navigation happened, so the suggestion filter always matches the box's
    // text.
    RefreshSuggestions(FromWx(m_pathBox->GetValue()));
}

void LQuorvinFileExplorerParentWnd::BrowseForFolder() {
    const std::u16string start = FromWx(m_pathBox->GetValue());
    std::optional<std::u16string> chosen;
    // m_chooseFolder, when set, replaces the folder dialog: it gets the start path and returns the
    // choice, or nothing.
    if (m_chooseFolder) {
        chosen = m_chooseFolder(start);
    } else {
        wxDirDialog dialog(this, "Select a folder", ToWxText(start),
                           wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
        if (dialog.ShowModal() == wxID_OK)
            chosen = FromWx(dialog.GetPath());
    }
    // A cancel, or an empty choice, leaves the page as it was.
    if (!chosen || chosen->empty())
        return;
    m_settingPath = true;
    m_pathBox->ChangeValue(ToWxText(*chosen));
    m_settingPath = false;
    NavigateTo(std::nullopt, true);
    // The chosen folder is shown: its text selected, no suggestions.
    m_pathFromBrowse = FindFocus() != m_pathBox;
    m_pathBox->SetFocus();
    m_pathBox->SelectAll();
}

void LQuorvinFileExplorerParentWnd::GoBack() {
    // false: moving through the history must not add the folder to the history again. The buttons
    // are updated even when there is nowhere to go.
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
    // Uses the listed folder, or else the last folder in the settings; with neither, nothing
    // happens.
    std::u16string current = storage ? storage->GetFolderPath() : std::u16string();
    if (current.empty())
        current = m_settings.m_ExplorerLastFolder;
    if (current.empty())
        return;
    const std::u16string parent = ExplorerParentFolder(current);
    // The parent is stored as the last folder before navigating, so the next Up starts from it
    // even if the listing has not yet replaced the storage.
    m_settings.m_ExplorerLastFolder = parent;
    NavigateTo(parent, true);
}

void LQuorvinFileExplorerParentWnd::Find() {
    const WSFileStorage* storage = m_host.GetExplorerStorage();
    // Find needs a non-empty storage and no listing in progress, since it searches the records
    // that are already listed.
    if (!storage || storage->empty() || m_host.IsExplorerListing())
        return;
    wxBusyCursor wait;
    const int selection = m_lookIn->GetSelection();
    // With no Look in item selected, the key falls back to 2.
    const int key = selection >= 0 ? m_lookInKeys[static_cast<std::size_t>(selection)] : 2;
    std::vector<WSFileRecord*> found =
        FindRecords(*storage, m_list->GetModel(), key, FromWx(m_findBox->GetValue()));
    // The found records replace every row and are sorted (append is false); Clear find restores
    // the full list.
    m_list->AddRecordItems(found, *storage, false);
}

void LQuorvinFileExplorerParentWnd::ClearFind() {
    if (m_host.IsExplorerListing() || !m_host.GetExplorerStorage())
        return;
    wxBusyCursor wait;
    // The host fills the list again from its storage, which undoes a find.
    m_host.RefillExplorerList();
}

void LQuorvinFileExplorerParentWnd::UpdateButtonStates() {
    m_back->Enable(CanGoBack(m_settings));
    m_forward->Enable(CanGoForward(m_settings));
    const bool listing = m_host.IsExplorerListing();
    m_find->Enable(!listing);
    m_clearFind->Enable(!listing);
    m_stopListing->Enable(listing);
}

void LQuorvinFileExplorerParentWnd::SetFolderSuggestions(const std::vector<std::u16string>& folders) {
    for (const std::u16string& folder : folders)
        m_suggestions->AddFolderEntry(folder, true);
}

void LQuorvinFileExplorerParentWnd::AddFolderSuggestions(const WSFileStorage& storage) {
    // Suggestions are not collected in recursive mode, and the parent entry is never offered.
    if (m_recurse->GetValue() || storage.empty())
        return;
    for (const auto& record : storage)
        if (record->IsFolder() && !IsParentEntry(*record))
            m_suggestions->AddFolderEntry(record->GetPath(), true);
    RefreshSuggestions(storage.GetFolderPath());
}

// Hides the popup when the filter leaves no rows. The popup is at least 300 pixels wide, or as
// wide as the path box, and sits 2 pixels under it in screen coordinates. Clearing the selection
// means a plain Enter still goes to the typed text.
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

// Hiding first and showing again only if the popup was shown lets the filter change without
// opening a popup that was closed.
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
    // Skips the changes that this page writes itself.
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

// Escape, Down and Up return without Skip, which swallows them; every other key is skipped on to
// the box.
void LQuorvinFileExplorerParentWnd::OnPathKeyDown(wxKeyEvent& event) {
    const bool shown = m_suggestions->IsShown();
    switch (event.GetKeyCode()) {
    case WXK_ESCAPE:
        if (shown)
            HideSuggestions();
        return; // swallowed
    case WXK_DOWN:
        // Hidden suggestions come back (swallowed: the toolkit would move the focus on).
        if (shown)
            m_suggestions->SelectNext();
        else
            ShowSuggestions();
        return;
    case WXK_UP:
        if (shown)
            m_suggestions->SelectPrevious();
        else
            ShowSuggestions();
        return;
    default:
        break;
    }
    // Any other key brings hidden suggestions back.
    const int key = event.GetKeyCode();
    // Enter, Tab and modifier keys do not reopen the popup; Enter has its own handler, and Tab
    // moves the focus.
    if (!shown && key != WXK_RETURN && key != WXK_NUMPAD_ENTER && key != WXK_TAB && key != WXK_SHIFT &&
        key != WXK_CONTROL && key != WXK_ALT && key != WXK_RAW_CONTROL && key != WXK_WINDOWS_LEFT &&
        key != WXK_WINDOWS_RIGHT)
        ShowSuggestions();
    event.Skip();
}

void LQuorvinFileExplorerParentWnd::OnPathKillFocus(wxFocusEvent& event) {
    event.Skip();
    // A focus moving into the popup keeps it open, so a click on a suggestion can land.
    if (event.GetWindow() != m_suggestions)
        HideSuggestions();
}

void LQuorvinFileExplorerParentWnd::OnPathSetFocus(wxFocusEvent& event) {
    event.Skip();
    // The flag is read and cleared at once, so it applies only to the focus change that follows a
    // browse.
    const bool browsed = m_pathFromBrowse;
    m_pathFromBrowse = false;
    // After the toolkit's own focus handling; the focus may have moved on meanwhile.
    CallAfter([this, browsed] {
        if (FindFocus() != m_pathBox)
            return;
        if (browsed)
            m_pathBox->SelectAll();
        else if (!m_pathBox->IsEmpty())
            ShowSuggestions();
    });
}

void LQuorvinFileExplorerParentWnd::OnRecurse(wxCommandEvent&) {
    NavigateTo(std::nullopt, false);
}

void LQuorvinFileExplorerParentWnd::OnListDoubleClick() {
    std::vector<LExplorerItem> selected = m_list->GetSelectedItems();
    // Only a single selected folder is navigated to; anything else goes to the host, which opens
    // the selection.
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
    // A right-click on a row that is not selected selects only that row and focuses it. A
    // right-click on a selected row keeps a multiple selection, so the menu acts on all of it.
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
    // The menu event is sent to the list's own handler at the click's screen point, as if the list
    // had raised it.
    wxContextMenuEvent event(wxEVT_CONTEXT_MENU, m_list->GetId(), m_list->ClientToScreen(point));
    event.SetEventObject(m_list);
    m_list->GetEventHandler()->ProcessEvent(event);
}
