// The JSON node tree: the in-memory form of a JSON document that the grid edits and that the
// schema model and the class catalog walk. Names and values are the token texts as written,
// without their quotation marks: escapes are not decoded and numbers are not converted (the
// grid decodes names and strings when it takes the nodes over and keeps each token it decoded).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "json/tree/LGridBoxDataAccessorEvents.h"
#include "json/tree/LJSON_XMLGridBoxDataAccessorInterface.h"

// Node kinds.
constexpr int kJSONNodeDocument = 1;
constexpr int kJSONNodeObject = 2;
constexpr int kJSONNodeArray = 3;
constexpr int kJSONNodeValue = 4;

// Value types: 0 none (containers), then the types of scalar values.
constexpr int kJSONValueNone = 0;
constexpr int kJSONValueString = 1;
constexpr int kJSONValueInteger = 2;
constexpr int kJSONValueDouble = 3;
constexpr int kJSONValueBoolean = 4;
constexpr int kJSONValueNull = 5;

class LJSONNode : public LJSON_XMLGridBoxDataAccessorInterface {
public:
    LJSONNode(const LJSONNode&) = delete;
    LJSONNode& operator=(const LJSONNode&) = delete;
    ~LJSONNode() override;

    // A new empty node of a kind (1 document, 2 object, 3 array, 4 value); null for others.
    static std::unique_ptr<LJSONNode> CreateNode(int kind);

    // The grid's accessor.
    int GetAccessorKind() const override { return 0; }
    void Release() override { delete this; }
    void AttachEvents(LGridBoxDataAccessorEvents* sink) override { m_box = sink; }
    void DetachEvents(LGridBoxDataAccessorEvents*) override { m_box = nullptr; }
    void SetName(const char16_t* text) override;
    std::u16string GetName() const override { return m_name; }
    // Only value nodes have value text: the other kinds ignore these.
    void SetValue(const char16_t*) override {}
    void GetValue(std::u16string&) const override {}
    bool HasValue() const override { return false; }
    // Types of 8 or more are stored as 0.
    void SetValueType(int type) override { m_valueType = type < 8 ? type : kJSONValueNone; }
    int GetNodeKind() const override { return m_kind; }
    int GetValueType() const override { return m_valueType; }
    const char16_t* GetValueTypeLabel() const override;
    int GetValueTypeCount() const override { return 4; }
    const char16_t* GetValueTypeLabelAt(int index) const override;
    int ValueTypeFromIndex(int index) const override;
    void SetValueTypeFromIndex(int index) override { SetValueType(ValueTypeFromIndex(index)); }

    const std::u16string& Name() const { return m_name; }
    void SetNameText(std::u16string name) { m_name = std::move(name); }
    // The grid holds names and strings decoded: the token each was read from is kept beside it
    // (only where decoding changed it) and given back while the text still stands for it.
    void KeepReadToken(bool value, std::u16string token);
    const std::u16string* GetReadToken(bool value) const override;
    // Without the range check of SetValueType (the tree builder's setter).
    void SetValueTypeRaw(int type) { m_valueType = type; }
    LGridBoxDataAccessorEvents* GetAttachedBox() const { return m_box; }

    // Sets the parent pointer only; AddChild does not set it.
    void SetParent(LJSONNode* parent) { m_parent = parent; }
    LJSONNode* GetParent() const { return m_parent; }
    // Appends a child (ownership passes); null is ignored.
    void AddChild(std::unique_ptr<LJSONNode> child);
    std::size_t GetChildCount() const { return m_children.size(); }
    // Null when the index is not below the count.
    LJSONNode* GetChild(std::size_t index) const {
        return index < m_children.size() ? m_children[index].get() : nullptr;
    }
    // The first child whose name equals the given one exactly, or null.
    LJSONNode* FindChild(std::u16string_view name) const;
    // The child's position, or -1.
    int IndexOf(const LJSONNode* child) const;
    // Empties the child list without deleting the children (the grid has taken them over); they
    // have no parent any more.
    void DetachChildren();

protected:
    explicit LJSONNode(int kind) : m_kind(kind) {}

private:
    std::u16string m_name;
    int m_kind;
    int m_valueType = kJSONValueNone;
    LGridBoxDataAccessorEvents* m_box = nullptr;
    LJSONNode* m_parent = nullptr;
    std::vector<std::unique_ptr<LJSONNode>> m_children;
    struct ReadTokens {
        std::u16string name;
        std::u16string value;
    };
    std::unique_ptr<ReadTokens> m_read; // null for the many nodes without escapes
};

class LJSONNodeDoc : public LJSONNode {
public:
    LJSONNodeDoc() : LJSONNode(kJSONNodeDocument) {}
    // The source file of the document, kept for its owner; null empties it.
    void SetPath(const char16_t* path) { m_path = path != nullptr ? path : u""; }
    const std::u16string& GetPath() const { return m_path; }

private:
    std::u16string m_path;
};

class LJSONNodeObject : public LJSONNode {
public:
    LJSONNodeObject() : LJSONNode(kJSONNodeObject) {}
};

class LJSONNodeArray : public LJSONNode {
public:
    LJSONNodeArray() : LJSONNode(kJSONNodeArray) {}
};

class LJSONNodeValue : public LJSONNode {
public:
    LJSONNodeValue() : LJSONNode(kJSONNodeValue) {}
    // Sets the value text (null empties it) and tells the attached box.
    void SetValue(const char16_t* text) override;
    void GetValue(std::u16string& text) const override { text = m_value; }
    // A value node always carries a value of its own, the empty string included.
    bool HasValue() const override { return true; }
    const std::u16string& Value() const { return m_value; }
    void SetValueText(std::u16string value) { m_value = std::move(value); }

private:
    std::u16string m_value;
};
