// JSON Pointers (RFC 6901) of the nodes of a JSON node tree, both ways.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "json/tree/LJSONNode.h"

// The pointer of a node from the document node: "/" then one step per level, member names
// decoded from their JSON escapes with "~" and "/" written as "~0" and "~1", items by index.
// The top-level value's pointer is empty.
void GetJSONPointerOfNode(const LJSONNode* node, std::u16string& pointer);

// The node a pointer names, starting at the given node, or null. The first step of a pointer
// that begins with "/" is the empty name: from the document node that is the top-level value.
// A pointer that begins with "#" starts at the top-level value wherever the node is. Digits
// select an item of an array, or the member of that name of an object. A name that an object
// holds more than once selects its last member (so the pointer of an earlier one leads there).
LJSONNode* ResolveJSONPointer(LJSONNode* node, std::u16string_view pointer);
