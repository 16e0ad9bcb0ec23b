#include "engine/xml/LXMLInfo.h"

#include <algorithm>

bool LXMLInfo::HasSchemaReference() const {
    return m_hasDOCTYPE || (m_usesSchemaInstanceNamespace &&
                            (!m_schemaLocationNames.empty() || !m_noNamespaceSchemaLocationNames.empty()));
}

bool LXMLInfo::UsesISOSchematronNamespace() const {
    return std::find(m_namespaceURIs.begin(), m_namespaceURIs.end(), kISOSchematronNamespace) !=
           m_namespaceURIs.end();
}

bool LXMLInfo::UsesSchematron15Namespace() const {
    return std::find(m_namespaceURIs.begin(), m_namespaceURIs.end(), kSchematron15Namespace) !=
           m_namespaceURIs.end();
}
