// The update check: the version file's reading, the decision to announce (with a fake fetcher
// on the real background job), and the https fetch against loopback peers (update_peer.py, a CA
// made by openssl for the run).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/core/LBackgroundJobs.h"
#include "app/core/LUpdateCheck.h"
#include "app/core/LVersionXMLInfo.h"
#include "engine/settings/LAppSettingsData.h"
#include "platform/Utf.h"
#include "tests/support/Programs.h"
#include "tests/support/XercesTestEnv.h"

using namespace std::chrono_literals;

namespace {

// Builds a whole version document where only the date and the product address vary. The version "
// 5.5" starts with a blank that the reader drops, so the announcement checks can expect u"5.5".
// The date is passed as text so that non-numeric dates such as "letters" can be tried as well.
std::string VersionFile(const std::string& date, const std::string& product = "https://www.example.org/q/") {
    return "<?xml version=\"1.0\"?>\n<update><app>Quorvin</app><version> 5.5</version><info>New.</info>"
           "<product_url>" +
           product + "</product_url><date>" + date + "</date></update>\n";
}

// One input and the fields expected after Parse. When read is false, only the error is checked, so
// the expected fields keep their defaults: empty strings and a date of 0.
struct ParseRow {
    const char* name;
    std::string bytes;
    bool read;
    std::u16string app{}, version{}, info{}, product{};
    std::int64_t date = 0;
};

} // namespace

TEST(VersionFile, ReadsTheRootsChildElements) {
    // The date rows trace the number rule. "123abc" keeps its leading digits, giving 123.
    // "99999999999" is clamped to 4294967295, the largest 32-bit value. "-5" and "soon" both give
    // 0. The last three rows must be refused.
    const ParseRow rows[] = {
        {"all fields, leading blanks gone, trailing kept",
         "<v><app>\n  Quorvin </app><version> 5.5</version><info>\tWhat is new</info>"
         "<product_url> https://e.org/p</product_url><download_url>https://e.org/d</download_url>"
         "<date> 1700000000</date></v>",
         true, u"Quorvin ", u"5.5", u"What is new", u"https://e.org/p", 1700000000},
        {"a repeated element overrides; nested, other-case and other nodes are ignored",
         "<v><app>one</app><x><app>nested</app></x><App>case</App><!-- c --><?pi x?>text<app>two</app></v>",
         true, u"two", u"", u"", u"", 0},
        {"the date's digits up to the first other character", "<v><date>123abc</date></v>", true, u"", u"",
         u"", u"", 123},
        {"a date of letters is 0", "<v><date>soon</date></v>", true, u"", u"", u"", u"", 0},
        {"a date past 32 bits is the largest", "<v><date>99999999999</date></v>", true, u"", u"", u"", u"",
         4294967295},
        {"a negative date is no date", "<v><date>-5</date></v>", true, u"", u"", u"", u"", 0},
        {"text in the encoding its declaration names",
         "<?xml version='1.0' encoding='ISO-8859-1'?><v><app>Caf\xe9</app></v>", true, u"Caf\u00e9", u"", u"",
         u"", 0},
        {"an HTML error page", "<html><body><h1>Error</h1><p>broken<br></body></html>", false},
        {"an empty body", "", false},
        {"a DOCTYPE, even an internal one", "<!DOCTYPE v [<!ENTITY a 'b'>]><v><app>&a;</app></v>", false},
    };
    // Each row gets a fresh reader, so no field carries over from an earlier row. The fetcher
    // lambda refuses every fetch, and only Parse is exercised here.
    for (const ParseRow& row : rows) {
        LVersionXMLInfo info([](const std::u16string&, std::string&, std::string&) { return false; });
        // Streaming the reader's error after the row name makes a failing row show why it was read
        // or refused.
        EXPECT_EQ(info.Parse(row.bytes), row.read) << row.name << ": " << info.GetError();
        // A refused input must always leave a non-empty error.
        if (!row.read) {
            EXPECT_FALSE(info.GetError().empty()) << row.name;
            continue;
        }
        EXPECT_EQ(info.m_app, row.app) << row.name;
        EXPECT_EQ(info.m_version, row.version) << row.name;
        EXPECT_EQ(info.m_info, row.info) << row.name;
        EXPECT_EQ(info.m_productURL, row.product) << row.name;
        EXPECT_EQ(info.m_date, row.date) << row.name;
    }
}

