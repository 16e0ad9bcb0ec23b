/*
 * Runs the Large File Viewer page and serves as LLargeFileViewerHost for the page's window and for
 * documents' large-file views. Attach registers the page's commands, the LargeFile view factory,
 * the edit receiver, the page search and the index-job notifications; the destructor's
 * Attach(nullptr) undoes them. The page's window is made lazily by GetWindow. A file's results
 * wait in m_pendingResults until OnFileOpened moves them to m_results, which the result rows index
 * into. Searches nest through m_searchRuns: the outermost Begin installs InputFilter and
 * LPumpedWork, PumpSearchRun yields the event loop at most every kPumpIntervalMs, and the last End
 * removes them.
 */
#include "app/ui/LAppLargeFileViewer.h"

#include "app/ui/LPumpedWork.h"

#include <chrono>

#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/evtloop.h>
#include <wx/menu.h>

#include "app/core/AppCommands.h"
#include "app/core/DocumentServices.h"
#include "app/core/EditorViewCommands.h"
#include "app/core/LExplorerRunScope.h"
#include "app/core/LExplorerRuns.h"
#include "app/core/LLargeFileIndexJobs.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/DesktopOpen.h"
#include "app/ui/EditorDocumentServices.h"
#include "app/ui/LAppFileExplorer.h"
#include "app/ui/LAppGlueContext.h"
#include "app/ui/LAppReports.h"
#include "app/ui/LNotificationHub.h"
#include "app/ui/WxText.h"
#include "editor/core/LFindReplace.h"
#include "editor/ui/LQuorvinFindReplacePane.h"
#include "editor/ui/LQuorvinGotoLineDlg.h"
#include "editor/ui/LReportCtrl.h"
#include "engine/results/LValidateResult.h"
#include "engine/results/LValidateResults.h"
#include "engine/util/PathUtils.h"
#include "explorer/core/LargeFileChecks.h"
#include "explorer/core/WSFileRecord.h"
#include "explorer/core/WSFileStorage.h"
#include "explorer/ui/LLineSelector.h"
#include "explorer/ui/LQuorvinFileExplorerList.h"
#include "explorer/ui/LQuorvinLargeFileView.h"
#include "platform/UiHooks.h"

namespace {

constexpr char16_t kPageLabel[] = u"Large File Viewer";
// Minimum gap between yields in PumpSearchRun; progress calls that come sooner only check for
// Stop.
constexpr std::int64_t kPumpIntervalMs = 20;

// Steady clock, so the pump interval does not jump with changes to the wall clock.
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// True when window is ancestor or any of its parents; a null window gives false. This lets clicks
// on the pane's child controls through the filter.
bool IsInside(wxWindow* window, const wxWindow* ancestor) {
    for (; window; window = window->GetParent())
        if (window == ancestor)
            return true;
    return false;
}

// The page and a document's large-file view search with the pane's three options alike.
LLargeFileFindFlags FlagsOf(const LFindSettings& settings) {
    LLargeFileFindFlags flags;
    flags.matchCase = settings.m_matchCase;
    flags.wholeWord = settings.m_matchWholeWord;
    flags.regularExpression = settings.m_useRegularExpression;
    return flags;
}

} // namespace

// Copy on the page, while its text has the focus.
class LAppLargeFileViewer::EditReceiver : public LEditCommandReceiver {
public:
    explicit EditReceiver(LAppLargeFileViewer& owner) : m_owner(owner) {}
    // Claims every edit command, but only while the viewer page is selected and its text control
    // has the focus.
    bool TakesEditCommand(int) override {
        return m_owner.OnViewerPage() && m_owner.m_window &&
               wxWindow::FindFocus() == m_owner.m_window->GetText();
    }
    bool IsEditCommandEnabled(int id) override {
        wxStyledTextCtrl* text = m_owner.m_window ? m_owner.m_window->GetText() : nullptr;
        // Copy is enabled only with a non-empty selection; every other edit command stays
        // disabled.
        return id == cmd::kEditCopy && text && text->GetSelectionStart() != text->GetSelectionEnd();
    }
    void DoEditCommand(int id) override {
        if (id == cmd::kEditCopy && m_owner.m_window)
            m_owner.m_window->GetText()->Copy();
    }

private:
    LAppLargeFileViewer& m_owner;
};

