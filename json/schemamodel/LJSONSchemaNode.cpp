/*
 * Builds an LJSONSchemaNode model from the JSON node tree of a schema document. Each JSON value
 * becomes a model node; scalar keywords go into a keyword map, an expressible "type" into type
 * bits, and members such as "properties", "items" or "oneOf" become child nodes tagged with a
 * section kind. That kind decides how the child's own members are read: as names, as data kept
 * verbatim, or as keywords. Building and destruction both use explicit work lists, so depth never
 * costs stack. "required" lists are gathered during the walk and applied only after it, once every
 * properties node has its children.
 */
#include "json/schemamodel/LJSONSchemaNode.h"

#include <algorithm>
#include <array>

namespace {

struct TypeName {
    std::u16string_view name;
    std::uint32_t bit;
};
// Searched linearly by JSONTypeNameToBit; a name not listed maps to 0.
constexpr std::array<TypeName, 7> kTypeNames{{{u"object", kJSONTypeObject},
                                              {u"array", kJSONTypeArray},
                                              {u"string", kJSONTypeString},
                                              {u"integer", kJSONTypeInteger},
                                              {u"number", kJSONTypeNumber},
                                              {u"boolean", kJSONTypeBoolean},
                                              {u"null", kJSONTypeNull}}};

// Kept in the keyword map when their value is a scalar.
constexpr std::array<std::u16string_view, 28> kScalarKeywords{
    u"description", u"id", u"$schema", u"$ref", u"minProperties", u"maxProperties", u"minLength",
    u"maxLength", u"pattern", u"format", u"minimum", u"maximum", u"exclusiveMinimum", u"exclusiveMaximum",
    u"multipleOf", u"minItems", u"maxItems", u"uniqueItems", u"additionalItems",
    // drafts 6 to 2020-12
    u"const", u"$id", u"$anchor", u"$dynamicAnchor", u"$dynamicRef", u"$recursiveRef", u"$comment",
    u"minContains", u"maxContains"};

// Returns a reference in both cases: the static empty string stands in for non-values, so no
// temporary is made.
const std::u16string& ValueText(const LJSONNode* node) {
    static const std::u16string empty;
    return node->GetNodeKind() == kJSONNodeValue ? static_cast<const LJSONNodeValue*>(node)->Value() : empty;
}

bool IsString(const LJSONNode* node) {
    return node->GetNodeKind() == kJSONNodeValue && node->GetValueType() == kJSONValueString;
}

// The bits of a "type" member when they say all it says: one known name, or a list of distinct
// known names. Anything else (draft-3 "any", schemas in the list, a number) is kept as written.
bool ExpressibleTypeBits(const LJSONNode* member, std::uint32_t& bits) {
    // Examples: "string" gives the string bit; ["string","null"] gives both bits and true;
    // ["string","string"] fails at the repeat; "any", [] and [1] fail and the member is kept as a
    // child.
    bits = 0;
    if (IsString(member)) {
        bits = JSONTypeNameToBit(ValueText(member));
        return bits != 0;
    }
    if (member->GetNodeKind() != kJSONNodeArray || member->GetChildCount() == 0)
        return false;
    for (std::size_t i = 0; i < member->GetChildCount(); ++i) {
        const LJSONNode* item = member->GetChild(i);
        const std::uint32_t bit = IsString(item) ? JSONTypeNameToBit(ValueText(item)) : 0;
        if (bit == 0 || (bits & bit) != 0)
            return false;
        bits |= bit;
    }
    return true;
}

bool IsScalarKeyword(std::u16string_view name) {
    return std::find(kScalarKeywords.begin(), kScalarKeywords.end(), name) != kScalarKeywords.end();
}

// Members of these sections are names (of properties, definitions, patterns, dependencies), not
// keywords.
bool HoldsNames(std::int32_t section) {
    switch (section) {
    case kSchemaSectionProperties:
    case kSchemaSectionAdditionalProperties:
    case kSchemaSectionPatternProperties:
    case kSchemaSectionDefinitions:
    case kSchemaSectionDependencies:
    case kSchemaSectionDefs:
    case kSchemaSectionDependentSchemas:
        return true;
    default:
        return false;
    }
}

// The sections of the newer drafts' keywords: a schema, a map of schemas or a list of them.
struct NewerSection {
    std::u16string_view keyword;
    std::int32_t section;
    int kind; // the node kind the value must have
};
// kind guards each keyword: "if" with an array value, for instance, makes no section and falls
// through to a plain child.
constexpr NewerSection kNewerSections[] = {
    {u"$defs", kSchemaSectionDefs, kJSONNodeObject},
    {u"dependentSchemas", kSchemaSectionDependentSchemas, kJSONNodeObject},
    {u"prefixItems", kSchemaSectionPrefixItems, kJSONNodeArray},
    {u"if", kSchemaSectionIf, kJSONNodeObject},
    {u"then", kSchemaSectionThen, kJSONNodeObject},
    {u"else", kSchemaSectionElse, kJSONNodeObject},
    {u"contains", kSchemaSectionContains, kJSONNodeObject},
    {u"propertyNames", kSchemaSectionPropertyNames, kJSONNodeObject},
    {u"unevaluatedProperties", kSchemaSectionUnevaluatedProperties, kJSONNodeObject},
    {u"unevaluatedItems", kSchemaSectionUnevaluatedItems, kJSONNodeObject},
};

// Below these sections everything is data and is kept as it stands.
bool HoldsData(std::int32_t section) {
    return section == kSchemaSectionEnum || section == kSchemaSectionDefault;
}

// The section a member of a schema object makes, or 0. Checked in this order, so that the
// first match wins as the builder has always matched them.
std::int32_t SectionOfMember(const LJSONNode* member) {
    // "additionalProperties" and "default" match any node kind, so "additionalProperties": false
    // still becomes a section; "enum" needs an array and the others an object.
    const std::u16string& name = member->Name();
    const int kind = member->GetNodeKind();
    const bool isObject = kind == kJSONNodeObject;
    const bool isArray = kind == kJSONNodeArray;
    if (isArray && name == u"enum")
        return kSchemaSectionEnum;
    if (name == u"additionalProperties")
        return kSchemaSectionAdditionalProperties;
    if (isObject && name == u"patternProperties")
        return kSchemaSectionPatternProperties;
    if (isObject && name == u"properties")
        return kSchemaSectionProperties;
    if (isObject && name == u"definitions")
        return kSchemaSectionDefinitions;
    if (name == u"default")
        return kSchemaSectionDefault;
    return 0;
}

// The sections checked after "required".
std::int32_t LaterSectionOfMember(const LJSONNode* member) {
    // "items" makes a section as an object or a list; "oneOf", "allOf" and "anyOf" only as arrays.
    // The newer drafts' keywords are checked last.
    const std::u16string& name = member->Name();
    const int kind = member->GetNodeKind();
    if (kind == kJSONNodeObject && name == u"dependencies")
        return kSchemaSectionDependencies;
    if (kind == kJSONNodeArray) {
        if (name == u"oneOf")
            return kSchemaSectionOneOf;
        if (name == u"allOf")
            return kSchemaSectionAllOf;
        if (name == u"anyOf")
            return kSchemaSectionAnyOf;
    }
    if ((kind == kJSONNodeArray || kind == kJSONNodeObject) && name == u"items")
        return kSchemaSectionItems;
    for (const NewerSection& newer : kNewerSections)
        if (name == newer.keyword && kind == newer.kind)
            return newer.section;
    return 0;
}

} // namespace

