#include <chrono>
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
    EXPECT_TRUE(jobs.StopAll(2s).empty());
    EXPECT_EQ(jobs.GetCount(), 0u);
    EXPECT_TRUE(a->HasEnded());
    EXPECT_TRUE(b->HasEnded());
}

TEST(BackgroundJobs, AJobThatDoesNotEndIsNamedAfterTheBound) {
    LBackgroundJobs jobs;
    jobs.Add(CooperativeJob(u"quick"));
    // ignores the flag for a while, as a read stuck on a slow disk would
    auto slow = std::make_shared<LThreadJob>(
        u"stuck reader", [](const std::atomic<bool>&) { std::this_thread::sleep_for(600ms); });
    jobs.Add(slow);
    const auto start = std::chrono::steady_clock::now();
    const auto running = jobs.StopAll(100ms);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(running, std::vector<std::u16string>{u"stuck reader"});
    EXPECT_LT(took, 500ms);
    EXPECT_EQ(jobs.GetCount(), 1u);
    EXPECT_TRUE(slow->WaitForEnd(5s));
}

TEST(BackgroundJobs, RemovedJobsAreNotStopped) {
    LBackgroundJobs jobs;
    auto job = CooperativeJob(u"done early");
    jobs.Add(job);
    jobs.Remove(job.get());
    EXPECT_TRUE(jobs.StopAll(100ms).empty());
    EXPECT_FALSE(job->HasEnded());
    job->RequestStop();
    EXPECT_TRUE(job->WaitForEnd(2s));
}

} // namespace
