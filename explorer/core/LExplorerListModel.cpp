/*
 * Holds the rows of the explorer list: each row points at a record, or at none for the listing's
 * status rows, and has its text, image and selection. Rows come from FillFromStorage or
 * AddRecordItems. Sort orders them under m_sortKey, an even column key plus a descending bit.
 * m_rowOfRecord maps record ids to row indexes and is rebuilt after every reorder or removal. XML
 * info, stored by record id through SetItemXMLInfo, feeds the text columns and the signature
 * image; BuildReaderSnapshot lists the records still without it.
 */
#include "explorer/core/LExplorerListModel.h"

#include <algorithm>
#include <numeric>

#include "editor/core/LReportFiles.h"
#include "engine/util/PathUtils.h"
#include "explorer/core/FolderModel.h"
#include "platform/CaseFold.h"
#include "platform/Utf.h"

// The last number of each column is its even sort key, copied into m_columnKeys in this order.
// Keys 2 to 8 sort by record values; the others sort by the cell's case-folded text.
const LExplorerColumn kExplorerColumns[kExplorerColumnCount] = {
    {u"Filename/Path", 300, LColumnAlign::Left, 2},
    {u"Valid", 38, LColumnAlign::Centre, 4},
    {u"Size", 70, LColumnAlign::Right, 6},
    {u"Modified", 130, LColumnAlign::Right, 8},
    {u"Encoding", 70, LColumnAlign::Left, 26},
    {u"schemaLocation", 220, LColumnAlign::Left, 10},
    {u"noNamespaceSchemaLocation", 180, LColumnAlign::Left, 12},
    {u"W3C Namespace", 180, LColumnAlign::Left, 14},
    {u"xmlns Attributes", 220, LColumnAlign::Left, 16},
    {u"PublicID", 160, LColumnAlign::Left, 18},
    {u"SystemID", 160, LColumnAlign::Left, 20},
    {u"DOCTYPE", 160, LColumnAlign::Left, 28},
    {u"Schematron PI", 160, LColumnAlign::Left, 22},
    {u"Signature", 40, LColumnAlign::Left, 24},
};

namespace {

// Indexes into kExplorerColumns, following the table's order.
constexpr int kColumnValid = 1;
constexpr int kColumnSize = 2;
constexpr int kColumnModified = 3;
constexpr int kColumnSignature = 13;

// The comparator key of a column sorted by its records' values; -1 for a column sorted by text.
int RecordOrderKey(int columnKey, bool ascending) {
    int key;
    switch (columnKey) {
    // The name column sorts folders first; descending adds 1, so Size descending gives 9.
    case 2:
        key = record_order::kFoldersFirstPath;
        break;
    case 4:
        key = record_order::kCheckState;
        break;
    case 6:
        key = record_order::kSize;
        break;
    case 8:
        key = record_order::kModifiedTime;
        break;
    default:
        return -1;
    }
    return ascending ? key : key + 1;
}

std::u16string Folded(std::u16string text) {
    qv::MakeLowerCase(text);
    return text;
}

// A static empty string, so the returned reference stays valid for an empty list.
const std::u16string& FirstOf(const LXMLInfo::TextList& list) {
    static const std::u16string empty;
    return list.empty() ? empty : list.front();
}

} // namespace

std::u16string EntriesFoundText(std::size_t count) {
    // 3 gives "3 entries found".
    return qv::U16(std::to_string(count)) + u" entries found";
}

// The order of checks matters. A well-formed check is judged on m_wellFormed alone. An unfinished
// check shows not well-formed once any message has come, and nothing before that. A rules check is
// valid with no results, invalid with any error, and otherwise shows warnings. Every other check
// follows m_valid.
int ValidImage(const LValidateResults* results) {
    using namespace explorer_image;
    if (!results)
        return kNone;
    if (results->IsWellFormedCheck())
        return results->m_wellFormed ? kWellFormed : kNotWellFormed;
    if (!results->m_done)
        return (results->GetCount() > 0 || !results->m_generalMessage.empty()) ? kNotWellFormed : kNone;
    if (results->IsRulesCheck()) {
        const std::uint32_t count = results->GetCount();
        if (count == 0)
            return kValid;
        for (std::uint32_t i = 0; i < count; ++i) {
            const LValidateResultRef result = results->GetResult(i);
            // Results that come back null are passed over.
            if (result && result->m_type == kResultError)
                return kInvalid;
        }
        return kRulesWarnings;
    }
    return results->m_valid ? kValid : kInvalid;
}

