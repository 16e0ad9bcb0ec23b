// How the explorer's jobs tell the GUI thread that something is waiting for it: a notification
// number and the job's id, nothing else. What a job produced stays in the job until the GUI
// thread takes it; a notification only says "look now".
#pragma once

#include <cstdint>
#include <functional>

// Called on one of the job's threads (from several at once for a job that has several). It must
// return soon and must not wait for the GUI thread.
using LJobNotify = std::function<void(int notifyId, std::uint64_t jobId)>;

namespace notify {
// The folder listing: records listed so far (at most one every 100 ms), listed to the end, and
// its thread's last word (after done, or alone when it was stopped).
inline constexpr int kListingProgress = 33009;
inline constexpr int kListingDone = 32904;
inline constexpr int kListingEnded = 32905;
// The XML-information reader: results are waiting in its queue (also its last word, once it
// has ended).
inline constexpr int kXMLInfoRead = 32906;
} // namespace notify
