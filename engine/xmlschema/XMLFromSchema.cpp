/*
 * Builds a new document's text that points at a schema. The root name goes in as given, and every
 * attribute value goes through the Attribute escaping rule, which also writes tabs and line breaks
 * as references.
 */
#include "engine/xmlschema/XMLFromSchema.h"

#include "engine/xml/XMLEscape.h"
#include "platform/FileUrl.h"

namespace {

std::u16string AttributeValue(std::u16string_view text) {
    std::u16string out;
    AppendEscapedXML(out, text, LXMLEscape::Attribute);
    return out;
}

} // namespace

std::u16string CreateXMLFromSchema(std::u16string_view rootElement, std::u16string_view rootNamespace,
                                   std::u16string_view targetNamespace, std::u16string_view schemaPath,
                                   std::u16string_view baseFolder) {
    if (rootElement.empty() || schemaPath.empty())
        return {};
    const std::u16string root(rootElement);
    // The URL is escaped once here and used by whichever location attribute applies.
    const std::u16string url = AttributeValue(qv::FileUrlFromPath(schemaPath, baseFolder));
    std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root +
                          u" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";
    if (!targetNamespace.empty())
        text += u" \n\txsi:schemaLocation=\"" + AttributeValue(targetNamespace) + u" " + url + u"\"";
    else
        text += u" \n\txsi:noNamespaceSchemaLocation=\"" + url + u"\"";
    if (!rootNamespace.empty())
        text += u" \n\txmlns=\"" + AttributeValue(rootNamespace) + u"\"";
    // The root is written as an empty element with separate start and end tags.
    text += u">\n</" + root + u">";
    return text;
}
