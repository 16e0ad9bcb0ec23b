// The state that the JSON parser's listeners share: the output buffer, the member name waiting
// for its value, the stack of open objects and arrays, and the node-tree cursor of the tree
// builder. From the stack it derives element names, JSON Pointers and indentation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/util/LMemChunkBuffer.h"

class LJSONNode;
class LJSONNodeDoc;

class LJSON_ANTLR_ImplBase {
public:
    struct Frame {
        std::u16string name; // the element name under which the container is written
        bool isArray = false;
        std::int32_t index = -1; // current item of an array, -1 before the first
        bool named = false;      // name came from the member whose value the container is
    };

    explicit LJSON_ANTLR_ImplBase(LMemChunkBuffer* output);
    LJSON_ANTLR_ImplBase(const LJSON_ANTLR_ImplBase&) = delete;
    LJSON_ANTLR_ImplBase& operator=(const LJSON_ANTLR_ImplBase&) = delete;

    // Objects inside an array take the array's name, others the pending name.
    void PushObjectFrame();
    // The pending name, or "array_element" when there is none.
    void PushArrayFrame();
    void PopFrame();
    // The name under which a scalar value is written; takes the pending name when there is one.
    void TakeValueName(std::u16string& name);
    // The RFC 6901 pointer of the current place: with a member name, the pointer of that member;
    // with a value marker, of the value that the pending name introduces. Names are escaped
    // ("~" as "~0", "/" as "~1"); after an array step no name is appended.
    std::u16string CurrentPointer(const std::u16string* memberName, const void* valueMarker) const;
    // Appends count tab characters to the output.
    void WriteIndent(int count) {
        if (m_output != nullptr && count > 0) {
            m_output->AppendString(std::u16string(static_cast<std::size_t>(count), u'\t'));
        }
    }

    const std::vector<Frame>& Stack() const { return m_stack; }
    const std::u16string& PendingName() const { return m_pendingName; }
    void SetPendingName(std::u16string name) { m_pendingName = std::move(name); }

    // The tree builder owns the node tree; the base only keeps its cursor. In tree mode the
    // current node's name (kept alive by the builder) names array items.
    void SetTreeCursor(LJSONNodeDoc* root, LJSONNode* current, const std::u16string* currentName) {
        m_root = root;
        m_current = current;
        m_currentName = currentName;
    }

protected:
    ~LJSON_ANTLR_ImplBase() = default;

    bool m_treeMode = false;
    LMemChunkBuffer* m_output = nullptr;
    std::u16string m_pendingName;
    std::vector<Frame> m_stack;
    LJSONNodeDoc* m_root = nullptr;
    LJSONNode* m_current = nullptr;
    const std::u16string* m_currentName = nullptr;
};

// Appends a member name to a JSON Pointer with "~" and "/" escaped.
void AppendJSONPointerStep(std::u16string& pointer, std::u16string_view name);
