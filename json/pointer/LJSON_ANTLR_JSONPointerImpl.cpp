/*
 * A parser listener that maps between JSON Pointers and places in the text, in one of two modes
 * chosen before the parse. After SetPointer, each matched container that opens pops the next
 * segment. That segment is matched against member names or array item counts at the depth of the
 * stack, and the place where the last segment matches is recorded. After SetPosition, the first
 * token on the target line that reaches the target column has its pointer built from the frame
 * stack. m_stop freezes the answer; the two free functions run the parser and turn the listener's
 * state into an answer or a message.
 */
#include "json/pointer/LJSON_ANTLR_JSONPointerImpl.h"

#include <limits>

#include "platform/Utf.h"
#include "json/parser/JSONParser.h"
#include "json/parser/JSONStrings.h"

namespace {

// Only its address matters: CheckPosition passes it so that CurrentPointer ends the pointer with
// the pending name.
const int kValueMarker = 0;

void ReplaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to) {
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::u16string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

std::u16string Number(long long value) {
    return qv::U16(std::to_string(value));
}

} // namespace

LJSON_ANTLR_JSONPointerImpl::LJSON_ANTLR_JSONPointerImpl(LMemChunkBuffer* output)
    : LJSON_ANTLR_ImplBase(output) {}

void LJSON_ANTLR_JSONPointerImpl::SetPosition(std::int32_t line, std::int32_t column) {
    m_positionMode = true;
    m_targetLine = line;
    m_targetColumn = column;
}

void LJSON_ANTLR_JSONPointerImpl::SetPointer(std::u16string_view pointer) {
    m_pointer.assign(pointer);
    // The leading slash is dropped. m_matched starts true so that the first container opened pops
    // the first segment in Advance.
    m_remaining.assign(!pointer.empty() && pointer.front() == u'/' ? pointer.substr(1) : pointer);
    m_stop = false;
    m_matched = true;
    m_depth = 0;
}

bool LJSON_ANTLR_JSONPointerImpl::GetFoundPointer(std::u16string& pointer) const {
    pointer = m_foundPointer;
    return !pointer.empty();
}

bool LJSON_ANTLR_JSONPointerImpl::GetErrorLine(std::int32_t& line) const {
    line = m_errorLine;
    return m_errorSeen;
}

std::int32_t LJSON_ANTLR_JSONPointerImpl::GetSegment(std::u16string& segment) const {
    segment = m_segment;
    return m_segmentIndex;
}

// Runs before each value is handled, so the enclosing array's index belongs to that value: the
// first item moves it from -1 to 0. In the array where the current segment is sought, reaching the
// wanted index is a match.
void LJSON_ANTLR_JSONPointerImpl::CountItem(std::uint32_t line, std::int32_t column) {
    if (!m_stack.empty() && m_stack.back().isArray) {
        ++m_stack.back().index;
        if (m_depth == static_cast<std::int32_t>(m_stack.size()) && m_segmentIndex >= 0 &&
            m_segmentIndex == m_stack.back().index) {
            m_matched = true;
            RecordLocation(line, column);
        }
    }
}

void LJSON_ANTLR_JSONPointerImpl::RecordLocation(std::uint32_t line, std::int32_t column) {
    // The first place found is the answer (a duplicate member name later does not move it).
    if (!m_stop && m_matched && m_remaining.empty()) {
        m_locatedLine = line;
        m_locatedColumn = static_cast<std::uint32_t>(column);
        m_stop = true;
    }
}

// Runs after a matched container's frame is pushed, so the next segment is sought inside that
// container, at depth equal to the new stack size. Inside an object the segment is never an index,
// so /0 matches the member named 0.
void LJSON_ANTLR_JSONPointerImpl::Advance() {
    m_segment.clear();
    m_segmentIndex = -1;
    if (m_remaining.empty()) {
        // No segments are left. In pointer mode the search ends, and depth 0 keeps later frames
        // from matching.
        m_stop = !m_positionMode;
        m_depth = 0;
        return;
    }
    bool isArray = !m_stack.empty() && m_stack.back().isArray;
    std::int32_t index = -1;
    PopJSONPointerSegment(m_remaining, m_segment, index);
    if (isArray) {
        m_segmentIndex = index;
    }
    ++m_depth;
    m_matched = false;
}

bool LJSON_ANTLR_JSONPointerImpl::CheckPosition(const std::u16string* memberName, const char16_t* valueText,
                                                std::int32_t textLength, const LJSONTokenPos* pos) {
    // The stop takes effect only at the end of the value in hand: later tokens on the target
    // line must not replace the answer.
    if (!m_positionMode || m_stop) {
        return false;
    }
    if (static_cast<std::int32_t>(pos->line) != m_targetLine) {
        if (m_targetLine < static_cast<std::int32_t>(pos->line)) {
            m_stop = true; // passed without an answer
        }
        return false;
    }
    // Containers count as length 0. Example: with target column 10, a value of length 4 at column
    // 8 ends at 12 and is the answer, while a name of length 3 at column 3 ends at 6 and is passed
    // over.
    std::int32_t length = (memberName != nullptr || valueText != nullptr) ? textLength : 0;
    if (pos->column + length < m_targetColumn) {
        return false;
    }
    m_foundPointer = CurrentPointer(memberName, valueText != nullptr ? &kValueMarker : nullptr);
    m_stop = true;
    return true;
}

