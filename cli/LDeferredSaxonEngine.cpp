/*
 * Builds the Saxon engine at most once, through a once flag that both the start-ahead thread and
 * the first call needing the engine go through: whichever comes first starts Java, and the other
 * waits for it. The mutex guards the engine's publication together with the timeout and ledger it
 * takes, so a setting made before, during or after the start reaches it.
 */
#include "cli/LDeferredSaxonEngine.h"

#include <system_error>

#include "engine/java/LJavaRuntime.h"

LDeferredSaxonEngine::~LDeferredSaxonEngine() {
    // Joining first keeps the thread from touching the once flag or mutex after they are gone.
    if (m_ahead.joinable())
        m_ahead.join();
}

void LDeferredSaxonEngine::StartAhead() {
    // A thread already begun is not started twice.
    if (m_ahead.joinable())
        return;
    try {
        m_ahead = std::thread([this] { std::call_once(m_once, [this] { Start(); }); });
    } catch (const std::system_error&) {
        // No thread: the first work starts Java itself, as without a start ahead.
    }
}

void LDeferredSaxonEngine::Start() const {
    LJavaRuntime& runtime = GetJavaRuntime();
    bool explicitUsed = false;
    bool tooOld = false;
    // Java is made only when no VM exists and a runtime is found; the engine is built either way.
    if (!runtime.GetVm() &&
        runtime.Resolve(m_javaRuntimePath, explicitUsed, tooOld, LJavaSearchPlaces::FromEnvironment()))
        runtime.CreateVm(m_classPath, true); // the tool's runs end
    auto engine = std::make_unique<LTransformXSL_Saxon>(&runtime);
    // Saxon's own set-up (its classes, the factory) belongs to the start too.
    engine->GetProblem();
    std::lock_guard lock(m_mutex);
    engine->SetTimeout(m_timeoutMs);
    engine->SetRunLedger(m_ledger);
    m_engine = std::move(engine);
}

LTransformXSL_Saxon& LDeferredSaxonEngine::Engine() const {
    std::call_once(m_once, [this] { Start(); });
    std::lock_guard lock(m_mutex);
    m_asked = true;
    return *m_engine;
}

LTransformXSL_Saxon* LDeferredSaxonEngine::Started() const {
    std::lock_guard lock(m_mutex);
    return m_engine.get();
}

void LDeferredSaxonEngine::SetTimeout(std::int32_t milliseconds) {
    std::lock_guard lock(m_mutex);
    m_timeoutMs = milliseconds;
    if (m_engine)
        m_engine->SetTimeout(milliseconds);
}

void LDeferredSaxonEngine::SetRunLedger(LRunLedger* ledger) {
    std::lock_guard lock(m_mutex);
    m_ledger = ledger;
    if (m_engine)
        m_engine->SetRunLedger(ledger);
}

std::u16string LDeferredSaxonEngine::GetStartProblem() const {
    LTransformXSL_Saxon* engine = nullptr;
    {
        std::lock_guard lock(m_mutex);
        // A start made only ahead, never asked for, reports no problem.
        if (m_asked)
            engine = m_engine.get();
    }
    return engine ? engine->GetProblem() : std::u16string();
}
