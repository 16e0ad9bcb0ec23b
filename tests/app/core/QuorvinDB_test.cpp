/*
 * Tests LQuorvinDB against a real database file in a temporary folder: folder use counts,
 * stylesheet keys and per-document associations. Each fixture test opens the store on that folder
 * and fixes its clock to m_now, so every date column is predictable. Results are read back through
 * a separate read-only sqlite3 connection or the sqlite3 shell, not through the class under test.
 * Later tests cover a second instance reopening the file, quoted input, waiting on another
 * connection's lock, and a data folder that cannot be used.
 */
#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "app/core/LQuorvinDB.h"
#include "platform/ProcessRunner.h"
#include "tests/support/TestSupport.h"

namespace {

using qv::test::TempDir;
using qv::test::U16Path;

class QuorvinDB : public testing::Test {
protected:
    void SetUp() override {
        // Opened with a trailing "/" here but without one in RowsSurviveTheNextStart; both forms
        // must reach the same quorvin.db.
        ASSERT_TRUE(m_db.OpenDatabase(U16Path(m_folder.path()) + u"/"));
        // The lambda reads m_now on every call, so a test that sets m_now (as
        // CountsFolderUsesByPath does with 2000) changes the date of every later write.
        m_db.SetClock([this] { return m_now; });
    }
    std::filesystem::path DbFile() const { return m_folder / "quorvin.db"; }

    // Rows of a query through a connection of the test's own, one text per row (columns '|').
    std::vector<std::string> Rows(const std::string& sql) {
        sqlite3* db = nullptr;
        std::vector<std::string> rows;
        // Opened read-only, so this helper never creates the file or alters it; a missing file
        // fails the open and is recorded as a test failure.
        EXPECT_EQ(sqlite3_open_v2(DbFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        // When prepare fails stmt stays null, the loop is skipped and an empty list is returned.
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const unsigned char* text = sqlite3_column_text(stmt, i);
                // A NULL column prints as "NULL". For example, path "/data", type 0, date 2000 and
                // count 2 give "/data|0|2000|2".
                row += (i ? "|" : "") + std::string(text ? reinterpret_cast<const char*>(text) : "NULL");
            }
            rows.push_back(row);
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return rows;
    }

    TempDir m_folder;
    LQuorvinDB m_db;
    std::int64_t m_now = 1000;
};

TEST_F(QuorvinDB, FirstOpenCreatesTheThreeTablesThatTheSqliteShellShows) {
    std::unique_ptr<char[]> output;
    std::size_t size = 0;
    qv::RunProcessOptions options;
    options.timeoutMs = 120000;
    // Uses the external sqlite3 shell so the schema is checked as stored in the file, independent
    // of the class's own reading.
    ASSERT_TRUE(qv::RunProcess({u"sqlite3", U16Path(DbFile()), u".schema"}, output, options, &size));
    // output may be null when the shell printed nothing; size bounds the text because it need not
    // be terminated.
    const std::string schema(output ? output.get() : "", size);
    EXPECT_NE(schema.find("CREATE TABLE folder_paths(path varchar(512), type int, date int, count int);"),
              std::string::npos)
        << schema;
    EXPECT_NE(schema.find("CREATE TABLE xsl_files(key int, path varchar(512), type int, date int);"),
              std::string::npos);
    EXPECT_NE(schema.find("CREATE TABLE file_assoc(key int, path varchar(512), path_schematron varchar(512), "
                          "path_xsl varchar(512), path_json varchar(512), jsonschema boolean);"),
              std::string::npos);
    EXPECT_TRUE(Rows("SELECT * FROM folder_paths").empty());
}

TEST_F(QuorvinDB, RowsSurviveTheNextStart) {
    m_db.AddFolderPath(u"/data");
    LQuorvinDB again;
    ASSERT_TRUE(again.OpenDatabase(U16Path(m_folder.path())));
    std::vector<LFolderPathEntry> list;
    ASSERT_TRUE(again.LoadFolderPaths(list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].path, u"/data");
}

TEST_F(QuorvinDB, CountsFolderUsesByPathWithCaseAndSeparatorsKept) {
    m_db.AddFolderPath(u"/data/");
    m_now = 2000;
    m_db.AddFolderPath(u" /data ");
    m_db.AddFolderPath(u"/Data");
    m_db.AddFolderPath(u"/");
    // "/data/" at 1000 and " /data " at 2000 share one row: surrounding spaces and a trailing
    // separator are dropped, but a lone "/" stays and a different case makes a new row. The shared
    // row keeps its first rowid and takes the later date.
    EXPECT_EQ(Rows("SELECT path, type, date, count FROM folder_paths ORDER BY rowid"),
              (std::vector<std::string>{"/data|0|2000|2", "/Data|0|2000|1", "/|0|2000|1"}));
    std::int32_t count = 0;
    EXPECT_TRUE(m_db.FindFolderPath(u"/data", count));
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(m_db.FindFolderPath(u"/nowhere", count));
}

TEST_F(QuorvinDB, LoadsTheMostUsedFoldersFirst) {
    for (int i = 0; i < 3; ++i)
        m_db.AddFolderPath(u"/three");
    m_db.AddFolderPath(u"/one");
    for (int i = 0; i < 2; ++i)
        m_db.AddFolderPath(u"/two");
    // Prefilled with a stale entry to show that loading replaces the list rather than appending to
    // it.
    std::vector<LFolderPathEntry> list{{u"stale", 1}};
    ASSERT_TRUE(m_db.LoadFolderPaths(list));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].path, u"/three");
    EXPECT_EQ(list[1].path, u"/two");
    EXPECT_EQ(list[2].path, u"/one");
    // The clock never moved, so every use was stamped 1000.
    EXPECT_EQ(list[0].date, 1000);
}