// The headline takes the parsed app name and the second line takes the parsed version. The date
// "1" only completes the document.
TEST(VersionFile, TheAnnouncementsTexts) {
    LVersionXMLInfo info([](const std::u16string&, std::string&, std::string&) { return false; });
    ASSERT_TRUE(info.Parse(VersionFile("1")));
    const LNewVersionTexts texts = MakeNewVersionTexts(info);
    EXPECT_EQ(texts.headline, u"An update for Quorvin is available.");
    EXPECT_EQ(texts.version, u"New in version 5.5:");
    EXPECT_EQ(texts.info, u"New.");
}

TEST(VersionFile, OnlyAnHttpOrHttpsPageOpens) {
    const std::pair<const char16_t*, bool> rows[] = {
        {u"https://www.example.org/q/", true},
        {u"HTTP://www.example.org", true},
        {u"file:///etc/passwd", false},
        {u"javascript:alert(1)", false},
        {u"/usr/bin/xterm", false},
        {u"www.example.org", false},
        {u"https:///etc/passwd", false},
        {u"https://", false},
        {u"https://e.org/a b", false},
        {u"https://e.org/\n--x", false},
        {u"", false},
    };
    // qv::U8 turns the UTF-16 address into UTF-8 so gtest can print it beside a failing row.
    for (const auto& [url, openable] : rows)
        EXPECT_EQ(IsOpenableProductURL(url), openable) << qv::U8(url);
}

namespace {

// The check over the real thread job with a fake fetcher; the notifications are collected and
// handed to HandleDone as the GUI thread's handler would.
class UpdateCheckTest : public testing::Test {
protected:
    // The last announced date is 1700000000, so only a later date counts as new. SetMakeInfo
    // supplies the reader each check uses. Its fetcher records the address and returns m_body, and
    // an empty body stands for an unreachable server with the error "unreachable".
    UpdateCheckTest() {
        m_settings.m_UpdateCheckURL = u"https://updates.example/quorvin/version.xml";
        m_settings.m_CheckDate = 1700000000;
        m_check.SetMakeInfo([this] {
            return std::make_unique<LVersionXMLInfo>(
                [this](const std::u16string& url, std::string& body, std::string& error) {
                    // The fetcher runs on the background job's thread, so it takes m_mutex before
                    // touching fields the test thread also reads.
                    std::lock_guard lock(m_mutex);
                    m_urls.push_back(url);
                    body = m_body;
                    error = m_body.empty() ? "unreachable" : "";
                    return !m_body.empty();
                });
        });
    }
    // Every test must end with the jobs list empty, whether its check finished through HandleDone
    // or was cancelled.
    ~UpdateCheckTest() override { EXPECT_EQ(m_jobs.GetCount(), 0u) << "a finished check leaves the list"; }

    // Runs one check to its end; the number of announcements it made (-1: none started).
    int RunCheck(const std::string& body) {
        {
            // These are reset under the lock because the fetcher and the post callback use them
            // from the job's thread.
            std::lock_guard lock(m_mutex);
            m_body = body;
            m_posted.clear();
        }
        // Start returns 0 when no check begins, which RunCheck reports as -1. The tests below
        // reach this when checking is off, when there is no address, or while a check is already
        // running.
        const std::uint64_t id = m_check.Start();
        if (id == 0)
            return -1;
        std::unique_lock lock(m_mutex);
        // The predicate covers both a spurious wakeup and a notification posted before the wait
        // began. The 120 s limit only keeps a hang from blocking the run.
        EXPECT_TRUE(m_cv.wait_for(lock, 120s, [&] { return !m_posted.empty(); }));
        // Exactly one notification must arrive, kUpdateCheckDone, carrying the id that Start
        // returned.
        EXPECT_EQ(m_posted, (std::vector<std::pair<int, std::uint64_t>>{{notify::kUpdateCheckDone, id}}));
        // The lock is released before HandleDone, which runs on this thread the way the GUI
        // thread's handler would.
        lock.unlock();
        int announced = 0;
        // The callback counts announcements. It also checks that the new date is already stored in
        // the settings when the announcement is made.
        m_check.HandleDone(id, [&](const LVersionXMLInfo& info) {
            ++announced;
            EXPECT_EQ(info.m_version, u"5.5");
            // Taken before the window shows.
            EXPECT_EQ(m_settings.m_CheckDate, info.m_date);
        });
        // After HandleDone the check no longer runs, so the next RunCheck can start a new one.
        EXPECT_FALSE(m_check.IsRunning());
        return announced;
    }

