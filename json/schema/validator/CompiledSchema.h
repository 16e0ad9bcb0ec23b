// A schema as the validator runs it: its keywords read once from the schema document, its
// sub-schemas linked, and the set of keyword checks that apply.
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

struct CompiledSchema {
    SchemaDocument* doc = nullptr;
    LJSONValue node;
    std::u16string pointer;
    std::u16string base; // resolution scope
    int draft = 4;
    bool compiled = false;
    std::uint32_t checks = 0; // bits of KeywordCheck

    // $ref
    bool hasRef = false;
    std::u16string refText;
    bool refResolved = false;
    CompiledSchema* refTarget = nullptr;

    std::uint32_t typeMask = 0;
    std::vector<CompiledSchema*> typeSchemas;
    std::uint32_t disallowMask = 0;
    std::vector<CompiledSchema*> disallowSchemas;
    std::vector<CompiledSchema*> extends;

    LJSONValue enumValue;
    std::unique_ptr<ValueSet> enumSet; // large enums only
    std::optional<LJSONDecimal> minimum, maximum, multipleOf;
    LJSONValue minimumValue, maximumValue, multipleOfValue;
    bool exclusiveMinimum = false, exclusiveMaximum = false;
    const char16_t* multipleOfKeyword = u"multipleOf";

    std::int64_t minLength = -1, maxLength = -1, minItems = -1, maxItems = -1, minProperties = -1,
                 maxProperties = -1;
    LJSONRegex* pattern = nullptr;
    std::u16string patternText;

    bool hasItems = false;
    bool itemsIsArray = false;
    CompiledSchema* items = nullptr;
    std::vector<CompiledSchema*> itemsArray;
    int additionalItemsMode = 0; // 0 anything, 1 forbidden, 2 schema
    CompiledSchema* additionalItems = nullptr;

    std::unordered_map<std::u16string_view, CompiledSchema*> propertyMap;
    std::vector<std::pair<LJSONRegex*, CompiledSchema*>> patternProperties;
    int additionalPropertiesMode = 0; // as additionalItemsMode
    CompiledSchema* additionalProperties = nullptr;
    std::vector<std::u16string> required;
    std::vector<std::u16string> draft3Required;

    struct Dependency {
        std::u16string name;
        bool isSchema = false;
        std::vector<std::u16string> properties;
        CompiledSchema* schema = nullptr;
    };
    std::vector<Dependency> dependencies;

    std::vector<CompiledSchema*> allOf, anyOf, oneOf;
    CompiledSchema* notSchema = nullptr;

    std::u16string format;

    // The innermost value this schema is under way on: the same value again, without a deeper
    // one between, is a reference loop.
    const LJSONDocument* activeDoc = nullptr;
    std::uint32_t activeNode = 0;

    bool Has(KeywordCheck check) const { return (checks >> check) & 1u; }
    void Set(KeywordCheck check) { checks |= 1u << check; }
};

} // namespace qv::jsonschema
