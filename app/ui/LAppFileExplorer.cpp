/*
 * Drives the File Explorer tab. The window is made only when the frame asks for it. A folder is
 * listed on a background job, and the XML information of the listed files is read on a second job.
 * Changes on disk are merged in by an update job, and the changed files that had results are
 * checked again on a thread job. Each current job is kept as a RunningJob entry (background entry
 * plus job id), and the hub's notifications are matched to it by that id. A stopped job moves to
 * m_retired until its ended notification comes or StopAllJobs waits for it. While a pumped run is
 * under way (m_runGuard), folder changes and recheck results are deferred to its end.
 */
#include "app/ui/LAppFileExplorer.h"

#include <filesystem>
#include <mutex>
#include <unordered_set>
#include <utility>

#include <wx/aui/auibook.h>
#include <wx/font.h>
#include <wx/utils.h>

#include "app/core/DocumentCommands.h"
#include "app/core/DocumentServices.h"
#include "app/core/LBackgroundJobs.h"
#include "app/core/LExplorerBackgroundJob.h"
#include "app/core/LExplorerRuns.h"
#include "app/core/LQuorvinDB.h"
#include "app/core/MainWindowLayout.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/EditorDocumentServices.h"
#include "app/ui/LAppGlueContext.h"
#include "app/ui/LNotificationHub.h"
#include "app/ui/WxText.h"
#include "editor/ui/LQuorvinDocument.h"
#include "engine/catalog/LXMLCatalog.h"
#include "engine/settings/LAppSettingsData.h"
#include "explorer/core/ExplorerNavigation.h"
#include "explorer/core/FolderUpdate.h"
#include "explorer/ui/LFolderWatcher.h"
#include "explorer/ui/LQuorvinFileExplorerList.h"
#include "platform/Folders.h"
#include "platform/Utf.h"

namespace {

constexpr int kExplorerPageId = 255 + 1000;
constexpr int kOpenCommand = cmd::kFileOpenSelected;

// The reader posts its last notification just before its thread ends: once it names no file
// any more, it has read its last one and ends in a moment.
bool ReaderFinished(LXMLInfoReaderJob& job) {
    if (job.HasEnded())
        return true;
    if (!job.GetCurrentPath().empty())
        return false;
    job.WaitForEnd(std::chrono::milliseconds(-1));
    return true;
}

// An empty path is not a folder, and the file system is not asked. The error_code overload keeps a
// missing or unreadable path from throwing, so such a path reads as false.
bool IsFolder(const std::u16string& path) {
    std::error_code error;
    return !path.empty() &&
           std::filesystem::is_directory(std::filesystem::path(qv::Utf16ToUtf8(path)), error);
}

} // namespace

// The subscription to the document events makes a change of the active document, or of its file,
// reset the watched folders through UpdateWatcher.
LAppFileExplorer::LAppFileExplorer(const LAppGlueContext& context, LDocumentEvents& events,
                                   LEditorDocuments& documents, LChangedOnDiskCheck& changedOnDisk)
    : m_settings(context.settings), m_database(context.database), m_catalog(context.catalog),
      m_hub(context.hub), m_jobs(context.jobs), m_smallFont(context.smallFont), m_documents(documents),
      m_changedOnDisk(changedOnDisk), m_subscription(events.Subscribe(*this)) {}

// The handlers are unregistered first because their lambdas capture this. The list's disk-changed
// handler is dropped before the rows are cleared, so nothing calls back into the object while it
// is being destroyed.
LAppFileExplorer::~LAppFileExplorer() {
    RegisterHandlers(false);
    m_watcher.reset();
    StopAllJobs();
    if (m_list) {
        m_list->SetDiskChangedHandler(nullptr);
        m_list->Clear();
    }
}

