// How workers report to whoever waits on them: a notification number (what happened) with the
// identity of the job that posted it, through a plain callback. The desktop program hands its
// jobs a callback of its notification hub (LNotificationHub::GetNotifyCallback), which carries
// them to the GUI thread; results themselves wait in the job until the receiver asks for them.
#pragma once

#include <cstdint>
#include <functional>

// Posts one notification; safe from any thread. jobId 0: no job in particular.
using LNotifyCallback = std::function<void(int notifyId, std::uint64_t jobId)>;

// Notification numbers of the program's workers.
namespace notify {
// The explorer's folder listing: records listed so far (at most one every 100 ms), listed to the
// end, and its thread's last word (after done, or alone when it was stopped).
inline constexpr int kListingProgress = 33009;
inline constexpr int kListingDone = 32904;
inline constexpr int kListingEnded = 32905;
// The XML-information reader: results are waiting in its queue (also its last word, once it has
// ended).
inline constexpr int kXMLInfoRead = 32906;
// The folder update after a change: the folder listed again (the records wait in the job), and
// that listing's last word.
inline constexpr int kFolderUpdateDone = 32980;
inline constexpr int kFolderUpdateEnded = 32981;
// Files that changed on disk checked again: their results wait in the job (its last word).
inline constexpr int kRecheckDone = 32982;
// The folder watcher: a watched folder changed (one per burst of changes), and it has ended.
inline constexpr int kFolderChanged = 32902;
inline constexpr int kFolderWatcherEnded = 32903;
inline constexpr int kDirectoryStructureDone = 32909;
inline constexpr int kDirectoryStructureEnded = 32914;
inline constexpr int kDocumentChangedOnDisk = 33105;
// The large-file viewer's indexing: its percent changed (at most one every 50 ms), and it ended.
inline constexpr int kLargeFileIndexProgress = 32950;
inline constexpr int kLargeFileIndexEnded = 32951;
// The start-up update check has fetched (or failed to fetch) the version file.
inline constexpr int kUpdateCheckDone = 32960;
// A piece of the editor's work on a worker (a schema compiled for the entry helpers) has ended.
inline constexpr int kEditorWorkDone = 32970;
// A Preview pane run ended (also a superseded or cancelled one).
inline constexpr int kPreviewDone = 32971;
} // namespace notify
