/*
 * Fetches a version file over https with libcurl and reads it with a Xerces DOM parser that
 * refuses any DOCTYPE. MakeHttpsVersionFetcher returns a fetcher that checks the address, gets
 * libcurl through LCurlLibrary and runs one HttpsFetch. HttpsFetch drives the multi interface in
 * short polls so the stop flag is seen, and caps the body size. LVersionXMLInfo::Fetch calls the
 * fetcher, then Parse builds the DOM and Read copies the root's child elements into fields; each
 * step that fails leaves a reason in m_error. ParseVersionDate turns the date text into a number
 * capped at the 32-bit unsigned maximum.
 */
#include "app/core/LVersionXMLInfo.h"

#include <limits>
#include <vector>

#include <curl/curl.h>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "engine/xml/LCurlLibrary.h"
#include "engine/xml/LGuardedDOMParser.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/AsciiText.h"
#include "platform/Utf.h"

XERCES_CPP_NAMESPACE_USE

namespace {

// One fetch over libcurl's multi interface, so that the stop flag is looked at while it waits.
class HttpsFetch {
public:
    HttpsFetch(const LCurlLibrary& curl, const LVersionFetchOptions& options)
        : m_curl(curl), m_options(options) {}
    // The easy handle leaves the multi handle before either is cleaned up; each is freed only if
    // Run created it.
    ~HttpsFetch() {
        if (m_multi && m_easy)
            m_curl.multi_remove_handle(m_multi, m_easy);
        if (m_easy)
            m_curl.easy_cleanup(m_easy);
        if (m_multi)
            m_curl.multi_cleanup(m_multi);
    }
    HttpsFetch(const HttpsFetch&) = delete;
    HttpsFetch& operator=(const HttpsFetch&) = delete;

    // True with the body once the transfer ends; on failure error holds a reason and body is left
    // untouched.
    bool Run(const std::string& url, std::string& body, std::string& error) {
        m_easy = m_curl.easy_init();
        m_multi = m_curl.multi_init();
        if (!m_easy || !m_multi) {
            error = "the network library could not start a transfer";
            return false;
        }
        // Integer options are passed as long (1L, 2L) because easy_setopt takes its value through
        // varargs. Only https is allowed, on redirects too; FAILONERROR turns an HTTP status of
        // 400 or more into an error; NOSIGNAL keeps libcurl from using signals on this worker
        // thread; an empty ACCEPT_ENCODING offers every encoding libcurl can decode.
        const auto set = [this](CURLoption option, auto value) { m_curl.easy_setopt(m_easy, option, value); };
        set(CURLOPT_URL, url.c_str());
        set(CURLOPT_PROTOCOLS_STR, "https");
        set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_MAXREDIRS, m_options.maxRedirects);
        set(CURLOPT_TIMEOUT_MS, m_options.timeLimitMs);
        set(CURLOPT_CONNECTTIMEOUT_MS, m_options.timeLimitMs);
        set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_options.sizeLimit));
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        if (!m_options.extraCaFile.empty()) {
            // The system's trust store stays in use beside the extra bundle.
            set(CURLOPT_CAINFO, m_options.extraCaFile.c_str());
            set(CURLOPT_CAPATH, "/etc/ssl/certs");
        }
        set(CURLOPT_FAILONERROR, 1L);
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_USERAGENT, "QuorvinApp");
        set(CURLOPT_ACCEPT_ENCODING, "");
        set(CURLOPT_ERRORBUFFER, m_errorText);
        set(CURLOPT_WRITEFUNCTION, &HttpsFetch::OnData);
        set(CURLOPT_WRITEDATA, this);
        if (m_curl.multi_add_handle(m_multi, m_easy) != CURLM_OK) {
            error = "the network library could not start a transfer";
            return false;
        }
        for (;;) {
            // Checked before each step, so a stop set during a poll ends the fetch within one 100
            // ms wait; the destructor then tears the transfer down.
            if (m_options.stop && m_options.stop->load()) {
                error = "stopped";
                return false;
            }
            int running = 0;
            CURLMcode mc = m_curl.multi_perform(m_multi, &running);
            if (mc != CURLM_OK) {
                error = m_curl.multi_strerror(mc);
                return false;
            }
            int queued = 0;
            // Only one easy handle is in the multi, so the first DONE message is this transfer's
            // end; other message kinds are skipped.
            while (CURLMsg* msg = m_curl.multi_info_read(m_multi, &queued)) {
                if (msg->msg != CURLMSG_DONE)
                    continue;
                if (msg->data.result != CURLE_OK) {
                    error = Reason(msg->data.result);
                    return false;
                }
                body = std::move(m_body);
                return true;
            }
            // No transfer left and no DONE message read: the body gathered so far is taken as the
            // result.
            if (running == 0) {
                body = std::move(m_body);
                return true;
            }
            // Short waits: a stop is seen within a tenth of a second.
            mc = m_curl.multi_poll(m_multi, nullptr, 0, 100, nullptr);
            if (mc != CURLM_OK) {
                error = m_curl.multi_strerror(mc);
                return false;
            }
        }
    }