    LAppSettingsData m_settings;
    LBackgroundJobs m_jobs;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::pair<int, std::uint64_t>> m_posted;
    std::vector<std::u16string> m_urls;
    std::string m_body;
    int m_saves = 0;
    // Declared after the members its callbacks use, so it is built after them and destroyed before
    // them. The third argument records posted notifications and wakes RunCheck. The fourth counts
    // settings saves.
    LUpdateCheck m_check{m_settings, &m_jobs,
                         [this](int id, std::uint64_t job) {
                             std::lock_guard lock(m_mutex);
                             m_posted.emplace_back(id, job);
                             m_cv.notify_all();
                         },
                         [this] { ++m_saves; }};
};

} // namespace

// Trace: the date 1700000000 equals the stored one, so nothing is announced. 1700000001 is
// announced, stored and saved once. The same date again is not new. "letters" reads as 0. The HTML
// page is refused, and the empty body is unreachable. Six fetches in all, each to the configured
// address.
TEST_F(UpdateCheckTest, ALaterDateIsAnnouncedOnceAndSaved) {
    EXPECT_EQ(RunCheck(VersionFile("1700000000")), 0) << "the same date as the last announcement";
    EXPECT_EQ(m_saves, 0);
    EXPECT_EQ(RunCheck(VersionFile("1700000001")), 1) << "a second later";
    EXPECT_EQ(m_settings.m_CheckDate, 1700000001);
    EXPECT_EQ(m_saves, 1);
    EXPECT_EQ(RunCheck(VersionFile("1700000001")), 0) << "the next start";
    EXPECT_EQ(RunCheck(VersionFile("letters")), 0);
    EXPECT_EQ(RunCheck("<html><body>Not found</body></html>"), 0);
    EXPECT_EQ(RunCheck(""), 0) << "unreachable";
    // The check keeps the fetcher's message from its last run.
    EXPECT_EQ(m_check.GetLastError(), "unreachable");
    EXPECT_EQ(m_settings.m_CheckDate, 1700000001);
    EXPECT_EQ(m_saves, 1);
    std::lock_guard lock(m_mutex);
    EXPECT_EQ(m_urls.size(), 6u);
    EXPECT_EQ(m_urls.front(), u"https://updates.example/quorvin/version.xml");
}

TEST_F(UpdateCheckTest, RunsOnlyWithAnAddressAndCheckForUpdates) {
    // With checking off, and then with no address, Start begins nothing, so no fetch is ever made.
    m_settings.m_CheckForUpdates = false;
    EXPECT_EQ(RunCheck(VersionFile("1800000000")), -1);
    m_settings.m_CheckForUpdates = true;
    m_settings.m_UpdateCheckURL.clear();
    EXPECT_EQ(RunCheck(VersionFile("1800000000")), -1);
    EXPECT_TRUE(m_urls.empty());
    EXPECT_EQ(LAppSettingsData().m_UpdateCheckURL, u"") << "no address unless the user sets one";
    // The first start without any settings: every announcement is new.
    m_settings.m_UpdateCheckURL = u"https://updates.example/v.xml";
    // A stored date of 0 makes even the date 1 later than the last announcement.
    m_settings.m_CheckDate = 0;
    EXPECT_EQ(RunCheck(VersionFile("1")), 1);
}

