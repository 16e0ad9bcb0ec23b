// A thread of its own attached to the runtime's VM, for Java work side by side with the Java
// thread (many documents checked on several cores). Its work is ended by a stop or a deadline as
// the Java thread's is, through a stop block of its own that the Java side's guard reads on this
// thread once GuardJavaWorker (engine/xslt/LJavaDocumentGuard.h) gave it over.
#pragma once

#include <functional>
#include <memory>

#include <jni.h>

#include "engine/java/LJavaRuntime.h"

class LJavaWorker {
public:
    explicit LJavaWorker(LJavaRuntime& runtime);
    // Detaches the thread from the VM; the runtime must still run.
    ~LJavaWorker();
    LJavaWorker(const LJavaWorker&) = delete;
    LJavaWorker& operator=(const LJavaWorker&) = delete;

    // Runs work on the worker's thread with its environment and waits for it, ended early as
    // LJavaRuntime::Run's. False (work not run) without a VM or when the thread could not be
    // attached.
    bool Run(const std::function<void(JNIEnv*)>& work, const LJavaLimits& limits = {});
    // The worker's stop block as a direct buffer (a local reference); on the worker's thread.
    jobject NewStopBlockBuffer(JNIEnv* env);

private:
    LJavaRuntime& m_runtime;
    LJavaRuntime::StopSlot m_slot;
    LJavaThread m_thread;
    JNIEnv* m_env = nullptr;
    bool m_attachTried = false;
};
