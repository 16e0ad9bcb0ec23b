#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include <jni.h>
#include <unistd.h>

#include "tests/support/JavaTestEnv.h"
#include "tests/support/Programs.h"

namespace {

constexpr const char* kChildVariable = "QV_JAVA_EXIT_CHILD";

std::string SelfPath() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

// At exit, Java work that still runs once everything made after the VM library was loaded has gone
// (a worker whose check was given up, as a batch's time-out leaves it): a collection.
void CollectIfJavaRuns() {
    JavaVM* vm = GetJavaRuntime().GetVm();
    if (!vm)
        return;
    JNIEnv* env = nullptr;
    if (vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), nullptr) != JNI_OK)
        return;
    jclass system = env->FindClass("java/lang/System");
    env->CallStaticVoidMethod(system, env->GetStaticMethodID(system, "gc", "()V"));
}

} // namespace

// The process the next test starts.
TEST(JavaExit, ChildEndsWithJavaWorkStillRunning) {
    if (!std::getenv(kChildVariable))
        GTEST_SKIP() << "started by JavaExit.AProgramEndsCleanlyWhileJavaWorkStillRuns";
    // Made before the library is loaded, so that it runs after the library's own objects went.
    GetJavaRuntime();
    std::atexit(CollectIfJavaRuns);
    // As the console tool makes the VM (its collector is the one that crashed).
    bool explicitUsed = false, tooOld = false;
    ASSERT_TRUE(ResolveJavaRuntime(u"", explicitUsed, tooOld)) << qv::U8(GetJavaRuntimeError());
    ASSERT_TRUE(CreateJavaVm(u"", true)) << qv::U8(GetJavaRuntime().GetVmError());
}

// Ending the process ends the Java VM before the VM library's own objects go; the other way round
// a collection during the VM's end crashed the program as it exited.
TEST(JavaExit, AProgramEndsCleanlyWhileJavaWorkStillRuns) {
    bool explicitUsed = false, tooOld = false;
    if (!ResolveJavaRuntime(u"", explicitUsed, tooOld))
        GTEST_SKIP() << qv::U8(GetJavaRuntimeError());
    qv::test::ProgramOptions options;
    options.env = {std::string(kChildVariable) + "=1"};
    options.timeLimit = std::chrono::minutes(3);
    const qv::test::ProgramRun child = qv::test::RunProgram(
        {SelfPath(), "--gtest_filter=JavaExit.ChildEndsWithJavaWorkStillRunning"}, options);
    ASSERT_TRUE(child.started);
    EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
    EXPECT_NE(child.out.find("[  PASSED  ] 1 test"), std::string::npos) << child.out;
}
