// The File Explorer page's glue: puts the explorer list into the page, lists the user's last
// folder (else the home folder) on a background job, fills each file's XML information with the
// reader job, and follows the folder and the active document's folder on disk. Jobs report
// through the application's notification hub and join its background jobs, so the exit stops
// them; their results wait in the job until a notification drains them here on the GUI thread,
// and a stale job's results are dropped by its id. The page's window (path box, history,
// find) lists through this object; the folder database suggests the folders.
// The folder watcher (LFolderWatcher, inotify through the GUI loop) triggers a new listing merged by
// MergeFolderUpdate; changed files are checked again by RecheckFiles (app/core LExplorerRuns) on a
// thread job with a catalog of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/LDocumentEvents.h"
#include "app/core/LExplorerRuns.h"
#include "engine/util/LBackgroundJob.h"
#include "explorer/core/LFolderListingJob.h"
#include "explorer/core/LXMLInfoReaderJob.h"
#include "explorer/core/WSFileStorage.h"
#include "explorer/ui/LQuorvinFileExplorerParentWnd.h"

class CMainFrame;
class LChangedOnDiskCheck;
class LEditorDocuments;
class LBackgroundJobs;
class LFolderWatcher;
class LNotificationHub;
class LNotifyEvent;
class LPumpedRunGuard;
class LQuorvinFileExplorerList;
struct LAppGlueContext;
class LAppSettingsData;
class wxFont;

class LQuorvinDB;
class LXMLCatalog;

class LAppFileExplorer : public LDocumentEventsListener, private LExplorerParentHost {
public:
    LAppFileExplorer(const LAppGlueContext& context, LDocumentEvents& events, LEditorDocuments& documents,
                     LChangedOnDiskCheck& changedOnDisk);
    ~LAppFileExplorer() override;
    LAppFileExplorer(const LAppFileExplorer&) = delete;
    LAppFileExplorer& operator=(const LAppFileExplorer&) = delete;

    // Names the first folder in the File Explorer tab; the page's window comes when the page
    // first shows or once the main window has been drawn (the start draws no page it does not
    // show), and then, with a notification hub to report through, lists that folder. Null: the
    // window is going; the jobs are stopped.
    void Attach(CMainFrame* frame);
    // The list and the page's window (navigation, find and the list), made now if they were
    // not yet (null without a main window).
    LQuorvinFileExplorerList* GetList();
    LQuorvinFileExplorerParentWnd* GetParentWnd();
    // The page's window if it has been made, else null.
    LQuorvinFileExplorerParentWnd* GetParentWndIfMade() const { return m_parentWnd; }
    // Called once the page's window has been made (at once when it is there already): the
    // page's own handlers go onto it.
    void SetWindowMadeHandler(std::function<void()> handler);

    // The user's last folder when it still is one, else the home folder.
    std::u16string GetInitialFolder() const;
    // Lists the folder in the list; a listing or reader on its way becomes stale.
    void ShowFolder(const std::u16string& folder);
    // The records the list shows (null before the first listing ended).
    const WSFileStorage* GetStorage() const { return m_storage.get(); }
    const std::u16string& GetFolder() const { return m_folder; }
    bool IsListing() const { return m_listing != nullptr; }
    bool IsReading() const { return m_reader != nullptr; }
    // A folder update's listing runs, or changed files are being checked again.
    bool IsUpdating() const { return m_update != nullptr; }
    bool IsRechecking() const { return m_recheck != nullptr || !m_recheckWaiting.empty(); }
    // The folders the watcher follows.
    std::vector<std::u16string> GetWatchedFolders() const;

    // A watched folder changed: the folder is listed again on a worker and merged into the rows
    // (a full new listing with "Search in subfolders"); a changed file's check results go (it
    // shows unchecked) and its check runs again on a worker. A changed active document is asked
    // about when the Editor page is shown. During a pumped run it waits for the run's end (once,
    // however many changes came meanwhile): the run's rows stay as they were when it began.
    void OnFolderChanged();
    // The page's pumped runs (null: none).
    void SetRunGuard(LPumpedRunGuard* guard) { m_runGuard = guard; }

