/*
 * Turns byte counts from a file scan into a percent from 0 to 99, reporting changes at most once
 * per interval, except the first one. Finish reports 100 once. The clock is injectable; by default
 * it reads steady-clock milliseconds.
 */
#include "explorer/core/LLargeFileIndexProgress.h"

#include <algorithm>
#include <chrono>

LLargeFileIndexProgress::LLargeFileIndexProgress(std::uint64_t size, Report report, Clock clock)
    : m_size(size), m_report(std::move(report)), m_clock(std::move(clock)) {
    if (!m_clock) {
        m_clock = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
    }
}

bool LLargeFileIndexProgress::OnProgress(std::uint64_t bytes) {
    if (IsStopRequested())
        return false;
    m_read += bytes;
    // A file that grew while it is read stays at 99 until the scan is over.
    if (m_size > 0)
        m_percent =
            static_cast<int>(std::min<std::uint64_t>(m_read / std::max<std::uint64_t>(m_size / 100, 1), 99));
    if (m_percent != m_posted) {
        const std::int64_t now = m_clock();
        // A change that arrives within the interval is not posted. It is posted only if a later
        // call still differs from what was last posted.
        if (!m_anyPost || now - m_lastPost >= kIntervalMs) {
            m_lastPost = now;
            Post(m_percent);
        }
    }
    return !IsStopRequested();
}

void LLargeFileIndexProgress::Finish() {
    m_percent = 100;
    if (m_posted != 100)
        Post(100);
}

void LLargeFileIndexProgress::Post(int percent) {
    m_anyPost = true;
    m_posted = percent;
    if (m_report)
        m_report(percent);
}
