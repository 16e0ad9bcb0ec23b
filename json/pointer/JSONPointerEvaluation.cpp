/*
 * Turns the outcome of LocateJSONPointer into the XPath pane's rows: one Error row or one Info
 * row, with the place when there is one.
 */
#include "json/pointer/JSONPointerEvaluation.h"

#include "platform/MessageTemplate.h"
#include "platform/Utf.h"
#include "json/pointer/LJSON_ANTLR_JSONPointerImpl.h"

namespace {

std::u16string Decimal(std::uint32_t n) {
    return qv::U16(std::to_string(n));
}

} // namespace

void AddJSONPointerRow(bool located, std::uint32_t line, std::uint32_t column, std::u16string_view errorText,
                       LXPathResults& rows) {
    if (!located) {
        // An empty error text, as when the locator clears its message, gets the generic not-found
        // text.
        rows.Add(LXPathResultKind::Error, errorText.empty()
                                              ? std::u16string(u"Unable to locate JSON Pointer in document.")
                                              : std::u16string(errorText));
        return;
    }
    // When line and column are both 0 there is no place to show, and the row says only that the
    // pointer was located.
    if (line > 0 || column > 0)
        rows.Add(LXPathResultKind::Info, qv::FillTemplate(u"JSON Pointer located at Line %d, Pos %d",
                                                          {Decimal(line), Decimal(column)}));
    else
        rows.Add(LXPathResultKind::Info, u"JSON Pointer located");
}

LJSONPointerEvaluation EvaluateJSONPointer(std::u16string_view pointer, std::u16string_view text) {
    LJSONPointerEvaluation evaluation;
    std::u16string message;
    evaluation.m_located = LocateJSONPointer(pointer, text, evaluation.m_line, evaluation.m_column, message);
    // This way a failed evaluation carries no place to select.
    if (!evaluation.m_located)
        evaluation.m_line = evaluation.m_column = 0;
    AddJSONPointerRow(evaluation.m_located, evaluation.m_line, evaluation.m_column, message,
                      evaluation.m_rows);
    return evaluation;
}
