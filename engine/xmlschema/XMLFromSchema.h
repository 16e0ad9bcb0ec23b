// The new document of "Create XML from Schema": the XML declaration, then the chosen root
// element, empty, with the schema-instance namespace and the schema's location as a file URL.
#pragma once

#include <string>
#include <string_view>

// With a target namespace the location goes into xsi:schemaLocation (namespace, blank, URL) and
// the namespace becomes the default one; without, into xsi:noNamespaceSchemaLocation. A relative
// schema path is taken from baseFolder (the current folder when empty). Attribute values are
// escaped. Empty root element or schema path: an empty text.
std::u16string CreateXMLFromSchema(std::u16string_view rootElement, std::u16string_view targetNamespace,
                                   std::u16string_view schemaPath, std::u16string_view baseFolder = {});
