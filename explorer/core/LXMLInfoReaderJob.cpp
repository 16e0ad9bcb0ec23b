#include "explorer/core/LXMLInfoReaderJob.h"

#include <sys/stat.h>

#include "engine/xml/LFileInputSource.h"
#include "engine/xml/ScanXMLInfo.h"
#include "platform/Utf.h"

LXMLInfoReaderJob::LXMLInfoReaderJob(std::vector<LXMLInfoRequest> files, std::u16string schematronPITarget,
                                     LJobNotify notify, int resultId)
    : m_files(std::move(files)), m_schematronPITarget(std::move(schematronPITarget)),
      m_notify(std::move(notify)), m_resultId(resultId) {}

bool LXMLInfoReaderJob::Start() {
    return m_thread.Start([this] { Run(); });
}

LXMLInfoResult LXMLInfoReaderJob::ReadFile(const LXMLInfoRequest& request,
                                           const std::u16string& schematronPITarget,
                                           LXMLInfoScanner& scanner) {
    LXMLInfoResult result;
    result.m_recordId = request.m_recordId;
    // The file may have become a FIFO or a device since it was listed: opening it could block.
    struct stat st {};
    if (::stat(qv::PathToNative(request.m_path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return result;
    const char16_t* piTarget = schematronPITarget.empty() ? nullptr : schematronPITarget.c_str();
    const bool large = static_cast<std::int64_t>(st.st_size) > kLargeFileSize;
    std::string bytes;
    if (!large &&
        LFileInputSource::ReadSmallFile(request.m_path, static_cast<std::size_t>(kLargeFileSize), bytes)) {
        const auto source = LFileInputSource::ForBytes(request.m_path, bytes);
        result.m_scanned = scanner.ScanSource(request.m_path, source.get(), result.m_info, piTarget, false);
    } else {
        // Large, empty or unreadable: the parser reads it (and reports what stops it).
        const LFileInputSource source(request.m_path);
        result.m_scanned = scanner.ScanSource(request.m_path, &source, result.m_info, piTarget, large);
    }
    return result;
}

void LXMLInfoReaderJob::Run() {
    LXMLInfoScanner scanner;
    for (const LXMLInfoRequest& request : m_files) {
        if (m_thread.IsStopRequested())
            break;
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
        if (wasEmpty && m_notify)
            m_notify(m_resultId, GetId());
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_currentPath.clear();
    }
    if (m_notify)
        m_notify(m_resultId, GetId());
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
