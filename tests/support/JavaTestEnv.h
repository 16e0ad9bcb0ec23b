// The process's one Java VM for tests, created on first use from the runtime the search finds
// (the Debian JDK in CI), with Saxon first and the program folder's own jar on the class path.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/java/LJavaRuntime.h"
#include "engine/xslt/LTransformXSL_Saxon.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"

namespace qv::test {

// No runtime found: tests skip; a runtime that is found but does not start: they fail.
enum class JavaState { Running, NotFound, Broken };

inline JavaState EnsureJava(std::string& why) {
    static JavaState state = [] {
        bool explicitUsed = false, tooOld = false;
        const char* setting = std::getenv("QV_TEST_JAVA_RUNTIME");
        if (!ResolveJavaRuntime(qv::U16(setting ? setting : ""), explicitUsed, tooOld))
            return JavaState::NotFound;
        const std::u16string programFolder = U16Path(BuildDir() / "share/quorvin");
        return CreateJavaVm(MakeJavaClassPath(u"", programFolder)) ? JavaState::Running : JavaState::Broken;
    }();
    why = state == JavaState::NotFound
              ? "no Java VM found: " + qv::U8(GetJavaRuntimeError())
              : "the Java VM did not start from " + qv::U8(GetJavaRuntime().GetRuntimePath());
    return state;
}

// The VM's own output after a test: with QV_JAVA_CHECK_JNI=1 the checker reports through it, and
// a test fails on any warning.
inline std::string JavaVmProblems() {
    const std::string output = GetJavaVmOutput();
    return output.find("WARNING") != std::string::npos || output.find("FATAL") != std::string::npos
               ? output
               : std::string();
}

// A test with the Saxon engine in the process's VM: skipped without a runtime, failed when the VM
// did not start or printed a warning.
class SaxonTest : public testing::Test {
protected:
    void SetUp() override {
        std::string why;
        const JavaState state = EnsureJava(why);
        if (state == JavaState::NotFound)
            GTEST_SKIP() << why;
        ASSERT_EQ(state, JavaState::Running) << why;
        m_saxon = std::make_unique<LTransformXSL_Saxon>(&GetJavaRuntime());
    }
    void TearDown() override {
        if (!m_saxon)
            return;
        m_saxon.reset();
        EXPECT_EQ(JavaVmProblems(), "");
    }

    std::unique_ptr<LTransformXSL_Saxon> m_saxon;
};

} // namespace qv::test
