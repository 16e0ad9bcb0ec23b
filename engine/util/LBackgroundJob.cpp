/*
 * Runs a job's work on a thread of its own. The stop flag, the done flag and the condition
 * variable sit in a State held by shared_ptr, which the thread keeps a copy of, so it can still
 * mark itself done after a detaching destructor has run.
 */
#include "engine/util/LBackgroundJob.h"

std::uint64_t NextJobId() {
    // Pre-increment of an atomic that starts at 0, so the first id is 1 and concurrent callers
    // each get a distinct id.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

LThreadJob::LThreadJob(std::u16string name, Work work)
    : m_name(std::move(name)), m_jobId(NextJobId()), m_state(std::make_shared<State>()) {
    Start(std::move(work));
}

LThreadJob::LThreadJob(std::u16string name, LNotifyCallback callback, ReportingWork work)
    : m_name(std::move(name)), m_jobId(NextJobId()), m_state(std::make_shared<State>()) {
    Start([jobId = m_jobId, callback = std::move(callback),
           work = std::move(work)](const std::atomic<bool>& stop) {
        // Captures callback by reference: it lives in the enclosing lambda, which stays alive for
        // the whole call of work.
        const Notify notify = [&callback, jobId](int id) {
            if (callback)
                callback(id, jobId);
        };
        work(stop, notify);
    });
}

void LThreadJob::Start(Work work) {
    m_thread = std::thread([state = m_state, work = std::move(work)] {
        work(state->stop);
        std::lock_guard lock(state->mutex);
        state->done = true;
        state->ended.notify_all();
    });
}

LThreadJob::~LThreadJob() {
    m_state->stop = true;
    if (!m_thread.joinable())
        return;
    // A thread still running is detached rather than joined, so destruction never blocks; the stop
    // flag set above asks it to end soon.
    if (HasEnded())
        m_thread.join();
    else
        m_thread.detach();
}

bool LThreadJob::HasEnded() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->done;
}

bool LThreadJob::WaitForEnd(std::chrono::milliseconds timeout) {
    {
        std::unique_lock lock(m_state->mutex);
        if (!m_state->ended.wait_for(lock, timeout, [this] { return m_state->done; }))
            return false;
    }
    if (m_thread.joinable())
        m_thread.join();
    return true;
}
