// The XSLT engine that runs Saxon in the process's Java VM. Each call transforms with a
// transformer of the compiled stylesheet (kept for the next call of the same thread while it
// applies the same one and nothing went wrong); a stylesheet's compiled form
// (a file's, or a text's at its base) is kept for the next calls while the file and its modules stay
// unchanged on disk, and one transformer factory serves every call.
#pragma once

#include <memory>
#include <mutex>

#include "engine/java/LJavaStop.h"
#include "engine/xslt/LSaxonJavaVM.h"
#include "engine/xslt/LXSLEngine.h"

class LJavaWorker;

class LTransformXSL_Saxon : public LXSLEngine {
public:
    explicit LTransformXSL_Saxon(LJavaRuntime* runtime);

    bool Transform(const LXSLRequest& request, LXSLMessageList& messages) override;
    // Compiles the files on background Java threads, side by side.
    void PrepareStylesheets(const std::vector<std::u16string>& paths) override;

    // Saxon: the class path of the VM with each entry's size, times and inode, taken once per VM
    // (a Schematron check asks for every document).
    std::u16string GetIdentity() const override;
    void StartReadLog() override;
    bool StopReadLog(std::vector<std::u16string>& paths) override;

    // Why the engine cannot run (no VM, a class missing, not Saxon); empty when it can. Sets the
    // engine up in the VM the first time a VM runs (waits for the Java thread).
    std::u16string GetProblem();
    // How many stylesheets this engine compiled so far (kept ones are not compiled again).
    int GetCompileCount() const { return m_vm.GetCompileCount(); }
    // While a group is set (not owned), file outputs join it instead of taking their place at
    // once: a transformation to a file that returns true is then done when the group commits,
    // and the caller commits it (when it is full, and at the end of its run) and reports what
    // failed there. Null: each output is in place when its call returns.
    void SetOutputGroup(qv::AtomicFileGroup* group) override { m_outputGroup = group; }
    void SetTimeout(std::int32_t milliseconds) override;
    // On the Java thread (without a VM: here).
    void RunGrouped(const std::function<void()>& work) override;
    void SetRunLedger(LRunLedger* ledger) override { m_ledger = ledger; }
    void SetStop(LJavaStop* stop) override { m_limits.stop = stop; }
    // A worker on a thread of its own attached to the VM (LJavaWorker), guarded by its own stop
    // block; it compiles through this engine (one at a time) and keeps its last transformer.
    // Null when the engine cannot run or the worker could not be attached and guarded.
    std::unique_ptr<LXSLEngine> NewWorker() override;
    ~LTransformXSL_Saxon() override;

private:
    class Worker;
    // The transformer of the last call of a thread (global references), for the next call that
    // applies the same compiled stylesheet: making one sets up a whole controller. Kept only
    // after a call that succeeded without a message, so that nothing of a call is left in it.
    struct KeptTransformer {
        jobject templates = nullptr;
        jobject transformer = nullptr;
        void Drop(JNIEnv* env);
    };
    // One call on the Java thread, or on a worker's thread with the worker's limits.
    bool RunRequest(const LXSLRequest& request, LXSLMessageList& messages, const LJavaLimits& limits,
                    std::int32_t timeoutMs, LJavaWorker* worker, KeptTransformer& kept);
    // A worker's call logs no reads and groups no outputs.
    bool Execute(JNIEnv* env, const LXSLRequest& request, LXSLMessageList& messages, bool worker,
                 KeptTransformer& kept);
    // The request's stylesheet, kept or compiled (under the compile mutex), as a transformer: the
    // kept one while it is of the same compiled stylesheet, else a new one that is kept instead;
    // modules gets the local files it included or imported.
    jobject RequestTransformer(JNIEnv* env, const LXSLRequest& request, LXSLMessageList& messages,
                               std::vector<std::u16string>& modules, KeptTransformer& kept);

    // Notes what a call read, while the read log is on (on the Java thread).
    void NoteReads(JNIEnv* env, const LXSLRequest& request, jobject documentRecorder);

    LSaxonJavaVM m_vm;
    // Held while a worker finds or compiles a stylesheet in m_vm.
    std::mutex m_compileMutex;
    qv::AtomicFileGroup* m_outputGroup = nullptr;
    LRunLedger* m_ledger = nullptr;
    LJavaLimits m_limits;
    std::int32_t m_timeoutMs = 0;
    KeptTransformer m_kept; // the Java thread's
    mutable std::mutex m_identityMutex;
    mutable JavaVM* m_identityVm = nullptr; // the VM m_identity was taken for
    mutable std::u16string m_identity;
    struct ReadLog {
        bool m_on = false;
        bool m_known = true;
        std::vector<std::u16string> m_paths;
    } m_readLog;
};