// While a search runs and pumps events, only the find pane (its Stop) and F3 take input: what
// the user does elsewhere is dropped, as a disabled window would. The main window stays
// enabled, since in GTK disabling it would disable the pane docked in it too.
class LAppLargeFileViewer::InputFilter : public wxEventFilter {
public:
    // Registered as a global event filter for exactly as long as the object lives. With a null
    // pane, every filtered input event is dropped.
    explicit InputFilter(wxWindow* pane) : m_pane(pane) { wxEvtHandler::AddFilter(this); }
    ~InputFilter() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_MENU) {
            // Menu ids are converted to the program's command ids before they are compared with
            // the two find-next commands.
            const int id = FromWxId(event.GetId());
            // Taken as handled: a menu's command that a filter ignores still goes on to the
            // window the menu belongs to.
            return id == cmd::kPaneFindNext || id == cmd::kFindNext ? Event_Skip : Event_Processed;
        }
        // Paint, size, timer and other non-input events are not in this list and always pass, so
        // windows keep redrawing during the search.
        const bool input = type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_UP || type == wxEVT_LEFT_DCLICK ||
                           type == wxEVT_RIGHT_DOWN || type == wxEVT_RIGHT_UP || type == wxEVT_MIDDLE_DOWN ||
                           type == wxEVT_MOUSEWHEEL || type == wxEVT_KEY_DOWN || type == wxEVT_KEY_UP ||
                           type == wxEVT_CHAR || type == wxEVT_CHAR_HOOK || type == wxEVT_CONTEXT_MENU ||
                           type == wxEVT_BUTTON || type == wxEVT_CHOICE || type == wxEVT_CHECKBOX ||
                           type == wxEVT_AUINOTEBOOK_PAGE_CHANGING;
        if (!input)
            return Event_Skip;
        // F3 passes wherever the focus is, so find-next keeps working during the search.
        if (type == wxEVT_CHAR_HOOK && static_cast<wxKeyEvent&>(event).GetKeyCode() == WXK_F3)
            return Event_Skip;
        // An event whose object is not a window gives null and is dropped.
        auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
        return IsInside(window, m_pane) ? Event_Skip : Event_Processed;
    }

private:
    wxWindow* m_pane;
};

// The index jobs exist only with a notification hub; without one, StartFileWork returns 0 and the
// other file-work calls return at once.
LAppLargeFileViewer::LAppLargeFileViewer(const LAppGlueContext& context, LViewFactoryRegistry& viewFactories,
                                         LAppReports& reports, LAppFileExplorer& explorer,
                                         LExplorerRunHost& explorerPage, LPageSearchHost& findReplace,
                                         LPageCommandsRegistry& pages)
    : m_catalog(context.catalog), m_hub(context.hub), m_jobs(context.jobs), m_viewFactories(viewFactories),
      m_reports(reports), m_explorer(explorer), m_explorerPage(explorerPage), m_findReplace(findReplace),
      m_pages(pages), m_editReceiver(std::make_unique<EditReceiver>(*this)) {
    if (m_hub)
        m_indexJobs = std::make_unique<LLargeFileIndexJobs>(m_jobs, m_hub->GetNotifyCallback());
}

// Detaching here unregisters every callback that captures this before the object goes.
LAppLargeFileViewer::~LAppLargeFileViewer() {
    Attach(nullptr);
}

