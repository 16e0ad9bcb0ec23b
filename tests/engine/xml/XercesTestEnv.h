// Keeps Xerces initialized for a whole test program.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/xml/LXercesPlatform.h"

class XercesTestEnv : public testing::Environment {
public:
    void SetUp() override {
        m_scope = std::make_unique<LXercesPlatform::Scope>();
        // A scope that reports failure ends this setup with a fatal assertion.
        ASSERT_TRUE(m_scope->ok());
    }
    // Resetting here destroys the scope at teardown, not later when the environment object itself
    // is deleted.
    void TearDown() override { m_scope.reset(); }

private:
    std::unique_ptr<LXercesPlatform::Scope> m_scope;
};
