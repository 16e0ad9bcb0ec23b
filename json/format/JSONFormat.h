// Reformatting JSON text: pretty print and whitespace removal. Token texts are copied as written
// (strings keep their escapes, numbers their digits); only the whitespace between tokens changes.
#pragma once

#include <string>
#include <string_view>

class LMemChunkBuffer;

// Both take the text, or the file at the path when the text is empty (encoding detected, at
// most 500,000,000 bytes), and append UTF-16 text to the output. An unreadable file, or one with
// bytes that form no character, gives false with nothing written and the reason in errorText
// (when given).

// Indented with tabs, one member or item per line; numbers with leading zeros are accepted. At
// the first syntax error or unreadable character the rest of the input is copied unchanged.
// True when the whole text was pretty-printed.
bool PrettyPrintJSON(std::u16string_view text, std::u16string_view path, LMemChunkBuffer& output,
                     std::u16string* errorText = nullptr);

// The shortest form, with strict numbers. True when the text had no syntax error and no
// unreadable character (whatever the lexer drops is missing from the output).
bool RemoveJSONWhitespace(std::u16string_view text, std::u16string_view path, LMemChunkBuffer& output,
                          std::u16string* errorText = nullptr);
