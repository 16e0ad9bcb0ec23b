#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/util/XMLNetAccessor.hpp>
#include <xercesc/util/XMLURL.hpp>

#include "engine/xml/LSAXParser.h"
#include "engine/xml/LXercesPlatform.h"
#include "engine/xml/WinInetNetAccessor.h"
#include "platform/Utf.h"
#include "tests/support/Programs.h"
#include "tests/support/XercesTestEnv.h"

#if defined(__SANITIZE_ADDRESS__)
// Xerces-C 3.2 leaks the DOCTYPE's root declaration whenever a document's external DTD subset is
// read (a plain SAX2 reader shows it too). The library has no frame pointers, so the complete
// unwinder is needed for the suppression to see the library's frame.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:xercesc_3_2::XMLScanner::scanProlog\n";
}
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
#endif

XERCES_CPP_NAMESPACE_USE
using qv::U16;
using qv::U8;

namespace {

// The loopback peers of net_peer.py: started per test, stopped by closing their input.
class NetPeer {
public:
    NetPeer() : m_program({QV_PYTHON3, QV_NET_PEER}) {
        if (!m_program.started())
            return;
        const std::string text = m_program.ReadLine();
        m_http = Field(text, "http");
        m_https = Field(text, "https");
        m_wrong = Field(text, "wrong");
        const std::size_t ca = text.find("\"ca\": \"");
        if (ca != std::string::npos)
            m_caFile = text.substr(ca + 7, text.find('"', ca + 7) - ca - 7);
    }
    bool ok() const { return m_http > 0 && m_https > 0 && m_wrong > 0 && !m_caFile.empty(); }

    int m_http = 0, m_https = 0, m_wrong = 0;
    std::string m_caFile;

private:
    static int Field(const std::string& text, const std::string& name) {
        const std::size_t at = text.find("\"" + name + "\": ");
        return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + name.size() + 4);
    }
    qv::test::RunningProgram m_program;
};

class NetAccessorTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_peer.ok()) << "the loopback peers did not start"; }

    WinInetNetAccessor::Options TrustingOptions() const {
        WinInetNetAccessor::Options options;
        options.extraCaFile = m_peer.m_caFile;
        options.connectTimeoutMs = 5000;
        options.lowSpeedSeconds = 5;
        return options;
    }
    std::string Url(const char* scheme, const char* host, int port, const char* path) const {
        return std::string(scheme) + "://" + host + ":" + std::to_string(port) + path;
    }

    // The whole resource, or the failure text.
    static bool Fetch(WinInetNetAccessor& accessor, const std::string& url, std::string& body) {
        body.clear();
        try {
            XMLURL xmlUrl(U16(url).c_str());
            std::unique_ptr<BinInputStream> stream(accessor.makeNew(xmlUrl));
            if (!stream) {
                body = "refused by makeNew";
                return false;
            }
            XMLByte buffer[1000];
            while (XMLSize_t n = stream->readBytes(buffer, sizeof buffer))
                body.append(reinterpret_cast<const char*>(buffer), n);
            EXPECT_EQ(stream->curPos(), body.size());
            return true;
        } catch (const XMLException& e) {
            body = U8(e.getMessage());
            return false;
        }
    }

    NetPeer m_peer;
};

} // namespace

// The library's own accessor has no time-outs; starting the engine replaces it with ours.
TEST(NetAccessorDefault, StartingTheEngineInstallsItsOwnAccessor) {
    ASSERT_NE(XMLPlatformUtils::fgNetAccessor, nullptr);
    EXPECT_EQ(std::u16string(XMLPlatformUtils::fgNetAccessor->getId()), u"WinInetNetAccessor");
}

TEST_F(NetAccessorTest, FetchesOverHttpAndHttps) {
    WinInetNetAccessor accessor(TrustingOptions());
    EXPECT_EQ(std::u16string(accessor.getId()), u"WinInetNetAccessor");
    std::string body;
    ASSERT_TRUE(Fetch(accessor, Url("http", "127.0.0.1", m_peer.m_http, "/doc.xml"), body)) << body;
    EXPECT_EQ(body, "<?xml version=\"1.0\"?>\n<doc>hello</doc>\n");
    ASSERT_TRUE(Fetch(accessor, Url("https", "localhost", m_peer.m_https, "/doc.xml"), body)) << body;
    EXPECT_EQ(body, "<?xml version=\"1.0\"?>\n<doc>hello</doc>\n");
    ASSERT_TRUE(Fetch(accessor, Url("https", "127.0.0.1", m_peer.m_https, "/big.xml"), body)) << body;
    EXPECT_GT(body.size(), 100000u);
    EXPECT_EQ(body.substr(body.size() - 7), "</big>\n");
}

TEST_F(NetAccessorTest, FollowsARedirectFromHttpToHttps) {
    WinInetNetAccessor accessor(TrustingOptions());
    std::string body;
    ASSERT_TRUE(Fetch(accessor, Url("http", "127.0.0.1", m_peer.m_http, "/redirect-https"), body)) << body;
    EXPECT_EQ(body, "<?xml version=\"1.0\"?>\n<doc>hello</doc>\n");
}

