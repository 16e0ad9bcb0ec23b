// Replays the kept inputs of a fuzz target in every build: the target's source is compiled into
// the same test program, QV_FUZZ_INPUTS names its folder below tests/data and QV_FUZZ_SUITE the
// test suite. The target's LLVMFuzzerInitialize, when it has one, runs first, as under libFuzzer.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/TestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

TEST(QV_FUZZ_SUITE, ReplaysKeptInputs) {
    if (LLVMFuzzerInitialize) {
        ASSERT_EQ(LLVMFuzzerInitialize(nullptr, nullptr), 0);
    }
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(qv::test::DataPath(QV_FUZZ_INPUTS))) {
        const std::string bytes = qv::test::ReadFileBytes(entry.path());
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                  0)
            << entry.path();
        ++count;
    }
    EXPECT_GT(count, 0);
}
