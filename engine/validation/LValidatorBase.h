// The interface of every validator: set up with the catalog and the document loader, then asked
// to check an item, returning a new results object that the caller owns.
#pragma once

#include <memory>

#include "engine/results/LValidateItem.h"
#include "engine/results/LValidateResults.h"

class LXMLCatalog;
class LDocumentLoader;
class LXMLInfo;

class LValidatorBase {
public:
    LValidatorBase() = default;
    LValidatorBase(const LValidatorBase&) = delete;
    LValidatorBase& operator=(const LValidatorBase&) = delete;
    virtual ~LValidatorBase() = default;

    // catalog and loader are not owned; implementations that use them store them.
    virtual bool Init(LXMLCatalog* catalog, LDocumentLoader* loader, bool forceGrammarPool) { return true; }
    virtual void ApplyParserSettings() {}
    // Null when no results object is produced.
    virtual std::unique_ptr<LValidateResults> Validate(LValidateItem& item) = 0;

    // The item is a schema or DTD: its scanned root declares the XML Schema namespace, or its
    // path ends in .xsd, .rng or .dtd.
    bool IsSchemaFile(const LValidateItem& item, const LXMLInfo* info = nullptr) const;

protected:
    LXMLCatalog* m_catalog = nullptr;
    LDocumentLoader* m_loader = nullptr;
};
