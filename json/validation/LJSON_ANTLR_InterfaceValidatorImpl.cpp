/*
 * Turns lexer errors, parser errors and raw control characters in strings into records in the
 * shared results, each tagged with the JSON Pointer of the place the parse has reached. Each
 * handler passes the event to the pointer-tracking base first, and only then records it. Ordinary
 * errors go through RecordError, whose syntax-error form may join neighbouring columns into one
 * record. Nesting-limit errors go through AddError and stand alone. IsStopRequested ends the parse
 * once the results refuse records.
 */
#include "json/validation/LJSON_ANTLR_InterfaceValidatorImpl.h"

#include "json/parser/JSONParser.h"

namespace {

// Only this marker's address is used: it is handed to CurrentPointer.
const int kValueMarker = 0;

} // namespace

LJSON_ANTLR_InterfaceValidatorImpl::LJSON_ANTLR_InterfaceValidatorImpl(LJSONValidatorResults* results,
                                                                       LMemChunkBuffer* output)
    : LJSON_ANTLR_JSONPointerImpl(output), m_results(results) {}

void LJSON_ANTLR_InterfaceValidatorImpl::RecordError(std::u16string_view text, std::uint32_t line,
                                                     std::int32_t column) {
    if (LJSONValidatorResult* record = m_results->AddSyntaxError(text, line, column)) {
        // A null record means the error was joined to the last one, repeated it, or found the
        // results full, so there is no pointer to set.
        record->m_instancePointer = CurrentPointer(nullptr, &kValueMarker);
    }
}

void LJSON_ANTLR_InterfaceValidatorImpl::OnString(const char16_t* text, const LJSONTokenPos* pos) {
    // The base runs first, so that the pointer taken below already counts this string.
    LJSON_ANTLR_JSONPointerImpl::OnString(text, pos);
    // Raw control characters are no JSON string characters; the lexer lets them through.
    std::int32_t column = pos->column;
    // Column trace: a token "a", tab, "b" at column 5 records the tab at column 6. A surrogate
    // pair at i = 0 and 1 advances the column only once, at i = 1.
    for (std::int32_t i = 0; i < pos->length; ++i) {
        char16_t c = text[i];
        if (c < 0x20) {
            RecordError(std::u16string_view(&text[i], 1), pos->line, column);
        }
        // Columns count characters: the second half of a surrogate pair adds none.
        if (!(c >= 0xD800 && c <= 0xDBFF && i + 1 < pos->length && text[i + 1] >= 0xDC00 &&
              text[i + 1] <= 0xDFFF)) {
            ++column;
        }
    }
}

void LJSON_ANTLR_InterfaceValidatorImpl::OnParserError(bool extraContent, const char16_t* text,
                                                       const LJSONTokenPos* pos) {
    LJSON_ANTLR_JSONPointerImpl::OnParserError(extraContent, text, pos);
    if (IsJSONNestingError(text)) {
        // A limit, not an unexpected character: its text stands alone.
        if (LJSONValidatorResult* record = m_results->AddError(text, pos->line, pos->column)) {
            record->m_instancePointer = CurrentPointer(nullptr, &kValueMarker);
        }
        return;
    }
    // A null text becomes an empty view, so the record carries only its prefix.
    RecordError(text != nullptr ? std::u16string_view(text) : std::u16string_view(), pos->line, pos->column);
}

void LJSON_ANTLR_InterfaceValidatorImpl::OnLexerError(const char16_t* text, const LJSONTokenPos* pos) {
    LJSON_ANTLR_JSONPointerImpl::OnLexerError(text, pos);
    RecordError(text != nullptr ? std::u16string_view(text) : std::u16string_view(), pos->line, pos->column);
}
