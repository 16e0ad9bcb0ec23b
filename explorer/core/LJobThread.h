// The thread of one explorer job: started once, asked to stop by a flag the work polls, and
// joined. A job object keeps it as its last member, so that the thread has ended before anything
// it uses goes.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class LJobThread {
public:
    LJobThread();
    // Asks the work to stop and joins it.
    ~LJobThread();
    LJobThread(const LJobThread&) = delete;
    LJobThread& operator=(const LJobThread&) = delete;

    // Unique in the process and never 0.
    std::uint64_t GetId() const { return m_id; }

    // Runs work on a new thread; false when it could not be started (or was started before).
    bool Start(std::function<void()> work);
    void RequestStop() { m_stop.store(true, std::memory_order_relaxed); }
    bool IsStopRequested() const { return m_stop.load(std::memory_order_relaxed); }
    const std::atomic<bool>& GetStopFlag() const { return m_stop; }
    // True once the work has returned (or when it never started).
    bool HasEnded() const;
    // Waits until the work has returned, then joins; true when it has. A negative timeout waits
    // without limit.
    bool WaitForEnd(std::chrono::milliseconds timeout);
    // Stops and joins.
    void Stop() {
        RequestStop();
        WaitForEnd(std::chrono::milliseconds(-1));
    }

private:
    const std::uint64_t m_id;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_endedSignal;
    std::mutex m_joinMutex;
    bool m_started = false;
    bool m_ended = false;
    std::thread m_thread;
};
