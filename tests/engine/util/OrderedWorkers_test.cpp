// Results come back in item order whatever order the workers finish in, and no more than the
// window of them (or their weight limit) is ever held.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/util/OrderedWorkers.h"
#include "tests/support/TestSupport.h"

namespace {

// Holds an item until the items after it ran ahead and wait for their delivery, as a slow item
// would, however busy the machine keeps the others.
void WaitUntilHeld(const std::atomic<std::size_t>& held, std::size_t atLeast) {
    EXPECT_TRUE(qv::test::PollUntil([&] { return held.load() >= atLeast; }))
        << "the others stopped with " << held.load() << " held";
}

TEST(OrderedWorkers, DeliversInItemOrderAndHoldsAtMostTheWindow) {
    constexpr std::size_t kCount = 400;
    for (const unsigned workers : {1u, 3u, 8u}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        const std::size_t window = workers * 4;
        std::atomic<std::size_t> held{0}, mostHeld{0};
        std::vector<std::size_t> delivered;
        RunOrdered<std::size_t>(
            kCount, workers, window,
            [&] {
                return [&](std::size_t index) {
                    // Some items are the slowest: later ones finish first and have to wait. A
                    // worker that found the window full sleeps until half of it is free, so
                    // behind a slow item the others may stop with only half the window held.
                    if (workers > 1 && index % 50 == 0)
                        WaitUntilHeld(held, window / 2);
                    const std::size_t now = ++held;
                    std::size_t most = mostHeld;
                    while (now > most && !mostHeld.compare_exchange_weak(most, now)) {
                    }
                    return index * 3;
                };
            },
            [&](std::size_t index, std::size_t&& result) {
                --held;
                EXPECT_EQ(result, index * 3);
                delivered.push_back(index);
            });
        ASSERT_EQ(delivered.size(), kCount);
        for (std::size_t i = 0; i < kCount; ++i)
            ASSERT_EQ(delivered[i], i);
        // The window, and the one result being delivered.
        EXPECT_LE(mostHeld.load(), window + 1);
        if (workers > 1) {
            EXPECT_GE(mostHeld.load(), window / 2) << "the slow items never let the others run ahead";
        }
    }
}

TEST(OrderedWorkers, HoldsBackNoMoreThanTheWeightLimit) {
    constexpr std::size_t kCount = 300;
    constexpr std::size_t kWeight = 10; // of every result
    constexpr std::size_t kLimit = 100; // ten results
    for (const unsigned workers : {2u, 8u}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        std::atomic<std::size_t> held{0}, mostHeld{0};
        std::size_t delivered = 0;
        RunOrdered<std::size_t>(
            kCount, workers, OrderedLimits{1000, kLimit},
            [&] {
                return [&](std::size_t index) {
                    if (index % 50 == 0)
                        WaitUntilHeld(held, kLimit / 2 + kWeight);
                    const std::size_t now = held += kWeight;
                    std::size_t most = mostHeld;
                    while (now > most && !mostHeld.compare_exchange_weak(most, now)) {
                    }
                    return index;
                };
            },
            [&](std::size_t index, std::size_t&& result) {
                held -= kWeight;
                EXPECT_EQ(result, index);
                EXPECT_EQ(index, delivered);
                ++delivered;
            },
            [] {}, [](const std::size_t&) { return kWeight; });
        EXPECT_EQ(delivered, kCount);
        // A worker starts an item only below the limit: each may finish one more past it. The
        // result being handed over still counts here until deliver() has run.
        EXPECT_LE(mostHeld.load(), kLimit + (workers + 1) * kWeight);
        EXPECT_GT(mostHeld.load(), kLimit / 2) << "the slow items never let the others run ahead";
    }
}

TEST(OrderedWorkers, NoItems) {
    int calls = 0;
    RunOrdered<int>(
        0, 4, 8, [&] { return [](std::size_t) { return 1; }; }, [&](std::size_t, int&&) { ++calls; });
    EXPECT_EQ(calls, 0);
}

// Every tool reads a worker count the same way: plain digits in range, nothing else.
TEST(ParseWorkerCount, TheFallbackCountsItsWorkers) {
    EXPECT_EQ(WorkersCheckTheFiles(1), "1 worker checks the files.");
    EXPECT_EQ(WorkersCheckTheFiles(2), "2 workers check the files.");
    EXPECT_EQ(WorkersCheckTheFiles(256), "256 workers check the files.");
}

TEST(ParseWorkerCount, DigitsInRangeOnly) {
    const struct {
        std::string_view setting;
        unsigned want;
    } cases[] = {
        {"4", 4},  {"1", 1},  {"256", 256}, {"0", 0},  {"257", 0}, {"", 0},
        {" 4", 0}, {"+4", 0}, {"4 ", 0},    {"-4", 0}, {"4x", 0},  {"99999999999", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseWorkerCount(c.setting), c.want) << '"' << c.setting << '"';
}

} // namespace
