// The desktop program's background jobs (folder listing, XML information reader, folder
// watcher, ...): each can be asked to stop and waited for. Before the main window goes, every
// job is asked to stop and waited for within a bound, so that no worker outlives the windows
// it reports to; one that does not end in time is left to finish on its own. A job of any layer
// joins as it is: the interface and the thread job live in engine/util.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/util/LBackgroundJob.h"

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