void LAppLargeFileViewer::Attach(CMainFrame* frame) {
    if (!frame) {
        // The unregistering is done only if a frame was attached; the resets below run either way.
        if (m_frame) {
            m_frame->SetWindowMaker(LMainTabPage::LargeFileViewer, nullptr);
            m_pages.Unregister(LMainTabPage::LargeFileViewer, this);
            m_viewFactories.SetViewFactory(LViewKind::LargeFile, nullptr);
            m_findReplace.SetPageSearch(LMainTabPage::LargeFileViewer, nullptr);
            m_frame->SetEditReceiver(LEditTarget::LargeFileViewer, nullptr);
            // The page's file is closed while its window still exists.
            if (m_window)
                m_window->CloseFile(false);
            if (m_hub) {
                m_hub->Unregister(notify::kLargeFileIndexProgress);
                m_hub->Unregister(notify::kLargeFileIndexEnded);
            }
        }
        // A search still running loses its filter and pump here without EndSearchRun.
        m_inputFilter.reset();
        m_pumpedWork.reset();
        m_frame = nullptr;
        m_window = nullptr; // goes with the window
        return;
    }
    m_frame = frame;
    // The hub's two notifications pass their job ids to the index jobs, which route progress and
    // completion to work started through StartFileWork.
    if (m_hub && m_indexJobs) {
        m_hub->Register(notify::kLargeFileIndexProgress,
                        [this](const LNotifyEvent& event) { m_indexJobs->HandleProgress(event.GetJobId()); });
        m_hub->Register(notify::kLargeFileIndexEnded,
                        [this](const LNotifyEvent& event) { m_indexJobs->HandleEnded(event.GetJobId()); });
    }
    m_pages.Register(LMainTabPage::LargeFileViewer, this);
    m_viewFactories.SetViewFactory(LViewKind::LargeFile, this);
    frame->SetEditReceiver(LEditTarget::LargeFileViewer, m_editReceiver.get());
    // The find pane's search on this page goes to FindOnPage, from the caret when the request says
    // so.
    m_findReplace.SetPageSearch(LMainTabPage::LargeFileViewer,
                                [this](const LFindSettings& settings, const LFindRequest& request) {
                                    FindOnPage(settings, request.fromCaret);
                                });
    frame->BindCommand(cmd::kOpenInLargeFileViewerDialog, &LAppLargeFileViewer::OnOpenFromDialog, this);
    frame->BindCommand(cmd::kOpenInLargeFileViewer, &LAppLargeFileViewer::OnOpenFromExplorer, this);
    // Go to line of the page; the Editor page's stays with the view commands (bound before, so
    // called after this one).
    frame->Bind(wxEVT_MENU, &LAppLargeFileViewer::OnGoToLine, this, ToWxId(cmd::kGoToLine));
    // OnClose keeps the main window open while a search runs.
    frame->Bind(wxEVT_CLOSE_WINDOW, &LAppLargeFileViewer::OnClose, this);
    // The page's window is not drawn at the start: it comes after the main window's first paint,
    // or sooner when the page shows.
    frame->SetWindowMaker(LMainTabPage::LargeFileViewer, [this] { GetWindow(); });
}

// Makes the window once, as a child of the main tabs, and installs it as the page's window; gives
// null while no frame is attached.
LQuorvinLineBasedParentWnd* LAppLargeFileViewer::GetWindow() {
    if (!m_window && m_frame) {
        m_window = new LQuorvinLineBasedParentWnd(m_frame->GetMainTabs(),
                                                  LQuorvinLineBasedParentWnd::kWindowId, this, false);
        m_frame->SetPageWindow(LMainTabPage::LargeFileViewer, m_window);
    }
    return m_window;
}

bool LAppLargeFileViewer::OnViewerPage() const {
    return m_frame && m_frame->GetSelectedPage() == LMainTabPage::LargeFileViewer;
}

bool LAppLargeFileViewer::OpenInLargeFileViewer(const std::u16string& path, const LValidateResults* results) {
    // Refused for an empty path, during a search, or without a window; the result is OpenFile's.
    if (path.empty() || m_searchRuns > 0 || !GetWindow())
        return false;
    // The given results are copied and held until the window reports the open through
    // OnFileOpened.
    m_pendingResults = results ? results->Clone(-1) : nullptr;
    return m_window->OpenFile(path);
}

