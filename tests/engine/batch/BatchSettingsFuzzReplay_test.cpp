// Replays the settings reader's fuzz inputs (tests/data/batch/fuzz) in every build.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/support/TestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(BatchSettingsFuzz, ReplaysKeptInputs) {
    const qv::test::FuzzReplay replay = qv::test::ReplayFuzzInputs("batch/fuzz", LLVMFuzzerTestOneInput);
    EXPECT_GT(replay.files, 0);
    EXPECT_TRUE(replay.failed.empty()) << replay.failed.front();
}
