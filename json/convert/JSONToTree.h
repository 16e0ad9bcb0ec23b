// Building the JSON node tree from text.
#pragma once

#include <memory>
#include <string_view>

#include "json/tree/LJSONNode.h"

// Builds the tree of the text in one pass. ok: no syntax error and no character the lexer could
// not read; with errors the tree holds what was recognised. Null (ok false) when the parser
// could not run; null with ok untouched for a null text.
std::unique_ptr<LJSONNodeDoc> ParseJSONToTree(std::u16string_view text, bool strictNumbers, bool& ok);