int SignatureImage(const LXMLInfo* info, const LValidateResults* signResults) {
    using namespace explorer_image;
    // No image unless the document uses the signature namespace; then it shows not verified
    // without results, and valid only when the check is both done and valid.
    if (!info || !info->m_usesSignatureNamespace)
        return kNone;
    if (!signResults)
        return kSignatureNotVerified;
    return signResults->m_done && signResults->m_valid ? kSignatureValid : kSignatureInvalid;
}

std::u16string XMLInfoColumnText(const LXMLInfo& info, int column) {
    switch (column) {
    case 4:
        return info.m_encoding;
    case 5:
        return FirstOf(info.m_schemaLocationValues);
    case 6:
        return FirstOf(info.m_noNamespaceSchemaLocationValues);
    case 7:
        return info.m_usesSchemaInstanceNamespace ? info.m_schemaInstanceNamespace : std::u16string();
    case 8: {
        std::u16string text;
        // Lists of different lengths cannot be paired, so the cell stays empty.
        if (info.m_namespacePrefixes.size() != info.m_namespaceURIs.size())
            return text;
        for (std::size_t i = 0; i < info.m_namespaceURIs.size(); ++i) {
            if (!text.empty())
                text += u' ';
            // A default namespace is declared by xmlns alone.
            text += info.m_namespacePrefixes[i].empty() ? u"xmlns" : u"xmlns:" + info.m_namespacePrefixes[i];
            // Prefixes {"", "x"} with URIs {"u1", "u2"} give xmlns="u1" xmlns:x="u2".
            text += u"=\"" + info.m_namespaceURIs[i] + u'"';
        }
        return text;
    }
    case 9:
        return info.m_publicId;
    case 10:
        return info.m_systemId;
    case 11:
        if (!info.m_hasDOCTYPE)
            return {};
        // A prefixed DOCTYPE shows as prefix:name.
        return info.m_doctypePrefix.empty() ? info.m_doctypeName
                                            : info.m_doctypePrefix + u':' + info.m_doctypeName;
    case 12:
        return info.m_schematronPIData;
    default:
        return {};
    }
}

// m_columnKeys[i] is the key of column i, which GetSortColumn and SortByKey rely on.
LExplorerListModel::LExplorerListModel() : m_timePattern(ReportTimePatternFromLocale()) {
    for (const LExplorerColumn& column : kExplorerColumns)
        m_columnKeys.push_back(column.m_key);
}

void LExplorerListModel::ShowListingStarted() {
    Clear();
    // The list then holds only this status row, which has no record.
    m_rows.push_back(Row{nullptr, std::u16string(kListPopulatedText), explorer_image::kNone, false});
}

void LExplorerListModel::SetEntriesFound(std::size_t count) {
    // The count row is added only right after a lone status row, and updated when it is already
    // the second row. Once records are shown, or when there is no status row, nothing changes.
    if (m_rows.size() == 1 && !m_rows[0].m_record)
        m_rows.push_back(Row{nullptr, EntriesFoundText(count), explorer_image::kNone, false});
    else if (m_rows.size() == 2 && !m_rows[1].m_record)
        m_rows[1].m_text = EntriesFoundText(count);
}

// Cached XML info and cached icons are kept.
void LExplorerListModel::Clear() {
    m_rows.clear();
    m_rowOfRecord.clear();
}

