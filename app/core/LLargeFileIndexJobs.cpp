#include "app/core/LLargeFileIndexJobs.h"

#include <algorithm>
#include <chrono>

#include "app/core/LBackgroundJobs.h"
#include "engine/util/LBackgroundJob.h"
#include "explorer/core/LLargeFileIndexProgress.h"

struct LLargeFileIndexJobs::Record {
    std::shared_ptr<LThreadJob> job;
    OnProgress progress;
    OnEnded ended;
    std::atomic<int> percent{0};
    std::atomic<bool> indexed{false};
    std::atomic<bool> stopped{false};
};

namespace {

// The scan's callbacks: the throttled percent, stopped by the job's own flag (the exit's) or
// by a cancel.
class JobProgress final : public LLineDetectionCallBacks {
public:
    JobProgress(LLargeFileIndexProgress& progress, const std::atomic<bool>& stop)
        : m_progress(progress), m_stop(stop) {}
    bool OnProgress(std::uint64_t bytes) override {
        if (m_stop.load(std::memory_order_relaxed))
            m_progress.RequestStop();
        return m_progress.OnProgress(bytes);
    }

private:
    LLargeFileIndexProgress& m_progress;
    const std::atomic<bool>& m_stop;
};

} // namespace

LLargeFileIndexJobs::LLargeFileIndexJobs(LBackgroundJobs* jobs, LNotifyCallback notify)
    : m_jobs(jobs), m_notify(std::move(notify)) {}

LLargeFileIndexJobs::~LLargeFileIndexJobs() {
    std::map<std::uint64_t, std::shared_ptr<Record>> records;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        records.swap(m_records);
    }
    for (auto& [id, record] : records)
        record->job->RequestStop();
    // One bound for them all; a worker still running is left to end alone.
    const auto until = std::chrono::steady_clock::now() + kStopBound;
    for (auto& [id, record] : records) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        record->job->WaitForEnd(std::max(left, std::chrono::milliseconds(0)));
        if (m_jobs)
            m_jobs->Remove(record->job.get());
    }
}

std::uint64_t LLargeFileIndexJobs::Start(std::uint64_t size, Work work, OnProgress progress, OnEnded ended,
                                         std::u16string name) {
    auto record = std::make_shared<Record>();
    record->progress = std::move(progress);
    record->ended = std::move(ended);
    // The record's fields the worker writes are atomics it shares; the callbacks stay on the GUI
    // thread.
    std::weak_ptr<Record> weak = record;
    LThreadJob::ReportingWork run = [weak, size, work = std::move(work)](const std::atomic<bool>& stop,
                                                                         const LThreadJob::Notify& notify) {
        std::shared_ptr<Record> shared = weak.lock();
        if (!shared)
            return;
        LLargeFileIndexProgress percent(size, [&](int value) {
            shared->percent.store(value);
            notify(notify::kLargeFileIndexProgress);
        });
        JobProgress callbacks(percent, stop);
        const bool indexed = work(callbacks);
        if (indexed)
            percent.Finish();
        shared->indexed.store(indexed);
        shared->stopped.store(stop.load() || percent.IsStopRequested());
        notify(notify::kLargeFileIndexEnded);
    };
    // The record goes into the list before the worker can report.
    std::lock_guard<std::mutex> lock(m_mutex);
    record->job = std::make_shared<LThreadJob>(std::move(name), m_notify, std::move(run));
    const std::uint64_t id = record->job->GetJobId();
    m_records[id] = record;
    if (m_jobs)
        m_jobs->Add(record->job);
    return id;
}

std::shared_ptr<LLargeFileIndexJobs::Record> LLargeFileIndexJobs::Find(std::uint64_t id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_records.find(id);
    return it == m_records.end() ? nullptr : it->second;
}

void LLargeFileIndexJobs::Forget(std::uint64_t id) {
    std::shared_ptr<Record> record;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_records.find(id);
        if (it == m_records.end())
            return;
        record = it->second;
        m_records.erase(it);
    }
    if (m_jobs)
        m_jobs->Remove(record->job.get());
}

void LLargeFileIndexJobs::RequestStop(std::uint64_t id) {
    if (std::shared_ptr<Record> record = Find(id))
        record->job->RequestStop();
}

bool LLargeFileIndexJobs::Cancel(std::uint64_t id) {
    std::shared_ptr<Record> record = Find(id);
    if (!record)
        return true;
    record->job->RequestStop();
    // A worker that is done with what the work uses in time lets the window go on with it; one
    // stuck in a read is left behind (the job's thread is let go of with the record).
    const bool ended = record->job->WaitForEnd(kStopBound);
    Forget(id);
    return ended;
}

bool LLargeFileIndexJobs::IsRunning(std::uint64_t id) const {
    return Find(id) != nullptr;
}

std::size_t LLargeFileIndexJobs::GetCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records.size();
}

void LLargeFileIndexJobs::HandleProgress(std::uint64_t id) {
    if (std::shared_ptr<Record> record = Find(id); record && record->progress)
        record->progress(record->percent.load());
}

bool LLargeFileIndexJobs::Finish(std::uint64_t id, std::chrono::milliseconds bound) {
    std::shared_ptr<Record> record = Find(id);
    if (!record)
        return true;
    // As long as the caller allows: a save the user asked for is let finish.
    const bool ended = record->job->WaitForEnd(bound);
    Forget(id);
    if (ended && record->ended)
        record->ended(record->indexed.load(), record->stopped.load());
    return ended;
}

void LLargeFileIndexJobs::HandleEnded(std::uint64_t id) {
    std::shared_ptr<Record> record = Find(id);
    if (!record)
        return;
    // The worker posted its last word: its thread ends in a moment (past the bound it is let go
    // of), and the outcome is in the record already.
    record->job->WaitForEnd(kStopBound);
    Forget(id);
    if (record->ended)
        record->ended(record->indexed.load(), record->stopped.load());
}
