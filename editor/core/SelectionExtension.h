// Where Ctrl+Shift extends a selection over an XML element: the caret right after the '<' of a
// start tag or right after the first character of its name (XML lexer styles).
#pragma once

#include <cstdint>

#include "editor/core/LEditorOperations.h"

bool IsAtStartTagName(LEditorOperations& editor, std::int32_t position);
