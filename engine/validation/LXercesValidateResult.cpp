/*
 * Copies a parser message record whole, keeping its class and its byte offset.
 */
#include "engine/validation/LXercesValidateResult.h"

std::unique_ptr<LValidateResult> LXercesValidateResult::Clone() const {
    return std::make_unique<LXercesValidateResult>(*this);
}