// The extension is what follows the last dot, lowered, and looked up once per extension: "a.XML"
// asks the icon source for "xml", and later rows reuse the cached image. No image is given for no
// dot, a trailing dot, a storage of kIconRecordLimit records or more, or a missing icon source.
int LExplorerListModel::FileImage(const std::u16string& text, std::size_t recordCount) {
    const std::size_t dot = text.rfind(u'.');
    if (dot == std::u16string::npos || dot + 1 == text.size() || recordCount >= kIconRecordLimit ||
        !m_iconSource)
        return explorer_image::kNone;
    std::u16string extension = text.substr(dot + 1);
    // For "dir.d/file" the extension would be "d/file", which holds a '/'.
    if (extension.find(u'/') != std::u16string::npos)
        return explorer_image::kNone; // a '.' in a folder of a flat path
    qv::MakeLowerCase(extension);
    const auto cached = m_iconCache.find(extension);
    if (cached != m_iconCache.end())
        return cached->second;
    const int image = m_iconSource->GetExtensionImage(extension);
    m_iconCache.emplace(std::move(extension), image);
    return image;
}

void LExplorerListModel::InsertRecordRow(WSFileRecord& record, const WSFileStorage& storage) {
    Row row;
    row.m_record = &record;
    row.m_text = record.GetListText(storage, m_flat);
    // A drive is a folder too, but it takes its image through FileImage like a file.
    row.m_image = record.IsFolder() && !record.IsDrive() ? explorer_image::kFolder
                                                         : FileImage(row.m_text, storage.size());
    // This index holds only until rows move, which is why sorting and inserting rebuild it.
    m_rowOfRecord[record.GetId()] = m_rows.size();
    m_rows.push_back(std::move(row));
}

void LExplorerListModel::FillFromStorage(const WSFileStorage& storage) {
    Clear();
    m_rows.reserve(storage.size());
    // The "." record gets no row.
    for (const auto& record : storage)
        if (record->GetPath() != u".")
            InsertRecordRow(*record, storage);
    // -1 keeps the current column and makes it ascending. When no column has m_sortKey's key,
    // nothing is sorted and the indexes set while inserting stand.
    SortByKey(-1, false);
}

void LExplorerListModel::AddRecordItems(const std::vector<WSFileRecord*>& records,
                                        const WSFileStorage& storage, bool append) {
    if (!append)
        Clear();
    // Appended, each new row goes where the current order places it; the rows already shown
    // keep theirs.
    const int column = append ? GetSortColumn() : -1;
    // Without a sort column, or when not appending, rows go in storage order; a fresh fill is then
    // sorted ascending by the current column.
    if (column < 0) {
        for (WSFileRecord* record : records)
            if (record && record->GetPath() != u".")
                InsertRecordRow(*record, storage);
        if (!append)
            SortByKey(-1, true);
        return;
    }
    const bool ascending = IsSortAscending();
    const int recordKey = RecordOrderKey(m_sortKey & ~1, ascending);
    const auto before = [&](const Row& a, const Row& b) {
        if (recordKey >= 0)
            return CompareFileRecords(a.m_record, b.m_record, recordKey) < 0;
        const std::u16string left = Folded(RowCellText(a, column));
        const std::u16string right = Folded(RowCellText(b, column));
        return ascending ? left < right : right < left;
    };
    for (WSFileRecord* record : records) {
        if (!record || record->GetPath() == u".")
            continue;
        // InsertRecordRow builds the row and its text. The row is then taken back off the end and
        // put after the status rows, at the last place the order allows, after any rows equal to
        // it. upper_bound needs the record rows already sorted under before, which Sort and
        // earlier insertions keep.
        InsertRecordRow(*record, storage);
        Row row = std::move(m_rows.back());
        m_rows.pop_back();
        const auto first =
            std::find_if(m_rows.begin(), m_rows.end(), [](const Row& shown) { return shown.m_record; });
        m_rows.insert(std::upper_bound(first, m_rows.end(), row, before), std::move(row));
    }
    // The indexes set by InsertRecordRow are stale after the moves, so all of them are rebuilt
    // once.
    RebuildRowIndex();
}

long LExplorerListModel::RefreshRecordItem(std::uint64_t recordId) {
    // Dropping the cached info makes BuildReaderSnapshot list the record again; the row to repaint
    // is returned, or -1 when there is none.
    m_xmlInfos.erase(recordId);
    return FindRow(recordId);
}

