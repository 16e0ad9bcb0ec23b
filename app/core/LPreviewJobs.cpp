/*
 * Runs each preview transformation as an LThreadJob whose end reaches the GUI thread as
 * kPreviewDone. Start files the run in m_runs by job id and as its document's entry in m_latest.
 * Cancel, or a newer Start, takes the m_latest entry away and drops the run. TakeFinished later
 * retires any ended run but hands out only the document's latest. Worker and GUI thread share just
 * a Shared block under its mutex, which settles who deletes the run's part file.
 */
#include "app/core/LPreviewJobs.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "app/core/LBackgroundJobs.h"
#include "engine/util/LBackgroundJob.h"
#include "engine/util/PathUtils.h"
#include "platform/Utf.h"

namespace {

// What a worker shares with the GUI thread; never the job itself, which its own thread must not
// end up destroying.
struct Shared {
    std::mutex mutex;
    std::u16string output; // empty: the preview is no generated file, nothing is written
    // Each flag is set once under the mutex, done by the worker and dropped by Drop; whichever
    // side sets its flag second sees the other's flag and deletes the part file, so it goes
    // whether the drop comes before or after the end.
    bool done = false;
    bool dropped = false;
    LPreviewOutcome outcome;
};

} // namespace

struct LPreviewJobs::Run {
    const LDocumentInterface* document = nullptr;
    LPreviewFileEntry file;
    bool tellFailure = false;
    std::shared_ptr<LThreadJob> job;
    std::shared_ptr<Shared> shared;
};

LPreviewJobs::LPreviewJobs(LBackgroundJobs* jobs, LNotifyCallback notify)
    : m_jobs(jobs), m_notify(std::move(notify)) {}

LPreviewJobs::~LPreviewJobs() {
    EndAll();
}

void LPreviewJobs::EndAll() {
    CancelAll();
    for (auto& [id, run] : m_runs) {
        // WaitForEnd is repeated with no overall bound, so this returns only after every worker,
        // superseded ones included, has ended.
        while (!run->job->WaitForEnd(std::chrono::hours(1))) {
        }
        if (m_jobs)
            m_jobs->Remove(run->job.get());
    }
    m_runs.clear();
}

std::u16string LPreviewJobs::RunOutputPath(const std::u16string& previewPath, std::uint64_t jobId) {
    // Example: preview path out.html and job id 42 give out.html.42.part, so runs of the same
    // preview never share a file.
    return previewPath + u"." + qv::Utf8ToUtf16(std::to_string(jobId)) + u".part";
}

std::uint64_t LPreviewJobs::Start(const LDocumentInterface* document, const LPreviewFileEntry& file,
                                  bool tellFailure, Work work) {
    Cancel(document);
    auto run = std::make_shared<Run>();
    run->document = document;
    run->file = file;
    run->tellFailure = tellFailure;
    auto shared = std::make_shared<Shared>();
    run->shared = shared;
    // The output is named after the job's id: the worker waits until it is set.
    std::unique_lock naming(shared->mutex);
    LThreadJob::ReportingWork body = [shared, work = std::move(work)](const std::atomic<bool>& stop,
                                                                      const LThreadJob::Notify& notify) {
        std::u16string output;
        {
            std::lock_guard lock(shared->mutex);
            output = shared->output;
        }
        // Cancelled, or the program ends, before it began: nobody wants the work.
        LPreviewOutcome outcome;
        outcome.kind = LPreviewOutcome::Kind::Failed;
        // stop is read only here: a stop requested after the work began does not interrupt it, and
        // a run stopped earlier reports Failed without calling work.
        if (!stop)
            outcome = work(output);
        {
            std::lock_guard lock(shared->mutex);
            shared->done = true;
            if (shared->dropped) {
                if (!output.empty())
                    DeletePathSilently(output);
            } else {
                shared->outcome = std::move(outcome);
            }
        }
        // Posted for dropped runs too, so TakeFinished still retires them from m_runs and m_jobs.
        notify(notify::kPreviewDone);
    };
    run->job = std::make_shared<LThreadJob>(u"Preview", m_notify, std::move(body));
    const std::uint64_t id = run->job->GetJobId();
    // For a preview that is not a generated file, output stays empty and work gets an empty path.
    if (file.generated)
        shared->output = RunOutputPath(file.path, id);
    naming.unlock();
    m_runs.emplace(id, run);
    m_latest[document] = id;
    if (m_jobs)
        m_jobs->Add(run->job);
    return id;
}

