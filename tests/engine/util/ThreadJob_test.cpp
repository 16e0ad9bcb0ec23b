// A thread job's reports: each notification carries the job's own id through the callback it was
// given, ids are never given twice, and stopping ends the work.
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/util/LBackgroundJob.h"

namespace {

using namespace std::chrono_literals;

TEST(ThreadJob, ReportsCarryTheJobsIdAndStopEndsTheWork) {
    std::mutex mutex;
    std::vector<std::pair<int, std::uint64_t>> posted;
    const LNotifyCallback record = [&](int id, std::uint64_t jobId) {
        std::lock_guard lock(mutex);
        posted.emplace_back(id, jobId);
    };
    auto job = std::make_unique<LThreadJob>(
        u"lister", record, [](const std::atomic<bool>& stop, const LThreadJob::Notify& notify) {
            notify(notify::kFolderChanged);
            while (!stop)
                std::this_thread::sleep_for(1ms);
            notify(notify::kFolderWatcherEnded);
        });
    const std::uint64_t id = job->GetJobId();
    EXPECT_NE(id, 0u);
    job->RequestStop();
    ASSERT_TRUE(job->WaitForEnd(120s));
    EXPECT_TRUE(job->HasEnded());
    const std::vector<std::pair<int, std::uint64_t>> expected = {{notify::kFolderChanged, id},
                                                                 {notify::kFolderWatcherEnded, id}};
    EXPECT_EQ(posted, expected);

    // Ids are never given twice, also by jobs made at once on several threads.
    std::set<std::uint64_t> ids{id};
    std::vector<std::uint64_t> made(400);
    std::vector<std::thread> makers;
    for (int t = 0; t < 4; ++t)
        makers.emplace_back([&made, t] {
            for (int n = 0; n < 100; ++n)
                made[static_cast<std::size_t>(t * 100 + n)] = NextJobId();
        });
    for (auto& maker : makers)
        maker.join();
    ids.insert(made.begin(), made.end());
    EXPECT_EQ(ids.size(), 401u);
}

} // namespace
