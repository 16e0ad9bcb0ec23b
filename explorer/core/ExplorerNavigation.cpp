/*
 * Implements the File Explorer page's logic without a window. Path helpers treat both "/" and "\"
 * as separators. The folder history lives in the settings record as a vector and an index:
 * RecordFolderVisit appends to it, while HistoryBack and HistoryForward only move the index, after
 * CanGoBack or CanGoForward allow it. The tip texts are built from validation results and wrapped
 * by BreakLongTipLines. Find takes each record's text for a Look-in key through FindTextOfRecord
 * and matches it with MatchWildcard.
 */
#include "explorer/core/ExplorerNavigation.h"

#include "engine/results/LValidateResult.h"
#include "engine/results/LValidateResults.h"
#include "engine/settings/LAppSettingsData.h"
#include "explorer/core/FolderModel.h"
#include "explorer/core/LExplorerListModel.h"
#include "explorer/core/WSFileRecord.h"
#include "explorer/core/WSFileStorage.h"
#include "platform/Utf.h"

namespace {

constexpr std::size_t kLabelPathLimit = 69;
constexpr std::size_t kTipMessages = 5;
constexpr std::size_t kTipLineLength = 30;

// The entries are in menu order. FindTextOfRecord treats key 2 apart; every other key is looked up
// among the list's column keys.
constexpr LLookInEntry kLookIn[] = {
    {u"Filename/Path", 2},  {u"schemaLocation", 10},   {u"noNamespaceSchemaLocation", 12},
    {u"W3C Namespace", 14}, {u"xmlns Attributes", 16}, {u"PublicID", 18},
    {u"SystemID", 20},      {u"Schematron PI", 22},
};

bool IsSeparator(char16_t c) {
    return c == u'/' || c == u'\\';
}

// At least one character is kept: "/a/b//" becomes "/a/b", and "/" and "//" both become "/".
std::u16string_view WithoutTrailingSeparator(std::u16string_view path) {
    while (path.size() > 1 && IsSeparator(path.back()))
        path.remove_suffix(1);
    return path;
}

std::u16string Number(std::uint32_t n) {
    return qv::Utf8ToUtf16(std::to_string(n));
}

} // namespace

// "/home/u/" trims to "/home/u", and its last separator (at 5) gives "/home". "/home" has its
// separator at 0, so the result is "/". "docs" has no separator and is returned unchanged.
std::u16string ExplorerParentFolder(std::u16string_view path) {
    const std::u16string_view trimmed = WithoutTrailingSeparator(path);
    const std::size_t sep = trimmed.find_last_of(u"/\\");
    if (sep == std::u16string_view::npos)
        return std::u16string(trimmed);
    if (sep == 0)
        return std::u16string(trimmed.substr(0, 1));
    return std::u16string(trimmed.substr(0, sep));
}

void RecordFolderVisit(LAppSettingsData& settings, const std::u16string& folder, bool record) {
    settings.m_ExplorerLastFolder = folder;
    if (!record)
        return;
    // The folder is appended even when it equals the current entry, and entries after an earlier
    // position are not dropped.
    settings.m_ExplorerFolderHistory.push_back(folder);
    settings.m_ExplorerFolderHistoryIndex =
        static_cast<std::int32_t>(settings.m_ExplorerFolderHistory.size()) - 1;
}

bool CanGoBack(const LAppSettingsData& settings) {
    return !settings.m_ExplorerFolderHistory.empty() && settings.m_ExplorerFolderHistoryIndex > 0;
}

bool CanGoForward(const LAppSettingsData& settings) {
    const auto& history = settings.m_ExplorerFolderHistory;
    return !history.empty() &&
           settings.m_ExplorerFolderHistoryIndex < static_cast<std::int32_t>(history.size()) - 1;
}

std::optional<std::u16string> HistoryBack(LAppSettingsData& settings) {
    if (!CanGoBack(settings))
        return std::nullopt;
    auto& index = settings.m_ExplorerFolderHistoryIndex;
    // A position beyond the history (never written so) goes to its last entry.
    index =
        std::min<std::int32_t>(index, static_cast<std::int32_t>(settings.m_ExplorerFolderHistory.size())) - 1;
    return settings.m_ExplorerFolderHistory[static_cast<std::size_t>(index)];
}

