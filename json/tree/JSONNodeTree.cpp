#include "json/tree/JSONNodeTree.h"

#include <vector>

#include "json/parser/JSONStrings.h"
#include "json/pointer/LJSON_ANTLR_JSONPointerImpl.h"

namespace {

// Node names are kept as written; pointers carry the text they stand for.
std::u16string DecodedName(const std::u16string& name) {
    if (name.find(u'\\') == std::u16string::npos) {
        return name;
    }
    return DecodeJSONEscapes(name);
}

// A name given twice names its last member, the value that the schema validator and most
// parsers keep.
LJSONNode* FindMember(const LJSONNode* node, const std::u16string& name) {
    for (std::size_t i = node->GetChildCount(); i-- > 0;) {
        LJSONNode* child = node->GetChild(i);
        const std::u16string& written = child->Name();
        if (written.find(u'\\') == std::u16string::npos ? written == name
                                                        : DecodeJSONEscapes(written) == name) {
            return child;
        }
    }
    return nullptr;
}

} // namespace

void GetJSONPointerOfNode(const LJSONNode* node, std::u16string& pointer) {
    pointer.clear();
    std::vector<std::u16string> steps;
    for (const LJSONNode* n = node; n != nullptr && n->GetNodeKind() != kJSONNodeDocument;
         n = n->GetParent()) {
        const LJSONNode* parent = n->GetParent();
        if (parent != nullptr && parent->GetNodeKind() == kJSONNodeArray) {
            steps.push_back(u"");
            for (char c : std::to_string(parent->IndexOf(n))) {
                steps.back() += static_cast<char16_t>(c);
            }
        } else {
            steps.push_back(DecodedName(n->Name()));
        }
    }
    // The step into the top-level value is its (empty) name: joined, the pointer starts with
    // "/" below it and is empty for the value itself.
    for (std::size_t i = steps.size(); i-- > 0;) {
        if (i + 1 < steps.size()) {
            pointer += u'/';
        }
        AppendJSONPointerStep(pointer, steps[i]);
    }
}

LJSONNode* ResolveJSONPointer(LJSONNode* node, std::u16string_view pointer) {
    if (node == nullptr || pointer.data() == nullptr) {
        return nullptr;
    }
    // Every "/" separates two steps, so a trailing empty name is a step of its own.
    std::size_t at = 0;
    for (;;) {
        std::size_t slash = pointer.find(u'/', at);
        std::u16string remaining(
            pointer.substr(at, slash == std::u16string_view::npos ? std::u16string_view::npos : slash - at));
        std::u16string segment;
        std::int32_t index = -1;
        // Only a leading "#" stands for the top: further on it is a member's name.
        bool hash = at == 0 && remaining == u"#";
        PopJSONPointerSegment(remaining, segment, index);
        LJSONNode* found = nullptr;
        if (hash) {
            LJSONNode* top = node;
            while (top->GetParent() != nullptr) {
                top = top->GetParent();
            }
            if (top->GetNodeKind() == kJSONNodeDocument && top->GetChildCount() == 1) {
                found = top->GetChild(0);
            }
        } else if (node->GetNodeKind() == kJSONNodeArray) {
            found = index >= 0 ? node->GetChild(static_cast<std::size_t>(index)) : nullptr;
        } else {
            found = FindMember(node, segment);
        }
        if (found == nullptr || slash == std::u16string_view::npos) {
            return found;
        }
        node = found;
        at = slash + 1;
    }
}
