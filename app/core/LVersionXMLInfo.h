// The announcement of a new version: a small XML file on the maker's site, fetched over https
// only (redirects too), with the server's certificate and host name checked, within 10 seconds
// and 64 KiB, and parsed with no DOCTYPE allowed (so nothing it names is ever fetched or
// expanded). Its root's child elements app, version, info, product_url, download_url and date
// fill the fields.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END

struct LVersionFetchOptions {
    // The whole fetch, connection and redirects included.
    long timeLimitMs = 10000;
    std::size_t sizeLimit = 64 * 1024;
    long maxRedirects = 5;
    // A PEM bundle trusted beside the system's store; empty: the system's store only.
    std::string extraCaFile;
    // Polled while the fetch runs: set, the fetch ends at once and fails.
    const std::atomic<bool>* stop = nullptr;
};

// Fetches the body of an address into memory; false with the reason in error.
using LVersionFetcher = std::function<bool(const std::u16string& url, std::string& body, std::string& error)>;

// The https fetcher over libcurl.
LVersionFetcher MakeHttpsVersionFetcher(LVersionFetchOptions options = {});
// True for an address the fetcher takes: https with a host.
bool IsHttpsAddress(std::u16string_view url);

class LVersionXMLInfo {
public:
    // Without a fetcher: the https fetcher with the default limits.
    explicit LVersionXMLInfo(LVersionFetcher fetcher = {});
    virtual ~LVersionXMLInfo();

    // Fetches, parses and reads the version file; true when it was read. GetError says why not.
    bool Fetch(const std::u16string& url);
    // Parses the bytes of a version file and reads its root; true when it was read.
    bool Parse(std::string_view bytes);
    // Fills the fields from the root's child elements.
    void Read(const XERCES_CPP_NAMESPACE::DOMElement* root);
    const std::string& GetError() const { return m_error; }

    std::u16string m_app;
    std::u16string m_version;
    std::int64_t m_date = 0;
    std::u16string m_info;
    std::u16string m_productURL;
    std::u16string m_downloadURL;

private:
    LVersionFetcher m_fetcher;
    std::string m_error;
};

// The date element's text as seconds: leading white space skipped, then the decimal digits up
// to the first other character (0 without any), as an unsigned 32-bit number (larger numbers
// give its largest value).
std::int64_t ParseVersionDate(std::u16string_view text);
