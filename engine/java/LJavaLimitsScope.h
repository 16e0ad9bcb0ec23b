// On the thread of a slot: the stop word and the deadline of one piece of work, put back as they
// were when it ends (work run inside work keeps the outer limits unless it brings its own).
// Within the engine's Java layer only.
#pragma once

#include <cstdint>

#include "engine/java/LJavaRuntime.h"

class LJavaLimitsScope {
public:
    LJavaLimitsScope(LJavaRuntime& runtime, LJavaRuntime::StopSlot& slot, const LJavaLimits& limits);
    ~LJavaLimitsScope();
    LJavaLimitsScope(const LJavaLimitsScope&) = delete;
    LJavaLimitsScope& operator=(const LJavaLimitsScope&) = delete;

private:
    LJavaRuntime& m_runtime;
    LJavaRuntime::StopSlot& m_slot;
    LJavaLimits m_limits;
    LJavaStop* m_stop = nullptr;
    std::int32_t m_word = 0;
    std::int64_t m_deadline = 0;
};
