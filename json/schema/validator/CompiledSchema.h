// A schema as the walk runs it, whatever its draft: its keywords read once from the schema
// document and its sub-schemas linked.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "json/schema/LJSONDecimal.h"
#include "json/schema/LJSONRegex.h"
#include "json/schema/LJSONValue.h"
#include "json/schema/validator/SchemaValues.h"

namespace qv::jsonschema {

// A loaded schema document: the root given by the caller, or one reached by reference.
struct SchemaDocument {
    std::unique_ptr<LJSONDocument> owned;
    const LJSONDocument* doc = nullptr;
    std::u16string uri; // without fragment
    int draft = 4;
    bool metaSchemaFollowed = false; // a "$schema" of no known draft was looked at
    bool tooDeep = false;            // nests deeper than a schema may: never read
};

// A schema node is known by its document and index.
struct SchemaNodeKey {
    const LJSONDocument* doc;
    std::uint32_t node;
    bool operator==(const SchemaNodeKey& o) const { return doc == o.doc && node == o.node; }
};
struct SchemaNodeKeyHash {
    std::size_t operator()(const SchemaNodeKey& k) const {
        return std::hash<const void*>()(k.doc) * 31 + std::hash<std::uint32_t>()(k.node);
    }
};

// The keyword checks in the order they run: keyword names in ASCII order, "format" last. A
// compiled schema holds a bit for each that applies.
enum KeywordCheck : std::uint8_t {
    kCheckAdditionalItems,
    kCheckAdditionalProperties,
    kCheckAllOf,
    kCheckAnyOf,
    kCheckDependencies,
    kCheckDisallow,
    kCheckDivisibleBy,
    kCheckEnum,
    kCheckExtends,
    kCheckMaxItems,
    kCheckMaxLength,
    kCheckMaxProperties,
    kCheckMaximum,
    kCheckMinItems,
    kCheckMinLength,
    kCheckMinProperties,
    kCheckMinimum,
    kCheckMultipleOf,
    kCheckNot,
    kCheckOneOf,
    kCheckPattern,
    kCheckDraft3Required, // draft 3: "required" inside "properties"
    kCheckRequired,
    kCheckType,
    kCheckUniqueItems,
    kCheckFormat,
    kCheckCount
};

// Which vocabularies a meta-schema turns on ("$vocabulary"); all for the drafts' own.
enum : unsigned {
    kVocabApplicator = 1,
    kVocabValidation = 2,
    kVocabUnevaluated = 4,
    kVocabFormatAssertion = 8,
    kVocabDefault = kVocabApplicator | kVocabValidation | kVocabUnevaluated,
};

// One schema of any draft. Drafts 3 and 4 run the keyword checks their bits name, in the order
// of KeywordCheck, then the schemas of the value's items and members; drafts 6 on run every
// keyword they have and gather annotations.
struct CompiledSchema {
    SchemaDocument* doc = nullptr;
    LJSONValue node;
    std::u16string pointer;
    const std::u16string* base = nullptr; // the resource's URI (owned by the node index)
    int draft = 2020;                     // the draft of the schema's own resource
    unsigned vocab = kVocabDefault;
    bool compiled = false;
    // An error found while compiling (a pattern that does not compile): the schema is unusable.
    std::u16string fault;
    bool faultUnsupported = false; // a pattern the engine cannot take: not checked, not invalid

    // The innermost value this schema is under way on: the same value again, without a deeper
    // one between, is a reference loop.
    const LJSONDocument* activeDoc = nullptr;
    std::uint32_t activeNode = 0;

    // Boolean schemas (drafts 6 on).
    bool isBool = false, boolValue = true;

    // References.
    bool hasRef = false;
    std::u16string refText;
    CompiledSchema* ref = nullptr;
    bool hasDynamicRef = false, hasRecursiveRef = false;
    std::u16string dynamicRefText;
    CompiledSchema* dynamicStatic = nullptr;
    std::u16string dynamicName; // the fragment when the static target has this dynamic anchor
    bool dynamicBookended = false;
    bool recursiveAnchor = false;
    std::u16string dynamicAnchor;

