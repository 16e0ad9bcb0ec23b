/*
 * Copies the text and replaces each character XML 1.0 forbids with U+FFFD, one code unit at a
 * time.
 */
#include "engine/xml/XMLCharacters.h"

namespace {

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

std::u16string ReplaceNonXML10Chars(std::u16string_view text) {
    std::u16string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char16_t c = out[i];
        // A well-formed pair is skipped whole; a lone 0xD800 before 'a' fails this test and is
        // replaced below.
        if (IsHighSurrogate(c) && i + 1 < out.size() && IsLowSurrogate(out[i + 1])) {
            ++i;
            continue;
        }
        const bool allowed =
            c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD);
        if (!allowed)
            out[i] = 0xFFFD;
    }
    return out;
}
