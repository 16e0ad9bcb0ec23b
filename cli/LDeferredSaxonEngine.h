// The Saxon engine of a batch, whose Java VM starts when a task or a Schematron unit first
// transforms: batches without stylesheets never pay for starting Java. A batch that will surely
// transform starts it ahead, beside its own set-up and walk.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/xslt/LTransformXSL_Saxon.h"

class LDeferredSaxonEngine : public LXSLEngine {
public:
    // javaRuntimePath: the setting (empty: looked for); classPath as the VM gets it.
    LDeferredSaxonEngine(std::u16string javaRuntimePath, std::u16string classPath)
        : m_javaRuntimePath(std::move(javaRuntimePath)), m_classPath(std::move(classPath)) {}
    // Waits for a start begun ahead: the VM is never left half made.
    ~LDeferredSaxonEngine() override;

    // Starts Java and Saxon on a thread of their own; the first call that needs the engine
    // waits for that start instead of making its own. A start nobody asked for afterwards
    // reports no problem.
    void StartAhead();

    bool Transform(const LXSLRequest& request, LXSLMessageList& messages) override {
        return Engine().Transform(request, messages);
    }

    // Compiling ahead is only worth it once Java runs or is starting.
    void PrepareStylesheets(const std::vector<std::u16string>& paths) override {
        if (m_ahead.joinable() || Started())
            Engine().PrepareStylesheets(paths);
    }
    // What a kept result depends on: Saxon's identity needs the VM, which the work it is asked
    // for (a Schematron check) starts anyway.
    std::u16string GetIdentity() const override { return Engine().GetIdentity(); }
    void StartReadLog() override { Engine().StartReadLog(); }
    // Workers attached to the VM, for checks side by side (a Schematron unit's files).
    std::unique_ptr<LXSLEngine> NewWorker() override { return Engine().NewWorker(); }
    bool StopReadLog(std::vector<std::u16string>& paths) override { return Engine().StopReadLog(paths); }
    void RunGrouped(const std::function<void()>& work) override { Engine().RunGrouped(work); }

    // Java's start does not count: a limit set before it runs from the engine's start.
    void SetTimeout(std::int32_t milliseconds) override;
    void SetRunLedger(LRunLedger* ledger) override;

    // Why Java, once some work asked for it, cannot run (the VM's own reason when it refused to
    // start); empty when it runs or was never asked for.
    std::u16string GetStartProblem() const;

private:
    // Starts Java once (or waits for the start ahead); an engine without a VM answers every call
    // with its problem.
    LTransformXSL_Saxon& Engine() const;
    void Start() const;
    // The engine when its start has finished, else none; never waits.
    LTransformXSL_Saxon* Started() const;

    std::u16string m_javaRuntimePath;
    std::u16string m_classPath;
    mutable std::once_flag m_once;
    mutable std::thread m_ahead;
    // Guards the engine's publication and the settings it takes when it is made.
    mutable std::mutex m_mutex;
    mutable std::unique_ptr<LTransformXSL_Saxon> m_engine;
    mutable bool m_asked = false;
    std::int32_t m_timeoutMs = 0;
    LRunLedger* m_ledger = nullptr;
};
