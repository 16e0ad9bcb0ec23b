// A private folder for the files a fuzz target reads and writes, inside the test environment: the
// one the unit tests set up when they replay kept inputs, else one made for the fuzzer's run.
// Removed when the process ends.
#pragma once

#include <cstdlib>
#include <filesystem>

#include "tests/support/TestSupport.h"

namespace qv::fuzz {

inline const std::filesystem::path& FuzzFolder() {
    if (!std::getenv("QV_TEST_ROOT")) {
        if (!qv::test::SetUpPrivateEnvironment())
            std::abort();
        std::atexit(qv::test::RemovePrivateEnvironment);
    }
    static const qv::test::TempDir folder;
    return folder.path();
}

} // namespace qv::fuzz
