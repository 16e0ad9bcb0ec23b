/*
 * Checks how LReportOutput turns one LValidateResults into display rows. Each report gets a
 * headline row picked by the result kind and its done, valid and well-formed flags, then an
 * optional validator-output row, then one row per record with a severity image. A table of cases
 * fills a fresh results object through a callback, adds it to an output and compares every field
 * of every row. The other tests cover null input, Clear and ReportError, preview texts built from
 * descriptions, XPaths and stored line bytes, and preview heights taken from a text measure passed
 * to the output's constructor.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/core/LReportRows.h"
#include "engine/results/LValidateResults.h"

namespace {

// Builds one record with the given severity, place and description; only the preview tests set a
// description other than the default.
std::unique_ptr<LValidateResult> Message(std::int32_t type, std::uint32_t line, std::uint32_t column,
                                         std::u16string text = u"text") {
    auto result = std::make_unique<LValidateResult>();
    result->m_type = type;
    result->m_line = line;
    result->m_column = column;
    result->m_description = std::move(text);
    return result;
}

// The rows show line and column as strings, and a 0 shows as an empty string, as in the first
// error case. Across the cases, itemData is -1 for a headline, -2 for the validator-output row and
// the record's index, from 0, for a message row.
struct ExpectedRow {
    std::int32_t image;
    std::u16string text;
    std::u16string line;
    std::u16string column;
    std::intptr_t itemData;
};

// fill sets only the flags a case is about, on an otherwise default object whose m_path the loop
// has already set.
struct RowsCase {
    const char* name;
    std::function<void(LValidateResults&)> fill;
    std::vector<ExpectedRow> rows;
};

} // namespace

// Every case has a fresh output and a fresh results object, so no rows carry over from one case to
// the next.
TEST(ReportRows, RowsOfEachOutcome) {
    const RowsCase cases[] = {
        {"valid with two warnings",
         [](LValidateResults& r) {
             // The chained assignment sets all three flags to true.
             r.m_done = r.m_valid = r.m_hasSchemaReference = true;
             r.AddResult(Message(kResultWarning, 3, 5));
             r.AddResult(Message(kResultWarning, 12, 1));
         },
         {{3, u"The file is valid.", u"", u"", -1},
          {2, u"Warning", u"3", u"5", 0},
          {2, u"Warning", u"12", u"1", 1}}},
        {"not valid: no headline, errors and messages with their severity",
         [](LValidateResults& r) {
             // m_valid stays false and there are records, so no headline row appears. The cases
             // map error to image 1, warning to 2, message to 4 and an undefined severity to image
             // 0 with empty text.
             r.m_done = r.m_hasSchemaReference = true;
             r.AddResult(Message(kResultError, 0, 0));
             r.AddResult(Message(kResultMessage, 4, 0));
             r.AddResult(Message(kResultUndefined, 0, 9));
         },
         {{1, u"Error", u"", u"", 0}, {4, u"Message", u"4", u"", 1}, {0, u"", u"", u"9", 2}}},
        {"Schematron errors are assertions",
         [](LValidateResults& r) {
             // With the Schematron kind an error record reads "Assertion" instead of "Error".
             r.m_kind = LResultsKind::Schematron;
             r.m_done = true;
             r.AddResult(Message(kResultError, 2, 3));
         },
         {{1, u"Assertion", u"2", u"3", 0}}},
        {"not done with a general message",
         [](LValidateResults& r) { r.m_generalMessage = u"No such file"; },
         {{1, u"An error occurred:", u"", u"", -1}}},
        {"not done without a general message",
         [](LValidateResults& r) { r.m_hasSchemaReference = true; },
         {{1, u"An unspecified error occurred!", u"", u"", -1}}},
        {"done and not valid without messages",
         [](LValidateResults& r) { r.m_done = r.m_hasSchemaReference = true; },
         {{1, u"The file is not valid.", u"", u"", -1}}},
        {"well-formed",
         [](LValidateResults& r) {
             // The well-formed kind looks at m_wellFormed instead of m_valid for its headline.
             r.m_kind = LResultsKind::WellFormed;
             r.m_done = r.m_wellFormed = true;
         },
         {{3, u"The file is well-formed.", u"", u"", -1}}},
        {"not well-formed without messages",
         [](LValidateResults& r) {
             r.m_kind = LResultsKind::WellFormed;
             r.m_done = true;
         },
         {{1, u"The file is NOT well-formed.", u"", u"", -1}}},
        {"signing done",
         [](LValidateResults& r) {
             // For signing, m_done alone picks the success headline with image 3.
             r.m_kind = LResultsKind::Signing;
             r.m_done = true;
         },
         {{3, u"The document has been signed.", u"", u"", -1}}},
        {"signing not done, no general message",
         [](LValidateResults& r) { r.m_kind = LResultsKind::Signing; },
         {{0, u"", u"", u"", -1}}},
        {"signing not done with a general message shows the path and the message",
         [](LValidateResults& r) {
             // The signing failure text is the path, a colon and a space, then the message, which
             // is why the loop sets m_path before calling fill.
             r.m_kind = LResultsKind::Signing;
             r.m_generalMessage = u"no key";
         },
         {{0, u"/d/a.xml: no key", u"", u"", -1}}},
        {"verified signature with a message",
         [](LValidateResults& r) {
             // The verified headline still comes first when records follow it. The record's zero
             // line and column give empty cells.
             r.m_kind = LResultsKind::SignatureVerification;
             r.m_done = r.m_valid = true;
             r.AddResult(Message(kResultMessage, 0, 0));
         },
         {{3, u"The digital signature of the file is valid.", u"", u"", -1}, {4, u"Message", u"", u"", 0}}},
        {"a conversion with errors is no success",
         [](LValidateResults& r) {
             // An error record keeps a conversion from getting the success headline, so only the
             // error row remains.
             r.m_kind = LResultsKind::Conversion;
             r.m_done = true;
             r.AddResult(Message(kResultError, 1, 2));
         },
         {{1, u"Error", u"1", u"2", 0}}},
        {"a conversion with a warning only is a success",
         [](LValidateResults& r) {
             // Warnings alone still count as success, so the headline sits above the warning row.
             r.m_kind = LResultsKind::Conversion;
             r.m_done = true;
             r.AddResult(Message(kResultWarning, 1, 2));
         },
         {{3, u"Successful conversion.", u"", u"", -1}, {2, u"Warning", u"1", u"2", 0}}},
        {"validator output below the headline",
         [](LValidateResults& r) {
             r.m_done = r.m_valid = r.m_hasSchemaReference = true;
             // A non-empty m_secondMessage adds the "Validator output" row with item data -2,
             // straight after the headline.
             r.m_secondMessage = u"tool said hello";
         },
         {{3, u"The file is valid.", u"", u"", -1}, {4, u"Validator output", u"", u"", -2}}},
        {"validator output between the success headline and the messages",
         [](LValidateResults& r) {
             r.m_done = r.m_valid = r.m_hasSchemaReference = true;
             r.m_secondMessage = u"tool said hello";
             // The warning keeps item data 0, so record indices count neither the headline row nor
             // the validator row.
             r.AddResult(Message(kResultWarning, 7, 8));
         },
         {{3, u"The file is valid.", u"", u"", -1},
          {4, u"Validator output", u"", u"", -2},
          {2, u"Warning", u"7", u"8", 0}}},
    };
    for (const RowsCase& c : cases) {
        SCOPED_TRACE(c.name);
        LValidateResults results;
        // This is set before fill, so the signing case can show it in its text.
        results.m_path = u"/d/a.xml";
        c.fill(results);
        LReportOutput output;
        // AddResult returns true for a non-null object, and GetCurrentResults then returns that
        // same address.
        ASSERT_TRUE(output.AddResult(&results));
        EXPECT_EQ(output.GetCurrentResults(), &results);
        const auto& rows = output.GetRows();
        ASSERT_EQ(rows.size(), c.rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rows[i].m_image, c.rows[i].image);
            EXPECT_EQ(rows[i].m_text, c.rows[i].text);
            EXPECT_EQ(rows[i].m_line, c.rows[i].line);
            EXPECT_EQ(rows[i].m_column, c.rows[i].column);
            EXPECT_EQ(rows[i].m_itemData, c.rows[i].itemData);
            // Every row in these cases is bold.
            EXPECT_TRUE(rows[i].m_bold);
        }
    }
}

// Adding null returns false and adds no rows. Clear hands back the current results and leaves no
// rows and no current results.
TEST(ReportRows, NullClearAndErrorRows) {
    LValidateResults results;
    LReportOutput output;
    EXPECT_FALSE(output.AddResult(nullptr));
    EXPECT_TRUE(output.GetRows().empty());
    ASSERT_TRUE(output.AddResult(&results));
    EXPECT_EQ(output.Clear(), &results);
    EXPECT_TRUE(output.GetRows().empty());
    EXPECT_EQ(output.GetCurrentResults(), nullptr);
    // A unit's failure goes on top with the error image.
    output.AddInfoRow(u"first", kReportImageSuccess, 10);
    // ReportError returns true and puts its row at index 0, above the info row that was added
    // first.
    EXPECT_TRUE(output.ReportError(u"The unit failed"));
    ASSERT_EQ(output.GetRows().size(), 2u);
    EXPECT_EQ(output.GetRows()[0].m_text, u"The unit failed");
    EXPECT_EQ(output.GetRows()[0].m_image, kReportImageError);
}

TEST(ReportRows, PreviewsShowSummaryOutputMessageAndLineText) {
    LValidateResults results;
    results.m_path = u"/d/a.xml";
    results.m_generalMessage = u"cannot open";
    LReportOutput output;
    output.AddResult(&results);
    ASSERT_EQ(output.GetRows().size(), 1u);
    // For a general-message row, both the preview's first text and the measure text are "path:
    // message".
    EXPECT_EQ(output.GetPreview(output.GetRows()[0]).m_first, u"/d/a.xml: cannot open");
    EXPECT_EQ(output.GetRows()[0].m_measureText, u"/d/a.xml: cannot open");

    LValidateResults checked;
    checked.m_path = u"/d/b.xml";
    checked.m_done = checked.m_hasSchemaReference = true;
    // The second message becomes the first row, and that row's preview shows the tool output
    // itself.
    checked.m_secondMessage = u"out";
    auto message = Message(kResultError, 2, 4, u"bad element");
    // The preview appends the XPath to the description after a line break and "XPath: ".
    message->m_xpath = u"/r/b";
    checked.AddResult(std::move(message));
    checked.AddResult(Message(kResultError, 3, 1, u"no line text"));
    // Line 2 (index 1) of the file, as the line reader stores it: raw bytes and 5 zero bytes.
    const std::string line = "\t<b>\xC3\xA9</b>\r\n";
    std::vector<std::uint8_t> bytes(line.begin(), line.end());
    // Five zero bytes are appended after the line's bytes.
    bytes.resize(bytes.size() + 5, 0);
    checked.m_lineSnippets[1] = bytes;
    output.Clear();
    output.AddResult(&checked);
    const auto& rows = output.GetRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(output.GetPreview(rows[0]).m_first, u"out");
    const LReportPreviewTexts withLine = output.GetPreview(rows[1]);
    EXPECT_EQ(withLine.m_first, u"bad element\nXPath: /r/b");
    // The second preview text is the decoded line without its leading tab, its CRLF and the zero
    // padding.
    EXPECT_EQ(withLine.m_second, u"<b>\u00e9</b>");
    // The measure text joins the first text and the line with a line break but keeps the leading
    // tab.
    EXPECT_EQ(rows[1].m_measureText, u"bad element\nXPath: /r/b\n\t<b>\u00e9</b>");
    EXPECT_EQ(output.GetPreview(rows[2]).m_second, u"");
    EXPECT_EQ(rows[2].m_measureText, u"no line text");
}

namespace {

// Records every width it is asked to measure at. It returns the text's length as its height, or -1
// for "unmeasurable", and reports a list width of 500.
class FakeMeasure : public LReportTextMeasure {
public:
    int MeasureTextHeight(std::u16string_view text, int width) override {
        widths.push_back(width);
        if (text == u"unmeasurable")
            return -1;
        return static_cast<int>(text.size());
    }
    int ClientWidth() override { return 500; }
    std::vector<int> widths;
};

} // namespace

// In these cases a height of -1 gives 40 for every kind. A headline adds 4 but is at least 40 (35
// gives 40, 37 gives 41), validator output adds 4 (10 gives 14) and a message adds 6 (10 gives
// 16).
TEST(ReportRows, PreviewHeightsFollowTheMeasuredText) {
    struct Case {
        LReportPreviewKind kind;
        int measured;
        int height;
    };
    const Case cases[] = {
        {LReportPreviewKind::Headline, -1, 40},        {LReportPreviewKind::Headline, 35, 40},
        {LReportPreviewKind::Headline, 36, 40},        {LReportPreviewKind::Headline, 37, 41},
        {LReportPreviewKind::ValidatorOutput, -1, 40}, {LReportPreviewKind::ValidatorOutput, 10, 14},
        {LReportPreviewKind::Message, -1, 40},         {LReportPreviewKind::Message, 10, 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportPreviewHeight(c.kind, c.measured), c.height) << c.measured;

    // Message rows are measured 40 pixels narrower than the list; without a measure every row
    // waits to be measured by the list.
    LValidateResults results;
    results.m_done = results.m_hasSchemaReference = true;
    results.AddResult(Message(kResultError, 1, 1, std::u16string(50, u'x')));
    results.AddResult(Message(kResultError, 1, 1, u"unmeasurable"));
    FakeMeasure measure;
    LReportOutput measured(&measure);
    measured.AddResult(&results);
    ASSERT_EQ(measured.GetRows().size(), 2u);
    // The 50-character description measures 50, plus 6, which gives 56.
    EXPECT_EQ(measured.GetRows()[0].m_previewHeight, 56);
    EXPECT_EQ(measured.GetRows()[1].m_previewHeight, 40);
    // 500 minus 40 gives 460 for each of the two message rows.
    EXPECT_EQ(measure.widths, (std::vector<int>{460, 460}));
    LReportOutput lazy;
    lazy.AddResult(&results);
    // An output built without a measure leaves the height at kReportPreviewUnmeasured.
    EXPECT_EQ(lazy.GetRows()[0].m_previewHeight, kReportPreviewUnmeasured);
}
