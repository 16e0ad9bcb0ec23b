#include "cli/LDeferredSaxonEngine.h"

#include "engine/java/LJavaRuntime.h"

LTransformXSL_Saxon& LDeferredSaxonEngine::Engine() const {
    if (!m_engine) {
        LJavaRuntime& runtime = GetJavaRuntime();
        bool explicitUsed = false;
        bool tooOld = false;
        if (!runtime.GetVm() &&
            runtime.Resolve(m_javaRuntimePath, explicitUsed, tooOld, LJavaSearchPlaces::FromEnvironment()))
            runtime.CreateVm(m_classPath, true); // the tool's runs end
        m_engine = std::make_unique<LTransformXSL_Saxon>(&runtime);
        m_engine->SetTimeout(m_timeoutMs);
        m_engine->SetRunLedger(m_ledger);
    }
    return *m_engine;
}
