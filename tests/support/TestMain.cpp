// Test entry: every test process gets its own HOME and XDG folders, so no test reads or
// writes the user's real settings, data or temporary files.
#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

int main(int argc, char** argv) {
    if (!qv::test::SetUpPrivateEnvironment())
        return 2;
    testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();
    qv::test::RemovePrivateEnvironment();
    return rc;
}
