#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/LSignalPipe.h"

namespace {

using namespace std::chrono_literals;

TEST(SignalPipe, HandsTermAndIntToTheWatcherAndRestoresTheOldHandlers) {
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
        std::unique_lock lock(mutex);
        ASSERT_TRUE(arrived.wait_for(lock, 120s, [&] { return signals.size() == 2; }));
        EXPECT_EQ(signals, (std::vector<int>{SIGTERM, SIGINT}));
        EXPECT_NE(handlerThread, std::this_thread::get_id());
    }
    struct sigaction current {};
    sigaction(SIGTERM, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
    sigaction(SIGINT, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL);
}

} // namespace
