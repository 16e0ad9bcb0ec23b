// What a suggestions box offers while the user types into an edit field: a history of entries,
// the rows shown for the typed text (matches first, then other entries up to the row limit), a
// keyboard selection among them and the hovered row. The box window (grid/ui LSuggestionsBox)
// draws it; the owner of the edit field keeps the focus and drives it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// One entry; handed to the callback by value.
struct LSuggestionItem {
    std::u16string text;
    bool hovered = false;
    bool selected = false;
    int iconIndex = -1; // into the box's icons, -1 for none
};

class LSuggestionsBoxCallback {
public:
    virtual ~LSuggestionsBoxCallback() = default;
    virtual void OnSuggestionChosen(LSuggestionItem item) = 0;
};

class LSuggestionsModel {
public:
    static constexpr std::size_t kMaxEntries = 513;

    virtual ~LSuggestionsModel() = default;

    void SetCallback(LSuggestionsBoxCallback* callback) { m_callback = callback; }
    void SetMaxRows(int rows) { m_maxRows = rows; }
    // How many icons the box has (folder entries get icon 0 when it has any).
    void SetIconCount(int count) { m_iconCount = count; }
    int GetIconCount() const { return m_iconCount; }

    // Appends to the history: refused for an empty text, a full history and, with unique, a text
    // the history holds already (exact comparison).
    bool AddEntry(std::u16string_view text, bool unique, int iconIndex);
    // A folder, normalised (blanks trimmed, no trailing separator); the shown rows are emptied
    // when it was added.
    void AddFolderEntry(std::u16string_view path, bool unique);
    // The history becomes a copy of the entries.
    void SetEntries(const std::vector<LSuggestionItem>& entries);
    const std::vector<LSuggestionItem>& GetHistory() const { return m_history; }

    virtual void SetFilterText(std::u16string_view text) { m_filter = text; }
    const std::u16string& GetFilterText() const { return m_filter; }
    // Rebuilds the shown rows from the history and the filter text.
    virtual void Filter();
    // Where the filter text stands in the text, -1 when absent or without filter text.
    virtual int FindMatch(std::u16string_view text) const;

    bool HasRows() const { return !m_rows.empty(); }
    std::size_t GetRowCount() const { return m_rows.size(); }
    const LSuggestionItem& GetRow(std::size_t row) const { return m_history[m_rows[row]]; }
    void ClearSelection();
    // Moves the selection down (wrapping); with none, selects the first row. False when the
    // selection did not move.
    bool SelectNext();
    // Moves the selection up (wrapping); false without a selection or when it did not move.
    bool SelectPrevious();
    // The first selected row to the callback; nothing without a callback or a selected row.
    void CommitSelection();
    // The mouse is over a row (-1: none); true when that changed the hovered row.
    bool SetHoveredRow(int row);
    // A click on a row: the callback receives it (when both exist).
    void ChooseRow(int row);

protected:
    // Appends history entries not shown yet to the shown rows, in history order and with their
    // marks cleared, up to limit rows: only those the filter matches, or any.
    void TakeRows(bool onlyMatching, std::size_t limit);
    virtual bool Matches(const LSuggestionItem& item) const;

    std::vector<LSuggestionItem> m_history;
    std::unordered_set<std::u16string> m_texts; // the history's texts, for unique adds
    std::vector<std::size_t> m_rows;            // indexes into the history
    std::vector<bool> m_taken;
    std::u16string m_filter;
    int m_maxRows = 5;
    int m_hoveredRow = -1;
    int m_iconCount = 0;
    LSuggestionsBoxCallback* m_callback = nullptr;
};

// Folders: paths compared normalised and without letter case, and always 11 rows when the
// history has them.
class LSuggestionsFolderModel : public LSuggestionsModel {
public:
    static constexpr std::size_t kTotalRows = 11;

    void SetFilterText(std::u16string_view text) override;
    void Filter() override;
    int FindMatch(std::u16string_view text) const override;

protected:
    bool Matches(const LSuggestionItem& item) const override;
};