// The teardown runs only when an attached frame is replaced by null; attaching a frame only sets
// the tab's label and installs the maker. The window itself is made later, in MakeWindow.
void LAppFileExplorer::Attach(CMainFrame* frame) {
    if (m_frame && !frame) {
        m_frame->SetWindowMaker(LMainTabPage::FileExplorer, nullptr);
        // The column widths go with the settings saved at exit.
        if (m_parentWnd)
            m_parentWnd->SaveColumns();
        RegisterHandlers(false);
        if (m_watcher)
            m_watcher->Stop();
        // Stopping the jobs before the rows are cleared keeps notifications from filling a list
        // whose records are going.
        StopAllJobs();
        // The window goes after this; its rows must not outlive the records.
        if (m_list) {
            m_list->SetDiskChangedHandler(nullptr);
            m_list->Clear();
        }
        m_list = nullptr;
        m_parentWnd = nullptr;
    }
    m_frame = frame;
    if (!frame)
        return;
    // The tab names the folder the window will list, as it does once the window is there.
    frame->GetMainTabs()->SetPageText(static_cast<size_t>(LMainTabPage::FileExplorer),
                                      ToWx(ExplorerTabLabel(GetInitialFolder())));
    // The frame calls the maker when the tab needs its window; MakeWindow returns at once if the
    // window already exists.
    frame->SetWindowMaker(LMainTabPage::FileExplorer, [this] { MakeWindow(); });
}

// Does nothing when the window exists already or no frame is attached; GetList and GetParentWnd
// call it, so asking for either makes the window. Without a hub the window is shown but no
// handlers, watcher or listing are set up.
void LAppFileExplorer::MakeWindow() {
    if (m_parentWnd || !m_frame)
        return;
    CMainFrame* frame = m_frame;
    m_parentWnd = new LQuorvinFileExplorerParentWnd(frame->GetMainTabs(), kExplorerPageId, m_settings, *this);
    m_list = m_parentWnd->GetList();
    // The small font the explorer shares with the grid and the find pane.
    if (m_smallFont && m_smallFont->IsOk())
        m_parentWnd->SetListFont(*m_smallFont);
    frame->SetPageWindow(LMainTabPage::FileExplorer, m_parentWnd);
    // Skip lets the window's other destroy handlers run too. The pointer is cleared only for this
    // window's own event, so later calls see that no window is there.
    m_parentWnd->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
        event.Skip();
        if (event.GetEventObject() == m_parentWnd)
            m_parentWnd = nullptr;
    });
    if (m_database) {
        std::vector<LFolderPathEntry> stored;
        // If loading the stored paths fails, no suggestions are set.
        if (m_database->LoadFolderPaths(stored)) {
            std::vector<std::u16string> folders;
            for (LFolderPathEntry& entry : stored)
                folders.push_back(std::move(entry.path));
            m_parentWnd->SetFolderSuggestions(folders);
        }
    }
    m_list->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
        event.Skip();
        if (event.GetEventObject() == m_list)
            m_list = nullptr;
    });
    m_list->SetDiskChangedHandler([this] { OnFolderChanged(); });
    // A window-made handler set earlier fires here; one set after the window exists fires at once
    // in SetWindowMadeHandler.
    if (m_windowMade)
        m_windowMade();
    if (!m_hub)
        return; // nothing to report through: the page stays empty
    RegisterHandlers(true);
    m_watcher = std::make_unique<LFolderWatcher>(m_hub->GetNotifyCallback());
    // GetInitialFolder falls back to the home directory when the saved last folder is no longer a
    // folder.
    m_parentWnd->NavigateTo(GetInitialFolder(), true);
}

LQuorvinFileExplorerList* LAppFileExplorer::GetList() {
    MakeWindow();
    return m_list;
}

LQuorvinFileExplorerParentWnd* LAppFileExplorer::GetParentWnd() {
    MakeWindow();
    return m_parentWnd;
}

void LAppFileExplorer::SetWindowMadeHandler(std::function<void()> handler) {
    m_windowMade = std::move(handler);
    if (m_windowMade && m_parentWnd)
        m_windowMade();
}

