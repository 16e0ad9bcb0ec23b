/*
 * Escapes text for XML output under the rules in LXMLEscape. FormOf decides for each code unit
 * whether it is written raw, as a named entity, as a numeric reference or as U+FFFD.
 * AppendEscapedXML copies each run of raw units with one append and writes the escaped units
 * between the runs, using AppendXMLCharReference for references.
 */
#include "engine/xml/XMLEscape.h"

namespace {

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
bool IsC0Control(char16_t c) {
    return c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
}
bool IsC1Control(char16_t c) {
    return c >= 0x7F && c <= 0x9F;
}

// XML 1.1 reads a raw U+2028 as a line end.
constexpr char16_t kLineSeparator = 0x2028;
constexpr char16_t kReplacement = 0xFFFD;

enum class Form { Raw, Entity, Reference, Replacement };

Form ControlForm(LXMLControls controls) {
    switch (controls) {
    case LXMLControls::References:
        return Form::Reference;
    case LXMLControls::Replaced:
        return Form::Replacement;
    case LXMLControls::Kept:
        break;
    }
    return Form::Raw;
}

// How text[i] is written; entity: its escape when the form is Entity.
Form FormOf(std::u16string_view text, std::size_t i, const LXMLEscape& rules, LXMLVersion version,
            const char16_t*& entity) {
    const char16_t c = text[i];
    const bool attribute = rules.m_context == LXMLContext::Attribute;
    const bool newlineReferences = rules.m_newlines == LXMLNewlines::References;
    switch (c) {
    case u'&':
        entity = u"&amp;";
        return Form::Entity;
    case u'<':
        entity = u"&lt;";
        return Form::Entity;
    case u'>': {
        // In CharData only the '>' that closes "]]>" is escaped, found by looking back two units.
        // Text escapes every '>', and the Attribute context leaves it raw.
        const bool endsSection = i >= 2 && text[i - 1] == u']' && text[i - 2] == u']';
        if (rules.m_context == LXMLContext::Text ||
            (rules.m_context == LXMLContext::CharData && endsSection)) {
            entity = u"&gt;";
            return Form::Entity;
        }
        return Form::Raw;
    }
    case u'"':
        if (attribute || rules.m_bothQuotes) {
            entity = u"&quot;";
            return Form::Entity;
        }
        return Form::Raw;
    case u'\'':
        if (rules.m_bothQuotes) {
            entity = u"&apos;";
            return Form::Entity;
        }
        return Form::Raw;
    // Tab and line feed become references in attributes under References, and in every context
    // under AllReferences; otherwise they stay raw.
    case u'\t':
    case u'\n':
        return (attribute && newlineReferences) || rules.m_newlines == LXMLNewlines::AllReferences
                   ? Form::Reference
                   : Form::Raw;
    case u'\r':
        return rules.m_newlines != LXMLNewlines::Kept ? Form::Reference : Form::Raw;
    default:
        break;
    }
    if (IsC0Control(c))
        return ControlForm(rules.m_c0Controls);
    if (IsC1Control(c))
        return ControlForm(rules.m_c1Controls);
    if (c == kLineSeparator && version == LXMLVersion::V11)
        return Form::Reference;
    // The checks for lone surrogates, U+FFFE and U+FFFF run only when C0 controls are Replaced, so
    // under Kept or References these stay raw.
    if (rules.m_c0Controls == LXMLControls::Replaced) {
        // What else XML 1.0 cannot hold: half a surrogate pair, U+FFFE and U+FFFF.
        if (IsHighSurrogate(c))
            return i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? Form::Raw : Form::Replacement;
        if (IsLowSurrogate(c))
            return i > 0 && IsHighSurrogate(text[i - 1]) ? Form::Raw : Form::Replacement;
        if (c == 0xFFFE || c == 0xFFFF)
            return Form::Replacement;
    }
    return Form::Raw;
}

} // namespace

void AppendEscapedXML(std::u16string& out, std::u16string_view text, const LXMLEscape& rules,
                      LXMLVersion version) {
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t* entity = nullptr;
        const Form form = FormOf(text, i, rules, version, entity);
        if (form == Form::Raw)
            continue;
        // Flushes the raw run before the escaped unit; plain then points just past that unit.
        out.append(text.substr(plain, i - plain));
        if (form == Form::Entity)
            out += entity;
        else if (form == Form::Reference)
            AppendXMLCharReference(out, text[i], rules.m_hex, rules.m_referenceDigits);
        else
            out += kReplacement;
        plain = i + 1;
    }
    // The tail after the last escaped unit, or the whole text if nothing was escaped.
    out.append(text.substr(plain));
}

void AppendXMLCharReference(std::u16string& out, char32_t c, bool hex, unsigned minDigits) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    const unsigned base = hex ? 16 : 10;
    char16_t digits[8];
    unsigned n = 0;
    // Digits are produced least significant first and written back in reverse. The loop runs at
    // least once, so 0 gives "0". For example, 0x9 in hex with minDigits 2 gives "&#x09;", and 13
    // in decimal without padding gives "&#13;".
    for (char32_t value = c; n == 0 || value != 0; value /= base)
        digits[n++] = kDigits[value % base];
    out += hex ? u"&#x" : u"&#";
    for (unsigned pad = n; pad < minDigits; ++pad)
        out += u'0';
    while (n > 0)
        out += digits[--n];
    out += u';';
}
