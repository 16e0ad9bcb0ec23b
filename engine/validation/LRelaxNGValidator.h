// The validator offered for RelaxNG schemas. No RelaxNG engine runs in this program, so every
// validation answers with results that say so rather than a silent success.
#pragma once

#include "engine/validation/LValidatorBase.h"

class LRelaxNGValidator : public LValidatorBase {
public:
    bool Init(LXMLCatalog* catalog, LDocumentLoader* loader, bool forceGrammarPool) override { return true; }
    void ApplyParserSettings() override {}
    std::unique_ptr<LValidateResults> Validate(LValidateItem& item) override;
};
