// The model of a JSON Schema document: a tree simpler than the JSON node tree it is built from.
// Scalar keywords go into an ordered keyword map, "type" into type bits, the structural keywords
// ("properties", "items", "oneOf", ...) become section nodes and every other member or item a
// plain node. The schema grid shows it, and it is written back as schema text or drawn as a
// diagram. "$ref" stays a keyword: references are followed only by the caret lookup.
//
// Nothing here recurses per level: building, destroying, measuring and writing walk the tree with
// work lists, so a schema nested as deep as the parser allows is handled on any thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "json/tree/LJSONNode.h"
#include "json/tree/LJSONSchemaGridBoxDataAccessorInterface.h"

class LMemChunkBuffer;

// Section kinds: which structural keyword a node stands for (0: a plain node).
constexpr std::int32_t kSchemaSectionNone = 0;
constexpr std::int32_t kSchemaSectionEnum = 1;
constexpr std::int32_t kSchemaSectionProperties = 2;
constexpr std::int32_t kSchemaSectionItems = 3;
constexpr std::int32_t kSchemaSectionAdditionalProperties = 5;
constexpr std::int32_t kSchemaSectionPatternProperties = 6;
constexpr std::int32_t kSchemaSectionOneOf = 7;
constexpr std::int32_t kSchemaSectionAnyOf = 8;
constexpr std::int32_t kSchemaSectionAllOf = 9;
constexpr std::int32_t kSchemaSectionDefinitions = 10;
constexpr std::int32_t kSchemaSectionDefault = 11;
constexpr std::int32_t kSchemaSectionDependencies = 12;
// The sections of drafts 6 to 2020-12.
constexpr std::int32_t kSchemaSectionDefs = 13;
constexpr std::int32_t kSchemaSectionDependentSchemas = 14;
constexpr std::int32_t kSchemaSectionPrefixItems = 15;
constexpr std::int32_t kSchemaSectionIf = 16;
constexpr std::int32_t kSchemaSectionThen = 17;
constexpr std::int32_t kSchemaSectionElse = 18;
constexpr std::int32_t kSchemaSectionContains = 19;
constexpr std::int32_t kSchemaSectionPropertyNames = 20;
constexpr std::int32_t kSchemaSectionUnevaluatedProperties = 21;
constexpr std::int32_t kSchemaSectionUnevaluatedItems = 22;

// Type bits. The model's root has kJSONTypeRoot, which has no type name.
constexpr std::uint32_t kJSONTypeRoot = 1;
constexpr std::uint32_t kJSONTypeObject = 2;
constexpr std::uint32_t kJSONTypeArray = 4;
constexpr std::uint32_t kJSONTypeString = 8;
constexpr std::uint32_t kJSONTypeInteger = 16;
constexpr std::uint32_t kJSONTypeNumber = 32;
constexpr std::uint32_t kJSONTypeBoolean = 64;
constexpr std::uint32_t kJSONTypeNull = 128;

// The bit of a type name; 0 unless the name matches exactly (case-sensitive).
std::uint32_t JSONTypeNameToBit(std::u16string_view name);
// The types named by the first member "type" of a JSON node: a value gives its bit, an array the
// bits of its value items; anything else, or no such member, gives 0.
std::uint32_t GetJSONTypeBits(const LJSONNode* node);
// The keyword text of a section kind ("properties"), empty for 0 and unknown kinds.
std::u16string_view SchemaSectionKeyword(std::int32_t section);

struct LJSONSchemaKeyword {
    std::u16string m_value; // as the JSON node tree keeps it (strings: escapes as written)
    std::int32_t m_valueType = kJSONValueNone;
};

class LJSONSchemaNode : public LJSONSchemaGridBoxDataAccessorInterface {
public:
    using ChildList = std::vector<std::unique_ptr<LJSONSchemaNode>>;
    // Ordered by the UTF-16 code units of the names.
    using KeywordMap = std::map<std::u16string, LJSONSchemaKeyword>;

    LJSONSchemaNode(std::int32_t sectionKind, std::uint32_t typeBits);
    ~LJSONSchemaNode() override;
    LJSONSchemaNode(const LJSONSchemaNode&) = delete;
    LJSONSchemaNode& operator=(const LJSONSchemaNode&) = delete;

    // The grid's accessor: a schema node keeps no event sink.
    int GetAccessorKind() const override { return 1; }
    void Release() override { delete this; }
    void AttachEvents(LGridBoxDataAccessorEvents*) override {}
    void DetachEvents(LGridBoxDataAccessorEvents*) override {}

