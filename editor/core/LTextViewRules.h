// The text view's decisions that need no window: the mapping between the program's UTF-16
// positions and the editor component's UTF-8 bytes, where GoToPosition selects, what Enter
// indents, which lexer a document gets, and the status text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/core/DocumentKinds.h"

namespace textview {

// UTF-16 code units of the UTF-8 bytes, counted as the program's converter decodes them (an
// invalid sequence is one unit, its replacement character).
std::int64_t Utf16Length(std::string_view utf8);
// The byte offset reached after `units` UTF-16 code units from the start; the end of the text
// when it holds fewer. A count that ends inside a surrogate pair stops before the pair.
std::size_t ByteOffsetOfUtf16(std::string_view utf8, std::int64_t units);

// Where GoToPosition selects, in bytes from a line's start. fromLine is the text from the line's
// start to the end of the document; the line is its first lineLength bytes, its line end ("\n",
// "\r\n" or "\r") included. Column is 1-based in UTF-16 units (0 counts as 1), clamped to the
// line's text. A length of 0 or more selects that many units on from there (across lines); a
// negative length selects to the end of the line's text before its line end. When that end is
// not beyond the start, the selection begins one character after the first character that is
// not blank and runs to the end.
struct LLineSelection {
    std::size_t start = 0;
    std::size_t end = 0;
};
LLineSelection SelectOnLine(std::string_view fromLine, std::size_t lineLength, int column,
                            std::int64_t length);

// The indentation Enter gives the new line: the previous line's leading blanks and tabs, when
// the caret's line holds nothing but its line end (Enter in the middle of a line indents
// nothing) and the previous line is shorter than 2000 bytes. Empty: insert nothing.
std::string_view IndentForNewLine(std::string_view previousLine, std::string_view caretLine);

// The lexer a document gets when detection is asked for: XML, JSON, YAML or none (Other: ".csv",
// ".tsv"). A JSON schema is JSON; otherwise a display name's extension decides (none or unknown:
// XML); without a name the
// first character that is not blank among the first 1000 of the text: '[' or '{' JSON.
LContentFormat ChooseLexerFormat(bool isJSONSchema, std::u16string_view displayName,
                                 std::string_view textStart);

// "Ln 3   Col 5   Ch 4" from 1-based values.
std::u16string StatusText(std::int64_t line, std::int64_t column, std::int64_t character);

// The column (0-based) reached after the UTF-8 bytes of a line from column `from`, as the editor
// component counts it: one per character, a tab to the next multiple of tabWidth.
std::int64_t ColumnAfter(std::string_view utf8, std::int64_t from, int tabWidth);

// Lines longer than this many bytes are not wrapped: wrapping lays such a line out anew at every
// change, which takes minutes for a minified document of some megabytes.
inline constexpr std::size_t kWrapLineLimit = 100'000;
// Whether a line of the text (CR, LF and CR LF end one) is longer than limit bytes.
bool HasLineLongerThan(std::string_view text, std::size_t limit);

} // namespace textview
