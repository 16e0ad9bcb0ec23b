// The messages list of a report window as rows, without a window: a headline that says in words
// how a check, signature or conversion ended, the validator's own output, and one row per
// message with its severity, line and column. The list control shows the rows as they stand and
// asks for the preview texts drawn under each row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/validation/LValidatorOutputBase.h"

class LValidateResult;
class LValidateResults;

// Indexes into the report lists' six images.
enum LReportImage : std::int32_t {
    kReportImageNeutral = 0,
    kReportImageError = 1,
    kReportImageWarning = 2,
    kReportImageSuccess = 3,
    kReportImageMessage = 4,
    kReportImageSpare = 5,
};

// Item data of rows that are no message: a row's item data is otherwise its message index.
constexpr std::intptr_t kReportItemHeadline = -1;
constexpr std::intptr_t kReportItemValidatorOutput = -2;
// A row that leads nowhere in the document (the pane's "Stopped displaying..." line).
constexpr std::intptr_t kReportItemNoTarget = -3;

// How a row's preview height follows from its text's measured height.
enum class LReportPreviewKind { Headline, ValidatorOutput, Message };

// Measures texts as the list draws them: its font, word-wrapped, tabs expanded, no prefix
// characters. -1 when no drawing context can be had.
class LReportTextMeasure {
public:
    virtual ~LReportTextMeasure() = default;
    // width <= 0: the list's default preview width.
    virtual int MeasureTextHeight(std::u16string_view text, int width) = 0;
    // The messages list's client width, for the message rows' measuring rectangle.
    virtual int ClientWidth() = 0;
};

// A preview height not measured yet: the list measures the row when it comes into view.
constexpr int kReportPreviewUnmeasured = -1;
// The preview height for a measured text height (negative: could not be measured).
int ReportPreviewHeight(LReportPreviewKind kind, int measuredHeight);

struct LReportRow {
    std::int32_t m_image = kReportImageNeutral;
    std::u16string m_text;   // column 1: severity word or headline
    std::u16string m_line;   // column 2, empty for line 0
    std::u16string m_column; // column 3, empty for column 0
    std::intptr_t m_itemData = kReportItemHeadline;
    // The message whose text the preview shows; -1 for the headline and validator output rows.
    std::int32_t m_resultIndex = -1;
    bool m_bold = true;
    LReportPreviewKind m_previewKind = LReportPreviewKind::Headline;
    int m_previewHeight = kReportPreviewUnmeasured;
    // The text measured for the preview height (the row's preview may draw it differently).
    std::u16string m_measureText;
};

struct LReportColumn {
    std::u16string m_title;
    int m_width = 0;
    int m_minWidth = 0;
};

// What a row's preview draws: the first text in the preview colour, then (for a message with a
// line snippet) the line's text below it.
struct LReportPreviewTexts {
    std::u16string m_first;
    std::u16string m_second;
};

class LReportOutput : public LValidatorOutputBase {
public:
    // Column 0 shows the row's image; its header shows image 0 instead of a title.
    static std::vector<LReportColumn> Columns();
    // Texts as wide as the widest that a fixed column shows (2 line, 3 column: seven digits),
    // to size the column to the font; empty for the other columns.
    static std::vector<std::u16string> ColumnSamples(int subItem);
    // The headline words of the severity column for a message type and whether the results come
    // from the rule engine.
    static std::u16string SeverityText(std::int32_t type, bool rulesEngine);
    static std::int32_t SeverityImage(std::int32_t type);

    // measure may be null: the previews are then measured by the list as rows come into view.
    explicit LReportOutput(LReportTextMeasure* measure = nullptr) : m_measure(measure) {}

    // Writes the results' rows after the rows already there (a Clear comes first); the results
    // must outlive the rows. False for null.
    bool AddResult(const LValidateResults* results);
    bool AddResult(const LValidateResults& results) override { return AddResult(&results); }
    // A headline with the error image.
    bool ReportError(const std::u16string& text) override;
    bool BeginUnit(const LBatchUnit&) override { return false; }

    // Deletes every row and forgets the current results, which it returns (never deletes them).
    const LValidateResults* Clear();
    // A headline at the top; measuredHeight < 0: measured here (when a measure is set).
    void AddInfoRow(std::u16string_view text, std::int32_t image, int measuredHeight);
    // One message's row at the end; snippet is the text of the message's line, when known.
    void AddResultRow(const LValidateResult& result, std::int32_t index, std::u16string_view snippet);

    // When results are written, their rows from message index on lead nowhere (index -1: all
    // lead to their message). Other results objects are not affected.
    void SetNoTargetFrom(const LValidateResults* results, std::int32_t index) {
        m_noTargetResults = results;
        m_noTargetFrom = index;
    }

    const std::vector<LReportRow>& GetRows() const { return m_rows; }
    const LValidateResults* GetCurrentResults() const { return m_current; }
    // The preview of a row of this output.
    LReportPreviewTexts GetPreview(const LReportRow& row) const;
    // The text of the line a message stands on, from the results' line snippets (trimmed of tabs
    // and line breaks at both ends); empty when the results hold none for it.
    static std::u16string LineSnippetText(const LValidateResults& results, std::uint32_t line,
                                          bool trim = true);

private:
    int Measure(std::u16string_view text, int width);

    LReportTextMeasure* m_measure;
    const LValidateResults* m_current = nullptr;
    std::vector<LReportRow> m_rows;
    const LValidateResults* m_noTargetResults = nullptr;
    std::int32_t m_noTargetFrom = -1;
};
