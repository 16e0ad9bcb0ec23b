// Follows folders on disk through the desktop's file notifications (inotify): a change in one
// of them (a file or folder created, deleted, renamed, written or touched; reading is no change)
// starts a 500 ms one-shot timer, and when it goes off the burst of changes it collected (a
// save writes a temporary file and renames it into place) gives one notification. Sub-folders
// are not followed. GUI thread; it reports through the same callback the jobs do.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/fswatcher.h>
#include <wx/timer.h>

#include "engine/util/LNotify.h"
#include "explorer/core/FolderUpdate.h"

class LFolderWatcher : public wxEvtHandler {
public:
    explicit LFolderWatcher(LNotifyCallback notify, int changedId = notify::kFolderChanged);
    ~LFolderWatcher() override;
    LFolderWatcher(const LFolderWatcher&) = delete;
    LFolderWatcher& operator=(const LFolderWatcher&) = delete;

    // The id its notifications carry.
    std::uint64_t GetId() const { return m_id; }
    // Watches these folders in place of the ones before (none: stops). The notifications need a
    // running event loop: before one runs, the watch begins once it does.
    void SetFolders(std::vector<std::u16string> folders);
    const std::vector<std::u16string>& GetFolders() const { return m_folders; }
    // The folders a watch could be set on (a folder that is gone or unreadable is left out).
    std::size_t GetWatchedCount() const { return m_watchedCount; }
    // Stops watching and drops a burst on its way.
    void Stop();

private:
    void Apply();
    void OnFileSystemEvent(wxFileSystemWatcherEvent& event);
    void OnTimer(wxTimerEvent& event);

    LNotifyCallback m_notify;
    const int m_changedId;
    const std::uint64_t m_id;
    std::vector<std::u16string> m_folders;
    std::unique_ptr<wxFileSystemWatcher> m_watcher;
    std::size_t m_watchedCount = 0;
    bool m_applyQueued = false;
    wxTimer m_timer;
    LChangeBurst m_burst;
};