// m_recurse stays set for later refreshes: with recursion a change on disk lists the whole tree
// again instead of merging an update.
void LAppFileExplorer::ShowExplorerFolder(const std::u16string& folder, bool recurse) {
    m_recurse = recurse;
    ShowFolder(folder);
}

// Each visited folder is stored in the database, which gives the folder suggestions when the
// window is next made.
void LAppFileExplorer::OnExplorerFolderVisited(const std::u16string& folder) {
    if (m_database)
        m_database->AddFolderPath(folder);
    if (m_frame)
        m_frame->GetMainTabs()->SetPageText(static_cast<size_t>(LMainTabPage::FileExplorer),
                                            ToWx(ExplorerTabLabel(folder)));
}

// Not while a listing runs, since its Done fills the list from new storage. After refilling, a new
// reader takes a snapshot of the refilled rows.
void LAppFileExplorer::RefillExplorerList() {
    if (!m_list || !m_storage || m_listing)
        return;
    m_list->FillFromStorage(*m_storage);
    StartReader();
}

// The open goes through the frame's menu handler, so it takes the same path as the Open command.
void LAppFileExplorer::OpenExplorerSelection() {
    if (!m_frame)
        return;
    wxCommandEvent open(wxEVT_MENU, kOpenCommand);
    open.SetEventObject(m_frame);
    m_frame->GetEventHandler()->ProcessEvent(open);
}

// m_registered keeps a second register or unregister call from repeating the work. Without a hub
// nothing is registered and m_registered stays false.
void LAppFileExplorer::RegisterHandlers(bool on) {
    if (!m_hub || on == m_registered)
        return;
    m_registered = on;
    // Each notification id is paired with the method that handles it. Listing and folder update
    // have separate done and ended ids, so each handler sees only its own job's kind.
    const std::pair<int, void (LAppFileExplorer::*)(const LNotifyEvent&)> handlers[] = {
        {notify::kListingProgress, &LAppFileExplorer::OnListingProgress},
        {notify::kListingDone, &LAppFileExplorer::OnListingDone},
        {notify::kListingEnded, &LAppFileExplorer::OnListingEnded},
        {notify::kXMLInfoRead, &LAppFileExplorer::OnXMLInfoRead},
        {notify::kFolderChanged, &LAppFileExplorer::OnWatcherChanged},
        {notify::kFolderUpdateDone, &LAppFileExplorer::OnFolderUpdateDone},
        {notify::kFolderUpdateEnded, &LAppFileExplorer::OnFolderUpdateEnded},
        {notify::kRecheckDone, &LAppFileExplorer::OnRecheckDone},
    };
    for (const auto& [id, method] : handlers) {
        if (on)
            m_hub->Register(id, [this, method](const LNotifyEvent& event) { (this->*method)(event); });
        else
            m_hub->Unregister(id);
    }
}

std::u16string LAppFileExplorer::GetInitialFolder() const {
    if (IsFolder(m_settings.m_ExplorerLastFolder))
        return m_settings.m_ExplorerLastFolder;
    return qv::Utf8ToUtf16(qv::HomeDirectory());
}

