// Work that runs on the GUI thread and pumps events while it goes (a large-file search): the
// session's end must not take the window away under it. The end asks every such work to stop
// and closes the window once the last one has returned.
#pragma once

#include <functional>

class LPumpedWork {
public:
    // stop: asks the work to end at its next pump.
    explicit LPumpedWork(std::function<void()> stop);
    ~LPumpedWork();
    LPumpedWork(const LPumpedWork&) = delete;
    LPumpedWork& operator=(const LPumpedWork&) = delete;

    // GUI thread only.
    static bool IsAnyRunning();
    static void StopAll();

private:
    std::function<void()> m_stop;
    LPumpedWork* m_previous;
};