void LJSON_ANTLR_JSONPointerImpl::OnPairName(const char16_t* text, const LJSONTokenPos* pos) {
    std::u16string name =
        DecodeJSONStringToken(std::u16string_view(text, static_cast<std::size_t>(pos->length)));
    if (m_positionMode) {
        // The extent of the name as written, without its quotes.
        m_pendingName = name;
        CheckPosition(&name, nullptr, pos->length > 2 ? pos->length - 2 : 0, pos);
        return;
    }
    // The name matches only in the container opened by the last Advance, where depth equals the
    // stack size, and not in containers nested inside it.
    if (m_depth > 0 && m_depth == static_cast<std::int32_t>(m_stack.size()) && !m_segment.empty() &&
        m_segment == name) {
        m_matched = true;
        // Example: with the pointer /a/1 over {"a":[10,20]}, the root pops a, and this name
        // matches while 1 remains. The array then pops index 1, and the item 20 completes the
        // match in CountItem.
        RecordLocation(pos->line, pos->column);
    }
    m_pendingName = std::move(name);
}

// The object first counts as an item of the enclosing array. Its frame is then pushed, so Advance
// sees the new depth, and the position check builds the pointer of the new frame.
void LJSON_ANTLR_JSONPointerImpl::OnStartObject(const LJSONTokenPos* pos) {
    CountItem(pos->line, pos->column);
    PushObjectFrame();
    if (m_matched) {
        Advance();
    }
    CheckPosition(nullptr, nullptr, 0, pos);
}

void LJSON_ANTLR_JSONPointerImpl::OnStartArray(const LJSONTokenPos* pos) {
    CountItem(pos->line, pos->column);
    PushArrayFrame();
    if (m_matched) {
        Advance();
    }
    CheckPosition(nullptr, nullptr, 0, pos);
}

void LJSON_ANTLR_JSONPointerImpl::OnContainerEnd(const LJSONTokenPos* pos) {
    // The container in which the current segment had to match closes without it: the place
    // does not exist (another container at the same depth must not match instead).
    if (InPointerMode() && !m_matched && m_depth == static_cast<std::int32_t>(m_stack.size())) {
        m_stop = true;
    }
    PopFrame();
    CheckPosition(nullptr, nullptr, 0, pos);
}

void LJSON_ANTLR_JSONPointerImpl::OnEndObject(const LJSONTokenPos* pos) {
    OnContainerEnd(pos);
}

void LJSON_ANTLR_JSONPointerImpl::OnEndArray(const LJSONTokenPos* pos) {
    // An index beyond the last item seen means the item is missing, so the segment is marked
    // unmatched and OnContainerEnd ends the search. Example: /a/5 over [10,20] leaves the index at
    // 1, and 5 > 1.
    if (!m_positionMode && !m_stack.empty() && m_stack.back().isArray &&
        m_depth == static_cast<std::int32_t>(m_stack.size()) && m_segmentIndex >= 0 &&
        m_segmentIndex > m_stack.back().index) {
        m_matched = false;
        m_segmentIndex = -1;
    }
    OnContainerEnd(pos);
}

void LJSON_ANTLR_JSONPointerImpl::OnScalar(const char16_t* text, std::int32_t length,
                                           const LJSONTokenPos* pos) {
    // Counted first so that the scalar's own array index is current when it is matched and when
    // its pointer is built.
    CountItem(pos->line, pos->column);
    // A matched member or item that is a scalar while segments remain: the pointer goes
    // nowhere, and no later container may take its place.
    if (InPointerMode() && m_matched && !m_remaining.empty() &&
        m_depth == static_cast<std::int32_t>(m_stack.size())) {
        m_stop = true;
    }
    CheckPosition(nullptr, text, length, pos);
}

void LJSON_ANTLR_JSONPointerImpl::OnString(const char16_t* text, const LJSONTokenPos* pos) {
    OnScalar(text, pos->length, pos);
}

void LJSON_ANTLR_JSONPointerImpl::OnInteger(const char16_t* text, const LJSONTokenPos* pos) {
    OnScalar(text, pos->length, pos);
}

void LJSON_ANTLR_JSONPointerImpl::OnDouble(const char16_t* text, const LJSONTokenPos* pos) {
    OnScalar(text, pos->length, pos);
}

