/*
 * Runs one timer thread that waits on m_wake until Stop sets m_stopped or the timeout passes, then
 * calls the expiry with the mutex released; Stop wakes that thread and joins it.
 */
#include "app/core/LExitDeadline.h"

#include <cstdio>

#include <unistd.h>

void LExitDeadline::Start(std::chrono::milliseconds timeout, Expired expired) {
    std::lock_guard lock(m_mutex);
    if (m_started || m_stopped)
        return;
    m_started = true;
    if (!expired)
        expired = [] { EndProcessNow(); };
    m_thread = std::thread([this, timeout, expired = std::move(expired)] {
        std::unique_lock wait(m_mutex);
        if (m_wake.wait_for(wait, timeout, [this] { return m_stopped; }))
            return;
        wait.unlock();
        expired();
    });
}

void LExitDeadline::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void LExitDeadline::EndProcessNow() {
    static const char message[] = "QuorvinApp: the session's end did not finish in time; ending now.\n";
    // Uses write and _exit rather than stdio and exit, so no stream locks or atexit handlers that
    // a stuck thread may hold are touched.
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, message, sizeof message - 1);
    _exit(1);
}
