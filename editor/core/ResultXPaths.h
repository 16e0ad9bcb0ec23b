// Gives the records of a check the location path of the element they point at, so that a view
// without lines (the grid) can select it.
#pragma once

#include <string_view>

#include <xercesc/dom/DOMDocument.hpp>

#include "engine/dom/LNodePosition.h"

class LValidateResults;

// For every record: the innermost element whose text encloses the record's line and column
// gives its location path (plain steps). Only results that hand out their stored records are
// changed; a record whose place lies outside every element keeps its path.
void AddResultXPaths(LValidateResults& results, const xercesc::DOMDocument* document,
                     std::u16string_view text, const LNodePositionMap* positions);
