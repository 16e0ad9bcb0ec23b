// The desktop program's background jobs (folder listing, XML information reader, folder
// watcher, ...): each can be asked to stop and waited for. Before the main window goes, every
// job is asked to stop and waited for within a bound, so that no worker outlives the windows
// it reports to; one that does not end in time is left to finish on its own.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LBackgroundJob {
public:
    virtual ~LBackgroundJob() = default;
    // Asks the job to stop soon; returns at once.
    virtual void RequestStop() = 0;
    // Waits until the job has ended or the time is up; true when it has ended.
    virtual bool WaitForEnd(std::chrono::milliseconds timeout) = 0;
    virtual std::u16string GetName() const = 0;
};

// A job on a thread of its own. The work receives a stop flag to poll; the thread is joined when
// it has ended, or detached when it still runs as the object goes (its work must then own what
// it uses).
class LThreadJob : public LBackgroundJob {
public:
    using Work = std::function<void(const std::atomic<bool>& stopRequested)>;

    LThreadJob(std::u16string name, Work work);
    ~LThreadJob() override;

    void RequestStop() override { m_state->stop = true; }
    bool WaitForEnd(std::chrono::milliseconds timeout) override;
    std::u16string GetName() const override { return m_name; }
    bool HasEnded() const;

private:
    struct State {
        std::atomic<bool> stop{false};
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
    };
    std::u16string m_name;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

class LBackgroundJobs {
public:
    static constexpr std::chrono::milliseconds kStopBound{2000};

    void Add(std::shared_ptr<LBackgroundJob> job);
    void Remove(const LBackgroundJob* job);
    std::size_t GetCount() const;

    // Asks every job to stop, then waits for all of them within the bound (shared by all).
    // Returns the names of the jobs still running at the end; the list then keeps only those.
    std::vector<std::u16string> StopAll(std::chrono::milliseconds bound = kStopBound);

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<LBackgroundJob>> m_jobs;
};
