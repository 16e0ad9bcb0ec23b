/*
 * Builds the grid's box tree from a parsed JSON node tree, makes new nodes for boxes the grid
 * creates, and finds a box by a JSON Pointer. BuildGridBoxes walks the nodes with an explicit work
 * list and gives each box its node as accessor, decoding escaped texts when the boxes own the
 * nodes. Along the way it adds each non-empty name to the view's suggestions. FindGridBoxByPointer
 * works only on boxes, reading array items by index and object members by name.
 */
#include "grid/core/LJSONGridBoxes.h"

#include <vector>

#include "grid/core/LGridBox.h"
#include "grid/core/LGridViewBase.h"
#include "grid/core/LSuggestionsModel.h"
#include "json/parser/JSONStrings.h"
#include "json/pointer/LJSON_ANTLR_JSONPointerImpl.h"
#include "json/tree/LJSONNode.h"

namespace {

// Any node kind other than document, object or array becomes a value box.
int BoxKindOf(int nodeKind) {
    switch (nodeKind) {
    case kJSONNodeDocument:
        return kGridBoxDocument;
    case kJSONNodeObject:
        return kGridBoxObject;
    case kJSONNodeArray:
        return kGridBoxArray;
    default:
        return kGridBoxValue;
    }
}

// The grid shows and edits what a name or string stands for; its writer escapes an edited one
// again and puts back the token of one left as it was read.
void DecodeNodeTexts(LJSONNode* node) {
    // Only texts containing a backslash are decoded, so text without escapes keeps no extra token.
    if (node->Name().find(u'\\') != std::u16string::npos) {
        std::u16string token = node->Name();
        node->SetNameText(DecodeJSONEscapes(token));
        node->KeepReadToken(false, std::move(token));
    }
    if (node->GetNodeKind() == kJSONNodeValue && node->GetValueType() == kJSONValueString) {
        auto* value = static_cast<LJSONNodeValue*>(node);
        if (value->Value().find(u'\\') != std::u16string::npos) {
            std::u16string token = value->Value();
            value->SetValueText(DecodeJSONEscapes(token));
            value->KeepReadToken(true, std::move(token));
        }
    }
}

} // namespace

void BuildGridBoxes(LJSONNode* node, bool boxesOwnNodes, LGridBox*& parent, LGridViewBase* grid,
                    std::int64_t& count) {
    if (node == nullptr || grid == nullptr)
        return;
    // Every named node adds its name, so the suggestions offer names already used in the document;
    // empty names such as array items are skipped.
    LSuggestionsModel* suggestions = grid->GetSuggestions();
    struct Pending {
        LJSONNode* node;
        LGridBox* parent;
    };
    // A work list rather than recursion: documents nest deeper than a stack allows.
    std::vector<Pending> pending{{node, parent}};
    while (!pending.empty()) {
        const Pending item = pending.back();
        pending.pop_back();
        std::unique_ptr<LGridBox> made = grid->CreateBox();
        // When no box can be made, the node is skipped along with all of its children, since they
        // are never queued.
        if (made == nullptr)
            continue;
        ++count;
        LGridBox* box = made.release();
        box->SetKind(BoxKindOf(item.node->GetNodeKind()));
        // With no parent, the first box made goes back to the caller through parent.
        if (item.parent != nullptr)
            item.parent->AddChild(box, true);
        else
            parent = box;
        if (boxesOwnNodes)
            DecodeNodeTexts(item.node);
        box->AttachAccessor(item.node);
        if (suggestions != nullptr && !item.node->Name().empty())
            suggestions->AddEntry(item.node->Name(), true, -1);
        // Children are pushed last to first so they are popped first to last: for A, B, C, A is
        // popped first and AddChild keeps document order.
        for (std::size_t i = item.node->GetChildCount(); i-- > 0;)
            pending.push_back({item.node->GetChild(i), box});
        // The children were queued above, so their nodes are detached from this node only after
        // being read, and each child's own box takes it over.
        if (boxesOwnNodes) {
            box->SetOwnsAccessor(true);
            item.node->DetachChildren();
        }
    }
}

LOwnedAccessor LJSONGridNodeFactory::CreateAccessor(int boxKind) {
    int kind = 0;
    switch (boxKind) {
    case kGridBoxObject:
        kind = kJSONNodeObject;
        break;
    case kGridBoxArray:
        kind = kJSONNodeArray;
        break;
    case kGridBoxValue:
        kind = kJSONNodeValue;
        break;
    default:
        // A document or any other kind gets no accessor.
        return nullptr;
    }
    return LOwnedAccessor(LJSONNode::CreateNode(kind).release());
}

LGridBox* FindGridBoxByPointer(LGridBox* document, std::u16string_view pointer) {
    if (document == nullptr || document->Children().empty())
        return nullptr;
    LGridBox* box = document->Children().front();
    // An empty pointer names the whole value, which is the document box's first child.
    if (pointer.empty())
        return box;
    if (pointer.front() != u'/')
        return nullptr;
    std::u16string rest(pointer.substr(1));
    for (;;) {
        std::u16string segment;
        std::int32_t index = -1;
        // Whether this is the last segment is decided before the segment is taken off rest.
        const bool last = rest.find(u'/') == std::u16string::npos;
        PopJSONPointerSegment(rest, segment, index);
        LGridBox* found = nullptr;
        // In an array, a segment with no usable index (-1) or one past the end finds nothing.
        if (box->GetKind() == kGridBoxArray) {
            if (index >= 0 && static_cast<std::size_t>(index) < box->Children().size())
                found = box->Children()[static_cast<std::size_t>(index)];
        } else if (box->GetKind() == kGridBoxObject) {
            // With duplicate member names, the loop keeps the last match.
            for (LGridBox* child : box->Children())
                if (child->GetName() == segment)
                    found = child;
        }
        // For "/a/0", the first pass finds member a and goes on, and the second, being last,
        // returns a's first item.
        if (found == nullptr || last)
            return found;
        box = found;
    }
}