std::uint32_t JSONTypeNameToBit(std::u16string_view name) {
    for (const TypeName& type : kTypeNames)
        if (type.name == name)
            return type.bit;
    return 0;
}

// Reads the JSON tree directly and is looser than ExpressibleTypeBits: in a list it ORs the bits
// of known names and skips anything else, so ["string", {}, "foo"] gives just the string bit.
std::uint32_t GetJSONTypeBits(const LJSONNode* node) {
    // Only objects have members (the items of an array carry the array's name).
    if (node == nullptr || node->GetNodeKind() != kJSONNodeObject)
        return 0;
    const LJSONNode* member = node->FindChild(u"type");
    if (member == nullptr)
        return 0;
    // A non-string value still goes through its text; a number such as 5 maps to 0.
    if (member->GetNodeKind() == kJSONNodeValue)
        return JSONTypeNameToBit(ValueText(member));
    if (member->GetNodeKind() != kJSONNodeArray)
        return 0;
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < member->GetChildCount(); ++i) {
        const LJSONNode* item = member->GetChild(i);
        if (item->GetNodeKind() == kJSONNodeValue)
            bits |= JSONTypeNameToBit(ValueText(item));
    }
    return bits;
}

// The inverse of the section matching above; a section with no keyword gives an empty view.
std::u16string_view SchemaSectionKeyword(std::int32_t section) {
    switch (section) {
    case kSchemaSectionEnum:
        return u"enum";
    case kSchemaSectionProperties:
        return u"properties";
    case kSchemaSectionItems:
        return u"items";
    case kSchemaSectionAdditionalProperties:
        return u"additionalProperties";
    case kSchemaSectionPatternProperties:
        return u"patternProperties";
    case kSchemaSectionOneOf:
        return u"oneOf";
    case kSchemaSectionAnyOf:
        return u"anyOf";
    case kSchemaSectionAllOf:
        return u"allOf";
    case kSchemaSectionDefinitions:
        return u"definitions";
    case kSchemaSectionDefault:
        return u"default";
    case kSchemaSectionDependencies:
        return u"dependencies";
    default:
        for (const NewerSection& newer : kNewerSections)
            if (newer.section == section)
                return newer.keyword;
        return u"";
    }
}