    // Fills this node from a JSON node and builds its subtree; null does nothing.
    virtual void BuildFromJSON(const LJSONNode* json);
    // Writes the node and its subtree as schema text, indent tabs before the node's own lines.
    virtual void WriteJSON(LMemChunkBuffer& out, int indent) const;
    // Empties the child list without destroying the children: whoever took them over owns them.
    virtual void ClearChildren();

    // A plain node (section 0, no type bits) built from a JSON node; null for null.
    static std::unique_ptr<LJSONSchemaNode> CreateChildNode(const LJSONNode* json);
    // When the member is an array named "required", appends the texts of its string items.
    static bool CollectRequiredNames(const LJSONNode* member, std::vector<std::u16string>& names);

    // Appends the child (null is ignored) and makes this node its parent.
    void AddChild(std::unique_ptr<LJSONSchemaNode> child);
    ChildList::const_iterator ChildrenBegin() const { return m_children.begin(); }
    ChildList::const_iterator ChildrenEnd() const { return m_children.end(); }
    std::size_t GetChildCount() const { return m_children.size(); }
    LJSONSchemaNode* GetChild(std::size_t index) const {
        return index < m_children.size() ? m_children[index].get() : nullptr;
    }
    LJSONSchemaNode* FindChildBySection(std::int32_t sectionKind) const;
    LJSONSchemaNode* GetPropertiesChild() const { return FindChildBySection(kSchemaSectionProperties); }
    LJSONSchemaNode* FindChildByName(std::u16string_view name) const;
    // Raises maximum to depth and to the depth of every node below (one more per level).
    void GetMaxDepth(int depth, int& maximum) const;

    std::int32_t GetSectionKind() const { return m_sectionKind; }
    std::uint32_t GetTypeBits() const { return m_typeBits; }
    std::int32_t GetNodeKind() const { return m_nodeKind; }
    std::int32_t GetValueType() const { return m_valueType; }
    std::u16string GetName() const { return m_name; }
    void SetName(std::u16string name) { m_name = std::move(name); }
    std::u16string GetValue() const { return m_value; }
    void SetValue(std::u16string value) { m_value = std::move(value); }
    // Without the copy, for the writers.
    const std::u16string& Name() const { return m_name; }
    const std::u16string& Value() const { return m_value; }
    bool IsRequired() const { return m_required; }
    LJSONSchemaNode* GetParent() const { return m_parent; }
    void SetParent(LJSONSchemaNode* parent) { m_parent = parent; }
    // Names the schema lists in "required" that name no property of it, in document order:
    // they are written back after the flagged properties.
    const std::vector<std::u16string>& GetOtherRequiredNames() const { return m_otherRequired; }

    int GetKeywordCount() const { return static_cast<int>(m_keywords.size()); }
    KeywordMap::const_iterator KeywordsBegin() const { return m_keywords.begin(); }
    KeywordMap::const_iterator KeywordsEnd() const { return m_keywords.end(); }
    const KeywordMap& Keywords() const { return m_keywords; }
    // The name of the keyword at that position in key order, its record copied into record; an
    // empty name (record untouched) when the index is out of range.
    std::u16string GetKeywordAt(int index, LJSONSchemaKeyword& record) const;
    // A name already present keeps its first value.
    void SetKeyword(const std::u16string& name, const std::u16string& value, std::int32_t valueType);

    // Copies everything but the parent and the children.
    void CopyAttributes(const LJSONSchemaNode& other);

    // The height of the node's own box in the diagram.
    int ComputeBoxHeight(int lineHeight) const;
    // Draws the node and its subtree at (x, y) (only measures when measureOnly), returns the
    // height used and raises widestX to the widest x reached.
    int WriteSVG(LMemChunkBuffer& out, int x, int y, bool measureOnly, int& widestX, int depth) const;

private:
    struct BuildStep;
    struct RequiredList;
    // Fills this node from one JSON node and queues the children it makes for filling.
    void FillFromJSON(const LJSONNode* json, bool data, std::vector<BuildStep>& work,
                      std::vector<RequiredList>& required);
    LJSONSchemaNode* AppendChild(std::unique_ptr<LJSONSchemaNode> child);

    std::int32_t m_sectionKind;
    std::uint32_t m_typeBits;
    std::int32_t m_nodeKind = 0;
    std::int32_t m_valueType = kJSONValueNone;
    std::u16string m_name;
    std::u16string m_value;
    KeywordMap m_keywords;
    bool m_required = false;
    std::vector<std::u16string> m_otherRequired;
    LJSONSchemaNode* m_parent = nullptr;
    ChildList m_children;
};

// The model of a parsed schema document: a root (section 0, type bits 1) holding one plain node
// built from the document's top value. Null unless the tree is a document node with exactly one
// child.
std::unique_ptr<LJSONSchemaNode> BuildJSONSchemaTree(const LJSONNode* tree);