TEST_F(UpdateCheckTest, AStaleOrCancelledCheckAnnouncesNothing) {
    m_body = VersionFile("1800000000");
    // Start and HandleDone are driven by hand here, so the job may still be running when
    // HandleDone is called.
    const std::uint64_t id = m_check.Start();
    ASSERT_NE(id, 0u);
    // While one check runs, a second Start returns 0.
    EXPECT_EQ(m_check.Start(), 0u) << "one at a time";
    // An id other than the running check's is stale: HandleDone returns false and never calls the
    // announcer.
    EXPECT_FALSE(m_check.HandleDone(id + 1000, [](const LVersionXMLInfo&) { ADD_FAILURE(); }));
    // After Cancel, even the real id yields nothing, and the stored date keeps its old value.
    m_check.Cancel();
    EXPECT_FALSE(m_check.IsRunning());
    EXPECT_FALSE(m_check.HandleDone(id, [](const LVersionXMLInfo&) { ADD_FAILURE(); }));
    EXPECT_EQ(m_settings.m_CheckDate, 1700000000);
}

namespace {

// Starts the Python peer and reads its first output line. From that line it takes three ports and
// the path of the CA file made for the run. A missing field stays 0 or empty, and ok() requires
// all four.
class UpdatePeer {
public:
    UpdatePeer() : m_program({QV_PYTHON3, QV_UPDATE_PEER}) {
        if (!m_program.started())
            return;
        const std::string text = m_program.ReadLine();
        m_http = Field(text, "http");
        m_https = Field(text, "https");
        m_silent = Field(text, "silent");
        // The offset 7 is the length of the key text "ca": " including the opening quote of the
        // value. The path runs to the next quote.
        const std::size_t ca = text.find("\"ca\": \"");
        if (ca != std::string::npos)
            m_caFile = text.substr(ca + 7, text.find('"', ca + 7) - ca - 7);
    }
    bool ok() const { return m_http > 0 && m_https > 0 && m_silent > 0 && !m_caFile.empty(); }
    // Port 0 means the peer's main https port. Passing m_silent aims at the server that never
    // answers.
    std::u16string Https(const std::string& path, int port = 0) const {
        return qv::U16("https://localhost:" + std::to_string(port ? port : m_https) + path);
    }

    int m_http = 0, m_https = 0, m_silent = 0;
    std::string m_caFile;

private:
    static int Field(const std::string& text, const std::string& name) {
        const std::size_t at = text.find("\"" + name + "\": ");
        // name.size() + 4 skips the two quotes, the colon and the blank, and atoi reads the digits
        // after them. A missing key gives 0.
        return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + name.size() + 4);
    }
    qv::test::RunningProgram m_program;
};

class UpdateFetch : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_peer.ok()) << "the loopback peers did not start"; }
    // Adds the run's CA file so the peer's certificate verifies. Default options, as used for the
    // untrusted fetcher below, lack it.
    LVersionFetchOptions Trusting() const {
        LVersionFetchOptions options;
        options.extraCaFile = m_peer.m_caFile;
        return options;
    }
    // The paths the peer was asked for, as it saw them.
    std::string Hits() {
        std::string body, error;
        // A fresh trusting fetcher asks the peer for its own record. A failed fetch shows the
        // fetcher's error.
        EXPECT_TRUE(MakeHttpsVersionFetcher(Trusting())(m_peer.Https("/hits"), body, error)) << error;
        return body;
    }

    UpdatePeer m_peer;
};

// For rows that succeed, errorPart is empty, and find("") returns 0. The error check therefore
// passes for them whatever the error text holds.
struct FetchRow {
    const char* path;
    bool read;
    const char* errorPart;
};

} // namespace