private:
    static std::size_t OnData(char* data, std::size_t size, std::size_t count, void* self) {
        auto* fetch = static_cast<HttpsFetch*>(self);
        // The test below subtracts instead of adding: the body never exceeds sizeLimit, so the
        // difference cannot wrap. With a limit of 100 and 90 bytes held, a 20-byte chunk is
        // refused since 20 > 10.
        const std::size_t bytes = size * count;
        // Counted after decompression: a small compressed body cannot grow past the limit.
        if (bytes > fetch->m_options.sizeLimit - fetch->m_body.size()) {
            // The flag lets Reason report the size limit, since libcurl itself reports only the
            // write error.
            fetch->m_sizeExceeded = true;
            return 0; // libcurl ends the transfer with a write error
        }
        fetch->m_body.append(data, bytes);
        return bytes;
    }

    // The size flag is tested first because a refused write reaches here as a write error, not as
    // a size code.
    std::string Reason(CURLcode code) const {
        if (m_sizeExceeded || code == CURLE_FILESIZE_EXCEEDED)
            return "the version file is larger than " + std::to_string(m_options.sizeLimit) + " bytes";
        if (code == CURLE_OPERATION_TIMEDOUT)
            return "no answer within " + std::to_string(m_options.timeLimitMs) + " ms";
        if (code == CURLE_UNSUPPORTED_PROTOCOL)
            return "refused: only https is fetched, also on redirects (" + Text(code) + ")";
        if (code == CURLE_PEER_FAILED_VERIFICATION)
            return "the server's certificate was refused: " + Text(code);
        return Text(code);
    }
    std::string Text(CURLcode code) const {
        // The error buffer, zeroed at the start, holds libcurl's detailed message when it filled
        // it; otherwise the general text for the code is used.
        return m_errorText[0] ? m_errorText : m_curl.easy_strerror(code);
    }

    const LCurlLibrary& m_curl;
    // Held by reference: the fetch lives only inside the fetcher call whose captured options it
    // reads.
    const LVersionFetchOptions& m_options;
    CURL* m_easy = nullptr;
    CURLM* m_multi = nullptr;
    char m_errorText[CURL_ERROR_SIZE] = {};
    std::string m_body;
    bool m_sizeExceeded = false;
};

// The DOM parser of the version file: a DOCTYPE is a fatal error, so no entity or DTD it could
// name is ever read.
class VersionFileParser : public LGuardedDOMParser {
public:
    // Each setting shuts out content from elsewhere: no DTD, no external DTD, no default entity
    // resolution, no validation, no namespaces and no schemas.
    VersionFileParser() {
        getScanner()->setDisallowDTD(true);
        setLoadExternalDTD(false);
        setDisableDefaultEntityResolution(true);
        setValidationScheme(Val_Never);
        setDoNamespaces(false);
        setDoSchema(false);
        setLoadSchema(false);
        setErrorHandler(&m_stopAtFatalError);
        LXercesPlatform::ConfigureForOutsideInput(*this);
    }

private:
    // Throws at the first fatal error, so a broken file gives no partial document.
    HandlerBase m_stopAtFatalError;
};

bool IsSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

// Null text gives an empty string; only leading whitespace is removed, and trailing whitespace
// stays.
std::u16string WithoutLeadingSpace(const XMLCh* text) {
    std::u16string_view view = text ? std::u16string_view(text) : std::u16string_view();
    std::size_t start = 0;
    while (start < view.size() && IsSpace(view[start]))
        ++start;
    return std::u16string(view.substr(start));
}

} // namespace

bool IsHttpsAddress(std::u16string_view url) {
    constexpr std::u16string_view scheme = u"https://";
    if (!qv::StartsWithAsciiNoCase(url, scheme))
        return false;
    const std::u16string_view rest = url.substr(scheme.size());
    return !rest.empty() && rest.front() != u'/' && rest.front() != u'?' && rest.front() != u'#';
}

