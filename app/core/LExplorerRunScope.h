// One run of a command over the File Explorer's selection, and the window's side of it. Every
// command with two forms (the active document or the selected files) asks its host what it acts
// on and takes a copy of the selection; its explorer form then runs inside an LExplorerRunScope,
// which holds the run guard for its life (what would change the files waits, the window does not
// close) and hands out the window's pump ("Running" with Cancel), status bar, report and the run
// settings as they were when the run began.
#pragma once

#include <optional>

#include "app/core/ExplorerSelection.h"
#include "app/core/LExplorerRuns.h"

// What a command with two forms needs of the window (the File Explorer page's glue gives it).
class LExplorerRunHost {
public:
    virtual ~LExplorerRunHost() = default;
    virtual LCommandTarget GetCommandTarget() const = 0;
    virtual LExplorerSelection CopySelection(LSelectionRows rows) const = 0;
    virtual LPumpedRunGuard& GetRunGuard() = 0;
    virtual LExplorerRunPump& GetRunPump() = 0;
    virtual LExplorerRunStatus& GetRunStatus() = 0;
    virtual LExplorerRunReport& GetRunReport() = 0;
    virtual LExplorerRunSettings GetRunSettings() const = 0;
};

class LExplorerRunScope {
public:
    // Runs do not nest: while another run is on, the scope is not open, holds nothing, and the
    // command does nothing.
    explicit LExplorerRunScope(LExplorerRunHost& host);
    LExplorerRunScope(const LExplorerRunScope&) = delete;
    LExplorerRunScope& operator=(const LExplorerRunScope&) = delete;

    bool IsOpen() const { return m_guard.has_value(); }
    explicit operator bool() const { return IsOpen(); }

    LExplorerRunPump& Pump() { return m_host.GetRunPump(); }
    LExplorerRunStatus& Status() { return m_host.GetRunStatus(); }
    LExplorerRunReport& Report() { return m_host.GetRunReport(); }
    const LExplorerRunSettings& Settings() const { return m_settings; }

private:
    LExplorerRunHost& m_host;
    LExplorerRunSettings m_settings;
    // Last: the guard goes first, and the actions it held back run while the rest still stands.
    std::optional<LPumpedRunGuard::Scope> m_guard;
};
