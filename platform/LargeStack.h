// Runs deeply recursive work on a thread of its own with a known, large stack, so that the
// caller's thread (a GUI worker may have a small one) never decides whether it overflows.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace qv {

constexpr std::size_t kLargeStackBytes = 64u * 1024u * 1024u;

// Calls work on a new thread with a stack of stackBytes and waits for it; an exception thrown
// by work is rethrown here. When no thread can be made, work runs on the calling thread.
void RunWithLargeStack(const std::function<void()>& work, std::size_t stackBytes = kLargeStackBytes);

// The same with one thread kept for its owner's life: many short pieces of work cost no thread
// each. One piece at a time; an exception is rethrown to the caller; when no thread can be
// made, work runs on the calling thread.
class LargeStackWorker {
public:
    explicit LargeStackWorker(std::size_t stackBytes = kLargeStackBytes);
    ~LargeStackWorker();
    LargeStackWorker(const LargeStackWorker&) = delete;
    LargeStackWorker& operator=(const LargeStackWorker&) = delete;

    void Run(const std::function<void()>& work);

private:
    struct State;
    std::unique_ptr<State> m;
};

} // namespace qv
