// Reads the XML information of listed files off the GUI thread, from a snapshot taken on the
// GUI thread (record id, path, size): the job never touches a record. A few threads (see
// DefaultThreadCount) take the files in row order, each with a parser of its own. Each result
// waits in the job's queue until the GUI thread takes it; a notification says when the queue
// stops being empty, and a last one when the job has ended. Files over 10,485,760 bytes are
// read up to the end of their root element's start tag; anything but a regular file is never
// opened.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/util/LNotify.h"
#include "engine/xml/LXMLInfo.h"
#include "explorer/core/LJobThread.h"

class LXMLInfoScanner;

struct LXMLInfoRequest {
    std::uint64_t m_recordId = 0;
    std::u16string m_path;
    std::int64_t m_size = 0;
};

struct LXMLInfoResult {
    std::uint64_t m_recordId = 0;
    // What the scan found, up to its failure when it failed; never null. (Held by pointer: the
    // information has no cheap move.)
    std::unique_ptr<LXMLInfo> m_info = std::make_unique<LXMLInfo>();
    bool m_scanned = false;
};

class LXMLInfoReaderJob {
public:
    static constexpr std::int64_t kLargeFileSize = 10485760;
    static constexpr unsigned kMaxThreads = 4;
    // Half the processors, 1 to kMaxThreads: a folder fills quickly and the window keeps its share.
    static unsigned DefaultThreadCount();

    // The XML parser must be set up for the process while the job runs.
    LXMLInfoReaderJob(std::vector<LXMLInfoRequest> files, std::u16string schematronPITarget,
                      LNotifyCallback notify, int resultId = notify::kXMLInfoRead,
                      unsigned threadCount = DefaultThreadCount());
    ~LXMLInfoReaderJob() = default;

    std::uint64_t GetId() const { return m_thread.GetId(); }
    bool Start();
    void RequestStop() { m_thread.RequestStop(); }
    bool WaitForEnd(std::chrono::milliseconds timeout) { return m_thread.WaitForEnd(timeout); }
    void Stop() { m_thread.Stop(); }
    bool HasEnded() const { return m_thread.HasEnded(); }

    // The results read since the last call, in the order they were read.
    std::vector<LXMLInfoResult> TakeResults();
    // The file whose reading began last; empty before the first and after the end.
    std::u16string GetCurrentPath() const;
    // Files read so far.
    std::size_t GetReadCount() const { return m_readCount.load(std::memory_order_relaxed); }

    // Reads one file as the job does (on the calling thread).
    static LXMLInfoResult ReadFile(const LXMLInfoRequest& request, const std::u16string& schematronPITarget,
                                   LXMLInfoScanner& scanner);

private:
    void Run();
    void ReadFiles();

    const std::vector<LXMLInfoRequest> m_files;
    const std::u16string m_schematronPITarget;
    LNotifyCallback m_notify;
    const int m_resultId;
    mutable std::mutex m_mutex; // guards the two below
    std::vector<LXMLInfoResult> m_results;
    std::u16string m_currentPath;
    const unsigned m_threadCount;
    std::atomic<std::size_t> m_next{0}; // the next file to read
    std::atomic<std::size_t> m_readCount{0};
    LJobThread m_thread; // last: joined before the members above go
};