LVersionFetcher MakeHttpsVersionFetcher(LVersionFetchOptions options) {
    // The options are captured by value; a stop pointer inside them must still point to a live
    // flag whenever the fetcher runs.
    return [options](const std::u16string& url, std::string& body, std::string& error) {
        // Cleared first, so a refused address never leaves an earlier body behind.
        body.clear();
        if (!IsHttpsAddress(url)) {
            error = "refused: only https addresses are fetched";
            return false;
        }
        // Every character up to space and DEL is refused, so spaces, tabs, line breaks and other
        // control characters never reach libcurl.
        for (const char16_t c : url)
            if (c <= u' ' || c == 0x7f) {
                error = "refused: the address holds a space or a control character";
                return false;
            }
        // A null result returns false with whatever reason Get left in error; Fetch puts a general
        // one in its place when it is empty.
        const LCurlLibrary* curl = LCurlLibrary::Get(&error);
        if (!curl)
            return false;
        HttpsFetch fetch(*curl, options);
        return fetch.Run(qv::U8(url), body, error);
    };
}

// An empty fetcher falls back to the https fetcher with default options.
LVersionXMLInfo::LVersionXMLInfo(LVersionFetcher fetcher)
    : m_fetcher(fetcher ? std::move(fetcher) : MakeHttpsVersionFetcher()) {}

LVersionXMLInfo::~LVersionXMLInfo() = default;

// Only m_error is reset; fields filled by an earlier Read keep their values unless the new file
// names them again.
bool LVersionXMLInfo::Fetch(const std::u16string& url) {
    m_error.clear();
    std::string body;
    if (!m_fetcher(url, body, m_error)) {
        if (m_error.empty())
            m_error = "the version file could not be fetched";
        return false;
    }
    return Parse(body);
}

bool LVersionXMLInfo::Parse(std::string_view bytes) {
    m_error.clear();
    try {
        VersionFileParser parser;
        MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(),
                                 u"version.xml");
        parser.parse(source);
        const DOMDocument* document = parser.getDocument();
        // A parse that yields no root element ends as an error, not as an empty result.
        const DOMElement* root = document ? document->getDocumentElement() : nullptr;
        if (!root) {
            m_error = "the version file has no root element";
            return false;
        }
        Read(root);
        return true;
    } catch (const SAXParseException& e) {
        // The parser's own words for a refused DOCTYPE say only that the structure is invalid.
        const bool doctype = bytes.find("<!DOCTYPE") != std::string_view::npos;
        // The DOCTYPE search covers the raw bytes, so any parse error in a file holding that text
        // gets the DOCTYPE wording.
        m_error = "the version file was refused at line " + std::to_string(e.getLineNumber()) + ": " +
                  (doctype ? std::string("a DOCTYPE is not allowed") : qv::U8(e.getMessage()));
    } catch (const XMLException& e) {
        m_error = "the version file cannot be read: " + qv::U8(e.getMessage());
    } catch (const DOMException& e) {
        m_error = "the version file cannot be read: " + qv::U8(e.getMessage());
    } catch (...) {
        m_error = "the version file cannot be read";
    }
    return false;
}

// Only element children of the root are read; unknown names are ignored and a repeated name keeps
// its last value. getTextContent joins the text of all descendants, and only leading whitespace is
// stripped from it.
void LVersionXMLInfo::Read(const DOMElement* root) {
    if (!root)
        return;
    for (const DOMNode* child = root->getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() != DOMNode::ELEMENT_NODE)
            continue;
        const std::u16string_view name = child->getNodeName();
        const std::u16string text = WithoutLeadingSpace(child->getTextContent());
        if (name == u"app")
            m_app = text;
        else if (name == u"version")
            m_version = text;
        else if (name == u"info")
            m_info = text;
        else if (name == u"product_url")
            m_productURL = text;
        else if (name == u"download_url")
            m_downloadURL = text;
        else if (name == u"date")
            m_date = ParseVersionDate(text);
    }
}

// Skips leading whitespace, then reads digits up to the first non-digit; with no digits the result
// is 0. For example "  123abc" gives 123.
std::int64_t ParseVersionDate(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    std::uint64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + static_cast<std::uint64_t>(text[i] - u'0');
        // Checked after each digit, so value is at most 4294967295 before the next multiply and
        // value * 10 + 9 always fits in 64 bits.
        if (value > kMax)
            return static_cast<std::int64_t>(kMax);
    }
    return static_cast<std::int64_t>(value);
}
