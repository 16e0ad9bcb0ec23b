// Reformats an XML text with the system's serializer, keeping the XML declaration it had.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/validation/LXercesValidateResults.h"

// result is replaced only when the text parses without error-type records and serializes; the
// returned results hold the parser's (and the serializer's) messages. Null when no parser could
// be created.
std::unique_ptr<LXercesValidateResults> PrettyPrintXML(std::u16string_view text, std::u16string& result,
                                                       std::u16string& errorText);
