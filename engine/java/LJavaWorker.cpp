/*
 * Gives a runtime a second VM-attached thread. The constructor registers the worker's stop slot
 * with the runtime. Run attaches its LJavaThread to the VM as a daemon on first use, then runs
 * each piece of work inside an LJavaLimitsScope over that slot. The destructor detaches, stops the
 * thread and removes the slot, in that order.
 */
#include "engine/java/LJavaWorker.h"

#include "engine/java/LJavaLimitsScope.h"

LJavaWorker::LJavaWorker(LJavaRuntime& runtime) : m_runtime(runtime) {
    m_runtime.AddWorkerSlot(&m_slot);
}

LJavaWorker::~LJavaWorker() {
    if (m_env && m_runtime.GetVm()) {
        JavaVM* vm = m_runtime.GetVm();
        // Detaching must happen on the attached thread itself, so it is sent through m_thread
        // before Stop ends that thread.
        m_thread.Run([vm] { vm->DetachCurrentThread(); });
    }
    m_thread.Stop();
    m_runtime.RemoveWorkerSlot(&m_slot);
}

bool LJavaWorker::Run(const std::function<void(JNIEnv*)>& work, const LJavaLimits& limits) {
    JavaVM* vm = m_runtime.GetVm();
    if (!vm)
        return false;
    bool ran = false;
    const bool started = m_thread.Run([&] {
        // Attaching is tried only once: after a failure m_env stays null, and every later Run
        // returns false without trying again.
        if (!m_attachTried) {
            m_attachTried = true;
            JavaVMAttachArgs args{JNI_VERSION_1_6, const_cast<char*>("quorvin-worker"), nullptr};
            JNIEnv* env = nullptr;
            // A daemon: a worker never holds the VM's end back.
            if (vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), &args) == JNI_OK)
                m_env = env;
        }
        if (!m_env)
            return;
        LJavaLimitsScope scope(m_runtime, m_slot, limits);
        work(m_env);
        ran = true;
    });
    return started && ran;
}

jobject LJavaWorker::NewStopBlockBuffer(JNIEnv* env) {
    return LJavaRuntime::StopBlockBuffer(env, m_slot.block);
}
