// The large-file viewer's long file work on workers (the scan that indexes a file, the copy
// that begins edit mode, a save): each runs as an LThreadJob entered in the
// program's background jobs (so that the exit stops it), reports its percent through the
// notification callback at most once per 50 ms, and ends with a notification; the GUI thread's
// handlers of those two numbers call HandleProgress and HandleEnded, which give the percent
// and the end to the window that started the scan. A scan cancelled by its window says
// nothing more. The GUI thread waits for a stopped worker at most kStopBound: one that does
// not let go by then (a read that does not return) is left to end alone, so a work must own
// what it uses.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "engine/lines/LLineDetector.h"
#include "engine/util/LNotify.h"

class LBackgroundJobs;
class LThreadJob;

class LLargeFileIndexJobs {
public:
    // Runs on the worker with the progress to hand to the line scan; true when the file was
    // indexed.
    using Work = std::function<bool(LLineDetectionCallBacks& progress)>;
    using OnProgress = std::function<void(int percent)>;
    // indexed: Work's answer; stopped: the scan was asked to stop.
    using OnEnded = std::function<void(bool indexed, bool stopped)>;

    // jobs may be null (nothing enters the list); notify carries the two notifications to the
    // GUI thread.
    LLargeFileIndexJobs(LBackgroundJobs* jobs, LNotifyCallback notify);
    ~LLargeFileIndexJobs();
    LLargeFileIndexJobs(const LLargeFileIndexJobs&) = delete;
    LLargeFileIndexJobs& operator=(const LLargeFileIndexJobs&) = delete;

    // Starts work that reports size bytes in all (a scan: the file's size); its job id. name:
    // the job's name in the list.
    std::uint64_t Start(std::uint64_t size, Work work, OnProgress progress, OnEnded ended,
                        std::u16string name = u"Large file indexing");
    // The longest wait for a stopped worker.
    static constexpr std::chrono::milliseconds kStopBound{2000};

    // Asks the work to stop; its end is told as usual.
    void RequestStop(std::uint64_t id);
    // Stops the scan and waits (at most kStopBound) for its worker to let go of what the work
    // uses; its callbacks are not called any more. False when the worker still runs (it is left
    // to end alone); true when it ended, and for an unknown id.
    bool Cancel(std::uint64_t id);
    // Waits for the work to end and tells its end now (the later notification says nothing).
    // With a bound, a work that has not ended by then is left to end alone and its callbacks
    // are not called any more: false.
    bool Finish(std::uint64_t id, std::chrono::milliseconds bound = std::chrono::hours(1));
    bool IsRunning(std::uint64_t id) const;
    std::size_t GetCount() const;

    // GUI thread: the notifications' handlers.
    void HandleProgress(std::uint64_t id);
    void HandleEnded(std::uint64_t id);

private:
    struct Record;
    std::shared_ptr<Record> Find(std::uint64_t id) const;
    void Forget(std::uint64_t id);

    LBackgroundJobs* m_jobs;
    LNotifyCallback m_notify;
    mutable std::mutex m_mutex;
    std::map<std::uint64_t, std::shared_ptr<Record>> m_records;
};
