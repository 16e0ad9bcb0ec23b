// The grid over a JSON node tree: the boxes of a tree, the accessors of new boxes, and the box
// a JSON Pointer names.
#pragma once

#include <cstdint>
#include <string_view>

#include "grid/core/LGridViewNodeFactory.h"

class LGridBox;
class LGridViewBase;
class LJSONNode;

// One box per node of the subtree, in the node's order, each with its node as accessor; the
// first becomes parent when parent is null, else it is appended to parent. Member names go into
// the grid's suggestions. With boxesOwnNodes every box owns its node and the nodes' child
// lists are emptied, so that each node has exactly one owner; the names and string values of
// the nodes are then decoded (the grid holds what they stand for, the writer escapes it).
// count grows by the boxes made.
void BuildGridBoxes(LJSONNode* node, bool boxesOwnNodes, LGridBox*& parent, LGridViewBase* grid,
                    std::int64_t& count);

// New JSON nodes for new boxes: an object, an array or a value node.
class LJSONGridNodeFactory : public LGridViewNodeFactory {
public:
    LOwnedAccessor CreateAccessor(int boxKind) override;
};

// The box a JSON Pointer names from the document box (RFC 6901: "" is the top-level value,
// "/a/0" a member's item); member names compare as the grid holds them (decoded). A name held
// twice names its last member. Null when nothing is named.
LGridBox* FindGridBoxByPointer(LGridBox* document, std::u16string_view pointer);
