// Pretty print: one member or item per line, indented with tabs, token texts as written. At the
// first error it stops writing tokens and copies the rest of the input unchanged, from just after
// the last token it wrote, so the user keeps all of the text.
#pragma once

#include <string_view>

#include "json/format/LJSONTextWriter.h"
#include "json/parser/LJSON_ANTLR_ImplBase.h"
#include "json/parser/LJSON_ANTLR_Interface.h"

class LJSON_ANTLR_PrettyPrintImpl : public LJSON_ANTLR_Interface, public LJSON_ANTLR_ImplBase {
public:
    explicit LJSON_ANTLR_PrettyPrintImpl(LMemChunkBuffer* output);
    virtual ~LJSON_ANTLR_PrettyPrintImpl() = default;

    // The text being parsed: the remainder runs to its end.
    void SetInput(std::u16string_view text) { m_input = text; }
    // After the parse. When the input ended before the parser offered the remainder (an error at
    // the end of input, or a character dropped before the last token), it is copied now; then
    // everything goes to the output buffer.
    void Finish();

    bool HasParserError() const { return m_parserErrorSeen; }
    bool HasLexerError() const { return m_lexerErrorSeen; }
    bool WriteFailed() const { return m_writer.Failed(); }

    void OnPairName(const char16_t* text, const LJSONTokenPos* pos) override;
    void OnStartObject(const LJSONTokenPos* pos) override;
    void OnEndObject(const LJSONTokenPos* pos) override;
    void OnStartArray(const LJSONTokenPos* pos) override;
    void OnEndArray(const LJSONTokenPos* pos) override;
    void OnComma(const LJSONTokenPos* pos) override;
    void OnString(const char16_t* text, const LJSONTokenPos* pos) override;
    void OnInteger(const char16_t* text, const LJSONTokenPos* pos) override;
    void OnDouble(const char16_t* text, const LJSONTokenPos* pos) override;
    void OnTrue(const LJSONTokenPos* pos) override;
    void OnFalse(const LJSONTokenPos* pos) override;
    void OnNull(const LJSONTokenPos* pos) override;
    void OnParserError(bool extraContent, const char16_t* text, const LJSONTokenPos* pos) override;
    void OnLexerError(const char16_t* text, const LJSONTokenPos* pos) override;
    bool IsStopRequested() override { return m_parserErrorSeen || m_lexerErrorSeen; }
    bool WantsRemainder() override { return IsStopRequested() && !m_remainderWritten; }
    void AppendRemainder(const char16_t* text, const LJSONTokenPos* pos) override;

private:
    bool IsMember() const { return !m_stack.empty() && !m_stack.back().isArray; }
    // The pending name as "name": followed by a line feed (containers) or a space (scalars).
    void WriteName(bool container);
    void WriteScalar(std::u16string_view text, const LJSONTokenPos* pos);

    LJSONTextWriter m_writer;
    std::u16string_view m_input;
    bool m_parserErrorSeen = false;
    bool m_lexerErrorSeen = false;
    bool m_remainderWritten = false;
    LJSONTokenPos m_lastToken;        // the last token written (start null: none)
    LJSONTokenPos m_firstParserError; // start null: none
    LJSONTokenPos m_firstLexerError;  // start null: none
};
