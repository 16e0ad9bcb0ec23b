// The report window without a window: the file list (a root row with one row per results
// object, its status words, counts and check times), which results the messages list shows,
// the selection rules, the spare column widths and the sort order of the file list. The results
// stay their owner's; the model only points at them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/core/LReportRows.h"

class LValidateResults;
enum class LResultsKind : std::int32_t;

// The status word of a results object in the file list; empty for an unknown kind.
std::u16string ReportStatusText(const LValidateResults& results);
// The text the messages list shows while it has no rows, by the first results object's kind.
std::u16string_view ReportNoItemsText(LResultsKind kind);

// The check-time pattern for a C library short-date format (nl_langinfo(D_FMT)): day, month and
// four-digit year in the format's order with its separator (at most 4 characters), then " %X".
// Empty when the format's order is none of month-day-year, day-month-year, year-month-day.
std::string ReportTimePattern(std::string_view dateFormat);
// The pattern of the process's LC_TIME locale.
std::string ReportTimePatternFromLocale();
// A check time (seconds since 1970) in local time; empty for an empty pattern.
std::u16string FormatReportTime(std::int64_t time, const std::string& pattern);

// The file list's columns; the count column's title follows the first results object's kind.
std::vector<LReportColumn> ReportFileColumns(LResultsKind firstKind);
// Texts as wide as the widest that a fixed column of the file list shows, to size the column
// to the font (sub-item 1: every status word; 2: a six-digit count; 3: check times on a day with
// two-digit day and month, in the morning and in the evening). Empty for other sub-items.
std::vector<std::u16string> ReportFileColumnSamples(int subItem, const std::string& timePattern);

// The widths that a list leaves to the column that takes the spare room.
struct LReportListGeometry {
    int m_windowWidth = 0;
    std::vector<int> m_columnWidths;
    int m_rowCount = 0;
    int m_rowsThatFit = 0; // rows the list shows without scrolling
    int m_scrollBarWidth = 0;
};
// Column 1 of the messages list: at least 100.
int ReportMessagesSpareWidth(const LReportListGeometry& list);
// Column 0 of the file list: at least 200.
int ReportFilesSpareWidth(const LReportListGeometry& list);

// A file-list row as the sort callback sees it.
struct LReportSortRow {
    std::vector<std::u16string> m_texts; // by sub-item
    std::int32_t m_checkState = -1;      // -1: the row has no check box
    std::int32_t m_image = 0;
};
// Sub-items 0 and 1 by text (ordinal); rows without text by check state, else by image;
// sub-item 2 as numbers; sub-item 3 keeps the order.
int CompareReportRows(const LReportSortRow& first, const LReportSortRow& second, int subItem);

struct LReportFileRow {
    std::u16string m_name;
    std::u16string m_status;
    std::u16string m_count;
    std::u16string m_time;
    const LValidateResults* m_results = nullptr;
    bool m_selected = false;
};

class LReportFilesModel {
public:
    using ResultsList = std::vector<const LValidateResults*>;

    // measure may be null (the list measures previews as rows come into view). Times follow the
    // LC_TIME locale's short-date order.
    explicit LReportFilesModel(LReportTextMeasure* measure = nullptr);

    // The owner's vector; it must outlive the model and change only followed by Refresh or
    // AddFilesRow. The first entry's kind decides the count title and the no-items text.
    void SetResultsList(const ResultsList* list);
    void SetTimePattern(std::string pattern) { m_timePattern = std::move(pattern); }
    const std::string& GetTimePattern() const { return m_timePattern; }

    // Rebuilds the file list and the messages from the results list.
    void Refresh(bool alwaysShowFiles);
    // One row for the results object under the root; null only marks the root bold.
    void AddFilesRow(const LValidateResults* results, bool alwaysShowFiles);
    // Deletes the rows of both lists; no current results.
    void Clear();

    // Row 0 is the root row, rows 1.. the file rows.
    void SetSelected(std::size_t row, bool selected);
    // After the file list's selection changed; rowSelected: the notification reports its row as
    // selected. True when the messages list changed.
    bool OnFilesSelectionChanged(bool rowSelected);

    bool IsFilesListShown() const { return m_filesShown; }
    bool HasFileRows() const { return !m_rows.empty(); }
    bool HasSelectedFileRows() const;
    void GetSelectedResults(std::vector<const LValidateResults*>& out) const;
    const LValidateResults* GetCurrentResults() const { return m_output.GetCurrentResults(); }

    const std::u16string& GetRootText() const { return m_rootText; }
    bool IsRootBold() const { return m_rootBold; }
    bool IsRootSelected() const { return m_rootSelected; }
    const std::vector<LReportFileRow>& GetFileRows() const { return m_rows; }
    LResultsKind GetFirstKind() const;
    std::vector<LReportColumn> GetFileColumns() const { return ReportFileColumns(GetFirstKind()); }
    std::u16string_view GetNoItemsText() const { return ReportNoItemsText(GetFirstKind()); }

    LReportOutput& GetOutput() { return m_output; }
    const LReportOutput& GetOutput() const { return m_output; }

private:
    const ResultsList* m_list = nullptr;
    LReportOutput m_output;
    std::string m_timePattern;
    bool m_filesShown = false;
    std::u16string m_rootText;
    bool m_rootBold = false;
    bool m_rootSelected = false;
    std::vector<LReportFileRow> m_rows;
};
