// The Large File Viewer's app-side pieces without a window: the scans on workers (progress at
// most once per 50 ms, the end told once, a cancel that waits for the worker) and the enabling
// of its two open commands.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "app/core/DocumentCommands.h"
#include "app/core/LBackgroundJobs.h"
#include "app/core/LLargeFileIndexJobs.h"

namespace {

// The hub's part: notifications queued from any thread, handled on the test's.
struct Queue {
    std::mutex mutex;
    std::deque<std::pair<int, std::uint64_t>> posts;
    LNotifyCallback Callback() {
        return [this](int id, std::uint64_t job) {
            std::lock_guard lock(mutex);
            posts.emplace_back(id, job);
        };
    }
    // Handles what came until the end was told (or the time is up).
    bool Drain(LLargeFileIndexJobs& jobs, bool& ended) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!ended && std::chrono::steady_clock::now() < until) {
            std::pair<int, std::uint64_t> post{0, 0};
            {
                std::lock_guard lock(mutex);
                if (!posts.empty()) {
                    post = posts.front();
                    posts.pop_front();
                }
            }
            if (post.first == notify::kLargeFileIndexProgress)
                jobs.HandleProgress(post.second);
            else if (post.first == notify::kLargeFileIndexEnded)
                jobs.HandleEnded(post.second);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return ended;
    }
    std::size_t Pending() {
        std::lock_guard lock(mutex);
        return posts.size();
    }
    // Handles what is queued now: after a cancel the worker has posted all it ever will.
    void DrainQueued(LLargeFileIndexJobs& jobs) {
        std::deque<std::pair<int, std::uint64_t>> queued;
        {
            std::lock_guard lock(mutex);
            queued.swap(posts);
        }
        for (const auto& [id, job] : queued) {
            if (id == notify::kLargeFileIndexProgress)
                jobs.HandleProgress(job);
            else if (id == notify::kLargeFileIndexEnded)
                jobs.HandleEnded(job);
        }
    }
};

TEST(LargeFileIndexJobs, ReportsProgressThenTheEndOnce) {
    Queue queue;
    LBackgroundJobs list;
    LLargeFileIndexJobs jobs(&list, queue.Callback());
    std::vector<int> percents;
    bool ended = false;
    bool indexed = false;
    const std::uint64_t id = jobs.Start(
        1000,
        [](LLineDetectionCallBacks& progress) {
            // Ten steps 20 ms apart: each is reported.
            for (int i = 0; i < 10; ++i) {
                if (!progress.OnProgress(100))
                    return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
            }
            return true;
        },
        [&](int percent) { percents.push_back(percent); },
        [&](bool ok, bool stopped) {
            ended = true;
            indexed = ok && !stopped;
        });
    EXPECT_EQ(list.GetCount(), 1u) << "in the program's background jobs";
    EXPECT_TRUE(jobs.IsRunning(id));
    ASSERT_TRUE(queue.Drain(jobs, ended));
    EXPECT_TRUE(indexed);
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(jobs.GetCount(), 0u);
    jobs.HandleEnded(id); // a late word of a job gone: nothing
}

TEST(LargeFileIndexJobs, CancelStopsTheScanAndWaitsForIt) {
    Queue queue;
    LLargeFileIndexJobs jobs(nullptr, queue.Callback());
    std::atomic<bool> scanning{false};
    std::atomic<bool> returned{false};
    bool ended = false;
    const std::uint64_t id = jobs.Start(
        0,
        [&](LLineDetectionCallBacks& progress) {
            scanning = true;
            while (progress.OnProgress(1))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            returned = true;
            return false;
        },
        {}, [&](bool, bool) { ended = true; });
    while (!scanning)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    jobs.Cancel(id);
    EXPECT_TRUE(returned) << "the worker let go before Cancel returned";
    EXPECT_FALSE(jobs.IsRunning(id));
    queue.DrainQueued(jobs); // nothing of the cancelled scan is told
    EXPECT_FALSE(ended);
}

// A worker that does not heed the stop (a read that does not return) keeps the GUI thread
// waiting no longer than the bound: the cancel gives up on it, and its late end tells nothing.
TEST(LargeFileIndexJobs, ACancelGivesUpOnAWorkerStuckInARead) {
    Queue queue;
    LBackgroundJobs list;
    auto jobs = std::make_unique<LLargeFileIndexJobs>(&list, queue.Callback());
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::atomic<bool> reading{false};
    bool ended = false;
    // What the work uses it owns: the gate's future is a copy.
    const std::uint64_t id = jobs->Start(
        0,
        [opened, &reading](LLineDetectionCallBacks&) {
            reading = true;
            opened.wait(); // stuck in its read, whatever the stop flag says
            return true;
        },
        {}, [&](bool, bool) { ended = true; });
    while (!reading)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto cancel = std::async(std::launch::async, [&] { return jobs->Cancel(id); });
    const bool returned = cancel.wait_for(std::chrono::seconds(120)) == std::future_status::ready;
    gate.set_value(); // the read returns: the worker ends by itself
    ASSERT_TRUE(returned) << "the cancel waited for the stuck worker";
    EXPECT_FALSE(cancel.get()) << "the worker was still running";
    EXPECT_FALSE(jobs->IsRunning(id));
    EXPECT_EQ(list.GetCount(), 0u) << "no longer among the program's jobs";
    // Its last word arrives later and is dropped; the window's callback is never called.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (queue.Pending() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    queue.DrainQueued(*jobs);
    EXPECT_FALSE(ended);
    // The object goes at once too, whatever still runs.
    jobs.reset();
}

TEST(LargeFileViewerCommands, ExplorerOpenNeedsOneSelectedFile) {
    struct Case {
        LMainTabPage page;
        int selected;
        bool file, folder;
        bool enabled;
    };
    for (const Case& c : {Case{LMainTabPage::FileExplorer, 1, true, false, true},
                          Case{LMainTabPage::FileExplorer, 0, false, false, false},
                          Case{LMainTabPage::FileExplorer, 2, true, false, false},
                          Case{LMainTabPage::FileExplorer, 1, false, true, false},
                          Case{LMainTabPage::Editor, 1, true, false, false}}) {
        LDocumentCommandState state;
        state.page = c.page;
        state.selectedCount = c.selected;
        state.selectionHasFile = c.file;
        state.selectionHasFolder = c.folder;
        EXPECT_EQ(UpdateByRule(cmd::kOpenInLargeFileViewer, state)->enabled, c.enabled)
            << c.selected << c.file << c.folder;
        EXPECT_TRUE(UpdateByRule(cmd::kOpenInLargeFileViewerDialog, state)->enabled);
    }
}

} // namespace
