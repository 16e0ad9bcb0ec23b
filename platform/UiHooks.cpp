/*
 * Keeps the installed hooks in an atomic pointer. A null pointer falls back to a console
 * implementation built on first use, both when reading the hooks and when reporting the previous
 * ones.
 */
#include "platform/UiHooks.h"

#include <atomic>

#include "platform/ConsoleUiHooks.h"

namespace qv {

namespace {

UiHooks& ConsoleHooks() {
    static ConsoleUiHooks hooks;
    return hooks;
}

std::atomic<UiHooks*> g_hooks{nullptr};

} // namespace

UiHooks& GetUiHooks() {
    UiHooks* hooks = g_hooks.load(std::memory_order_acquire);
    return hooks ? *hooks : ConsoleHooks();
}

UiHooks* SetUiHooks(UiHooks* hooks) {
    UiHooks* previous = g_hooks.exchange(hooks, std::memory_order_acq_rel);
    return previous ? previous : &ConsoleHooks();
}

} // namespace qv
