/*
 * Says whether an item is itself a schema, from its scanned root or else its file extension.
 */
#include "engine/validation/LValidatorBase.h"

#include "engine/util/PathUtils.h"
#include "engine/xml/LXMLInfo.h"

bool LValidatorBase::IsSchemaFile(const LValidateItem& item, const LXMLInfo* info) const {
    // With info null, only the extension decides.
    if (info && info->m_declaresXMLSchema)
        return true;
    return HasFileExtension(item.m_path, u"xsd") || HasFileExtension(item.m_path, u"rng") ||
           HasFileExtension(item.m_path, u"dtd");
}
