/*
 * Checks schema objects against the keyword rules of their draft, walking sub-schemas with an
 * explicit stack instead of recursion. CheckTree pops a pending schema, skips nodes already
 * recorded in m_checked, warns about keywords that have no rule, and runs each known keyword's
 * check from kRules. Checks of keywords that hold sub-schemas push those sub-schemas with their
 * JSON Pointer, and the sub-schemas are checked when popped. Check adds a per-start-node cache of
 * outcomes, and Forget clears both sets. Errors go to the report under the domain "syntax".
 */
#include "json/schema/validator/SchemaSyntax.h"

#include <algorithm>
#include <vector>

#include "json/schema/validator/DraftKeywords.h"
#include "json/schema/validator/SchemaMessages.h"
#include "json/schema/validator/SchemaValues.h"

namespace qv::jsonschema {

namespace {

// A schema waiting for its check.
struct Pending {
    LJSONValue value;
    // JSON Pointer of this schema within its document; it becomes the schemaPointer of every
    // message about it.
    u16 pointer;
};

// What a keyword's check sees and can report.
struct SyntaxContext {
    // All references stay valid only while one popped node is being checked; a new context is made
    // for each node.
    const SchemaDocument* doc;
    const LJSONValue& schema;
    const u16& pointer;
    int draft;
    LJSONSchemaReport& report;
    std::vector<Pending>& pending;
    // Set to false by every Error; warnings built with Message alone leave it true.
    bool ok = true;

