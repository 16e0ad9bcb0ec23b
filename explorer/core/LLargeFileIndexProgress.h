// Progress of indexing a large file, for the viewer's gauge: the percent of the file's bytes
// scanned, reported when it changes but at most once per interval (the last step, 100, always),
// and a stop that the window asks for when it closes, from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "engine/lines/LLineDetector.h"

class LLargeFileIndexProgress final : public LLineDetectionCallBacks {
public:
    using Report = std::function<void(int percent)>;
    // Milliseconds on a steady clock.
    using Clock = std::function<std::int64_t()>;
    static constexpr std::int64_t kIntervalMs = 50;

    // size: the file's bytes (0 when unknown: the gauge stays at 0 until the end).
    LLargeFileIndexProgress(std::uint64_t size, Report report, Clock clock = {});

    bool OnProgress(std::uint64_t bytes) override;
    // The scan ends at its next block.
    void RequestStop() { m_stop.store(true, std::memory_order_relaxed); }
    bool IsStopRequested() const { return m_stop.load(std::memory_order_relaxed); }
    // The scan is over: 100 is reported when it was not yet.
    void Finish();
    int GetPercent() const { return m_percent; }

private:
    void Post(int percent);

    std::uint64_t m_size;
    std::uint64_t m_read = 0;
    Report m_report;
    Clock m_clock;
    int m_percent = 0;
    int m_posted = 0;
    std::int64_t m_lastPost = 0;
    bool m_anyPost = false;
    std::atomic<bool> m_stop{false};
};