// A model node still to fill, the JSON it comes from, and whether it lies below an enum or
// default, where everything is data.
struct LJSONSchemaNode::BuildStep {
    LJSONSchemaNode* m_node;
    const LJSONNode* m_json;
    bool m_data;
};

// A schema node and the names its "required" list gave.
struct LJSONSchemaNode::RequiredList {
    LJSONSchemaNode* m_node;
    std::vector<std::u16string> m_names;
};

LJSONSchemaNode::LJSONSchemaNode(std::int32_t sectionKind, std::uint32_t typeBits)
    : m_sectionKind(sectionKind), m_typeBits(typeBits) {}

// Each popped node has its children moved onto the list before it is destroyed at the end of the
// iteration, so every destruction finds m_children holding only empty pointers and nothing
// recurses.
LJSONSchemaNode::~LJSONSchemaNode() {
    // Children are taken apart with a work list: a deep model must not recurse.
    ChildList pending = std::move(m_children);
    while (!pending.empty()) {
        std::unique_ptr<LJSONSchemaNode> node = std::move(pending.back());
        pending.pop_back();
        if (!node)
            continue;
        for (auto& child : node->m_children)
            pending.push_back(std::move(child));
        node->m_children.clear();
    }
}

void LJSONSchemaNode::BuildFromJSON(const LJSONNode* json) {
    if (json == nullptr)
        return;
    // The first step's data flag comes from this node's own section, so a node built as an enum or
    // default section keeps everything below it as data.
    std::vector<BuildStep> work{{this, json, HoldsData(m_sectionKind)}};
    std::vector<RequiredList> required;
    // Children are appended to their parent when pushed, so their order follows the JSON members
    // even though the stack fills them last pushed first.
    while (!work.empty()) {
        const BuildStep step = work.back();
        work.pop_back();
        step.m_node->FillFromJSON(step.m_json, step.m_data, work, required);
    }
    // Flags are set once every properties node has its children.
    for (RequiredList& list : required) {
        LJSONSchemaNode* properties = list.m_node->GetPropertiesChild();
        // A listed name found among the properties is flagged; any other name goes to
        // m_otherRequired, in list order.
        for (std::u16string& name : list.m_names) {
            LJSONSchemaNode* property = properties ? properties->FindChildByName(name) : nullptr;
            if (property != nullptr)
                property->m_required = true;
            else
                list.m_node->m_otherRequired.push_back(std::move(name));
        }
    }
}

