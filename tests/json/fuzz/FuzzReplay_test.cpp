// Replays the kept inputs of the fuzz target linked into this test: the build names the target
// and its folder (one executable per target).
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/support/TestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(QV_FUZZ_TARGET, ReplaysKeptInputs) {
    const qv::test::FuzzReplay replay = qv::test::ReplayFuzzInputs(QV_FUZZ_INPUTS, LLVMFuzzerTestOneInput);
    EXPECT_GT(replay.files, 0);
    EXPECT_TRUE(replay.failed.empty()) << replay.failed.front();
}