TEST_F(NetAccessorTest, RefusesUncheckedPeers) {
    WinInetNetAccessor accessor(TrustingOptions());
    std::string body;
    // A certificate from the trusted CA that names another host.
    EXPECT_FALSE(Fetch(accessor, Url("https", "localhost", m_peer.m_wrong, "/doc.xml"), body));
    EXPECT_NE(body.find("certificate was refused"), std::string::npos) << body;
    EXPECT_NE(body.find("localhost"), std::string::npos) << body;
    // The right host name, but a CA that nobody trusts.
    WinInetNetAccessor plain;
    EXPECT_FALSE(Fetch(plain, Url("https", "localhost", m_peer.m_https, "/doc.xml"), body));
    EXPECT_NE(body.find("certificate"), std::string::npos) << body;
}

TEST_F(NetAccessorTest, RefusesOtherProtocols) {
    WinInetNetAccessor accessor(TrustingOptions());
    std::string body;
    EXPECT_FALSE(Fetch(accessor, "ftp://127.0.0.1/doc.xml", body));
    EXPECT_EQ(body, "refused by makeNew");
    EXPECT_FALSE(Fetch(accessor, "file:///etc/hostname", body));
    EXPECT_EQ(body, "refused by makeNew");
    // Nor does a redirect lead elsewhere.
    EXPECT_FALSE(Fetch(accessor, Url("http", "127.0.0.1", m_peer.m_http, "/redirect-ftp"), body));
    EXPECT_NE(body.find("/redirect-ftp"), std::string::npos) << body;
}

TEST_F(NetAccessorTest, FailsOnOpenForErrorsAndDeadServers) {
    WinInetNetAccessor::Options options = TrustingOptions();
    options.lowSpeedSeconds = 1;
    WinInetNetAccessor accessor(options);
    std::string body;
    EXPECT_FALSE(Fetch(accessor, Url("http", "127.0.0.1", m_peer.m_http, "/missing"), body));
    EXPECT_NE(body.find("404"), std::string::npos) << body;

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Fetch(accessor, Url("http", "127.0.0.1", m_peer.m_http, "/stall"), body));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 120.0) << body; // a hang guard
    EXPECT_NE(body.find("/stall"), std::string::npos) << body;
    // Given up for the silence, not ended by the server after its 30 s.
    EXPECT_NE(body.find("too slow"), std::string::npos) << body;

    // Nothing listens on port 9 of loopback.
    EXPECT_FALSE(Fetch(accessor, "http://127.0.0.1:9/doc.xml", body));
    EXPECT_FALSE(body.empty());
}

// A server that trickles or never ends is stopped by the limits of one fetch, and the message
// names the limit that stopped it.
TEST_F(NetAccessorTest, EachFetchHasATimeAndASizeLimit) {
    WinInetNetAccessor::Options options = TrustingOptions();
    options.timeLimitMs = 1500;
    options.sizeLimit = 64 * 1024;
    WinInetNetAccessor accessor(options);
    std::string body;

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Fetch(accessor, Url("http", "127.0.0.1", m_peer.m_http, "/trickle"), body));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 1.4);
    EXPECT_LT(seconds, 120.0); // a hang guard: the message names the limit
    EXPECT_NE(body.find("/trickle"), std::string::npos) << body;
    EXPECT_NE(body.find("time limit of 1500 ms"), std::string::npos) << body;

    // Over the limit with a declared length, and without one.
    for (const char* path : {"/big.xml", "/endless"}) {
        EXPECT_FALSE(Fetch(accessor, Url("http", "127.0.0.1", m_peer.m_http, path), body)) << path;
        EXPECT_NE(body.find("size limit of 65536 bytes"), std::string::npos) << body;
    }
    // Under the limits, the same accessor fetches as usual.
    options.sizeLimit = 1024 * 1024;
    WinInetNetAccessor roomier(options);
    ASSERT_TRUE(Fetch(roomier, Url("http", "127.0.0.1", m_peer.m_http, "/endless"), body)) << body;
    EXPECT_EQ(body.size(), 64u * 4096 * 4);

    // The defaults are five minutes and 256 MB.
    EXPECT_EQ(WinInetNetAccessor().GetOptions().timeLimitMs, 300000);
    EXPECT_EQ(WinInetNetAccessor().GetOptions().sizeLimit, 256u * 1024 * 1024);
}

namespace {

class TextCollector : public DefaultHandler {
public:
    void characters(const XMLCh* const chars, const XMLSize_t length) override {
        m_text.append(chars, length);
    }
    void fatalError(const SAXParseException& e) override {
        if (m_error.empty())
            m_error = e.getMessage();
    }
    std::u16string m_text, m_error;
};

} // namespace

TEST_F(NetAccessorTest, ParserFetchesThroughTheInstalledAccessor) {
    LXercesPlatform::InstallNetAccessor(std::make_unique<WinInetNetAccessor>(TrustingOptions()));
    ASSERT_EQ(std::u16string(XMLPlatformUtils::fgNetAccessor->getId()), u"WinInetNetAccessor");
    {
        LSAXParser parser;
        TextCollector collector;
        parser.setContentHandler(&collector);
        parser.setErrorHandler(&collector);
        parser.parse(U16(Url("https", "localhost", m_peer.m_https, "/with-dtd.xml")).c_str());
        EXPECT_TRUE(collector.m_error.empty()) << U8(collector.m_error);
        EXPECT_EQ(collector.m_text, u"hello from the dtd");
    }
    {
        LSAXParser parser;
        TextCollector collector;
        parser.setContentHandler(&collector);
        parser.setErrorHandler(&collector);
        parser.parse(U16(Url("https", "localhost", m_peer.m_wrong, "/doc.xml")).c_str());
        EXPECT_NE(U8(collector.m_error).find("certificate was refused"), std::string::npos)
            << U8(collector.m_error);
        EXPECT_TRUE(collector.m_text.empty());
    }
}