// Every running job is stopped and retired before the new listing starts, so results for the old
// folder cannot land in the new rows. Without a list or hub nothing happens.
void LAppFileExplorer::ShowFolder(const std::u16string& folder) {
    if (!m_list || !m_hub)
        return;
    StopListing();
    StopReader();
    StopFolderUpdate();
    StopRecheck();
    m_list->ClearXMLInfos();
    m_folder = folder;
    m_list->SetFlat(m_recurse);
    Status(u"Clearing current file explorer list...");
    {
        // The busy cursor covers ShowListingStarted, which can take a moment on a long list.
        wxBusyCursor wait;
        m_list->ShowListingStarted();
    }
    Status({});
    LFolderListingOptions options;
    options.m_folder = folder;
    options.m_recurse = m_recurse;
    options.m_includeHidden = m_includeHidden;
    // The job posts its notifications through the hub's callback; the entry's id is what the
    // handlers compare against.
    m_listing = std::make_shared<LFolderListingJob>(std::move(options), m_hub->GetNotifyCallback());
    m_listingEntry = {
        std::make_shared<LExplorerBackgroundJob<LFolderListingJob>>(m_listing, u"Folder listing"),
        m_listing->GetId()};
    AddJob(m_listingEntry.m_entry);
    // If the start fails, the entry is taken back out of the background jobs and the list is
    // cleared, leaving no job and no rows.
    if (!m_listing->Start()) {
        RemoveJob(m_listingEntry.m_entry);
        m_listing.reset();
        m_listingEntry = {};
        m_list->Clear();
        Status(u"The folder listing could not be started.");
    }
    if (m_parentWnd)
        m_parentWnd->UpdateButtonStates();
}

// The job is asked to stop and its entry is parked in m_retired until OnListingEnded drops it.
// Clearing m_listing makes its later notifications fail the id check.
void LAppFileExplorer::StopListing() {
    if (!m_listing)
        return;
    m_listing->RequestStop();
    m_retired.push_back(m_listingEntry);
    m_listing.reset();
    m_listingEntry = {};
}

// Unlike StopListing, the job stays current, so its Done still arrives and fills the list with
// what was found.
void LAppFileExplorer::StopExplorerListing() {
    // The user's Stop: the rows listed so far are shown.
    if (m_listing)
        m_listing->RequestFinish();
}

void LAppFileExplorer::OnListingProgress(const LNotifyEvent& event) {
    if (m_listing && m_list && event.GetJobId() == m_listingEntry.m_id)
        m_list->SetEntriesFound(m_listing->GetCount());
}

// Only the current listing's Done is taken. Its storage and outcome are read before the job
// pointer is dropped.
void LAppFileExplorer::OnListingDone(const LNotifyEvent& event) {
    if (!m_listing || !m_list || event.GetJobId() != m_listingEntry.m_id)
        return;
    // Done is the job's last word but one: the wait is short.
    std::unique_ptr<WSFileStorage> storage = m_listing->TakeStorage();
    const LFolderListingOutcome outcome = m_listing->GetOutcome();
    RemoveJob(m_listingEntry.m_entry);
    m_listing.reset();
    m_listingEntry = {};
    // A job with no storage leaves the list as ShowFolder left it.
    if (!storage)
        return;
    // The rows let go of the old records before they go.
    std::unique_ptr<WSFileStorage> old = std::move(m_storage);
    m_storage = std::move(storage);
    m_list->FillFromStorage(*m_storage);
    // The old storage is freed only after the list has been filled from the new one, so no row
    // points at a freed record.
    old.reset();
    if (!outcome.m_error.empty()) {
        Status(outcome.m_error);
    } else {
        // The last folder setting changes only on a listing without error.
        m_settings.m_ExplorerLastFolder = m_folder;
        if (!outcome.m_cutShort.empty())
            Status(outcome.m_cutShort);
        else
            Status(outcome.m_skipped.empty()
                       ? std::u16string()
                       : outcome.m_skipped.front() + (outcome.m_skipped.size() > 1 ? u" (and others)" : u""));
    }
    UpdateWatcher();
    StartReader();
    if (m_parentWnd) {
        m_parentWnd->UpdateButtonStates();
        m_parentWnd->AddFolderSuggestions(*m_storage);
    }
}

void LAppFileExplorer::OnListingEnded(const LNotifyEvent& event) {
    const std::uint64_t id = event.GetJobId();
    // After Done, m_listing is already reset, so that job's later Ended falls through to
    // DropRetired, which finds nothing to drop.
    if (m_listing && id == m_listingEntry.m_id) {
        // Ended without done: stopped from elsewhere (the exit).
        RemoveJob(m_listingEntry.m_entry);
        m_listing.reset();
        m_listingEntry = {};
        if (m_list)
            m_list->Clear();
        if (m_parentWnd)
            m_parentWnd->UpdateButtonStates();
        return;
    }
    DropRetired(id);
}

