// The engine's net accessor for the XML parser: fetches http and https resources over libcurl,
// with the TLS peer and host name checked, redirects kept to http and https, a connect time-out,
// a low-speed abort, and a limit on the time and the size of each fetch, so that neither a dead
// nor a trickling nor an endless server hangs a check or fills the memory. libcurl itself is
// loaded at the first fetch (LCurlLibrary).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <curl/curl.h>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/XMLNetAccessor.hpp>

class LCurlLibrary;

class WinInetNetAccessor : public XERCES_CPP_NAMESPACE::XMLNetAccessor {
public:
    // The limits of one fetch unless the caller sets others.
    static constexpr long kFetchTimeLimitMs = 5 * 60 * 1000;
    static constexpr std::uint64_t kFetchSizeLimit = 256ull * 1024 * 1024;

    struct Options {
        long connectTimeoutMs = 30000;
        // A transfer slower than lowSpeedBytes per second for lowSpeedSeconds is aborted.
        long lowSpeedBytes = 1;
        long lowSpeedSeconds = 60;
        // One fetch ends, with a message naming the limit, when it has taken longer than this
        // from its start (redirects included), or when it has delivered more bytes than this
        // (counted after decompression).
        long timeLimitMs = kFetchTimeLimitMs;
        std::uint64_t sizeLimit = kFetchSizeLimit;
        long maxRedirects = 10;
        // PEM bundle trusted in addition to the system's trust store; empty: the system's only.
        std::string extraCaFile;
    };

    WinInetNetAccessor() = default;
    explicit WinInetNetAccessor(Options options) : m_options(std::move(options)) {}
    ~WinInetNetAccessor() override = default;

    const XMLCh* getId() const override;
    // A stream for http and https URLs (the parser owns it); null for any other protocol.
    XERCES_CPP_NAMESPACE::BinInputStream*
    makeNew(const XERCES_CPP_NAMESPACE::XMLURL& urlSource,
            const XERCES_CPP_NAMESPACE::XMLNetHTTPInfo* httpInfo = 0) override;

    const Options& GetOptions() const { return m_options; }

    // Why the last fetch of the calling thread failed ("URL (reason)"), and forgets it; empty
    // when none failed since the last call. For callers whose parser reports a failed fetch only
    // as a parse error.
    static std::u16string TakeLastFailure();

private:
    Options m_options;
};

// One fetched resource. The constructor waits for the first bytes (or the end), so an
// unreachable or refused resource fails when the parser opens it. Failures are thrown as
// NetAccessorException with the URL and libcurl's reason.
class WinInetBinInputStream : public XERCES_CPP_NAMESPACE::BinInputStream {
public:
    WinInetBinInputStream(const XERCES_CPP_NAMESPACE::XMLURL& url,
                          const WinInetNetAccessor::Options& options);
    ~WinInetBinInputStream() override;
    WinInetBinInputStream(const WinInetBinInputStream&) = delete;
    WinInetBinInputStream& operator=(const WinInetBinInputStream&) = delete;

    XMLFilePos curPos() const override { return m_position; }
    XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override;
    const XMLCh* getContentType() const override { return nullptr; }

private:
    static std::size_t OnData(char* data, std::size_t size, std::size_t count, void* self);
    // Runs the transfer until bytes are waiting or it has ended; throws on failure.
    void FillBuffer();
    [[noreturn]] void Fail(const std::string& reason, int code = 0);
    // The text of a failed transfer: which limit ended it, or libcurl's reason.
    std::string Reason(int code) const;
    void Cleanup();

    std::u16string m_url;
    long m_timeLimitMs = 0;
    std::uint64_t m_sizeLimit = 0;
    std::uint64_t m_received = 0;
    bool m_sizeExceeded = false;
    std::chrono::steady_clock::time_point m_start;
    const LCurlLibrary* m_curl = nullptr;
    CURL* m_easy = nullptr;
    CURLM* m_multi = nullptr;
    char m_errorText[256] = {};
    std::vector<char> m_buffer; // received, not yet handed out from m_bufferStart on
    std::size_t m_bufferStart = 0;
    bool m_finished = false;
    std::uint64_t m_position = 0;
};
