// What the library keeps private of a class token: its ranges (start, end pairs, sorted) and the
// memory manager they belong to.
#pragma once

#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class MemoryManager;
class RangeToken;
XERCES_CPP_NAMESPACE_END

namespace xsdpattern {

const XMLInt32* TokenRanges(const xercesc::RangeToken& token);
// The count of values in TokenRanges: twice the count of ranges.
unsigned int TokenRangeValues(const xercesc::RangeToken& token);
xercesc::MemoryManager* TokenManager(const xercesc::RangeToken& token);

} // namespace xsdpattern
