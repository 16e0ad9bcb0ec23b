#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "grid/core/LGridBlockPool.h"

namespace {

std::size_t SlotsPerBlock(const LGridBlockPool& pool) {
    // A header takes the start of each block: fewer than size / slot.
    return LGridBlockPool::kBlockSize / pool.SlotSize() - 1;
}

} // namespace

TEST(GridBlockPool, SlotsAreDistinctAlignedAndEmptiedBlocksGoBack) {
    LGridBlockPool pool(116); // rounded up to 120
    EXPECT_EQ(pool.SlotSize(), 120u);
    const std::size_t count = SlotsPerBlock(pool) * 5 / 2;
    std::vector<void*> slots;
    for (std::size_t i = 0; i < count; ++i) {
        void* slot = pool.Allocate();
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(slot) % 8, 0u);
        std::memset(slot, static_cast<int>(i & 0xFF), pool.SlotSize());
        slots.push_back(slot);
    }
    EXPECT_EQ(std::set<void*>(slots.begin(), slots.end()).size(), count);
    EXPECT_EQ(pool.BlockCount(), 3u);
    EXPECT_EQ(pool.LiveCount(), count);
    // No slot overlaps another: each still holds its own pattern.
    for (std::size_t i = 0; i < count; ++i) {
        const auto* bytes = static_cast<const unsigned char*>(slots[i]);
        ASSERT_EQ(bytes[0], i & 0xFF);
        ASSERT_EQ(bytes[pool.SlotSize() - 1], i & 0xFF);
    }

    // A freed slot is handed out again before fresh ones.
    pool.Free(slots[7]);
    EXPECT_EQ(pool.Allocate(), slots[7]);

    for (void* slot : slots)
        pool.Free(slot);
    pool.Free(nullptr);
    EXPECT_EQ(pool.LiveCount(), 0u);
    EXPECT_EQ(pool.BlockCount(), 1u); // one spare kept

    // The spare serves the next allocations, then new blocks are mapped as needed.
    slots.clear();
    for (std::size_t i = 0; i < count; ++i)
        slots.push_back(pool.Allocate());
    EXPECT_EQ(pool.BlockCount(), 3u);
    for (void* slot : slots)
        pool.Free(slot);
    EXPECT_EQ(pool.BlockCount(), 1u);
}

TEST(GridBlockPool, SlotsFreedOnOtherThreadsWhileAllocating) {
    LGridBlockPool pool(96);
    const std::size_t perThread = SlotsPerBlock(pool) + 1000;
    // Trees made on one thread are deleted on workers while the first thread makes more.
    std::vector<std::vector<void*>> made(4);
    for (auto& slots : made)
        for (std::size_t i = 0; i < perThread; ++i)
            slots.push_back(pool.Allocate());
    std::vector<std::thread> workers;
    for (auto& slots : made)
        workers.emplace_back([&pool, &slots] {
            for (void* slot : slots)
                pool.Free(slot);
        });
    std::vector<void*> more;
    for (std::size_t i = 0; i < perThread; ++i) {
        void* slot = pool.Allocate();
        std::memset(slot, 0x5A, pool.SlotSize());
        more.push_back(slot);
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(pool.LiveCount(), perThread);
    EXPECT_EQ(std::set<void*>(more.begin(), more.end()).size(), perThread);
    for (void* slot : more) {
        const auto* bytes = static_cast<const unsigned char*>(slot);
        ASSERT_EQ(bytes[8], 0x5A); // past the free-list link: no one else wrote into it
        ASSERT_EQ(bytes[pool.SlotSize() - 1], 0x5A);
    }
    for (void* slot : more)
        pool.Free(slot);
    EXPECT_EQ(pool.LiveCount(), 0u);
    EXPECT_EQ(pool.BlockCount(), 1u);
}
