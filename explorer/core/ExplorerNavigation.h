// The File Explorer page's decisions without a window: the folder history (kept in the settings
// record for one run), the tab's label, the hover tips over the Valid and Signature columns, and
// Find over the listed records.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class LAppSettingsData;
class LExplorerListModel;
class LValidateResults;
class WSFileRecord;
class WSFileStorage;

// ---- Navigation ------------------------------------------------------------------------------

// The parent of a folder: the text before its last separator, "/" for a folder in the root; the
// root, and a path without a separator, are their own parent. A trailing separator is ignored.
std::u16string ExplorerParentFolder(std::u16string_view path);

// The folder becomes ExplorerLastFolder; with record it is appended to the history and the
// position moves to it (entries after the old position stay).
void RecordFolderVisit(LAppSettingsData& settings, const std::u16string& folder, bool record);
// Back and forward: the history entry to navigate to (without recording), the position moved;
// nothing when there is nowhere to go.
std::optional<std::u16string> HistoryBack(LAppSettingsData& settings);
std::optional<std::u16string> HistoryForward(LAppSettingsData& settings);
bool CanGoBack(const LAppSettingsData& settings);
bool CanGoForward(const LAppSettingsData& settings);

// "File Explorer - " and the path; above 69 characters "File Explorer - .../" and its last part.
std::u16string ExplorerTabLabel(std::u16string_view path);

// ---- Tips ------------------------------------------------------------------------------------

// The Valid column's tip: the first five messages ("Line %d, Col %d\n" before each unless both
// are 0), "There are more validation errors present..." after a sixth, the general message
// without messages, and the external schema used; long lines broken. Empty: no tip.
std::u16string ValidityTipText(const LValidateResults& results);
// The Signature column's tip.
std::u16string SignatureTipText(const LValidateResults& results);
// Wherever more than 30 characters follow the last line break, the next blank or tab becomes a
// line break.
std::u16string BreakLongTipLines(std::u16string text);

// ---- Find ------------------------------------------------------------------------------------

// The "Look in:" entries in order and the key each searches.
struct LLookInEntry {
    std::u16string_view text;
    int key;
};
std::span<const LLookInEntry> GetLookInEntries();

// The text Find matches for a record under a key: the row text for key 2, the XML information's
// value (as the list shows it) for the others; empty without XML information.
std::u16string FindTextOfRecord(const WSFileRecord& record, const WSFileStorage& storage,
                                const LExplorerListModel& list, int key);
// The records of the storage, in storage order, whose text matches the wildcard pattern
// (ignoring case; an empty pattern keeps the records with an empty text).
std::vector<WSFileRecord*> FindRecords(const WSFileStorage& storage, const LExplorerListModel& list, int key,
                                       std::u16string_view pattern);
