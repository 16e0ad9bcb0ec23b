/*
 * Each instance links itself in front of a global chain in its constructor and unlinks in its
 * destructor; StopAll walks from the innermost run outward, calling every stop function that was
 * given.
 */
#include "app/ui/LPumpedWork.h"

#include <utility>

namespace {

LPumpedWork* g_innermost = nullptr; // GUI thread only

} // namespace

LPumpedWork::LPumpedWork(std::function<void()> stop) : m_stop(std::move(stop)), m_previous(g_innermost) {
    g_innermost = this;
}

LPumpedWork::~LPumpedWork() {
    // Runs nest: the innermost ends first.
    g_innermost = m_previous;
}

bool LPumpedWork::IsAnyRunning() {
    return g_innermost != nullptr;
}

void LPumpedWork::StopAll() {
    for (LPumpedWork* work = g_innermost; work; work = work->m_previous)
        if (work->m_stop)
            work->m_stop();
}
