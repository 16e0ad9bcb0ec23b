// The base of the JSON validators: the document loader, the schema text of the JSON Schema
// validator, and the results of the check in progress.
#pragma once

#include <memory>
#include <string>

#include "engine/validation/LValidatorBase.h"

class LJSONValidatorResults;

class LJSONValidatorBase : public LValidatorBase {
public:
    // Keeps the loader and the catalog (whose "uri" and "rewriteURI" entries map the addresses
    // of referenced schemas to local files); the force flag means nothing to JSON.
    bool Init(LXMLCatalog* catalog, LDocumentLoader* loader, bool forceGrammarPool) override;
    void ApplyParserSettings() override {}
    std::unique_ptr<LValidateResults> Validate(LValidateItem& item) override { return nullptr; }

    // The results being filled by the last check; valid while their owner keeps them.
    LJSONValidatorResults* GetRunningResults() const { return m_runningResults; }

protected:
    std::u16string m_schemaText;
    LJSONValidatorResults* m_runningResults = nullptr;
};
