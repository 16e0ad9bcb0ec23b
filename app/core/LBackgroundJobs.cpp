/*
 * Keeps a mutex-guarded list of shared job handles that can be added, removed by address and
 * stopped together. StopAll works on a copy taken under the lock, so the stop requests and the
 * waits run without holding the mutex, and Add or Remove from other threads are not blocked
 * meanwhile.
 */
#include "app/core/LBackgroundJobs.h"

#include <algorithm>

void LBackgroundJobs::Add(std::shared_ptr<LBackgroundJob> job) {
    // Null handles are never stored, so StopAll can call every held job without a check.
    if (!job)
        return;
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
}

void LBackgroundJobs::Remove(const LBackgroundJob* job) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_jobs, [job](const auto& held) { return held.get() == job; });
}

std::size_t LBackgroundJobs::GetCount() const {
    std::lock_guard lock(m_mutex);
    return m_jobs.size();
}

std::vector<std::u16string> LBackgroundJobs::StopAll(std::chrono::milliseconds bound) {
    std::vector<std::shared_ptr<LBackgroundJob>> jobs;
    {
        std::lock_guard lock(m_mutex);
        jobs = m_jobs;
    }
    for (const auto& job : jobs)
        job->RequestStop();
    const auto end = std::chrono::steady_clock::now() + bound;
    std::vector<std::shared_ptr<LBackgroundJob>> running;
    for (const auto& job : jobs) {
        // Each wait gets only what is left of the one shared deadline, clamped at zero: with a
        // 2000 ms bound and a first job that takes 1500 ms, the second waits at most 500 ms and
        // any later one is only polled with 0.
        const auto left = std::max(
            std::chrono::milliseconds(0),
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()));
        if (!job->WaitForEnd(left))
            running.push_back(job);
    }
    std::vector<std::u16string> names;
    {
        std::lock_guard lock(m_mutex);
        // Drops only the jobs of the copy that ended; jobs added during the stop were not in the
        // copy and stay in the list.
        std::erase_if(m_jobs, [&](const auto& held) {
            return std::find(jobs.begin(), jobs.end(), held) != jobs.end() &&
                   std::find(running.begin(), running.end(), held) == running.end();
        });
    }
    for (const auto& job : running)
        names.push_back(job->GetName());
    return names;
}