std::optional<std::u16string> HistoryForward(LAppSettingsData& settings) {
    if (!CanGoForward(settings))
        return std::nullopt;
    auto& index = settings.m_ExplorerFolderHistoryIndex;
    // Any index below -1 is raised to -1 first, so forward from -5 lands on entry 0.
    index = std::max<std::int32_t>(index, -1) + 1;
    return settings.m_ExplorerFolderHistory[static_cast<std::size_t>(index)];
}

// The limit is checked on the untrimmed length. Above it only the last part of the trimmed path is
// shown, always after "/" even in a path with backslashes.
std::u16string ExplorerTabLabel(std::u16string_view path) {
    std::u16string label = u"File Explorer - ";
    if (path.size() <= kLabelPathLimit) {
        label += path;
        return label;
    }
    const std::u16string_view trimmed = WithoutTrailingSeparator(path);
    const std::size_t sep = trimmed.find_last_of(u"/\\");
    label += u".../";
    label += sep == std::u16string_view::npos ? trimmed : trimmed.substr(sep + 1);
    return label;
}

// A blank at i = 31 with lineStart 0 has 31 characters before it on its line (31 > 30) and becomes
// a line break. A line without blanks stays as long as it is.
std::u16string BreakLongTipLines(std::u16string text) {
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n') {
            lineStart = i + 1;
        } else if ((text[i] == u' ' || text[i] == u'\t') && i - lineStart > kTipLineLength) {
            text[i] = u'\n';
            lineStart = i + 1;
        }
    }
    return text;
}

std::u16string ValidityTipText(const LValidateResults& results) {
    std::u16string text;
    const std::uint32_t count = results.GetCount();
    // A null result is skipped but still counts as one of the five shown.
    for (std::uint32_t i = 0; i < count && i < kTipMessages; ++i) {
        const LValidateResultRef message = results.GetResult(i);
        if (!message)
            continue;
        if (!text.empty())
            text += u"\n\n";
        if (message->m_line != 0 || message->m_column != 0)
            text += u"Line " + Number(message->m_line) + u", Col " + Number(message->m_column) + u"\n";
        text += message->GetText();
    }
    // The note appears from six results on; with none at all, the general message becomes the
    // whole text.
    if (count > kTipMessages)
        text += u"\n\nThere are more validation errors present...";
    if (count == 0)
        text = results.m_generalMessage;
    if (results.m_usesExternalSchema && !results.m_externalSchemaPath.empty()) {
        if (!text.empty())
            text += u"\n\n";
        text += u"Validated against:\n" + results.m_externalSchemaPath;
    }
    return BreakLongTipLines(std::move(text));
}

std::u16string SignatureTipText(const LValidateResults& results) {
    if (results.m_done && results.m_valid)
        return u"The XML Digital Signature of the file is valid.";
    // Each message is followed by a blank line, and the trailing line breaks are then cut off;
    // with no messages the text is empty.
    std::u16string text;
    for (std::uint32_t i = 0; i < results.GetCount(); ++i)
        if (const LValidateResultRef message = results.GetResult(i))
            text += message->GetText() + u"\n\n";
    while (!text.empty() && text.back() == u'\n')
        text.pop_back();
    return text;
}

std::span<const LLookInEntry> GetLookInEntries() {
    return kLookIn;
}

std::u16string FindTextOfRecord(const WSFileRecord& record, const WSFileStorage& storage,
                                const LExplorerListModel& list, int key) {
    if (key == 2)
        return record.GetListText(storage, list.IsFlat());
    const LXMLInfo* info = list.FindXMLInfo(record.GetId());
    if (!info)
        return {};
    // The column that shows the key.
    const auto& keys = list.GetColumnKeys();
    // A key that no column shows gives an empty text, which only an empty pattern matches.
    for (std::size_t column = 0; column < keys.size(); ++column)
        if (keys[column] == key)
            return XMLInfoColumnText(*info, static_cast<int>(column));
    return {};
}

std::vector<WSFileRecord*> FindRecords(const WSFileStorage& storage, const LExplorerListModel& list, int key,
                                       std::u16string_view pattern) {
    // The pointers are taken from the storage's elements and stay valid only while the storage
    // holds those records.
    std::vector<WSFileRecord*> found;
    for (const auto& record : storage)
        if (MatchWildcard(FindTextOfRecord(*record, storage, list, key), pattern))
            found.push_back(record.get());
    return found;
}
