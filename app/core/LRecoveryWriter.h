// Writes the recovery copies of the modified documents (LRecoverySnapshot::WriteCurrent) on a
// thread of its own while the program runs, so that no end needs the GUI thread: a crash, a
// kill -9, an out-of-memory kill or a power loss leaves the documents as they stood a few
// seconds before, offered at the next start. A write comes a quiet moment after the last change
// the GUI thread took, and while changes go on at most a while after the first one not written.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class LRecoverySnapshot;

// When the writer writes.
struct LRecoveryWriteTiming {
    std::chrono::milliseconds quiet{2000};   // after the last change
    std::chrono::milliseconds longest{5000}; // after the first change not written
};

class LRecoveryWriter {
public:
    using Clock = std::chrono::steady_clock;
    using Timing = LRecoveryWriteTiming;

    explicit LRecoveryWriter(std::shared_ptr<LRecoverySnapshot> snapshot, Timing timing = {});
    ~LRecoveryWriter();
    LRecoveryWriter(const LRecoveryWriter&) = delete;
    LRecoveryWriter& operator=(const LRecoveryWriter&) = delete;

    // GUI thread: the snapshot's copies changed.
    void NoteChange();
    // The same, written at once (long work on the GUI thread begins).
    void WriteNow();
    // Ends the thread once a write under way has ended; nothing is written after it.
    void Stop();

    // When the next write is due, given the first and the last change not yet written.
    static Clock::time_point Due(Clock::time_point first, Clock::time_point last, const Timing& timing);

private:
    void Run();

    std::shared_ptr<LRecoverySnapshot> m_snapshot;
    Timing m_timing;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::optional<Clock::time_point> m_first; // the first change not written
    Clock::time_point m_last;                 // the last change
    Clock::time_point m_notBefore;            // after a failed write
    bool m_now = false;                       // the next write is due at once
    std::u16string m_lastError;               // said once until it changes
    std::thread m_thread;
};
