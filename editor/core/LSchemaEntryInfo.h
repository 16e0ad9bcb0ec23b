// What the schema says about an element or attribute at the caret: the facts the editor's entry
// helpers (completion lists, call tips) offer. Filled by the schema lookup, shown by the text view.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LSchemaItemInfo {
    std::vector<std::u16string> m_enumeration;
    std::vector<std::u16string> m_patterns;
    std::u16string m_documentation;
    std::u16string m_typeName;

    void Clear() {
        m_enumeration.clear();
        m_patterns.clear();
        m_documentation.clear();
        m_typeName.clear();
    }
};

struct LSchemaElementInfo : LSchemaItemInfo {
    std::u16string m_name;
    std::u16string m_namespaceURI;
    std::int32_t m_minOccurs = 0;
    std::int32_t m_maxOccurs = -1; // -1: unbounded or not given

    void Clear() {
        LSchemaItemInfo::Clear();
        m_name.clear();
        m_namespaceURI.clear();
        m_minOccurs = 0;
        m_maxOccurs = -1;
    }
};

struct LSchemaAttributeInfo : LSchemaItemInfo {
    std::u16string m_name;
    bool m_required = false;
    // The allowed values of the attribute's type (m_documentation holds the annotation's raw text).
    std::vector<std::u16string> m_typeEnumeration;

    void Clear() {
        LSchemaItemInfo::Clear();
        m_name.clear();
        m_required = false;
        m_typeEnumeration.clear();
    }
};
