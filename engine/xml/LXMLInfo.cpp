#include "engine/xml/LXMLInfo.h"

bool LXMLInfo::HasSchemaReference() const {
    return m_hasDOCTYPE || (m_usesSchemaInstanceNamespace &&
                            (!m_schemaLocationNames.empty() || !m_noNamespaceSchemaLocationNames.empty()));
}
