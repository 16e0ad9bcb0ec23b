/*
 * Keeps the catalog and loader for later checks; ignores the force flag.
 */
#include "json/validation/LJSONValidatorBase.h"

bool LJSONValidatorBase::Init(LXMLCatalog* catalog, LDocumentLoader* loader, bool) {
    m_catalog = catalog;
    m_loader = loader;
    return true;
}
