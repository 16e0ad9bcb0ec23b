// The JSON syntax (well-formed) check of files and texts.
#pragma once

#include <memory>

#include "json/validation/LJSONValidatorBase.h"
#include "json/validation/LJSONValidatorResults.h"

class LJSONValidator : public LJSONValidatorBase {
public:
    // Checks nothing: empty results, not done.
    std::unique_ptr<LValidateResults> Validate(LValidateItem& item) override;

    // Checks the item's text (in memory, through the document loader, or read from its file, up
    // to 1,000,000,000 bytes). Well-formed when no record was produced; at most 51 records.
    std::unique_ptr<LJSONValidatorResults> CheckWellFormed(const LValidateItem& item);
};