void LAppLargeFileViewer::OnFileOpened(LQuorvinLineBasedParentWnd& window, bool ok) {
    // Reports from any window other than the page's are ignored.
    if (&window != m_window || !m_frame)
        return;
    // Pending results become current only on success; a failed open clears both, so no old results
    // remain for the new file.
    m_results = ok ? std::move(m_pendingResults) : nullptr;
    m_pendingResults.reset();
    std::u16string folder;
    // SplitPath gives the file name and fills folder: opening data.json titles the tab "Large File
    // Viewer - data.json", while a failed open shows the bare label.
    const std::u16string name = ok ? SplitPath(window.GetFilePath(), folder) : std::u16string();
    if (wxAuiNotebook* tabs = m_frame->GetMainTabs())
        tabs->SetPageText(
            static_cast<size_t>(LMainTabPage::LargeFileViewer),
            ToWx(name.empty() ? std::u16string(kPageLabel) : kPageLabel + std::u16string(u" - ") + name));
    // The caret field: the place in the file now shown, or nothing when none is.
    m_frame->SetPositionStatus(LMainTabPage::LargeFileViewer, ok ? ToWx(window.GetStatusText()) : wxString());
    // A file that opened brings the page forward and gives the gutter the keyboard.
    if (ok) {
        m_frame->SelectPage(LMainTabPage::LargeFileViewer);
        window.GetGutter()->SetFocus();
    }
    // The reports are updated only while the page is selected, which is always the case after a
    // successful open.
    if (OnViewerPage())
        m_reports.ShowPageResults(GetShownResults());
}

void LAppLargeFileViewer::OnOpenFromDialog(wxCommandEvent&) {
    qv::FileDialogRequest request;
    request.title = u"Open file in Large File Viewer";
    request.filterNames = {u"All files (*.*)"};
    request.filterPatterns = {u"*"};
    request.fileMustExist = true;
    std::u16string path;
    // A cancelled dialog or an empty path does nothing.
    if (!qv::GetUiHooks().ShowOpenFileDialog(request, path) || path.empty())
        return;
    const WSFileStorage* storage = m_explorer.GetStorage();
    // Results the explorer's storage already holds for this path go with the file.
    const WSFileRecord* record = storage ? storage->FindRecord(path) : nullptr;
    OpenInLargeFileViewer(path, record ? record->GetValidateResults() : nullptr);
}

void LAppLargeFileViewer::OnOpenFromExplorer(wxCommandEvent&) {
    LQuorvinFileExplorerList* list = m_explorer.GetList();
    if (!list)
        return;
    const std::vector<LExplorerItem> rows = list->GetSelectedItems();
    // Only the first selected row is opened, and only when it is a file record.
    if (rows.empty() || !rows[0].m_record || !rows[0].m_record->IsFile())
        return;
    // A copy: the list may change while the file is indexed.
    const std::u16string path = rows[0].m_record->GetPath();
    OpenInLargeFileViewer(path, rows[0].m_record->GetValidateResults());
}

void LAppLargeFileViewer::OnGoToLine(wxCommandEvent& event) {
    // On any other page the event is skipped, so the next bound handler takes it.
    if (!OnViewerPage() || !m_window) {
        event.Skip();
        return;
    }
    // Without a file, the command is consumed and does nothing.
    if (!m_window->HasFile())
        return;
    LQuorvinGotoLineDlg dialog(m_frame);
    if (dialog.ShowModal() != wxID_OK)
        return;
    std::u16string message;
    // The dialog's line is 1-based and the window's is 0-based: 10 goes to 9, and both 1 and 0 go
    // to 0. A message is shown only when the jump fails and gives one.
    if (!m_window->GoToLine(static_cast<std::uint64_t>(dialog.m_line > 0 ? dialog.m_line - 1 : 0), 0, 0,
                            message) &&
        !message.empty())
        qv::GetUiHooks().ShowMessage(message, u"", qv::MessageKind::Information);
    // The text gets the focus whether or not the jump succeeded.
    m_window->GetText()->SetFocus();
}

