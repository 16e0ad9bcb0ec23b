/*
 * Answers schema and Schematron questions from the fields a scan has filled in, and classifies XML
 * Signature namespace URIs.
 */
#include "engine/xml/LXMLInfo.h"

#include <algorithm>

bool LXMLInfo::HasSchemaReference() const {
    // A DOCTYPE is enough on its own, while location attributes count only alongside a
    // schema-instance declaration.
    return m_hasDOCTYPE || (m_usesSchemaInstanceNamespace &&
                            (!m_schemaLocationNames.empty() || !m_noNamespaceSchemaLocationNames.empty()));
}

bool LXMLInfo::UsesISOSchematronNamespace() const {
    // The comparison is exact and case-sensitive against each declared URI.
    return std::find(m_namespaceURIs.begin(), m_namespaceURIs.end(), kISOSchematronNamespace) !=
           m_namespaceURIs.end();
}

bool LXMLInfo::UsesSchematron15Namespace() const {
    return std::find(m_namespaceURIs.begin(), m_namespaceURIs.end(), kSchematron15Namespace) !=
           m_namespaceURIs.end();
}

bool GetSignatureNamespaceKind(std::u16string_view text, std::int32_t& kind) {
    static constexpr std::u16string_view dsig = u"http://www.w3.org/2000/09/xmldsig#";
    static constexpr std::u16string_view dsig11 = u"http://www.w3.org/2009/xmldsig11#";
    if (text.starts_with(dsig)) {
        kind = 0;
        return true;
    }
    if (text.starts_with(dsig11)) {
        kind = 1;
        return true;
    }
    return false;
}
