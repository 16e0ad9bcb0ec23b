// Following a folder on disk without a window: which folders the watcher follows, how a burst
// of changes (a save writes a temporary file and renames it into place) becomes one folder
// update, and how a fresh listing of the folder is merged into the records the list shows.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "explorer/core/WSFileStorage.h"

// The explorer's folder, then the active document's folder when it is another one (paths are
// compared after their "." and ".." steps, doubled and trailing '/' are resolved). Empty
// texts are left out.
std::vector<std::u16string> WatchedFolders(std::u16string_view explorerFolder,
                                           std::u16string_view documentPath);

// The first change of a burst starts a one-shot timer; the changes that follow until it goes off
// belong to the same burst, which then gives one folder update.
class LChangeBurst {
public:
    static constexpr int kDelayMs = 500;

    // True when the timer must be started now (the first change of a burst).
    bool OnChange() {
        const bool first = !m_pending;
        m_pending = true;
        return first;
    }
    // The timer went off: true when a burst was waiting (run the folder update once).
    bool OnTimer() {
        const bool pending = m_pending;
        m_pending = false;
        return pending;
    }

private:
    bool m_pending = false;
};

struct LFolderUpdate {
    // Records of the current storage whose file changed on disk (their facts are updated).
    std::vector<WSFileRecord*> m_changed;
    // The check results of changed files, taken off their records (a verdict on the file as it
    // was): the files show unchecked until the caller has checked them again. Their signature
    // results go too.
    std::vector<std::pair<WSFileRecord*, std::unique_ptr<LValidateResults>>> m_staleResults;
    // Records new in the folder, moved from the scan into the current storage.
    std::vector<WSFileRecord*> m_added;
    // Records gone from the folder, taken out of the current storage: drop their rows before
    // these go.
    WSFileStorage::Records m_removed;
};

// Merges a new listing of the current storage's folder (scan) into it: records are matched by
// path; a file that differs on disk takes the scan's facts and keeps its id, and its results
// move to m_staleResults; a path that became a folder or stopped being one counts as removed
// and added. The scan is empty afterwards.
LFolderUpdate MergeFolderUpdate(WSFileStorage& current, WSFileStorage& scan);
