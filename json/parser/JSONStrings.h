// Token texts of JSON strings and names as the parser hands them over (quotes and escapes as
// written) turned into the text they stand for.
#pragma once

#include <string>
#include <string_view>

// Removes one leading and one trailing quotation mark, if present (a name ending in \" keeps
// its escaped quote).
std::u16string_view StripJSONQuotes(std::u16string_view token);
// Decodes the escape sequences of a string body; an escape that is cut short stays as written.
std::u16string DecodeJSONEscapes(std::u16string_view body);
// Both: the text that a string or name token stands for.
inline std::u16string DecodeJSONStringToken(std::u16string_view token) {
    return DecodeJSONEscapes(StripJSONQuotes(token));
}
