/*
 * Text-view helpers that measure UTF-8 bytes in UTF-16 units, map a column back to a byte offset,
 * pick the range a go-to-line selects, copy the previous line's indent, choose a lexer from a name
 * or the text's start, format the status bar and expand tabs into columns. NextCharacter is the
 * one decoder that the measuring, the column mapping, the selection and the content check share,
 * so all of them step over invalid bytes alike.
 */
#include "editor/core/LTextViewRules.h"

#include <algorithm>

#include "platform/Utf.h"

namespace textview {

namespace {

// One character at p: its length in bytes and in UTF-16 units. Invalid bytes are a maximal
// invalid subpart (at least one byte), one unit, as the converter's replacement.
struct Step {
    std::size_t bytes;
    int units;
};

inline bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

Step NextCharacter(const unsigned char* p, const unsigned char* end) {
    const unsigned c = *p;
    if (c < 0x80)
        return {1, 1};
    const std::size_t left = static_cast<std::size_t>(end - p);
    // Only well-formed UTF-8 makes a multi-byte step: leads C2-DF take one continuation, E0-EF two
    // and F0-F4 three; 80-C1 and F5-FF are one invalid byte each.
    if (c >= 0xC2 && c <= 0xDF)
        return left >= 2 && IsContinuation(p[1]) ? Step{2, 1} : Step{1, 1};
    if (c >= 0xE0 && c <= 0xEF) {
        // The second byte's range shuts out overlong forms after E0 and surrogates after ED, and
        // after F0 and F4 keeps code points within U+10000-U+10FFFF. A truncated sequence such as
        // F0 9F followed by a counts as one unit of two bytes.
        const unsigned lo = c == 0xE0 ? 0xA0 : 0x80;
        const unsigned hi = c == 0xED ? 0x9F : 0xBF;
        if (left < 2 || p[1] < lo || p[1] > hi)
            return {1, 1};
        if (left < 3 || !IsContinuation(p[2]))
            return {2, 1};
        return {3, 1};
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const unsigned lo = c == 0xF0 ? 0x90 : 0x80;
        const unsigned hi = c == 0xF4 ? 0x8F : 0xBF;
        if (left < 2 || p[1] < lo || p[1] > hi)
            return {1, 1};
        if (left < 3 || !IsContinuation(p[2]))
            return {2, 1};
        if (left < 4 || !IsContinuation(p[3]))
            return {3, 1};
        // Only four-byte characters take two units, a surrogate pair.
        return {4, 2};
    }
    return {1, 1};
}

inline bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The line's text without its line end.
std::size_t TextLength(std::string_view line) {
    std::size_t n = line.size();
    if (n > 0 && line[n - 1] == '\n')
        --n;
    if (n > 0 && line[n - 1] == '\r')
        --n;
    return n;
}

} // namespace

std::int64_t Utf16Length(std::string_view utf8) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    std::int64_t units = 0;
    while (p < end) {
        // Runs of ASCII, eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t v;
            __builtin_memcpy(&v, p, 8);
            if (v & 0x8080808080808080ULL)
                break;
            p += 8;
            units += 8;
        }
        if (p >= end)
            break;
        const Step step = NextCharacter(p, end);
        p += step.bytes;
        units += step.units;
    }
    return units;
}

std::size_t ByteOffsetOfUtf16(std::string_view utf8, std::int64_t units) {
    const auto* begin = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* p = begin;
    const auto* end = p + utf8.size();
    while (p < end && units > 0) {
        const Step step = NextCharacter(p, end);
        // A character whose surrogate pair would be split stops the walk before it: one unit into
        // a four-byte character gives byte 0. Units past the text give its byte length.
        if (step.units > units)
            break;
        p += step.bytes;
        units -= step.units;
    }
    return static_cast<std::size_t>(p - begin);
}

LLineSelection SelectOnLine(std::string_view fromLine, std::size_t lineLength, int column,
                            std::int64_t length) {
    const std::string_view text = fromLine.substr(0, TextLength(fromLine.substr(0, lineLength)));
    LLineSelection selection;
    // Columns are 1-based UTF-16 positions on the line's text, line end excluded; a column below 1
    // counts as 1, one past the text stops at its end.
    selection.start = ByteOffsetOfUtf16(text, std::max(column, 1) - 1);
    if (length >= 0) {
        // A non-negative length counts units from the start over fromLine, which is not cut at the
        // line end.
        selection.end = selection.start + ByteOffsetOfUtf16(fromLine.substr(selection.start), length);
        return selection;
    }
    // A negative length selects to the end of the line's text. When that is empty, the start moves
    // past the leading blanks and one character: for two blanks then ab at column 10 the selection
    // is bytes 3-4.
    selection.end = text.size();
    if (selection.end > selection.start)
        return selection;
    std::size_t first = 0;
    while (first < text.size() && IsBlank(text[first]))
        ++first;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    if (first < text.size())
        first += NextCharacter(p + first, p + text.size()).bytes;
    selection.start = first;
    return selection;
}

