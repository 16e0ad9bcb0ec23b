// The store of validation stylesheets kept between runs, without an XSLT engine: what serves,
// what does not, and what the folder keeps.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "engine/schematron/LSchematronStylesheetCache.h"
#include "engine/util/Sha256.h"
#include "platform/Utf.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using Cache = LSchematronStylesheetCache;
using qv::test::U16Path;
using qv::test::WriteFileBytes;

namespace {

class StylesheetCache : public testing::Test {
protected:
    StylesheetCache() {
        WriteFileBytes(m_schema, "<schema/>");
        WriteFileBytes(m_part, "<part/>");
    }
    // A cache that keeps what was read just now (the files here were all written just now).
    Cache Make(std::size_t maxEntries = Cache::kMaxEntries) const {
        return Cache(m_folder.string(), maxEntries, Cache::kMaxBytes, std::chrono::nanoseconds(0));
    }
    std::vector<std::u16string> Files() const {
        return {U16Path(m_schema), U16Path(m_part), U16Path(m_absent)};
    }
    static Cache::Clock::time_point Now() { return Cache::Clock::now(); }
    std::u16string Found(const Cache& cache, const std::string& key) const {
        std::u16string stylesheet;
        return cache.Find(key, stylesheet) ? stylesheet : u"(none)";
    }

    qv::test::TempDir m_dir;
    fs::path m_folder = m_dir / "cache" / "schematron";
    fs::path m_schema = m_dir / "s.sch";
    fs::path m_part = m_dir / "part.sch";
    fs::path m_absent = m_dir / "absent.sch";
};

} // namespace

TEST_F(StylesheetCache, ServesWhileEveryFileHasItsContent) {
    const Cache cache = Make();
    EXPECT_EQ(Found(cache, "k"), u"(none)");
    cache.Store("k", Files(), u"<xsl:stylesheet/> \u00e9\U0001F600", Now());
    EXPECT_EQ(Found(cache, "k"), u"<xsl:stylesheet/> \u00e9\U0001F600");
    EXPECT_EQ(Found(cache, "other key"), u"(none)");
    // Private: the folder and the entry.
    EXPECT_EQ(fs::status(m_folder).permissions(), fs::perms::owner_all);
    const std::vector<std::string> entries = qv::test::FolderEntries(m_folder);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(fs::status(m_folder / entries[0]).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);

    // The same content written again (a touch) still serves; other content never does, nor a
    // file that was missing and is there now, nor one that went.
    WriteFileBytes(m_part, "<part/>");
    EXPECT_EQ(Found(cache, "k"), u"<xsl:stylesheet/> \u00e9\U0001F600");
    WriteFileBytes(m_part, "<part changed='1'/>");
    EXPECT_EQ(Found(cache, "k"), u"(none)");
    WriteFileBytes(m_part, "<part/>");
    WriteFileBytes(m_absent, "");
    EXPECT_EQ(Found(cache, "k"), u"(none)");
    fs::remove(m_absent);
    EXPECT_EQ(Found(cache, "k"), u"<xsl:stylesheet/> \u00e9\U0001F600");
    fs::remove(m_schema);
    EXPECT_EQ(Found(cache, "k"), u"(none)");
}

// A file changed after the making began may have been read half old, half new: not kept.
TEST_F(StylesheetCache, FileChangedDuringTheMakingIsNotKept) {
    const auto started = Now();
    WriteFileBytes(m_part, "<part changed='1'/>");
    // File times come from a coarse clock: the change is dated clearly after the start.
    fs::last_write_time(m_part, fs::file_time_type::clock::from_sys(started + std::chrono::seconds(1)));
    Make().Store("k", Files(), u"<xsl:stylesheet/>", started);
    EXPECT_EQ(Found(Make(), "k"), u"(none)");
    // With the margin for coarse file times, files changed just before are not kept either.
    Cache(m_folder.string()).Store("k", Files(), u"<xsl:stylesheet/>", Now());
    EXPECT_EQ(Found(Make(), "k"), u"(none)");
    // Nor paths that are not absolute, nor nothing read at all.
    Make().Store("k", {u"relative.sch"}, u"<xsl:stylesheet/>", Now());
    Make().Store("k", {}, u"<xsl:stylesheet/>", Now());
    EXPECT_EQ(Found(Make(), "k"), u"(none)");
}

TEST_F(StylesheetCache, DamagedEntriesAreIgnoredAndReplaced) {
    const Cache cache = Make();
    cache.Store("k", Files(), u"<xsl:stylesheet version='2.0'/>", Now());
    const fs::path entry = m_folder / qv::test::FolderEntries(m_folder).at(0);
    const std::string whole = qv::test::ReadFileBytes(entry);
    for (const std::string& damaged :
         {whole.substr(0, whole.size() - 3), whole.substr(0, whole.size() / 2), std::string(),
          std::string(whole).replace(whole.size() - 5, 1, "X"), whole + "extra"}) {
        WriteFileBytes(entry, damaged);
        EXPECT_EQ(Found(cache, "k"), u"(none)") << damaged.size();
    }
    cache.Store("k", Files(), u"<xsl:stylesheet version='2.0'/>", Now());
    EXPECT_EQ(Found(cache, "k"), u"<xsl:stylesheet version='2.0'/>");
}

TEST_F(StylesheetCache, FolderKeepsTheMostRecentlyUsed) {
    const Cache cache = Make(2);
    cache.Store("a", Files(), u"a", Now());
    cache.Store("b", Files(), u"b", Now());
    EXPECT_EQ(Found(cache, "a"), u"a"); // now used after b
    cache.Store("c", Files(), u"c", Now());
    EXPECT_EQ(qv::test::FolderEntries(m_folder).size(), 2u);
    EXPECT_EQ(Found(cache, "a"), u"a");
    EXPECT_EQ(Found(cache, "b"), u"(none)");
    EXPECT_EQ(Found(cache, "c"), u"c");
    // Switched off: nothing is kept or found.
    const Cache off("");
    off.Store("d", Files(), u"d", Now());
    EXPECT_EQ(Found(off, "d"), u"(none)");
}

TEST(StylesheetCacheFolder, FromTheEnvironment) {
    qv::test::ScopedEnv cache("XDG_CACHE_HOME", "/home/u/.cache");
    {
        qv::test::ScopedEnv setting("QV_SCHEMATRON_CACHE", nullptr);
        EXPECT_EQ(Cache::DefaultFolder(), "/home/u/.cache/Ostrelin/schematron");
    }
    {
        qv::test::ScopedEnv setting("QV_SCHEMATRON_CACHE", "0");
        EXPECT_EQ(Cache::DefaultFolder(), "");
    }
    qv::test::ScopedEnv setting("QV_SCHEMATRON_CACHE", "/tmp/mine/");
    EXPECT_EQ(Cache::DefaultFolder(), "/tmp/mine");
}

// The digest behind the keys: SHA-256's published vectors, across the block boundaries.
TEST(StylesheetCacheDigest, Sha256Vectors) {
    EXPECT_EQ(LSha256::Of(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(LSha256::Of("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(LSha256::Of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    LSha256 pieces;
    const std::string million(1000000, 'a');
    for (std::size_t at = 0; at < million.size(); at += 997)
        pieces.Add(std::string_view(million).substr(at, 997));
    EXPECT_EQ(pieces.Finish(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}
