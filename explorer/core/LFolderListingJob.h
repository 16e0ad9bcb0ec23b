// Lists a folder on a thread of its own into a storage that only the job touches, and hands
// the storage over when it has ended. It reports progress (records listed so far, at most one
// notification every 100 ms), done (listed to the end, or ended with an error to show) and
// ended (always, last). A stopped listing ends without done and hands over nothing.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/util/LNotify.h"
#include "explorer/core/LJobThread.h"
#include "explorer/core/WSFileStorage.h"

// The most entries one listing holds: a recursive listing that reaches a huge tree stops there
// and shows what it has.
inline constexpr std::size_t kListingEntryBound = 1'000'000;

struct LFolderListingOptions {
    std::u16string m_folder;
    std::size_t m_entryBound = kListingEntryBound;
    bool m_recurse = false;
    // Names starting with '.'.
    bool m_includeHidden = false;
    // With recursion: every record in the one storage (else below each folder's record).
    bool m_flat = true;
    int m_progressId = notify::kListingProgress; // 0: no progress told
    int m_doneId = notify::kListingDone;
    int m_endedId = notify::kListingEnded;
};

// What a listing found besides its records.
struct LFolderListingOutcome {
    // Why the folder could not be listed to the end (it cannot be opened or read, or it went
    // while it was listed); empty when it was.
    std::u16string m_error;
    // Sub-folders that could not be read, with the reason; the listing went on without them.
    std::vector<std::u16string> m_skipped;
    // The listing ended early, at its bound or when asked to finish: the records so far, and
    // what to tell the user ("The listing was stopped at 120 entries.").
    std::u16string m_cutShort;
};

// Lists options.m_folder into storage (emptied first) on the calling thread; stop is polled
// after every entry and onRecord called after each record with the count so far. The storage's
// folder path becomes the folder (without a trailing '/'); every folder but "/" gets its parent
// entry last. Links are followed, but a folder is entered once at most: a link loop, or a link
// to the listed folder or one above it (such as "/"), is listed as a row and not entered. At
// options.m_entryBound entries, or once finish is set, the listing ends early and keeps what it
// has (outcome.m_cutShort says so). False when the listing did not reach its end (stopped, or
// an error).
bool ListFolder(const LFolderListingOptions& options, WSFileStorage& storage, LFolderListingOutcome& outcome,
                const std::atomic<bool>* stop = nullptr,
                const std::function<void(std::size_t count)>& onRecord = nullptr,
                const std::atomic<bool>* finish = nullptr);

class LFolderListingJob {
public:
    LFolderListingJob(LFolderListingOptions options, LNotifyCallback notify);
    ~LFolderListingJob() = default;

    std::uint64_t GetId() const { return m_thread.GetId(); }
    const LFolderListingOptions& GetOptions() const { return m_options; }
    bool Start();
    // Stopped: it ends without done and hands nothing over.
    void RequestStop() { m_thread.RequestStop(); }
    // The user's Stop: it ends soon with done and the records listed so far.
    void RequestFinish() { m_finish.store(true, std::memory_order_relaxed); }
    bool WaitForEnd(std::chrono::milliseconds timeout) { return m_thread.WaitForEnd(timeout); }
    void Stop() { m_thread.Stop(); }
    bool HasEnded() const { return m_thread.HasEnded(); }

    // Records listed so far (any thread).
    std::size_t GetCount() const { return m_count.load(std::memory_order_relaxed); }

    // Waits for the end, then hands over what was listed: null after a stop (or when taken
    // already); an empty storage with the folder path when the folder could not be listed.
    std::unique_ptr<WSFileStorage> TakeStorage();
    // After the end.
    const LFolderListingOutcome& GetOutcome();

private:
    void Run();

    LFolderListingOptions m_options;
    LNotifyCallback m_notify;
    std::atomic<std::size_t> m_count{0};
    std::atomic<bool> m_finish{false};
    std::unique_ptr<WSFileStorage> m_storage;
    LFolderListingOutcome m_outcome;
    LJobThread m_thread; // last: joined before the members above go
};
