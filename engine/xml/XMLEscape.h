// Text written into markup by hand: one escaper, each caller naming the rule its output keeps.
// A rule is a set of independent choices; the named rules below are the ones callers use, and
// a default rule is Text. Output for an XML 1.1 document also writes U+2028 as a reference under
// every rule: an XML 1.1 reader turns it into a line feed (as it does U+0085, a C1 control);
// XML 1.0 output keeps it as it is.
#pragma once

#include <string>
#include <string_view>

// Where the text goes, which decides the markup characters escaped.
enum class LXMLContext {
    // Element content: &, < and >.
    Text,
    // A double-quoted attribute value: &, < and ".
    Attribute,
    // Element content escaped as little as any parser needs: & and <, and the > of "]]>".
    CharData,
};

// The blanks a reader would change (a literal carriage return turns into a line feed; in an
// attribute value the tab and the line feed turn into spaces too).
enum class LXMLNewlines {
    Kept,
    // As character references: the carriage return in content; tab, line feed and carriage
    // return in an attribute value.
    References,
    // Tab, line feed and carriage return as character references in any context.
    AllReferences,
};

// What happens to a control character: C0 (but tab, line feed and carriage return) or C1
// (U+007F to U+009F).
enum class LXMLControls {
    // A character reference: a document of either version reads back a C1 control so, an XML 1.1
    // document a C0 one too (a C0 control has no form at all in XML 1.0, raw or referenced).
    References,
    // U+FFFD. For C0 controls the other characters XML 1.0 cannot hold (lone surrogates, U+FFFE,
    // U+FFFF) are replaced too.
    Replaced,
    // As it is (an XML 1.0 document holds a raw C1 control; nothing holds a raw C0 one).
    Kept,
};

struct LXMLEscape {
    LXMLContext m_context = LXMLContext::Text;
    LXMLNewlines m_newlines = LXMLNewlines::Kept;
    LXMLControls m_c0Controls = LXMLControls::References;
    LXMLControls m_c1Controls = LXMLControls::References;
    // Both quote characters as &quot; and &apos;, in any context; else only an attribute
    // value's " is escaped.
    bool m_bothQuotes = false;
    // Character references in hexadecimal (&#xD;) rather than decimal (&#13;).
    bool m_hex = false;
    // Character references padded with zeros to at least this many digits (4: &#0013;).
    unsigned m_referenceDigits = 0;

    bool operator==(const LXMLEscape&) const = default;

    // Element content: &, < and >.
    static const LXMLEscape Text;
    // Element content whose carriage returns survive a reader: as Text, the carriage return as
    // &#13;.
    static const LXMLEscape TextKeepingCR;
    // A double-quoted attribute value: &, < and ", and the tab, line feed and carriage return as
    // &#9; &#10; &#13;, so that they survive attribute-value normalisation.
    static const LXMLEscape Attribute;
    // A double-quoted attribute value read back as a list of tokens (its blanks may normalise):
    // &, < and " only.
    static const LXMLEscape TokenAttribute;
    // The validator's results file: content as Text with the carriage return as &#xD;, attribute
    // values as Attribute with hexadecimal references (&#x9; &#xA; &#xD;).
    static const LXMLEscape ResultsText;
    static const LXMLEscape ResultsAttribute;
    // Character data that every XML parser accepts: & and <, the > of "]]>", U+007F to U+009F as
    // references, and characters XML 1.0 cannot hold (C0 controls, lone surrogates, U+FFFE,
    // U+FFFF) as U+FFFD.
    static const LXMLEscape CharData;
    // A JSON string's characters as element content: as Text, both quotes escaped, tab, line feed
    // and carriage return as four-digit references (&#0009;), C1 controls as they are, and the
    // characters XML 1.0 cannot hold as U+FFFD.
    static const LXMLEscape JSONStringText;
};

inline constexpr LXMLEscape LXMLEscape::Text{};
inline constexpr LXMLEscape LXMLEscape::TextKeepingCR{.m_newlines = LXMLNewlines::References};
inline constexpr LXMLEscape LXMLEscape::Attribute{.m_context = LXMLContext::Attribute,
                                                  .m_newlines = LXMLNewlines::References};
inline constexpr LXMLEscape LXMLEscape::TokenAttribute{.m_context = LXMLContext::Attribute};
inline constexpr LXMLEscape LXMLEscape::ResultsText{.m_newlines = LXMLNewlines::References, .m_hex = true};
inline constexpr LXMLEscape LXMLEscape::ResultsAttribute{
    .m_context = LXMLContext::Attribute, .m_newlines = LXMLNewlines::References, .m_hex = true};
inline constexpr LXMLEscape LXMLEscape::CharData{.m_context = LXMLContext::CharData,
                                                 .m_c0Controls = LXMLControls::Replaced};
inline constexpr LXMLEscape LXMLEscape::JSONStringText{.m_newlines = LXMLNewlines::AllReferences,
                                                       .m_c0Controls = LXMLControls::Replaced,
                                                       .m_c1Controls = LXMLControls::Kept,
                                                       .m_bothQuotes = true,
                                                       .m_referenceDigits = 4};

// The version of the document the output goes into.
enum class LXMLVersion { V10, V11 };

void AppendEscapedXML(std::u16string& out, std::u16string_view text, const LXMLEscape& rules,
                      LXMLVersion version = LXMLVersion::V10);
// A character reference to c (any code point), with at least minDigits digits (upper-case hex).
void AppendXMLCharReference(std::u16string& out, char32_t c, bool hex, unsigned minDigits = 0);
