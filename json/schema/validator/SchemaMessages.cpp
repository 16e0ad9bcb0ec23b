/*
 * Maps each SchemaText id to its fixed UTF-16 template and fills that template through
 * FillTemplate. It also builds the named arguments that go with a message. Each argument carries a
 * JSON rendering, a scalar flag and, for scalars, a plain text form. Values and strings are cut at
 * kArgLimit before they reach the JSON, so a huge instance, pattern or name cannot swell a
 * message. ArgStrings gives arrays of strings, which are marked non-scalar and have no text form.
 */
#include "json/schema/validator/SchemaMessages.h"

#include "platform/MessageTemplate.h"

#include "json/schema/validator/SchemaValues.h"

namespace qv::jsonschema {

// There is one case per SchemaText enumerator, in enum order. Callers must pass as many arguments
// as the chosen template has "%s" markers; for example, Dependencies takes three and OneOf takes
// two.
const char16_t* SchemaTextTemplate(SchemaText id) {
    switch (id) {
    case SchemaText::IncorrectType:
        return u"value has incorrect type (found %s, expected one of %s)";
    case SchemaText::UnknownPrimitiveType:
        return u"unknown primitive type \"%s\"";
    case SchemaText::ArrayEmpty:
        return u"array must have at least one element";
    case SchemaText::ArrayNotUnique:
        return u"elements in the array are not unique";
    case SchemaText::NegativeValue:
        return u"value must not be negative";
    case SchemaText::DivisorNotPositive:
        return u"divisor must be strictly greater than 0";
    case SchemaText::KeywordRequires:
        return u"keyword \"%s\" requires keyword \"%s\"";
    case SchemaText::InvalidRegex:
        return u"ECMA 262 regex \"%s\" is invalid";
    case SchemaText::InvalidRegexBecause:
        return u"ECMA 262 regex \"%s\" is invalid: %s";
    case SchemaText::PatternUnsupported:
        return u"ECMA 262 regex \"%s\" cannot be matched by this validator: %s";
    case SchemaText::UnknownKeywords:
        return u"the following keywords are unknown and will be ignored: %s";
    case SchemaText::ReferenceLoop:
        return u"JSON Reference loop detected";
    case SchemaText::UnresolvableReference:
        return u"unresolvable JSON Reference";
    case SchemaText::UnresolvableReferenceBecause:
        return u"unresolvable JSON Reference: %s";
    case SchemaText::InvalidSchema:
        return u"invalid JSON Schema, cannot continue";
    case SchemaText::NestingLimit:
        return u"instance nesting exceeds the limit of %s levels; validation stopped";
    case SchemaText::RegexLimit:
        return u"regular expression matching exceeded its limits (pathological pattern?)";
    case SchemaText::ReferenceDepth:
        return u"references and sub-schemas nest deeper than the limit of %s levels; validation stopped";
    case SchemaText::SchemaTooDeep:
        return u"the schema nests deeper than the limit of %s levels; the schema is refused";
    case SchemaText::StepLimit:
        return u"validation needs more than %s steps, the limit for this instance; validation stopped";
    case SchemaText::PatternBudget:
        return u"regular expression matching needs more than %s steps in this check; validation stopped";
    case SchemaText::TimeOut:
        return u"the time-out of %s ms was reached; validation stopped";
    case SchemaText::Stopped:
        return u"the check was stopped";
    case SchemaText::MoreMessages:
        return u"%s further messages were not kept";
    case SchemaText::AdditionalItems:
        return u"array index out of range: additional items are not allowed (allowed: %s, found: %s)";
    case SchemaText::AdditionalProperties:
        return u"object instance has properties which are not allowed by the schema: %s";
    case SchemaText::AllOf:
        return u"instance failed to match all required schemas (matched only %s out of %s)";
    case SchemaText::AnyOf:
        return u"instance failed to match at least one required schema among %s";
    case SchemaText::Dependencies:
        return u"property \"%s\" of object has missing property dependencies (schema requires %s; "
               u"missing: %s)";
    case SchemaText::Disallow:
        return u"instance type (%s) matches a disallowed type (disallowed: %s)";
    case SchemaText::DisallowSchema:
        return u"instance matches a disallowed schema";
    case SchemaText::Enum:
        return u"instance value (%s) not found in enum (possible values: %s)";
    case SchemaText::MaxItems:
        return u"array is too long: must have at most %s elements but instance has %s elements";
    case SchemaText::MaxLength:
        return u"string \"%s\" is too long (length: %s, maximum allowed: %s)";
    case SchemaText::MaxProperties:
        return u"object has too many properties (found %s but schema requires at most %s)";
    case SchemaText::Maximum:
        return u"numeric instance is greater than the required maximum (maximum: %s, found: %s)";
    case SchemaText::ExclusiveMaximum:
        return u"numeric instance is not strictly lower than the required maximum %s";
    case SchemaText::MinItems:
        return u"array is too short: must have at least %s elements but instance has %s elements";
    case SchemaText::MinLength:
        return u"string \"%s\" is too short (length: %s, required minimum: %s)";
    case SchemaText::MinProperties:
        return u"object has too few properties (found %s but schema requires at least %s)";
    case SchemaText::Minimum:
        return u"numeric instance is lower than the required minimum (minimum: %s, found: %s)";
    case SchemaText::ExclusiveMinimum:
        return u"numeric instance is not strictly greater than the required minimum %s";
    case SchemaText::MultipleOf:
        return u"remainder of division is not zero (%s / %s)";
    case SchemaText::Not:
        return u"instance matched a schema which it should not have";
    case SchemaText::OneOf:
        return u"instance failed to match exactly one schema (matched %s out of %s)";
    case SchemaText::Pattern:
        return u"ECMA 262 regex \"%s\" does not match input string \"%s\"";
    case SchemaText::Required:
        return u"object has missing required properties (%s)";
    case SchemaText::Type:
        return u"instance type (%s) does not match any allowed primitive type (allowed: %s)";
    case SchemaText::UniqueItems:
        return u"array must not contain duplicate elements";
    case SchemaText::FormatUnsupported:
        return u"format attribute \"%s\" not supported";
    case SchemaText::FalseSchema:
        return u"schema false allows no value here";
    case SchemaText::Const:
        return u"instance value (%s) is not the constant %s";
    case SchemaText::Contains:
        return u"array has no element that matches the schema of \"contains\"";
    case SchemaText::MinContains:
        return u"array has too few elements that match \"contains\" (found %s, required at least %s)";
    case SchemaText::MaxContains:
        return u"array has too many elements that match \"contains\" (found %s, allowed at most %s)";
    case SchemaText::PropertyNames:
        return u"property name \"%s\" does not match the schema of \"propertyNames\"";
    case SchemaText::IfThen:
        return u"instance matched the \"if\" schema but not its \"then\" schema";
    case SchemaText::IfElse:
        return u"instance did not match the \"if\" schema nor its \"else\" schema";
    case SchemaText::UnevaluatedProperties:
        return u"object instance has unevaluated properties which the schema does not allow: %s";
    case SchemaText::UnevaluatedItems:
        return u"array has %s unevaluated elements which the schema does not allow";
    }
    // Reached only for a value outside the named enumerators, since every named one returns inside
    // the switch.
    return u"";
}

// Worked example: MinItems with {u"3", u"1"} gives "array is too short: must have at least 3
// elements but instance has 1 elements", with the arguments taken in order.
std::u16string SchemaMessageText(SchemaText id, std::initializer_list<std::u16string_view> args) {
    return qv::FillTemplate(SchemaTextTemplate(id), args);
}

namespace {

// Shared by all Arg builders; scalarText is left empty by callers whose argument is an array or an
// object.
LJSONSchemaArgument ArgJson(std::u16string_view name, std::u16string json, bool scalar,
                            std::u16string scalarText) {
    LJSONSchemaArgument a;
    a.name = std::u16string(name);
    a.json = std::move(json);
    a.scalar = scalar;
    a.scalarText = std::move(scalarText);
    return a;
}

} // namespace

// The value is serialized with kArgLimit as its limit. Only arrays and objects count as
// non-scalar, so null, booleans, numbers and strings all get a text form.
LJSONSchemaArgument ArgValue(std::u16string_view name, const LJSONValue& v) {
    std::u16string json = SerializeJSONValue(v, kArgLimit);
    bool scalar = !v.IsArray() && !v.IsObject();
    std::u16string text;
    if (scalar) {
        // For a string, the text drops the surrounding quotes of the JSON: "abc" (5 units) gives
        // abc. When the JSON does not end in a quote, only the opening quote is dropped.
        if (v.IsString())
            text = json.size() >= 2 && json.back() == u'"' ? json.substr(1, json.size() - 2) : json.substr(1);
        else
            text = json;
    }
    return ArgJson(name, std::move(json), scalar, std::move(text));
}

// Short text is returned as the same view with no copy. Longer text is copied into buffer as its
// first kArgLimit units plus "...", so a 1500-unit text becomes a 1003-unit view. That view stays
// valid only until buffer is changed or destroyed.
std::u16string_view CutText(std::u16string_view text, std::u16string& buffer) {
    if (text.size() <= kArgLimit)
        return text;
    buffer.assign(text.substr(0, kArgLimit));
    buffer += u"...";
    return buffer;
}

LJSONSchemaArgument ArgString(std::u16string_view name, std::u16string_view s) {
    // cut holds the shortened copy that the view from CutText may point into, so it has to outlive
    // the AppendJSONStringLiteral call.
    std::u16string json, cut;
    AppendJSONStringLiteral(json, CutText(s, cut));
    // The text form is the literal without its first and last character, so any escapes inside the
    // literal stay in the text.
    return ArgJson(name, json, true, json.substr(1, json.size() - 2));
}

LJSONSchemaArgument ArgInt(std::u16string_view name, std::int64_t n) {
    // The JSON form and the text form are the same decimal, so ArgInt(u"found", 42) carries 42 in
    // both.
    return ArgJson(name, Decimal(n), true, Decimal(n));
}

LJSONSchemaArgument ArgBool(std::u16string_view name, bool b) {
    return ArgJson(name, b ? u"true" : u"false", true, b ? u"true" : u"false");
}

// Each item is cut on its own, so the list as a whole has no length limit. For example, {"a","b"}
// gives ["a","b"]. The result is non-scalar with empty text, and callers use its json as the
// message text.
LJSONSchemaArgument ArgStrings(std::u16string_view name, const std::vector<std::u16string>& items) {
    std::u16string json = u"[";
    std::u16string cut;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The comma goes before every item but the first, so an empty list gives [].
        if (i)
            json += u',';
        // Reusing cut across iterations works because each item's view is fully appended before
        // the next CutText call overwrites the buffer.
        AppendJSONStringLiteral(json, CutText(items[i], cut));
    }
    json += u']';
    return ArgJson(name, json, false, u"");
}

} // namespace qv::jsonschema
