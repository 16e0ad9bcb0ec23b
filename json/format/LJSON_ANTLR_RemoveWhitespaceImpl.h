// Whitespace removal: the shortest form, token texts as written with nothing between them.
#pragma once

#include <string_view>

#include "json/format/LJSONTextWriter.h"
#include "json/parser/LJSON_ANTLR_ImplBase.h"
#include "json/parser/LJSON_ANTLR_Interface.h"

// Receives the parser's events and writes each token's text through m_writer with no whitespace
// between tokens; m_error records any parser or lexer error reported to it.
class LJSON_ANTLR_RemoveWhitespaceImpl : public LJSON_ANTLR_Interface, public LJSON_ANTLR_ImplBase {
public:
    explicit LJSON_ANTLR_RemoveWhitespaceImpl(LMemChunkBuffer* output);
    virtual ~LJSON_ANTLR_RemoveWhitespaceImpl() = default;

    // A parser error, or a character the lexer dropped (it is missing from the output).
    bool HasError() const { return m_error; }
    // Forwards to the writer; WriteFailed then gives the writer's own failure, which HasError does
    // not include.
    void Flush() { m_writer.Flush(); }
    bool WriteFailed() const { return m_writer.Failed(); }

    // text points at the token's start inside the input and is not cut off at the token's end, so
    // pos->length gives its size in UTF-16 units.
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
    // extraContent is true when the error is content after the top-level value.
    void OnParserError(bool extraContent, const char16_t* text, const LJSONTokenPos* pos) override;
    // text holds the one rejected code point, or "<EOF>", and pos->length is 0.
    void OnLexerError(const char16_t* text, const LJSONTokenPos* pos) override;

private:
    // Looks at the innermost open container in the inherited m_stack; at top level the stack is
    // empty and this is false.
    bool IsMember() const { return !m_stack.empty() && !m_stack.back().isArray; }
    void WriteName();
    void WriteScalar(std::u16string_view text);

    LJSONTextWriter m_writer;
    bool m_error = false;
};
