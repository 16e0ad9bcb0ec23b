// A background job (folder listing, XML information reader, folder watcher, file indexer, ...)
// that the program can ask to stop and wait for: the desktop program registers each in its list
// of jobs (app/core LBackgroundJobs), which stops them all before the windows they report to go.
// Jobs report through an LNotifyCallback with their own job id.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/util/LNotify.h"

class LBackgroundJob {
public:
    virtual ~LBackgroundJob() = default;
    // Asks the job to stop soon; returns at once.
    virtual void RequestStop() = 0;
    // Waits until the job has ended or the time is up; true when it has ended.
    virtual bool WaitForEnd(std::chrono::milliseconds timeout) = 0;
    virtual std::u16string GetName() const = 0;
};

// A new job identity: 64 bits, never given twice in a process (0 is never given).
std::uint64_t NextJobId();

// A job on a thread of its own. The work receives a stop flag to poll; the thread is joined when
// it has ended, or detached when it still runs as the object goes (its work must then own what
// it uses).
class LThreadJob : public LBackgroundJob {
public:
    using Work = std::function<void(const std::atomic<bool>& stopRequested)>;
    // Posts a notification number with the job's id through the job's callback.
    using Notify = std::function<void(int notifyId)>;
    using ReportingWork = std::function<void(const std::atomic<bool>& stopRequested, const Notify& notify)>;

    LThreadJob(std::u16string name, Work work);
    // A job that reports through callback (which must be safe from any thread).
    LThreadJob(std::u16string name, LNotifyCallback callback, ReportingWork work);
    ~LThreadJob() override;
    LThreadJob(const LThreadJob&) = delete;
    LThreadJob& operator=(const LThreadJob&) = delete;

    void RequestStop() override { m_state->stop = true; }
    bool WaitForEnd(std::chrono::milliseconds timeout) override;
    std::u16string GetName() const override { return m_name; }
    bool HasEnded() const;
    // The id its notifications carry.
    std::uint64_t GetJobId() const { return m_jobId; }

private:
    struct State {
        std::atomic<bool> stop{false};
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
    };
    void Start(Work work);

    std::u16string m_name;
    std::uint64_t m_jobId;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};