// Removes every retired entry with this id from both m_retired and the application's background
// jobs.
void LAppFileExplorer::DropRetired(std::uint64_t id) {
    std::erase_if(m_retired, [&](const RunningJob& job) {
        if (job.m_id != id)
            return false;
        RemoveJob(job.m_entry);
        return true;
    });
}

// Any reader already running is retired first. An empty snapshot starts no reader.
void LAppFileExplorer::StartReader() {
    StopReader();
    if (!m_list || !m_hub)
        return;
    std::vector<LXMLInfoRequest> files = m_list->BuildReaderSnapshot();
    if (files.empty())
        return;
    m_reader = std::make_shared<LXMLInfoReaderJob>(std::move(files), m_settings.m_SchematronSettings.m_piName,
                                                   m_hub->GetNotifyCallback());
    m_readerEntry = {
        std::make_shared<LExplorerBackgroundJob<LXMLInfoReaderJob>>(m_reader, u"XML information reader"),
        m_reader->GetId()};
    // The list is given the reader's id, and each result is passed back with it. It is reset to 0
    // whenever no reader runs.
    m_list->SetCurrentReader(m_reader->GetId());
    AddJob(m_readerEntry.m_entry);
    if (!m_reader->Start()) {
        RemoveJob(m_readerEntry.m_entry);
        m_reader.reset();
        m_readerEntry = {};
        m_list->SetCurrentReader(0);
    }
}

// The status is cleared because a running reader may have been showing its current file there.
void LAppFileExplorer::StopReader() {
    if (m_list)
        m_list->SetCurrentReader(0);
    if (!m_reader)
        return;
    m_reader->RequestStop();
    m_retired.push_back(m_readerEntry);
    m_reader.reset();
    m_readerEntry = {};
    Status({});
}

void LAppFileExplorer::OnXMLInfoRead(const LNotifyEvent& event) {
    const std::uint64_t id = event.GetJobId();
    if (m_reader && id == m_readerEntry.m_id) {
        // Asked first: once it has finished, every result is in the queue already.
        const bool ended = ReaderFinished(*m_reader);
        for (LXMLInfoResult& result : m_reader->TakeResults())
            if (m_list)
                m_list->SetItemXMLInfo(result.m_recordId, std::move(result.m_info), id);
        if (ended) {
            RemoveJob(m_readerEntry.m_entry);
            m_reader.reset();
            m_readerEntry = {};
            Status({});
        } else {
            const std::u16string path = m_reader->GetCurrentPath();
            if (!path.empty())
                Status(u"Reading XML Info from file: " + path, true);
        }
        return;
    }
    // A stale reader: what it read is dropped.
    std::erase_if(m_retired, [&](const RunningJob& job) {
        if (job.m_id != id)
            return false;
        // The cast holds only while kXMLInfoRead ids match reader jobs alone among the retired
        // entries.
        auto* entry = static_cast<LExplorerBackgroundJob<LXMLInfoReaderJob>*>(job.m_entry.get());
        const bool ended = ReaderFinished(*entry->GetJob());
        entry->GetJob()->TakeResults();
        if (ended)
            RemoveJob(job.m_entry);
        return ended;
    });
}

std::vector<std::u16string> LAppFileExplorer::GetWatchedFolders() const {
    return m_watcher ? m_watcher->GetFolders() : std::vector<std::u16string>();
}

void LAppFileExplorer::UpdateWatcher() {
    if (!m_watcher || !m_storage)
        return;
    const LQuorvinDocument* document = m_documents.GetActiveDocument();
    // The folders to watch come from the listed folder together with the active document's path,
    // which is empty when there is no document.
    m_watcher->SetFolders(
        WatchedFolders(m_storage->GetFolderPath(), document ? document->GetPath() : std::u16string()));
}

