/*
 * Computes what the report window's file list shows, without any window: status words per results
 * kind, a strftime pattern derived from the locale's short-date format, column titles, sample
 * texts and spare widths, and the sort comparison. LReportFilesModel only points at its owner's
 * results list. Refresh rebuilds the root text and one row per non-null results object, so
 * selection flags do not survive it. Selection changes then decide which single results object the
 * LReportOutput shows.
 */
#include "editor/core/LReportFiles.h"

#include <algorithm>
#include <ctime>

#include <langinfo.h>

#include "engine/batch/BatchXml.h"
#include "engine/results/LValidateResults.h"
#include "platform/Utf.h"

namespace {

using Outcome = LValidateResults::Outcome;

// The last separator of a path ('\' from old settings counts too).
std::size_t LastSeparator(std::u16string_view path) {
    // Returns npos when the path has neither separator; callers test for it.
    return path.find_last_of(u"/\\");
}

std::u16string DecimalText(std::int64_t value) {
    return qv::Utf8ToUtf16(std::to_string(value));
}

// Folds a difference or compare result to -1, 0 or 1.
int Sign(std::int64_t value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

std::u16string ReportStatusText(const LValidateResults& results) {
    const Outcome outcome = results.GetOutcome();
    switch (results.m_kind) {
    case LResultsKind::Validation:
    case LResultsKind::WellFormed:
    case LResultsKind::Schematron:
    case LResultsKind::JsonSyntax:
    case LResultsKind::JsonSchema:
        // Well-formedness checks get their own pair of words before the outcome is looked at.
        if (results.IsWellFormedCheck())
            return outcome == Outcome::Passed ? u"well-formed" : u"not well-formed";
        switch (outcome) {
        case Outcome::Passed:
            return u"valid";
        case Outcome::Failed:
        case Outcome::FailedWithoutReference:
            return u"not valid";
        case Outcome::NoReference:
        case Outcome::NotDone:
            break;
        }
        // The validator explains a missing reference in an information record: the outcome,
        // not the count of records, says what happened (errors still make it "other errors").
        if (outcome == Outcome::NoReference && results.GetErrorCount() == 0)
            return u"no schema/DTD";
        // A NotDone outcome, or NoReference with errors, reads "other errors" when there are any
        // records, and "unknown" when there are none.
        return results.GetCount() > 0 ? u"other errors" : u"unknown";
    case LResultsKind::SignatureVerification:
        // Signature and conversion kinds first ask whether the operation ran at all; after that,
        // any outcome but Passed is a failure.
        if (!results.m_done)
            return u"no verification";
        return outcome == Outcome::Passed ? u"valid" : u"invalid";
    case LResultsKind::Signing:
        return results.m_done ? u"signed" : u"not signed";
    case LResultsKind::Conversion:
    case LResultsKind::JsonToCsv:
        if (!results.m_done)
            return u"no conversion";
        return outcome == Outcome::Passed ? u"success" : u"failed";
    default:
        // Kinds not handled above give an empty word, so the row's status cell stays blank.
        return {};
    }
}

std::u16string_view ReportNoItemsText(LResultsKind kind) {
    switch (kind) {
    case LResultsKind::SignatureVerification:
        return u"No signature verification result available.";
    case LResultsKind::Signing:
        return u"No signature signing result available.";
    case LResultsKind::Conversion:
        return u"No JSON conversion result available.";
    case LResultsKind::JsonToCsv:
        return u"No JSON to CSV conversion result available.";
    default:
        return u"No validation result available.";
    }
}

// Two passes: the first expands %D and %F into their parts, the second records the order of the
// day, month and year conversions and the text between the first and second and between the second
// and third. Example: "%d.%m.%Y" gives order "dmy" and separator ".", so the result is "%d.%m.%Y
// %X".
std::string ReportTimePattern(std::string_view dateFormat) {
    // The C library's short forms of whole dates.
    std::string expanded;
    for (std::size_t i = 0; i < dateFormat.size(); ++i) {
        // The i + 1 test keeps a lone '%' at the end as plain text.
        if (dateFormat[i] == '%' && i + 1 < dateFormat.size() &&
            (dateFormat[i + 1] == 'D' || dateFormat[i + 1] == 'F')) {
            expanded += dateFormat[i + 1] == 'D' ? "%m/%d/%y" : "%Y-%m-%d";
            ++i;
        } else {
            expanded += dateFormat[i];
        }
    }
    // The fields in their order, and the text between the first two.
    std::string order;
    std::string separator;
    std::string secondSeparator;
    std::size_t fieldEnd = std::string::npos;
    for (std::size_t i = 0; i < expanded.size(); ++i) {
        // A "%%" pair is taken here as one conversion with no field, so its second '%' never
        // starts another.
        if (expanded[i] != '%' || i + 1 >= expanded.size())
            continue;
        std::size_t c = i + 1;
        // Flags, widths and the E and O modifiers.
        while (c < expanded.size() &&
               std::string_view("_-0^#EO123456789").find(expanded[c]) != std::string_view::npos)
            ++c;
        // Modifiers that run to the end of the text stop the scan.
        if (c >= expanded.size())
            break;
        char field = 0;
        switch (expanded[c]) {
        case 'd':
        case 'e':
            field = 'd';
            break;
        case 'm':
            field = 'm';
            break;
        case 'y':
        case 'Y':
        case 'C':
            field = 'y';
            break;
        default:
            break;
        }
        // Only the first of each field counts. A separator spans from the end of the previous
        // field to this conversion, including any non-field conversions between them.
        if (field && order.find(field) == std::string::npos) {
            if (order.size() == 1)
                separator = expanded.substr(fieldEnd, i - fieldEnd);
            else if (order.size() == 2)
                secondSeparator = expanded.substr(fieldEnd, i - fieldEnd);
            order += field;
            // Points just past the conversion letter, so the next separator starts there.
            fieldEnd = c + 1;
        }
        i = c;
    }
    auto code = [](char field) -> std::string { return field == 'd' ? "%d" : (field == 'm' ? "%m" : "%Y"); };
    // Two different separators in one of the accepted orders keep the format's own texts. Example:
    // "%d. %m %Y" gives "%d. %m %Y %X".
    if (order.size() == 3 && order != "ydm" && order != "myd" && order != "dym" &&
        secondSeparator != separator) {
        // Words in place of one separator (year, month and day signs): the format's own texts,
        // the one after the day included.
        return code(order[0]) + separator + code(order[1]) + secondSeparator + code(order[2]) +
               expanded.substr(fieldEnd) + " %X";
    }
    // At most 4 characters of the separator.
    const std::u16string wide = qv::Utf8ToUtf16(separator);
    // Counts UTF-16 units, not UTF-8 bytes, so a multibyte separator is not cut by byte length.
    separator = qv::Utf16ToUtf8(std::u16string_view(wide).substr(0, 4));
    // The separator is format text already (a '%' in it reads "%%").
    const std::string& literal = separator;
    // The year is always four digits: "%m/%d/%y" gives "%m/%d/%Y %X".
    if (order == "mdy")
        return "%m" + literal + "%d" + literal + "%Y %X";
    if (order == "dmy")
        return "%d" + literal + "%m" + literal + "%Y %X";
    if (order == "ymd")
        return "%Y" + literal + "%m" + literal + "%d %X";
    // Fewer than three distinct fields, or an irregular order with equal separators, gives an
    // empty pattern, and every time text then comes out empty.
    return {};
}

std::string ReportTimePatternFromLocale() {
    // Reads the LC_TIME category of the locale currently set; a null result is treated as an empty
    // format.
    const char* format = nl_langinfo(D_FMT);
    return ReportTimePattern(format ? format : "");
}

std::u16string FormatReportTime(std::int64_t time, const std::string& pattern) {
    if (pattern.empty())
        return {};
    const std::time_t seconds = static_cast<std::time_t>(time);
    std::tm local{};
    // A time that localtime_r cannot convert gives an empty text rather than a wrong one.
    if (!localtime_r(&seconds, &local))
        return {};
    char text[256];
    // strftime returns 0 when the text does not fit the 256 bytes, so an overlong result becomes
    // empty.
    const std::size_t length = std::strftime(text, sizeof text, pattern.c_str(), &local);
    return qv::Utf8ToUtf16(std::string_view(text, length));
}

// Operation kinds (verification, signing, conversions) count messages; the check kinds and unknown
// kinds count errors.
std::vector<LReportColumn> ReportFileColumns(LResultsKind firstKind) {
    bool messages = false;
    switch (firstKind) {
    case LResultsKind::SignatureVerification:
    case LResultsKind::Conversion:
    case LResultsKind::Signing:
    case LResultsKind::JsonToCsv:
        messages = true;
        break;
    default: // the checks, and a kind this build does not know
        break;
    }
    return {{u"Files", 400, 0},
            {u"Status", 100, 0},
            {messages ? u"Message count" : u"Error count", 80, 0},
            {u"Time", 120, 0}};
}

std::vector<std::u16string> ReportFileColumnSamples(int subItem, const std::string& timePattern) {
    switch (subItem) {
    case 1:
        // Every word ReportStatusText can return, so the column fits the widest one in the current
        // font.
        return {u"well-formed",  u"not well-formed", u"valid",   u"not valid",       u"no schema/DTD",
                u"other errors", u"unknown",         u"invalid", u"no verification", u"signed",
                u"not signed",   u"failed",          u"success", u"no conversion"};
    case 2:
        return {u"888888"};
    case 3: {
        std::vector<std::u16string> times;
        // One morning and one evening time on a fixed day, so both 12-hour forms get measured.
        for (const int hour : {10, 22}) {
            std::tm local{};
            local.tm_year = 2026 - 1900;
            local.tm_mon = 11;
            local.tm_mday = 28;
            local.tm_hour = hour;
            local.tm_min = 58;
            local.tm_sec = 58;
            // -1 lets mktime work out daylight saving itself; a failing mktime just drops that
            // sample.
            local.tm_isdst = -1;
            const std::time_t time = std::mktime(&local);
            if (time != static_cast<std::time_t>(-1))
                times.push_back(FormatReportTime(time, timePattern));
        }
        return times;
    }
    default:
        return {};
    }
}

namespace {

// Sums at most the first four columns, leaving out the spare one; any further widths are ignored.
int OtherColumnsWidth(const LReportListGeometry& list, std::size_t spare) {
    int width = 0;
    for (std::size_t i = 0; i < list.m_columnWidths.size() && i < 4; ++i)
        if (i != spare)
            width += list.m_columnWidths[i];
    return width;
}

} // namespace

int ReportMessagesSpareWidth(const LReportListGeometry& list) {
    // The scroll-bar allowance applies only when rows exceed what fits. Example: window 800, other
    // columns 300, scroll bar 16 with 50 rows over 20 fitting gives 800 - 300 - 24 = 476.
    const int allowance = list.m_rowCount > list.m_rowsThatFit ? list.m_scrollBarWidth + 8 : 2;
    return std::max(100, list.m_windowWidth - OtherColumnsWidth(list, 1) - allowance);
}

int ReportFilesSpareWidth(const LReportListGeometry& list) {
    // Unlike the messages list, equal counts already reserve the scroll bar, with 6 extra pixels
    // instead of 8.
    const int allowance = list.m_rowCount >= list.m_rowsThatFit ? list.m_scrollBarWidth + 6 : 2;
    return std::max(200, list.m_windowWidth - OtherColumnsWidth(list, 0) - allowance);
}

int CompareReportRows(const LReportSortRow& first, const LReportSortRow& second, int subItem) {
    // A sub-item outside the row's texts reads as empty.
    auto text = [](const LReportSortRow& row, int item) -> std::u16string_view {
        return item >= 0 && static_cast<std::size_t>(item) < row.m_texts.size()
                   ? std::u16string_view(row.m_texts[static_cast<std::size_t>(item)])
                   : std::u16string_view();
    };
    switch (subItem) {
    case 0:
    case 1: {
        const std::u16string_view a = text(first, subItem), b = text(second, subItem);
        if (a.empty() && b.empty()) {
            // When either row has a check box, check state decides; -1 for none sorts first.
            if (first.m_checkState >= 0 || second.m_checkState >= 0)
                return Sign(std::int64_t{first.m_checkState} - second.m_checkState);
            return Sign(std::int64_t{first.m_image} - second.m_image);
        }
        // Ordinal UTF-16 code-unit order, with no locale collation.
        return Sign(a.compare(b));
    }
    case 2:
        // Leading integers, so "10" sorts after "9" where text order would put it first.
        return Sign(std::int64_t{qv::batch::ParseLeadingInt(text(first, 2))} -
                    qv::batch::ParseLeadingInt(text(second, 2)));
    default:
        return 0;
    }
}

LReportFilesModel::LReportFilesModel(LReportTextMeasure* measure)
    : m_output(measure), m_timePattern(ReportTimePatternFromLocale()) {}

void LReportFilesModel::SetResultsList(const ResultsList* list) {
    m_list = list;
}

LResultsKind LReportFilesModel::GetFirstKind() const {
    // No list, an empty list or a null first entry all fall back to Validation.
    if (m_list && !m_list->empty() && m_list->front())
        return m_list->front()->m_kind;
    return LResultsKind::Validation;
}

// Keeps m_list and m_filesShown, so a later Refresh rebuilds from the same list.
void LReportFilesModel::Clear() {
    m_rows.clear();
    m_rootText.clear();
    m_rootBold = false;
    m_rootSelected = false;
    m_output.Clear();
}

void LReportFilesModel::Refresh(bool alwaysShowFiles) {
    m_rows.clear();
    m_rootText.clear();
    m_rootBold = false;
    m_rootSelected = false;
    const std::size_t count = m_list ? m_list->size() : 0;
    // A single result, unless forced, hides the file list and the root text stays empty.
    m_filesShown = alwaysShowFiles || count >= 2;
    if (m_filesShown) {
        // Kept when the list is empty or its first entry is null.
        m_rootText = u"Files processed";
        if (count > 0 && m_list->front()) {
            if (alwaysShowFiles) {
                m_rootText = u"Files";
            } else {
                const std::u16string& path = m_list->front()->m_path;
                const std::size_t separator = LastSeparator(path);
                // The first file's directory names the root; a path without a separator leaves it
                // empty.
                m_rootText = separator == std::u16string::npos ? std::u16string() : path.substr(0, separator);
            }
        }
        // Null entries get no row and do not turn the root bold.
        for (std::size_t i = 0; i < count; ++i)
            if ((*m_list)[i])
                AddFilesRow((*m_list)[i], alwaysShowFiles);
    }
    m_output.Clear();
    // With several results the messages list stays empty until a selection picks one.
    if (count == 1)
        m_output.AddResult((*m_list)[0]);
}

void LReportFilesModel::AddFilesRow(const LValidateResults* results, bool alwaysShowFiles) {
    // Set before the null test, so a null call still marks the root bold.
    m_rootBold = true;
    if (!results)
        return;
    LReportFileRow row;
    row.m_results = results;
    row.m_name = results->m_path;
    const std::size_t separator = LastSeparator(results->m_path);
    // Cut to the file name only when not forced and the separator is past position 0, so "/name"
    // keeps its full path.
    if (!alwaysShowFiles && separator != std::u16string::npos && separator > 0)
        row.m_name = results->m_path.substr(separator + 1);
    row.m_status = ReportStatusText(*results);
    row.m_count = DecimalText(results->GetCount());
    row.m_time = FormatReportTime(results->m_time, m_timePattern);
    m_rows.push_back(std::move(row));
}

// Index 0 is the root and n is m_rows[n - 1]; out-of-range rows are ignored.
void LReportFilesModel::SetSelected(std::size_t row, bool selected) {
    if (row == 0)
        m_rootSelected = selected;
    else if (row - 1 < m_rows.size())
        m_rows[row - 1].m_selected = selected;
}

bool LReportFilesModel::OnFilesSelectionChanged(bool rowSelected) {
    std::size_t selected = m_rootSelected ? 1 : 0;
    const LValidateResults* only = nullptr;
    for (const LReportFileRow& row : m_rows) {
        if (row.m_selected) {
            ++selected;
            only = row.m_results;
        }
    }
    // Exactly one selection shows that row's results, or nothing when it is the root or a row
    // without results.
    if (selected == 1) {
        // The root row carries no results object.
        if (m_rootSelected)
            only = nullptr;
        m_output.Clear();
        if (only)
            m_output.AddResult(only);
        return true;
    }
    // Several selected, reached by a selecting notification, clears the messages. Otherwise, with
    // none selected or after a deselection, nothing changes and false is returned.
    if (selected > 1 && rowSelected) {
        m_output.Clear();
        return true;
    }
    return false;
}

bool LReportFilesModel::HasSelectedFileRows() const {
    // Needs results as well, so a selection that is only the root row does not count.
    return std::any_of(m_rows.begin(), m_rows.end(),
                       [](const LReportFileRow& row) { return row.m_selected && row.m_results; });
}

void LReportFilesModel::GetSelectedResults(std::vector<const LValidateResults*>& out) const {
    // Appends to out without clearing it. While the file list is shown the selected rows give the
    // answer; otherwise the results the messages list shows do.
    if (m_filesShown) {
        for (const LReportFileRow& row : m_rows)
            if (row.m_selected && row.m_results)
                out.push_back(row.m_results);
        return;
    }
    if (const LValidateResults* current = m_output.GetCurrentResults())
        out.push_back(current);
}
