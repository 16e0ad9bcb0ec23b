/*
 * A listener that rewrites JSON with no whitespace: each token's text goes through LJSONTextWriter
 * as written. A member's name is held from OnPairName until its value writes it followed by a
 * colon, and the frame stack tells whether a value is a member. A parser or lexer error only sets
 * m_error here.
 */
#include "json/format/LJSON_ANTLR_RemoveWhitespaceImpl.h"

#include "json/parser/JSONStrings.h"

LJSON_ANTLR_RemoveWhitespaceImpl::LJSON_ANTLR_RemoveWhitespaceImpl(LMemChunkBuffer* output)
    : LJSON_ANTLR_ImplBase(output), m_writer(output) {}

void LJSON_ANTLR_RemoveWhitespaceImpl::OnPairName(const char16_t* text, const LJSONTokenPos* pos) {
    m_pendingName.assign(StripJSONQuotes(std::u16string_view(text, static_cast<std::size_t>(pos->length))));
}

// Example: the member named a with value 1 comes out as "a":1, with nothing between the colon and
// the value.
void LJSON_ANTLR_RemoveWhitespaceImpl::WriteName() {
    m_writer.Put(u'"');
    m_writer.Put(m_pendingName);
    m_writer.Put(u"\":");
    m_pendingName.clear();
}

void LJSON_ANTLR_RemoveWhitespaceImpl::OnStartObject(const LJSONTokenPos*) {
    bool member = IsMember();
    if (member) {
        WriteName();
    }
    m_pendingName.clear();
    // The frame is pushed after the name is written, while IsMember still describes the enclosing
    // container.
    PushObjectFrame();
    m_writer.Put(u'{');
}

void LJSON_ANTLR_RemoveWhitespaceImpl::OnEndObject(const LJSONTokenPos*) {
    if (m_stack.empty()) {
        return;
    }
    PopFrame();
    m_writer.Put(u'}');
}

void LJSON_ANTLR_RemoveWhitespaceImpl::OnStartArray(const LJSONTokenPos*) {
    if (IsMember()) {
        WriteName();
    }
    m_pendingName.clear();
    m_writer.Put(u'[');
    // As for objects, the push follows the bracket, and the member check above ran on the
    // enclosing frame.
    PushArrayFrame();
}

void LJSON_ANTLR_RemoveWhitespaceImpl::OnEndArray(const LJSONTokenPos*) {
    PopFrame();
    m_writer.Put(u']');
}

void LJSON_ANTLR_RemoveWhitespaceImpl::OnComma(const LJSONTokenPos*) {
    m_writer.Put(u',');
}

// Inside an array, values get no name. In an object, true after the name a comes out as "a":true.
void LJSON_ANTLR_RemoveWhitespaceImpl::WriteScalar(std::u16string_view text) {
    if (IsMember()) {
        WriteName();
    }
    m_writer.Put(text);
}

void LJSON_ANTLR_RemoveWhitespaceImpl::OnString(const char16_t* text, const LJSONTokenPos* pos) {
    WriteScalar(std::u16string_view(text, static_cast<std::size_t>(pos->length)));
}

void LJSON_ANTLR_RemoveWhitespaceImpl::OnInteger(const char16_t* text, const LJSONTokenPos* pos) {
    WriteScalar(std::u16string_view(text, static_cast<std::size_t>(pos->length)));
}

void LJSON_ANTLR_RemoveWhitespaceImpl::OnDouble(const char16_t* text, const LJSONTokenPos* pos) {
    WriteScalar(std::u16string_view(text, static_cast<std::size_t>(pos->length)));
}

void LJSON_ANTLR_RemoveWhitespaceImpl::OnTrue(const LJSONTokenPos*) {
    WriteScalar(u"true");
}

void LJSON_ANTLR_RemoveWhitespaceImpl::OnFalse(const LJSONTokenPos*) {
    WriteScalar(u"false");
}

void LJSON_ANTLR_RemoveWhitespaceImpl::OnNull(const LJSONTokenPos*) {
    WriteScalar(u"null");
}

void LJSON_ANTLR_RemoveWhitespaceImpl::OnParserError(bool, const char16_t*, const LJSONTokenPos*) {
    m_error = true;
}

void LJSON_ANTLR_RemoveWhitespaceImpl::OnLexerError(const char16_t*, const LJSONTokenPos*) {
    m_error = true;
}
