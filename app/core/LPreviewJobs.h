// The Preview pane's transformations off the GUI thread: one run per document at a time as far
// as anyone sees. A newer run of a document supersedes the older one, whose answer is never
// handed out and whose output is deleted; a document that goes cancels its run, which then
// leaves no file behind. Each run writes to a file of its own beside the preview file, which
// takes the preview file's place only when its answer is taken on the GUI thread, so an older
// run that ends late never overwrites a newer preview.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "editor/core/DocumentPreview.h"
#include "engine/util/LNotify.h"

class LBackgroundJobs;
class LDocumentInterface;
class LXSLEngine;

struct LPreviewRunResult {
    const LDocumentInterface* document = nullptr;
    LPreviewOutcome outcome;
    bool tellFailure = false;
};

class LPreviewJobs {
public:
    // Runs on the worker: the transformation, a file output into outputPath.
    using Work = std::function<LPreviewOutcome(const std::u16string& outputPath)>;

    // jobs may be null; notify carries kPreviewDone to the GUI thread.
    LPreviewJobs(LBackgroundJobs* jobs, LNotifyCallback notify);
    // Cancels every run and waits for those under way (EndAll).
    ~LPreviewJobs();
    LPreviewJobs(const LPreviewJobs&) = delete;
    LPreviewJobs& operator=(const LPreviewJobs&) = delete;

    // Starts the document's run (file: its preview file); a run of the document under way is
    // superseded. The run's id.
    std::uint64_t Start(const LDocumentInterface* document, const LPreviewFileEntry& file, bool tellFailure,
                        Work work);
    // A run of the plan's transformation. It keeps the engine until it ends: one the application
    // replaces or deletes meanwhile goes only after the runs that use it.
    std::uint64_t StartTransform(const LDocumentInterface* document, const LPreviewFileEntry& file,
                                 bool tellFailure, std::shared_ptr<LXSLEngine> engine, LPreviewPlan plan);
    // The document has a run whose answer is still to come.
    bool IsRunning(const LDocumentInterface* document) const;
    std::size_t GetRunningCount() const;
    // Runs whose end has not been taken yet, superseded and cancelled ones among them.
    std::size_t GetLiveCount() const { return m_runs.size(); }
    // The document's run (if any) is dropped: nothing is handed out, its output goes.
    void Cancel(const LDocumentInterface* document);
    void CancelAll();
    // Cancels every run and waits until none is under way any more, however long a
    // transformation takes (the Java side cannot be interrupted): afterwards no run touches the
    // engine, the Java runtime or the output folder. A run not yet started does no work.
    void EndAll();

    // GUI thread, the handler of kPreviewDone: the run's answer when it is its document's latest
    // (a file output then in the preview file's place; a failure to put it there is the
    // answer's error). Nothing for superseded, cancelled or unknown runs.
    std::optional<LPreviewRunResult> TakeFinished(std::uint64_t jobId);

    // The file a run writes to before its output takes the preview file's place.
    static std::u16string RunOutputPath(const std::u16string& previewPath, std::uint64_t jobId);

private:
    struct Run;
    void Drop(const std::shared_ptr<Run>& run);
    void Retire(const std::shared_ptr<Run>& run);

    LBackgroundJobs* m_jobs;
    LNotifyCallback m_notify;
    // Every run not yet retired, by id; the latest of each document.
    std::map<std::uint64_t, std::shared_ptr<Run>> m_runs;
    std::map<const LDocumentInterface*, std::uint64_t> m_latest;
};