    LJSONSchemaMessage Message(u16v keyword, u16 text, LJSONSchemaLevel level) const {
        LJSONSchemaMessage m;
        m.level = level;
        m.domain = u"syntax";
        m.message = std::move(text);
        // A document without a URI gets "#" alone. An empty keyword means the message is about the
        // schema object itself.
        m.schemaURI = doc->uri.empty() ? u"#" : doc->uri + u"#";
        m.schemaPointer = pointer;
        m.keyword = u16(keyword);
        return m;
    }
    void Error(u16v keyword, u16 text, std::vector<LJSONSchemaArgument> args = {}) {
        auto m = Message(keyword, std::move(text), LJSONSchemaLevel::Error);
        m.arguments = std::move(args);
        report.Add(std::move(m));
        ok = false;
    }
    void Error(u16v keyword, SchemaText id) { Error(keyword, SchemaMessageText(id)); }
    // The expected list is built once as an argument, and its JSON is reused as the text, so the
    // message reads "expected one of [...]" with the same names as the argument.
    void IncorrectType(u16v keyword, const LJSONValue& v, std::vector<u16> expected) {
        auto exp = ArgStrings(u"expected", expected);
        u16 text = SchemaMessageText(SchemaText::IncorrectType, {TypeName(v.Type()), exp.json});
        Error(keyword, std::move(text), {ArgString(u"found", TypeName(v.Type())), std::move(exp)});
    }
    // Nothing is checked here; the value is checked when CheckTree pops it, with p as its pointer.
    void Push(const LJSONValue& v, u16 p) { pending.push_back({v, std::move(p)}); }
    // Pointers grow from this schema's own: at /properties/a, Sub(u"items", 2) gives
    // /properties/a/items/2.
    u16 Sub(u16v keyword) const {
        u16 p = pointer;
        AppendPointerName(p, keyword);
        return p;
    }
    u16 Sub(u16v keyword, u16v name) const {
        u16 p = Sub(keyword);
        AppendPointerName(p, name);
        return p;
    }
    u16 Sub(u16v keyword, std::uint32_t index) const {
        u16 p = Sub(keyword);
        AppendPointerIndex(p, index);
        return p;
    }
    void RegexValid(u16v keyword, u16v pattern, LJSONSchemaArgument arg) {
        LJSONRegex re;
        u16 error;
        bool unsupported = false;
        // A valid pattern this engine cannot take is no syntax error: the walk says it.
        if (!re.Compile(pattern, error, false, &unsupported) && !unsupported)
            Error(keyword, SchemaMessageText(SchemaText::InvalidRegex, {pattern}), {std::move(arg)});
    }
    // An array that must not be empty and whose items must be unique strings.
    void StringSet(u16v keyword, const LJSONValue& v, bool mayBeEmpty) {
        // An empty array is refused unless mayBeEmpty is set. Each non-string item gets its own
        // error, while duplicates are reported once for the whole array.
        if (v.Size() == 0 && !mayBeEmpty)
            Error(keyword, SchemaText::ArrayEmpty);
        for (std::uint32_t i = 0; i < v.Size(); ++i)
            if (!v.Item(i).IsString())
                IncorrectType(keyword, v.Item(i), {u"string"});
        if (!AllUnique(v))
            Error(keyword, SchemaText::ArrayNotUnique);
    }
};

using SyntaxCheck = void (*)(SyntaxContext&, u16v keyword, const LJSONValue& value);

void AString(SyntaxContext& c, u16v k, const LJSONValue& v) {
    if (!v.IsString())
        c.IncorrectType(k, v, {u"string"});
}

// Used for "default", which may hold any value.
void AnyValue(SyntaxContext&, u16v, const LJSONValue&) {}

// definitions, properties, patternProperties: an object of schemas.
void SchemaMap(SyntaxContext& c, u16v k, const LJSONValue& v) {
    if (!v.IsObject()) {
        c.IncorrectType(k, v, {u"object"});
        return;
    }
    for (std::uint32_t m = 0; m < v.Size(); ++m) {
        // Only patternProperties names are compiled as regexes; every member value is pushed as a
        // sub-schema at keyword/name.
        if (k == u"patternProperties")
            c.RegexValid(k, v.MemberName(m), ArgString(u"value", v.MemberName(m)));
        c.Push(v.MemberValue(m), c.Sub(k, v.MemberName(m)));
    }
}

void Divisor(SyntaxContext& c, u16v k, const LJSONValue& v) {
    if (!v.IsNumeric()) {
        c.IncorrectType(k, v, {u"integer", u"number"});
        return;
    }
    // Zero and negatives are judged from the number's text through LJSONDecimal, not from a binary
    // float.
    auto d = LJSONDecimal::FromText(v.NumberText());
    if (d.IsZero() || d.IsNegative())
        c.Error(k, SchemaMessageText(SchemaText::DivisorNotPositive), {ArgValue(u"found", v)});
}

void ANumber(SyntaxContext& c, u16v k, const LJSONValue& v) {
    if (!v.IsNumeric())
        c.IncorrectType(k, v, {u"integer", u"number"});
}

void Exclusive(SyntaxContext& c, u16v k, const LJSONValue& v) {
    if (!v.IsBoolean()) {
        c.IncorrectType(k, v, {u"boolean"});
        return;
    }
    // The boolean form needs its bound in the same schema: {"exclusiveMinimum": true} without
    // "minimum" gives "keyword "exclusiveMinimum" requires keyword "minimum"".
    const char16_t* bound = k == u"exclusiveMaximum" ? u"maximum" : u"minimum";
    if (!c.schema.Find(bound).IsValid())
        c.Error(k, SchemaMessageText(SchemaText::KeywordRequires, {k, bound}));
}

void NonNegativeInteger(SyntaxContext& c, u16v k, const LJSONValue& v) {
    // A value whose type is not LJSONType::Integer is refused as a whole, even when it is numeric.
    if (v.Type() != LJSONType::Integer)
        c.IncorrectType(k, v, {u"integer"});
    else if (LJSONDecimal::FromText(v.NumberText()).IsNegative())
        c.Error(k, SchemaMessageText(SchemaText::NegativeValue), {ArgValue(u"found", v)});
}

void Pattern(SyntaxContext& c, u16v k, const LJSONValue& v) {
    if (!v.IsString())
        c.IncorrectType(k, v, {u"string"});
    else
        c.RegexValid(k, v.StringValue(), ArgValue(u"value", v));
}

// additionalItems, additionalProperties: a boolean or a schema.
void BooleanOrSchema(SyntaxContext& c, u16v k, const LJSONValue& v) {
    // Only the object form is walked further; a boolean is accepted as it stands.
    if (v.IsObject())
        c.Push(v, c.Sub(k));
    else if (!v.IsBoolean())
        c.IncorrectType(k, v, {u"boolean", u"object"});
}

// items, extends: a schema or an array of schemas.
void SchemaOrSchemas(SyntaxContext& c, u16v k, const LJSONValue& v) {
    // Array items are pushed without a type check; a non-object item is reported when popped, with
    // an empty keyword, for example at /items/0.
    if (v.IsObject()) {
        c.Push(v, c.Sub(k));
    } else if (v.IsArray()) {
        for (std::uint32_t m = 0; m < v.Size(); ++m)
            c.Push(v.Item(m), c.Sub(k, m));
    } else {
        c.IncorrectType(k, v, {u"array", u"object"});
    }
}

void ABoolean(SyntaxContext& c, u16v k, const LJSONValue& v) {
    if (!v.IsBoolean())
        c.IncorrectType(k, v, {u"boolean"});
}

// Draft 3: a boolean in a property's schema; draft 4: the names of the required properties.
void Required(SyntaxContext& c, u16v k, const LJSONValue& v) {
    // In draft 3 only a boolean is valid; otherwise the value must be a non-empty array of unique
    // strings.
    if (c.draft == 3)
        ABoolean(c, k, v);
    else if (!v.IsArray())
        c.IncorrectType(k, v, {u"array"});
    else
        c.StringSet(k, v, false);
}

void Dependencies(SyntaxContext& c, u16v k, const LJSONValue& v) {
    if (!v.IsObject()) {
        c.IncorrectType(k, v, {u"object"});
        return;
    }
    for (std::uint32_t m = 0; m < v.Size(); ++m) {
        LJSONValue d = v.MemberValue(m);
        // An object is walked as a schema. An array is a set of names, which may be empty only in
        // draft 3. A lone string is accepted only in draft 3, so draft 4 {"a": "b"} gives
        // IncorrectType expecting array or object.
        if (d.IsObject())
            c.Push(d, c.Sub(k, v.MemberName(m)));
        else if (d.IsArray())
            c.StringSet(k, d, c.draft == 3);
        else if (!(c.draft == 3 && d.IsString()))
            c.IncorrectType(k, d,
                            c.draft == 3 ? std::vector<u16>{u"array", u"object", u"string"}
                                         : std::vector<u16>{u"array", u"object"});
    }
}

void Enum(SyntaxContext& c, u16v k, const LJSONValue& v) {
    if (!v.IsArray()) {
        c.IncorrectType(k, v, {u"array"});
        return;
    }
    // Items may be of any type, but the array must be non-empty and its items unique.
    if (v.Size() == 0)
        c.Error(k, SchemaText::ArrayEmpty);
    if (!AllUnique(v))
        c.Error(k, SchemaText::ArrayNotUnique);
}

// type, disallow: a type name or an array of them (draft 3 also takes schemas there).
void TypeLike(SyntaxContext& c, u16v k, const LJSONValue& v) {
    auto checkName = [&](const LJSONValue& n) {
        // Unknown type names are errors only in draft 4; draft 3 accepts any name.
        if (!TypeBitFromName(n.StringValue(), c.draft) && c.draft == 4)
            c.Error(k, SchemaMessageText(SchemaText::UnknownPrimitiveType, {n.StringValue()}),
                    {ArgValue(u"found", n)});
    };
    if (v.IsString()) {
        checkName(v);
        return;
    }
    if (!v.IsArray()) {
        c.IncorrectType(k, v, {u"array", u"string"});
        return;
    }
    // An empty array is refused only in draft 4. Schema objects inside the array are walked only
    // in draft 3.
    if (v.Size() == 0 && c.draft == 4)
        c.Error(k, SchemaText::ArrayEmpty);
    if (!AllUnique(v))
        c.Error(k, SchemaText::ArrayNotUnique);
    for (std::uint32_t i = 0; i < v.Size(); ++i) {
        LJSONValue e = v.Item(i);
        if (e.IsString())
            checkName(e);
        else if (c.draft == 3 && e.IsObject())
            c.Push(e, c.Sub(k, i));
        else
            c.IncorrectType(
                k, e, c.draft == 3 ? std::vector<u16>{u"object", u"string"} : std::vector<u16>{u"string"});
    }
}

// allOf, anyOf, oneOf: a non-empty array of schemas.
void SchemaArray(SyntaxContext& c, u16v k, const LJSONValue& v) {
    if (!v.IsArray()) {
        c.IncorrectType(k, v, {u"array"});
        return;
    }
    // The empty check does not stop the loop, so later errors still come from the items that
    // exist.
    if (v.Size() == 0)
        c.Error(k, SchemaText::ArrayEmpty);
    for (std::uint32_t i = 0; i < v.Size(); ++i)
        c.Push(v.Item(i), c.Sub(k, i));
}

void ASchema(SyntaxContext& c, u16v k, const LJSONValue& v) {
    // Any value is pushed; a non-object is reported when CheckTree pops it.
    c.Push(v, c.Sub(k));
}

struct SyntaxRule {
    const char16_t* keyword;
    // The drafts, as the kDraft3, kDraft4 and kBothDrafts flags, under which the keyword is known.
    unsigned drafts;
    SyntaxCheck check;
};

// Every keyword the drafts know; any other is reported as unknown.
constexpr SyntaxRule kRules[] = {
    {u"$schema", kBothDrafts, AString},
    {u"id", kBothDrafts, AString},
    {u"$ref", kBothDrafts, AString},
    {u"title", kBothDrafts, AString},
    {u"description", kBothDrafts, AString},
    {u"default", kBothDrafts, AnyValue},
    {u"definitions", kDraft4, SchemaMap},
    {u"format", kBothDrafts, AString},
    {u"multipleOf", kDraft4, Divisor},
    {u"divisibleBy", kDraft3, Divisor},
    {u"maximum", kBothDrafts, ANumber},
    {u"exclusiveMaximum", kBothDrafts, Exclusive},
    {u"minimum", kBothDrafts, ANumber},
    {u"exclusiveMinimum", kBothDrafts, Exclusive},
    {u"maxLength", kBothDrafts, NonNegativeInteger},
    {u"minLength", kBothDrafts, NonNegativeInteger},
    {u"pattern", kBothDrafts, Pattern},
    {u"additionalItems", kBothDrafts, BooleanOrSchema},
    {u"items", kBothDrafts, SchemaOrSchemas},
    {u"maxItems", kBothDrafts, NonNegativeInteger},
    {u"minItems", kBothDrafts, NonNegativeInteger},
    {u"uniqueItems", kBothDrafts, ABoolean},
    {u"maxProperties", kDraft4, NonNegativeInteger},
    {u"minProperties", kDraft4, NonNegativeInteger},
    {u"required", kBothDrafts, Required},
    {u"additionalProperties", kBothDrafts, BooleanOrSchema},
    {u"properties", kBothDrafts, SchemaMap},
    {u"patternProperties", kBothDrafts, SchemaMap},
    {u"dependencies", kBothDrafts, Dependencies},
    {u"enum", kBothDrafts, Enum},
    {u"type", kBothDrafts, TypeLike},
    {u"disallow", kDraft3, TypeLike},
    {u"extends", kDraft3, SchemaOrSchemas},
    {u"allOf", kDraft4, SchemaArray},
    {u"anyOf", kDraft4, SchemaArray},
    {u"oneOf", kDraft4, SchemaArray},
    {u"not", kDraft4, ASchema},
};

const SyntaxRule* FindRule(u16v keyword, int draft) {
    // The index is built from kRules on the first call and shared by later calls. A null result
    // makes CheckTree list the keyword as unknown.
    static const DraftKeywordIndex<SyntaxRule> index(kRules);
    return index.Find(keyword, draft);
}

} // namespace

bool SchemaSyntax::CheckTree(SchemaDocument* doc, LJSONValue start, u16 startPointer,
                             LJSONSchemaReport& report) {
    bool ok = true;
    std::vector<Pending> pending;
    // The LIFO stack gives a depth-first walk whose depth is not bounded by the call stack.
    pending.push_back({start, std::move(startPointer)});
    while (!pending.empty()) {
        Pending item = std::move(pending.back());
        pending.pop_back();
        // The key is the document and the node index. m_checked persists across calls until
        // Forget, so a node reached twice, in this walk or an earlier one, is checked and reported
        // only once.
        if (!m_checked.insert({doc->doc, item.value.Index()}).second)
            continue;
        const LJSONValue& s = item.value;
        SyntaxContext c{doc, s, item.pointer, doc->draft, report, pending};
        if (!s.IsObject()) {
            c.IncorrectType(u"", s, {u"object"});
            // The explicit assignment is needed because continue skips the line that folds c.ok
            // into ok.
            ok = false;
            continue;
        }
        std::vector<u16> unknown;
        // The first pass only collects unknown names, so they come out together in one warning
        // rather than one per keyword.
        for (std::uint32_t i = 0; i < s.Size(); ++i)
            if (!FindRule(s.MemberName(i), c.draft))
                unknown.emplace_back(s.MemberName(i));
        if (!unknown.empty()) {
            // Sorting makes the warning's list independent of member order. Its Warning level
            // leaves ok unchanged.
            std::sort(unknown.begin(), unknown.end());
            auto arg = ArgStrings(u"ignored", unknown);
            auto m = c.Message(u"", SchemaMessageText(SchemaText::UnknownKeywords, {arg.json}),
                               LJSONSchemaLevel::Warning);
            m.arguments.push_back(std::move(arg));
            report.Add(std::move(m));
        }
        // The second pass runs the rules in member order; every error clears c.ok, but the later
        // checks still run.
        for (std::uint32_t i = 0; i < s.Size(); ++i)
            if (const SyntaxRule* rule = FindRule(s.MemberName(i), c.draft))
                rule->check(c, s.MemberName(i), s.MemberValue(i));
        ok = ok && c.ok;
    }
    return ok;
}

bool SchemaSyntax::Check(SchemaDocument* doc, LJSONValue start, const u16& pointer,
                         LJSONSchemaReport& report) {
    // A start node already checked by a Check call returns its cached outcome and adds no new
    // messages.
    SchemaNodeKey key{doc->doc, start.Index()};
    auto it = m_outcome.find(key);
    if (it != m_outcome.end())
        return it->second;
    // A node checked only inside another Check's walk has no outcome of its own. It gives true,
    // because its errors were reported and counted by that walk.
    if (m_checked.count(key))
        return true;
    bool ok = CheckTree(doc, start, pointer, report);
    m_outcome[key] = ok;
    return ok;
}

void SchemaSyntax::Forget() {
    // After this, the next Check walks every schema again and reports its errors anew.
    m_checked.clear();
    m_outcome.clear();
}

} // namespace qv::jsonschema
