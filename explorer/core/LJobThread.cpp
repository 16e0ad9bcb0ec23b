#include "explorer/core/LJobThread.h"

#include <system_error>

#include "engine/util/LBackgroundJob.h"

// The same ids as every other job's: the notification hub tells jobs apart by them.
LJobThread::LJobThread() : m_id(NextJobId()) {}

LJobThread::~LJobThread() {
    Stop();
}

bool LJobThread::Start(std::function<void()> work) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_started)
        return false;
    try {
        m_thread = std::thread([this, work = std::move(work)] {
            try {
                work();
            } catch (...) {
                // the work reports its own failures; a stray exception must not end the process
            }
            std::lock_guard<std::mutex> ended(m_mutex);
            m_ended = true;
            m_endedSignal.notify_all();
        });
    } catch (const std::system_error&) {
        return false;
    }
    m_started = true;
    return true;
}

bool LJobThread::HasEnded() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_started || m_ended;
}

bool LJobThread::WaitForEnd(std::chrono::milliseconds timeout) {
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_started)
            return true;
        auto ended = [this] { return m_ended; };
        if (timeout.count() < 0)
            m_endedSignal.wait(lock, ended);
        else if (!m_endedSignal.wait_for(lock, timeout, ended))
            return false;
    }
    std::lock_guard<std::mutex> join(m_joinMutex);
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
    return true;
}
