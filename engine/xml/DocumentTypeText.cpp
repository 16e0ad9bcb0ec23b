/*
 * Scans UTF-16 text by hand to find the document type declaration and the span of its external
 * identifier and internal subset. It skips the prolog's white space, comments and processing
 * instructions. It then walks the declaration, stepping over quoted literals and, inside the
 * subset, over comments and instructions, so that a '>' or ']' within them does not end it.
 */
#include "engine/xml/DocumentTypeText.h"

namespace {

bool IsXMLSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The position after the end marker found from at; npos when it is missing.
std::size_t After(std::u16string_view text, std::size_t at, std::u16string_view marker) {
    const std::size_t found = text.find(marker, at);
    return found == std::u16string_view::npos ? found : found + marker.size();
}

} // namespace

bool FindDocumentTypeText(std::u16string_view text, LDocumentTypeText& found) {
    constexpr std::size_t npos = std::u16string_view::npos;
    // A 0xFEFF at position 0 is a byte order mark, not prolog text.
    std::size_t at = !text.empty() && text.front() == 0xFEFF ? 1 : 0;
    for (;;) {
        while (at < text.size() && IsXMLSpace(text[at]))
            ++at;
        const std::u16string_view rest = text.substr(at);
        if (rest.starts_with(u"<!--"))
            at = After(text, at + 4, u"-->");
        else if (rest.starts_with(u"<?"))
            at = After(text, at + 2, u"?>");
        else
            break;
        // After returns npos for an unterminated comment or instruction, and nothing past it can
        // be searched.
        if (at == npos)
            return false;
    }
    if (!text.substr(at).starts_with(u"<!DOCTYPE"))
        return false;
    found.start = at;
    at += 9;
    while (at < text.size() && IsXMLSpace(text[at]))
        ++at;
    // Passes the root element's name, which ends at white space, '[' or '>'. For "<!DOCTYPE a [
    // ]>", tailStart lands on the '['.
    while (at < text.size() && !IsXMLSpace(text[at]) && text[at] != u'[' && text[at] != u'>')
        ++at;
    while (at < text.size() && IsXMLSpace(text[at]))
        ++at;
    found.tailStart = at;
    bool subset = false;
    while (at < text.size()) {
        const char16_t c = text[at];
        if (c == u'"' || c == u'\'') {
            // A quote is skipped to its matching quote whatever lies between, so a '>' inside a
            // system literal does not close the declaration.
            at = text.find(c, at + 1);
            if (at == npos)
                return false;
            ++at;
        } else if (subset && text.substr(at).starts_with(u"<!--")) {
            at = After(text, at + 4, u"-->");
        } else if (subset && text.substr(at).starts_with(u"<?")) {
            at = After(text, at + 2, u"?>");
        } else if (c == u'[' && !subset) {
            subset = true;
            ++at;
        } else if (c == u']' && subset) {
            subset = false;
            ++at;
        } else if (c == u'>' && !subset) {
            found.end = at + 1;
            found.tailEnd = at;
            while (found.tailEnd > found.tailStart && IsXMLSpace(text[found.tailEnd - 1]))
                --found.tailEnd;
            return true;
        } else {
            ++at;
        }
        // After may have returned npos for an unterminated comment or instruction inside the
        // subset.
        if (at == npos)
            return false;
    }
    return false;
}
