/*
 * Checks a name or value about to go into an XML document and returns a message naming the first
 * problem found, or an empty string when there is none. Characters are checked against the Xerces
 * tables for XML 1.0 or 1.1, picked from the document version found through the box.
 * XMLNameProblem checks characters first, then the rules for the box's value type: colon use,
 * prefix declarations found by walking up from the element, and whether an xmlns: attribute may
 * declare its prefix. XMLAttributeValueProblem runs that declaration check against a new value,
 * and XMLValueCharacterProblem scans value text.
 */
#include "grid/core/XMLGridNames.h"

#include <cstdio>

#include <xercesc/util/XMLChar.hpp>

#include "grid/core/LGridBox.h"
#include "grid/core/LGridBoxXMLDataAccessor.h"
#include "grid/core/XMLGridBoxes.h"

using namespace xercesc;

namespace {

// The only namespace name the prefix xml may be bound to. DeclarationProblem compares against it.
constexpr std::u16string_view kXMLNamespace = u"http://www.w3.org/XML/1998/namespace";

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// A null box, or a box without data, gives kXMLTypeNone, so parents can be tested without their
// own null checks.
int TypeOf(const LGridBox* box) {
    return box != nullptr && box->GetData() != nullptr ? box->GetData()->GetValueType() : kXMLTypeNone;
}

std::u16string Quoted(std::u16string_view text) {
    return u"\"" + std::u16string(text) + u"\"";
}

bool IsXML11(const LGridBox* box) {
    return DocumentVersion(box) == LXMLVersion::V11;
}

// Why the text is not an XML name (the first character that cannot stand where it is); empty
// when it is one.
std::u16string NameCharacterProblem(std::u16string_view name, bool xml11) {
    // The loop steps one code unit, or two for a well-formed surrogate pair. The pair's low half
    // goes to Xerces as c2. A lone surrogate never fits. For example, "1a" stops at index 0 and
    // gives the message '"1a" is not an XML name ("1" cannot start one)'.
    for (std::size_t i = 0; i < name.size();) {
        const char16_t c = name[i];
        const bool pair = IsHighSurrogate(c) && i + 1 < name.size() && IsLowSurrogate(name[i + 1]);
        const char16_t c2 = pair ? name[i + 1] : 0;
        const bool lone = !pair && (IsHighSurrogate(c) || IsLowSurrogate(c));
        const bool fits =
            !lone &&
            (i == 0 ? (xml11 ? XMLChar1_1::isFirstNameChar(c, c2) : XMLChar1_0::isFirstNameChar(c, c2))
                    : (xml11 ? XMLChar1_1::isNameChar(c, c2) : XMLChar1_0::isNameChar(c, c2)));
        const std::size_t units = pair ? 2 : 1;
        if (!fits) {
            const std::u16string bad(name.substr(i, units));
            return Quoted(name) + u" is not an XML name (" + Quoted(bad) +
                   (i == 0 ? u" cannot start one)" : u" cannot stand in one)");
        }
        i += units;
    }
    return {};
}

// At most one ':', with a prefix before it and a local name after it.
bool IsPrefixedOrPlain(std::u16string_view name) {
    const std::size_t colon = name.find(u':');
    if (colon == std::u16string_view::npos)
        return true;
    // "a:b" passes, while ":b" (colon at 0), "a:" (nothing after) and "a:b:c" (second colon) fail.
    return colon > 0 && colon + 1 < name.size() && name.find(u':', colon + 1) == std::u16string_view::npos;
}

// The nearest declaration of the prefix, from the element up: its namespace name; false when no
// element declares it.
bool FindDeclaration(const LGridBox* element, std::u16string_view prefix, std::u16string& namespaceName) {
    const std::u16string attribute = u"xmlns:" + std::u16string(prefix);
    // Boxes that are not elements are skipped on the way up. The first xmlns:prefix attribute met
    // is the nearest declaration, so it shadows any declaration further up.
    for (const LGridBox* e = element; e != nullptr; e = e->GetParent()) {
        if (TypeOf(e) != kXMLTypeElement)
            continue;
        for (const LGridBox* child : e->Children())
            if (TypeOf(child) == kXMLTypeAttribute && child->GetName() == attribute) {
                namespaceName = child->GetValue();
                return true;
            }
    }
    return false;
}

// Why an element's or attribute's prefix cannot stand at the element; empty when it can.
std::u16string PrefixProblem(const LGridBox* element, std::u16string_view name) {
    const std::size_t colon = name.find(u':');
    if (colon == std::u16string_view::npos)
        return {};
    const std::u16string_view prefix = name.substr(0, colon);
    // The prefix xml is bound by the namespaces rules themselves and needs no declaration.
    if (prefix == u"xml")
        return {};
    if (prefix == u"xmlns")
        return u"The prefix \"xmlns\" only declares namespaces";
    std::u16string namespaceName;
    // An empty namespace name counts as undeclared, since an empty xmlns:p value undeclares p in
    // XML 1.1.
    if (element == nullptr || !FindDeclaration(element, prefix, namespaceName) || namespaceName.empty())
        return u"The prefix " + Quoted(prefix) + u" of " + Quoted(name) + u" is not declared here";
    return {};
}

// Why the attribute cannot declare the prefix with its value; empty when it can.
std::u16string DeclarationProblem(std::u16string_view name, std::u16string_view prefix,
                                  std::u16string_view value, bool xml11) {
    // name is the whole attribute name, and prefix is the part after "xmlns:".
    if (prefix == u"xmlns")
        return u"The prefix \"xmlns\" is never declared";
    if (prefix == u"xml")
        return value == kXMLNamespace ? std::u16string()
                                      : Quoted(name) + u" may only name " + std::u16string(kXMLNamespace);
    // XML 1.1 accepts an empty value here because it undeclares the prefix. XML 1.0 namespaces
    // forbid it.
    if (value.empty() && !xml11)
        return Quoted(name) + u" needs a namespace name (a value) in XML 1.0";
    return {};
}

} // namespace