// The pointer is taken before ownership moves; the node stays where it is when the vector grows,
// since only the owning pointers move.
LJSONSchemaNode* LJSONSchemaNode::AppendChild(std::unique_ptr<LJSONSchemaNode> child) {
    LJSONSchemaNode* raw = child.get();
    AddChild(std::move(child));
    return raw;
}

void LJSONSchemaNode::FillFromJSON(const LJSONNode* json, bool data, std::vector<BuildStep>& work,
                                   std::vector<RequiredList>& required) {
    // Only plain nodes take the JSON member's name; section nodes are known by their section kind.
    if (m_sectionKind == kSchemaSectionNone)
        m_name = json->Name();
    m_nodeKind = json->GetNodeKind();
    if (m_nodeKind == kJSONNodeValue)
        m_valueType = json->GetValueType();
    m_value = ValueText(json);

    // Every member of an array, such as the alternatives of "oneOf" or the values of "enum",
    // becomes a plain child.
    const bool items = m_nodeKind == kJSONNodeArray;
    // In name sections the keys are names: in "properties": {"type": {...}} the member "type" is a
    // property, not the keyword.
    const bool names = data || HoldsNames(m_sectionKind);
    const bool childData = data || HoldsData(m_sectionKind);
    std::vector<std::u16string> requiredNames;
    // An upper bound: members read as keywords or type bits make no child.
    m_children.reserve(json->GetChildCount());
    auto addPlain = [&](const LJSONNode* member) {
        LJSONSchemaNode* child = AppendChild(std::make_unique<LJSONSchemaNode>(kSchemaSectionNone, 0));
        work.push_back({child, member, childData});
    };
    auto addSection = [&](const LJSONNode* member, std::int32_t section) {
        LJSONSchemaNode* child = AppendChild(std::make_unique<LJSONSchemaNode>(section, 0));
        // A section child starts as data when its own section holds data, so the values under
        // "default" are kept as written.
        work.push_back({child, member, childData || HoldsData(section)});
    };

    for (std::size_t i = 0; i < json->GetChildCount(); ++i) {
        const LJSONNode* member = json->GetChild(i);
        const std::u16string& name = member->Name();
        const bool isValue = member->GetNodeKind() == kJSONNodeValue;
        if (items) {
            addPlain(member);
        } else if (names) {
            // Data keeps every member where it stood, "$ref" included.
            if (!data && isValue && name == u"$ref")
                SetKeyword(name, ValueText(member), member->GetValueType());
            else
                addPlain(member);
        } else if (name == u"type") {
            std::uint32_t bits = 0;
            if (ExpressibleTypeBits(member, bits))
                m_typeBits = bits;
            else
                addPlain(member);
        } else if (isValue && IsScalarKeyword(name)) {
            SetKeyword(name, ValueText(member), member->GetValueType());
        } else if (std::int32_t section = SectionOfMember(member); section != 0) {
            addSection(member, section);
        } else if (CollectRequiredNames(member, requiredNames)) {
        } else if (std::int32_t later = LaterSectionOfMember(member); later != 0) {
            addSection(member, later);
        } else {
            addPlain(member);
        }
    }
    if (!requiredNames.empty())
        required.push_back({this, std::move(requiredNames)});
}

void LJSONSchemaNode::ClearChildren() {
    // Each child pointer is released without deleting the node, then the list is emptied.
    for (auto& child : m_children)
        static_cast<void>(child.release());
    m_children.clear();
}

// The new node has no section, so its build starts outside data.
std::unique_ptr<LJSONSchemaNode> LJSONSchemaNode::CreateChildNode(const LJSONNode* json) {
    if (json == nullptr)
        return nullptr;
    auto node = std::make_unique<LJSONSchemaNode>(kSchemaSectionNone, 0);
    node->BuildFromJSON(json);
    return node;
}

