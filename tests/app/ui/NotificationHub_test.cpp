// The hub that carries workers' notifications to the GUI thread, on a console event loop (no
// display): order per thread, every event once, nothing after the hub is gone.
#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/timer.h>

#include "app/ui/LNotificationHub.h"
#include "engine/util/LBackgroundJob.h"
#include "tests/support/TestSupport.h"

namespace {

class NotificationHub : public testing::Test {
protected:
    // Runs a console event loop until done() holds or the time is up.
    // The console application wx makes is no wxApp: wxTheApp would be a wrong downcast.
    bool RunLoop(const std::function<bool()>& done,
                 std::chrono::milliseconds timeout = qv::test::kHangBound) {
        wxAppConsole* const app = wxAppConsole::GetInstance();
        std::unique_ptr<wxEventLoopBase> loop(app->GetTraits()->CreateEventLoop());
        wxEventLoopActivator active(loop.get());
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            loop->DispatchTimeout(10);
            app->ProcessPendingEvents();
        }
        return done();
    }

    wxInitializer m_wx;
};

TEST_F(NotificationHub, FourThreadsPostAThousandEachAndAllArriveInOrderPerThread) {
    ASSERT_TRUE(m_wx.IsOk());
    constexpr int kThreads = 4;
    constexpr int kPerThread = 1000;
    LNotificationHub hub;
    std::map<std::uint64_t, std::vector<int>> seen; // job -> sequence numbers in arrival order
    int other = 0;
    // The number rides in the job identity: job k posts k * 10000 + n.
    hub.Register(32902, [&](const LNotifyEvent& event) {
        seen[event.GetJobId() / 10000].push_back(static_cast<int>(event.GetJobId() % 10000));
    });
    hub.Register(33105, [&](const LNotifyEvent&) { ++other; });
    std::vector<std::thread> workers;
    auto sender = hub.GetSender();
    for (int t = 1; t <= kThreads; ++t)
        workers.emplace_back([sender, t] {
            for (int n = 0; n < kPerThread; ++n)
                sender->Post(32902, static_cast<std::uint64_t>(t) * 10000 + n);
            sender->Post(33105, t);
            sender->Post(40000, t); // no handler: dropped
        });
    for (auto& worker : workers)
        worker.join();
    ASSERT_TRUE(RunLoop([&] {
        std::size_t total = 0;
        for (const auto& [job, numbers] : seen)
            total += numbers.size();
        return total == kThreads * kPerThread && other == kThreads;
    }));
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kThreads));
    for (const auto& [job, numbers] : seen) {
        ASSERT_EQ(numbers.size(), static_cast<std::size_t>(kPerThread)) << job;
        for (int n = 0; n < kPerThread; ++n)
            ASSERT_EQ(numbers[n], n) << "thread " << job;
    }
}

TEST_F(NotificationHub, NothingArrivesAfterTheHubIsGone) {
    ASSERT_TRUE(m_wx.IsOk());
    int handled = 0;
    std::shared_ptr<LNotificationHub::Sender> sender;
    std::atomic<int> posted{0};
    std::thread worker;
    {
        LNotificationHub hub;
        hub.Register(32903, [&](const LNotifyEvent&) { ++handled; });
        sender = hub.GetSender();
        // A worker keeps posting while the hub goes, until a post is refused; events still
        // queued then go with the hub.
        worker = std::thread([&] {
            while (sender->Post(32903, 7)) {
                ++posted;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        ASSERT_TRUE(RunLoop([&] { return handled > 20; }));
    }
    worker.join();
    const int before = handled;
    // Let anything left run: nothing may reach a handler.
    RunLoop([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(handled, before);
    EXPECT_GE(posted.load(), before);
    EXPECT_FALSE(sender->Post(32903));
}

// A job of a layer without wx reports through the hub's plain callback: its notifications arrive
// on the GUI thread with its job id; the callback outlives the hub harmlessly.
TEST_F(NotificationHub, AThreadJobReportsThroughThePlainCallbackWithItsId) {
    ASSERT_TRUE(m_wx.IsOk());
    std::vector<std::uint64_t> done;
    LNotifyCallback callback;
    {
        LNotificationHub hub;
        hub.Register(notify::kDirectoryStructureDone,
                     [&](const LNotifyEvent& event) { done.push_back(event.GetJobId()); });
        callback = hub.GetNotifyCallback();
        LThreadJob job(u"structure", callback,
                       [](const std::atomic<bool>&, const LThreadJob::Notify& notify) {
                           notify(notify::kDirectoryStructureDone);
                       });
        ASSERT_TRUE(job.WaitForEnd(qv::test::kHangBound));
        ASSERT_TRUE(RunLoop([&] { return !done.empty(); }));
        EXPECT_EQ(done, std::vector<std::uint64_t>{job.GetJobId()});
    }
    callback(notify::kDirectoryStructureDone, 1); // dropped: the hub is gone
    EXPECT_EQ(done.size(), 1u);
}

} // namespace
