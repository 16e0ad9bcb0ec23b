#include "engine/validation/XercesRangeTokens.h"

#include <xercesc/util/regx/RangeToken.hpp>

using namespace xercesc;

namespace {

// An explicit instantiation may name a private member.
template <typename Tag, typename Tag::type Member> struct PrivateAccess {
    friend typename Tag::type Get(Tag) { return Member; }
};
struct RangesTag {
    using type = XMLInt32* RangeToken::*;
    friend type Get(RangesTag);
};
struct CountTag {
    using type = unsigned int RangeToken::*;
    friend type Get(CountTag);
};
struct ManagerTag {
    using type = MemoryManager* RangeToken::*;
    friend type Get(ManagerTag);
};
template struct PrivateAccess<RangesTag, &RangeToken::fRanges>;
template struct PrivateAccess<CountTag, &RangeToken::fElemCount>;
template struct PrivateAccess<ManagerTag, &RangeToken::fMemoryManager>;

} // namespace

namespace xsdpattern {

const XMLInt32* TokenRanges(const RangeToken& token) {
    return token.*Get(RangesTag());
}

unsigned int TokenRangeValues(const RangeToken& token) {
    return token.*Get(CountTag());
}

MemoryManager* TokenManager(const RangeToken& token) {
    return token.*Get(ManagerTag());
}

} // namespace xsdpattern
