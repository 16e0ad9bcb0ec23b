/*
 * Turns the node of a CompiledSchema into the fields and check bits that the validator runs.
 * CompileSchema chooses a path by draft. Up to draft 4, each member name is looked up in a table
 * of reader functions; each reader fills fields through a CompileContext and sets the KeywordCheck
 * bit that later selects its check. From draft 6, one loop reads the members directly, gated by
 * the schema's vocabulary bits, and sets no check bits. Sub-schemas come from the walker with the
 * current schema as parent, and patterns come from the documents' shared regex cache, which may
 * record a fault on the schema.
 */
#include "json/schema/validator/SchemaCompiler.h"

#include <cstdlib>
#include <string>

#include "json/schema/LJSONSchemaDrafts.h"
#include "json/schema/validator/DraftKeywords.h"
#include "json/schema/validator/SchemaDocuments.h"
#include "json/schema/validator/SchemaMessages.h"
#include "json/schema/validator/SchemaValues.h"
#include "json/schema/validator/SchemaWalker.h"

namespace qv::jsonschema {

namespace {

bool IsNonNegativeInteger(const LJSONValue& v) {
    if (!v.IsNumeric())
        return false;
    auto d = LJSONDecimal::FromText(v.NumberText());
    return d.IsIntegral() && !d.IsNegative();
}

// A non-negative integral count written as an integer or as a number (1.0, 1e2), clamped to
// the 64-bit range.
std::int64_t Count(const LJSONValue& v) {
    // Integer nodes are read directly. Other numbers, such as 1e2 or 3.0, go through strtod, so
    // 1e2 gives 100.
    if (v.Type() == LJSONType::Integer)
        return IntValue(v);
    const double d = std::strtod(std::string(v.NumberText()).c_str(), nullptr);
    // A double at or above 9.2e18 becomes INT64_MAX, because casting a double beyond the int64
    // range is undefined; 1e19 therefore yields INT64_MAX. The caller has already checked that the
    // value is integral and not negative.
    return d >= 9.2e18 ? INT64_MAX : static_cast<std::int64_t>(d);
}

// When the regex engine gives no reason, the message without a reason is used.
u16 InvalidRegexText(u16v pattern, const u16& why) {
    return why.empty() ? SchemaMessageText(SchemaText::InvalidRegex, {pattern})
                       : SchemaMessageText(SchemaText::InvalidRegexBecause, {pattern, why});
}

// A pattern of s compiled (shared by every schema that uses it). One the engine cannot take makes
// s a schema that cannot be applied, as does an invalid one in drafts 6 on (drafts 3 and 4
// refuse that in their syntax check).
LJSONRegex* CompilePattern(CompiledSchema& s, SchemaWalker& walker, u16v pattern) {
    u16 why;
    bool unsupported = false;
    // The regex mode follows the draft. A pattern seen before returns its cached regex, or its
    // cached failure together with the reason and the unsupported flag.
    LJSONRegex* re = walker.Documents().Regex(pattern, UnicodePatterns(s.draft), &why, &unsupported);
    // An unsupported pattern overwrites any earlier fault and marks it unsupported, whatever the
    // draft.
    if (!re && unsupported) {
        s.fault = SchemaMessageText(SchemaText::PatternUnsupported, {pattern, why});
        s.faultUnsupported = true;
    } else if (!re && s.draft > 4 && s.fault.empty()) {
        s.fault = InvalidRegexText(pattern, why);
    }
    // Returns null on any failure; callers then drop the keyword or the pattern entry.
    return re;
}

// Holds what the draft 3 and 4 readers need. Sub asks the walker for the compiled sub-schema of a
// node, with s as its parent. Regex goes through CompilePattern, so any faults land on s.
struct CompileContext {
    CompiledSchema& s;
    SchemaWalker& walker;
    int draft;

