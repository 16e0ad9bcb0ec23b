/*
 * Turns validation results into list rows without a window. AddResult records the results as
 * current and puts a validator output row and, for results with messages, a success headline at
 * the top. It then appends one row per message with its severity word, image, line, column and
 * optional snippet. Results with no messages get a single headline instead. With a text measure,
 * each preview height is measured at once from m_measureText; otherwise it mostly stays unmeasured
 * for the list. GetPreview reads texts back from the current results, so those must outlive the
 * rows.
 */
#include "editor/core/LReportRows.h"

#include <string>

#include "engine/results/LValidateResults.h"
#include "platform/Utf.h"

namespace {

using Outcome = LValidateResults::Outcome;

// Zero means no line or column is known, so the cell stays empty: 0 gives an empty text, 12 gives
// "12".
std::u16string NumberOrEmpty(std::uint32_t value) {
    return value == 0 ? std::u16string() : qv::Utf8ToUtf16(std::to_string(value));
}

bool IsTabOrNewline(char16_t c) {
    return c == u'\t' || c == u'\n' || c == u'\r';
}

// Only tabs, CR and LF are stripped, so spaces at either end of a snippet line stay.
std::u16string TrimTabsAndNewlines(std::u16string_view text) {
    while (!text.empty() && IsTabOrNewline(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsTabOrNewline(text.back()))
        text.remove_suffix(1);
    return std::u16string(text);
}

// The words above the messages of a check that passed; empty when none apply.
std::u16string_view SuccessHeadline(const LValidateResults& results) {
    // Only passed results get a headline above their messages.
    if (results.GetOutcome() != Outcome::Passed)
        return {};
    if (results.IsCheck())
        return results.IsWellFormedCheck() ? u"The file is well-formed." : u"The file is valid.";
    // Among results that are not checks, only signature verification, signing and conversion get
    // words.
    switch (results.m_kind) {
    case LResultsKind::SignatureVerification:
        return u"The digital signature of the file is valid.";
    case LResultsKind::Signing:
        return u"The document has been signed.";
    case LResultsKind::Conversion:
        return u"Successful conversion.";
    default:
        return {};
    }
}

} // namespace

int ReportPreviewHeight(LReportPreviewKind kind, int measuredHeight) {
    // A height that could not be measured falls back to 40 for every kind.
    if (measuredHeight < 0)
        return 40;
    switch (kind) {
    case LReportPreviewKind::Headline:
        // Headlines have a floor: measured 20 gives 40, measured 50 gives 54. The other kinds only
        // add padding of 4 or 6.
        return measuredHeight < 36 ? 40 : measuredHeight + 4;
    case LReportPreviewKind::ValidatorOutput:
        return measuredHeight + 4;
    case LReportPreviewKind::Message:
        return measuredHeight + 6;
    }
    // Reached only for a value outside the enum.
    return 40;
}

std::vector<LReportColumn> LReportOutput::Columns() {
    // Each entry is title, width, minimum width. Line and char may shrink to 20, while severity
    // keeps 80.
    return {{u"Icon (persistent)", 24, 24}, {u"Severity", 80, 80}, {u"Line", 80, 20}, {u"Char", 80, 20}};
}

std::vector<std::u16string> LReportOutput::ColumnSamples(int subItem) {
    if (subItem == 2 || subItem == 3)
        return {u"8888888"};
    return {};
}

std::u16string LReportOutput::SeverityText(std::int32_t type, bool rulesEngine) {
    switch (type) {
    case kResultWarning:
        return u"Warning";
    case kResultError:
        // Errors from the rules engine are called assertions. Unknown types get an empty word.
        return rulesEngine ? u"Assertion" : u"Error";
    case kResultMessage:
        return u"Message";
    default:
        return {};
    }
}

std::int32_t LReportOutput::SeverityImage(std::int32_t type) {
    switch (type) {
    case kResultWarning:
        return kReportImageWarning;
    case kResultError:
        return kReportImageError;
    case kResultMessage:
        return kReportImageMessage;
    default:
        // Unknown types show the neutral image rather than none.
        return kReportImageNeutral;
    }
}

int LReportOutput::Measure(std::u16string_view text, int width) {
    // Without a measure, the result is the unmeasured marker, which ReportPreviewHeight turns into
    // its 40 fallback.
    return m_measure ? m_measure->MeasureTextHeight(text, width) : kReportPreviewUnmeasured;
}

const LValidateResults* LReportOutput::Clear() {
    // The results are only forgotten, never deleted. The caller gets them back to release or
    // reuse.
    const LValidateResults* forgotten = m_current;
    m_current = nullptr;
    m_rows.clear();
    return forgotten;
}

bool LReportOutput::ReportError(const std::u16string& text) {
    // -1 lets AddInfoRow measure the text itself when a measure is set.
    AddInfoRow(text, kReportImageError, -1);
    return true;
}

void LReportOutput::AddInfoRow(std::u16string_view text, std::int32_t image, int measuredHeight) {
    LReportRow row;
    row.m_image = image;
    row.m_text = text;
    row.m_itemData = kReportItemHeadline;
    row.m_previewKind = LReportPreviewKind::Headline;
    row.m_measureText = text;
    if (measuredHeight < 0 && m_measure)
        measuredHeight = Measure(text, 0);
    // With no measure and no height given, the row stays unmeasured instead of taking the 40
    // fallback. A measure that fails still yields 40.
    row.m_previewHeight = m_measure || measuredHeight >= 0
                              ? ReportPreviewHeight(LReportPreviewKind::Headline, measuredHeight)
                              : kReportPreviewUnmeasured;
    // Headlines go to the front, so a later headline sits above an earlier one and above any
    // message rows already added.
    m_rows.insert(m_rows.begin(), std::move(row));
}

void LReportOutput::AddResultRow(const LValidateResult& result, std::int32_t index,
                                 std::u16string_view snippet) {
    LReportRow row;
    std::u16string text = result.GetText();
    // The snippet goes on a second line so the measured height covers both texts the preview
    // draws. Trailing tabs and breaks are dropped so they add no empty line.
    if (!snippet.empty()) {
        text += u"\n";
        text += snippet;
        while (!text.empty() && IsTabOrNewline(text.back()))
            text.pop_back();
    }
    row.m_previewKind = LReportPreviewKind::Message;
    if (m_measure) {
        // Message rows are measured 40 narrower than the list's client area. Without a measure,
        // their preview stays unmeasured.
        const int width = m_measure->ClientWidth() - 40;
        row.m_previewHeight = ReportPreviewHeight(LReportPreviewKind::Message, Measure(text, width));
    }
    row.m_measureText = std::move(text);
    row.m_image = SeverityImage(result.m_type);
    row.m_itemData = index;
    row.m_resultIndex = index;
    // Only rows of the results named by SetNoTargetFrom, from its index on, lose their link.
    // m_resultIndex still keeps the index, so the preview finds the text.
    if (m_current && m_current == m_noTargetResults && m_noTargetFrom >= 0 && index >= m_noTargetFrom)
        row.m_itemData = kReportItemNoTarget;
    // With no current results, the rules-engine wording is off.
    row.m_text = SeverityText(result.m_type, m_current && m_current->IsRulesCheck());
    row.m_line = NumberOrEmpty(result.m_line);
    row.m_column = NumberOrEmpty(result.m_column);
    m_rows.push_back(std::move(row));
}

bool LReportOutput::AddResult(const LValidateResults* results) {
    // Current is set before the null check, so a null argument also clears the current results.
    m_current = results;
    if (!results)
        return false;

    // This row is inserted at the front before the success headline, which then pushes it to
    // second place.
    if (!results->m_secondMessage.empty()) {
        LReportRow row;
        row.m_image = kReportImageMessage;
        row.m_text = u"Validator output";
        row.m_itemData = kReportItemValidatorOutput;
        row.m_previewKind = LReportPreviewKind::ValidatorOutput;
        row.m_measureText = results->m_secondMessage;
        if (m_measure)
            row.m_previewHeight = ReportPreviewHeight(LReportPreviewKind::ValidatorOutput,
                                                      Measure(results->m_secondMessage, 0));
        m_rows.insert(m_rows.begin(), std::move(row));
    }

    const std::uint32_t count = results->GetCount();
    if (count > 0) {
        if (const std::u16string_view headline = SuccessHeadline(*results); !headline.empty())
            AddInfoRow(headline, kReportImageSuccess, -1);
        // Null messages are skipped, so fewer rows than reserved may be added.
        m_rows.reserve(m_rows.size() + count);
        const bool snippets = !results->m_lineSnippets.empty();
        for (std::uint32_t i = 0; i < count; ++i) {
            const LValidateResultRef message = results->GetResult(i);
            if (!message)
                continue;
            const std::u16string snippet =
                snippets ? LineSnippetText(*results, message->m_line, false) : std::u16string();
            // The loop index is kept even after skipped messages, so it always names the message
            // in the results.
            AddResultRow(*message, static_cast<std::int32_t>(i), snippet);
        }
        return true;
    }

    // No messages: one headline says how it ended.
    std::u16string built;
    if (!results->m_generalMessage.empty())
        built = results->m_path + u": " + results->m_generalMessage;
    // The height comes from the built path-and-message text, such as "a.xml: bad root", not from
    // the words the row shows.
    const int height = built.empty() ? -1 : Measure(built, 0);
    std::u16string_view text = built;
    std::int32_t image = kReportImageNeutral;
    const Outcome outcome = results->GetOutcome();
    // A check replaces the text with words for its outcome. For NoReference and NotDone, "An error
    // occurred:" is chosen only when a general message exists to follow it.
    if (results->IsCheck()) {
        switch (outcome) {
        case Outcome::Passed:
            text = results->IsWellFormedCheck() ? u"The file is well-formed." : u"The file is valid.";
            image = kReportImageSuccess;
            break;
        case Outcome::Failed:
        case Outcome::FailedWithoutReference:
            text = results->IsWellFormedCheck() ? u"The file is NOT well-formed." : u"The file is not valid.";
            image = kReportImageError;
            break;
        case Outcome::NoReference:
        case Outcome::NotDone:
            text =
                results->m_generalMessage.empty() ? u"An unspecified error occurred!" : u"An error occurred:";
            image = kReportImageError;
            break;
        }
    } else if (results->m_kind == LResultsKind::Signing && results->m_done) {
        text = u"The document has been signed.";
        image = kReportImageSuccess;
    }
    const std::u16string rowText(text);
    AddInfoRow(rowText, image, height);
    // The preview shows the summary; the built text, when there is one, sets its height.
    if (!built.empty())
        m_rows.front().m_measureText = built;
    return true;
}

std::u16string LReportOutput::LineSnippetText(const LValidateResults& results, std::uint32_t line,
                                              bool trim) {
    if (line == 0)
        return {};
    const auto found = results.m_lineSnippets.find(static_cast<std::int32_t>(line - 1));
    if (found == results.m_lineSnippets.end())
        return {};
    const std::vector<std::uint8_t>& bytes = found->second;
    std::size_t length = 0;
    // The text stops at the first NUL byte, or at the end of the bytes when there is none.
    while (length < bytes.size() && bytes[length] != 0)
        ++length;
    std::u16string text =
        qv::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), length));
    return trim ? TrimTabsAndNewlines(text) : text;
}

LReportPreviewTexts LReportOutput::GetPreview(const LReportRow& row) const {
    LReportPreviewTexts preview;
    // Without current results every preview is empty, so rows left from earlier results after
    // Clear show nothing.
    if (!m_current)
        return preview;
    // Rows are told apart by item data, so a no-target row falls through to its m_resultIndex and
    // still shows its message.
    if (row.m_itemData == kReportItemHeadline) {
        // The headline's preview is the results' summary, not the row's own text.
        m_current->GetSummaryText(preview.m_first);
    } else if (row.m_itemData == kReportItemValidatorOutput) {
        preview.m_first = m_current->m_secondMessage;
    } else if (row.m_resultIndex >= 0) {
        if (const LValidateResultRef message =
                m_current->GetResult(static_cast<std::uint32_t>(row.m_resultIndex))) {
            preview.m_first = message->GetText();
            // The preview snippet is trimmed at both ends, unlike the untrimmed snippet measured
            // in AddResultRow.
            preview.m_second = LineSnippetText(*m_current, message->m_line);
        }
    }
    return preview;
}
