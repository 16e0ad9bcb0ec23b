#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <unistd.h>

#include "app/core/LExitDeadline.h"
#include "app/core/LSignalPipe.h"

namespace {

using namespace std::chrono_literals;

TEST(SignalPipe, HandsTermIntAndHupToTheWatcherAndRestoresTheOldHandlers) {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<int> signals;
    std::thread::id handlerThread;
    {
        LSignalPipe pipe;
        ASSERT_TRUE(pipe.Install([&](int signal) {
            std::lock_guard lock(mutex);
            signals.push_back(signal);
            handlerThread = std::this_thread::get_id();
            arrived.notify_all();
        }));
        LSignalPipe second;
        EXPECT_FALSE(second.Install([](int) {})); // one per process
        std::raise(SIGTERM);
        std::raise(SIGINT);
        std::raise(SIGHUP);
        std::unique_lock lock(mutex);
        ASSERT_TRUE(arrived.wait_for(lock, 120s, [&] { return signals.size() == 3; }));
        EXPECT_EQ(signals, (std::vector<int>{SIGTERM, SIGINT, SIGHUP}));
        EXPECT_NE(handlerThread, std::this_thread::get_id());
    }
    struct sigaction current {};
    sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
    sigaction(SIGINT, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
    sigaction(SIGHUP, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

// Started under nohup: a hang-up is not ours to end on.
TEST(SignalPipe, LeavesAnIgnoredHangUpIgnored) {
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, SIG_IGN);
            LSignalPipe pipe;
            if (!pipe.Install([](int signal) { _exit(signal == SIGHUP ? 3 : 4); }))
                _exit(5);
            std::raise(SIGHUP);
            std::raise(SIGTERM);
            for (;;)
                pause();
        },
        testing::ExitedWithCode(4), "");
}

// The end of a session on a signal is bounded: whatever the process waits on, it is ended once
// the time is up; a later start of the clock (a second signal) does not move it; an orderly end
// stops it.
TEST(ExitDeadline, EndsAProcessThatDoesNotEndInTime) {
    EXPECT_EXIT(
        {
            LExitDeadline deadline;
            deadline.Start(50ms);
            for (;;)
                pause(); // stuck, as a wait without a bound would be
        },
        testing::ExitedWithCode(1), "did not finish in time");
}

TEST(ExitDeadline, ASecondStartKeepsTheFirstTimeAndStopEndsIt) {
    std::mutex mutex;
    std::condition_variable expired;
    int count = 0;
    const auto onExpiry = [&] {
        std::lock_guard lock(mutex);
        ++count;
        expired.notify_all();
    };
    {
        LExitDeadline deadline;
        deadline.Start(100ms, onExpiry);
        deadline.Start(std::chrono::hours(1), onExpiry);
        EXPECT_TRUE(deadline.IsStarted());
        std::unique_lock lock(mutex);
        EXPECT_TRUE(expired.wait_for(lock, 60s, [&] { return count == 1; }))
            << "the first start's time holds";
    }
    LExitDeadline stopped;
    stopped.Start(std::chrono::hours(1), onExpiry);
    stopped.Stop();
    stopped.Start(1ms, onExpiry); // an ended deadline does not start again
    stopped.Stop();
    std::lock_guard lock(mutex);
    EXPECT_EQ(count, 1);
}

} // namespace
