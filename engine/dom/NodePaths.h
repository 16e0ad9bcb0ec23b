// Translating between text positions, DOM nodes and simple location paths such as
// root[1]/item[2]/@id (no leading '/').
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include "engine/dom/LNodePosition.h"

// The innermost element whose start tag begins at or before the position and which does not
// end before it; the document node when the position lies before the root. offset counts UTF-16
// code units into text (-1: not given); line and column are 1-based (0: not given).
const xercesc::DOMNode* FindNodeAtPosition(const xercesc::DOMNode* documentNode, std::u16string_view text,
                                           std::int64_t offset, std::int32_t line, std::int32_t column,
                                           const LNodePositionMap* map);

// The location path of a node (text, comment and processing-instruction steps carry no index).
// An attribute node, or a non-empty attributeName, ends the path
// with "/@name". With namespaceForm, unprefixed elements in a default namespace are written as
// *[local-name() = '...' and namespace-uri() = '...']. False without document or node.
bool GetNodeXPath(const xercesc::DOMDocument* document, const xercesc::DOMNode* node,
                  std::u16string& attributeName, std::u16string& path, bool namespaceForm);

// Follows a path of name[n] and @name steps from start; null when a step matches nothing.
// A malformed index ends the walk at the node reached so far.
xercesc::DOMNode* FindNodeByXPath(xercesc::DOMNode* start, const char16_t* path);
