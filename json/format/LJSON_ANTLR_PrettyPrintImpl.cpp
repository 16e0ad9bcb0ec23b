/*
 * Listener callbacks write each token with as many tabs as its depth. The frame stack from
 * LJSON_ANTLR_ImplBase gives that depth and tells whether a value is an object member.
 * m_pendingName holds a member's name from OnPairName until its value writes it. Each callback
 * that writes first checks IsStopRequested, which turns true at the first parser or lexer error.
 * Each written token is recorded in m_lastToken, which AppendRemainder uses to find where copying
 * starts. Output is staged in LJSONTextWriter, so Finish must run for it to reach the buffer.
 */
#include "json/format/LJSON_ANTLR_PrettyPrintImpl.h"

#include "json/parser/JSONStrings.h"

LJSON_ANTLR_PrettyPrintImpl::LJSON_ANTLR_PrettyPrintImpl(LMemChunkBuffer* output)
    : LJSON_ANTLR_ImplBase(output), m_writer(output) {}

void LJSON_ANTLR_PrettyPrintImpl::Finish() {
    // WantsRemainder turns false once the remainder is written, so the remainder is copied at most
    // once. AppendRemainder finds its start from the recorded error and token positions.
    if (WantsRemainder()) {
        AppendRemainder(m_input.data() + m_input.size(), nullptr);
    }
    m_writer.Flush();
}

void LJSON_ANTLR_PrettyPrintImpl::OnPairName(const char16_t* text, const LJSONTokenPos* pos) {
    if (IsStopRequested()) {
        return;
    }
    // The name is stored without its quotes; WriteName puts them back around it.
    m_pendingName.assign(StripJSONQuotes(std::u16string_view(text, static_cast<std::size_t>(pos->length))));
}

void LJSON_ANTLR_PrettyPrintImpl::WriteName(bool container) {
    // The pending name itself: a member named "" keeps its empty name.
    m_writer.Put(u'"');
    m_writer.Put(m_pendingName);
    m_writer.Put(container ? std::u16string_view(u"\":\n") : std::u16string_view(u"\": "));
    m_pendingName.clear();
}

void LJSON_ANTLR_PrettyPrintImpl::OnStartObject(const LJSONTokenPos* pos) {
    if (IsStopRequested()) {
        return;
    }
    bool member = IsMember();
    // member and name are taken before the push, because afterwards IsMember would describe the
    // new object's own frame.
    std::u16string name = m_pendingName;
    PushObjectFrame();
    int depth = static_cast<int>(m_stack.size());
    m_writer.PutTabs(depth - 1);
    if (member) {
        m_pendingName = std::move(name);
        WriteName(true);
        // A member object gets its name on one line and its brace on the next, at the same indent.
        // For a member of the top object this gives a tab, "a":, a line feed, a tab and {.
        m_writer.PutTabs(depth - 1);
    }
    m_writer.Put(u"{\n");
    m_lastToken = *pos;
}

void LJSON_ANTLR_PrettyPrintImpl::OnEndObject(const LJSONTokenPos* pos) {
    if (IsStopRequested() || m_stack.empty()) {
        return;
    }
    // The line feed comes before the pop, and the tabs after it. The closing brace therefore gets
    // the same indent as its opening line, depth - 1.
    m_writer.Put(u'\n');
    PopFrame();
    m_writer.PutTabs(static_cast<int>(m_stack.size()));
    m_writer.Put(u'}');
    m_lastToken = *pos;
}

void LJSON_ANTLR_PrettyPrintImpl::OnStartArray(const LJSONTokenPos* pos) {
    if (IsStopRequested()) {
        return;
    }
    // Unlike OnStartObject, the depth is read before the push, so it already equals the bracket's
    // indent.
    int depth = static_cast<int>(m_stack.size());
    m_writer.PutTabs(depth);
    if (IsMember()) {
        WriteName(true);
        m_writer.PutTabs(depth);
    }
    m_writer.Put(u"[\n");
    m_pendingName.clear();
    PushArrayFrame();
    m_lastToken = *pos;
}

void LJSON_ANTLR_PrettyPrintImpl::OnEndArray(const LJSONTokenPos* pos) {
    if (IsStopRequested()) {
        return;
    }
    // Here the pop comes first. Either order leaves the closing bracket at its opening's indent,
    // because the tabs follow the pop.
    PopFrame();
    m_writer.Put(u'\n');
    m_writer.PutTabs(static_cast<int>(m_stack.size()));
    m_writer.Put(u']');
    m_lastToken = *pos;
}