std::uint64_t LPreviewJobs::StartTransform(const LDocumentInterface* document, const LPreviewFileEntry& file,
                                           bool tellFailure, std::shared_ptr<LXSLEngine> engine,
                                           LPreviewPlan plan) {
    auto shared = std::make_shared<const LPreviewPlan>(std::move(plan));
    return Start(document, file, tellFailure,
                 [engine = std::move(engine), shared](const std::u16string& output) {
                     return RunPreviewPlan(engine.get(), *shared, output);
                 });
}

bool LPreviewJobs::IsRunning(const LDocumentInterface* document) const {
    return m_latest.count(document) != 0;
}

std::size_t LPreviewJobs::GetRunningCount() const {
    return m_latest.size();
}

void LPreviewJobs::Drop(const std::shared_ptr<Run>& run) {
    run->job->RequestStop();
    Shared& shared = *run->shared;
    std::lock_guard lock(shared.mutex);
    shared.dropped = true;
    // Ended already: its output is here to delete; else the worker deletes it when it ends.
    if (shared.done && !shared.output.empty())
        DeletePathSilently(shared.output);
}

void LPreviewJobs::Cancel(const LDocumentInterface* document) {
    const auto latest = m_latest.find(document);
    if (latest == m_latest.end())
        return;
    const auto run = m_runs.find(latest->second);
    // Erased before the drop, so this run's later TakeFinished finds no match and hands nothing
    // out.
    m_latest.erase(latest);
    if (run != m_runs.end())
        Drop(run->second);
}

void LPreviewJobs::CancelAll() {
    while (!m_latest.empty())
        Cancel(m_latest.begin()->first);
}

void LPreviewJobs::Retire(const std::shared_ptr<Run>& run) {
    // The worker posted its last word: its thread ends at once.
    run->job->WaitForEnd(std::chrono::seconds(5));
    if (m_jobs)
        m_jobs->Remove(run->job.get());
    m_runs.erase(run->job->GetJobId());
}

std::optional<LPreviewRunResult> LPreviewJobs::TakeFinished(std::uint64_t jobId) {
    const auto found = m_runs.find(jobId);
    if (found == m_runs.end())
        return std::nullopt;
    const std::shared_ptr<Run> run = found->second;
    Shared& shared = *run->shared;
    {
        std::lock_guard lock(shared.mutex);
        if (!shared.done)
            return std::nullopt;
    }
    // Retired before the latest check, so superseded and cancelled runs also leave m_runs here.
    Retire(run);
    const auto latest = m_latest.find(run->document);
    if (latest == m_latest.end() || latest->second != jobId)
        return std::nullopt; // superseded or cancelled: dropped already, its output gone
    m_latest.erase(latest);
    LPreviewRunResult result;
    result.document = run->document;
    result.tellFailure = run->tellFailure;
    result.outcome = std::move(shared.outcome);
    const std::u16string& output = shared.output;
    if (!output.empty()) {
        if (result.outcome.kind == LPreviewOutcome::Kind::File) {
            // A File outcome moves the part file onto the preview path; if the rename fails, the
            // part file is deleted and the answer turns into Failed with an error naming the
            // preview path.
            if (std::rename(qv::PathToNative(output).c_str(), qv::PathToNative(run->file.path).c_str()) !=
                0) {
                DeletePathSilently(output);
                result.outcome.kind = LPreviewOutcome::Kind::Failed;
                result.outcome.error = u"The preview could not be written to " + run->file.path + u".";
            }
        } else {
            DeletePathSilently(output);
        }
    }
    return result;
}