TEST_F(UpdateFetch, HttpsOnlyWithinTheSizeCap) {
    // A redirect to https is followed, while one to http is refused. The 65536-byte cap applies
    // whether or not the peer states a size. A 500 status page is refused.
    const FetchRow rows[] = {
        {"/version.xml", true, ""},
        {"/redirect-https", true, ""},
        {"/at-limit.xml", true, ""},
        {"/redirect-http", false, "only https"},
        {"/over-limit.xml", false, "larger than 65536 bytes"},
        {"/over-limit-unsized.xml", false, "larger than 65536 bytes"},
        {"/html-error", false, "500"},
    };
    for (const FetchRow& row : rows) {
        LVersionXMLInfo info(MakeHttpsVersionFetcher(Trusting()));
        EXPECT_EQ(info.Fetch(m_peer.Https(row.path)), row.read) << row.path << ": " << info.GetError();
        EXPECT_NE(info.GetError().find(row.errorPart), std::string::npos)
            << row.path << ": " << info.GetError();
        if (row.read) {
            EXPECT_EQ(info.m_version, u"5.5") << row.path;
        }
    }
    // The redirect to plain http was never followed.
    const std::string hits = Hits();
    // The peer saw /redirect-http over https and never received any request over plain http, which
    // would be recorded as "http /…".
    EXPECT_NE(hits.find("https /redirect-http"), std::string::npos) << hits;
    EXPECT_EQ(hits.find("http /"), std::string::npos) << hits;

    // A plain http address and an unknown certificate authority are refused.
    LVersionXMLInfo plain(MakeHttpsVersionFetcher(Trusting()));
    // A plain http address is refused with "only https", even when the CA is trusted.
    EXPECT_FALSE(plain.Fetch(qv::U16("http://127.0.0.1:" + std::to_string(m_peer.m_http) + "/version.xml")));
    EXPECT_NE(plain.GetError().find("only https"), std::string::npos) << plain.GetError();
    LVersionXMLInfo untrusted(MakeHttpsVersionFetcher({}));
    EXPECT_FALSE(untrusted.Fetch(m_peer.Https("/version.xml")));
    EXPECT_NE(untrusted.GetError().find("certificate"), std::string::npos) << untrusted.GetError();
    // The certificate names localhost, not the address.
    LVersionXMLInfo otherName(MakeHttpsVersionFetcher(Trusting()));
    // Only the refusal is checked here, not its message.
    EXPECT_FALSE(
        otherName.Fetch(qv::U16("https://127.0.0.1:" + std::to_string(m_peer.m_https) + "/version.xml")));
}

TEST_F(UpdateFetch, AnExternalEntityIsNeverFetched) {
    LVersionXMLInfo info(MakeHttpsVersionFetcher(Trusting()));
    // The peer's entity.xml carries a DOCTYPE on its second line, and the reader refuses the whole
    // document for it.
    EXPECT_FALSE(info.Fetch(m_peer.Https("/entity.xml")));
    EXPECT_NE(info.GetError().find("refused at line 2: a DOCTYPE is not allowed"), std::string::npos)
        << info.GetError();
    const std::string hits = Hits();
    EXPECT_NE(hits.find("https /entity.xml"), std::string::npos) << hits;
    // Neither the entity's target nor the external DTD was ever requested from the peer.
    EXPECT_EQ(hits.find("/secret"), std::string::npos) << hits;
    EXPECT_EQ(hits.find("/remote.dtd"), std::string::npos) << hits;
}

TEST_F(UpdateFetch, ASilentServerIsGivenUpAfterTenSeconds) {
    LVersionXMLInfo info(MakeHttpsVersionFetcher(Trusting()));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(info.Fetch(m_peer.Https("/version.xml", m_peer.m_silent)));
    const auto took = std::chrono::steady_clock::now() - start;
    // The message names the limit that ended it; the bound above only catches a hang.
    EXPECT_GE(took, 9500ms);
    EXPECT_LT(took, 120s);
    EXPECT_NE(info.GetError().find("no answer within 10000 ms"), std::string::npos) << info.GetError();
}

TEST_F(UpdateFetch, AStopEndsTheFetchAtOnce) {
    // An atomic flag, because the stopper thread writes it while the fetch reads it on this
    // thread.
    std::atomic<bool> stop{false};
    LVersionFetchOptions options = Trusting();
    options.stop = &stop;
    std::thread stopper([&] {
        std::this_thread::sleep_for(300ms);
        stop = true;
    });
    LVersionXMLInfo info(MakeHttpsVersionFetcher(options));
    // Without the stop, this fetch against the silent server would run into the ten-second limit.
    EXPECT_FALSE(info.Fetch(m_peer.Https("/version.xml", m_peer.m_silent)));
    // Joining before the error check makes sure the stopper thread has finished.
    stopper.join();
    // The stop ended it, not the ten seconds of silence.
    EXPECT_EQ(info.GetError(), "stopped");
}
