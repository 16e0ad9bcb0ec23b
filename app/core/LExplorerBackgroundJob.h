// An explorer job (listing, XML-information reader) as one of the program's background jobs,
// so that SaveAllModified stops it within its bound with every other job. It shares the job
// with its owner: the thread is joined by whichever lets go last.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "engine/util/LBackgroundJob.h"

template <typename Job> class LExplorerBackgroundJob : public LBackgroundJob {
public:
    LExplorerBackgroundJob(std::shared_ptr<Job> job, std::u16string name)
        : m_job(std::move(job)), m_name(std::move(name)) {}

    void RequestStop() override { m_job->RequestStop(); }
    bool WaitForEnd(std::chrono::milliseconds timeout) override { return m_job->WaitForEnd(timeout); }
    std::u16string GetName() const override { return m_name; }
    const std::shared_ptr<Job>& GetJob() const { return m_job; }

private:
    std::shared_ptr<Job> m_job;
    std::u16string m_name;
};
