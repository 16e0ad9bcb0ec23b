// Work squeezed onto one busy core: the calling thread, and every thread it starts while the
// object lives, run only on the core it was on, where a thread of the object's own spins all the
// time. A program started with `taskset -c core()` shares that core too.
#pragma once

#include <sched.h>

#include <atomic>
#include <thread>

namespace qv::test {

class OneBusyCore {
public:
    OneBusyCore() {
        m_pinned = ::sched_getaffinity(0, sizeof m_previous, &m_previous) == 0;
        const int cpu = ::sched_getcpu();
        m_core = cpu >= 0 ? cpu : 0;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(m_core, &one);
        m_pinned = m_pinned && ::sched_setaffinity(0, sizeof one, &one) == 0;
        m_spinner = std::thread([this] {
            while (!m_stop.load(std::memory_order_relaxed)) {
            }
        });
    }
    ~OneBusyCore() {
        m_stop = true;
        m_spinner.join();
        if (m_pinned)
            ::sched_setaffinity(0, sizeof m_previous, &m_previous);
    }
    OneBusyCore(const OneBusyCore&) = delete;
    OneBusyCore& operator=(const OneBusyCore&) = delete;

    // False when the thread could not be pinned (the test should say so).
    bool pinned() const { return m_pinned; }
    int core() const { return m_core; }

private:
    cpu_set_t m_previous{};
    bool m_pinned = false;
    int m_core = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_spinner;
};

} // namespace qv::test