std::size_t LExplorerListModel::RemoveRecordItems(const std::unordered_set<std::uint64_t>& recordIds) {
    const std::size_t before = m_rows.size();
    // Status rows have no record, so they are never removed.
    m_rows.erase(std::remove_if(
                     m_rows.begin(), m_rows.end(),
                     [&](const Row& row) { return row.m_record && recordIds.count(row.m_record->GetId()); }),
                 m_rows.end());
    for (std::uint64_t id : recordIds)
        m_xmlInfos.erase(id);
    if (m_rows.size() != before)
        RebuildRowIndex();
    return before - m_rows.size();
}

long LExplorerListModel::FindRow(std::uint64_t recordId) const {
    const auto found = m_rowOfRecord.find(recordId);
    return found == m_rowOfRecord.end() ? -1 : static_cast<long>(found->second);
}

std::u16string LExplorerListModel::GetCellText(std::size_t row, int column) const {
    return row < m_rows.size() ? RowCellText(m_rows[row], column) : std::u16string();
}

// Column 0 is the row's own text, status rows included; the other columns show text only for
// files.
std::u16string LExplorerListModel::RowCellText(const Row& item, int column) const {
    if (column == 0)
        return item.m_text;
    if (!item.m_record || !item.m_record->IsFile())
        return {};
    const WSFileRecord& record = *item.m_record;
    if (column == kColumnSize)
        return FormatFileSize(record.GetSize());
    if (column == kColumnModified)
        return FormatReportTime(record.GetModifiedTime(), m_timePattern);
    const LXMLInfo* info = FindXMLInfo(record.GetId());
    return info ? XMLInfoColumnText(*info, column) : std::u16string();
}

int LExplorerListModel::GetCellImage(std::size_t row, int column) const {
    const WSFileRecord* record = GetRecord(row);
    if (!record || !record->IsFile())
        return explorer_image::kNone;
    if (column == kColumnValid) {
        const LValidateResults* results = record->GetValidateResults();
        // A file without results gets kNoResults, where ValidImage alone would give kNone.
        return results ? ValidImage(results) : explorer_image::kNoResults;
    }
    if (column == kColumnSignature)
        return SignatureImage(FindXMLInfo(record->GetId()), record->GetSignResults());
    return explorer_image::kNone;
}

bool LExplorerListModel::IsGhosted(std::size_t row) const {
    const WSFileRecord* record = GetRecord(row);
    return record && record->IsHidden();
}

int LExplorerListModel::GetSortColumn() const {
    // The column whose key is m_sortKey without its direction bit, or -1 when there is none.
    const int key = m_sortKey & ~1;
    for (std::size_t i = 0; i < m_columnKeys.size(); ++i)
        if (m_columnKeys[i] == key)
            return static_cast<int>(i);
    return -1;
}

void LExplorerListModel::SortByKey(int column, bool force) {
    const int sorted = GetSortColumn();
    if (sorted < 0)
        return;
    if (column < 0) {
        m_sortKey = m_columnKeys[static_cast<std::size_t>(sorted)];
    } else {
        if (static_cast<std::size_t>(column) >= m_columnKeys.size())
            return;
        const int key = m_columnKeys[static_cast<std::size_t>(column)];
        // Clicking the column already sorted ascending turns it descending; any other column, a
        // descending one, or force sorts ascending. Size ascending is key 6: one click gives 7,
        // the next gives 6 again.
        m_sortKey = (column != sorted || !IsSortAscending() || force) ? key : key | 1;
    }
    Sort();
}

