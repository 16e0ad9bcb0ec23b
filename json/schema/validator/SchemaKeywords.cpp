/*
 * Validates an instance against a CompiledSchema. For drafts 3 and 4, RunKeywordChecks calls one
 * check function per bit set in the schema's checks, in bit order, and each function adds its
 * message to the report through a Check bundle. For drafts 6 on, SchemaWalker::EvalKeywords reads
 * the compiled fields directly: references first, then the value's own keywords, then EvalArray or
 * EvalObject, then the in-place applicators, and last the unevaluated keywords, which rely on the
 * annotations that the earlier steps gathered. The walker's m_quiet counter is raised around
 * evaluations whose messages are thrown away, and while it is raised a failure only marks the
 * report instead of building a message; an abort stops every loop.
 */
#include "json/schema/validator/SchemaKeywords.h"

#include <algorithm>
#include <unordered_set>

#include "platform/MessageTemplate.h"

#include "json/schema/LJSONSchemaFormats.h"
#include "json/schema/LJSONSchemaURI.h"
#include "json/schema/validator/Annotations.h"
#include "json/schema/validator/SchemaMessages.h"
#include "json/schema/validator/SchemaValues.h"
#include "json/schema/validator/SchemaWalker.h"

namespace qv::jsonschema {

namespace {

// What a keyword's check sees.
struct Check {
    // The walker, schema, instance and report of one RunKeywordChecks call. Message builds the
    // text from a SchemaText id and its arguments, then makes the message through the walker.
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
    // The check bit is set only for an array of items with additionalItems false, so allowed is
    // the number of positional schemas. Example: two schemas and a three-item array give a message
    // with 2 and 3.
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
    // Collects names that are neither listed in properties nor matched by a pattern; they are
    // sorted before reporting, so the message does not depend on member order.
    std::vector<u16> unwanted;
    std::vector<std::size_t> found;
    for (std::uint32_t i = 0; i < c.inst.Size(); ++i) {
        u16v name = c.inst.MemberName(i);
        if (c.s.properties.count(name))
            continue;
        // found is reused for each name and filled only when there are patterns, which is why the
        // test below checks patternProperties before looking at found.
        if (!c.s.patternProperties.empty())
            c.walker.MatchingPatterns(&c.s, name, found);
        // An abort during matching returns without a message.
        if (c.walker.Aborted())
            return;
        if (c.s.patternProperties.empty() || found.empty())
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
    // One entry per sub-schema evaluated, passing or not, so entry i belongs to list[i]. The keys
    // stay empty until a failure is actually reported.
    std::vector<std::pair<u16, std::vector<LJSONSchemaMessage>>> reports;
    std::int64_t matched = 0;
    for (CompiledSchema* sub : list) {
        LJSONSchemaReport subReport = c.walker.SubReport();
        bool ok = c.walker.ValidateSub(sub, c.inst, subReport);
        if (c.walker.Aborted())
            return;
        if (ok)
            ++matched;
        // anyOf succeeds on the first passing sub-schema, and the rest are not evaluated.
        if (keyword == u"anyOf" && ok)
            return;
        // The pointer keys are only needed when the combination fails: built below.
        reports.emplace_back(u16(), subReport.TakeMessages());
    }
    auto n = static_cast<std::int64_t>(list.size());
    LJSONSchemaMessage m;
    // allOf fails unless all sub-schemas match. Reaching the anyOf case means none matched. oneOf
    // fails for zero matches or for two or more. Example: oneOf over 3 with 2 matches reports 2
    // and 3.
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
    // Each key is the schema's pointer extended by the keyword and the entry's index.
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
        // A dependency applies only when the instance has its trigger property.
        if (!c.inst.Find(d.name).IsValid())
            continue;
        if (d.isSchema) {
            // A schema dependency applies into the same report, so its messages appear as the
            // schema's own.
            c.walker.Apply(d.schema, c.inst, c.report);
            continue;
        }
        std::vector<u16> missing;
        for (auto& p : d.properties)
            if (!c.inst.Find(p).IsValid())
                missing.push_back(p);
        if (missing.empty())
            continue;
        // The message lists every name the dependency requires as well as those that are missing.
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
    // A value of a disallowed type fails at once, and the disallowed schemas are not tried.
    if (TypeMatches(c.s.disallowMask, c.inst.Type())) {
        auto m = c.Message(u"disallow", SchemaText::Disallow, {TypeName(c.inst.Type()), disallowed.json});
        m.arguments.push_back(ArgString(u"found", TypeName(c.inst.Type())));
        m.arguments.push_back(std::move(disallowed));
        c.Add(std::move(m));
        return;
    }
    // Draft 3 schemas in disallow: the first one the value passes is reported by its pointer, and
    // the rest are skipped.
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
    // Values that are not numbers pass. The test works on decimals read from the written text of
    // both the value and the divisor.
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
    // Arrays of more than 8 options were put in a hash set at compile time; shorter ones are
    // compared one by one.
    if (c.s.enumSet) {
        if (c.s.enumSet->Contains(c.inst))
            return;
    } else {
        for (std::uint32_t i = 0; i < options.Size(); ++i)
            if (ValuesEqual(options.Item(i), c.inst))
                return;
    }
    // In the text, both values are cut at kArgLimit.
    auto m = c.Message(u"enum", SchemaText::Enum,
                       {SerializeJSONValue(c.inst, kArgLimit), SerializeJSONValue(options, kArgLimit)});
    m.arguments.push_back(ArgValue(u"value", c.inst));
    m.arguments.push_back(ArgValue(u"enum", options));
    c.Add(std::move(m));
}

void Extends(Check& c) {
    // Each extended schema applies into this report, and an abort stops between them.
    for (CompiledSchema* e : c.s.extends) {
        if (c.walker.Aborted())
            return;
        c.walker.Apply(e, c.inst, c.report);
    }
}

void MaxItems(Check& c) {
    // The limit was stored only if non-negative. Example: maxItems 2 with a three-item array
    // reports 2 and 3.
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
    // Counted in code points, so a character written as a surrogate pair counts once.
    std::int64_t len = CodePointLength(c.inst.StringValue());
    // With tooLong, the check fails when len exceeds the limit; otherwise it fails when len is
    // below it. Example: maxLength 3 and "abcd" (4) fails.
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
    // The text takes the size first and then the limit, the reverse of the item counts.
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
    // Compare gives the sign of instance minus bound. Flipping it for an upper bound makes a
    // positive result mean inside the bound in both directions.
    int cmp = LJSONDecimal::Compare(LJSONDecimal::FromText(c.inst.NumberText()), bound);
    if (upper)
        cmp = -cmp;
    // An equal value passes unless the bound is exclusive. Example: with maximum 5 exclusive, 5
    // gives cmp 0 and fails with the exclusive text; 6 gives cmp -1 after flipping and fails with
    // the plain text.
    if (cmp > 0 || (cmp == 0 && !exclusive))
        return;
    LJSONSchemaMessage m;
    // A value past the bound gets the plain maximum or minimum text even when the bound is
    // exclusive.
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
    // The optional holds a value whenever this check's bit is set, since the same reader sets
    // both.
    Bound(c, u"maximum", *c.s.maximum, c.s.maximumValue, c.s.maximumIsExclusive, true);
}

void Minimum(Check& c) {
    Bound(c, u"minimum", *c.s.minimum, c.s.minimumValue, c.s.minimumIsExclusive, false);
}

void Not(Check& c) {
    // The messages of the negated schema are never shown; only whether it passed matters.
    LJSONSchemaReport sub = c.walker.SubReport();
    // Fails when the value passes the negated schema, unless the walk was aborted.
    if (c.walker.ValidateSub(c.s.notSchema, c.inst, sub) && !c.walker.Aborted())
        c.Add(c.Message(u"not", SchemaText::Not));
}

void Pattern(Check& c) {
    if (!c.inst.IsString())
        return;
    // Matching goes through the walker, which may abort; after an abort, no message is added.
    if (c.walker.PatternMatches(&c.s, u"pattern", *c.s.pattern, c.s.patternText, c.inst.StringValue()) ||
        c.walker.Aborted())
        return;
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
    // Both lists are sorted, so the message does not depend on the order of names in the schema or
    // the instance.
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
    // A matching type passes at once.
    if (TypeMatches(c.s.typeMask, c.inst.Type()))
        return;
    std::vector<std::pair<u16, std::vector<LJSONSchemaMessage>>> reports;
    // In draft 3, passing any type schema also passes. Otherwise each failing schema's messages
    // are kept under its pointer and attached to the type message.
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
    // CheckFormat fills templ with the text to use for an invalid value.
    auto r = LJSONSchemaFormats::CheckFormat(c.s.draft, c.s.format, c.inst, templ);
    // An unknown format gives a warning-level message rather than an error.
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
    // bits &= bits - 1 clears the lowest set bit, and __builtin_ctz gives that bit's index, so
    // checks run from the lowest KeywordCheck upward and kChecks must follow the enum order.
    // Example: bits 0b1010 runs entry 1, then entry 3. The loop test keeps bits non-zero when ctz
    // is called, and the loop stops once the walker aborts.
    for (std::uint32_t bits = s.checks; bits != 0 && !walker.Aborted(); bits &= bits - 1)
        kChecks[__builtin_ctz(bits)](c);
}

// Drafts 6 on: every keyword of the schema on the value, then the in-place applicators, then
// what no other keyword evaluated.
namespace {

// An integer written with at most 18 digits, as a machine number.
bool SmallInteger(const LJSONValue& v, std::int64_t& out) {
    if (v.Type() != LJSONType::Integer)
        return false;
    const std::string_view text = v.NumberText();
    const bool negative = !text.empty() && text[0] == '-';
    // The leading minus sign is not counted among the digits. Example: "-42" gives -42, while a
    // 19-digit integer is left to the exact decimal comparison.
    const std::size_t digits = text.size() - negative;
    if (digits < 1 || digits > 18)
        return false;
    // 18 digits cannot overflow.
    std::int64_t n = 0;
    for (std::size_t i = negative; i < text.size(); ++i) {
        // Any character that is not a digit, an exponent for instance, makes the shortcut decline.
        if (text[i] < '0' || text[i] > '9')
            return false;
        n = n * 10 + (text[i] - '0');
    }
    out = negative ? -n : n;
    return true;
}

// Integers also match "number"; from draft 6 a number without a fraction is an integer.
bool ModernTypeMatches(std::uint32_t mask, const LJSONValue& v) {
    LJSONType t = v.Type();
    if (TypeMatches(mask, t))
        return true;
    // A Number node with an integral value, such as 1.0, also matches an integer mask.
    return t == LJSONType::Number && (mask & kInteger) && LJSONDecimal::FromText(v.NumberText()).IsIntegral();
}

} // namespace

bool SchemaWalker::EvalKeywords(CompiledSchema* s, const LJSONValue& inst, LJSONSchemaReport& report,
                                Annotations* ann) {
    bool ok = true;
    Annotations local;
    // Annotations are gathered into local only when the caller wants them or this schema's
    // unevaluated keywords read them. Otherwise a stays null, which lets anyOf stop at its first
    // match.
    Annotations* a = (ann || s->readsAnnotations) ? &local : nullptr;
    auto fail = [&](LJSONSchemaMessage m) {
        report.Add(std::move(m));
        ok = false;
    };
    // In a quiet evaluation (whose messages nobody reads) no message is made.
    const bool quiet = m_quiet > 0;
    auto failQuietly = [&] {
        report.Fail();
        ok = false;
    };
    // In place: the sub-schema's annotations count when it passes.
    auto inPlace = [&](CompiledSchema* sub, LJSONSchemaReport& into) {
        Annotations subAnn;
        bool passed = Eval(sub, inst, into, a ? &subAnn : nullptr);
        if (passed && a)
            a->Merge(subAnn);
        return passed;
    };
    if (s->hasRef) {
        // The reference is resolved once and cached in s->ref; when it does not resolve, the
        // schema fails.
        if (!s->ref && !(s->ref = Reference(s, u"$ref", s->refText)))
            return false;
        if (!inPlace(s->ref, report))
            ok = false;
        // Up to draft 7, a schema with $ref is only its reference; an abort also ends the
        // evaluation here.
        if (s->draft <= 7 || m_aborted)
            return ok && !m_aborted;
    }
    if (s->hasDynamicRef || s->hasRecursiveRef) {
        // A dynamic or recursive reference that resolves nowhere is fatal. It is reported with the
        // reference text resolved against the schema's base.
        CompiledSchema* target = Dynamic(s);
        if (!target) {
            LJSONSchemaMessage m = Message(s, s->hasDynamicRef ? u"$dynamicRef" : u"$recursiveRef",
                                           SchemaMessageText(SchemaText::UnresolvableReference));
            m.arguments.push_back(ArgString(u"ref", LJSONSchemaURI::Resolve(*s->base, s->dynamicRefText)));
            Fatal(std::move(m));
            return false;
        }
        if (!inPlace(target, report))
            ok = false;
    }

    const LJSONType t = inst.Type();
    // Through ModernTypeMatches, 1.0 passes "integer", and any integer passes "number".
    if (s->hasType && !ModernTypeMatches(s->typeMask, inst)) {
        std::vector<u16> names = TypeNames(s->typeMask);
        auto expected = ArgStrings(u"expected", names);
        if (quiet) {
            failQuietly();
        } else {
            auto m = Message(s, u"type", SchemaMessageText(SchemaText::Type, {TypeName(t), expected.json}));
            m.arguments.push_back(ArgString(u"found", TypeName(t)));
            m.arguments.push_back(std::move(expected));
            fail(std::move(m));
        }
    }
    if (s->enumValue.IsValid()) {
        bool found = false;
        if (s->enumSet) {
            found = s->enumSet->Contains(inst);
        } else {
            for (std::uint32_t i = 0; i < s->enumValue.Size() && !found; ++i)
                found = ValuesEqual(s->enumValue.Item(i), inst);
        }
        if (!found) {
            if (quiet) {
                failQuietly();
            } else {
                auto m = Message(
                    s, u"enum",
                    SchemaMessageText(SchemaText::Enum, {SerializeJSONValue(inst, kArgLimit),
                                                         SerializeJSONValue(s->enumValue, kArgLimit)}));
                m.arguments.push_back(ArgValue(u"value", inst));
                m.arguments.push_back(ArgValue(u"enum", s->enumValue));
                fail(std::move(m));
            }
        }
    }
    // const is compared with the same ValuesEqual that enum uses.
    if (s->hasConst && !ValuesEqual(s->constValue, inst)) {
        if (quiet) {
            failQuietly();
        } else {
            auto m =
                Message(s, u"const",
                        SchemaMessageText(SchemaText::Const, {SerializeJSONValue(inst, kArgLimit),
                                                              SerializeJSONValue(s->constValue, kArgLimit)}));
            m.arguments.push_back(ArgValue(u"value", inst));
            m.arguments.push_back(ArgValue(u"const", s->constValue));
            fail(std::move(m));
        }
    }
    if (inst.IsNumeric() &&
        (s->minimum || s->maximum || s->exclusiveMinimum || s->exclusiveMaximum || s->multipleOf)) {
        // Integers of up to 18 digits compare as machine numbers; anything else exactly.
        std::optional<LJSONDecimal> exact;
        // The exact decimal is parsed at most once, and only if some comparison needs it.
        auto value = [&]() -> const LJSONDecimal& {
            if (!exact)
                exact = LJSONDecimal::FromText(inst.NumberText());
            return *exact;
        };
        std::int64_t small = 0;
        const bool instSmall = SmallInteger(inst, small);
        auto bound = [&](u16v keyword, const std::optional<LJSONDecimal>& b, const LJSONValue& bv, bool upper,
                         bool exclusive) {
            if (!b)
                return;
            std::int64_t limit = 0;
            // When both the instance and the bound are integers of up to 18 digits, they compare
            // as int64; otherwise they compare exactly as decimals. Example: instance 10 with
            // maximum 7 gives cmp 1, flipped to -1, and a maximum message.
            int cmp = instSmall && SmallInteger(bv, limit) ? (small < limit   ? -1
                                                              : small > limit ? 1
                                                                              : 0)
                                                           : LJSONDecimal::Compare(value(), *b);
            if (upper)
                cmp = -cmp;
            // A value inside the bound passes; an equal value passes unless the bound is
            // exclusive, so exclusiveMinimum 3 with 3 fails.
            if (cmp > 0 || (cmp == 0 && !exclusive))
                return;
            SchemaText id = exclusive ? (upper ? SchemaText::ExclusiveMaximum : SchemaText::ExclusiveMinimum)
                                      : (upper ? SchemaText::Maximum : SchemaText::Minimum);
            if (quiet) {
                failQuietly();
            } else {
                // The exclusive text names only the bound; the plain text also names the value.
                auto m =
                    exclusive
                        ? Message(s, keyword, SchemaMessageText(id, {SerializeJSONValue(bv)}))
                        : Message(s, keyword,
                                  SchemaMessageText(id, {SerializeJSONValue(bv), SerializeJSONValue(inst)}));
                m.arguments.push_back(ArgValue(keyword, bv));
                m.arguments.push_back(ArgValue(u"found", inst));
                fail(std::move(m));
            }
        };
        bound(u"minimum", s->minimum, s->minimumValue, false, false);
        bound(u"maximum", s->maximum, s->maximumValue, true, false);
        bound(u"exclusiveMinimum", s->exclusiveMinimum, s->exclusiveMinimumValue, false, true);
        bound(u"exclusiveMaximum", s->exclusiveMaximum, s->exclusiveMaximumValue, true, true);
        // multipleOf always works on the exact decimal.
        if (s->multipleOf && !LJSONDecimal::IsMultipleOf(value(), *s->multipleOf)) {
            if (quiet) {
                failQuietly();
            } else {
                auto m = Message(
                    s, u"multipleOf",
                    SchemaMessageText(SchemaText::MultipleOf,
                                      {SerializeJSONValue(inst), SerializeJSONValue(s->multipleOfValue)}));
                m.arguments.push_back(ArgValue(u"value", inst));
                m.arguments.push_back(ArgValue(u"divisor", s->multipleOfValue));
                fail(std::move(m));
            }
        }
    }
    if (inst.IsString()) {
        // -1 means unset for the length limits.
        if (s->minLength >= 0 || s->maxLength >= 0) {
            std::int64_t len = CodePointLength(inst.StringValue());
            auto length = [&](u16v keyword, SchemaText id, std::int64_t limit) {
                if (quiet) {
                    failQuietly();
                } else {
                    auto m = Message(s, keyword,
                                     SchemaMessageText(id, {inst.StringValue().substr(0, kArgLimit),
                                                            Decimal(len), Decimal(limit)}));
                    m.arguments.push_back(ArgValue(u"value", inst));
                    m.arguments.push_back(ArgInt(u"found", len));
                    m.arguments.push_back(ArgInt(keyword, limit));
                    fail(std::move(m));
                }
            };
            if (s->maxLength >= 0 && len > s->maxLength)
                length(u"maxLength", SchemaText::MaxLength, s->maxLength);
            if (s->minLength >= 0 && len < s->minLength)
                length(u"minLength", SchemaText::MinLength, s->minLength);
        }
        if (s->pattern) {
            const bool matches =
                PatternMatches(s, u"pattern", *s->pattern, s->patternText, inst.StringValue());
            // An abort during matching ends the whole evaluation at once.
            if (m_aborted)
                return false;
            if (!matches) {
                if (quiet) {
                    failQuietly();
                } else {
                    auto m =
                        Message(s, u"pattern",
                                SchemaMessageText(SchemaText::Pattern,
                                                  {s->patternText, inst.StringValue().substr(0, kArgLimit)}));
                    m.arguments.push_back(ArgString(u"regex", s->patternText));
                    m.arguments.push_back(ArgValue(u"string", inst));
                    fail(std::move(m));
                }
            }
        }
    }
    if (!s->format.empty()) {
        u16 templ;
        auto r = LJSONSchemaFormats::CheckFormat(s->draft, s->format, inst, templ, UnicodePatterns(s->draft));
        // Invalid values fail only where format asserts. An unknown format is ignored here, not
        // warned about.
        if (r == LJSONSchemaFormats::Check::Invalid && s->formatAsserts) {
            u16 shown =
                inst.IsString() ? u16(inst.StringValue().substr(0, kArgLimit)) : SerializeJSONValue(inst);
            if (quiet) {
                failQuietly();
            } else {
                auto m = Message(s, u"format", qv::FillTemplate(templ, {shown}));
                m.arguments.push_back(ArgString(u"attribute", s->format));
                m.arguments.push_back(ArgValue(u"value", inst));
                fail(std::move(m));
            }
        }
    }
    // The array and object keywords also record into a which items and members they evaluated.
    if (inst.IsArray())
        ok = EvalArray(s, inst, report, a) && ok;
    else if (inst.IsObject())
        ok = EvalObject(s, inst, report, a) && ok;

    // The in-place applicators.
    if (!s->allOf.empty()) {
        std::int64_t matched = 0;
        std::vector<std::pair<u16, std::vector<LJSONSchemaMessage>>> reports;
        // Each sub-schema runs in place, so the ones that pass add their annotations. Only the
        // failing ones keep their messages, keyed by the sub-schema's pointer.
        for (std::size_t i = 0; i < s->allOf.size() && !m_aborted; ++i) {
            LJSONSchemaReport sub = SubReport();
            if (inPlace(s->allOf[i], sub))
                ++matched;
            else
                reports.emplace_back(s->allOf[i]->pointer, sub.TakeMessages());
        }
        auto n = static_cast<std::int64_t>(s->allOf.size());
        // After an abort, no allOf message is added.
        if (matched != n && !m_aborted) {
            if (quiet) {
                failQuietly();
            } else {
                auto m = Message(s, u"allOf",
                                 SchemaMessageText(SchemaText::AllOf, {Decimal(matched), Decimal(n)}));
                m.arguments.push_back(ArgInt(u"matched", matched));
                m.arguments.push_back(ArgInt(u"nrSchemas", n));
                m.reports = std::move(reports);
                fail(std::move(m));
            }
        }
    }
    auto combination = [&](u16v keyword, const std::vector<CompiledSchema*>& list) {
        std::int64_t matched = 0;
        std::vector<std::pair<u16, std::vector<LJSONSchemaMessage>>> reports;
        for (CompiledSchema* sub : list) {
            if (m_aborted)
                return;
            LJSONSchemaReport subReport = SubReport();
            if (inPlace(sub, subReport)) {
                ++matched;
                // Without annotations to gather, the first match settles anyOf.
                if (keyword == u"anyOf" && !a)
                    return;
            }
            // Passing sub-schemas also get an entry, holding whatever their report contains.
            reports.emplace_back(sub->pointer, subReport.TakeMessages());
        }
        auto n = static_cast<std::int64_t>(list.size());
        // anyOf passes on any match, while oneOf needs exactly one; oneOf over 3 with 0 or 2
        // matches fails.
        if (keyword == u"anyOf" ? matched > 0 : matched == 1)
            return;
        if (quiet) {
            failQuietly();
        } else {
            LJSONSchemaMessage m;
            if (keyword == u"anyOf") {
                m = Message(s, keyword, SchemaMessageText(SchemaText::AnyOf, {Decimal(n)}));
            } else {
                m = Message(s, keyword, SchemaMessageText(SchemaText::OneOf, {Decimal(matched), Decimal(n)}));
                m.arguments.push_back(ArgInt(u"matched", matched));
            }
            m.arguments.push_back(ArgInt(u"nrSchemas", n));
            m.reports = std::move(reports);
            fail(std::move(m));
        }
    };
    if (!s->anyOf.empty())
        combination(u"anyOf", s->anyOf);
    if (!s->oneOf.empty())
        combination(u"oneOf", s->oneOf);
    if (s->notSchema && !m_aborted) {
        LJSONSchemaReport sub = SubReport();
        // The negated schema runs quietly and without annotations, so nothing it evaluates counts
        // as evaluated.
        ++m_quiet;
        const bool matched = Eval(s->notSchema, inst, sub, nullptr);
        --m_quiet;
        if (matched && !m_aborted)
            quiet ? failQuietly() : fail(Message(s, u"not", SchemaMessageText(SchemaText::Not)));
    }
    // if is evaluated even without then or else when annotations are gathered, since an if that
    // passes adds its annotations.
    if (s->ifSchema && (s->thenSchema || s->elseSchema || a) && !m_aborted) {
        LJSONSchemaReport ifReport = SubReport();
        // if runs quietly, because its failure only chooses the branch.
        ++m_quiet;
        bool cond = inPlace(s->ifSchema, ifReport);
        --m_quiet;
        CompiledSchema* branch = cond ? s->thenSchema : s->elseSchema;
        if (branch && !m_aborted) {
            LJSONSchemaReport sub = SubReport();
            if (!inPlace(branch, sub)) {
                if (quiet) {
                    failQuietly();
                } else {
                    auto m = Message(s, cond ? u"then" : u"else",
                                     SchemaMessageText(cond ? SchemaText::IfThen : SchemaText::IfElse));
                    // The failing branch's messages are attached under the branch's pointer.
                    m.reports.emplace_back(branch->pointer, sub.TakeMessages());
                    fail(std::move(m));
                }
            }
        }
    }
    if (inst.IsObject() && !s->dependentSchemas.empty()) {
        // A dependent schema applies in place, into this report, only when its trigger property is
        // present.
        for (auto& [name, sub] : s->dependentSchemas)
            if (!m_aborted && inst.Find(name).IsValid() && !inPlace(sub, report))
                ok = false;
    }

    // Last, what no other keyword evaluated.
    if (s->unevaluatedProperties && inst.IsObject() && !m_aborted && !local.allProps) {
        // Members already evaluated by properties, patterns or passing in-place sub-schemas are
        // skipped; when allProps is set, nothing is left to check.
        std::unordered_set<u16v> seen(local.props.begin(), local.props.end());
        std::vector<u16> unwanted;
        for (std::uint32_t i = 0; i < inst.Size() && !m_aborted; ++i) {
            u16v name = inst.MemberName(i);
            if (seen.count(name))
                continue;
            m_path.push_back({false, 0, name});
            LJSONSchemaReport sub = SubReport();
            // Each remaining member is evaluated against unevaluatedProperties, with its name
            // pushed on m_path.
            if (!EvalChild(s->unevaluatedProperties, inst.MemberValue(i), sub)) {
                unwanted.emplace_back(name);
                // A false schema says the member should not be there at all: the message below.
                if (!(s->unevaluatedProperties->isBool && !s->unevaluatedProperties->boolValue))
                    for (auto& m : sub.TakeMessages())
                        report.Add(std::move(m));
            }
            m_path.pop_back();
        }
        if (!unwanted.empty()) {
            auto arg = ArgStrings(u"unwanted", unwanted);
            if (quiet) {
                failQuietly();
            } else {
                auto m = Message(s, u"unevaluatedProperties",
                                 SchemaMessageText(SchemaText::UnevaluatedProperties, {arg.json}));
                m.arguments.push_back(std::move(arg));
                fail(std::move(m));
            }
        }
        // From here on every member counts as evaluated, so an enclosing schema's
        // unevaluatedProperties finds none left.
        local.allProps = true;
    }
    if (s->unevaluatedItems && inst.IsArray() && !m_aborted && !local.allItems) {
        std::unordered_set<std::uint32_t> seen(local.itemIndices.begin(), local.itemIndices.end());
        std::int64_t bad = 0;
        // Items before itemsUpTo and indices matched by contains are skipped. Example in draft
        // 2020: two prefixItems, and contains matching index 3 in a five-item array, leave items 2
        // and 4 to check.
        for (std::uint32_t i = local.itemsUpTo; i < inst.Size() && !m_aborted; ++i) {
            if (seen.count(i))
                continue;
            m_path.push_back({true, i, {}});
            // Unlike members, item messages go straight into the report, and only their count is
            // summarised.
            if (!EvalChild(s->unevaluatedItems, inst.Item(i), report))
                ++bad;
            m_path.pop_back();
        }
        if (bad) {
            if (quiet) {
                failQuietly();
            } else {
                auto m = Message(s, u"unevaluatedItems",
                                 SchemaMessageText(SchemaText::UnevaluatedItems, {Decimal(bad)}));
                m.arguments.push_back(ArgInt(u"found", bad));
                fail(std::move(m));
            }
        }
        local.allItems = true;
    }
    // A failing schema passes no annotations up.
    if (ann && ok)
        ann->Merge(local);
    return ok && !m_aborted;
}

void SchemaWalker::FailCount(const CompiledSchema* s, LJSONSchemaReport& report, std::u16string_view keyword,
                             SchemaText text, std::int64_t bound, std::int64_t found, bool boundFirst) {
    // In a quiet evaluation (whose messages nobody reads) no message is made.
    if (m_quiet > 0) {
        // Quietly, the report is only marked failed.
        report.Fail();
        return;
    }
    // boundFirst orders the numbers in both the text and the arguments: the item counts give the
    // limit first, the property counts give the found size first.
    auto m = Message(s, keyword,
                     boundFirst ? SchemaMessageText(text, {Decimal(bound), Decimal(found)})
                                : SchemaMessageText(text, {Decimal(found), Decimal(bound)}));
    if (!boundFirst)
        m.arguments.push_back(ArgInt(u"found", found));
    m.arguments.push_back(ArgInt(keyword, bound));
    if (boundFirst)
        m.arguments.push_back(ArgInt(u"found", found));
    report.Add(std::move(m));
}

bool SchemaWalker::EvalArray(CompiledSchema* s, const LJSONValue& inst, LJSONSchemaReport& report,
                             Annotations* a) {
    bool ok = true;
    const std::int64_t size = inst.Size();
    auto fail = [&](LJSONSchemaMessage m) {
        report.Add(std::move(m));
        ok = false;
    };
    // In a quiet evaluation (whose messages nobody reads) no message is made.
    const bool quiet = m_quiet > 0;
    auto failQuietly = [&] {
        report.Fail();
        ok = false;
    };
    // -1 means unset for the item limits.
    if (s->maxItems >= 0 && size > s->maxItems) {
        FailCount(s, report, u"maxItems", SchemaText::MaxItems, s->maxItems, size, true);
        ok = false;
    }
    if (s->minItems >= 0 && size < s->minItems) {
        FailCount(s, report, u"minItems", SchemaText::MinItems, s->minItems, size, true);
        ok = false;
    }
    if (s->uniqueItems && !AllUnique(inst))
        quiet ? failQuietly() : fail(Message(s, u"uniqueItems", SchemaMessageText(SchemaText::UniqueItems)));
    const std::uint32_t prefix = static_cast<std::uint32_t>(s->prefixItems.size());
    for (std::uint32_t i = 0; i < inst.Size() && !m_aborted; ++i) {
        // Item i uses its positional schema while there is one, then items. When neither exists,
        // the loop stops, because no later item has a schema either.
        CompiledSchema* c = i < prefix ? s->prefixItems[i] : s->items;
        if (!c)
            break;
        m_path.push_back({true, i, {}});
        ok = EvalChild(c, inst.Item(i), report) && ok;
        m_path.pop_back();
    }
    if (a) {
        // itemsUpTo grows to the number of positions covered, never past the array's length; items
        // covers all the rest, hence allItems. Example: three prefixItems on a two-item array give
        // 2.
        a->itemsUpTo = std::max(a->itemsUpTo, std::min(prefix, inst.Size()));
        if (s->items)
            a->allItems = true;
    }
    if (s->contains && !m_aborted) {
        std::int64_t matched = 0;
        for (std::uint32_t i = 0; i < inst.Size() && !m_aborted; ++i) {
            LJSONSchemaReport sub = SubReport();
            m_path.push_back({true, i, {}});
            // Each item is tried quietly, since an item that does not match is not an error in
            // itself.
            ++m_quiet;
            bool passed = EvalChild(s->contains, inst.Item(i), sub);
            --m_quiet;
            m_path.pop_back();
            if (passed) {
                ++matched;
                // Matched indices count as evaluated only from draft 2020 on.
                if (a && s->draft >= 2020)
                    a->itemIndices.push_back(i);
            }
        }
        // Without minContains, one match is needed; minContains 0 means contains never fails. The
        // message names minContains whenever it is set.
        const std::int64_t least = s->minContains >= 0 ? s->minContains : 1;
        if (matched < least) {
            if (quiet) {
                failQuietly();
            } else {
                auto m = s->minContains >= 0
                             ? Message(s, u"minContains",
                                       SchemaMessageText(SchemaText::MinContains,
                                                         {Decimal(matched), Decimal(least)}))
                             : Message(s, u"contains", SchemaMessageText(SchemaText::Contains));
                m.arguments.push_back(ArgInt(u"found", matched));
                fail(std::move(m));
            }
        }
        // Too many matches fail only when maxContains is set.
        if (s->maxContains >= 0 && matched > s->maxContains) {
            if (quiet) {
                failQuietly();
            } else {
                auto m = Message(
                    s, u"maxContains",
                    SchemaMessageText(SchemaText::MaxContains, {Decimal(matched), Decimal(s->maxContains)}));
                m.arguments.push_back(ArgInt(u"found", matched));
                fail(std::move(m));
            }
        }
    }
    return ok;
}

bool SchemaWalker::EvalObject(CompiledSchema* s, const LJSONValue& inst, LJSONSchemaReport& report,
                              Annotations* a) {
    bool ok = true;
    const std::int64_t size = inst.Size();
    auto fail = [&](LJSONSchemaMessage m) {
        report.Add(std::move(m));
        ok = false;
    };
    // In a quiet evaluation (whose messages nobody reads) no message is made.
    const bool quiet = m_quiet > 0;
    auto failQuietly = [&] {
        report.Fail();
        ok = false;
    };
    if (s->maxProperties >= 0 && size > s->maxProperties) {
        // Property counts put the found size first in the message.
        FailCount(s, report, u"maxProperties", SchemaText::MaxProperties, s->maxProperties, size, false);
        ok = false;
    }
    if (s->minProperties >= 0 && size < s->minProperties) {
        FailCount(s, report, u"minProperties", SchemaText::MinProperties, s->minProperties, size, false);
        ok = false;
    }
    if (!s->required.empty()) {
        std::vector<u16> missing;
        for (auto& n : s->required)
            if (!inst.Find(n).IsValid())
                missing.push_back(n);
        if (!missing.empty()) {
            // Both lists are sorted so the message does not depend on name order.
            std::vector<u16> sortedRequired = s->required;
            std::sort(sortedRequired.begin(), sortedRequired.end());
            std::sort(missing.begin(), missing.end());
            auto miss = ArgStrings(u"missing", missing);
            if (quiet) {
                failQuietly();
            } else {
                auto m = Message(s, u"required", SchemaMessageText(SchemaText::Required, {miss.json}));
                m.arguments.push_back(ArgStrings(u"required", sortedRequired));
                m.arguments.push_back(std::move(miss));
                fail(std::move(m));
            }
        }
    }
    for (auto& [name, names] : s->dependentRequired) {
        if (!inst.Find(name).IsValid())
            continue;
        std::vector<u16> missing;
        for (auto& p : names)
            if (!inst.Find(p).IsValid())
                missing.push_back(p);
        if (missing.empty())
            continue;
        // The keyword reported follows the draft: dependencies up to draft 7, dependentRequired
        // after.
        const char16_t* keyword = s->draft <= 7 ? u"dependencies" : u"dependentRequired";
        auto required = ArgStrings(u"required", names);
        auto miss = ArgStrings(u"missing", missing);
        if (quiet) {
            failQuietly();
        } else {
            auto m = Message(s, keyword,
                             SchemaMessageText(SchemaText::Dependencies, {name, required.json, miss.json}));
            m.arguments.push_back(ArgString(u"property", name));
            m.arguments.push_back(std::move(required));
            m.arguments.push_back(std::move(miss));
            fail(std::move(m));
        }
    }
    if (s->propertyNames) {
        // Each name as a string value of its own: a document of one string node, kept for the
        // next object (one of its own where a name's check comes back here).
        std::unique_ptr<LJSONDocument> own;
        // The shared document is created once and reused. m_namesBusy marks it as in use, so a
        // propertyNames check reached again from a name's own check gets a fresh document instead
        // of overwriting the name being checked.
        if (!m_names)
            m_names = std::make_unique<LJSONDocument>();
        LJSONDocument* namesDoc = m_names.get();
        if (m_namesBusy) {
            own = std::make_unique<LJSONDocument>();
            namesDoc = own.get();
        } else {
            m_namesBusy = true;
        }
        LJSONDocument& names = *namesDoc;
        // Each names document holds one string node, created the first time it is used.
        if (names.m_nodes.empty())
            names.m_nodes.push_back({LJSONType::String, false, 0, 0, 0, 0});
        // Names repeat from object to object: one that passed passes again (up to draft 7 no
        // dynamic scope changes what a schema means).
        const bool remember = s->draft <= 7;
        for (std::uint32_t i = 0; i < inst.Size() && !m_aborted; ++i) {
            u16v name = inst.MemberName(i);
            // Names that passed this propertyNames schema before are skipped. This memo is used
            // only up to draft 7 and holds up to kPassedNamesKept entries.
            if (remember && m_passedNames.count(PassedNameView{s->propertyNames, name}))
                continue;
            // The name's characters replace the document's text and the node's count takes its
            // length, so the root reads as this name.
            names.m_chars.assign(name);
            names.m_nodes[0].count = static_cast<std::uint32_t>(name.size());
            LJSONSchemaReport sub = SubReport();
            m_path.push_back({false, 0, name});
            bool passed = EvalChild(s->propertyNames, names.Root(), sub);
            m_path.pop_back();
            if (passed && remember && m_passedNames.size() < kPassedNamesKept)
                m_passedNames.insert({s->propertyNames, u16(name)});
            if (!passed && !m_aborted) {
                if (quiet) {
                    failQuietly();
                } else {
                    std::u16string cut;
                    auto m = Message(s, u"propertyNames",
                                     SchemaMessageText(SchemaText::PropertyNames, {CutText(name, cut)}));
                    m.arguments.push_back(ArgString(u"property", name));
                    m.reports.emplace_back(s->propertyNames->pointer, sub.TakeMessages());
                    fail(std::move(m));
                }
            }
        }
        // Only the call that claimed the shared document releases it.
        if (!own)
            m_namesBusy = false;
    }
    // Without property applicators, the loop below would check nothing.
    if (s->properties.empty() && s->patternProperties.empty() && !s->additionalProperties)
        return ok;
    std::vector<u16> unwanted;
    std::vector<std::size_t> found;
    for (std::uint32_t i = 0; i < inst.Size() && !m_aborted; ++i) {
        u16v name = inst.MemberName(i);
        LJSONValue v = inst.MemberValue(i);
        bool matched = false;
        m_path.push_back({false, 0, name});
        // A member may match properties and several patterns, and each matching schema applies to
        // it.
        if (!s->properties.empty()) {
            auto it = s->properties.find(name);
            if (it != s->properties.end()) {
                matched = true;
                ok = EvalChild(it->second, v, report) && ok;
            }
        }
        if (!s->patternProperties.empty() && !m_aborted) {
            MatchingPatterns(s, name, found);
            for (std::size_t p : found) {
                if (m_aborted)
                    break;
                matched = true;
                ok = EvalChild(s->patternProperties[p].second, v, report) && ok;
            }
        }
        // additionalProperties applies only to members that no other keyword matched. A failing
        // member is listed in the single unwanted message.
        if (!matched && s->additionalProperties && !m_aborted) {
            LJSONSchemaReport sub = SubReport();
            if (!EvalChild(s->additionalProperties, v, sub)) {
                // A false schema says the member should not be there at all.
                if (!(s->additionalProperties->isBool && !s->additionalProperties->boolValue))
                    for (auto& m : sub.TakeMessages())
                        report.Add(std::move(m));
                unwanted.emplace_back(name);
            }
        }
        // Only matched members are recorded; members left to additionalProperties are covered by
        // allProps.
        if (a && matched)
            a->props.push_back(name);
        m_path.pop_back();
    }
    if (a && s->additionalProperties)
        a->allProps = true;
    if (!unwanted.empty()) {
        // Sorted, so the message does not depend on member order.
        std::sort(unwanted.begin(), unwanted.end());
        auto arg = ArgStrings(u"unwanted", unwanted);
        if (quiet) {
            failQuietly();
        } else {
            auto m = Message(s, u"additionalProperties",
                             SchemaMessageText(SchemaText::AdditionalProperties, {arg.json}));
            m.arguments.push_back(std::move(arg));
            fail(std::move(m));
        }
    }
    return ok;
}

} // namespace qv::jsonschema
