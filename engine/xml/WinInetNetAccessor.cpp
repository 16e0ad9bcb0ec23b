/*
 * Fetches http and https resources for the XML reader through libcurl's multi interface. makeNew
 * hands the reader a WinInetBinInputStream, whose constructor configures one easy handle, adds it
 * to a multi handle and waits for the first data. OnData appends incoming bytes to m_buffer and
 * counts them against the size limit. readBytes drains that buffer and calls FillBuffer to drive
 * the transfer whenever it runs dry. A failed transfer goes through Reason and Fail, which store
 * the message per thread for TakeLastFailure and throw NetAccessorException.
 */
#include "engine/xml/WinInetNetAccessor.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <xercesc/util/XMLURL.hpp>

#include "engine/xml/LCurlLibrary.h"
#include "engine/xml/LReadLog.h"
#include "platform/Utf.h"

XERCES_CPP_NAMESPACE_USE

namespace {

const XMLCh kAccessorId[] = u"WinInetNetAccessor";

// Kept per thread, so parallel checks each read back only their own failure.
thread_local std::u16string t_lastFailure;

// Whole multiples of 1024 * 1024 are shown in MB, anything else in bytes: 268435456 gives "256 MB"
// and 1000 gives "1000 bytes".
std::string SizeText(std::uint64_t bytes) {
    constexpr std::uint64_t kMB = 1024 * 1024;
    if (bytes >= kMB && bytes % kMB == 0)
        return std::to_string(bytes / kMB) + " MB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

// 300000 gives "300 seconds", 1000 gives "1 second" and 1500 gives "1500 ms".
std::string DurationText(long ms) {
    if (ms % 1000 == 0)
        return std::to_string(ms / 1000) + (ms == 1000 ? " second" : " seconds");
    return std::to_string(ms) + " ms";
}

} // namespace

std::u16string WinInetNetAccessor::TakeLastFailure() {
    return std::exchange(t_lastFailure, {});
}

const XMLCh* WinInetNetAccessor::getId() const {
    return kAccessorId;
}

BinInputStream* WinInetNetAccessor::makeNew(const XMLURL& urlSource, const XMLNetHTTPInfo* httpInfo) {
    LReadLog::NoteOther();
    switch (urlSource.getProtocol()) {
    case XMLURL::HTTP:
    case XMLURL::HTTPS:
        return new WinInetBinInputStream(urlSource, m_options);
    default:
        return nullptr;
    }
}

WinInetBinInputStream::WinInetBinInputStream(const XMLURL& url, const WinInetNetAccessor::Options& options)
    : m_url(url.getURLText() ? url.getURLText() : u""), m_timeLimitMs(options.timeLimitMs),
      m_sizeLimit(options.sizeLimit), m_start(std::chrono::steady_clock::now()) {
    std::string loadError;
    // If libcurl cannot be loaded, the loader's reason goes into the exception text.
    m_curl = LCurlLibrary::Get(&loadError);
    if (!m_curl) {
        const std::u16string text = m_url + u" (" + qv::U16(loadError) + u")";
        ThrowXML1(NetAccessorException, XMLExcepts::NetAcc_InitFailed, text.c_str());
    }
    m_easy = m_curl->easy_init();
    m_multi = m_curl->multi_init();
    if (!m_easy || !m_multi) {
        Cleanup();
        ThrowXML1(NetAccessorException, XMLExcepts::NetAcc_InitFailed, m_url.c_str());
    }
    const std::string url8 = qv::U8(m_url);
    m_curl->easy_setopt(m_easy, CURLOPT_URL, url8.c_str());
    m_curl->easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "http,https");
    m_curl->easy_setopt(m_easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    m_curl->easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, 1L);
    m_curl->easy_setopt(m_easy, CURLOPT_MAXREDIRS, options.maxRedirects);
    m_curl->easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    m_curl->easy_setopt(m_easy, CURLOPT_LOW_SPEED_LIMIT, options.lowSpeedBytes);
    m_curl->easy_setopt(m_easy, CURLOPT_LOW_SPEED_TIME, options.lowSpeedSeconds);
    // A time limit of zero or less sets no overall limit; the connect and low-speed limits still
    // apply.
    if (m_timeLimitMs > 0)
        m_curl->easy_setopt(m_easy, CURLOPT_TIMEOUT_MS, m_timeLimitMs);
    // A declared length over the limit ends the fetch at once; the rest is counted as it comes.
    if (m_sizeLimit > 0)
        m_curl->easy_setopt(m_easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_sizeLimit));
    m_curl->easy_setopt(m_easy, CURLOPT_SSL_VERIFYPEER, 1L);
    m_curl->easy_setopt(m_easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!options.extraCaFile.empty()) {
        // The system's trust store stays in use beside the extra bundle.
        m_curl->easy_setopt(m_easy, CURLOPT_CAINFO, options.extraCaFile.c_str());
        m_curl->easy_setopt(m_easy, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
    // HTTP error statuses fail the transfer, so an error page is not handed to the parser as the
    // document.
    m_curl->easy_setopt(m_easy, CURLOPT_FAILONERROR, 1L);
    m_curl->easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    m_curl->easy_setopt(m_easy, CURLOPT_USERAGENT, "xmlostrelin");
    // An empty string accepts every encoding libcurl supports and decompresses it, so the size
    // limit counts decompressed bytes.
    m_curl->easy_setopt(m_easy, CURLOPT_ACCEPT_ENCODING, "");
    m_curl->easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_errorText);
    m_curl->easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &WinInetBinInputStream::OnData);
    m_curl->easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
    if (m_curl->multi_add_handle(m_multi, m_easy) != CURLM_OK) {
        Cleanup();
        ThrowXML1(NetAccessorException, XMLExcepts::NetAcc_InitFailed, m_url.c_str());
    }
    // Fail here, while the parser opens the resource, rather than in the middle of the parse.
    FillBuffer();
}

