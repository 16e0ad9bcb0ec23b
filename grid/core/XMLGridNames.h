// The names an XML grid may give its boxes: what a namespace-aware parser takes back from the
// written document. The grid refuses any other with the reason these give, and never changes a
// typed name into another.
#pragma once

#include <string>
#include <string_view>

class LGridBox;

// Why the box (of the value type, in its place in the tree) cannot take the name; empty when it
// can. An element, attribute or document type needs an XML name with at most one ':' between a
// prefix and a local name; an element's or attribute's prefix must be declared (xmlns:p with a
// namespace name) on its element or above, "xml" excepted; "xmlns" only declares, and a
// declaration of a prefix needs a namespace name in XML 1.0. A processing instruction's target
// and a notation's name hold no ':'. Names follow the document's XML version (1.0 or 1.1).
std::u16string XMLNameProblem(const LGridBox* box, int valueType, std::u16string_view name);

// Why the attribute box cannot take the value; empty when it can: an XML 1.0 declaration of a
// prefix (xmlns:p) needs a namespace name.
std::u16string XMLAttributeValueProblem(const LGridBox* box, std::u16string_view value);

// Why the value cannot stand in the box's document; empty when it can: XML 1.0 holds no C0
// control but tab, line feed and carriage return, XML 1.1 no NUL (its other controls are written
// as references), and neither a surrogate without its other half, U+FFFE or U+FFFF.
std::u16string XMLValueCharacterProblem(const LGridBox* box, std::u16string_view value);