TEST_F(QuorvinDB, NamesWithQuotesAndSqlAreDataOnly) {
    const std::u16string obrien = u"/home/O'Brien";
    const std::u16string hostile = u"/x'); DROP TABLE folder_paths; --";
    m_db.AddFolderPath(obrien);
    m_db.AddFolderPath(obrien);
    m_db.AddFolderPath(hostile);
    m_db.SaveFileAssociation(u"/d/it's.xml", u"/s/r'.sch", u"", u"", false);
    std::int32_t key = 0;
    EXPECT_FALSE(m_db.FindOrNextXslFileKey(hostile, 5, key));
    m_db.InsertXslFile(key, hostile, 5);
    EXPECT_EQ(Rows("SELECT path, count FROM folder_paths ORDER BY rowid"),
              (std::vector<std::string>{"/home/O'Brien|2", "/x'); DROP TABLE folder_paths; --|1"}));
    std::u16string schematron, xsl, json;
    bool isSchema = true;
    EXPECT_TRUE(m_db.LoadFileAssociation(u"/d/it's.xml", schematron, xsl, json, isSchema));
    EXPECT_EQ(schematron, u"/s/r'.sch");
    EXPECT_FALSE(isSchema);
    EXPECT_TRUE(m_db.FindOrNextXslFileKey(hostile, 6, key));
}

TEST_F(QuorvinDB, AStylesheetUsedTwiceKeepsOneRowWithTheLaterDate) {
    std::int32_t key = 0;
    EXPECT_FALSE(m_db.FindOrNextXslFileKey(u"/x/a.xsl", 100, key));
    EXPECT_EQ(key, 1);
    m_db.InsertXslFile(key, u"/x/a.xsl", 100);
    EXPECT_FALSE(m_db.FindOrNextXslFileKey(u"/x/b.xsl", 150, key));
    EXPECT_EQ(key, 2);
    m_db.InsertXslFile(key, u"/x/b.xsl", 150);
    // Finding an existing stylesheet returns its old key and updates that row's date to 200
    // instead of adding a row.
    EXPECT_TRUE(m_db.FindOrNextXslFileKey(u"/x/a.xsl", 200, key));
    EXPECT_EQ(key, 1);
    EXPECT_EQ(Rows("SELECT * FROM xsl_files ORDER BY key"),
              (std::vector<std::string>{"1|/x/a.xsl|0|200", "2|/x/b.xsl|0|150"}));
}