    // LDocumentEventsListener: the watcher follows the active document's folder.
    void OnActiveDocumentChanged(LDocumentInterface* document) override;
    void OnDocumentFileChanged(LDocumentInterface& document) override;

private:
    // LExplorerParentHost
    void ShowExplorerFolder(const std::u16string& folder, bool recurse) override;
    void OnExplorerFolderVisited(const std::u16string& folder) override;
    const WSFileStorage* GetExplorerStorage() const override { return m_storage.get(); }
    bool IsExplorerListing() const override { return IsListing(); }
    void StopExplorerListing() override;
    void RefillExplorerList() override;
    void OpenExplorerSelection() override;

    struct RunningJob {
        std::shared_ptr<LBackgroundJob> m_entry; // in the application's background jobs
        std::uint64_t m_id = 0;
    };

    void MakeWindow();
    void RegisterHandlers(bool on);
    void OnListingProgress(const LNotifyEvent& event);
    void OnListingDone(const LNotifyEvent& event);
    void OnListingEnded(const LNotifyEvent& event);
    void OnXMLInfoRead(const LNotifyEvent& event);
    void OnWatcherChanged(const LNotifyEvent& event);
    void OnFolderUpdateDone(const LNotifyEvent& event);
    void OnFolderUpdateEnded(const LNotifyEvent& event);
    void OnRecheckDone(const LNotifyEvent& event);
    void StopListing();
    void StartFolderUpdate();
    void StopFolderUpdate();
    void MergeListedUpdate(WSFileStorage& scan);
    void StartRecheck(std::vector<LRecheckItem> items);
    void StopRecheck();
    // A retired job's last word: it leaves the background jobs.
    void DropRetired(std::uint64_t id);
    void StartReader();
    void StopReader();
    void UpdateWatcher();
    void StopAllJobs();
    void AddJob(const std::shared_ptr<LBackgroundJob>& entry);
    void RemoveJob(const std::shared_ptr<LBackgroundJob>& entry);
    // The explorer's message in field 0; empty: taken back. unasked: of work the user did not
    // start (following the folder's changes), shown below other parts' messages.
    void Status(const std::u16string& text, bool unasked = false);

    LAppSettingsData& m_settings;
    LQuorvinDB* m_database;
    LXMLCatalog* m_catalog;
    LNotificationHub* m_hub;
    LBackgroundJobs* m_jobs;
    const wxFont* m_smallFont;
    LEditorDocuments& m_documents;
    LChangedOnDiskCheck& m_changedOnDisk;
    LDocumentEvents::Subscription m_subscription;
    CMainFrame* m_frame = nullptr;
    LQuorvinFileExplorerParentWnd* m_parentWnd = nullptr;
    LQuorvinFileExplorerList* m_list = nullptr;
    std::function<void()> m_windowMade;
    std::unique_ptr<LFolderWatcher> m_watcher;
    bool m_registered = false; // the hub calls this object's handlers
    LPumpedRunGuard* m_runGuard = nullptr;
    bool m_folderChangeDeferred = false;

    std::u16string m_folder;
    bool m_recurse = false;
    bool m_includeHidden = false;
    std::unique_ptr<WSFileStorage> m_storage;
    std::shared_ptr<LFolderListingJob> m_listing;
    RunningJob m_listingEntry;
    std::shared_ptr<LXMLInfoReaderJob> m_reader;
    RunningJob m_readerEntry;
    // The folder update's listing; another change meanwhile lists again after it.
    std::shared_ptr<LFolderListingJob> m_update;
    RunningJob m_updateEntry;
    bool m_updateAgain = false;
    // The checks of changed files run again (one run at a time; later ones wait for it).
    struct RecheckOutput;
    std::shared_ptr<RecheckOutput> m_recheck;
    RunningJob m_recheckEntry;
    std::vector<LRecheckItem> m_recheckWaiting;
    // Stopped jobs on their way out: dropped from the background jobs when they have ended.
    std::vector<RunningJob> m_retired;
};