void LAppLargeFileViewer::OnClose(wxCloseEvent& event) {
    // Only a close that can be vetoed is refused during a search; a forced close goes ahead.
    if (m_searchRuns > 0 && event.CanVeto()) {
        event.Veto();
        return;
    }
    event.Skip();
}

void LAppLargeFileViewer::FindOnPage(const LFindSettings& settings, bool fromCaret) {
    // The search runs only when the page's window has a file open.
    if (!m_window || !m_window->HasFile())
        return;
    m_window->FindText(settings.m_findText, FlagsOf(settings), fromCaret);
}

// The window's own find-next uses the pane's current settings and searches from the caret. It does
// nothing without a pane, during a search, or with empty find text.
void LAppLargeFileViewer::FindNext(LQuorvinLineBasedParentWnd& window) {
    LQuorvinFindReplacePane* pane = m_findReplace.GetPane();
    if (!pane || m_searchRuns > 0)
        return;
    LFindSettings settings;
    pane->GetFindSettings(settings);
    if (settings.m_findText.empty())
        return;
    window.FindText(settings.m_findText, FlagsOf(settings), true);
}

// ---- the page's commands

void LAppLargeFileViewer::RunCheck(LCheckKind kind) {
    // Without a file, for the JSON Schema kind, or during a search, no check runs and the page
    // just shows its current results again.
    if (!m_window || !m_window->HasFile() || kind == LCheckKind::JSONSchema || m_searchRuns > 0) {
        m_reports.ShowPageResults(GetShownResults());
        return;
    }
    LLargeFileCheckOptions options;
    options.catalog = m_catalog;
    // The check collects at most 100 results.
    options.resultLimit = 100;
    // Any kind other than Validate and WellFormed runs the JSON syntax check.
    const LLargeFileCheck check = kind == LCheckKind::Validate     ? LLargeFileCheck::Validate
                                  : kind == LCheckKind::WellFormed ? LLargeFileCheck::WellFormed
                                                                   : LLargeFileCheck::JSONSyntax;
    const std::u16string path = m_window->GetFilePath();
    std::unique_ptr<LValidateResults> results;
    // The JSON syntax check gets an empty status message.
    SetStatusMessage(check == LLargeFileCheck::Validate     ? u"Validating: " + path
                     : check == LLargeFileCheck::WellFormed ? u"Well-formed checking: " + path
                                                            : std::u16string());
    // The work writes into results and hands the stop flag to the check through options; results
    // is read right after RunFileCheck returns.
    RunFileCheck(check, [&](const std::atomic<bool>& stop) {
        options.stop = &stop;
        results = CheckLargeFile(check, path, options);
    });
    SetStatusMessage({});
    // A check that gives no results clears the earlier ones; only Validate results are added to
    // the Reports tab.
    m_results = std::move(results);
    if (m_results && check == LLargeFileCheck::Validate)
        m_reports.AddToReportsTab(m_results);
    m_reports.PageResultsChanged(LResultsForward::Always);
}

void LAppLargeFileViewer::RunFileCheck(LLargeFileCheck check, const CheckWork& work) {
    // Without the window, inside another run (which the disabled window does not allow) or where
    // events cannot be pumped (no loop yet, or one already yielding) the check runs here.
    const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (!m_frame || m_explorerPage.GetRunGuard().IsRunning() || !loop || loop->IsYielding()) {
        LLargeFileViewerHost::RunFileCheck(check, work);
        return;
    }
    // Validate and WellFormed use the File Explorer's running texts; the JSON check has its own.
    const std::u16string text = check == LLargeFileCheck::Validate ? RunningText(LExplorerCheck::Validate)
                                : check == LLargeFileCheck::WellFormed
                                    ? RunningText(LExplorerCheck::WellFormed)
                                    : std::u16string(u"JSON well-formed check in progress...");
    // The check runs under the File Explorer page's run scope, and its pump drives RunPumpedWork.
    LExplorerRunScope run(m_explorerPage);
    RunPumpedWork(run.Pump(), text, work);
}

