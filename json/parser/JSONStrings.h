// Token texts of JSON strings and names as the parser hands them over (quotes and escapes as
// written) turned into the text they stand for, and text turned into a string body.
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

// Appends the body of a JSON string for text: quote and backslash escaped, control characters
// as escapes; plain characters a run at a time. Any string of char16_t takes it (the
// conversion's budget-counted text too).
template <class String> void AppendJSONEscapes(std::u16string_view text, String& out) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0x20 && c != u'"' && c != u'\\')
            continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        switch (c) {
        case u'"':
            out += u"\\\"";
            break;
        case u'\\':
            out += u"\\\\";
            break;
        case u'\n':
            out += u"\\n";
            break;
        case u'\r':
            out += u"\\r";
            break;
        case u'\t':
            out += u"\\t";
            break;
        case u'\b':
            out += u"\\b";
            break;
        case u'\f':
            out += u"\\f";
            break;
        default: {
            static constexpr char16_t kHex[] = u"0123456789abcdef";
            const char16_t escape[] = {u'\\', u'u', u'0', u'0', kHex[(c >> 4) & 0xF], kHex[c & 0xF]};
            out.append(escape, 6);
        }
        }
    }
    out.append(text.data() + run, text.size() - run);
}
