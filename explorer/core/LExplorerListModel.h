// The File Explorer list without a window: one row per record of the shown storage with its
// texts and images, the sort order by any column, the selection, and the XML information the
// reader job found for each file. The list window is virtual and asks this model for every
// cell. GUI thread only; the records stay their storage's, so the rows are cleared or filled
// anew before a storage's records go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/xml/LXMLInfo.h"
#include "explorer/core/LXMLInfoReaderJob.h"
#include "explorer/core/WSFileStorage.h"

enum class LColumnAlign { Left, Centre, Right };

struct LExplorerColumn {
    const char16_t* m_heading;
    int m_width;
    LColumnAlign m_align;
    int m_key; // sort key: the even key of the ascending order
};

inline constexpr int kExplorerColumnCount = 14;
extern const LExplorerColumn kExplorerColumns[kExplorerColumnCount];

// The list's first ten images; file icons follow from index 10.
namespace explorer_image {
inline constexpr int kNone = -1;
inline constexpr int kFolder = 0;
inline constexpr int kValid = 1;   // also rules without messages
inline constexpr int kInvalid = 2; // also rules with an error
inline constexpr int kWellFormed = 3;
inline constexpr int kNotWellFormed = 4; // also a check that did not complete and left messages
inline constexpr int kNoResults = 5;
inline constexpr int kSignatureNotVerified = 6;
inline constexpr int kSignatureValid = 7;
inline constexpr int kSignatureInvalid = 8;
inline constexpr int kRulesWarnings = 9; // rules with messages but no error
inline constexpr int kFirstFileIcon = 10;
} // namespace explorer_image

inline constexpr std::u16string_view kListPopulatedText = u"List is populated...";
// "%d entries found"
std::u16string EntriesFoundText(std::size_t count);

// The "Valid" image of a file's check results (kNone without results).
int ValidImage(const LValidateResults* results);
// The "Signature" image: none unless the file holds an XML signature; then by the verification.
int SignatureImage(const LXMLInfo* info, const LValidateResults* signResults);
// Columns 4 to 12 from a file's XML information; empty for other columns.
std::u16string XMLInfoColumnText(const LXMLInfo& info, int column);

// The image of a file extension (lower case, without the dot), added to the list's image list
// on first use: kNone when there is none.
class LExplorerIconSource {
public:
    virtual ~LExplorerIconSource() = default;
    virtual int GetExtensionImage(std::u16string_view extension) = 0;
};

struct LExplorerItem {
    std::size_t m_row = 0;
    WSFileRecord* m_record = nullptr; // null for a row that shows no record
};

class LExplorerListModel {
public:
    // From this many records on, file rows show no icon.
    static constexpr std::size_t kIconRecordLimit = 100000;

    LExplorerListModel();

    // One sort key per column (the column table's by default).
    const std::vector<int>& GetColumnKeys() const { return m_columnKeys; }
    void SetIconSource(LExplorerIconSource* source) { m_iconSource = source; }
    // "Search in subfolders": rows show paths below the folder.
    void SetFlat(bool flat) { m_flat = flat; }
    bool IsFlat() const { return m_flat; }
    // The pattern of the "Modified" column (see FormatReportTime); the locale's by default.
    void SetTimePattern(std::string pattern) { m_timePattern = std::move(pattern); }

    // Rows while a listing runs: "List is populated...", then the count of entries found.
    void ShowListingStarted();
    // Row 1 while a listing runs (inserted after row 0, or replaced); nothing otherwise.
    void SetEntriesFound(std::size_t count);
    void Clear();

    // Every record of the storage (but one whose path is "."), sorted by the current column.
    void FillFromStorage(const WSFileStorage& storage);
    // Rows for the records: added where the current order places them, or in place of every row
    // and sorted.
    void AddRecordItems(const std::vector<WSFileRecord*>& records, const WSFileStorage& storage, bool append);
    // The record changed on disk: its XML information goes. The row, or -1 when none shows it.
    long RefreshRecordItem(std::uint64_t recordId);
    // Removes the rows of the records (and their XML information); the count removed.
    std::size_t RemoveRecordItems(const std::unordered_set<std::uint64_t>& recordIds);
    bool RemoveRecordItem(std::uint64_t recordId) { return RemoveRecordItems({recordId}) != 0; }

    std::size_t GetRowCount() const { return m_rows.size(); }
    WSFileRecord* GetRecord(std::size_t row) const {
        return row < m_rows.size() ? m_rows[row].m_record : nullptr;
    }
    long FindRow(std::uint64_t recordId) const;
    std::u16string GetCellText(std::size_t row, int column) const;
    // Column 0's image.
    int GetRowImage(std::size_t row) const {
        return row < m_rows.size() ? m_rows[row].m_image : explorer_image::kNone;
    }
    // Columns 1 ("Valid") and 13 ("Signature"); kNone elsewhere.
    int GetCellImage(std::size_t row, int column) const;
    // Hidden files are drawn ghosted.
    bool IsGhosted(std::size_t row) const;

    // The current sort key: the sorted column's key, plus 1 when descending.
    int GetSortKey() const { return m_sortKey; }
    // The sorted column; -1 when no column has the key.
    int GetSortColumn() const;
    bool IsSortAscending() const { return (m_sortKey & 1) == 0; }
    // A click on column's header: ascending by a new column, reversed by the same one (force:
    // always ascending). A negative column sorts again by the current column, ascending.
    void SortByKey(int column, bool force);

    bool IsSelected(std::size_t row) const { return row < m_rows.size() && m_rows[row].m_selected; }
    void SetSelected(std::size_t row, bool selected);
    void SelectAll();
    void ClearSelection();
    void InvertSelection();
    // In row order.
    std::vector<LExplorerItem> GetSelectedItems() const;
    std::vector<LExplorerItem> GetAllItems() const;

    // The reader job whose results the rows take (0: none); results of any other are dropped.
    void SetCurrentReader(std::uint64_t jobId) { m_currentReader = jobId; }
    void ClearXMLInfos() { m_xmlInfos.clear(); }
    const LXMLInfo* FindXMLInfo(std::uint64_t recordId) const;
    // Keeps a file's XML information when the job is the current reader (0: no job) and a row
    // shows the record. The row to draw again, or -1 when refused.
    long SetItemXMLInfo(std::uint64_t recordId, std::unique_ptr<LXMLInfo> info, std::uint64_t readerJob);
    // The readable files of the rows, in row order, whose information is not known yet.
    std::vector<LXMLInfoRequest> BuildReaderSnapshot() const;

private:
    struct Row {
        WSFileRecord* m_record = nullptr;
        std::u16string m_text;
        int m_image = explorer_image::kNone;
        bool m_selected = false;
    };

    void InsertRecordRow(WSFileRecord& record, const WSFileStorage& storage);
    std::u16string RowCellText(const Row& item, int column) const;
    int FileImage(const std::u16string& text, std::size_t recordCount);
    void Sort();
    void RebuildRowIndex();

    std::vector<int> m_columnKeys;
    LExplorerIconSource* m_iconSource = nullptr;
    bool m_flat = false;
    std::string m_timePattern;
    int m_sortKey = 2;
    std::vector<Row> m_rows;
    std::unordered_map<std::uint64_t, std::size_t> m_rowOfRecord;
    std::unordered_map<std::uint64_t, std::unique_ptr<LXMLInfo>> m_xmlInfos;
    std::unordered_map<std::u16string, int> m_iconCache;
    std::uint64_t m_currentReader = 0;
};
