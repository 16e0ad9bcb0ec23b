// Shared by the JSON tests: reading the output buffer and checking XML with Xerces.
#pragma once

#include <string>

#include "engine/util/LMemChunkBuffer.h"

namespace qv::test {

std::u16string BufferText(LMemChunkBuffer& buffer);
// Empty when Xerces parses the text (encoded as UTF-8) as a well-formed document, else the
// first error with its line and column.
std::string XercesWellFormedError(const std::u16string& xml);

} // namespace qv::test