std::string_view IndentForNewLine(std::string_view previousLine, std::string_view caretLine) {
    // Only an empty caret line takes an indent, and a previous line longer than 1999 bytes gives
    // none; the indent is that line's leading spaces and tabs as they stand.
    if (TextLength(caretLine) > 0 || previousLine.size() > 1999)
        return {};
    std::size_t n = 0;
    while (n < previousLine.size() && IsBlank(previousLine[n]))
        ++n;
    return previousLine.substr(0, n);
}

LContentFormat ChooseLexerFormat(bool isJSONSchema, std::u16string_view displayName,
                                 std::string_view textStart) {
    // A JSON schema wins over the name, and a name wins over the content.
    if (isJSONSchema)
        return LContentFormat::JSON;
    if (!displayName.empty()) {
        const std::size_t slash = displayName.find_last_of(u"/\\");
        const std::u16string_view file =
            slash == std::u16string_view::npos ? displayName : displayName.substr(slash + 1);
        // The extension follows the last dot of the part after the last / or \; its ASCII letters
        // are lowered, so data.JSON is JSON. No dot, or an unlisted extension, gives XML.
        const std::size_t dot = file.rfind(u'.');
        if (dot == std::u16string_view::npos)
            return LContentFormat::XML;
        std::u16string extension(file.substr(dot + 1));
        for (char16_t& c : extension)
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c - u'A' + u'a');
        if (extension == u"json")
            return LContentFormat::JSON;
        if (extension == u"yml" || extension == u"yaml")
            return LContentFormat::YAML;
        // Separated values are rows of text: XML colouring would mark their quotes and brackets.
        if (extension == u"csv" || extension == u"tsv")
            return LContentFormat::Other;
        return LContentFormat::XML;
    }
    // The first 1000 characters: count characters, not bytes.
    const auto* p = reinterpret_cast<const unsigned char*>(textStart.data());
    const auto* end = p + textStart.size();
    // Without a name, the first character that is not a space, tab, CR or LF decides: [ or { is
    // JSON, anything else XML; 1000 blank characters, or an empty text, also give XML.
    for (int n = 0; n < 1000 && p < end; ++n) {
        const unsigned char c = *p;
        if (c == '[' || c == '{')
            return LContentFormat::JSON;
        if (!(c == ' ' || c == '\t' || c == '\r' || c == '\n'))
            return LContentFormat::XML;
        p += NextCharacter(p, end).bytes;
    }
    return LContentFormat::XML;
}

std::u16string StatusText(std::int64_t line, std::int64_t column, std::int64_t character) {
    return qv::U16("Ln " + std::to_string(line) + "   Col " + std::to_string(column) + "   Ch " +
                   std::to_string(character));
}

std::int64_t ColumnAfter(std::string_view utf8, std::int64_t from, int tabWidth) {
    const std::int64_t tab = std::max(tabWidth, 1);
    std::int64_t column = from;
    for (const char c : utf8) {
        // Tabs advance to the next multiple of the width (at least 1): with width 4, a tab at
        // column 5 goes to 8. Continuation bytes add nothing, so each character counts one.
        if (c == '\t')
            column = (column / tab + 1) * tab;
        else if (!IsContinuation(static_cast<unsigned char>(c)))
            ++column;
    }
    return column;
}

bool HasLineLongerThan(std::string_view text, std::size_t limit) {
    std::size_t lineStart = 0;
    // Only while the unscanned rest is longer than limit can a line there exceed it. Worked with
    // limit 3 over ab CR LF cdef: ab passes, the LF after CR is an empty line, and cdef, having no
    // line end, returns true.
    while (text.size() - lineStart > limit) {
        const std::size_t end = text.find_first_of("\r\n", lineStart);
        if (end == std::string_view::npos || end - lineStart > limit)
            return true;
        lineStart = end + 1;
    }
    return false;
}

} // namespace textview
