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
inline constexpr int kFolderChanged = 32902;
inline constexpr int kFolderWatcherEnded = 32903;
inline constexpr int kDirectoryStructureDone = 32909;
inline constexpr int kDirectoryStructureEnded = 32914;
inline constexpr int kDocumentChangedOnDisk = 33105;
} // namespace notify
