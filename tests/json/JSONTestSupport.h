// Shared by the JSON tests: reading the output buffer and checking XML with Xerces.
#pragma once

#include <string>
#include <vector>

#include "engine/util/LMemChunkBuffer.h"

namespace qv::test {

std::u16string BufferText(LMemChunkBuffer& buffer);
// Empty when Xerces parses the text (encoded as UTF-8) as a well-formed document, else the
// first error with its line and column.
std::string XercesWellFormedError(const std::u16string& xml);
// Empty when the engine's JSON syntax check finds nothing in the text, else its first record.
std::string JSONSyntaxError(const std::u16string& json);
// Empty when jq parses every text (one run over them all), else what jq said.
std::string JqErrors(const std::vector<std::u16string>& texts);

} // namespace qv::test