void LAppLargeFileViewer::FillCommandState(LDocumentCommandState& state) {
    // The flag is set only when the page's window exists and has a file.
    state.largeFileViewerHasFile = m_window && m_window->HasFile();
}

LPageResults LAppLargeFileViewer::GetShownResults() {
    // Without results this gives an empty LPageResults; otherwise this object handles the rows,
    // leading each back through GoToResult.
    if (!m_results)
        return {};
    return {.results = m_results.get(), .rows = this};
}

void LAppLargeFileViewer::Reload() {
    // Reopens the same path and drops the results; refused during a search. The path is copied
    // first, so OpenFile gets its own string rather than the window's.
    if (m_window && !m_window->GetFilePath().empty() && m_searchRuns == 0) {
        const std::u16string path = m_window->GetFilePath();
        m_results.reset();
        m_window->OpenFile(path);
    }
}

void LAppLargeFileViewer::OpenCurrentPath() {
    if (!m_window || m_window->GetFilePath().empty())
        return;
    std::u16string folder;
    // Only the folder part is used; a path with no folder opens nothing.
    SplitPath(m_window->GetFilePath(), folder);
    if (!folder.empty())
        OpenOnDesktop(folder, u"the folder", u"Open current path");
}

void LAppLargeFileViewer::OnMessageSelected(LReportCtrlValidatorWnd* window, bool& allowDefault) {
    // The default handling is kept; only a single selected row leads to its result, while a
    // multi-selection does not.
    allowDefault = true;
    LReportCtrl* list = window ? window->GetMessagesList() : nullptr;
    if (!list)
        return;
    const std::vector<long> selected = list->GetSelectedItems();
    if (selected.size() == 1)
        GoToResult(list->GetItemData(selected.front()));
}

void LAppLargeFileViewer::OnMessageClicked(int, std::intptr_t itemData, bool& allowDefault) {
    // A click replaces the default handling.
    allowDefault = false;
    // The row's item data is its result's index; its position may be shifted by headlines.
    GoToResult(itemData);
}

void LAppLargeFileViewer::OnMessageDoubleClicked(int, std::intptr_t itemData) {
    // Focus goes to the text even when the row leads nowhere.
    GoToResult(itemData);
    if (m_window && m_window->GetText())
        m_window->GetText()->SetFocus();
}

void LAppLargeFileViewer::OnResultsCleared() {
    m_results.reset();
}

void LAppLargeFileViewer::GoToResult(std::intptr_t index) {
    if (!m_results || !m_window || index < 0 || static_cast<std::uint64_t>(index) >= m_results->GetCount())
        return;
    const LValidateResultRef result = m_results->GetResult(static_cast<std::uint32_t>(index));
    if (!result || result->m_line == 0)
        return;
    std::u16string message;
    m_window->GoToLine(result->m_line - 1, result->m_column > 0 ? result->m_column - 1 : 0, -1, message);
}

// ---- the views

std::unique_ptr<LQuorvinView> LAppLargeFileViewer::CreateView(LViewKind kind, LQuorvinDocument& document,
                                                              wxWindow* parent) {
    // Only LargeFile views with a parent window are made; any other kind gives null.
    if (kind != LViewKind::LargeFile || !parent)
        return nullptr;
    return std::make_unique<LQuorvinLargeFileView>(document, parent, this);
}

// ---- the host of the windows

std::uint64_t LAppLargeFileViewer::StartFileWork(const std::u16string& title, std::uint64_t size, Work work,
                                                 WorkProgress progress, WorkEnded ended) {
    // Returns 0 when there are no index jobs.
    if (!m_indexJobs)
        return 0;
    return m_indexJobs->Start(size, std::move(work), std::move(progress), std::move(ended), title);
}