    // Drafts 3 and 4: the checks that apply.
    std::uint32_t checks = 0;
    bool Has(KeywordCheck check) const { return (checks >> check) & 1u; }
    void Set(KeywordCheck check) { checks |= 1u << check; }

    bool hasType = false;
    std::uint32_t typeMask = 0;
    LJSONValue typeValue;
    std::vector<CompiledSchema*> typeSchemas; // draft 3: schemas among the types
    std::uint32_t disallowMask = 0;
    std::vector<CompiledSchema*> disallowSchemas;
    std::vector<CompiledSchema*> extends;

    LJSONValue enumValue;
    std::unique_ptr<ValueSet> enumSet; // large enums only
    bool hasConst = false;
    LJSONValue constValue;
    std::optional<LJSONDecimal> minimum, maximum, exclusiveMinimum, exclusiveMaximum, multipleOf;
    LJSONValue minimumValue, maximumValue, exclusiveMinimumValue, exclusiveMaximumValue, multipleOfValue;
    bool minimumIsExclusive = false, maximumIsExclusive = false; // drafts 3 and 4
    const char16_t* multipleOfKeyword = u"multipleOf";
    std::int64_t minLength = -1, maxLength = -1, minItems = -1, maxItems = -1, minProperties = -1,
                 maxProperties = -1, minContains = -1, maxContains = -1;
    LJSONRegex* pattern = nullptr;
    std::u16string patternText;
    bool uniqueItems = false;

    // Items: drafts 6 on, prefixItems (or an array of items) and the schema of the rest.
    std::vector<CompiledSchema*> prefixItems;
    CompiledSchema* items = nullptr;
    CompiledSchema* contains = nullptr;
    CompiledSchema* unevaluatedItems = nullptr;
    // Drafts 3 and 4.
    bool hasItems = false;
    bool itemsIsArray = false;
    std::vector<CompiledSchema*> itemsArray;
    int additionalItemsMode = 0; // 0 anything, 1 forbidden, 2 schema
    CompiledSchema* additionalItems = nullptr;

    // Members.
    std::unordered_map<std::u16string_view, CompiledSchema*> properties;
    std::vector<std::pair<LJSONRegex*, CompiledSchema*>> patternProperties;
    std::vector<std::u16string> patternTexts; // beside patternProperties, one for one
    // The patterns searched together, made at their first search (LJSONRegexSet).
    std::unique_ptr<LJSONRegexSet> patternSet;
    bool patternSetMade = false;
    int additionalPropertiesMode = 0; // drafts 3 and 4: as additionalItemsMode
    CompiledSchema* additionalProperties = nullptr;
    CompiledSchema* propertyNames = nullptr;
    CompiledSchema* unevaluatedProperties = nullptr;
    std::vector<std::u16string> required;
    std::vector<std::u16string> draft3Required;
    std::vector<std::pair<std::u16string, std::vector<std::u16string>>> dependentRequired;
    std::vector<std::pair<std::u16string, CompiledSchema*>> dependentSchemas;
    struct Dependency {
        std::u16string name;
        bool isSchema = false;
        std::vector<std::u16string> properties;
        CompiledSchema* schema = nullptr;
    };
    std::vector<Dependency> dependencies; // drafts 3 and 4

    std::vector<CompiledSchema*> allOf, anyOf, oneOf;
    CompiledSchema* notSchema = nullptr;
    CompiledSchema *ifSchema = nullptr, *thenSchema = nullptr, *elseSchema = nullptr;
    std::u16string format;
    bool formatAsserts = false;
    // Whether this schema itself reads annotations (unevaluated...).
    bool readsAnnotations = false;
};

} // namespace qv::jsonschema