std::u16string XMLNameProblem(const LGridBox* box, int valueType, std::u16string_view name) {
    // Without a box there is no document version or context, so nothing is reported.
    if (box == nullptr)
        return {};
    const bool xml11 = IsXML11(box);
    std::u16string problem = NameCharacterProblem(name, xml11);
    if (!problem.empty())
        return problem;
    // Processing instruction targets and notation names may hold no colon at all. Element,
    // attribute and document type names go on to the prefixed-name rules. Other types have no
    // further name rules.
    switch (valueType) {
    case kXMLTypeProcessingInstruction:
    case kXMLTypeNotation:
        if (name.find(u':') != std::u16string_view::npos)
            return Quoted(name) + u" holds a \":\", which only element and attribute names may";
        return {};
    case kXMLTypeElement:
    case kXMLTypeAttribute:
    case kXMLTypeDocumentType:
        break;
    default:
        return {};
    }
    if (!IsPrefixedOrPlain(name))
        return Quoted(name) + u" is not a prefixed name (one \":\" between two names)";
    // A document type name must be prefixed or plain, but its prefix is not looked up.
    if (valueType == kXMLTypeDocumentType)
        return {};
    if (valueType == kXMLTypeElement)
        return PrefixProblem(box, name);
    // An attribute of the XML declaration is a pseudo-attribute: no namespaces there.
    const LGridBox* element = box->GetParent();
    if (TypeOf(element) != kXMLTypeElement)
        return {};
    // The declaration is checked with the attribute's current value. For example, renaming an
    // empty-valued attribute to xmlns:p in XML 1.0 is reported.
    if (name.substr(0, 6) == u"xmlns:")
        return DeclarationProblem(name, name.substr(6), box->GetValue(), xml11);
    return PrefixProblem(element, name);
}

std::u16string XMLAttributeValueProblem(const LGridBox* box, std::u16string_view value) {
    // Only xmlns: attributes of elements have value rules here. Every other box passes.
    if (box == nullptr || TypeOf(box) != kXMLTypeAttribute || TypeOf(box->GetParent()) != kXMLTypeElement)
        return {};
    const std::u16string name = box->GetName();
    if (name.substr(0, 6) != u"xmlns:")
        return {};
    return DeclarationProblem(name, std::u16string_view(name).substr(6), value, IsXML11(box));
}

std::u16string XMLValueCharacterProblem(const LGridBox* box, std::u16string_view value) {
    const bool xml11 = IsXML11(box);
    // A well-formed pair is skipped as a unit. A lone surrogate, U+FFFE, U+FFFF and NUL never fit.
    // Other C0 controls except tab, LF and CR fit only in XML 1.1, so U+0001 in 1.0 gives "The
    // character U+0001 cannot stand in an XML 1.0 document".
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char16_t c = value[i];
        bool fits = true;
        if (IsHighSurrogate(c) && i + 1 < value.size() && IsLowSurrogate(value[i + 1]))
            ++i;
        else if (IsHighSurrogate(c) || IsLowSurrogate(c) || c == 0xFFFE || c == 0xFFFF || c == 0)
            fits = false;
        else if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            fits = xml11;
        if (!fits) {
            char code[8];
            // A char16_t never needs more than four hex digits, so copying four characters takes
            // the whole code.
            std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(c));
            return u"The character U+" + std::u16string(code, code + 4) + u" cannot stand in an XML " +
                   (xml11 ? u"1.1" : u"1.0") + u" document";
        }
    }
    return {};
}
