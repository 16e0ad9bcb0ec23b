/*
 * Records the use history in a SQLite file: how often each folder was opened, when each stylesheet
 * was last used, and the Schematron, XSLT and JSON schema paths tied to each document. Every
 * operation builds short-lived Statement objects on the one connection that OpenDatabase sets.
 * Each Statement is prepared, bound, stepped and finalised within one method. When there is no
 * connection, or a step fails, the Statement turns inert: lookups return false or empty values and
 * writes do nothing. Dates come from m_clock, so a test can set a fixed time.
 */
#include "app/core/LQuorvinDB.h"

#include <ctime>

#include <sqlite3.h>

#include "engine/util/PathUtils.h"
#include "platform/Utf.h"

namespace {

// "if not exists": the tables of an earlier start stay as they are, without an error.
constexpr const char* kCreateStatements[] = {
    "create table if not exists folder_paths(path varchar(512), type int, date int, count int)",
    "create table if not exists xsl_files(key int, path varchar(512), type int, date int)",
    "create table if not exists file_assoc(key int, path varchar(512), path_schematron varchar(512), "
    "path_xsl varchar(512), path_json varchar(512), jsonschema boolean)",
};

} // namespace

// One prepared statement: prepared from its UTF-16 text, bound, stepped and finalised within
// one operation. Every failure makes it do nothing more.
class LQuorvinDB::Statement {
public:
    // Size is given in bytes, so a 12-character text passes 24. After a failed prepare the
    // half-made handle is finalised and m_stmt stays null. With a null db nothing is prepared, so
    // every later call on this object is a no-op.
    Statement(sqlite3* db, std::u16string_view text) {
        if (db && sqlite3_prepare16_v2(db, text.data(), static_cast<int>(text.size() * sizeof(char16_t)),
                                       &m_stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return m_stmt != nullptr; }

    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary string may go right after the
    // call. A failed bind finalises the statement, so the chained Run or NextRow returns false
    // instead of running with a missing value.
    Statement& Bind(int index, std::u16string_view text) {
        if (m_stmt &&
            sqlite3_bind_text16(m_stmt, index, text.data(), static_cast<int>(text.size() * sizeof(char16_t)),
                                SQLITE_TRANSIENT) != SQLITE_OK)
            Fail();
        return *this;
    }
    Statement& Bind(int index, std::int64_t value) {
        if (m_stmt && sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
            Fail();
        return *this;
    }
    // True while a row comes back.
    bool NextRow() { return m_stmt && sqlite3_step(m_stmt) == SQLITE_ROW; }
    // Runs a statement that returns no rows; true when it completed.
    bool Run() { return m_stmt && sqlite3_step(m_stmt) == SQLITE_DONE; }

    // The text is fetched before its byte count, as SQLite requires for the count to match that
    // encoding. 10 bytes become 5 UTF-16 units. A NULL column gives an empty string.
    std::u16string Text(int column) const {
        const void* text = sqlite3_column_text16(m_stmt, column);
        if (!text)
            return {};
        const int bytes = sqlite3_column_bytes16(m_stmt, column);
        return std::u16string(static_cast<const char16_t*>(text),
                              static_cast<std::size_t>(bytes) / sizeof(char16_t));
    }
    std::int32_t Int(int column) const { return sqlite3_column_int(m_stmt, column); }
    std::int64_t Int64(int column) const { return sqlite3_column_int64(m_stmt, column); }

private:
    void Fail() {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }

    sqlite3_stmt* m_stmt = nullptr;
};

// Dates are whole seconds since 1970 from std::time.
LQuorvinDB::LQuorvinDB() : m_clock([] { return static_cast<std::int64_t>(std::time(nullptr)); }) {}

LQuorvinDB::~LQuorvinDB() {
    Close();
}

void LQuorvinDB::Close() {
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

// Trailing separators are trimmed before "/quorvin.db" is appended, so "data\\" and "data" name
// the same file. An empty folder gives "/quorvin.db".
bool LQuorvinDB::OpenDatabase(std::u16string_view dataFolder) {
    Close();
    std::u16string path(dataFolder);
    while (!path.empty() && (path.back() == u'/' || path.back() == u'\\'))
        path.pop_back();
    path += u'/';
    path += kFileName;
    const std::string file = qv::Utf16ToUtf8(path);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // SQLite hands out a handle even when the open fails: it goes now, not at exit.
        sqlite3_close_v2(db);
        return false;
    }
    m_db = db;
    // Another connection's lock is waited for up to 2000 ms before a statement fails as busy.
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // Errors from the create statements are freed and ignored; the database counts as open even if
    // a table could not be made.
    for (const char* statement : kCreateStatements) {
        char* error = nullptr;
        sqlite3_exec(m_db, statement, nullptr, nullptr, &error);
        sqlite3_free(error);
    }
    return true;
}

// A path made only of '/', such as "//", is noted before normalising and then stored as "/". A
// path that normalises to empty is not stored.
void LQuorvinDB::AddFolderPath(std::u16string_view folderPath) {
    if (!m_db)
        return;
    std::u16string path(folderPath);
    const bool root = !path.empty() && path.find_first_not_of(u"/") == std::u16string::npos;
    NormalizePath(path, false);
    if (root)
        path = u"/";
    if (path.empty())
        return;
    const std::int64_t now = m_clock();
    std::int32_t count = 0;
    // A known folder gets count+1 and a fresh date. The sum is built in 64 bits, so a count at the
    // int32 limit does not overflow during the addition. A new folder is inserted with type 0 and
    // count 1.
    if (FindFolderPath(path, count)) {
        Statement(m_db, u"UPDATE folder_paths SET count = ?1, date = ?2 WHERE path = ?3 AND type = 0")
            .Bind(1, std::int64_t{count} + 1)
            .Bind(2, now)
            .Bind(3, path)
            .Run();
        return;
    }
    Statement(m_db, u"INSERT INTO folder_paths VALUES (?1, ?2, ?3, ?4)")
        .Bind(1, path)
        .Bind(2, std::int64_t{0})
        .Bind(3, now)
        .Bind(4, std::int64_t{1})
        .Run();
}

// The columns are path, type, date, count, so column 3 is the count.
bool LQuorvinDB::FindFolderPath(const std::u16string& path, std::int32_t& count) {
    Statement select(m_db, u"SELECT * FROM folder_paths WHERE path = ?1 AND type = 0");
    select.Bind(1, path);
    if (!select.NextRow())
        return false;
    count = select.Int(3);
    return true;
}

bool LQuorvinDB::LoadFolderPaths(std::vector<LFolderPathEntry>& list) {
    // GROUP BY path folds duplicate rows into one per path. The list is cleared only once the
    // query is prepared, so a closed database leaves it untouched.
    Statement select(m_db, u"SELECT * FROM folder_paths WHERE type = 0 GROUP BY path ORDER BY count DESC");
    if (!select.ok())
        return false;
    list.clear();
    while (select.NextRow())
        list.push_back({select.Text(0), select.Int64(2)});
    return true;
}

// The table name is concatenated into the text, because identifiers cannot be bound. Keys 3 and 7
// give 8. An empty table, or a failed prepare, gives 1.
std::int32_t LQuorvinDB::NextKey(std::u16string_view table) {
    Statement select(m_db, u"SELECT key FROM " + std::u16string(table) + u" ORDER BY key DESC");
    return select.NextRow() ? select.Int(0) + 1 : 1;
}

// The select lives in its own block so it is finalised before NextKey runs. A found row keeps its
// key in column 0; only its date, column 3, is updated.
bool LQuorvinDB::FindOrNextXslFileKey(const std::u16string& path, std::int64_t date, std::int32_t& key) {
    {
        Statement select(m_db, u"SELECT * FROM xsl_files WHERE path = ?1");
        select.Bind(1, path);
        if (select.NextRow()) {
            key = select.Int(0);
            Statement(m_db, u"UPDATE xsl_files SET date = ?1 WHERE key = ?2")
                .Bind(1, date)
                .Bind(2, std::int64_t{key})
                .Run();
            return true;
        }
    }
    key = NextKey(u"xsl_files");
    return false;
}

// New stylesheet rows always get type 0.
void LQuorvinDB::InsertXslFile(std::int32_t key, const std::u16string& path, std::int64_t date) {
    Statement(m_db, u"INSERT INTO xsl_files VALUES (?1, ?2, ?3, ?4)")
        .Bind(1, std::int64_t{key})
        .Bind(2, path)
        .Bind(3, std::int64_t{0})
        .Bind(4, date)
        .Run();
}

// Columns 2 to 5 are path_schematron, path_xsl, path_json and jsonschema. A missing row leaves
// every output unchanged.
bool LQuorvinDB::LoadFileAssociation(const std::u16string& path, std::u16string& schematronPath,
                                     std::u16string& xslPath, std::u16string& jsonSchemaPath,
                                     bool& isJsonSchema) {
    Statement select(m_db, u"SELECT * FROM file_assoc WHERE path = ?1");
    select.Bind(1, path);
    if (!select.NextRow())
        return false;
    schematronPath = select.Text(2);
    xslPath = select.Text(3);
    jsonSchemaPath = select.Text(4);
    isJsonSchema = select.Int(5) != 0;
    return true;
}

// If the select cannot be prepared (for example, no connection), nothing is written. The select is
// finalised before the update or insert. A new row takes its key from NextKey.
void LQuorvinDB::SaveFileAssociation(const std::u16string& path, const std::u16string& schematronPath,
                                     const std::u16string& xslPath, const std::u16string& jsonSchemaPath,
                                     bool isJsonSchema) {
    bool exists = false;
    {
        Statement select(m_db, u"SELECT * FROM file_assoc WHERE path = ?1");
        if (!select.ok())
            return;
        select.Bind(1, path);
        exists = select.NextRow();
    }
    const std::int64_t flag = isJsonSchema ? 1 : 0;
    if (exists) {
        Statement(m_db, u"UPDATE file_assoc SET path_schematron = ?1, path_xsl = ?2, path_json = ?3, "
                        u"jsonschema = ?4 WHERE path = ?5")
            .Bind(1, schematronPath)
            .Bind(2, xslPath)
            .Bind(3, jsonSchemaPath)
            .Bind(4, flag)
            .Bind(5, path)
            .Run();
        return;
    }
    const std::int32_t key = NextKey(u"file_assoc");
    Statement(m_db, u"INSERT INTO file_assoc VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .Bind(1, std::int64_t{key})
        .Bind(2, path)
        .Bind(3, schematronPath)
        .Bind(4, xslPath)
        .Bind(5, jsonSchemaPath)
        .Bind(6, flag)
        .Run();
}
