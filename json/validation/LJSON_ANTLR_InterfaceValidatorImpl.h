// The syntax check's listener: every lexical and syntax error, and every raw control character
// inside a string, becomes a record with its line, column and JSON Pointer. It stops the parse
// once the results are full.
#pragma once

#include "json/pointer/LJSON_ANTLR_JSONPointerImpl.h"
#include "json/validation/LJSONValidatorResults.h"

class LJSON_ANTLR_InterfaceValidatorImpl : public LJSON_ANTLR_JSONPointerImpl {
public:
    // The results are filled, not owned; the buffer is never written.
    LJSON_ANTLR_InterfaceValidatorImpl(LJSONValidatorResults* results, LMemChunkBuffer* output);

    void OnString(const char16_t* text, const LJSONTokenPos* pos) override;
    void OnParserError(bool extraContent, const char16_t* text, const LJSONTokenPos* pos) override;
    void OnLexerError(const char16_t* text, const LJSONTokenPos* pos) override;
    bool IsStopRequested() override { return m_results->IsFull(); }

protected:
    void RecordError(std::u16string_view text, std::uint32_t line, std::int32_t column);

    LJSONValidatorResults* m_results;
};
