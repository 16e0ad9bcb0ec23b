// The Saxon engine of a batch, whose Java VM starts when a task or a Schematron unit first
// transforms: batches without stylesheets never pay for starting Java.
#pragma once

#include <memory>
#include <string>

#include "engine/xslt/LTransformXSL_Saxon.h"

class LDeferredSaxonEngine : public LXSLEngine {
public:
    // javaRuntimePath: the setting (empty: looked for); classPath as the VM gets it.
    LDeferredSaxonEngine(std::u16string javaRuntimePath, std::u16string classPath)
        : m_javaRuntimePath(std::move(javaRuntimePath)), m_classPath(std::move(classPath)) {}

    bool Transform(const LXSLRequest& request, LXSLMessageList& messages) override {
        return Engine().Transform(request, messages);
    }

    // Compiling ahead is only worth it once Java runs.
    void PrepareStylesheets(const std::vector<std::u16string>& paths) override {
        if (m_engine)
            m_engine->PrepareStylesheets(paths);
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
    void SetTimeout(std::int32_t milliseconds) override {
        m_timeoutMs = milliseconds;
        if (m_engine)
            m_engine->SetTimeout(milliseconds);
    }

    void SetRunLedger(LRunLedger* ledger) override {
        m_ledger = ledger;
        if (m_engine)
            m_engine->SetRunLedger(ledger);
    }

    bool IsStarted() const { return m_engine != nullptr; }
    // Why Java, once some work asked for it, cannot run (the VM's own reason when it refused to
    // start); empty when it runs or was never asked for.
    std::u16string GetStartProblem() const { return m_engine ? m_engine->GetProblem() : std::u16string(); }

private:
    // Starts Java once; an engine without a VM answers every call with its problem.
    LTransformXSL_Saxon& Engine() const;

    std::u16string m_javaRuntimePath;
    std::u16string m_classPath;
    mutable std::unique_ptr<LTransformXSL_Saxon> m_engine;
    std::int32_t m_timeoutMs = 0;
    LRunLedger* m_ledger = nullptr;
};
