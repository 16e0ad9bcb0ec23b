// Deletes box trees that a grid no longer shows on threads of their own, so that replacing a
// document of hundreds of thousands of boxes does not hold up the window. Each worker owns the
// tree it deletes and shares nothing with the GUI thread. The releaser joins its workers when it
// goes (the shared one at the end of the program), and can be waited for like a background job.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

class LGridBox;

class LGridTreeReleaser {
public:
    LGridTreeReleaser() = default;
    ~LGridTreeReleaser();
    LGridTreeReleaser(const LGridTreeReleaser&) = delete;
    LGridTreeReleaser& operator=(const LGridTreeReleaser&) = delete;

    // The releaser of the program's grids.
    static LGridTreeReleaser& Shared();

    // Takes the tree (null is ignored) and deletes it on a new thread; at once when no thread
    // can be started.
    void Release(LGridBox* root);
    // Waits until every tree handed over is deleted or the time is up; true when none is left.
    bool WaitForEnd(std::chrono::milliseconds timeout);
    // Trees handed over and not yet deleted.
    std::size_t GetPending() const;

private:
    // Joins the threads that have ended (lock held).
    void JoinEnded();

    mutable std::mutex m_mutex;
    std::condition_variable m_ended;
    std::vector<std::thread> m_threads;
    std::vector<std::thread::id> m_done; // ended, not yet joined
    std::size_t m_pending = 0;
};
