/*
 * Decides which folders the watcher follows, and merges a fresh listing into the records shown.
 * WatchedFolders passes both paths through FolderKey, so one folder written two ways is listed
 * only once. MergeFolderUpdate indexes the current records by path and marks them all unseen. It
 * then marks each one the scan confirms. Records left unseen are removed, and scanned records
 * without a match join as new.
 */
#include "explorer/core/FolderUpdate.h"

#include <unordered_map>

#include "platform/AbsolutePath.h"

namespace {

// Trailing slashes are removed, but a lone "/" stays: "/data/" gives "/data".
std::u16string FolderKey(std::u16string_view folder) {
    std::u16string key = qv::AbsolutePath(folder);
    while (key.size() > 1 && key.back() == u'/')
        key.pop_back();
    return key;
}

} // namespace

std::vector<std::u16string> WatchedFolders(std::u16string_view explorerFolder,
                                           std::u16string_view documentPath) {
    std::vector<std::u16string> folders;
    if (!explorerFolder.empty())
        folders.push_back(FolderKey(explorerFolder));
    const std::size_t slash = documentPath.rfind(u'/');
    if (slash != std::u16string_view::npos) {
        // A document at "/a.xml" has its slash at 0 and keeps "/" as its folder; a path without
        // '/' adds nothing.
        std::u16string folder = FolderKey(documentPath.substr(0, slash == 0 ? 1 : slash));
        if (folders.empty() || folders.front() != folder)
            folders.push_back(std::move(folder));
    }
    return folders;
}

LFolderUpdate MergeFolderUpdate(WSFileStorage& current, WSFileStorage& scan) {
    LFolderUpdate update;
    // The keys view the current records' own paths; the map is no longer used once those records
    // are taken out below.
    std::unordered_map<std::u16string_view, WSFileRecord*> byPath;
    byPath.reserve(current.size());
    for (const auto& record : current)
        byPath.emplace(record->GetPath(), record.get());
    current.SetSeenMarks(false);
    WSFileStorage::Records fresh = scan.TakeRecordsWhere([](const WSFileRecord&) { return true; });
    std::vector<std::unique_ptr<WSFileRecord>> added;
    for (auto& record : fresh) {
        const auto found = byPath.find(record->GetPath());
        WSFileRecord* known = found == byPath.end() ? nullptr : found->second;
        // A path whose kind differs is no match: the scan's record is added, and the old one stays
        // unseen.
        if (known && known->IsFolder() == record->IsFolder()) {
            known->SetSeenMark(true);
            if (known->IsFile() && known->DiffersOnDisk(*record)) {
                known->TakeDiskFacts(*record);
                update.m_changed.push_back(known);
                if (known->GetValidateResults() || known->GetSignResults()) {
                    update.m_staleResults.emplace_back(known, known->TakeValidateResults());
                    known->SetSignResults(nullptr);
                }
            }
            continue;
        }
        // Marked seen like the matched records, so every record in current carries the mark after
        // the merge.
        record->SetSeenMark(true);
        added.push_back(std::move(record));
    }
    // Unseen before the new ones join, so that a path that changed its kind goes and comes back.
    update.m_removed =
        current.TakeRecordsWhere([](const WSFileRecord& record) { return !record.GetSeenMark(); });
    for (auto& record : added)
        update.m_added.push_back(current.AddRecord(std::move(record)));
    return update;
}
