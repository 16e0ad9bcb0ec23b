#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "app/core/LBackgroundJobs.h"

namespace {

using namespace std::chrono_literals;

// Polls its stop flag like a folder worker between files.
std::shared_ptr<LThreadJob> CooperativeJob(std::u16string name) {
    return std::make_shared<LThreadJob>(std::move(name), [](const std::atomic<bool>& stop) {
        while (!stop)
            std::this_thread::sleep_for(1ms);
    });
}

TEST(BackgroundJobs, StopAllEndsEveryJobAndForgetsThem) {
    LBackgroundJobs jobs;
    auto a = CooperativeJob(u"listing");
    auto b = CooperativeJob(u"watcher");
    jobs.Add(a);
    jobs.Add(b);
    EXPECT_EQ(jobs.GetCount(), 2u);
    EXPECT_TRUE(jobs.StopAll(120s).empty());
    EXPECT_EQ(jobs.GetCount(), 0u);
    EXPECT_TRUE(a->HasEnded());
    EXPECT_TRUE(b->HasEnded());
}

TEST(BackgroundJobs, AJobThatDoesNotEndIsNamedAfterTheBound) {
    LBackgroundJobs jobs;
    auto done = std::make_shared<LThreadJob>(u"done", [](const std::atomic<bool>&) {});
    ASSERT_TRUE(done->WaitForEnd(120s));
    jobs.Add(done);
    // Ignores the flag until the test lets it go, as a read stuck on a slow disk would: StopAll
    // returns while it still runs (else the test would hang here).
    std::promise<void> release;
    auto stuck = std::make_shared<LThreadJob>(
        u"stuck reader", [gate = release.get_future().share()](const std::atomic<bool>&) { gate.wait(); });
    jobs.Add(stuck);
    const auto running = jobs.StopAll(100ms);
    EXPECT_EQ(running, std::vector<std::u16string>{u"stuck reader"});
    EXPECT_EQ(jobs.GetCount(), 1u);
    EXPECT_FALSE(stuck->HasEnded());
    release.set_value();
    EXPECT_TRUE(stuck->WaitForEnd(120s));
}

TEST(BackgroundJobs, RemovedJobsAreNotStopped) {
    LBackgroundJobs jobs;
    auto job = CooperativeJob(u"done early");
    jobs.Add(job);
    jobs.Remove(job.get());
    EXPECT_TRUE(jobs.StopAll(100ms).empty());
    EXPECT_FALSE(job->HasEnded());
    job->RequestStop();
    EXPECT_TRUE(job->WaitForEnd(120s));
}

} // namespace
