// A record of the JSON checks: a validation result that also knows the last column it covers,
// so that errors following each other on a line grow one record.
#pragma once

#include <cstdint>

#include "engine/results/LValidateResult.h"

class LJSONValidatorResult : public LValidateResult {
public:
    // The description, then the instance and schema pointers (no XPath, no file).
    std::u16string GetText() const override;

    std::int32_t m_lastColumn = 0;
};