void LJSON_ANTLR_PrettyPrintImpl::OnComma(const LJSONTokenPos* pos) {
    if (IsStopRequested()) {
        return;
    }
    // The comma ends the line; the next value writes its own tabs.
    m_writer.Put(u",\n");
    m_lastToken = *pos;
}

void LJSON_ANTLR_PrettyPrintImpl::WriteScalar(std::u16string_view text, const LJSONTokenPos* pos) {
    if (IsStopRequested()) {
        return;
    }
    m_writer.PutTabs(static_cast<int>(m_stack.size()));
    if (IsMember()) {
        WriteName(false);
    }
    m_writer.Put(text);
    m_lastToken = *pos;
}

void LJSON_ANTLR_PrettyPrintImpl::OnString(const char16_t* text, const LJSONTokenPos* pos) {
    WriteScalar(std::u16string_view(text, static_cast<std::size_t>(pos->length)), pos);
}

void LJSON_ANTLR_PrettyPrintImpl::OnInteger(const char16_t* text, const LJSONTokenPos* pos) {
    WriteScalar(std::u16string_view(text, static_cast<std::size_t>(pos->length)), pos);
}

void LJSON_ANTLR_PrettyPrintImpl::OnDouble(const char16_t* text, const LJSONTokenPos* pos) {
    WriteScalar(std::u16string_view(text, static_cast<std::size_t>(pos->length)), pos);
}

void LJSON_ANTLR_PrettyPrintImpl::OnTrue(const LJSONTokenPos* pos) {
    WriteScalar(u"true", pos);
}

void LJSON_ANTLR_PrettyPrintImpl::OnFalse(const LJSONTokenPos* pos) {
    WriteScalar(u"false", pos);
}

void LJSON_ANTLR_PrettyPrintImpl::OnNull(const LJSONTokenPos* pos) {
    WriteScalar(u"null", pos);
}

// Only the first error position is kept. Later errors change nothing that AppendRemainder reads.
void LJSON_ANTLR_PrettyPrintImpl::OnParserError(bool, const char16_t*, const LJSONTokenPos* pos) {
    if (!m_parserErrorSeen) {
        m_firstParserError = *pos;
    }
    m_parserErrorSeen = true;
}

void LJSON_ANTLR_PrettyPrintImpl::OnLexerError(const char16_t*, const LJSONTokenPos* pos) {
    if (!m_lexerErrorSeen) {
        m_firstLexerError = *pos;
    }
    m_lexerErrorSeen = true;
}

void LJSON_ANTLR_PrettyPrintImpl::AppendRemainder(const char16_t* text, const LJSONTokenPos* pos) {
    if (m_remainderWritten) {
        return;
    }
    m_remainderWritten = true;
    const char16_t* end = nullptr;
    if (!m_input.empty()) {
        end = m_input.data() + m_input.size();
    } else if (text != nullptr && pos != nullptr) {
        end = text + pos->length;
    }
    if (end == nullptr) {
        return;
    }
    const char16_t* from = text;
    // Copying starts at the first parser error, or else the first lexer error. The end of the last
    // written token wins when it lies before that point. Example: in {"a": 1 x} the error is at x,
    // the last token is 1, and the text from just after 1, that is " x}", is copied.
    if (m_firstParserError.start != nullptr) {
        from = m_firstParserError.start;
    } else if (m_firstLexerError.start != nullptr) {
        from = m_firstLexerError.start;
    }
    if (m_lastToken.start != nullptr) {
        const char16_t* lastEnd = m_lastToken.start + m_lastToken.length;
        if (from == nullptr || lastEnd < from) {
            from = lastEnd;
        }
    }
    // With no token written, nothing of the input is in the output yet: all of it is copied
    // (an error position can lie past text that never became a token).
    const char16_t* begin = m_input.empty() ? nullptr : m_input.data();
    if (begin != nullptr && (m_lastToken.start == nullptr || from == nullptr || from < begin)) {
        from = begin;
    }
    // Nothing is copied when the start is at or past the end.
    if (from != nullptr && from < end) {
        m_writer.Put(std::u16string_view(from, static_cast<std::size_t>(end - from)));
    }
}
