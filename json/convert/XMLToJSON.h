// XML to JSON in one pass of the SAX parser (LXML2JSON_SAXDocumentHandler), without a DOM.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/validation/LBudgetMemoryManager.h"
#include "json/convert/LXML2JSONOptions.h"

class LMemChunkBuffer;
class LStringInputSource;
class LValidateResults;

// Parses the text source (system identifier: the path) or, without one, the file at the path,
// and leaves the JSON text in the output (replacing what it held; written when the root element
// ends). results receives the parser's messages. True when no error was recorded; false also
// when the parse could not run or ended in an exception (results then say why, when they exist).
// The parser's memory and the JSON text it builds share one budget (bytes, the validator's by
// default): past it the conversion stops with the engine's out-of-memory message.
bool ConvertXMLToJSON(const LStringInputSource* textSource, std::u16string_view path, LMemChunkBuffer* output,
                      std::unique_ptr<LValidateResults>& results, const LXML2JSONOptions* options,
                      std::size_t memoryBudget = LBudgetMemoryManager::kDefaultBudget);
