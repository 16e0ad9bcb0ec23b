// Every text the schema validator reports, in one table, and the named arguments that come
// with them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "json/schema/LJSONSchemaMessage.h"
#include "json/schema/LJSONValue.h"

namespace qv::jsonschema {

enum class SchemaText {
    // syntax of a schema
    IncorrectType,
    UnknownPrimitiveType,
    ArrayEmpty,
    ArrayNotUnique,
    NegativeValue,
    DivisorNotPositive,
    KeywordRequires,
    InvalidRegex,
    InvalidRegexBecause,
    PatternUnsupported,
    UnknownKeywords,
    // references and limits
    ReferenceLoop,
    UnresolvableReference,
    UnresolvableReferenceBecause,
    InvalidSchema,
    NestingLimit,
    RegexLimit,
    ReferenceDepth,
    SchemaTooDeep,
    StepLimit,
    PatternBudget,
    TimeOut,
    Stopped,
    MoreMessages,
    // keywords
    AdditionalItems,
    AdditionalProperties,
    AllOf,
    AnyOf,
    Dependencies,
    Disallow,
    DisallowSchema,
    Enum,
    MaxItems,
    MaxLength,
    MaxProperties,
    Maximum,
    ExclusiveMaximum,
    MinItems,
    MinLength,
    MinProperties,
    Minimum,
    ExclusiveMinimum,
    MultipleOf,
    Not,
    OneOf,
    Pattern,
    Required,
    Type,
    UniqueItems,
    FormatUnsupported,
    // keywords of drafts 6 to 2020-12
    FalseSchema,
    Const,
    Contains,
    MinContains,
    MaxContains,
    PropertyNames,
    IfThen,
    IfElse,
    UnevaluatedProperties,
    UnevaluatedItems,
};

// The template of a text: each "%s" takes the next argument.
const char16_t* SchemaTextTemplate(SchemaText id);
// The text with its arguments put in; arguments are never read as templates.
std::u16string SchemaMessageText(SchemaText id, std::initializer_list<std::u16string_view> args = {});

// Values and texts in messages are cut at this many characters.
constexpr std::size_t kArgLimit = 1000;

// The text cut at kArgLimit characters (with "..."), in buffer when cut.
std::u16string_view CutText(std::u16string_view text, std::u16string& buffer);

// Named arguments of a message (texts cut at kArgLimit).
LJSONSchemaArgument ArgValue(std::u16string_view name, const LJSONValue& value);
LJSONSchemaArgument ArgString(std::u16string_view name, std::u16string_view text);
LJSONSchemaArgument ArgInt(std::u16string_view name, std::int64_t n);
LJSONSchemaArgument ArgBool(std::u16string_view name, bool b);
LJSONSchemaArgument ArgStrings(std::u16string_view name, const std::vector<std::u16string>& items);

} // namespace qv::jsonschema
