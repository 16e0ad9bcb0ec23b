// The options of the XML to JSON conversion, kept by the application, each XML to JSON task and
// the conversion dialog.
#pragma once

#include <string>

class LXML2JSONOptions {
public:
    bool m_stripNamespacePrefix = false; // false: keep an element's prefix, its colon replaced
    std::u16string m_colonReplacement = u"_";
    bool m_addAttributePrefix = false;
    std::u16string m_attributePrefix = u"@"; // before every attribute name, when added
    bool m_transformFirst = false;           // the caller transforms with the stylesheet first
    std::u16string m_stylesheetPath;
    bool m_allValuesAsStrings = false;       // no typing of element text and attribute values
    bool m_attributeValuesAsStrings = false; // no typing of attribute values
    bool m_preserveWhitespace = false;       // element text keeps its leading and trailing whitespace
};
