/*
 * Checks that RunWithLargeStack runs its callable where the current thread's stack is at least
 * kLargeStackBytes, and that an exception thrown inside propagates to the caller.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include <pthread.h>

#include "platform/LargeStack.h"

TEST(LargeStack, WorkRunsOnAStackOfTheAskedSize) {
    std::size_t size = 0;
    qv::RunWithLargeStack([&] {
        pthread_attr_t attr;
        ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
        ASSERT_EQ(pthread_attr_getstacksize(&attr, &size), 0);
        pthread_attr_destroy(&attr);
    });
    EXPECT_GE(size, qv::kLargeStackBytes);
}

TEST(LargeStack, ExceptionsReachTheCaller) {
    EXPECT_THROW(qv::RunWithLargeStack([] { throw std::runtime_error("boom"); }), std::runtime_error);
}