void LAppFileExplorer::OnWatcherChanged(const LNotifyEvent& event) {
    if (m_watcher && event.GetJobId() == m_watcher->GetId())
        OnFolderChanged();
}

// During a pumped run, one deferred call is queued; m_folderChangeDeferred stops repeated changes
// from queuing more. When the run ends the call comes back here. While a listing runs, the rows
// are left alone.
void LAppFileExplorer::OnFolderChanged() {
    if (m_runGuard && m_runGuard->IsRunning()) {
        if (!m_folderChangeDeferred) {
            m_folderChangeDeferred = true;
            m_runGuard->RunOrDefer([this] {
                m_folderChangeDeferred = false;
                OnFolderChanged();
            });
        }
        return;
    }
    if (m_list && m_storage && !m_listing) {
        if (m_recurse)
            ShowFolder(m_folder);
        else
            StartFolderUpdate();
    }
    // Only with the editor page shown is the active document checked for a change on disk.
    if (m_frame && m_frame->GetSelectedPage() == LMainTabPage::Editor)
        if (LQuorvinDocument* document = m_documents.GetActiveDocument())
            m_changedOnDisk.CheckDocumentChangedOnDisk(*document);
}

// If an update is already running, another one follows it once it is merged. Callers must have a
// storage, since its folder path is read below.
void LAppFileExplorer::StartFolderUpdate() {
    if (m_update) {
        // Listed again once this one is merged: it may have read the folder before the change.
        m_updateAgain = true;
        return;
    }
    if (!m_hub)
        return;
    // The reader is stopped because the merge may remove or change the rows it is reading;
    // StartReader runs again after the merge or after a failed start.
    StopReader();
    Status(u"Busy processing folder update...", true);
    // On a worker as the first listing: a folder of 100,000 files takes seconds to read.
    LFolderListingOptions options;
    options.m_folder = m_storage->GetFolderPath();
    options.m_includeHidden = m_includeHidden;
    options.m_progressId = 0;
    // Its own done and ended ids send this job's notifications to the update handlers, not the
    // listing ones.
    options.m_doneId = notify::kFolderUpdateDone;
    options.m_endedId = notify::kFolderUpdateEnded;
    m_update = std::make_shared<LFolderListingJob>(std::move(options), m_hub->GetNotifyCallback());
    m_updateEntry = {std::make_shared<LExplorerBackgroundJob<LFolderListingJob>>(m_update, u"Folder update"),
                     m_update->GetId()};
    AddJob(m_updateEntry.m_entry);
    if (!m_update->Start()) {
        RemoveJob(m_updateEntry.m_entry);
        m_update.reset();
        m_updateEntry = {};
        Status(u"The folder update could not be started.", true);
        StartReader();
    }
}

void LAppFileExplorer::StopFolderUpdate() {
    // A pending follow-up update is cancelled even when no update is running.
    m_updateAgain = false;
    if (!m_update)
        return;
    m_update->RequestStop();
    m_retired.push_back(m_updateEntry);
    m_update.reset();
    m_updateEntry = {};
}

void LAppFileExplorer::OnFolderUpdateDone(const LNotifyEvent& event) {
    if (!m_update || event.GetJobId() != m_updateEntry.m_id)
        return;
    // Done is the job's last word but one: the wait is short.
    std::unique_ptr<WSFileStorage> scan = m_update->TakeStorage();
    const LFolderListingOutcome outcome = m_update->GetOutcome();
    RemoveJob(m_updateEntry.m_entry);
    m_update.reset();
    m_updateEntry = {};
    // A new listing, or a missing list or storage, makes this scan obsolete; it is dropped.
    if (!m_list || !m_storage || m_listing || !scan)
        return;
    // The scan is discarded. OnFolderChanged defers itself to the run's end, and the folder is
    // read again then.
    if (m_runGuard && m_runGuard->IsRunning()) {
        // A run began meanwhile: its rows stay as they were, the folder is listed at its end.
        m_updateAgain = false;
        OnFolderChanged();
        return;
    }
    if (outcome.m_error.empty()) {
        MergeListedUpdate(*scan);
        Status({});
    } else {
        // The folder is gone or unreadable: the rows stay as they were, with the reason.
        Status(outcome.m_error);
    }
    StartReader();
    if (m_updateAgain) {
        m_updateAgain = false;
        OnFolderChanged();
    }
}