void LJSON_ANTLR_JSONPointerImpl::OnTrue(const LJSONTokenPos* pos) {
    OnScalar(u"true", 4, pos);
}
void LJSON_ANTLR_JSONPointerImpl::OnFalse(const LJSONTokenPos* pos) {
    OnScalar(u"false", 5, pos);
}
void LJSON_ANTLR_JSONPointerImpl::OnNull(const LJSONTokenPos* pos) {
    OnScalar(u"null", 4, pos);
}

void LJSON_ANTLR_JSONPointerImpl::OnParserError(bool, const char16_t*, const LJSONTokenPos* pos) {
    // Only the first error before the answer is kept; errors after the answer is fixed leave it
    // alone.
    if (!m_errorSeen && !m_stop) {
        m_errorSeen = true;
        m_errorLine = static_cast<std::int32_t>(pos->line);
    }
}

void LJSON_ANTLR_JSONPointerImpl::OnLexerError(const char16_t*, const LJSONTokenPos* pos) {
    if (!m_errorSeen && !m_stop) {
        m_errorSeen = true;
        m_errorLine = static_cast<std::int32_t>(pos->line);
    }
}

void PopJSONPointerSegment(std::u16string& remaining, std::u16string& segment, std::int32_t& index) {
    // Splits at the first slash: for remaining b/0 the segment is b and the remaining text becomes
    // 0. A slash at the front leaves segment as passed in, which is empty after Advance clears it.
    std::size_t slash = remaining.find(u'/');
    if (!remaining.empty() && slash != std::u16string::npos) {
        if (slash > 0) {
            segment = remaining.substr(0, slash);
        }
        remaining.erase(0, slash + 1);
    } else {
        segment = remaining;
        remaining.clear();
    }
    index = -1;
    // An empty segment has no index, and OnPairName skips empty segments.
    if (segment.empty()) {
        return;
    }
    bool digits = true;
    // Past the int32 range the value stops growing, so a long run of digits cannot overflow;
    // 99999999999 gives index -1.
    long long value = 0;
    for (char16_t c : segment) {
        if (c < u'0' || c > u'9') {
            digits = false;
            break;
        }
        // Beyond any array's size: no index, but still compared as a member name.
        value = value > std::numeric_limits<std::int32_t>::max() ? value : value * 10 + (c - u'0');
    }
    if (digits) {
        index = value > std::numeric_limits<std::int32_t>::max() ? -1 : static_cast<std::int32_t>(value);
        return;
    }
    // ~1 is replaced before ~0, so ~01 becomes ~1 and not /.
    ReplaceAll(segment, u"~1", u"/");
    ReplaceAll(segment, u"~0", u"~");
}

bool GetJSONPointerAtPosition(std::u16string_view text, std::int32_t line, std::int32_t column,
                              std::u16string& pointer, std::u16string& message) {
    if (text.empty()) {
        return false;
    }
    LJSON_ANTLR_JSONPointerImpl listener(nullptr);
    listener.SetPosition(line, column);
    // Numbers are not split and lexer errors are not reported: bad characters show only through
    // the parser errors they cause.
    if (!RunJSONParser(text, listener, false, false)) {
        message = u"Unable to parse the JSON text.";
        return false;
    }
    std::u16string found;
    // An empty pointer, which is what the root container's place gives, counts as not found.
    if (listener.GetFoundPointer(found)) {
        pointer = std::move(found);
        return true;
    }
    std::int32_t errorLine = -1;
    if (listener.GetErrorLine(errorLine)) {
        message = u"JSON parsing error at line " + Number(errorLine);
    } else {
        message = u"Unable to locate JSON pointer at line " + Number(line) + u", position " + Number(column);
    }
    return false;
}

bool LocateJSONPointer(std::u16string_view pointer, std::u16string_view text, std::uint32_t& line,
                       std::uint32_t& column, std::u16string& message) {
    if (text.empty()) {
        return false;
    }
    LJSON_ANTLR_JSONPointerImpl listener(nullptr);
    listener.SetPointer(pointer);
    if (!RunJSONParser(text, listener, false, false)) {
        message = u"Unable to parse the JSON text.";
        return false;
    }
    if (listener.IsLocated()) {
        line = listener.GetLocatedLine();
        column = listener.GetLocatedColumn();
        return true;
    }
    std::int32_t errorLine = -1;
    std::u16string segment;
    listener.GetSegment(segment);
    std::u16string remaining = listener.GetRemaining();
    // The message prefers a syntax error, then the segment that found no match, then the pointer
    // left unresolved. With none of these the message is emptied, and AddJSONPointerRow supplies
    // its generic text.
    if (listener.GetErrorLine(errorLine)) {
        message = u"JSON parsing error at line " + Number(errorLine);
    } else if (!segment.empty()) {
        message = u"Unable to locate \"" + segment + u"\"";
    } else if (!remaining.empty()) {
        message = u"Unable to resolve remaining pointer \"" + remaining + u"\"";
    } else {
        message.clear();
    }
    return false;
}
