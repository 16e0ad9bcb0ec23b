// A message of the XML parser, with the byte offset of its place in the parsed entity.
#pragma once

#include "engine/results/LValidateResult.h"

class LXercesValidateResult : public LValidateResult {
public:
    LXercesValidateResult() = default;
    LXercesValidateResult(const LXercesValidateResult&) = default;
    LXercesValidateResult& operator=(const LXercesValidateResult&) = default;

    std::unique_ptr<LValidateResult> Clone() const override;

    std::int64_t m_byteOffset = 0; // 0 when the parser reports none
};
