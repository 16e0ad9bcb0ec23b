/*
 * Shows validation results in a report window that fills a white panel, and offers a two-entry
 * popup menu to copy or clear them. ShowResults empties the pane, builds the pane's own trimmed
 * copy through MakeReportDisplay, keeps it in m_shown and lists its pointer in m_results, the list
 * the report window was given and the one HasResults tests. Right clicks in the report control and
 * context-menu events both reach ShowMenu, which builds the menu with CreateMenu and passes the
 * chosen id to RunMenuCommand. Ids the pane does not handle go on to the parent interface.
 */
#include "editor/ui/LQuorvinResultsPane.h"

#include <wx/menu.h>
#include <wx/sizer.h>

#include "editor/core/LReportDisplay.h"
#include "editor/ui/LReportCtrl.h"
#include "editor/ui/ReportClipboard.h"
#include "engine/results/LValidateResults.h"

namespace {
constexpr int kReportWindowId = 218;
}

LQuorvinResultsPane::LQuorvinResultsPane(wxWindow* parent, wxWindowID id) : wxPanel(parent, id) {
    SetBackgroundColour(*wxWHITE);
    // The report window gets the address of m_results, the list that ShowResults fills and
    // DeleteResults empties.
    m_report = new LReportCtrlValidatorWnd(this, kReportWindowId, &m_results, nullptr, false);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_report, 1, wxEXPAND);
    SetSizer(sizer);
    // Right clicks in either list (and the menu key) open the pane's menu.
    Bind(EVT_REPORT_ITEM_RCLICK, [this](LReportEvent& event) {
        // The event's point is in the list window's client coordinates, so it goes to screen
        // coordinates and back to this pane's, where the popup opens; with no window as the source
        // the menu opens at the mouse.
        wxWindow* list = wxDynamicCast(event.GetEventObject(), wxWindow);
        ShowMenu(list ? ScreenToClient(list->ClientToScreen(event.GetPoint())) : wxDefaultPosition);
    });
    Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) {
        // A menu-key event carries wxDefaultPosition, which is passed on unconverted so the popup
        // still opens at the default place.
        const wxPoint at = event.GetPosition();
        ShowMenu(at == wxDefaultPosition ? wxDefaultPosition : ScreenToClient(at));
    });
}

LQuorvinResultsPane::~LQuorvinResultsPane() {
    // The report window is cleared before m_shown, which its rows come from, is freed.
    m_report->Clear();
    DeleteResults();
}

void LQuorvinResultsPane::DeleteResults() {
    // m_results holds m_shown's raw pointer, so both are emptied together; the report window is
    // not cleared here, which is why callers clear it first.
    m_results.clear();
    m_shown.reset();
}

void LQuorvinResultsPane::ShowResults(const LValidateResults* results, bool focusFiles,
                                      LReportCtrlValidatorWndParentInterface* parentInterface) {
    // The interface is stored before the null check, so even an emptied pane notifies its newest
    // owner in ClearResults.
    m_parentInterface = parentInterface;
    m_report->Clear();
    DeleteResults();
    m_report->SetParentInterface(parentInterface);
    if (!results)
        return;
    // The display gives the trimmed copy, whose ownership moves into m_shown, and the index where
    // listing stopped.
    LReportDisplay display = MakeReportDisplay(results, m_displayLimit);
    m_shown = std::move(display.m_results);
    m_results.push_back(m_shown.get());
    // The "Stopped displaying..." row stands for messages the pane does not list.
    m_report->SetNoTargetFrom(m_shown.get(), display.m_stopIndex);
    m_report->Refresh(false, focusFiles);
}

bool LQuorvinResultsPane::CopyResultsToClipboard() {
    if (m_results.empty())
        return false;
    std::u16string error;
    // The error text is dropped; only the return value tells of failure.
    return CopyReportToClipboard({m_results.begin(), m_results.end()}, error);
}

void LQuorvinResultsPane::ClearResults() {
    m_report->Clear();
    DeleteResults();
    // The owner hears of clearing only here, not from ShowResults or DeleteResults.
    if (m_parentInterface)
        m_parentInterface->OnResultsCleared();
}

std::unique_ptr<wxMenu> LQuorvinResultsPane::CreateMenu() const {
    auto menu = std::make_unique<wxMenu>();
    menu->Append(kCopyResultsCommand, "Copy results to clipboard");
    menu->Append(kClearResultsCommand, "Clear results");
    menu->Enable(kCopyResultsCommand, HasResults());
    menu->Enable(kClearResultsCommand, HasResults());
    return menu;
}

void LQuorvinResultsPane::RunMenuCommand(int id) {
    if (id == kCopyResultsCommand)
        CopyResultsToClipboard();
    else if (id == kClearResultsCommand)
        ClearResults();
    else if (id != wxID_NONE && m_parentInterface)
        m_parentInterface->OnPaneCommand(id);
}

void LQuorvinResultsPane::ShowMenu(const wxPoint& position) {
    // The menu is owned here and freed when ShowMenu returns, after the chosen command has run.
    std::unique_ptr<wxMenu> menu = CreateMenu();
    // The command runs after the menu has closed.
    const int chosen = GetPopupMenuSelectionFromUser(*menu, position);
    RunMenuCommand(chosen);
}
