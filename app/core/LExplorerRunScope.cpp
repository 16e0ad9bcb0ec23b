/*
 * Opens only when no run is on, copying the settings before holding the guard.
 */
#include "app/core/LExplorerRunScope.h"

LExplorerRunScope::LExplorerRunScope(LExplorerRunHost& host) : m_host(host) {
    if (host.GetRunGuard().IsRunning())
        return;
    m_settings = host.GetRunSettings();
    m_guard.emplace(host.GetRunGuard());
}
