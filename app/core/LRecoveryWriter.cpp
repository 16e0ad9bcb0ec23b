/*
 * Writes the recovery copies on a worker thread whose timing follows the changes the GUI thread
 * reports. NoteChange and WriteNow only stamp times under the mutex and wake the thread. Run works
 * out from those stamps when the write is due, writes with the lock released, and after a failed
 * write holds the next try back by the longest delay. Stop sets the flag, wakes the thread and
 * joins it.
 */
#include "app/core/LRecoveryWriter.h"

#include <algorithm>
#include <cstdio>

#include "app/core/LRecoverySnapshot.h"
#include "platform/Utf.h"

LRecoveryWriter::LRecoveryWriter(std::shared_ptr<LRecoverySnapshot> snapshot, Timing timing)
    : m_snapshot(std::move(snapshot)), m_timing(timing), m_thread([this] { Run(); }) {}

LRecoveryWriter::~LRecoveryWriter() {
    Stop();
}

void LRecoveryWriter::NoteChange() {
    {
        std::lock_guard lock(m_mutex);
        m_last = Clock::now();
        if (!m_first)
            m_first = m_last;
    }
    m_wake.notify_one();
}

void LRecoveryWriter::WriteNow() {
    {
        std::lock_guard lock(m_mutex);
        m_last = Clock::now();
        m_first = m_last;
        m_now = true;
    }
    m_wake.notify_one();
}

void LRecoveryWriter::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

// With quiet 2 s and longest 5 s, changes at 0 s and 4 s give min(6 s, 5 s) = 5 s, so steady
// editing still gets written.
LRecoveryWriter::Clock::time_point LRecoveryWriter::Due(Clock::time_point first, Clock::time_point last,
                                                        const Timing& timing) {
    return std::min(last + timing.quiet, first + timing.longest);
}

void LRecoveryWriter::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_first.has_value(); });
        if (m_stop)
            return;
        // WriteNow skips the quiet and longest delays but still waits out the pause after a failed
        // write.
        const Clock::time_point due =
            m_now ? m_notBefore : std::max(Due(*m_first, m_last, m_timing), m_notBefore);
        if (Clock::now() < due) {
            m_wake.wait_until(lock, due, [this] { return m_stop; });
            continue;
        }
        // Reset before the unlock: the write runs unlocked so NoteChange never waits on it, and a
        // change noted meanwhile sets m_first again for a further write.
        m_first.reset();
        m_now = false;
        lock.unlock();
        std::u16string error;
        const bool written = m_snapshot->WriteCurrent(error);
        lock.lock();
        // A full disk is said once, not at every write.
        if (!written && error != m_lastError)
            std::fprintf(stderr, "QuorvinApp: the modified documents could not be kept for recovery: %s\n",
                         qv::Utf16ToUtf8(error).c_str());
        m_lastError = written ? std::u16string() : error;
        // Tried again a while later, changes or not.
        if (!written && !m_first)
            m_first = m_last = Clock::now();
        m_notBefore = written ? Clock::time_point() : Clock::now() + m_timing.longest;
    }
}