    CompiledSchema* Sub(const LJSONValue& node) { return walker.Sub(&s, node); }
    LJSONRegex* Regex(u16v pattern) { return CompilePattern(s, walker, pattern); }
};

using KeywordReader = void (*)(CompileContext&, u16v keyword, const LJSONValue& value);

// type, disallow: names into the mask; draft 3 also takes schemas in an array.
void TypeLike(CompileContext& c, u16v k, const LJSONValue& v, std::uint32_t& mask,
              std::vector<CompiledSchema*>& schemas) {
    // A string adds its type bit for the schema's draft. An object becomes a sub-schema only in
    // draft 3 and only as an array entry, so a lone object value is ignored; other entries are
    // skipped. Example: ["string", {"minimum": 1}] gives the string bit plus one schema in draft
    // 3, and only the bit in draft 4.
    auto add = [&](const LJSONValue& e, bool inArray) {
        if (e.IsString())
            mask |= TypeBitFromName(e.StringValue(), c.draft);
        else if (e.IsObject() && c.draft == 3 && inArray)
            schemas.push_back(c.Sub(e));
    };
    if (v.IsArray()) {
        for (std::uint32_t i = 0; i < v.Size(); ++i)
            add(v.Item(i), true);
    } else {
        add(v, false);
    }
}

void Type(CompileContext& c, u16v k, const LJSONValue& v) {
    // The check is set before the value is read, so it runs even when no name or schema was taken
    // from the value.
    c.s.Set(kCheckType);
    TypeLike(c, k, v, c.s.typeMask, c.s.typeSchemas);
}

void Disallow(CompileContext& c, u16v k, const LJSONValue& v) {
    c.s.Set(kCheckDisallow);
    TypeLike(c, k, v, c.s.disallowMask, c.s.disallowSchemas);
}

// Takes one schema or an array of them; array entries are passed to Sub whatever their type.
void Extends(CompileContext& c, u16v k, const LJSONValue& v) {
    if (v.IsObject())
        c.s.extends.push_back(c.Sub(v));
    else if (v.IsArray())
        for (std::uint32_t m = 0; m < v.Size(); ++m)
            c.s.extends.push_back(c.Sub(v.Item(m)));
    // The check is turned on only when at least one schema was collected.
    if (!c.s.extends.empty())
        c.s.Set(kCheckExtends);
}

void Enum(CompileContext& c, u16v, const LJSONValue& v) {
    if (!v.IsArray())
        return;
    // The whole array is kept, both for comparing options one by one and for the failure message.
    c.s.enumValue = v;
    // A few options are compared in turn; many are looked up by hash.
    if (v.Size() > 8)
        c.s.enumSet = std::make_unique<ValueSet>(v);
    c.s.Set(kCheckEnum);
}

// minimum and maximum, exact.
template <std::optional<LJSONDecimal> CompiledSchema::*Field, LJSONValue CompiledSchema::*Written,
          KeywordCheck Check>
void Bound(CompileContext& c, u16v, const LJSONValue& v) {
    // A bound that is not a number is ignored, and the check stays unset.
    if (!v.IsNumeric())
        return;
    // The exact decimal is used for comparison, while the value as written is kept so that
    // messages show it unchanged.
    c.s.*Field = LJSONDecimal::FromText(v.NumberText());
    c.s.*Written = v;
    c.s.Set(Check);
}

// Only a boolean true makes the bound exclusive; any other value, including a non-boolean, clears
// the flag.
template <bool CompiledSchema::*Flag> void Exclusive(CompileContext& c, u16v, const LJSONValue& v) {
    c.s.*Flag = v.IsBoolean() && v.BoolValue();
}

// multipleOf (draft 4) and divisibleBy (draft 3).
void MultipleOf(CompileContext& c, u16v, const LJSONValue& v) {
    if (!v.IsNumeric())
        return;
    auto d = LJSONDecimal::FromText(v.NumberText());
    // Zero and negative divisors are ignored, so no check is set and every number passes.
    if (d.IsZero() || d.IsNegative())
        return;
    c.s.multipleOf = d;
    c.s.multipleOfValue = v;
    // The name stored here is the keyword that the message reports; both check bits run the same
    // check function.
    c.s.multipleOfKeyword = c.draft == 3 ? u"divisibleBy" : u"multipleOf";
    c.s.Set(c.draft == 3 ? kCheckDivisibleBy : kCheckMultipleOf);
}

// The integer limits: minLength, maxLength, minItems, maxItems, minProperties, maxProperties.
template <std::int64_t CompiledSchema::*Field, KeywordCheck Check>
void Limit(CompileContext& c, u16v, const LJSONValue& v) {
    // Only integer nodes are read, so a limit written as 2.0 is ignored in drafts 3 and 4.
    if (v.Type() != LJSONType::Integer)
        return;
    c.s.*Field = IntValue(v);
    // A negative value is stored but sets no check.
    if (c.s.*Field >= 0)
        c.s.Set(Check);
}

void Pattern(CompileContext& c, u16v, const LJSONValue& v) {
    if (!v.IsString())
        return;
    // The text is kept even when the pattern fails to compile; in that case the check stays unset.
    c.s.pattern = c.Regex(v.StringValue());
    c.s.patternText = u16(v.StringValue());
    if (c.s.pattern)
        c.s.Set(kCheckPattern);
}

// Only a boolean true turns the check on.
void UniqueItems(CompileContext& c, u16v, const LJSONValue& v) {
    if (v.IsBoolean() && v.BoolValue())
        c.s.Set(kCheckUniqueItems);
}

// An object gives one schema for every item. An array gives one schema per position and marks
// itemsIsArray, which CompileDraft4 needs before it turns on the additionalItems check. Any other
// value leaves hasItems false.
void Items(CompileContext& c, u16v k, const LJSONValue& v) {
    if (v.IsObject()) {
        c.s.hasItems = true;
        c.s.items = c.Sub(v);
    } else if (v.IsArray()) {
        c.s.hasItems = true;
        c.s.itemsIsArray = true;
        for (std::uint32_t m = 0; m < v.Size(); ++m)
            c.s.itemsArray.push_back(c.Sub(v.Item(m)));
    }
}

// additionalItems, additionalProperties: false forbids, a schema checks the extra values.
void Additional(CompileContext& c, u16v k, const LJSONValue& v, int& mode, CompiledSchema*& schema) {
    // Mode 0 means allowed (true), 1 means forbidden (false) and 2 means checked by the schema;
    // any other value leaves the mode and the schema unchanged. Only mode 1 turns on a check, and
    // that happens in CompileDraft4.
    if (v.IsBoolean()) {
        mode = v.BoolValue() ? 0 : 1;
    } else if (v.IsObject()) {
        mode = 2;
        schema = c.Sub(v);
    }
}

void AdditionalItems(CompileContext& c, u16v k, const LJSONValue& v) {
    Additional(c, k, v, c.s.additionalItemsMode, c.s.additionalItems);
}

void AdditionalProperties(CompileContext& c, u16v k, const LJSONValue& v) {
    Additional(c, k, v, c.s.additionalPropertiesMode, c.s.additionalProperties);
}

void Properties(CompileContext& c, u16v k, const LJSONValue& v) {
    if (!v.IsObject())
        return;
    for (std::uint32_t m = 0; m < v.Size(); ++m) {
        u16v name = v.MemberName(m);
        LJSONValue sub = v.MemberValue(m);
        // Each property's schema is compiled whatever its type, keyed by the property name.
        c.s.properties[name] = c.Sub(sub);
        // Draft 3 writes required as a boolean inside the property's own schema. Each such name is
        // gathered, in member order, for the draft 3 required check.
        if (c.draft == 3 && sub.IsObject()) {
            LJSONValue r = sub.Find(u"required");
            if (r.IsBoolean() && r.BoolValue()) {
                c.s.draft3Required.emplace_back(name);
                c.s.Set(kCheckDraft3Required);
            }
        }
    }
}

void PatternProperties(CompileContext& c, u16v k, const LJSONValue& v) {
    if (!v.IsObject())
        return;
    for (std::uint32_t m = 0; m < v.Size(); ++m)
        if (LJSONRegex* re = c.Regex(v.MemberName(m))) {
            c.s.patternProperties.emplace_back(re, c.Sub(v.MemberValue(m)));
            c.s.patternTexts.emplace_back(v.MemberName(m));
        }
}

void Required(CompileContext& c, u16v, const LJSONValue& v) {
    if (!v.IsArray())
        return;
    // The check is set for any array, so an empty list or a list of only non-strings still turns
    // it on; non-string entries are skipped.
    c.s.Set(kCheckRequired);
    for (std::uint32_t m = 0; m < v.Size(); ++m)
        if (v.Item(m).IsString())
            c.s.required.emplace_back(v.Item(m).StringValue());
}

void Dependencies(CompileContext& c, u16v k, const LJSONValue& v) {
    if (!v.IsObject())
        return;
    for (std::uint32_t m = 0; m < v.Size(); ++m) {
        CompiledSchema::Dependency d;
        d.name = u16(v.MemberName(m));
        LJSONValue dv = v.MemberValue(m);
        // An object is a schema dependency. An array lists required names, with non-strings
        // skipped. A single string, the draft 3 form, names one property. Any other value is
        // skipped without adding an entry.
        if (dv.IsObject()) {
            d.isSchema = true;
            d.schema = c.Sub(dv);
        } else if (dv.IsArray()) {
            for (std::uint32_t e = 0; e < dv.Size(); ++e)
                if (dv.Item(e).IsString())
                    d.properties.emplace_back(dv.Item(e).StringValue());
        } else if (dv.IsString()) {
            d.properties.emplace_back(dv.StringValue());
        } else {
            continue;
        }
        c.s.dependencies.push_back(std::move(d));
    }
    if (!c.s.dependencies.empty())
        c.s.Set(kCheckDependencies);
}

// allOf, anyOf, oneOf.
template <std::vector<CompiledSchema*> CompiledSchema::*List, KeywordCheck Check>
void Combination(CompileContext& c, u16v k, const LJSONValue& v) {
    if (!v.IsArray())
        return;
    // The check is set for any array, even an empty one, and each entry goes to Sub whatever its
    // type.
    c.s.Set(Check);
    for (std::uint32_t m = 0; m < v.Size(); ++m)
        (c.s.*List).push_back(c.Sub(v.Item(m)));
}

// Only an object is taken as the negated schema; any other value leaves the check unset.
void Not(CompileContext& c, u16v k, const LJSONValue& v) {
    if (!v.IsObject())
        return;
    c.s.notSchema = c.Sub(v);
    c.s.Set(kCheckNot);
}

void Format(CompileContext& c, u16v, const LJSONValue& v) {
    if (!v.IsString())
        return;
    c.s.format = u16(v.StringValue());
    c.s.Set(kCheckFormat);
}

// One row of kReaders: the keyword, the drafts it belongs to as bits, and the function that reads
// it.
struct ReaderRule {
    const char16_t* keyword;
    unsigned drafts;
    KeywordReader read;
};

// The keywords that validate; the others (titles, definitions, ...) are only reached through
// references.
constexpr ReaderRule kReaders[] = {
    {u"type", kBothDrafts, Type},
    {u"disallow", kDraft3, Disallow},
    {u"extends", kDraft3, Extends},
    {u"enum", kBothDrafts, Enum},
    {u"minimum", kBothDrafts, Bound<&CompiledSchema::minimum, &CompiledSchema::minimumValue, kCheckMinimum>},
    {u"maximum", kBothDrafts, Bound<&CompiledSchema::maximum, &CompiledSchema::maximumValue, kCheckMaximum>},
    {u"exclusiveMinimum", kBothDrafts, Exclusive<&CompiledSchema::minimumIsExclusive>},
    {u"exclusiveMaximum", kBothDrafts, Exclusive<&CompiledSchema::maximumIsExclusive>},
    {u"multipleOf", kDraft4, MultipleOf},
    {u"divisibleBy", kDraft3, MultipleOf},
    {u"minLength", kBothDrafts, Limit<&CompiledSchema::minLength, kCheckMinLength>},
    {u"maxLength", kBothDrafts, Limit<&CompiledSchema::maxLength, kCheckMaxLength>},
    {u"minItems", kBothDrafts, Limit<&CompiledSchema::minItems, kCheckMinItems>},
    {u"maxItems", kBothDrafts, Limit<&CompiledSchema::maxItems, kCheckMaxItems>},
    {u"minProperties", kDraft4, Limit<&CompiledSchema::minProperties, kCheckMinProperties>},
    {u"maxProperties", kDraft4, Limit<&CompiledSchema::maxProperties, kCheckMaxProperties>},
    {u"pattern", kBothDrafts, Pattern},
    {u"uniqueItems", kBothDrafts, UniqueItems},
    {u"items", kBothDrafts, Items},
    {u"additionalItems", kBothDrafts, AdditionalItems},
    {u"properties", kBothDrafts, Properties},
    {u"patternProperties", kBothDrafts, PatternProperties},
    {u"additionalProperties", kBothDrafts, AdditionalProperties},
    {u"required", kDraft4, Required},
    {u"dependencies", kBothDrafts, Dependencies},
    {u"allOf", kDraft4, Combination<&CompiledSchema::allOf, kCheckAllOf>},
    {u"anyOf", kDraft4, Combination<&CompiledSchema::anyOf, kCheckAnyOf>},
    {u"oneOf", kDraft4, Combination<&CompiledSchema::oneOf, kCheckOneOf>},
    {u"not", kDraft4, Not},
    {u"format", kBothDrafts, Format},
};

KeywordReader FindReader(u16v keyword, int draft) {
    // The index over kReaders is built once, on the first call. Null means the keyword has no
    // reader in that draft, so the member is left unread.
    static const DraftKeywordIndex<ReaderRule> index(kReaders);
    const ReaderRule* rule = index.Find(keyword, draft);
    return rule ? rule->read : nullptr;
}

// Drafts 3 and 4: the readers of their table.
void CompileDraft4(CompiledSchema& s, SchemaWalker& walker) {
    // A node that is not an object compiles to an empty schema with no checks.
    const LJSONValue n = s.node;
    if (!n.IsObject())
        return;
    // A string "$ref" makes the schema nothing but a reference; its other members are never read.
    LJSONValue ref = n.Find(u"$ref");
    if (ref.IsString()) {
        s.hasRef = true;
        s.refText = u16(ref.StringValue());
        return;
    }
    CompileContext c{s, walker, s.draft};
    // Members are read in document order. Checks that depend on two keywords are settled after the
    // loop, because items and additionalItems, for example, may appear in either order.
    for (std::uint32_t i = 0; i < n.Size(); ++i)
        if (KeywordReader read = FindReader(n.MemberName(i), s.draft))
            read(c, n.MemberName(i), n.MemberValue(i));
    // additionalItems: false counts only beside an array of items.
    if (s.itemsIsArray && s.additionalItemsMode == 1)
        s.Set(kCheckAdditionalItems);
    if (s.additionalPropertiesMode == 1)
        s.Set(kCheckAdditionalProperties);
}

// Drafts 6 on: what each keyword means in the schema's draft and vocabularies.
void CompileDraft6On(CompiledSchema& s, SchemaWalker& walker) {
    const LJSONValue n = s.node;
    // A boolean schema keeps only its value.
    if (n.IsBoolean()) {
        s.isBool = true;
        s.boolValue = n.BoolValue();
        return;
    }
    // Any other node that is not an object compiles to an empty schema.
    if (!n.IsObject())
        return;
    const int d = s.draft;
    // Keywords of the validation vocabulary are read only with kVocabValidation, and applicators
    // only with kVocabApplicator; format is read in either case.
    const bool applicator = s.vocab & kVocabApplicator;
    const bool validation = s.vocab & kVocabValidation;
    // Only objects and booleans are schemas here. Anything else gives null, and the keyword or
    // entry is skipped.
    auto sub = [&](const LJSONValue& v) -> CompiledSchema* {
        return v.IsObject() || v.IsBoolean() ? walker.Sub(&s, v) : nullptr;
    };
    // Only entries that are schemas are appended.
    auto list = [&](const LJSONValue& v, std::vector<CompiledSchema*>& out) {
        if (v.IsArray())
            for (std::uint32_t i = 0; i < v.Size(); ++i)
                if (CompiledSchema* c = sub(v.Item(i)))
                    out.push_back(c);
    };
    // From draft 2019 on, the reference is kept and the other members are read as well, to be
    // evaluated beside it.
    LJSONValue ref = n.Find(u"$ref");
    if (ref.IsString()) {
        s.hasRef = true;
        s.refText = u16(ref.StringValue());
        // Up to draft 7 a reference stands alone.
        if (d <= 7)
            return;
    }
    // The recursive reference of draft 2019 shares dynamicRefText with the dynamicRef of later
    // drafts. Its anchor is a boolean here, whereas in 2020 the anchor is a name.
    if (d == 2019) {
        if (LJSONValue r = n.Find(u"$recursiveRef"); r.IsString()) {
            s.hasRecursiveRef = true;
            s.dynamicRefText = u16(r.StringValue());
        }
        if (LJSONValue a = n.Find(u"$recursiveAnchor"); a.IsBoolean())
            s.recursiveAnchor = a.BoolValue();
    }
    if (d >= 2020) {
        if (LJSONValue r = n.Find(u"$dynamicRef"); r.IsString()) {
            s.hasDynamicRef = true;
            s.dynamicRefText = u16(r.StringValue());
        }
        if (LJSONValue a = n.Find(u"$dynamicAnchor"); a.IsString())
            s.dynamicAnchor = u16(a.StringValue());
    }
    for (std::uint32_t i = 0; i < n.Size(); ++i) {
        u16v k = n.MemberName(i);
        LJSONValue v = n.MemberValue(i);
        if (validation) {
            // Type names are read with the draft 4 names, and typeValue keeps the value as
            // written. A number with no fraction is matched to integer at evaluation, not here.
            if (k == u"type") {
                s.hasType = true;
                s.typeValue = v;
                auto add = [&](const LJSONValue& e) {
                    if (e.IsString())
                        s.typeMask |= TypeBitFromName(e.StringValue(), 4);
                };
                if (v.IsArray())
                    for (std::uint32_t j = 0; j < v.Size(); ++j)
                        add(v.Item(j));
                else
                    add(v);
            } else if (k == u"enum" && v.IsArray()) {
                // As in drafts 3 and 4, more than 8 options get a hash set.
                s.enumValue = v;
                if (v.Size() > 8)
                    s.enumSet = std::make_unique<ValueSet>(v);
            } else if (k == u"const") {
                s.hasConst = true;
                s.constValue = v;
            } else if (v.IsNumeric() && (k == u"minimum" || k == u"maximum" || k == u"exclusiveMinimum" ||
                                         k == u"exclusiveMaximum" || k == u"multipleOf")) {
                // Values of these keywords that are not numbers are ignored, so a boolean
                // exclusiveMinimum has no effect in these drafts. A zero or negative multipleOf is
                // also dropped.
                auto dec = LJSONDecimal::FromText(v.NumberText());
                if (k == u"minimum")
                    s.minimum = dec, s.minimumValue = v;
                else if (k == u"maximum")
                    s.maximum = dec, s.maximumValue = v;
                else if (k == u"exclusiveMinimum")
                    s.exclusiveMinimum = dec, s.exclusiveMinimumValue = v;
                else if (k == u"exclusiveMaximum")
                    s.exclusiveMaximum = dec, s.exclusiveMaximumValue = v;
                else if (!dec.IsZero() && !dec.IsNegative())
                    s.multipleOf = dec, s.multipleOfValue = v;
            } else if (IsNonNegativeInteger(v) &&
                       (k == u"minLength" || k == u"maxLength" || k == u"minItems" || k == u"maxItems" ||
                        k == u"minProperties" || k == u"maxProperties" ||
                        (d >= 2019 && (k == u"minContains" || k == u"maxContains")))) {
                // The count accepts integral numbers such as 2.0 and is capped at INT64_MAX.
                // minContains and maxContains are read only from draft 2019 on.
                std::int64_t c = Count(v);
                if (k == u"minLength")
                    s.minLength = c;
                else if (k == u"maxLength")
                    s.maxLength = c;
                else if (k == u"minItems")
                    s.minItems = c;
                else if (k == u"maxItems")
                    s.maxItems = c;
                else if (k == u"minProperties")
                    s.minProperties = c;
                else if (k == u"maxProperties")
                    s.maxProperties = c;
                else if (k == u"minContains")
                    s.minContains = c;
                else
                    s.maxContains = c;
            } else if (k == u"pattern" && v.IsString()) {
                // The text is stored before compiling. A failed pattern leaves pattern null, so no
                // pattern is checked.
                s.patternText = u16(v.StringValue());
                s.pattern = CompilePattern(s, walker, v.StringValue());
            } else if (k == u"uniqueItems") {
                // Any value other than a boolean true turns the check off.
                s.uniqueItems = v.IsBoolean() && v.BoolValue();
            } else if (k == u"required" && v.IsArray()) {
                for (std::uint32_t j = 0; j < v.Size(); ++j)
                    if (v.Item(j).IsString())
                        s.required.emplace_back(v.Item(j).StringValue());
            } else if (k == u"dependentRequired" && d >= 2019 && v.IsObject()) {
                // Each member yields an entry even when its value is not an array; its list of
                // names is then empty.
                for (std::uint32_t j = 0; j < v.Size(); ++j) {
                    std::vector<u16> names;
                    LJSONValue a = v.MemberValue(j);
                    for (std::uint32_t e = 0; e < a.Size(); ++e)
                        if (a.IsArray() && a.Item(e).IsString())
                            names.emplace_back(a.Item(e).StringValue());
                    s.dependentRequired.emplace_back(u16(v.MemberName(j)), std::move(names));
                }
            }
        }
        if (k == u"format" && v.IsString()) {
            s.format = u16(v.StringValue());
            // Up to draft 7, format asserts. Later drafts assert only with the format-assertion
            // vocabulary; otherwise an invalid value does not fail.
            s.formatAsserts = d <= 7 || (s.vocab & kVocabFormatAssertion);
        }
        // Everything below this point needs the applicator vocabulary.
        if (!applicator)
            continue;
        if (k == u"properties" && v.IsObject()) {
            for (std::uint32_t j = 0; j < v.Size(); ++j)
                if (CompiledSchema* c = sub(v.MemberValue(j)))
                    s.properties[v.MemberName(j)] = c;
        } else if (k == u"patternProperties" && v.IsObject()) {
            for (std::uint32_t j = 0; j < v.Size(); ++j) {
                // The pattern is compiled first, so a faulty pattern records its fault even when
                // its value is not a schema.
                LJSONRegex* re = CompilePattern(s, walker, v.MemberName(j));
                if (!re)
                    continue;
                if (CompiledSchema* c = sub(v.MemberValue(j))) {
                    s.patternProperties.emplace_back(re, c);
                    s.patternTexts.emplace_back(v.MemberName(j));
                }
            }
        } else if (k == u"additionalProperties") {
            s.additionalProperties = sub(v);
        } else if (k == u"propertyNames") {
            s.propertyNames = sub(v);
        } else if (k == u"unevaluatedProperties" && d >= 2019 && (s.vocab & kVocabUnevaluated)) {
            // readsAnnotations makes EvalKeywords gather annotations for this schema even when its
            // caller does not ask for them.
            s.unevaluatedProperties = sub(v);
            s.readsAnnotations = s.readsAnnotations || s.unevaluatedProperties;
        } else if (k == u"unevaluatedItems" && d >= 2019 && (s.vocab & kVocabUnevaluated)) {
            s.unevaluatedItems = sub(v);
            s.readsAnnotations = s.readsAnnotations || s.unevaluatedItems;
        } else if (k == u"prefixItems" && d >= 2020) {
            list(v, s.prefixItems);
        } else if (k == u"items") {
            // Up to draft 2019, an array in items is positional, and the schema in additionalItems
            // covers the rest. additionalItems has no effect without such an array. Example: items
            // [A, B] with additionalItems C gives prefixItems A, B and items C.
            if (d <= 2019 && v.IsArray()) {
                list(v, s.prefixItems);
                if (LJSONValue extra = n.Find(u"additionalItems"); (extra.IsObject() || extra.IsBoolean()))
                    s.items = sub(extra);
            } else {
                // Otherwise items covers every item past prefixItems.
                s.items = sub(v);
            }
        } else if (k == u"contains") {
            s.contains = sub(v);
        } else if (k == u"allOf") {
            list(v, s.allOf);
        } else if (k == u"anyOf") {
            list(v, s.anyOf);
        } else if (k == u"oneOf") {
            list(v, s.oneOf);
        } else if (k == u"not") {
            s.notSchema = sub(v);
        } else if (d >= 7 && k == u"if") {
            s.ifSchema = sub(v);
        } else if (d >= 7 && k == u"then") {
            s.thenSchema = sub(v);
        } else if (d >= 7 && k == u"else") {
            s.elseSchema = sub(v);
        } else if ((k == u"dependentSchemas" && d >= 2019) || (k == u"dependencies" && d <= 7)) {
            // A value that is not an object is skipped, and reading moves on to the next member.
            if (!v.IsObject())
                continue;
            for (std::uint32_t j = 0; j < v.Size(); ++j) {
                LJSONValue dv = v.MemberValue(j);
                // A schema value becomes a dependent schema. An array of names under
                // "dependencies" becomes a dependentRequired entry, but only with the validation
                // vocabulary.
                if ((dv.IsObject() || dv.IsBoolean())) {
                    if (CompiledSchema* c = sub(dv))
                        s.dependentSchemas.emplace_back(u16(v.MemberName(j)), c);
                } else if (dv.IsArray() && k == u"dependencies" && validation) {
                    std::vector<u16> names;
                    for (std::uint32_t e = 0; e < dv.Size(); ++e)
                        if (dv.Item(e).IsString())
                            names.emplace_back(dv.Item(e).StringValue());
                    s.dependentRequired.emplace_back(u16(v.MemberName(j)), std::move(names));
                }
            }
        }
    }
    // Without contains, the count limits are reset to -1, the unset value, so minContains or
    // maxContains on its own has no effect.
    if (!s.contains) {
        s.minContains = -1;
        s.maxContains = -1;
    }
}

} // namespace

void CompileSchema(CompiledSchema& s, SchemaWalker& walker) {
    // The schema is marked compiled before reading, even when its node compiles to nothing.
    s.compiled = true;
    // Drafts up to 4 take the table path; every later draft takes the keyword loop.
    if (s.draft <= 4)
        CompileDraft4(s, walker);
    else
        CompileDraft6On(s, walker);
}

} // namespace qv::jsonschema
