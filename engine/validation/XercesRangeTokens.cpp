/*
 * Reads three private fields of the library's class token. QV_PRIVATE_MEMBER gives each one a tag,
 * Get on that tag yields a member pointer, and each accessor applies it to the token and returns
 * the field.
 */
#include "engine/validation/XercesRangeTokens.h"

#include <xercesc/util/regx/RangeToken.hpp>

#include "engine/validation/PrivateMember.h"

using namespace xercesc;

QV_PRIVATE_MEMBER(RangeTokenRangesTag, RangeToken, XMLInt32*, fRanges);
QV_PRIVATE_MEMBER(RangeTokenCountTag, RangeToken, unsigned int, fElemCount);
QV_PRIVATE_MEMBER(RangeTokenManagerTag, RangeToken, MemoryManager*, fMemoryManager);

namespace xsdpattern {

const XMLInt32* TokenRanges(const RangeToken& token) {
    return token.*Get(RangeTokenRangesTag());
}

unsigned int TokenRangeValues(const RangeToken& token) {
    return token.*Get(RangeTokenCountTag());
}

MemoryManager* TokenManager(const RangeToken& token) {
    return token.*Get(RangeTokenManagerTag());
}

} // namespace xsdpattern
