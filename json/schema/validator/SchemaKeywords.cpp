#include "json/schema/validator/SchemaKeywords.h"

#include <algorithm>

#include "platform/MessageTemplate.h"

#include "json/schema/LJSONSchemaFormats.h"
#include "json/schema/validator/SchemaMessages.h"
#include "json/schema/validator/SchemaValues.h"
#include "json/schema/validator/SchemaWalker.h"

namespace qv::jsonschema {

namespace {

// What a keyword's check sees.
struct Check {
    SchemaWalker& walker;
    CompiledSchema& s;
    const LJSONValue& inst;
    LJSONSchemaReport& report;

    LJSONSchemaMessage Message(u16v keyword, SchemaText id, std::initializer_list<u16v> args = {}) const {
        return walker.NewMessage(&s, keyword, SchemaMessageText(id, args));
    }
    void Add(LJSONSchemaMessage m) { report.Add(std::move(m)); }
};

using KeywordFunction = void (*)(Check&);

void AdditionalItems(Check& c) {
    auto allowed = static_cast<std::int64_t>(c.s.itemsArray.size());
    if (!c.inst.IsArray() || c.inst.Size() <= allowed)
        return;
    auto m = c.Message(u"additionalItems", SchemaText::AdditionalItems,
                       {Decimal(allowed), Decimal(c.inst.Size())});
    m.arguments.push_back(ArgInt(u"allowed", allowed));
    m.arguments.push_back(ArgInt(u"found", c.inst.Size()));
    c.Add(std::move(m));
}

void AdditionalProperties(Check& c) {
    if (!c.inst.IsObject())
        return;
    std::vector<u16> unwanted;
    for (std::uint32_t i = 0; i < c.inst.Size(); ++i) {
        u16v name = c.inst.MemberName(i);
        if (c.s.propertyMap.count(name))
            continue;
        bool matched = false;
        for (auto& [re, sub] : c.s.patternProperties) {
            auto r = re->Search(name, &c.walker.Budget().patterns);
            if (r == LJSONRegex::MatchResult::BudgetExhausted) {
                c.walker.Fatal(c.walker.Budget().PatternsSpent());
                return;
            }
            if (r == LJSONRegex::MatchResult::Match) {
                matched = true;
                break;
            }
            if (r != LJSONRegex::MatchResult::NoMatch) {
                c.walker.RegexFailure(&c.s, u"patternProperties", sub->pointer);
                return;
            }
        }
        if (!matched)
            unwanted.emplace_back(name);
    }
    if (unwanted.empty())
        return;
    std::sort(unwanted.begin(), unwanted.end());
    auto arg = ArgStrings(u"unwanted", unwanted);
    auto m = c.Message(u"additionalProperties", SchemaText::AdditionalProperties, {arg.json});
    m.arguments.push_back(std::move(arg));
    c.Add(std::move(m));
}

// allOf, anyOf, oneOf: each sub-schema in a report of its own, kept for the message.
void Combination(Check& c, u16v keyword, const std::vector<CompiledSchema*>& list) {
    std::vector<std::pair<u16, std::vector<LJSONSchemaMessage>>> reports;
    std::int64_t matched = 0;
    for (CompiledSchema* sub : list) {
        LJSONSchemaReport subReport = c.walker.SubReport();
        bool ok = c.walker.ValidateSub(sub, c.inst, subReport);
        if (c.walker.Aborted())
            return;
        if (ok)
            ++matched;
        if (keyword == u"anyOf" && ok)
            return;
        // The pointer keys are only needed when the combination fails: built below.
        reports.emplace_back(u16(), subReport.TakeMessages());
    }
    auto n = static_cast<std::int64_t>(list.size());
    LJSONSchemaMessage m;
    if (keyword == u"allOf") {
        if (matched == n)
            return;
        m = c.Message(keyword, SchemaText::AllOf, {Decimal(matched), Decimal(n)});
        m.arguments.push_back(ArgInt(u"matched", matched));
    } else if (keyword == u"anyOf") {
        m = c.Message(keyword, SchemaText::AnyOf, {Decimal(n)});
    } else {
        if (matched == 1)
            return;
        m = c.Message(keyword, SchemaText::OneOf, {Decimal(matched), Decimal(n)});
        m.arguments.push_back(ArgInt(u"matched", matched));
    }
    m.arguments.push_back(ArgInt(u"nrSchemas", n));
    for (std::size_t i = 0; i < reports.size(); ++i) {
        u16& key = reports[i].first;
        key = c.s.pointer;
        AppendPointerName(key, keyword);
        AppendPointerIndex(key, static_cast<std::uint32_t>(i));
    }
    m.reports = std::move(reports);
    c.Add(std::move(m));
}

void AllOf(Check& c) {
    Combination(c, u"allOf", c.s.allOf);
}

void AnyOf(Check& c) {
    Combination(c, u"anyOf", c.s.anyOf);
}

void OneOf(Check& c) {
    Combination(c, u"oneOf", c.s.oneOf);
}

void Dependencies(Check& c) {
    if (!c.inst.IsObject())
        return;
    for (auto& d : c.s.dependencies) {
        if (c.walker.Aborted())
            return;
        if (!c.inst.Find(d.name).IsValid())
            continue;
        if (d.isSchema) {
            c.walker.Apply(d.schema, c.inst, c.report);
            continue;
        }
        std::vector<u16> missing;
        for (auto& p : d.properties)
            if (!c.inst.Find(p).IsValid())
                missing.push_back(p);
        if (missing.empty())
            continue;
        auto required = ArgStrings(u"required", d.properties);
        auto miss = ArgStrings(u"missing", missing);
        auto m = c.Message(u"dependencies", SchemaText::Dependencies, {d.name, required.json, miss.json});
        m.arguments.push_back(ArgString(u"property", d.name));
        m.arguments.push_back(std::move(required));
        m.arguments.push_back(std::move(miss));
        c.Add(std::move(m));
    }
}

void Disallow(Check& c) {
    auto disallowed = ArgStrings(u"disallowed", TypeNames(c.s.disallowMask));
    if (TypeMatches(c.s.disallowMask, c.inst.Type())) {
        auto m = c.Message(u"disallow", SchemaText::Disallow, {TypeName(c.inst.Type()), disallowed.json});
        m.arguments.push_back(ArgString(u"found", TypeName(c.inst.Type())));
        m.arguments.push_back(std::move(disallowed));
        c.Add(std::move(m));
        return;
    }
    for (CompiledSchema* sub : c.s.disallowSchemas) {
        LJSONSchemaReport subReport = c.walker.SubReport();
        bool ok = c.walker.ValidateSub(sub, c.inst, subReport);
        if (c.walker.Aborted())
            return;
        if (ok) {
            auto m = c.Message(u"disallow", SchemaText::DisallowSchema);
            m.arguments.push_back(ArgString(u"schema", sub->pointer));
            c.Add(std::move(m));
            return;
        }
    }
}

// divisibleBy (draft 3) and multipleOf (draft 4).
void MultipleOf(Check& c) {
    if (!c.inst.IsNumeric() ||
        LJSONDecimal::IsMultipleOf(LJSONDecimal::FromText(c.inst.NumberText()), *c.s.multipleOf))
        return;
    auto m = c.Message(c.s.multipleOfKeyword, SchemaText::MultipleOf,
                       {SerializeJSONValue(c.inst), SerializeJSONValue(c.s.multipleOfValue)});
    m.arguments.push_back(ArgValue(u"value", c.inst));
    m.arguments.push_back(ArgValue(u"divisor", c.s.multipleOfValue));
    c.Add(std::move(m));
}

void Enum(Check& c) {
    const LJSONValue& options = c.s.enumValue;
    if (c.s.enumSet) {
        if (c.s.enumSet->Contains(c.inst))
            return;
    } else {
        for (std::uint32_t i = 0; i < options.Size(); ++i)
            if (ValuesEqual(options.Item(i), c.inst))
                return;
    }
    auto m = c.Message(u"enum", SchemaText::Enum,
                       {SerializeJSONValue(c.inst, kArgLimit), SerializeJSONValue(options, kArgLimit)});
    m.arguments.push_back(ArgValue(u"value", c.inst));
    m.arguments.push_back(ArgValue(u"enum", options));
    c.Add(std::move(m));
}

void Extends(Check& c) {
    for (CompiledSchema* e : c.s.extends) {
        if (c.walker.Aborted())
            return;
        c.walker.Apply(e, c.inst, c.report);
    }
}

void MaxItems(Check& c) {
    if (!c.inst.IsArray() || c.inst.Size() <= c.s.maxItems)
        return;
    auto m = c.Message(u"maxItems", SchemaText::MaxItems, {Decimal(c.s.maxItems), Decimal(c.inst.Size())});
    m.arguments.push_back(ArgInt(u"maxItems", c.s.maxItems));
    m.arguments.push_back(ArgInt(u"found", c.inst.Size()));
    c.Add(std::move(m));
}

void MinItems(Check& c) {
    if (!c.inst.IsArray() || c.inst.Size() >= c.s.minItems)
        return;
    auto m = c.Message(u"minItems", SchemaText::MinItems, {Decimal(c.s.minItems), Decimal(c.inst.Size())});
    m.arguments.push_back(ArgInt(u"minItems", c.s.minItems));
    m.arguments.push_back(ArgInt(u"found", c.inst.Size()));
    c.Add(std::move(m));
}

// maxLength and minLength: the length in code points.
void Length(Check& c, u16v keyword, SchemaText id, std::int64_t limit, bool tooLong) {
    if (!c.inst.IsString())
        return;
    std::int64_t len = CodePointLength(c.inst.StringValue());
    if (tooLong ? len <= limit : len >= limit)
        return;
    auto m =
        c.Message(keyword, id, {c.inst.StringValue().substr(0, kArgLimit), Decimal(len), Decimal(limit)});
    m.arguments.push_back(ArgValue(u"value", c.inst));
    m.arguments.push_back(ArgInt(u"found", len));
    m.arguments.push_back(ArgInt(keyword, limit));
    c.Add(std::move(m));
}

void MaxLength(Check& c) {
    Length(c, u"maxLength", SchemaText::MaxLength, c.s.maxLength, true);
}

void MinLength(Check& c) {
    Length(c, u"minLength", SchemaText::MinLength, c.s.minLength, false);
}

void MaxProperties(Check& c) {
    if (!c.inst.IsObject() || c.inst.Size() <= c.s.maxProperties)
        return;
    auto m = c.Message(u"maxProperties", SchemaText::MaxProperties,
                       {Decimal(c.inst.Size()), Decimal(c.s.maxProperties)});
    m.arguments.push_back(ArgInt(u"found", c.inst.Size()));
    m.arguments.push_back(ArgInt(u"maxProperties", c.s.maxProperties));
    c.Add(std::move(m));
}

void MinProperties(Check& c) {
    if (!c.inst.IsObject() || c.inst.Size() >= c.s.minProperties)
        return;
    auto m = c.Message(u"minProperties", SchemaText::MinProperties,
                       {Decimal(c.inst.Size()), Decimal(c.s.minProperties)});
    m.arguments.push_back(ArgInt(u"found", c.inst.Size()));
    m.arguments.push_back(ArgInt(u"minProperties", c.s.minProperties));
    c.Add(std::move(m));
}

// maximum and minimum, with their exclusive forms.
void Bound(Check& c, u16v keyword, const LJSONDecimal& bound, const LJSONValue& boundValue, bool exclusive,
           bool upper) {
    if (!c.inst.IsNumeric())
        return;
    int cmp = LJSONDecimal::Compare(LJSONDecimal::FromText(c.inst.NumberText()), bound);
    if (upper)
        cmp = -cmp;
    if (cmp > 0 || (cmp == 0 && !exclusive))
        return;
    LJSONSchemaMessage m;
    if (cmp < 0) {
        m = c.Message(keyword, upper ? SchemaText::Maximum : SchemaText::Minimum,
                      {SerializeJSONValue(boundValue), SerializeJSONValue(c.inst)});
    } else {
        m = c.Message(keyword, upper ? SchemaText::ExclusiveMaximum : SchemaText::ExclusiveMinimum,
                      {SerializeJSONValue(boundValue)});
        m.arguments.push_back(ArgBool(upper ? u"exclusiveMaximum" : u"exclusiveMinimum", true));
    }
    m.arguments.push_back(ArgValue(keyword, boundValue));
    m.arguments.push_back(ArgValue(u"found", c.inst));
    c.Add(std::move(m));
}

void Maximum(Check& c) {
    Bound(c, u"maximum", *c.s.maximum, c.s.maximumValue, c.s.exclusiveMaximum, true);
}

void Minimum(Check& c) {
    Bound(c, u"minimum", *c.s.minimum, c.s.minimumValue, c.s.exclusiveMinimum, false);
}

void Not(Check& c) {
    LJSONSchemaReport sub = c.walker.SubReport();
    if (c.walker.ValidateSub(c.s.notSchema, c.inst, sub) && !c.walker.Aborted())
        c.Add(c.Message(u"not", SchemaText::Not));
}

void Pattern(Check& c) {
    if (!c.inst.IsString())
        return;
    auto r = c.s.pattern->Search(c.inst.StringValue(), &c.walker.Budget().patterns);
    if (r == LJSONRegex::MatchResult::Match)
        return;
    if (r == LJSONRegex::MatchResult::BudgetExhausted) {
        c.walker.Fatal(c.walker.Budget().PatternsSpent());
        return;
    }
    if (r != LJSONRegex::MatchResult::NoMatch) {
        c.walker.RegexFailure(&c.s, u"pattern", c.s.patternText);
        return;
    }
    auto m = c.Message(u"pattern", SchemaText::Pattern,
                       {c.s.patternText, c.inst.StringValue().substr(0, kArgLimit)});
    m.arguments.push_back(ArgString(u"regex", c.s.patternText));
    m.arguments.push_back(ArgValue(u"string", c.inst));
    c.Add(std::move(m));
}

void RequiredNames(Check& c, u16v keyword, const std::vector<u16>& names) {
    if (!c.inst.IsObject())
        return;
    std::vector<u16> missing;
    for (auto& n : names)
        if (!c.inst.Find(n).IsValid())
            missing.push_back(n);
    if (missing.empty())
        return;
    std::vector<u16> sortedRequired = names;
    std::sort(sortedRequired.begin(), sortedRequired.end());
    std::sort(missing.begin(), missing.end());
    auto miss = ArgStrings(u"missing", missing);
    auto m = c.Message(keyword, SchemaText::Required, {miss.json});
    m.arguments.push_back(ArgStrings(u"required", sortedRequired));
    m.arguments.push_back(std::move(miss));
    c.Add(std::move(m));
}

// Draft 3 reports missing properties under "properties".
void Draft3Required(Check& c) {
    RequiredNames(c, u"properties", c.s.draft3Required);
}

void Required(Check& c) {
    RequiredNames(c, u"required", c.s.required);
}

void Type(Check& c) {
    if (TypeMatches(c.s.typeMask, c.inst.Type()))
        return;
    std::vector<std::pair<u16, std::vector<LJSONSchemaMessage>>> reports;
    for (CompiledSchema* sub : c.s.typeSchemas) {
        LJSONSchemaReport subReport = c.walker.SubReport();
        if (c.walker.ValidateSub(sub, c.inst, subReport) || c.walker.Aborted())
            return;
        reports.emplace_back(sub->pointer, subReport.TakeMessages());
    }
    auto expected = ArgStrings(u"expected", TypeNames(c.s.typeMask));
    auto m = c.Message(u"type", SchemaText::Type, {TypeName(c.inst.Type()), expected.json});
    m.arguments.push_back(ArgString(u"found", TypeName(c.inst.Type())));
    m.arguments.push_back(std::move(expected));
    m.reports = std::move(reports);
    c.Add(std::move(m));
}

void UniqueItems(Check& c) {
    if (c.inst.IsArray() && !AllUnique(c.inst))
        c.Add(c.Message(u"uniqueItems", SchemaText::UniqueItems));
}

void Format(Check& c) {
    u16 templ;
    auto r = LJSONSchemaFormats::CheckFormat(c.s.draft, c.s.format, c.inst, templ);
    if (r == LJSONSchemaFormats::Check::Unknown) {
        auto m = c.walker.NewMessage(&c.s, u"format",
                                     SchemaMessageText(SchemaText::FormatUnsupported, {c.s.format}),
                                     LJSONSchemaLevel::Warning);
        m.arguments.push_back(ArgString(u"attribute", c.s.format));
        c.Add(std::move(m));
    } else if (r == LJSONSchemaFormats::Check::Invalid) {
        u16 shown =
            c.inst.IsString() ? u16(c.inst.StringValue().substr(0, kArgLimit)) : SerializeJSONValue(c.inst);
        auto m = c.walker.NewMessage(&c.s, u"format", qv::FillTemplate(templ, {shown}));
        m.arguments.push_back(ArgString(u"attribute", c.s.format));
        m.arguments.push_back(ArgValue(u"value", c.inst));
        c.Add(std::move(m));
    }
}

// Indexed by KeywordCheck.
constexpr KeywordFunction kChecks[kCheckCount] = {
    AdditionalItems, // kCheckAdditionalItems
    AdditionalProperties,
    AllOf,
    AnyOf,
    Dependencies,
    Disallow,
    MultipleOf, // kCheckDivisibleBy
    Enum,
    Extends,
    MaxItems,
    MaxLength,
    MaxProperties,
    Maximum,
    MinItems,
    MinLength,
    MinProperties,
    Minimum,
    MultipleOf, // kCheckMultipleOf
    Not,
    OneOf,
    Pattern,
    Draft3Required,
    Required,
    Type,
    UniqueItems,
    Format, // kCheckFormat
};

} // namespace

void RunKeywordChecks(SchemaWalker& walker, CompiledSchema& s, const LJSONValue& instance,
                      LJSONSchemaReport& report) {
    Check c{walker, s, instance, report};
    for (std::uint32_t bits = s.checks; bits != 0 && !walker.Aborted(); bits &= bits - 1)
        kChecks[__builtin_ctz(bits)](c);
}

} // namespace qv::jsonschema