void LAppLargeFileViewer::StopFileWork(std::uint64_t id) {
    if (m_indexJobs)
        m_indexJobs->RequestStop(id);
}

bool LAppLargeFileViewer::CancelFileWork(std::uint64_t id) {
    // Without index jobs, cancelling reports true, as finishing does.
    return !m_indexJobs || m_indexJobs->Cancel(id);
}

bool LAppLargeFileViewer::FinishFileWork(std::uint64_t id, bool bounded) {
    if (!m_indexJobs)
        return true;
    // A bounded finish passes kStopBound.
    return bounded ? m_indexJobs->Finish(id, LLargeFileIndexJobs::kStopBound) : m_indexJobs->Finish(id);
}

void LAppLargeFileViewer::ShowProgress(int percent) {
    if (m_frame)
        m_frame->ShowProgress(percent);
}

void LAppLargeFileViewer::SetStatusMessage(const std::u16string& text) {
    if (m_frame)
        m_frame->SetOwnStatusMessage(this, ToWx(text));
}

void LAppLargeFileViewer::BeginSearchRun() {
    // Only the outermost begin sets anything up, and nested begins just count. Without a frame the
    // count still rises, so EndSearchRun stays balanced.
    if (m_searchRuns++ > 0 || !m_frame)
        return;
    LQuorvinFindReplacePane* pane = m_findReplace.GetPane();
    if (pane)
        pane->BeginRunningSearch();
    // The filter leaves input only to the pane, and the pumped-work object gets a callback that
    // asks the current pane to stop.
    m_inputFilter = std::make_unique<InputFilter>(pane);
    m_pumpedWork = std::make_unique<LPumpedWork>([this] {
        if (LQuorvinFindReplacePane* running = m_findReplace.GetPane())
            running->RequestStop();
    });
    // Resetting the last pump time makes the first PumpSearchRun yield.
    m_lastPump = 0;
    m_frame->ShowProgress(0);
}

bool LAppLargeFileViewer::PumpSearchRun(int percent) {
    if (!m_frame)
        return true;
    const std::int64_t now = NowMs();
    // Yields at most once per interval: a call 5 ms after the last one only checks for Stop.
    // YieldFor lets every pending event through, and the input filter drops the user's input
    // outside the pane.
    if (now - m_lastPump >= kPumpIntervalMs) {
        m_lastPump = now;
        m_frame->ShowProgress(percent);
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->YieldFor(wxEVT_CATEGORY_ALL);
    }
    LQuorvinFindReplacePane* pane = m_findReplace.GetPane();
    // Returns false to end the search once the pane's Stop is requested; with no pane, or no
    // frame, the search goes on.
    return !pane || !pane->IsStopRequested();
}

void LAppLargeFileViewer::EndSearchRun() {
    // Only the last end tears down, removing the filter and pump before the pane leaves its
    // running state.
    if (--m_searchRuns > 0)
        return;
    m_inputFilter.reset();
    m_pumpedWork.reset();
    if (LQuorvinFindReplacePane* pane = m_findReplace.GetPane())
        pane->EndRunningSearch();
    if (m_frame)
        m_frame->ShowProgress(-1);
}

void LAppLargeFileViewer::ShowPositionStatus(LQuorvinLineBasedParentWnd&, const std::u16string& text) {
    // The page's caret field; it shows while the page does (a document's large-file view
    // reports through its document).
    if (m_frame)
        m_frame->SetPositionStatus(LMainTabPage::LargeFileViewer, ToWx(text));
}

void LAppLargeFileViewer::ShowContextMenu(LQuorvinLineBasedParentWnd&, wxWindow* at, const wxPoint& point) {
    if (!at)
        return;
    // The menu is owned here and freed once PopupMenu returns, which happens when the menu closes.
    std::unique_ptr<wxMenu> menu(BuildContextMenu(kEditorContextMenu));
    // Its commands go up from the text to the main window's handlers.
    at->PopupMenu(menu.get(), point);
}
