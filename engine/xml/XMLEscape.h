// Text written into markup by hand.
#pragma once

#include <string>
#include <string_view>

// Appends text escaped for element content (&, <, >) or for a double-quoted attribute value
// (&, <, " and the tab, line feed and carriage return as character references, so that they
// survive attribute-value normalisation).
void AppendEscapedXML(std::u16string& out, std::u16string_view text, bool attribute);
