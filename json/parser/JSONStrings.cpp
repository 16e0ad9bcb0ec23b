/*
 * Undoes what the parser leaves in string and name tokens: StripJSONQuotes drops the surrounding
 * quotes, then DecodeJSONEscapes turns each escape into the character it stands for and keeps
 * malformed escapes as written.
 */
#include "json/parser/JSONStrings.h"
#include "platform/AsciiText.h"

std::u16string_view StripJSONQuotes(std::u16string_view token) {
    if (!token.empty() && token.front() == u'"') {
        token.remove_prefix(1);
    }
    // The closing quote is one only when the backslashes before it do not escape it.
    if (!token.empty() && token.back() == u'"') {
        // Counts the backslashes just before the closing quote. For the rest a, backslash, quote,
        // the count is 1, which is odd, so the quote is escaped content and stays; with two
        // backslashes the count is 2 and the quote is dropped.
        std::size_t slashes = 0;
        while (slashes + 1 < token.size() && token[token.size() - 2 - slashes] == u'\\') {
            ++slashes;
        }
        if (slashes % 2 == 0) {
            token.remove_suffix(1);
        }
    }
    return token;
}

namespace {} // namespace

std::u16string DecodeJSONEscapes(std::u16string_view body) {
    std::u16string out;
    out.reserve(body.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
        char16_t c = body[i];
        // A lone backslash at the very end has no escape letter after it and is copied.
        if (c != u'\\' || i + 1 >= body.size()) {
            out += c;
            continue;
        }
        char16_t e = body[i + 1];
        char16_t decoded = 0;
        switch (e) {
        case u'"':
        case u'\\':
        case u'/':
            decoded = e;
            break;
        case u'b':
            decoded = u'\b';
            break;
        case u'f':
            decoded = u'\f';
            break;
        case u'n':
            decoded = u'\n';
            break;
        case u'r':
            decoded = u'\r';
            break;
        case u't':
            decoded = u'\t';
            break;
        case u'u': {
            if (i + 5 < body.size()) {
                int value = 0;
                bool ok = true;
                for (std::size_t k = 2; k < 6; ++k) {
                    int h = qv::HexDigitValue(body[i + k]);
                    ok = ok && h >= 0;
                    value = value * 16 + (h < 0 ? 0 : h);
                }
                if (ok) {
                    out += static_cast<char16_t>(value);
                    i += 5;
                    continue;
                }
            }
            out += c;
            continue;
        }
        // An unknown escape keeps its backslash, and the letter after it is copied on the next
        // pass.
        default:
            out += c;
            continue;
        }
        out += decoded;
        ++i;
    }
    return out;
}
