/*
 * Keeps one detached thread that watches every check run under a time-out. The constructor swaps
 * the item's stop flag for a Watch's own flag and registers the Watch. The thread sets that flag
 * once the deadline passes or the caller's flag turns. The destructor unregisters the Watch and
 * puts the caller's flag back, and Settle rewrites the results of a check that came back past its
 * deadline.
 */
#include "engine/results/LCheckWatchdog.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/results/LValidateItem.h"
#include "engine/results/LValidateResults.h"

struct LCheckWatchdog::Watch {
    std::chrono::steady_clock::time_point deadline;
    const std::atomic<bool>* callerStop = nullptr;
    // The flag the check reads while watched; only the watchdog's thread sets it, and once set the
    // watch is skipped.
    std::atomic<bool> stop{false};
};

namespace {

using Clock = std::chrono::steady_clock;

// How often a caller's stop flag is looked at while a watch has one.
constexpr auto kStopPoll = std::chrono::milliseconds(20);

class Watchdog {
public:
    static Watchdog& Instance() {
        // Never destroyed: its thread may be waiting while statics go at exit.
        static Watchdog* watchdog = new Watchdog;
        return *watchdog;
    }

    void Add(const std::shared_ptr<LCheckWatchdog::Watch>& watch) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_started) {
            // The thread is started on the first Add, under the mutex, so at most one runs; it
            // captures the singleton, which is never destroyed.
            std::thread([this] { Run(); }).detach();
            m_started = true;
        }
        m_watches.push_back(watch);
        m_wake.notify_one();
    }

    void Remove(const std::shared_ptr<LCheckWatchdog::Watch>& watch) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Removes under the same mutex the thread holds while it walks the list, so after this the
        // thread never touches the watch.
        m_watches.erase(std::remove(m_watches.begin(), m_watches.end(), watch), m_watches.end());
    }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            if (m_watches.empty()) {
                m_wake.wait(lock);
                continue;
            }
            const Clock::time_point now = Clock::now();
            Clock::time_point next = Clock::time_point::max();
            for (const auto& watch : m_watches) {
                if (watch->stop.load(std::memory_order_relaxed))
                    continue;
                if (now >= watch->deadline ||
                    (watch->callerStop && watch->callerStop->load(std::memory_order_relaxed))) {
                    watch->stop.store(true, std::memory_order_relaxed);
                    continue;
                }
                next = std::min(next, watch->deadline);
                // A caller's flag is polled every 20 ms: with a deadline 500 ms away, the thread
                // wakes at now + 20 ms instead.
                if (watch->callerStop)
                    next = std::min(next, now + kStopPoll);
            }
            // Every watch already stopped: sleep until an Add wakes the thread.
            if (next == Clock::time_point::max())
                m_wake.wait(lock);
            else
                m_wake.wait_until(lock, next);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::shared_ptr<LCheckWatchdog::Watch>> m_watches;
    bool m_started = false;
};

} // namespace

LCheckWatchdog::LCheckWatchdog(LValidateItem& item) : m_item(item), m_callerStop(item.m_stop) {
    if (item.m_timeout <= 0)
        return;
    m_watch = std::make_shared<Watch>();
    m_watch->deadline = Clock::now() + std::chrono::milliseconds(item.m_timeout);
    m_watch->callerStop = item.m_stop;
    Watchdog::Instance().Add(m_watch);
    // Done after Add and after m_callerStop was taken in the initializer, so the check sees only
    // the watch's flag while the caller's is still forwarded through callerStop.
    item.m_stop = &m_watch->stop;
}

LCheckWatchdog::~LCheckWatchdog() {
    if (!m_watch)
        return;
    Watchdog::Instance().Remove(m_watch);
    m_item.m_stop = m_callerStop;
}

bool LCheckWatchdog::TimedOut() const {
    // False without a watch; only the deadline counts, so a caller's stop alone is never a
    // time-out.
    return m_watch && Clock::now() >= m_watch->deadline;
}

void LCheckWatchdog::Settle(LValidateResults& results) const {
    // A stop the caller asked for stays a stop; a check that told its own time-out keeps its words.
    if (!TimedOut() || (m_callerStop && m_callerStop->load(std::memory_order_relaxed)) ||
        (!results.m_done && results.m_generalMessage.find(u"time-out") != std::u16string::npos))
        return;
    results.m_done = false;
    results.m_valid = false;
    results.m_wellFormed = false;
    results.m_generalMessage = TimeoutText(m_item.m_timeout);
}

std::u16string LCheckWatchdog::TimeoutText(std::int32_t milliseconds) {
    const std::string number = std::to_string(milliseconds);
    // 1500 gives "The time-out of 1500 ms was reached."
    return u"The time-out of " + std::u16string(number.begin(), number.end()) + u" ms was reached.";
}
