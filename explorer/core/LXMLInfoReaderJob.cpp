/*
 * Runs the job: Run starts helper threads, and they and the job thread all call ReadFiles. Each
 * ReadFiles claims indexes from the shared atomic m_next, so each file is read exactly once.
 * Results are queued in m_results under m_mutex, and a notification goes out only when a push
 * finds the queue empty, so TakeResults' swap re-arms it. After joining the helpers, Run clears
 * the current path and sends one last notification.
 */
#include "explorer/core/LXMLInfoReaderJob.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include "engine/xml/ScanXMLInfo.h"

unsigned LXMLInfoReaderJob::DefaultThreadCount() {
    // hardware_concurrency may give 0; halved that is 0, which the clamp lifts to 1.
    return std::clamp(std::thread::hardware_concurrency() / 2, 1u, kMaxThreads);
}

LXMLInfoReaderJob::LXMLInfoReaderJob(std::vector<LXMLInfoRequest> files, std::u16string schematronPITarget,
                                     LNotifyCallback notify, int resultId, unsigned threadCount)
    : m_files(std::move(files)), m_schematronPITarget(std::move(schematronPITarget)),
      m_notify(std::move(notify)), m_resultId(resultId),
      m_threadCount(std::clamp(threadCount, 1u, kMaxThreads)) {}

bool LXMLInfoReaderJob::Start() {
    return m_thread.Start([this] { Run(); });
}

LXMLInfoResult LXMLInfoReaderJob::ReadFile(const LXMLInfoRequest& request,
                                           const std::u16string& schematronPITarget,
                                           LXMLInfoScanner& scanner) {
    LXMLInfoResult result;
    result.m_recordId = request.m_recordId;
    // An empty target is passed to the scanner as a null pointer.
    const char16_t* piTarget = schematronPITarget.empty() ? nullptr : schematronPITarget.c_str();
    // The parser opens the file through the engine's file manager, which refuses anything but a
    // regular file without waiting: it may have become a FIFO or a device since it was listed.
    const bool large = request.m_size > kLargeFileSize;
    result.m_scanned = scanner.Scan(nullptr, request.m_path, *result.m_info, piTarget, large);
    return result;
}

void LXMLInfoReaderJob::Run() {
    // The helpers end before Run does, so the job has ended only when every file is done.
    std::vector<std::thread> helpers;
    // Starting at 1 counts the job thread itself, and no more helpers start than there are files
    // beyond the first.
    for (unsigned i = 1; i < m_threadCount && i < m_files.size(); ++i) {
        try {
            helpers.emplace_back([this] { ReadFiles(); });
        } catch (const std::system_error&) {
            break; // fewer threads: the files still get read
        }
    }
    ReadFiles();
    for (std::thread& helper : helpers)
        helper.join();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_currentPath.clear();
    }
    if (m_notify)
        m_notify(m_resultId, GetId());
}

void LXMLInfoReaderJob::ReadFiles() {
    LXMLInfoScanner scanner;
    // A stop is heeded only between files; the file being read is finished and its result queued.
    while (!m_thread.IsStopRequested()) {
        // Relaxed order is enough: the counter hands out distinct indexes and guards no other
        // data.
        const std::size_t index = m_next.fetch_add(1, std::memory_order_relaxed);
        if (index >= m_files.size())
            break;
        const LXMLInfoRequest& request = m_files[index];
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_currentPath = request.m_path;
        }
        LXMLInfoResult result = ReadFile(request, m_schematronPITarget, scanner);
        m_readCount.fetch_add(1, std::memory_order_relaxed);
        bool wasEmpty;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            wasEmpty = m_results.empty();
            m_results.push_back(std::move(result));
        }
        // Notifying outside the lock lets the callback take the results without waiting on this
        // thread.
        if (wasEmpty && m_notify)
            m_notify(m_resultId, GetId());
    }
}

std::vector<LXMLInfoResult> LXMLInfoReaderJob::TakeResults() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<LXMLInfoResult> results;
    results.swap(m_results);
    return results;
}

std::u16string LXMLInfoReaderJob::GetCurrentPath() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_currentPath;
}
