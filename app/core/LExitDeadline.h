// The bound on the end of a session that a signal asked for: once started, the process is ended
// when it is still running after the given time, whatever the GUI thread or a worker waits on.
// The orderly end (recovery copies, settings, windows closed) normally comes well before.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class LExitDeadline {
public:
    using Expired = std::function<void()>;

    LExitDeadline() = default;
    ~LExitDeadline() { Stop(); }
    LExitDeadline(const LExitDeadline&) = delete;
    LExitDeadline& operator=(const LExitDeadline&) = delete;

    // Starts the clock once; later calls change nothing (a second signal does not shorten it).
    // expired runs on the deadline's own thread; by default it ends the process at once.
    void Start(std::chrono::milliseconds timeout, Expired expired = {});
    bool IsStarted() const { return m_started; }
    // The process ends in order: the deadline no longer applies.
    void Stop();

    // What the default expiry does: says so on standard error and ends the process with status 1.
    [[noreturn]] static void EndProcessNow();

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_started = false;
    bool m_stopped = false;
};
