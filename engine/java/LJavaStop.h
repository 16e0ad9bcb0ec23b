// Ends Java work from outside it. The work runs on the runtime's Java thread (or on workers
// beside it, each with a stop block of its own) and cannot be killed; instead the Java side (QuorvinGuard)
// looks at a stop word and a deadline in native memory between its steps (each parser event, each checkpoint
// of a stylesheet or expression) and ends the work there. Request is called from any thread, also while the
// work runs; a request made before the work started ends it at its first step.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

class LJavaRuntime;

class LJavaStop {
public:
    LJavaStop() = default;
    LJavaStop(const LJavaStop&) = delete;
    LJavaStop& operator=(const LJavaStop&) = delete;

    void Request();
    bool IsRequested() const { return m_requested.load(); }
    // For the next work: a request made before is forgotten.
    void Reset() { m_requested.store(false); }

private:
    friend class LJavaRuntime;
    friend class LJavaLimitsScope;
    std::atomic<bool> m_requested{false};
    // The runtime whose Java thread or workers run work with this stop now; null when none does.
    std::atomic<LJavaRuntime*> m_runtime{nullptr};
    int m_users = 0; // how many of them (under the runtime's stop mutex)
};

// What ends a piece of Java work besides its own end: a stop (may be null) and a time limit.
struct LJavaLimits {
    LJavaStop* stop = nullptr;
    bool hasDeadline = false;
    std::chrono::steady_clock::time_point deadline{};

    // A limit of timeoutMs from now; none for 0 or less.
    static LJavaLimits WithTimeout(std::int32_t timeoutMs, LJavaStop* stop = nullptr);
    bool Passed() const { return hasDeadline && std::chrono::steady_clock::now() >= deadline; }
    // Why the work ended early, when it did: the stop was requested or the deadline passed.
    bool Ended() const { return (stop && stop->IsRequested()) || Passed(); }
};