WinInetBinInputStream::~WinInetBinInputStream() {
    Cleanup();
}

void WinInetBinInputStream::Cleanup() {
    // Either handle may be null when construction stopped partway. The nulls set below make a
    // second call, from the destructor after Fail, do nothing.
    if (m_multi && m_easy)
        m_curl->multi_remove_handle(m_multi, m_easy);
    if (m_easy)
        m_curl->easy_cleanup(m_easy);
    if (m_multi)
        m_curl->multi_cleanup(m_multi);
    m_easy = nullptr;
    m_multi = nullptr;
}

std::size_t WinInetBinInputStream::OnData(char* data, std::size_t size, std::size_t count, void* self) {
    auto* stream = static_cast<WinInetBinInputStream*>(self);
    const std::size_t bytes = size * count;
    // Compared as limit minus received, which cannot underflow because m_received never passes the
    // limit. With a limit of 100 and 95 bytes received, a 10-byte chunk is refused whole and none
    // of it is kept.
    if (stream->m_sizeLimit > 0 && bytes > stream->m_sizeLimit - stream->m_received) {
        stream->m_sizeExceeded = true;
        return 0; // libcurl ends the transfer with a write error
    }
    stream->m_received += bytes;
    try {
        // Once everything has been handed out, the buffer is emptied so it does not grow with the
        // whole download.
        if (stream->m_bufferStart == stream->m_buffer.size()) {
            stream->m_buffer.clear();
            stream->m_bufferStart = 0;
        }
        stream->m_buffer.insert(stream->m_buffer.end(), data, data + bytes);
    } catch (...) {
        return 0; // out of memory: libcurl ends the transfer with a write error
    }
    return bytes;
}

void WinInetBinInputStream::Fail(const std::string& reason, int code) {
    Cleanup();
    // The library's messages take only the URL, so the reason goes with it.
    const std::u16string text = m_url + u" (" + qv::U16(reason) + u")";
    t_lastFailure = text;
    // Resolution and connection failures get their own codes; everything else, including the code
    // 0 of a multi-interface error, is a read failure.
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        ThrowXML1(NetAccessorException, XMLExcepts::NetAcc_TargetResolution, text.c_str());
    case CURLE_COULDNT_CONNECT:
        ThrowXML1(NetAccessorException, XMLExcepts::NetAcc_ConnSocket, text.c_str());
    default:
        ThrowXML1(NetAccessorException, XMLExcepts::NetAcc_ReadSocket, text.c_str());
    }
}

std::string WinInetBinInputStream::Reason(int code) const {
    // The limits of one fetch are named, so that the user knows which one to raise.
    if (m_sizeExceeded || code == CURLE_FILESIZE_EXCEEDED)
        return "stopped at the size limit of " + SizeText(m_sizeLimit) + " for one fetch";
    // A time-out is blamed on the fetch limit only once that much time has really passed since the
    // start. An earlier one, such as the connect time-out, keeps libcurl's text.
    if (code == CURLE_OPERATION_TIMEDOUT && m_timeLimitMs > 0 &&
        std::chrono::steady_clock::now() - m_start >= std::chrono::milliseconds(m_timeLimitMs))
        return "stopped at the time limit of " + DurationText(m_timeLimitMs) + " for one fetch";
    std::string reason = m_errorText[0] ? m_errorText : m_curl->easy_strerror(static_cast<CURLcode>(code));
    if (code == CURLE_PEER_FAILED_VERIFICATION)
        reason = "the server's certificate was refused: " + reason;
    return reason;
}

void WinInetBinInputStream::FillBuffer() {
    // Loops only while no bytes wait and the transfer has not ended, so a call with data already
    // buffered returns at once.
    while (m_bufferStart == m_buffer.size() && !m_finished) {
        int running = 0;
        CURLMcode mc = m_curl->multi_perform(m_multi, &running);
        if (mc != CURLM_OK)
            Fail(m_curl->multi_strerror(mc));
        int queued = 0;
        while (CURLMsg* msg = m_curl->multi_info_read(m_multi, &queued)) {
            if (msg->msg != CURLMSG_DONE)
                continue;
            m_finished = true;
            const CURLcode code = msg->data.result;
            if (code != CURLE_OK)
                Fail(Reason(code), code);
        }
        if (m_finished || m_bufferStart < m_buffer.size())
            break;
        // No running transfer and no done message still means the end, so readBytes does not wait
        // forever.
        if (running == 0) {
            m_finished = true;
            break;
        }
        // Waits up to one second for socket activity before driving the transfer again.
        mc = m_curl->multi_poll(m_multi, nullptr, 0, 1000, nullptr);
        if (mc != CURLM_OK)
            Fail(m_curl->multi_strerror(mc));
    }
}

XMLSize_t WinInetBinInputStream::readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) {
    if (maxToRead == 0)
        return 0;
    FillBuffer();
    // After the end with nothing buffered, n is 0, which tells the reader the stream is exhausted.
    const std::size_t available = m_buffer.size() - m_bufferStart;
    const std::size_t n = std::min<std::size_t>(available, maxToRead);
    if (n > 0) {
        std::memcpy(toFill, m_buffer.data() + m_bufferStart, n);
        m_bufferStart += n;
    }
    m_position += n;
    return n;
}
