/*
 * Keeps the history of entries, a set of their texts for unique adds, and m_rows, the history
 * indexes now shown. Filter rebuilds m_rows in up to two TakeRows passes, and m_taken stops the
 * second pass from repeating an entry. The selected and hovered marks live on the history entries
 * and are cleared as rows are taken. The folder model compares normalised, lower-cased paths and
 * fills its rows towards a fixed total.
 */
#include "grid/core/LSuggestionsModel.h"

#include <algorithm>

#include "engine/util/PathUtils.h"

namespace {

std::u16string Normalized(std::u16string_view path, bool lowerCase) {
    std::u16string text(path);
    NormalizePath(text, lowerCase);
    return text;
}

} // namespace

bool LSuggestionsModel::AddEntry(std::u16string_view text, bool unique, int iconIndex) {
    if (text.empty() || m_history.size() >= kMaxEntries)
        return false;
    std::u16string entry(text);
    if (unique && m_texts.count(entry) != 0)
        return false;
    // The text is recorded even for a non-unique add, so a later unique add of the same text is
    // refused.
    m_texts.insert(entry);
    m_history.push_back(LSuggestionItem{std::move(entry), false, false, iconIndex});
    return true;
}

void LSuggestionsModel::AddFolderEntry(std::u16string_view path, bool unique) {
    if (AddEntry(Normalized(path, false), unique, m_iconCount > 0 ? 0 : -1)) {
        // The shown rows stay empty until the next Filter; the hovered row is reset with them.
        m_rows.clear();
        m_hoveredRow = -1;
    }
}

void LSuggestionsModel::SetEntries(const std::vector<LSuggestionItem>& entries) {
    // m_rows indexes the old history, so it must not survive the replacement.
    m_rows.clear();
    m_hoveredRow = -1;
    m_history = entries;
    m_texts.clear();
    for (const LSuggestionItem& item : m_history)
        m_texts.insert(item.text);
}

bool LSuggestionsModel::Matches(const LSuggestionItem& item) const {
    return item.text.find(m_filter) != std::u16string::npos;
}

void LSuggestionsModel::TakeRows(bool onlyMatching, std::size_t limit) {
    for (std::size_t i = 0; i < m_history.size() && m_rows.size() < limit; ++i) {
        // m_taken must already have the history's size, which Filter assigns before calling this.
        if (m_taken[i] || (onlyMatching && !Matches(m_history[i])))
            continue;
        m_taken[i] = true;
        m_history[i].hovered = false;
        m_history[i].selected = false;
        m_rows.push_back(i);
    }
}

void LSuggestionsModel::Filter() {
    m_rows.clear();
    m_hoveredRow = -1;
    m_taken.assign(m_history.size(), false);
    // A negative row limit acts as 0 and shows no rows.
    const std::size_t limit = static_cast<std::size_t>(std::max(0, m_maxRows));
    // Matches come first, then any others fill up to the limit. With history a, ab, b, filter "b"
    // and limit 3, the rows are ab, b, a.
    if (!m_filter.empty())
        TakeRows(true, limit);
    TakeRows(false, limit);
}

int LSuggestionsModel::FindMatch(std::u16string_view text) const {
    if (m_filter.empty())
        return -1;
    const std::size_t at = text.find(m_filter);
    return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
}

void LSuggestionsModel::ClearSelection() {
    for (std::size_t row : m_rows)
        m_history[row].selected = false;
}

bool LSuggestionsModel::SelectNext() {
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (!m_history[m_rows[i]].selected)
            continue;
        // With a single row, next equals i; the selection stays and false is returned.
        const std::size_t next = (i + 1) % m_rows.size();
        m_history[m_rows[i]].selected = false;
        m_history[m_rows[next]].selected = true;
        return next != i;
    }
    if (m_rows.empty())
        return false;
    // Without a selection the first row is selected. SelectPrevious selects nothing in this case.
    m_history[m_rows.front()].selected = true;
    return true;
}

bool LSuggestionsModel::SelectPrevious() {
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (!m_history[m_rows[i]].selected)
            continue;
        const std::size_t previous = (i + m_rows.size() - 1) % m_rows.size();
        m_history[m_rows[i]].selected = false;
        m_history[m_rows[previous]].selected = true;
        return previous != i;
    }
    return false;
}

void LSuggestionsModel::CommitSelection() {
    if (m_callback == nullptr)
        return;
    for (std::size_t row : m_rows) {
        if (m_history[row].selected) {
            m_callback->OnSuggestionChosen(m_history[row]);
            return;
        }
    }
}

bool LSuggestionsModel::SetHoveredRow(int row) {
    // Any out-of-range row is treated as no row.
    if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size())
        row = -1;
    if (row == m_hoveredRow)
        return false;
    // The bounds check keeps a hovered index from a larger row set from indexing past m_rows.
    if (m_hoveredRow >= 0 && static_cast<std::size_t>(m_hoveredRow) < m_rows.size())
        m_history[m_rows[m_hoveredRow]].hovered = false;
    if (row >= 0)
        m_history[m_rows[row]].hovered = true;
    m_hoveredRow = row;
    return true;
}

void LSuggestionsModel::ChooseRow(int row) {
    if (m_callback != nullptr && row >= 0 && static_cast<std::size_t>(row) < m_rows.size())
        m_callback->OnSuggestionChosen(m_history[m_rows[row]]);
}

void LSuggestionsFolderModel::SetFilterText(std::u16string_view text) {
    // The filter is stored in the same normalised, lower-cased form that Matches and FindMatch
    // compare against.
    m_filter = Normalized(text, true);
}

bool LSuggestionsFolderModel::Matches(const LSuggestionItem& item) const {
    // Each entry is normalised again on every check.
    return Normalized(item.text, true).find(m_filter) != std::u16string::npos;
}

void LSuggestionsFolderModel::Filter() {
    m_rows.clear();
    m_hoveredRow = -1;
    m_taken.assign(m_history.size(), false);
    TakeRows(true, static_cast<std::size_t>(std::max(0, m_maxRows)));
    // The second pass fills up to kTotalRows, not m_maxRows. With m_maxRows 5 and 3 matches, 8
    // other entries follow when the history has them.
    TakeRows(false, kTotalRows);
}

int LSuggestionsFolderModel::FindMatch(std::u16string_view text) const {
    if (m_filter.empty())
        return -1;
    // The returned position counts in the normalised text, not in text as passed.
    const std::size_t at = Normalized(text, true).find(m_filter);
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}