TEST_F(QuorvinDB, FileAssociationsGetKeysInOrderAndUpdateTheirRow) {
    m_db.SaveFileAssociation(u"/d/a.xml", u"/s/a.sch", u"/s/a.xsl", u"", false);
    m_db.SaveFileAssociation(u"/d/b.json", u"", u"", u"/s/b.schema.json", true);
    // Saving an existing document again rewrites its whole row under key 1; the empty schematron
    // replaces "/s/a.sch".
    m_db.SaveFileAssociation(u"/d/a.xml", u"", u"/s/new.xsl", u"", false);
    EXPECT_EQ(Rows("SELECT * FROM file_assoc ORDER BY key"),
              (std::vector<std::string>{"1|/d/a.xml||/s/new.xsl||0", "2|/d/b.json|||/s/b.schema.json|1"}));
    std::u16string schematron = u"keep", xsl = u"keep", json = u"keep";
    bool isSchema = false;
    EXPECT_TRUE(m_db.LoadFileAssociation(u"/d/b.json", schematron, xsl, json, isSchema));
    EXPECT_EQ(schematron, u"");
    EXPECT_EQ(json, u"/s/b.schema.json");
    EXPECT_TRUE(isSchema);
    schematron = xsl = json = u"keep";
    // On a miss every output is left as it was, including isSchema, which is still true from the
    // previous load.
    EXPECT_FALSE(m_db.LoadFileAssociation(u"/d/never.xml", schematron, xsl, json, isSchema));
    EXPECT_EQ(schematron + xsl + json, u"keepkeepkeep");
    EXPECT_TRUE(isSchema);
    // paths compare exactly
    EXPECT_FALSE(m_db.LoadFileAssociation(u"/D/A.XML", schematron, xsl, json, isSchema));
}

TEST_F(QuorvinDB, WaitsForAnotherConnectionsLock) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(DbFile().c_str(), &other), SQLITE_OK);
    // The exclusive lock blocks all writers until the thread commits after 300 ms, so
    // AddFolderPath must wait rather than fail.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    m_db.AddFolderPath(u"/busy");
    release.join();
    sqlite3_close(other);
    EXPECT_EQ(Rows("SELECT path, count FROM folder_paths"), (std::vector<std::string>{"/busy|1"}));
}

TEST(QuorvinDBClosed, AnUnusableDataFolderLeavesEveryOperationWithoutEffect) {
    TempDir folder;
    qv::test::WriteFileBytes(folder / "file", "not a folder");
    // A file of filler bytes with no database header; opening succeeds, but the first read fails.
    qv::test::WriteFileBytes(folder / "damaged" / "quorvin.db", std::string(4096, 'x'));
    for (const char* dataFolder : {"file", "damaged"}) {
        SCOPED_TRACE(dataFolder);
        LQuorvinDB db;
        const bool opened = db.OpenDatabase(U16Path(folder / dataFolder));
        EXPECT_EQ(opened, std::string(dataFolder) == "damaged"); // SQLite reads a file lazily
        db.AddFolderPath(u"/data");
        db.SaveFileAssociation(u"/d/a.xml", u"s", u"x", u"j", true);
        std::vector<LFolderPathEntry> list{{u"kept", 1}};
        EXPECT_FALSE(db.LoadFolderPaths(list));
        ASSERT_EQ(list.size(), 1u);
        std::int32_t key = 0;
        EXPECT_FALSE(db.FindOrNextXslFileKey(u"/a.xsl", 1, key));
        // Even when the lookup fails, key is set to 1.
        EXPECT_EQ(key, 1);
        std::u16string s, x, j;
        bool flag = false;
        EXPECT_FALSE(db.LoadFileAssociation(u"/d/a.xml", s, x, j, flag));
    }
    // The damaged file is left byte for byte as it was, so the failed operations never rewrote it.
    EXPECT_EQ(qv::test::ReadFileBytes(folder / "damaged" / "quorvin.db"), std::string(4096, 'x'));
}

} // namespace
