#include "json/validation/LJSONValidatorBase.h"

bool LJSONValidatorBase::Init(LXMLCatalog*, LDocumentLoader* loader, bool) {
    m_loader = loader;
    return true;
}