// The rows stay; a retired update's ended notification only removes its entry.
void LAppFileExplorer::OnFolderUpdateEnded(const LNotifyEvent& event) {
    const std::uint64_t id = event.GetJobId();
    if (m_update && id == m_updateEntry.m_id) {
        // Ended without done: stopped from elsewhere (the exit). The rows stay.
        RemoveJob(m_updateEntry.m_entry);
        m_update.reset();
        m_updateEntry = {};
        return;
    }
    DropRetired(id);
}

// Rows go by record id: removed ones are deleted, changed ones refreshed, added ones appended.
// Files whose stale results PlanRecheck accepts are queued for a recheck; an empty queue starts
// nothing.
void LAppFileExplorer::MergeListedUpdate(WSFileStorage& scan) {
    LFolderUpdate update = MergeFolderUpdate(*m_storage, scan);
    std::unordered_set<std::uint64_t> removed;
    for (const auto& record : update.m_removed)
        removed.insert(record->GetId());
    if (!removed.empty())
        m_list->RemoveRecordItems(removed);
    for (WSFileRecord* record : update.m_changed)
        m_list->RefreshRecordItem(record->GetId());
    if (!update.m_added.empty())
        m_list->AddRecordItems(update.m_added, *m_storage, true);
    // The verdicts of changed files went with the update: their checks run again.
    std::vector<LRecheckItem> recheck;
    for (const auto& [record, results] : update.m_staleResults) {
        LRecheckItem item;
        if (results && PlanRecheck(*results, item)) {
            item.recordId = record->GetId();
            item.path = record->GetPath();
            recheck.push_back(std::move(item));
        }
    }
    StartRecheck(std::move(recheck));
}

// What a run of rechecks hands over: written by its worker, taken on the GUI thread.
struct LAppFileExplorer::RecheckOutput {
    std::shared_ptr<LThreadJob> job;
    // Guards results, which the worker writes and the GUI thread swaps out in OnRecheckDone.
    std::mutex mutex;
    std::vector<LRecheckResult> results;
};

// While a recheck runs, new items wait in m_recheckWaiting. An item for a record already waiting
// replaces the earlier one, so each file is checked once.
void LAppFileExplorer::StartRecheck(std::vector<LRecheckItem> items) {
    if (items.empty() || !m_hub)
        return;
    if (m_recheck) {
        // After the run under way; a file waiting already is checked once.
        for (LRecheckItem& item : items) {
            std::erase_if(m_recheckWaiting,
                          [&](const LRecheckItem& w) { return w.recordId == item.recordId; });
            m_recheckWaiting.push_back(std::move(item));
        }
        return;
    }
    LRecheckSettings settings;
    if (m_catalog) {
        settings.userCatalog = m_catalog->GetUserCatalogPath();
        settings.standardCatalog = m_catalog->GetStandardCatalogPath();
    }
    settings.resultLimit = m_settings.m_MaxCountParserResults;
    auto output = std::make_shared<RecheckOutput>();
    // The work owns what it uses: a worker still checking at the exit is left to end alone.
    std::weak_ptr<RecheckOutput> weak = output;
    output->job = std::make_shared<LThreadJob>(
        u"Checking changed files", m_hub->GetNotifyCallback(),
        [weak, items = std::move(items), settings](const std::atomic<bool>& stop,
                                                   const LThreadJob::Notify& notify) {
            std::vector<LRecheckResult> results = RecheckFiles(items, settings, stop);
            if (const std::shared_ptr<RecheckOutput> shared = weak.lock()) {
                std::lock_guard lock(shared->mutex);
                shared->results = std::move(results);
            }
            notify(notify::kRecheckDone);
        });
    m_recheck = output;
    m_recheckEntry = {output->job, output->job->GetJobId()};
    AddJob(m_recheckEntry.m_entry);
}

