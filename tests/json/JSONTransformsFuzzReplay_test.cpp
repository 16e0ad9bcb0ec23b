// Replays the transforms fuzz target's kept inputs (tests/data/json/transforms-fuzz) in every
// build: pretty print, whitespace removal, JSON to XML and the node tree's pointers.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/support/TestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

TEST(JSONTransformsFuzz, ReplaysKeptInputs) {
    const qv::test::FuzzReplay replay =
        qv::test::ReplayFuzzInputs("json/transforms-fuzz", LLVMFuzzerTestOneInput);
    EXPECT_GT(replay.files, 0);
    EXPECT_TRUE(replay.failed.empty()) << replay.failed.front();
}
