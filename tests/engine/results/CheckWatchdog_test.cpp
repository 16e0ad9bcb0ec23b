// The watchdog turns a check's stop flag at its time-out or at the caller's stop, and settles
// what a check returns past its time-out as not done.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/results/LCheckWatchdog.h"
#include "engine/results/LValidateItem.h"
#include "engine/results/LValidateResults.h"
#include "platform/Utf.h"

namespace {

// Waits (a minute at most, far past any time-out here) for the flag to turn.
bool Turns(const std::atomic<bool>* flag) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!flag->load()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(CheckWatchdog, TheStopFlagTurnsAtTheTimeOutAndTheResultsAreNotDone) {
    std::atomic<bool> callerStop{false};
    LValidateItem item;
    item.m_timeout = 5;
    item.m_stop = &callerStop;
    {
        LCheckWatchdog watch(item);
        ASSERT_NE(item.m_stop, &callerStop);
        ASSERT_TRUE(Turns(item.m_stop));
        EXPECT_FALSE(callerStop.load()) << "the caller's flag is the caller's";
        EXPECT_TRUE(watch.TimedOut());
        LValidateResults results;
        results.m_done = true;
        results.m_valid = true;
        watch.Settle(results);
        EXPECT_FALSE(results.m_done);
        EXPECT_FALSE(results.m_valid);
        EXPECT_EQ(qv::U8(results.m_generalMessage), "The time-out of 5 ms was reached.");
    }
    EXPECT_EQ(item.m_stop, &callerStop);
}

TEST(CheckWatchdog, TheCallersStopReachesTheCheckAndStaysAStop) {
    std::atomic<bool> callerStop{false};
    LValidateItem item;
    item.m_timeout = 600000;
    item.m_stop = &callerStop;
    LCheckWatchdog watch(item);
    callerStop = true;
    ASSERT_TRUE(Turns(item.m_stop));
    LValidateResults results;
    results.m_generalMessage = u"The check was stopped.";
    watch.Settle(results);
    EXPECT_EQ(qv::U8(results.m_generalMessage), "The check was stopped.");
}

TEST(CheckWatchdog, ACheckWithinItsTimeOutOrWithoutOneIsLeftAsItIs) {
    LValidateItem item;
    item.m_timeout = 600000;
    {
        LCheckWatchdog watch(item);
        EXPECT_FALSE(item.m_stop->load());
        LValidateResults results;
        results.m_done = true;
        watch.Settle(results);
        EXPECT_TRUE(results.m_done);
    }
    LValidateItem untimed;
    LCheckWatchdog none(untimed);
    EXPECT_EQ(untimed.m_stop, nullptr);
    EXPECT_FALSE(none.TimedOut());
}

} // namespace