// The waiting items are dropped too, so a stopped recheck leaves nothing to follow it.
void LAppFileExplorer::StopRecheck() {
    m_recheckWaiting.clear();
    if (!m_recheck)
        return;
    m_recheck->job->RequestStop();
    m_retired.push_back(m_recheckEntry);
    m_recheck.reset();
    m_recheckEntry = {};
}

// A notification for any other id is a retired run's and only removes its entry.
void LAppFileExplorer::OnRecheckDone(const LNotifyEvent& event) {
    const std::uint64_t id = event.GetJobId();
    if (!m_recheck || id != m_recheckEntry.m_id) {
        DropRetired(id);
        return;
    }
    // Its last word: the thread ends in a moment.
    m_recheck->job->WaitForEnd(LBackgroundJobs::kStopBound);
    auto results = std::make_shared<std::vector<LRecheckResult>>();
    {
        std::lock_guard lock(m_recheck->mutex);
        results->swap(m_recheck->results);
    }
    RemoveJob(m_recheckEntry.m_entry);
    m_recheck.reset();
    m_recheckEntry = {};
    // Records a pumped run works on change at its end, not under it.
    auto apply = [this, results, storage = m_storage.get()] {
        if (!m_storage || m_storage.get() != storage)
            return; // another listing since
        for (LRecheckResult& result : *results) {
            WSFileRecord* record = m_storage->FindRecordById(result.recordId);
            // A file checked again meanwhile (F8) keeps that newer verdict.
            if (!record || record->GetValidateResults())
                continue;
            record->SetValidateResults(std::move(result.results));
            if (m_list)
                m_list->RefreshRecordItem(result.recordId);
        }
        // The waiting items start as a fresh run only after this one's results have been applied.
        if (!m_recheckWaiting.empty())
            StartRecheck(std::exchange(m_recheckWaiting, {}));
    };
    if (m_runGuard)
        m_runGuard->RunOrDefer(apply);
    else
        apply();
}

void LAppFileExplorer::OnActiveDocumentChanged(LDocumentInterface*) {
    UpdateWatcher();
}

void LAppFileExplorer::OnDocumentFileChanged(LDocumentInterface&) {
    UpdateWatcher();
}

// Current jobs are retired first. Stop is then requested on every retired job before any wait, so
// their stops overlap. Each wait is bounded, and each entry leaves the background jobs.
void LAppFileExplorer::StopAllJobs() {
    if (m_listing)
        StopListing();
    if (m_reader)
        StopReader();
    StopFolderUpdate();
    StopRecheck();
    for (RunningJob& job : m_retired)
        job.m_entry->RequestStop();
    for (RunningJob& job : m_retired) {
        job.m_entry->WaitForEnd(LBackgroundJobs::kStopBound);
        RemoveJob(job.m_entry);
    }
    m_retired.clear();
}

// Without the application's job list, or with a null entry, adding and removing do nothing.
void LAppFileExplorer::AddJob(const std::shared_ptr<LBackgroundJob>& entry) {
    if (m_jobs && entry)
        m_jobs->Add(entry);
}

void LAppFileExplorer::RemoveJob(const std::shared_ptr<LBackgroundJob>& entry) {
    if (m_jobs && entry)
        m_jobs->Remove(entry.get());
}

// Without a frame the text is dropped. The frame gets this as the owner of the message along with
// the unasked flag.
void LAppFileExplorer::Status(const std::u16string& text, bool unasked) {
    if (m_frame)
        m_frame->SetOwnStatusMessage(this, ToWx(text), unasked);
}
