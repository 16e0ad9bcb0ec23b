/*
 * Converts between the program's UTF-16 strings and wxString, going through UTF-8 in both
 * directions.
 */
#include "app/ui/WxText.h"

#include "platform/Utf.h"

wxString ToWx(std::u16string_view text) {
    const std::string utf8 = qv::Utf16ToUtf8(text);
    // The explicit length means the conversion does not stop at an embedded NUL character.
    return wxString::FromUTF8(utf8.data(), utf8.size());
}

std::u16string FromWx(const wxString& text) {
    // The buffer holds the UTF-8 bytes until the function returns, which covers the view built on
    // them.
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return qv::Utf8ToUtf16(std::string_view(utf8.data(), utf8.length()));
}