bool LJSONSchemaNode::CollectRequiredNames(const LJSONNode* member, std::vector<std::u16string>& names) {
    // Only an array named "required" counts; it returns true even when it holds no strings, and
    // non-string items are dropped: ["a", 1, "b"] gives a and b.
    if (member == nullptr || member->GetNodeKind() != kJSONNodeArray || member->Name() != u"required")
        return false;
    for (std::size_t i = 0; i < member->GetChildCount(); ++i) {
        const LJSONNode* item = member->GetChild(i);
        if (IsString(item))
            names.push_back(ValueText(item));
    }
    return true;
}

void LJSONSchemaNode::AddChild(std::unique_ptr<LJSONSchemaNode> child) {
    if (!child)
        return;
    // A null child is ignored; otherwise the child gets this node as its parent before the list
    // takes ownership.
    child->m_parent = this;
    m_children.push_back(std::move(child));
}

LJSONSchemaNode* LJSONSchemaNode::FindChildBySection(std::int32_t sectionKind) const {
    for (const auto& child : m_children)
        if (child->m_sectionKind == sectionKind)
            return child.get();
    return nullptr;
}

LJSONSchemaNode* LJSONSchemaNode::FindChildByName(std::u16string_view name) const {
    for (const auto& child : m_children)
        if (child->m_name == name)
            return child.get();
    return nullptr;
}

// Iterative, and maximum is only ever raised, so the caller seeds it: a node with one child and
// one grandchild, called with depth 0 and maximum 0, leaves 2.
void LJSONSchemaNode::GetMaxDepth(int depth, int& maximum) const {
    std::vector<std::pair<const LJSONSchemaNode*, int>> pending{{this, depth}};
    while (!pending.empty()) {
        auto [node, level] = pending.back();
        pending.pop_back();
        maximum = std::max(maximum, level);
        for (const auto& child : node->m_children)
            pending.emplace_back(child.get(), level + 1);
    }
}

std::u16string LJSONSchemaNode::GetKeywordAt(int index, LJSONSchemaKeyword& record) const {
    // An index outside the keyword count gives an empty name and leaves the record untouched;
    // std::next walks from the first keyword to the index.
    if (index < 0 || index >= GetKeywordCount())
        return {};
    auto it = std::next(m_keywords.begin(), index);
    record = it->second;
    return it->first;
}

void LJSONSchemaNode::SetKeyword(const std::u16string& name, const std::u16string& value,
                                 std::int32_t valueType) {
    // try_emplace keeps the first value of a repeated name; later ones are ignored.
    m_keywords.try_emplace(name, LJSONSchemaKeyword{value, valueType});
}

// Copies every attribute but the parent link and the children.
void LJSONSchemaNode::CopyAttributes(const LJSONSchemaNode& other) {
    m_sectionKind = other.m_sectionKind;
    m_typeBits = other.m_typeBits;
    m_nodeKind = other.m_nodeKind;
    m_valueType = other.m_valueType;
    m_required = other.m_required;
    m_name = other.m_name;
    m_value = other.m_value;
    m_keywords = other.m_keywords;
    m_otherRequired = other.m_otherRequired;
}

std::unique_ptr<LJSONSchemaNode> BuildJSONSchemaTree(const LJSONNode* tree) {
    // Needs a document node whose single child is the top value; otherwise no model.
    if (tree == nullptr || tree->GetNodeKind() != kJSONNodeDocument || tree->GetChildCount() != 1)
        return nullptr;
    // The root carries kJSONTypeRoot, not a schema's type, and holds the top value's model as its
    // only child.
    auto root = std::make_unique<LJSONSchemaNode>(kSchemaSectionNone, kJSONTypeRoot);
    root->AddChild(LJSONSchemaNode::CreateChildNode(tree->GetChild(0)));
    return root;
}
