// Text written into markup by hand: one escaper, each caller naming the rules its output keeps.
// Under every rule but CharData, the controls XML 1.1 takes only as references (C0 but tab, line
// feed and carriage return; U+007F to U+009F) are written as character references, so that a
// document of either version reads back what was written (a C0 control has no form at all in
// XML 1.0, raw or referenced).
#pragma once

#include <string>
#include <string_view>

enum class LXMLEscape {
    // Element content: &, < and >.
    Text,
    // Element content whose carriage returns survive a reader (which turns a literal one into a
    // line feed): &, <, > and the carriage return as &#13;.
    TextKeepingCR,
    // A double-quoted attribute value: &, < and ", and the tab, line feed and carriage return as
    // &#9; &#10; &#13;, so that they survive attribute-value normalisation.
    Attribute,
    // A double-quoted attribute value read back as a list of tokens (its blanks may normalise):
    // &, < and " only.
    TokenAttribute,
    // The validator's results file: content as Text with the carriage return as &#xD;, attribute
    // values as Attribute with hexadecimal references (&#x9; &#xA; &#xD;).
    ResultsText,
    ResultsAttribute,
    // Character data that every XML parser accepts: & and <, the > of "]]>", U+007F to U+009F as
    // references, and characters XML 1.0 cannot hold (C0 controls, lone surrogates, U+FFFE,
    // U+FFFF) as U+FFFD.
    CharData,
};

void AppendEscapedXML(std::u16string& out, std::u16string_view text, LXMLEscape rules);
