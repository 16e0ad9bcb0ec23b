#include "json/schema/validator/SchemaCompiler.h"

#include "json/schema/validator/DraftKeywords.h"
#include "json/schema/validator/SchemaDocuments.h"
#include "json/schema/validator/SchemaValues.h"

namespace qv::jsonschema {

namespace {

struct CompileContext {
    CompiledSchema& s;
    SchemaDocuments& docs;
    int draft;
};

using KeywordReader = void (*)(CompileContext&, u16v keyword, const LJSONValue& value);

// type, disallow: names into the mask; draft 3 also takes schemas in an array.
void TypeLike(CompileContext& c, u16v k, const LJSONValue& v, std::uint32_t& mask,
              std::vector<CompiledSchema*>& schemas) {
    auto add = [&](const LJSONValue& e, std::uint32_t index, bool inArray) {
        if (e.IsString())
            mask |= TypeBitFromName(e.StringValue(), c.draft);
        else if (e.IsObject() && c.draft == 3 && inArray)
            schemas.push_back(c.docs.Child(&c.s, e, k, index));
    };
    if (v.IsArray()) {
        for (std::uint32_t i = 0; i < v.Size(); ++i)
            add(v.Item(i), i, true);
    } else {
        add(v, 0, false);
    }
}

void Type(CompileContext& c, u16v k, const LJSONValue& v) {
    c.s.Set(kCheckType);
    TypeLike(c, k, v, c.s.typeMask, c.s.typeSchemas);
}

void Disallow(CompileContext& c, u16v k, const LJSONValue& v) {
    c.s.Set(kCheckDisallow);
    TypeLike(c, k, v, c.s.disallowMask, c.s.disallowSchemas);
}

void Extends(CompileContext& c, u16v k, const LJSONValue& v) {
    if (v.IsObject())
        c.s.extends.push_back(c.docs.Child(&c.s, v, k));
    else if (v.IsArray())
        for (std::uint32_t m = 0; m < v.Size(); ++m)
            c.s.extends.push_back(c.docs.Child(&c.s, v.Item(m), k, m));
    if (!c.s.extends.empty())
        c.s.Set(kCheckExtends);
}

void Enum(CompileContext& c, u16v, const LJSONValue& v) {
    if (!v.IsArray())
        return;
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
    if (!v.IsNumeric())
        return;
    c.s.*Field = LJSONDecimal::FromText(v.NumberText());
    c.s.*Written = v;
    c.s.Set(Check);
}

template <bool CompiledSchema::*Flag> void Exclusive(CompileContext& c, u16v, const LJSONValue& v) {
    c.s.*Flag = v.IsBoolean() && v.BoolValue();
}

// multipleOf (draft 4) and divisibleBy (draft 3).
void MultipleOf(CompileContext& c, u16v, const LJSONValue& v) {
    if (!v.IsNumeric())
        return;
    auto d = LJSONDecimal::FromText(v.NumberText());
    if (d.IsZero() || d.IsNegative())
        return;
    c.s.multipleOf = d;
    c.s.multipleOfValue = v;
    c.s.multipleOfKeyword = c.draft == 3 ? u"divisibleBy" : u"multipleOf";
    c.s.Set(c.draft == 3 ? kCheckDivisibleBy : kCheckMultipleOf);
}

// The integer limits: minLength, maxLength, minItems, maxItems, minProperties, maxProperties.
template <std::int64_t CompiledSchema::*Field, KeywordCheck Check>
void Limit(CompileContext& c, u16v, const LJSONValue& v) {
    if (v.Type() != LJSONType::Integer)
        return;
    c.s.*Field = IntValue(v);
    if (c.s.*Field >= 0)
        c.s.Set(Check);
}

void Pattern(CompileContext& c, u16v, const LJSONValue& v) {
    if (!v.IsString())
        return;
    c.s.pattern = c.docs.Regex(v.StringValue());
    c.s.patternText = u16(v.StringValue());
    if (c.s.pattern)
        c.s.Set(kCheckPattern);
}

void UniqueItems(CompileContext& c, u16v, const LJSONValue& v) {
    if (v.IsBoolean() && v.BoolValue())
        c.s.Set(kCheckUniqueItems);
}

void Items(CompileContext& c, u16v k, const LJSONValue& v) {
    if (v.IsObject()) {
        c.s.hasItems = true;
        c.s.items = c.docs.Child(&c.s, v, k);
    } else if (v.IsArray()) {
        c.s.hasItems = true;
        c.s.itemsIsArray = true;
        for (std::uint32_t m = 0; m < v.Size(); ++m)
            c.s.itemsArray.push_back(c.docs.Child(&c.s, v.Item(m), k, m));
    }
}

// additionalItems, additionalProperties: false forbids, a schema checks the extra values.
void Additional(CompileContext& c, u16v k, const LJSONValue& v, int& mode, CompiledSchema*& schema) {
    if (v.IsBoolean()) {
        mode = v.BoolValue() ? 0 : 1;
    } else if (v.IsObject()) {
        mode = 2;
        schema = c.docs.Child(&c.s, v, k);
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
        c.s.propertyMap[name] = c.docs.Child(&c.s, sub, k, name);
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
        if (LJSONRegex* re = c.docs.Regex(v.MemberName(m)))
            c.s.patternProperties.emplace_back(re, c.docs.Child(&c.s, v.MemberValue(m), k, v.MemberName(m)));
}

void Required(CompileContext& c, u16v, const LJSONValue& v) {
    if (!v.IsArray())
        return;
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
        if (dv.IsObject()) {
            d.isSchema = true;
            d.schema = c.docs.Child(&c.s, dv, k, v.MemberName(m));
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
    c.s.Set(Check);
    for (std::uint32_t m = 0; m < v.Size(); ++m)
        (c.s.*List).push_back(c.docs.Child(&c.s, v.Item(m), k, m));
}

void Not(CompileContext& c, u16v k, const LJSONValue& v) {
    if (!v.IsObject())
        return;
    c.s.notSchema = c.docs.Child(&c.s, v, k);
    c.s.Set(kCheckNot);
}

void Format(CompileContext& c, u16v, const LJSONValue& v) {
    if (!v.IsString())
        return;
    c.s.format = u16(v.StringValue());
    c.s.Set(kCheckFormat);
}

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
    {u"exclusiveMinimum", kBothDrafts, Exclusive<&CompiledSchema::exclusiveMinimum>},
    {u"exclusiveMaximum", kBothDrafts, Exclusive<&CompiledSchema::exclusiveMaximum>},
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
    static const DraftKeywordIndex<ReaderRule> index(kReaders);
    const ReaderRule* rule = index.Find(keyword, draft);
    return rule ? rule->read : nullptr;
}

} // namespace

void CompileSchema(CompiledSchema& s, SchemaDocuments& docs) {
    s.compiled = true;
    const LJSONValue n = s.node;
    if (!n.IsObject())
        return;
    LJSONValue ref = n.Find(u"$ref");
    if (ref.IsString()) {
        s.hasRef = true;
        s.refText = u16(ref.StringValue());
        return;
    }
    CompileContext c{s, docs, s.draft};
    for (std::uint32_t i = 0; i < n.Size(); ++i)
        if (KeywordReader read = FindReader(n.MemberName(i), s.draft))
            read(c, n.MemberName(i), n.MemberValue(i));
    // additionalItems: false counts only beside an array of items.
    if (s.itemsIsArray && s.additionalItemsMode == 1)
        s.Set(kCheckAdditionalItems);
    if (s.additionalPropertiesMode == 1)
        s.Set(kCheckAdditionalProperties);
}

} // namespace qv::jsonschema
