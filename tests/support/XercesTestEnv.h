// Keeps Xerces started, with the engine's set-up, for a whole test program. Including this
// header registers it once per program, however many test files include it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/xml/LXercesPlatform.h"

class XercesTestEnv : public testing::Environment {
public:
    void SetUp() override {
        m_scope = std::make_unique<LXercesPlatform::Scope>();
        ASSERT_TRUE(m_scope->ok());
    }
    void TearDown() override { m_scope.reset(); }

private:
    std::unique_ptr<LXercesPlatform::Scope> m_scope;
};

inline testing::Environment* const g_xercesTestEnv = testing::AddGlobalTestEnvironment(new XercesTestEnv);
