// The new document of "Create XML from Schema": the XML declaration, then the chosen root
// element, empty, with the schema-instance namespace and the schema's location as a file URL.
#pragma once

#include <string>
#include <string_view>

// With a target namespace the location goes into xsi:schemaLocation (the target namespace, blank,
// URL); without, into xsi:noNamespaceSchemaLocation. The root element is in its own namespace
// (rootNamespace, the default namespace when not empty), which for a root the schema imports is
// not the target namespace. A relative schema path is taken from baseFolder (the current folder
// when empty). Attribute values are escaped. Empty root element or schema path: an empty text.
std::u16string CreateXMLFromSchema(std::u16string_view rootElement, std::u16string_view rootNamespace,
                                   std::u16string_view targetNamespace, std::u16string_view schemaPath,
                                   std::u16string_view baseFolder);
