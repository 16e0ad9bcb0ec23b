/*
 * Deletes trees without recursion, makes nodes by kind, maps the grid's four-entry type list to
 * value types, finds children, and keeps the tokens read from the file. KeepReadToken stores a
 * name or string token beside the decoded text, and GetReadToken gives it back only while decoding
 * it still yields what the node holds. Only value nodes carry value text, and setting it tells the
 * box attached through AttachEvents.
 */
#include "json/tree/LJSONNode.h"

#include "json/parser/JSONStrings.h"

LJSONNode::~LJSONNode() {
    // Deep documents are taken apart with a work list rather than by recursion, so that the
    // stack does not limit the depth of a tree that can be deleted.
    std::vector<std::unique_ptr<LJSONNode>> pending = std::move(m_children);
    while (!pending.empty()) {
        std::unique_ptr<LJSONNode> node = std::move(pending.back());
        pending.pop_back();
        if (node == nullptr) {
            continue;
        }
        for (auto& child : node->m_children) {
            pending.push_back(std::move(child));
        }
        // Emptied before the node goes out of scope, so its own destructor finds no children and
        // every node is freed in constant stack depth.
        node->m_children.clear();
    }
}

std::unique_ptr<LJSONNode> LJSONNode::CreateNode(int kind) {
    switch (kind) {
    case kJSONNodeDocument:
        return std::make_unique<LJSONNodeDoc>();
    case kJSONNodeObject:
        return std::make_unique<LJSONNodeObject>();
    case kJSONNodeArray:
        return std::make_unique<LJSONNodeArray>();
    case kJSONNodeValue:
        return std::make_unique<LJSONNodeValue>();
    default:
        return nullptr;
    }
}

void LJSONNode::SetName(const char16_t* text) {
    if (text != nullptr) {
        m_name = text;
    } else {
        m_name.clear();
    }
}

const char16_t* LJSONNode::GetValueTypeLabel() const {
    switch (m_valueType) {
    case kJSONValueString:
        return u"T";
    case kJSONValueInteger:
    case kJSONValueDouble:
        return u"#";
    case kJSONValueBoolean:
        return u"B";
    case kJSONValueNull:
        return u"0";
    default:
        return u"";
    }
}

// Index 1 stands for both number types: a double shows "#", but choosing "#" in the list stores an
// integer, because ValueTypeFromIndex maps index 1 to kJSONValueInteger.
const char16_t* LJSONNode::GetValueTypeLabelAt(int index) const {
    static const char16_t* const kLabels[] = {u"T", u"#", u"B", u"0"};
    return index >= 0 && index < 4 ? kLabels[index] : u"";
}

int LJSONNode::ValueTypeFromIndex(int index) const {
    static const int kTypes[] = {kJSONValueString, kJSONValueInteger, kJSONValueBoolean, kJSONValueNull};
    return index >= 0 && index < 4 ? kTypes[index] : kJSONValueNone;
}

void LJSONNode::AddChild(std::unique_ptr<LJSONNode> child) {
    if (child != nullptr) {
        m_children.push_back(std::move(child));
    }
}

// Names are compared as stored, without decoding escapes, and the first match wins.
LJSONNode* LJSONNode::FindChild(std::u16string_view name) const {
    for (const auto& child : m_children) {
        if (child->m_name == name) {
            return child.get();
        }
    }
    return nullptr;
}

int LJSONNode::IndexOf(const LJSONNode* child) const {
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        if (m_children[i].get() == child) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void LJSONNode::KeepReadToken(bool value, std::u16string token) {
    if (m_read == nullptr) {
        m_read = std::make_unique<ReadTokens>();
    }
    (value ? m_read->value : m_read->name) = std::move(token);
}

const std::u16string* LJSONNode::GetReadToken(bool value) const {
    if (m_read == nullptr) {
        return nullptr;
    }
    const std::u16string& token = value ? m_read->value : m_read->name;
    // An empty token means none was kept, and a value token counts only on a string value node.
    if (token.empty() || (value && (m_kind != kJSONNodeValue || m_valueType != kJSONValueString))) {
        return nullptr;
    }
    std::u16string text;
    if (value) {
        GetValue(text);
    }
    // An edit (or its undo) may have given the part any text: the token counts only while it
    // still decodes to what the part holds.
    return DecodeJSONEscapes(token) == (value ? text : m_name) ? &token : nullptr;
}

void LJSONNode::DetachChildren() {
    for (auto& child : m_children) {
        // The parent link is cleared before release, so a child is never left pointing at this
        // node.
        child->m_parent = nullptr;
        (void)child.release();
    }
    m_children.clear();
}

void LJSONNodeValue::SetValue(const char16_t* text) {
    if (text != nullptr) {
        m_value = text;
    } else {
        m_value.clear();
    }
    // The box is told only after the text is stored, so it reads the new value.
    if (LGridBoxDataAccessorEvents* box = GetAttachedBox()) {
        box->OnAccessorChanged();
    }
}
