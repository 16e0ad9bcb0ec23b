// Work on many items side by side, results handed over in item order: item i is delivered as
// soon as it and every item before it are done. Workers take items in order and never run more
// than `window` items ahead of the delivery, nor while the results waiting for delivery weigh
// more than a limit, so the results held at any time are bounded, not by the number of items.
#pragma once

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// The cores this process may run on (at least one): a worker for each.
inline unsigned UsableCores() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof(set), &set) == 0)
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    return 1;
}

// The most workers a run may ask for.
constexpr unsigned kMaxWorkers = 256;

// The worker count a setting asks for: digits only (no sign, no spaces) from 1 to kMaxWorkers;
// 0 when the setting is anything else.
inline unsigned ParseWorkerCount(std::string_view setting) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(setting.data(), setting.data() + setting.size(), value);
    if (error != std::errc() || end != setting.data() + setting.size() || value < 1 || value > kMaxWorkers)
        return 0;
    return value;
}

// "1 worker checks the files." / "4 workers check the files.": what a run says it falls back to.
inline std::string WorkersCheckTheFiles(unsigned workers) {
    return std::to_string(workers) +
           (workers == 1 ? " worker checks the files." : " workers check the files.");
}

// What a run may hold back: at most `window` items ahead of the delivery, and no new item is
// started while the results waiting weigh more than maxWeight (by the caller's measure).
struct OrderedLimits {
    std::size_t window = 1;
    std::size_t maxWeight = std::numeric_limits<std::size_t>::max();
};

// makeWorker() is called once per thread, on that thread, and returns the callable that does one
// item there (Result(std::size_t index)); it may keep state between the items of its thread.
// deliver(index, Result&&) runs on the calling thread. The worker's callable must not throw.
// idle() runs on the calling thread whenever it is about to wait for the next item (a place to
// flush what the deliveries wrote). weigh(const Result&) gives a result's weight.
template <typename Result, typename MakeWorker, typename Deliver, typename Idle, typename Weigh>
void RunOrdered(std::size_t count, unsigned workers, OrderedLimits limits, MakeWorker makeWorker,
                Deliver deliver, Idle idle, Weigh weigh) {
    if (workers == 0)
        workers = 1;
    const std::size_t window = limits.window < workers ? workers : limits.window;
    std::vector<std::optional<Result>> ring(window);
    std::vector<std::size_t> weights(window);
    std::mutex mutex;
    std::condition_variable ready; // an item was done
    std::condition_variable room;  // the delivery moved on
    std::size_t next = 0;          // the next item to take
    std::size_t delivered = 0;     // items handed over so far
    std::size_t held = 0;          // weight of the results done and not yet delivered

    std::size_t waitingForRoom = 0;

    // Wake-ups cost a system call each: a worker wakes the caller only for the item it waits
    // for, and the caller wakes workers only when some wait for room. A worker that found the
    // window full sleeps until half of it is free again: waking every waiting worker for each
    // single free place makes them fight over it, and with as many workers as cores that costs
    // more than the checks themselves. The same for the weight: until half of the limit is free.
    const std::size_t refill = (window + 1) / 2;
    auto full = [&] { return next >= delivered + window || held > limits.maxWeight; };
    auto roomAgain = [&] {
        return next >= count || (next + refill <= delivered + window && held <= limits.maxWeight / 2);
    };
    auto run = [&] {
        auto work = makeWorker();
        for (;;) {
            std::size_t index;
            {
                std::unique_lock lock(mutex);
                if (next < count && full()) {
                    ++waitingForRoom;
                    room.wait(lock, roomAgain);
                    --waitingForRoom;
                }
                if (next >= count)
                    return;
                index = next++;
            }
            Result result = work(index);
            const std::size_t weight = weigh(static_cast<const Result&>(result));
            bool awaited;
            {
                std::lock_guard lock(mutex);
                ring[index % window].emplace(std::move(result));
                weights[index % window] = weight;
                held += weight;
                awaited = index == delivered;
            }
            if (awaited)
                ready.notify_one();
        }
    };

    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (unsigned i = 0; i < workers; ++i)
        threads.emplace_back(run);
    for (std::size_t index = 0; index < count; ++index) {
        Result result;
        bool wake;
        {
            std::unique_lock lock(mutex);
            if (!ring[index % window].has_value()) {
                lock.unlock();
                idle();
                lock.lock();
                ready.wait(lock, [&] { return ring[index % window].has_value(); });
            }
            result = std::move(*ring[index % window]);
            ring[index % window].reset();
            held -= weights[index % window];
            delivered = index + 1;
            wake = waitingForRoom > 0 && roomAgain();
        }
        if (wake)
            room.notify_all();
        deliver(index, std::move(result));
    }
    { std::lock_guard lock(mutex); }
    room.notify_all(); // every item is delivered: no worker may still wait
    for (std::thread& thread : threads)
        thread.join();
}

template <typename Result, typename MakeWorker, typename Deliver>
void RunOrdered(std::size_t count, unsigned workers, std::size_t window, MakeWorker makeWorker,
                Deliver deliver) {
    RunOrdered<Result>(
        count, workers, OrderedLimits{window}, std::move(makeWorker), std::move(deliver), [] {},
        [](const Result&) { return std::size_t(0); });
}
