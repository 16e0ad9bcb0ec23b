// UTF-8 <-> UTF-16 conversion: the one place where the program's text type (UTF-16 in
// std::u16string) meets UTF-8 at files, the console, argv and the editor.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// Invalid UTF-8 sequences become U+FFFD (one per maximal invalid subpart).
std::u16string Utf8ToUtf16(std::string_view text);
// Appends to out; returns the number of code units appended.
std::size_t AppendUtf8ToUtf16(std::string_view text, std::u16string& out);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
std::size_t AppendUtf16ToUtf8(std::u16string_view text, std::string& out);

// File names are bytes: one that is not valid UTF-8 must still open. NativeToPath decodes UTF-8
// and keeps each byte of an invalid sequence as a lone surrogate U+DC80..U+DCFF; PathToNative
// turns those back into the same bytes (other unpaired surrogates become U+FFFD). Every path that
// comes from or goes to the system (arguments, folder listings, open, stat) passes through them.
std::u16string NativeToPath(std::string_view bytes);
std::string PathToNative(std::u16string_view path);

// Short forms for literals and messages.
inline std::u16string U16(std::string_view utf8) {
    return Utf8ToUtf16(utf8);
}
inline std::string U8(std::u16string_view utf16) {
    return Utf16ToUtf8(utf16);
}

} // namespace qv