void LExplorerListModel::Sort() {
    // Rows without a record (the listing's two rows) stay where they are, at the top.
    const auto first =
        std::find_if(m_rows.begin(), m_rows.end(), [](const Row& row) { return row.m_record; });
    const bool ascending = IsSortAscending();
    const int recordKey = RecordOrderKey(m_sortKey & ~1, ascending);
    // The stable sort keeps the present order of rows that the key calls equal.
    if (recordKey >= 0) {
        std::stable_sort(first, m_rows.end(), [recordKey](const Row& a, const Row& b) {
            return CompareFileRecords(a.m_record, b.m_record, recordKey) < 0;
        });
    } else {
        const int column = GetSortColumn();
        // offset is the number of status rows above the first record row.
        const std::size_t offset = static_cast<std::size_t>(first - m_rows.begin());
        std::vector<std::u16string> keys;
        keys.reserve(m_rows.size() - offset);
        // Each key is folded once per row rather than once per comparison; an index order is
        // sorted, and the rows are then moved by it.
        for (std::size_t row = offset; row < m_rows.size(); ++row)
            keys.push_back(Folded(GetCellText(row, column)));
        std::vector<std::size_t> order(keys.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return ascending ? keys[a] < keys[b] : keys[b] < keys[a];
        });
        std::vector<Row> sorted;
        sorted.reserve(m_rows.size());
        for (std::size_t row = 0; row < offset; ++row)
            sorted.push_back(std::move(m_rows[row]));
        for (std::size_t index : order)
            sorted.push_back(std::move(m_rows[offset + index]));
        m_rows = std::move(sorted);
    }
    RebuildRowIndex();
}

void LExplorerListModel::RebuildRowIndex() {
    m_rowOfRecord.clear();
    m_rowOfRecord.reserve(m_rows.size());
    for (std::size_t row = 0; row < m_rows.size(); ++row)
        if (m_rows[row].m_record)
            m_rowOfRecord[m_rows[row].m_record->GetId()] = row;
}

void LExplorerListModel::SetSelected(std::size_t row, bool selected) {
    if (row < m_rows.size())
        m_rows[row].m_selected = selected;
}

void LExplorerListModel::SelectAll() {
    for (Row& row : m_rows)
        row.m_selected = true;
}

void LExplorerListModel::ClearSelection() {
    for (Row& row : m_rows)
        row.m_selected = false;
}

void LExplorerListModel::InvertSelection() {
    for (Row& row : m_rows)
        row.m_selected = !row.m_selected;
}

std::vector<LExplorerItem> LExplorerListModel::GetSelectedItems() const {
    std::vector<LExplorerItem> items;
    // Selected status rows are returned too, with a null record.
    for (std::size_t row = 0; row < m_rows.size(); ++row)
        if (m_rows[row].m_selected)
            items.push_back({row, m_rows[row].m_record});
    return items;
}

std::vector<LExplorerItem> LExplorerListModel::GetAllItems() const {
    std::vector<LExplorerItem> items;
    items.reserve(m_rows.size());
    for (std::size_t row = 0; row < m_rows.size(); ++row)
        items.push_back({row, m_rows[row].m_record});
    return items;
}

const LXMLInfo* LExplorerListModel::FindXMLInfo(std::uint64_t recordId) const {
    const auto found = m_xmlInfos.find(recordId);
    return found == m_xmlInfos.end() ? nullptr : found->second.get();
}

long LExplorerListModel::SetItemXMLInfo(std::uint64_t recordId, std::unique_ptr<LXMLInfo> info,
                                        std::uint64_t readerJob) {
    // Info is refused when null, or when it comes from a reader job other than the current one;
    // job 0 is accepted whatever the current job is. A record without a row gets nothing stored.
    if (!info || (readerJob != 0 && readerJob != m_currentReader))
        return -1;
    const long row = FindRow(recordId);
    if (row < 0)
        return -1;
    // Replaces any earlier info for the record; the row returned is the one to repaint.
    m_xmlInfos.insert_or_assign(recordId, std::move(info));
    return row;
}

std::vector<LXMLInfoRequest> LExplorerListModel::BuildReaderSnapshot() const {
    std::vector<LXMLInfoRequest> files;
    for (const Row& row : m_rows) {
        const WSFileRecord* record = row.m_record;
        // Only shown records that can be read and have no info yet are listed; each request holds
        // the id, path and size.
        if (record && record->CanBeRead() && !m_xmlInfos.count(record->GetId()))
            files.push_back({record->GetId(), record->GetPath(), record->GetSize()});
    }
    return files;
}
