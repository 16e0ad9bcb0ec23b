/*
 * Tests LLargeFileIndexProgress, which adds up the bytes scanned against a total and turns them
 * into a percent. It posts that percent through a callback, with an injected clock so the
 * throttling can be tested, and holds it at 99 until Finish posts 100. A stop request makes the
 * next OnProgress return false.
 */
#include <gtest/gtest.h>

#include <vector>

#include "explorer/core/LLargeFileIndexProgress.h"

namespace {

// Trace with a total of 1000: 100 bytes at 0 ms post 10; another 100 at 10 ms make 20 but are not
// posted; 300 more at 60 ms make 500 bytes, so 50 is posted; 5000 more at 160 ms pass the total
// and post 99.
TEST(LargeFileIndexProgress, PercentsAreThrottledClampedAndFinished) {
    std::int64_t now = 0;
    std::vector<int> posts;
    LLargeFileIndexProgress progress(
        1000, [&posts](int percent) { posts.push_back(percent); }, [&now] { return now; });
    EXPECT_TRUE(progress.OnProgress(100)); // 10 %: the first post goes at once
    now += 10;
    EXPECT_TRUE(progress.OnProgress(100)); // 20 %, but within 50 ms
    now += 50;
    EXPECT_TRUE(progress.OnProgress(300)); // 50 %
    now += 100;
    EXPECT_TRUE(progress.OnProgress(5000)); // the file grew: not past 99
    progress.Finish();
    EXPECT_EQ(posts, (std::vector<int>{10, 50, 99, 100}));

    // An empty callback is passed, so only GetPercent is checked; the file has 7 bytes and 3 of
    // them are reported.
    LLargeFileIndexProgress small(7, {}, [&now] { return now; });
    EXPECT_TRUE(small.OnProgress(3));
    EXPECT_LE(small.GetPercent(), 99) << "files under 100 bytes divide by 1, not 0";
}

TEST(LargeFileIndexProgress, AStopEndsTheScan) {
    // The two-argument form is used without a clock, since this test checks only the stop.
    LLargeFileIndexProgress progress(1000, {});
    EXPECT_TRUE(progress.OnProgress(10));
    progress.RequestStop();
    EXPECT_FALSE(progress.OnProgress(10));
    EXPECT_TRUE(progress.IsStopRequested());
}

} // namespace
