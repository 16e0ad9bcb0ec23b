// The history database quorvin.db in the data folder: how often each folder was opened in the
// File Explorer, which stylesheets were used and when, and each document's associated
// Schematron schema, stylesheet and JSON schema. A database that cannot be opened leaves the
// object closed: lookups then find nothing and stores have no effect.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

struct LFolderPathEntry {
    std::u16string path;
    std::int64_t date = 0; // seconds since 1970
};

class LQuorvinDB {
public:
    static constexpr std::u16string_view kFileName = u"quorvin.db";

    LQuorvinDB();
    virtual ~LQuorvinDB();
    LQuorvinDB(const LQuorvinDB&) = delete;
    LQuorvinDB& operator=(const LQuorvinDB&) = delete;

    // Opens or creates the database in the data folder and creates its missing tables. False
    // (and a closed object) when the file cannot be opened.
    bool OpenDatabase(std::u16string_view dataFolder);
    bool IsOpen() const { return m_db != nullptr; }
    void Close();

    // Counts one use of a folder (trimmed, without trailing '/'; case and separators kept).
    void AddFolderPath(std::u16string_view folderPath);
    // The use count of a normalised folder path, when a row exists.
    bool FindFolderPath(const std::u16string& path, std::int32_t& count);
    // The folders, most used first; false (list untouched) when the query cannot be made.
    bool LoadFolderPaths(std::vector<LFolderPathEntry>& list);

    // True with the row's key after refreshing the date of a known stylesheet; false with the
    // key that a new row gets.
    bool FindOrNextXslFileKey(const std::u16string& path, std::int64_t date, std::int32_t& key);
    void InsertXslFile(std::int32_t key, const std::u16string& path, std::int64_t date);

    // True with the stored associations of a document; the outputs stay as they were otherwise.
    bool LoadFileAssociation(const std::u16string& path, std::u16string& schematronPath,
                             std::u16string& xslPath, std::u16string& jsonSchemaPath, bool& isJsonSchema);
    void SaveFileAssociation(const std::u16string& path, const std::u16string& schematronPath,
                             const std::u16string& xslPath, const std::u16string& jsonSchemaPath,
                             bool isJsonSchema);

    // The clock of the stored dates (seconds since 1970); the system clock by default.
    void SetClock(std::function<std::int64_t()> clock) { m_clock = std::move(clock); }

    // How long a statement waits for another connection's lock.
    static constexpr int kBusyTimeoutMs = 2000;

private:
    class Statement;
    // The next free key of a table: the largest key plus 1, 1 for an empty table.
    std::int32_t NextKey(std::u16string_view table);

    sqlite3* m_db = nullptr;
    std::function<std::int64_t()> m_clock;
};
