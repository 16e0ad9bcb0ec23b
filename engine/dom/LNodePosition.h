// Where an element's start tag and end tag end in the parsed text, and the map from DOM
// element to that record which the tagging parser fills.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include <xercesc/dom/DOMNode.hpp>

// Lines and columns are the parser's (1-based); offsets count UTF-16 code units from the
// start of the text. For an empty-element tag start and end are the same place.
struct LNodePosition {
    std::int32_t m_startLine = 0;
    std::int32_t m_startColumn = 0;
    std::int64_t m_startOffset = 0;
    std::int32_t m_endLine = 0;
    std::int32_t m_endColumn = 0;
    std::int64_t m_endOffset = 0;
};

// Keys point into the document that was parsed: empty the map before that document goes.
using LNodePositionMap = std::map<const xercesc::DOMNode*, std::unique_ptr<LNodePosition>>;

inline void ClearNodePositionMap(LNodePositionMap& map) {
    map.clear();
}
