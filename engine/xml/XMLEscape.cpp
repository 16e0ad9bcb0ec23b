#include "engine/xml/XMLEscape.h"

namespace {

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// A control that an XML 1.1 document holds only as a reference (U+0085 read raw would even turn
// into a line feed there).
bool IsReferencedControl(char16_t c) {
    return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || (c >= 0x7F && c <= 0x9F);
}

void AppendCharReference(std::u16string& out, char16_t c, bool hex) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    const unsigned base = hex ? 16 : 10;
    char16_t digits[8];
    int n = 0;
    for (unsigned value = c; n == 0 || value != 0; value /= base)
        digits[n++] = kDigits[value % base];
    out += hex ? u"&#x" : u"&#";
    while (n > 0)
        out += digits[--n];
    out += u';';
}

// The escape of c under the rules; null: c stays as it is.
const char16_t* EscapeOf(char16_t c, LXMLEscape rules) {
    const bool attribute = rules == LXMLEscape::Attribute || rules == LXMLEscape::TokenAttribute ||
                           rules == LXMLEscape::ResultsAttribute;
    const bool hex = rules == LXMLEscape::ResultsText || rules == LXMLEscape::ResultsAttribute;
    switch (c) {
    case u'&':
        return u"&amp;";
    case u'<':
        return u"&lt;";
    case u'>':
        return attribute ? nullptr : u"&gt;";
    case u'"':
        return attribute ? u"&quot;" : nullptr;
    case u'\t':
        if (rules == LXMLEscape::Attribute || rules == LXMLEscape::ResultsAttribute)
            return hex ? u"&#x9;" : u"&#9;";
        return nullptr;
    case u'\n':
        if (rules == LXMLEscape::Attribute || rules == LXMLEscape::ResultsAttribute)
            return hex ? u"&#xA;" : u"&#10;";
        return nullptr;
    case u'\r':
        if (rules == LXMLEscape::Text || rules == LXMLEscape::TokenAttribute)
            return nullptr;
        return hex ? u"&#xD;" : u"&#13;";
    default:
        return nullptr;
    }
}

void AppendCharData(std::u16string& out, std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'&') {
            out += u"&amp;";
        } else if (c == u'<') {
            out += u"&lt;";
        } else if (c == u'>' && i >= 2 && text[i - 1] == u']' && text[i - 2] == u']') {
            out += u"&gt;";
        } else if (c >= 0x7F && c <= 0x9F) {
            AppendCharReference(out, c, false);
        } else if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            out += c;
            out += text[++i];
        } else if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || IsHighSurrogate(c) ||
                   IsLowSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
            out += u'\uFFFD';
        } else {
            out += c;
        }
    }
}

} // namespace

void AppendEscapedXML(std::u16string& out, std::u16string_view text, LXMLEscape rules) {
    if (rules == LXMLEscape::CharData) {
        AppendCharData(out, text);
        return;
    }
    const bool hex = rules == LXMLEscape::ResultsText || rules == LXMLEscape::ResultsAttribute;
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t* escape = EscapeOf(text[i], rules);
        if (escape || IsReferencedControl(text[i])) {
            out.append(text.substr(plain, i - plain));
            if (escape)
                out += escape;
            else
                AppendCharReference(out, text[i], hex);
            plain = i + 1;
        }
    }
    out.append(text.substr(plain));
}
