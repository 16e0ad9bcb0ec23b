/*
 * Validates an instance against schemas of draft 6 and later by walking schema and instance
 * together. Schema documents are indexed first (IndexDocument, IndexNode): each schema position
 * gets its base URI, draft and pointer, and every "$id", "$anchor" and "$dynamicAnchor" is
 * recorded so that ResolveRef can find targets; ModernSchema objects are made lazily per node by
 * Get and filled by Compile on first evaluation. Eval guards each step (faults, reference loops,
 * the shared budget, the resource scope) and hands over to EvalKeywords, which runs the value
 * checks, EvalArray or EvalObject, the in-place applicators and last the unevaluated keywords, fed
 * by the Annotations that passing sub-schemas gathered. A fatal message sets m_aborted, which
 * every loop tests, and Validate adds it to the report at the end. CheckSchema runs the same walk
 * with a meta-schema and rewrites its messages to point into the schema.
 */
#include "json/schema/validator/ModernValidator.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <unordered_set>

#include "platform/MessageTemplate.h"

#include "json/schema/LJSONDecimal.h"
#include "json/schema/LJSONSchemaDrafts.h"
#include "json/schema/LJSONSchemaFormats.h"
#include "json/schema/LJSONSchemaMetaSchemas.h"
#include "json/schema/LJSONSchemaURI.h"
#include "json/schema/LJSONValueBuilder.h"
#include "json/schema/validator/SchemaDocuments.h"
#include "json/schema/validator/SchemaMessages.h"
#include "json/schema/validator/SchemaValues.h"

namespace qv::jsonschema {

// Which vocabularies a meta-schema turns on ("$vocabulary"); all for the drafts' own.
enum : unsigned {
    // Bits of ModernSchema::vocab. Compile reads validation keywords only with kVocabValidation,
    // applicators only with kVocabApplicator and the unevaluated keywords only with
    // kVocabUnevaluated; kVocabDefault leaves out format assertion, so from 2019-09 on "format"
    // fails nothing unless a meta-schema lists that vocabulary.
    kVocabApplicator = 1,
    kVocabValidation = 2,
    kVocabUnevaluated = 4,
    kVocabFormatAssertion = 8,
    kVocabDefault = kVocabApplicator | kVocabValidation | kVocabUnevaluated,
};

// One schema node as the walk runs it. Get makes it with its place (document, node, pointer, base,
// draft, vocabularies) from the index, and Compile fills the keyword fields the first time Eval
// meets it. An unset count is -1 and an unset sub-schema null; the ModernSchema pointers refer to
// objects owned by m_schemas.
struct ModernSchema {
    SchemaDocument* doc = nullptr;
    LJSONValue node;
    std::u16string pointer;
    const std::u16string* base = nullptr; // the resource's URI (owned by the node index)
    int draft = 2020;
    unsigned vocab = kVocabDefault;
    // Set first thing in Compile; Eval and Dynamic compile on demand while it is false.
    bool compiled = false;
    // A true or false schema: Eval answers at once, without looking at keywords.
    bool isBool = false, boolValue = true;
    // Draft 2019-09 "$recursiveAnchor": true; Dynamic looks for it on the resource roots of the
    // scope.
    bool recursiveAnchor = false;
    // This schema's "$dynamicAnchor" name (2020-12), compared with the fragment of a "$dynamicRef"
    // that resolves here.
    std::u16string dynamicAnchor;

    u16 refText;
    bool hasRef = false;
    // Resolved from refText on first evaluation and kept.
    ModernSchema* ref = nullptr;
    u16 dynamicRefText;
    // hasRecursiveRef is the 2019-09 "$recursiveRef"; either kind keeps its text in
    // dynamicRefText.
    bool hasDynamicRef = false, hasRecursiveRef = false;
    // The static resolution of the dynamic reference, kept after first use; it is the target
    // unless dynamicBookended is set.
    ModernSchema* dynamicStatic = nullptr;
    u16 dynamicName; // the fragment when the static target has this dynamic anchor
    // Whether the scope is searched: set when the static target carries the matching
    // "$dynamicAnchor" or, for "$recursiveRef", "$recursiveAnchor": true.
    bool dynamicBookended = false;

    bool hasType = false;
    // The union of the bits of every type name given, alone or in an array.
    std::uint32_t typeMask = 0;
    LJSONValue typeValue;
    LJSONValue enumValue;
    // Made for enums of more than eight items and looked up instead of comparing item by item.
    std::unique_ptr<ValueSet> enumSet;
    bool hasConst = false;
    LJSONValue constValue;
    std::optional<LJSONDecimal> minimum, maximum, exclusiveMinimum, exclusiveMaximum, multipleOf;
    LJSONValue minimumValue, maximumValue, exclusiveMinimumValue, exclusiveMaximumValue, multipleOfValue;
    // -1 means absent; minContains and maxContains are reset to -1 at the end of Compile when
    // there is no "contains".
    std::int64_t minLength = -1, maxLength = -1, minItems = -1, maxItems = -1, minProperties = -1,
                 maxProperties = -1, minContains = -1, maxContains = -1;
    LJSONRegex* pattern = nullptr;
    u16 patternText;
    bool uniqueItems = false;

    // Positional item schemas: "prefixItems" in 2020-12, or the array form of "items" before it.
    std::vector<ModernSchema*> prefixItems;
    ModernSchema* items = nullptr; // every item after the prefix
    ModernSchema* contains = nullptr;
    ModernSchema* unevaluatedItems = nullptr;

    // Keyed by views into the schema document's member names.
    std::unordered_map<u16v, ModernSchema*> properties;
    std::vector<std::pair<LJSONRegex*, ModernSchema*>> patternProperties;
    // The source text of each pattern, kept for messages.
    std::vector<u16> patternTexts;
    // Null when absent; checks every member that no property name or pattern matched.
    ModernSchema* additionalProperties = nullptr;
    ModernSchema* propertyNames = nullptr;
    ModernSchema* unevaluatedProperties = nullptr;
    std::vector<u16> required;
    // From "dependentRequired", and from array-valued "dependencies" up to draft 7.
    std::vector<std::pair<u16, std::vector<u16>>> dependentRequired;
    // From "dependentSchemas", and from schema-valued "dependencies" up to draft 7.
    std::vector<std::pair<u16, ModernSchema*>> dependentSchemas;

    std::vector<ModernSchema*> allOf, anyOf, oneOf;
    ModernSchema* notSchema = nullptr;
    ModernSchema *ifSchema = nullptr, *thenSchema = nullptr, *elseSchema = nullptr;
    u16 format;
    // Whether a failed format check is an error; otherwise "format" reports nothing.
    bool formatAsserts = false;
    // Whether this schema itself reads annotations (unevaluated...).
    bool readsAnnotations = false;
    // An error found while compiling (a pattern that does not compile): the schema is unusable.
    u16 fault;
    // The innermost value this schema is under way on: the same value again, without a deeper
    // one between, is a loop.
    const LJSONDocument* activeDoc = nullptr;
    std::uint32_t activeNode = 0;
};

// What in-place sub-schemas evaluated of an object or array.
struct Annotations {
    // Members matched by "properties" or "patternProperties"; a name may appear more than once,
    // and the reader builds a set from them.
    std::vector<u16v> props;
    // Every member counts as evaluated (set by "additionalProperties" or by a finished
    // "unevaluatedProperties").
    bool allProps = false;
    // Items below this index were covered by positional schemas.
    std::uint32_t itemsUpTo = 0;
    // Every item counts as evaluated ("items" after the prefix, or a finished "unevaluatedItems").
    bool allItems = false;
    // Items that passed "contains" (2020-12 only).
    std::vector<std::uint32_t> itemIndices;

    // Lists are appended, flags or-ed, and itemsUpTo takes the larger: merging 2 with 5 gives 5.
    void Merge(const Annotations& o) {
        props.insert(props.end(), o.props.begin(), o.props.end());
        allProps = allProps || o.allProps;
        itemsUpTo = std::max(itemsUpTo, o.itemsUpTo);
        allItems = allItems || o.allItems;
        itemIndices.insert(itemIndices.end(), o.itemIndices.begin(), o.itemIndices.end());
    }
};

namespace {

// How a keyword holds sub-schemas: One a schema, Map an object of schemas, List an array of
// schemas, OneOrList a schema or an array of them.
enum class Shape { One, Map, List, OneOrList };

// The draft range is inclusive, with 2019 and 2020 standing for 2019-09 and 2020-12.
struct SubRule {
    const char16_t* keyword;
    int fromDraft;
    int toDraft;
    Shape shape;
};

// Where each draft keeps sub-schemas.
constexpr SubRule kSubRules[] = {
    {u"definitions", 6, 2020, Shape::Map},
    {u"$defs", 2019, 2020, Shape::Map},
    {u"properties", 6, 2020, Shape::Map},
    {u"patternProperties", 6, 2020, Shape::Map},
    {u"dependencies", 6, 7, Shape::Map},
    {u"dependentSchemas", 2019, 2020, Shape::Map},
    {u"items", 6, 2019, Shape::OneOrList},
    {u"items", 2020, 2020, Shape::One},
    {u"prefixItems", 2020, 2020, Shape::List},
    {u"additionalItems", 6, 2019, Shape::One},
    {u"additionalProperties", 6, 2020, Shape::One},
    {u"unevaluatedItems", 2019, 2020, Shape::One},
    {u"unevaluatedProperties", 2019, 2020, Shape::One},
    {u"contains", 6, 2020, Shape::One},
    {u"propertyNames", 6, 2020, Shape::One},
    {u"not", 6, 2020, Shape::One},
    {u"if", 7, 2020, Shape::One},
    {u"then", 7, 2020, Shape::One},
    {u"else", 7, 2020, Shape::One},
    {u"allOf", 6, 2020, Shape::List},
    {u"anyOf", 6, 2020, Shape::List},
    {u"oneOf", 6, 2020, Shape::List},
};

// From draft 6 a schema is an object or a boolean.
bool IsSchemaValue(const LJSONValue& v) {
    return v.IsObject() || v.IsBoolean();
}

// Calls take for each sub-schema the keyword holds in the draft, with its pointer below the
// keyword: empty for a single schema, "/i" for an array item, "/name" for a map member. Only the
// first rule that matches the keyword and the draft is used, and a value of the wrong shape gives
// nothing. Example: "items": [{}, true] in draft 7 takes both, with "/0" and "/1".
template <typename Take> void EachSub(u16v keyword, const LJSONValue& v, int draft, Take take) {
    for (const SubRule& r : kSubRules) {
        if (keyword != r.keyword || draft < r.fromDraft || draft > r.toDraft)
            continue;
        if ((r.shape == Shape::One || r.shape == Shape::OneOrList) && IsSchemaValue(v)) {
            take(v, u16());
        } else if ((r.shape == Shape::List || r.shape == Shape::OneOrList) && v.IsArray()) {
            for (std::uint32_t i = 0; i < v.Size(); ++i) {
                u16 p;
                AppendPointerIndex(p, i);
                take(v.Item(i), p);
            }
        } else if (r.shape == Shape::Map && v.IsObject()) {
            for (std::uint32_t i = 0; i < v.Size(); ++i) {
                u16 p;
                AppendPointerName(p, v.MemberName(i));
                take(v.MemberValue(i), p);
            }
        }
        return;
    }
}

// JSON Pointer unescaping of one segment: "~0" gives "~", "~1" gives "/", and a "~" before
// anything else stays. Example: "a~1b~0" gives "a/b~".
u16 UnescapeSegment(u16v seg) {
    u16 name;
    for (std::size_t i = 0; i < seg.size(); ++i) {
        if (seg[i] == u'~' && i + 1 < seg.size() && (seg[i + 1] == u'0' || seg[i + 1] == u'1')) {
            name += seg[i + 1] == u'0' ? u'~' : u'/';
            ++i;
        } else {
            name += seg[i];
        }
    }
    return name;
}

// An array index: one to nine digits without a leading zero, so it fits in 32 bits for stoul. "0"
// and "42" pass; "07" and "1234567890" do not.
bool AllDigits(const u16& s) {
    if (s.empty() || s.size() > 9 || (s.size() > 1 && s[0] == u'0'))
        return false;
    return std::all_of(s.begin(), s.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// Integers also match "number"; from draft 6 a number without a fraction is an integer.
bool ModernTypeMatches(std::uint32_t mask, const LJSONValue& v) {
    LJSONType t = v.Type();
    if (TypeMatches(mask, t))
        return true;
    // A Number such as 2.0 or 1e2 is integral and so matches "integer", while 2.5 does not.
    return t == LJSONType::Number && (mask & kInteger) && LJSONDecimal::FromText(v.NumberText()).IsIntegral();
}

// For the count keywords: 3 and 3.0 qualify, -1 and 2.5 do not.
bool IsNonNegativeInteger(const LJSONValue& v) {
    if (!v.IsNumeric())
        return false;
    auto d = LJSONDecimal::FromText(v.NumberText());
    return d.IsIntegral() && !d.IsNegative();
}

// A non-negative integral count written as an integer or as a number (1.0, 1e2), clamped to
// the 64-bit range.
std::int64_t Count(const LJSONValue& v) {
    if (v.Type() == LJSONType::Integer)
        return IntValue(v);
    // Reached only for values IsNonNegativeInteger accepted. From 9.2e18 up the result is
    // INT64_MAX, which keeps the cast below in range; below that the double is truncated.
    const double d = std::strtod(std::string(v.NumberText()).c_str(), nullptr);
    return d >= 9.2e18 ? INT64_MAX : static_cast<std::int64_t>(d);
}

// Patterns take ECMAScript's "u" flag where the draft asks for Unicode support (2020-12 on).
bool UnicodePatterns(int draft) {
    return draft >= 2020;
}

// The engine's reason is added when it gave one.
u16 InvalidRegexText(u16v pattern, const u16& why) {
    return why.empty() ? SchemaMessageText(SchemaText::InvalidRegex, {pattern})
                       : SchemaMessageText(SchemaText::InvalidRegexBecause, {pattern, why});
}

} // namespace

ModernValidator::ModernValidator(SchemaDocuments& docs) : m_docs(docs) {}
ModernValidator::~ModernValidator() = default;

// The draft a document is read as, with the vocabularies its meta-schema turns on returned through
// vocab. A "$schema" naming a known draft decides at once; a missing one, or one naming the
// document itself, keeps doc->draft. Otherwise the meta-schema is loaded: its own "$schema" gives
// the draft when that is 6 or above, and its "$vocabulary" replaces the default set. A meta-schema
// that cannot be loaded leaves both as they were.
int ModernValidator::DraftOfDocument(SchemaDocument* doc, unsigned& vocab) {
    vocab = kVocabDefault;
    LJSONValue root = doc->doc->Root();
    LJSONValue s = root.IsObject() ? root.Find(u"$schema") : LJSONValue();
    if (!s.IsString())
        return doc->draft;
    int draft = LJSONSchemaDrafts::FromSchemaURI(s.StringValue());
    if (draft)
        return draft;
    // A meta-schema of its own: its "$vocabulary" says what validates, its "$schema" the draft.
    u16 why;
    // Resolved against the document and without fragment, so a "$schema" naming the document
    // itself is not loaded as its own meta-schema.
    u16 uri(LJSONSchemaURI::StripFragment(LJSONSchemaURI::Resolve(doc->uri, s.StringValue())));
    if (uri == doc->uri)
        return doc->draft;
    // Loading indexes the meta-schema, which reads its own draft here in turn; m_indexed, set
    // before, ends a chain that comes back to a document under way.
    SchemaDocument* meta = DocumentFor(uri, why);
    if (!meta)
        return doc->draft;
    LJSONValue mroot = meta->doc->Root();
    LJSONValue ms = mroot.IsObject() ? mroot.Find(u"$schema") : LJSONValue();
    int metaDraft = ms.IsString() ? LJSONSchemaDrafts::FromSchemaURI(ms.StringValue()) : 0;
    LJSONValue vocabs = mroot.IsObject() ? mroot.Find(u"$vocabulary") : LJSONValue();
    if (vocabs.IsObject()) {
        // Only the vocabularies named count, whatever each member's value; names without a known
        // suffix add nothing.
        vocab = 0;
        for (std::uint32_t i = 0; i < vocabs.Size(); ++i) {
            u16v name = vocabs.MemberName(i);
            auto ends = [&](u16v tail) {
                return name.size() >= tail.size() && name.substr(name.size() - tail.size()) == tail;
            };
            if (ends(u"/vocab/applicator"))
                vocab |= kVocabApplicator;
            else if (ends(u"/vocab/validation"))
                vocab |= kVocabValidation;
            else if (ends(u"/vocab/unevaluated"))
                vocab |= kVocabUnevaluated;
            else if (ends(u"/vocab/format-assertion"))
                vocab |= kVocabFormatAssertion;
        }
        if (metaDraft == 2019)
            vocab |= kVocabUnevaluated; // part of the applicator vocabulary there
    }
    // A meta-schema whose own draft is unknown or older than 6 leaves the document's draft as it
    // was.
    return metaDraft >= 6 ? metaDraft : doc->draft;
}

// Once per document: records its vocabularies, registers its root under its URI and indexes the
// tree from the root with an empty pointer.
void ModernValidator::IndexDocument(SchemaDocument* doc) {
    if (m_indexed[doc])
        return;
    // Marked before DraftOfDocument runs, so a meta-schema chain that leads back here does not
    // index the document twice.
    m_indexed[doc] = true;
    unsigned vocab = kVocabDefault;
    int draft = DraftOfDocument(doc, vocab);
    m_vocabularies[doc] = vocab;
    // emplace leaves an entry already there for this URI; Validate overwrites it for the schema
    // being checked.
    m_resources.emplace(doc->uri, SchemaNodeKey{doc->doc, doc->doc->Root().Index()});
    IndexNode(doc, doc->doc->Root(), doc->uri, u"", draft);
}

// Records every schema position reachable through sub-schema keywords with its document, pointer,
// base URI and draft, and enters each "$id" in m_resources and each anchor in m_anchors. Base and
// draft go down by value and change only at an "$id" or an embedded "$schema". A node already
// recorded is left as it is, so the first way it was reached fixes its base and pointer.
void ModernValidator::IndexNode(SchemaDocument* doc, LJSONValue v, u16 base, u16 pointer, int draft) {
    SchemaNodeKey key{doc->doc, v.Index()};
    if (m_info.count(key))
        return;
    NodeInfo info;
    info.doc = doc;
    info.pointer = pointer;
    if (v.IsObject()) {
        // Only below the root, whose draft DraftOfDocument decided, and only to a known draft from
        // 6 on.
        if (LJSONValue s = v.Find(u"$schema"); s.IsString() && !pointer.empty())
            if (int d = LJSONSchemaDrafts::FromSchemaURI(s.StringValue()); d >= 6)
                draft = d;
        // Up to draft 7 "$ref" makes its siblings ignored, "$id" included.
        const bool refHidesSiblings = draft <= 7 && v.Find(u"$ref").IsValid();
        LJSONValue id = v.Find(u"$id");
        if (id.IsString() && !refHidesSiblings) {
            u16v text = id.StringValue();
            // Up to draft 7 an "$id" that is only a fragment is a plain-name anchor: base "B" and
            // "#foo" give "B#foo".
            if (draft <= 7 && !text.empty() && text[0] == u'#') {
                m_anchors.emplace(base + u16(text), key);
            } else {
                // Any other "$id" opens a resource: the base becomes it, resolved and without
                // fragment, and up to draft 7 its fragment is an anchor too.
                u16v fragment;
                u16 resolved = LJSONSchemaURI::Resolve(base, text);
                base = u16(LJSONSchemaURI::StripFragment(resolved, &fragment));
                if (draft <= 7 && !fragment.empty())
                    m_anchors.emplace(base + u"#" + u16(fragment), key);
                m_resources.emplace(base, key);
                info.resourceRoot = true;
            }
        }
        // "$anchor" from 2019-09; "$dynamicAnchor" only in 2020-12, registered both as a plain
        // anchor and as a dynamic one.
        if (draft >= 2019) {
            if (LJSONValue a = v.Find(u"$anchor"); a.IsString())
                m_anchors.emplace(base + u"#" + u16(a.StringValue()), key);
            if (LJSONValue a = v.Find(u"$dynamicAnchor"); a.IsString() && draft >= 2020) {
                m_anchors.emplace(base + u"#" + u16(a.StringValue()), key);
                m_dynamicAnchors.emplace(base + u"#" + u16(a.StringValue()), key);
            }
        }
    }
    // A document root is a resource root with or without "$id".
    if (pointer.empty())
        info.resourceRoot = true;
    // Bases are interned so that equal ones share one pointer; Eval compares bases by that
    // pointer.
    info.base = &*m_baseNames.insert(base).first;
    info.draft = draft;
    m_info.emplace(key, info);
    // Booleans and other non-objects have no sub-schemas.
    if (!v.IsObject())
        return;
    for (std::uint32_t i = 0; i < v.Size(); ++i) {
        u16v k = v.MemberName(i);
        EachSub(k, v.MemberValue(i), draft, [&](const LJSONValue& child, const u16& tail) {
            u16 p = pointer;
            AppendPointerName(p, k);
            IndexNode(doc, child, base, p + tail, draft);
        });
    }
}

// Loads a document through m_docs and indexes it; null when m_docs gives none.
SchemaDocument* ModernValidator::DocumentFor(const u16& uri, u16& why, int referrerDraft) {
    SchemaDocument* doc = m_docs.Load(uri, why);
    if (!doc)
        return nullptr;
    // A document that names no draft is read as the one that refers to it.
    LJSONValue root = doc->doc->Root();
    // A document without a string "$schema" takes the referrer's draft, but only before its first
    // indexing, where the draft is fixed.
    if (!m_indexed[doc] && referrerDraft && !(root.IsObject() && root.Find(u"$schema").IsString()))
        doc->draft = referrerDraft;
    IndexDocument(doc);
    return doc;
}

// The single ModernSchema of a node, made on first request from what IndexNode recorded and not
// yet compiled; null for a node that was never indexed. doc serves only when the index has no
// document for the node.
ModernSchema* ModernValidator::Get(SchemaDocument* doc, LJSONValue node) {
    SchemaNodeKey key{node.Document(), node.Index()};
    auto it = m_schemas.find(key);
    if (it != m_schemas.end())
        return it->second.get();
    auto info = m_info.find(key);
    if (info == m_info.end())
        return nullptr;
    auto s = std::make_unique<ModernSchema>();
    s->doc = info->second.doc ? info->second.doc : doc;
    s->node = node;
    s->pointer = info->second.pointer;
    s->base = info->second.base;
    s->draft = info->second.draft;
    // The vocabularies of the schema's document, as DraftOfDocument read them.
    s->vocab = m_vocabularies[s->doc];
    ModernSchema* raw = s.get();
    m_schemas.emplace(key, std::move(s));
    return raw;
}

// A node that a pointer reaches, indexed on the way when it is no known schema position (a
// pointer may lead anywhere in the document).
ModernSchema* ModernValidator::NodeAtPointer(SchemaDocument* doc, LJSONValue start, const u16& startPointer,
                                             u16v pointer) {
    LJSONValue v = start;
    u16 p = startPointer;
    SchemaNodeKey startKey{doc->doc, start.Index()};
    // Base and draft start from the node the pointer starts at and follow each "$id" passed on the
    // way, so a target that was no indexed position still gets the base it lies under.
    const NodeInfo* info = m_info.count(startKey) ? &m_info[startKey] : nullptr;
    u16 base = info ? *info->base : doc->uri;
    int draft = info ? info->draft : 2020;
    // Position 1 skips the leading "/". Example: "/$defs/a~1b/0" goes to member "$defs", then
    // member "a/b", then item 0.
    std::size_t pos = 1;
    while (pos <= pointer.size() && v.IsValid()) {
        std::size_t slash = pointer.find(u'/', pos);
        u16 name = UnescapeSegment(pointer.substr(pos, slash == u16v::npos ? u16v::npos : slash - pos));
        if (v.IsObject()) {
            v = v.Find(name);
        } else if (v.IsArray() && AllDigits(name)) {
            std::uint32_t index =
                static_cast<std::uint32_t>(std::stoul(std::string(name.begin(), name.end())));
            // An index past the end makes v invalid, which ends the walk.
            v = index < v.Size() ? v.Item(index) : LJSONValue();
        } else {
            v = LJSONValue();
        }
        AppendPointerName(p, name);
        if (v.IsValid()) {
            SchemaNodeKey k{doc->doc, v.Index()};
            auto it = m_info.find(k);
            if (it != m_info.end()) {
                base = *it->second.base;
                draft = it->second.draft;
            } else if (v.IsObject() && v.Find(u"$id").IsString() &&
                       !(draft <= 7 && v.Find(u"$ref").IsValid()) &&
                       v.Find(u"$id").StringValue().substr(0, 1) != u"#") {
                // A node the index did not reach: its "$id" moves the base unless a sibling "$ref"
                // hides it (up to draft 7) or it is only a fragment.
                base = u16(LJSONSchemaURI::StripFragment(
                    LJSONSchemaURI::Resolve(base, v.Find(u"$id").StringValue())));
            }
        }
        if (slash == u16v::npos)
            break;
        pos = slash + 1;
    }
    // The end must be an object or a boolean; it is indexed under the pointer that reached it,
    // unless it was indexed already.
    if (!v.IsValid() || !IsSchemaValue(v))
        return nullptr;
    IndexNode(doc, v, base, p, draft);
    return Get(doc, v);
}

// Resolves a reference text against the referring schema's base. The part before "#" picks a
// resource, loading its document when the URI is unknown and has a scheme; the percent-decoded
// fragment is then empty for the resource root, a JSON Pointer from that root when it starts with
// "/", or else an anchor name. Null for anything not found; why carries a reason only when a load
// or the meta-schema check gave one.
ModernSchema* ModernValidator::ResolveRef(ModernSchema* from, u16v ref, u16& why) {
    u16 full = LJSONSchemaURI::Resolve(*from->base, ref);
    u16v fragmentView;
    u16 docURI(LJSONSchemaURI::StripFragment(full, &fragmentView));
    u16 fragment;
    if (!LJSONSchemaURI::PercentDecode(fragmentView, fragment))
        return nullptr;
    auto resource = m_resources.find(docURI);
    if (resource == m_resources.end()) {
        // A relative URI that matched no resource cannot be loaded.
        if (!LJSONSchemaURI::HasScheme(docURI))
            return nullptr;
        if (!DocumentFor(docURI, why, from->draft))
            return nullptr;
        // The loaded document must itself have registered this exact URI.
        resource = m_resources.find(docURI);
        if (resource == m_resources.end())
            return nullptr;
    }
    SchemaNodeKey key = resource->second;
    const NodeInfo& info = m_info[key];
    SchemaDocument* doc = info.doc;
    // Another document of the newer drafts is checked against its meta-schema before it is used.
    if (m_report && doc != m_root && LJSONSchemaDrafts::IsModern(info.draft) &&
        !CheckSchema(doc, *m_report)) {
        // CheckSchema keeps its verdict per document, so a second reference to the same document
        // is not checked again.
        why = SchemaMessageText(SchemaText::InvalidSchema);
        return nullptr;
    }
    LJSONValue root(key.doc, key.node);
    if (fragment.empty())
        return Get(doc, root);
    // Pointer fragments start at the resource root, with its own pointer as the start of the path.
    if (fragment[0] == u'/')
        return NodeAtPointer(doc, root, info.pointer, fragment);
    // Anchors were registered by IndexNode as document URI, "#", name.
    auto anchor = m_anchors.find(docURI + u"#" + fragment);
    if (anchor == m_anchors.end())
        return nullptr;
    return Get(m_info[anchor->second].doc, LJSONValue(anchor->second.doc, anchor->second.node));
}

// Reads the keywords of one schema object into s, once. Sub-schemas are only looked up through Get
// (made, not compiled), so compiling stays one level deep, and references stay as text until first
// evaluated. Validation keywords are read only with the validation vocabulary and applicators only
// with the applicator one; "format" is always read.
void ModernValidator::Compile(ModernSchema& s) {
    s.compiled = true;
    const LJSONValue n = s.node;
    if (n.IsBoolean()) {
        s.isBool = true;
        s.boolValue = n.BoolValue();
        return;
    }
    // Anything but an object or boolean gets no keywords and so accepts every instance.
    if (!n.IsObject())
        return;
    const int d = s.draft;
    const bool applicator = s.vocab & kVocabApplicator;
    const bool validation = s.vocab & kVocabValidation;
    // Null for a value that is not a schema, so a keyword of the wrong shape is skipped without a
    // message.
    auto sub = [&](const LJSONValue& v) -> ModernSchema* {
        return IsSchemaValue(v) ? Get(s.doc, v) : nullptr;
    };
    auto list = [&](const LJSONValue& v, std::vector<ModernSchema*>& out) {
        if (v.IsArray())
            for (std::uint32_t i = 0; i < v.Size(); ++i)
                if (ModernSchema* c = sub(v.Item(i)))
                    out.push_back(c);
    };
    LJSONValue ref = n.Find(u"$ref");
    if (ref.IsString()) {
        s.hasRef = true;
        s.refText = u16(ref.StringValue());
        // Up to draft 7 a reference stands alone.
        if (d <= 7)
            return;
    }
    // A 2019-09 schema reads only the recursive keywords and a 2020-12 one only the dynamic ones;
    // both kinds are resolved by Dynamic.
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
                s.enumValue = v;
                // Over eight items the enum also gets a set for lookup.
                if (v.Size() > 8)
                    s.enumSet = std::make_unique<ValueSet>(v);
            } else if (k == u"const") {
                s.hasConst = true;
                s.constValue = v;
            } else if (v.IsNumeric() && (k == u"minimum" || k == u"maximum" || k == u"exclusiveMinimum" ||
                                         k == u"exclusiveMaximum" || k == u"multipleOf")) {
                // The decimal form is compared and the JSON value kept for messages; a zero or
                // negative multipleOf is not kept and so checks nothing.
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
                // Reached only for a non-negative integral value; minContains and maxContains
                // count only from 2019-09.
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
                s.patternText = u16(v.StringValue());
                u16 why;
                s.pattern = m_docs.Regex(v.StringValue(), UnicodePatterns(d), &why);
                // The fault makes the schema unusable at its first evaluation; reading the other
                // keywords goes on.
                if (!s.pattern)
                    s.fault = InvalidRegexText(v.StringValue(), why);
            } else if (k == u"uniqueItems") {
                // Anything but true leaves uniqueItems off.
                s.uniqueItems = v.IsBoolean() && v.BoolValue();
            } else if (k == u"required" && v.IsArray()) {
                for (std::uint32_t j = 0; j < v.Size(); ++j)
                    if (v.Item(j).IsString())
                        s.required.emplace_back(v.Item(j).StringValue());
            } else if (k == u"dependentRequired" && d >= 2019 && v.IsObject()) {
                for (std::uint32_t j = 0; j < v.Size(); ++j) {
                    std::vector<u16> names;
                    LJSONValue a = v.MemberValue(j);
                    // A member value that is not an array gives an entry with no names, which
                    // always passes.
                    for (std::uint32_t e = 0; e < a.Size(); ++e)
                        if (a.IsArray() && a.Item(e).IsString())
                            names.emplace_back(a.Item(e).StringValue());
                    s.dependentRequired.emplace_back(u16(v.MemberName(j)), std::move(names));
                }
            }
        }
        if (k == u"format" && v.IsString()) {
            s.format = u16(v.StringValue());
            // Up to draft 7 "format" asserts; later only with the format-assertion vocabulary.
            s.formatAsserts = d <= 7 || (s.vocab & kVocabFormatAssertion);
        }
        if (!applicator)
            continue;
        if (k == u"properties" && v.IsObject()) {
            for (std::uint32_t j = 0; j < v.Size(); ++j)
                if (ModernSchema* c = sub(v.MemberValue(j)))
                    s.properties[v.MemberName(j)] = c;
        } else if (k == u"patternProperties" && v.IsObject()) {
            for (std::uint32_t j = 0; j < v.Size(); ++j) {
                u16 why;
                LJSONRegex* re = m_docs.Regex(v.MemberName(j), UnicodePatterns(d), &why);
                if (!re) {
                    // One bad pattern faults the schema; the other patterns are still read.
                    s.fault = InvalidRegexText(v.MemberName(j), why);
                    continue;
                }
                if (ModernSchema* c = sub(v.MemberValue(j))) {
                    s.patternProperties.emplace_back(re, c);
                    s.patternTexts.emplace_back(v.MemberName(j));
                }
            }
        } else if (k == u"additionalProperties") {
            s.additionalProperties = sub(v);
        } else if (k == u"propertyNames") {
            s.propertyNames = sub(v);
        } else if (k == u"unevaluatedProperties" && d >= 2019 && (s.vocab & kVocabUnevaluated)) {
            s.unevaluatedProperties = sub(v);
            s.readsAnnotations = s.readsAnnotations || s.unevaluatedProperties;
        } else if (k == u"unevaluatedItems" && d >= 2019 && (s.vocab & kVocabUnevaluated)) {
            s.unevaluatedItems = sub(v);
            s.readsAnnotations = s.readsAnnotations || s.unevaluatedItems;
        } else if (k == u"prefixItems" && d >= 2020) {
            list(v, s.prefixItems);
        } else if (k == u"items") {
            // Up to 2019-09 an array "items" is the prefix and "additionalItems" the schema of the
            // rest, read only here; otherwise "items" is the schema of every item after the
            // prefix.
            if (d <= 2019 && v.IsArray()) {
                list(v, s.prefixItems);
                if (LJSONValue extra = n.Find(u"additionalItems"); IsSchemaValue(extra))
                    s.items = sub(extra);
            } else {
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
            if (!v.IsObject())
                continue;
            // Both forms go to the same fields; a schema value becomes a dependent schema, and an
            // array of "dependencies" becomes required names only with the validation vocabulary.
            for (std::uint32_t j = 0; j < v.Size(); ++j) {
                LJSONValue dv = v.MemberValue(j);
                if (IsSchemaValue(dv)) {
                    if (ModernSchema* c = sub(dv))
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
    // Without "contains" its bounds check nothing.
    if (!s.contains) {
        s.minContains = -1;
        s.maxContains = -1;
    }
}

// The target of a "$dynamicRef" or "$recursiveRef". The static resolution is made once and kept,
// together with whether the reference is dynamic: for "$dynamicRef" when its fragment is a plain
// name equal to the target's "$dynamicAnchor", for "$recursiveRef" when the target has
// "$recursiveAnchor": true. A dynamic reference takes the first match from the outermost resource
// of m_scope inward, else the static target. Example: scope [root, tree], both with dynamic anchor
// "node": "#node" gives the root's.
ModernSchema* ModernValidator::Dynamic(ModernSchema* s) {
    u16 why;
    if (!s->dynamicStatic) {
        s->dynamicStatic = ResolveRef(s, s->dynamicRefText, why);
        // A failed static resolution is not stored, so it is tried again at the next evaluation.
        if (!s->dynamicStatic)
            return nullptr;
        if (s->hasDynamicRef) {
            u16v fragment;
            LJSONSchemaURI::StripFragment(s->dynamicRefText, &fragment);
            if (!s->dynamicStatic->compiled)
                Compile(*s->dynamicStatic);
            // A fragment starting with "/" is a pointer and never dynamic.
            if (!fragment.empty() && fragment[0] != u'/' && s->dynamicStatic->dynamicAnchor == fragment) {
                s->dynamicBookended = true;
                s->dynamicName = u16(fragment);
            }
        } else {
            if (!s->dynamicStatic->compiled)
                Compile(*s->dynamicStatic);
            s->dynamicBookended = s->dynamicStatic->recursiveAnchor;
        }
    }
    if (!s->dynamicBookended)
        return s->dynamicStatic;
    // m_scope grows as resources are entered, so the search goes from the outermost inward and the
    // first match wins.
    for (const u16* resource : m_scope) {
        if (s->hasDynamicRef) {
            auto it = m_dynamicAnchors.find(*resource + u"#" + s->dynamicName);
            if (it != m_dynamicAnchors.end())
                return Get(m_info[it->second].doc, LJSONValue(it->second.doc, it->second.node));
        } else {
            // "$recursiveRef" looks at the root of each resource in scope for "$recursiveAnchor":
            // true.
            auto it = m_resources.find(*resource);
            if (it == m_resources.end())
                continue;
            ModernSchema* r = Get(m_info[it->second].doc, LJSONValue(it->second.doc, it->second.node));
            if (r && !r->compiled)
                Compile(*r);
            if (r && r->recursiveAnchor)
                return r;
        }
    }
    return s->dynamicStatic;
}

// Built anew from m_path for each message.
u16 ModernValidator::InstancePointer() const {
    u16 p;
    for (const auto& s : m_path) {
        if (s.isIndex)
            AppendPointerIndex(p, s.index);
        else
            AppendPointerName(p, s.name);
    }
    return p;
}

LJSONSchemaMessage ModernValidator::Message(const ModernSchema* s, u16v keyword, u16 text) const {
    LJSONSchemaMessage m;
    m.level = LJSONSchemaLevel::Error;
    m.domain = u"validation";
    m.message = std::move(text);
    m.hasInstance = true;
    // The document URI plus "#", or "#" alone for a document without URI.
    m.schemaURI = s->doc->uri.empty() ? u"#" : s->doc->uri + u"#";
    m.schemaPointer = s->pointer;
    m.keyword = u16(keyword);
    m.instancePointer = InstancePointer();
    return m;
}

// The first fatal message wins; later ones are dropped.
void ModernValidator::Fatal(LJSONSchemaMessage m) {
    if (m_aborted)
        return;
    m.level = LJSONSchemaLevel::Fatal;
    m_aborted = true;
    m_fatal = std::move(m);
}

// Evaluates one schema on one value: boolean schemas and faults first, then loop detection and the
// shared budget, then EvalKeywords inside this schema's resource scope and active-value mark, both
// undone on the way out.
bool ModernValidator::Eval(ModernSchema* s, const LJSONValue& inst, LJSONSchemaReport& report,
                           Annotations* ann) {
    if (m_aborted)
        return false;
    if (!s->compiled)
        Compile(*s);
    if (s->isBool) {
        if (s->boolValue)
            return true;
        auto m = Message(s, u"", SchemaMessageText(SchemaText::FalseSchema));
        report.Add(std::move(m));
        return false;
    }
    if (!s->fault.empty()) {
        // A schema that cannot be applied: its fault, then the verdict that there is none.
        auto m = Message(s, u"", s->fault);
        m.domain = u"syntax";
        m.hasInstance = false;
        m.instancePointer.clear();
        report.Add(std::move(m));
        LJSONSchemaMessage fatal;
        fatal.domain = u"validation";
        fatal.message = SchemaMessageText(SchemaText::InvalidSchema);
        fatal.schemaURI = s->doc->uri + u"#";
        Fatal(std::move(fatal));
        return false;
    }
    // The same schema on the same value while that evaluation is still open means references that
    // come back without consuming instance: {"$ref": "#"} at the root evaluates the root on the
    // same value again.
    if (s->activeDoc == inst.Document() && s->activeNode == inst.Index()) {
        Fatal(Message(s, u"$ref", SchemaMessageText(SchemaText::ReferenceLoop)));
        return false;
    }
    // Each evaluation counts a step and a level of the shared budget; a refusal becomes fatal,
    // located where it happened.
    if (LJSONSchemaMessage why; !m_budget->Enter(why)) {
        why.schemaURI = s->doc->uri.empty() ? u"#" : s->doc->uri + u"#";
        why.schemaPointer = s->pointer;
        why.hasInstance = true;
        why.instancePointer = InstancePointer();
        Fatal(std::move(why));
        return false;
    }
    // Schemas of one resource share one scope entry: a new one is pushed only when the base
    // differs from the innermost, and popped on the way out.
    const bool enters = m_scope.empty() || m_scope.back() != s->base;
    if (enters)
        m_scope.push_back(s->base);
    // The previous mark is restored afterwards, so evaluating this schema on a child in between is
    // no loop, and the outer evaluation is guarded again once the child returns.
    const LJSONDocument* outerDoc = s->activeDoc;
    const std::uint32_t outerNode = s->activeNode;
    s->activeDoc = inst.Document();
    s->activeNode = inst.Index();
    bool ok = EvalKeywords(s, inst, report, ann);
    s->activeDoc = outerDoc;
    s->activeNode = outerNode;
    m_budget->Leave();
    if (enters)
        m_scope.pop_back();
    // An abort anywhere below fails this evaluation too, whatever its own keywords found.
    return ok && !m_aborted;
}

// Steps into an item or member value: the instance nesting limit m_maxDepth is separate from the
// budget's evaluation depth, and a child gathers no annotations for its parent.
bool ModernValidator::EvalChild(ModernSchema* s, const LJSONValue& child, LJSONSchemaReport& report) {
    if (m_depth >= m_maxDepth) {
        auto m = Message(s, u"", SchemaMessageText(SchemaText::NestingLimit, {Decimal(m_maxDepth)}));
        m.arguments.push_back(ArgInt(u"limit", m_maxDepth));
        Fatal(std::move(m));
        return false;
    }
    ++m_depth;
    bool ok = Eval(s, child, report, nullptr);
    --m_depth;
    return ok;
}

// Runs the keywords of s on one value in a fixed order: references, value checks, array or object
// keywords, the in-place applicators, dependentSchemas, and last the unevaluated keywords, which
// read what all of these gathered in local.
bool ModernValidator::EvalKeywords(ModernSchema* s, const LJSONValue& inst, LJSONSchemaReport& report,
                                   Annotations* ann) {
    bool ok = true;
    Annotations local;
    // Annotations are gathered only when the caller wants them or this schema reads them itself;
    // otherwise a stays null, which also lets anyOf stop at its first match.
    Annotations* a = (ann || s->readsAnnotations) ? &local : nullptr;
    auto fail = [&](LJSONSchemaMessage m) {
        report.Add(std::move(m));
        ok = false;
    };
    // In place: the sub-schema's annotations count when it passes.
    auto inPlace = [&](ModernSchema* sub, LJSONSchemaReport& into) {
        Annotations subAnn;
        bool passed = Eval(sub, inst, into, a ? &subAnn : nullptr);
        if (passed && a)
            a->Merge(subAnn);
        return passed;
    };
    // An unresolvable reference is fatal, with the resolved URI as argument.
    auto refFailure = [&](u16v keyword, const u16& text, const u16& why) {
        LJSONSchemaMessage m =
            Message(s, keyword,
                    why.empty() ? SchemaMessageText(SchemaText::UnresolvableReference)
                                : SchemaMessageText(SchemaText::UnresolvableReferenceBecause, {why}));
        m.arguments.push_back(ArgString(u"ref", LJSONSchemaURI::Resolve(*s->base, text)));
        Fatal(std::move(m));
    };

    // Resolved on first use; the result is kept on the schema.
    if (s->hasRef) {
        if (!s->ref) {
            u16 why;
            s->ref = ResolveRef(s, s->refText, why);
            if (!s->ref) {
                refFailure(u"$ref", s->refText, why);
                return false;
            }
        }
        if (!inPlace(s->ref, report))
            ok = false;
        // Up to draft 7 "$ref" is the whole schema; later it is one keyword among the rest.
        if (s->draft <= 7 || m_aborted)
            return ok && !m_aborted;
    }
    if (s->hasDynamicRef || s->hasRecursiveRef) {
        ModernSchema* target = Dynamic(s);
        if (!target) {
            refFailure(s->hasDynamicRef ? u"$dynamicRef" : u"$recursiveRef", s->dynamicRefText, u16());
            return false;
        }
        // The dynamic target is evaluated in place like "$ref", into this schema's report and
        // annotations.
        if (!inPlace(target, report))
            ok = false;
    }

    const LJSONType t = inst.Type();
    if (s->hasType && !ModernTypeMatches(s->typeMask, inst)) {
        std::vector<u16> names = TypeNames(s->typeMask);
        auto expected = ArgStrings(u"expected", names);
        auto m = Message(s, u"type", SchemaMessageText(SchemaText::Type, {TypeName(t), expected.json}));
        m.arguments.push_back(ArgString(u"found", TypeName(t)));
        m.arguments.push_back(std::move(expected));
        fail(std::move(m));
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
            auto m =
                Message(s, u"enum",
                        SchemaMessageText(SchemaText::Enum, {SerializeJSONValue(inst, kArgLimit),
                                                             SerializeJSONValue(s->enumValue, kArgLimit)}));
            m.arguments.push_back(ArgValue(u"value", inst));
            m.arguments.push_back(ArgValue(u"enum", s->enumValue));
            fail(std::move(m));
        }
    }
    if (s->hasConst && !ValuesEqual(s->constValue, inst)) {
        auto m =
            Message(s, u"const",
                    SchemaMessageText(SchemaText::Const, {SerializeJSONValue(inst, kArgLimit),
                                                          SerializeJSONValue(s->constValue, kArgLimit)}));
        m.arguments.push_back(ArgValue(u"value", inst));
        m.arguments.push_back(ArgValue(u"const", s->constValue));
        fail(std::move(m));
    }
    if (inst.IsNumeric() &&
        (s->minimum || s->maximum || s->exclusiveMinimum || s->exclusiveMaximum || s->multipleOf)) {
        auto value = LJSONDecimal::FromText(inst.NumberText());
        auto bound = [&](u16v keyword, const std::optional<LJSONDecimal>& b, const LJSONValue& bv, bool upper,
                         bool exclusive) {
            if (!b)
                return;
            // cmp > 0 means the value lies inside the bound; flipping it for upper bounds lets one
            // test serve all four. Example: "maximum": 5 with 5 gives 0 and passes;
            // "exclusiveMaximum": 5 with 5 fails.
            int cmp = LJSONDecimal::Compare(value, *b);
            if (upper)
                cmp = -cmp;
            if (cmp > 0 || (cmp == 0 && !exclusive))
                return;
            SchemaText id = exclusive ? (upper ? SchemaText::ExclusiveMaximum : SchemaText::ExclusiveMinimum)
                                      : (upper ? SchemaText::Maximum : SchemaText::Minimum);
            auto m = exclusive
                         ? Message(s, keyword, SchemaMessageText(id, {SerializeJSONValue(bv)}))
                         : Message(s, keyword,
                                   SchemaMessageText(id, {SerializeJSONValue(bv), SerializeJSONValue(inst)}));
            m.arguments.push_back(ArgValue(keyword, bv));
            m.arguments.push_back(ArgValue(u"found", inst));
            fail(std::move(m));
        };
        bound(u"minimum", s->minimum, s->minimumValue, false, false);
        bound(u"maximum", s->maximum, s->maximumValue, true, false);
        bound(u"exclusiveMinimum", s->exclusiveMinimum, s->exclusiveMinimumValue, false, true);
        bound(u"exclusiveMaximum", s->exclusiveMaximum, s->exclusiveMaximumValue, true, true);
        if (s->multipleOf && !LJSONDecimal::IsMultipleOf(value, *s->multipleOf)) {
            auto m =
                Message(s, u"multipleOf",
                        SchemaMessageText(SchemaText::MultipleOf, {SerializeJSONValue(inst),
                                                                   SerializeJSONValue(s->multipleOfValue)}));
            m.arguments.push_back(ArgValue(u"value", inst));
            m.arguments.push_back(ArgValue(u"divisor", s->multipleOfValue));
            fail(std::move(m));
        }
    }
    if (inst.IsString()) {
        if (s->minLength >= 0 || s->maxLength >= 0) {
            // Code points, so a surrogate pair counts as one.
            std::int64_t len = CodePointLength(inst.StringValue());
            auto length = [&](u16v keyword, SchemaText id, std::int64_t limit) {
                auto m = Message(s, keyword,
                                 SchemaMessageText(id, {inst.StringValue().substr(0, kArgLimit), Decimal(len),
                                                        Decimal(limit)}));
                m.arguments.push_back(ArgValue(u"value", inst));
                m.arguments.push_back(ArgInt(u"found", len));
                m.arguments.push_back(ArgInt(keyword, limit));
                fail(std::move(m));
            };
            if (s->maxLength >= 0 && len > s->maxLength)
                length(u"maxLength", SchemaText::MaxLength, s->maxLength);
            if (s->minLength >= 0 && len < s->minLength)
                length(u"minLength", SchemaText::MinLength, s->minLength);
        }
        if (s->pattern) {
            // Searches draw on the check's shared pattern budget.
            auto r = s->pattern->Search(inst.StringValue(), &m_budget->patterns);
            if (r == LJSONRegex::MatchResult::BudgetExhausted) {
                Fatal(m_budget->PatternsSpent());
                return false;
            }
            if (r == LJSONRegex::MatchResult::NoMatch) {
                auto m =
                    Message(s, u"pattern",
                            SchemaMessageText(SchemaText::Pattern,
                                              {s->patternText, inst.StringValue().substr(0, kArgLimit)}));
                m.arguments.push_back(ArgString(u"regex", s->patternText));
                m.arguments.push_back(ArgValue(u"string", inst));
                fail(std::move(m));
            } else if (r != LJSONRegex::MatchResult::Match) {
                // Any other result is a search the engine gave up on: fatal, since the instance
                // then cannot be checked.
                auto m = Message(s, u"pattern", SchemaMessageText(SchemaText::RegexLimit));
                m.arguments.push_back(ArgString(u"regex", s->patternText));
                Fatal(std::move(m));
                return false;
            }
        }
    }
    if (!s->format.empty()) {
        u16 templ;
        // Only an Invalid result fails, and only when formatAsserts; templ receives the text,
        // filled with the value shown (a string cut to kArgLimit, else the serialized value).
        auto r = LJSONSchemaFormats::CheckFormat(4, s->format, inst, templ, UnicodePatterns(s->draft));
        if (r == LJSONSchemaFormats::Check::Invalid && s->formatAsserts) {
            u16 shown =
                inst.IsString() ? u16(inst.StringValue().substr(0, kArgLimit)) : SerializeJSONValue(inst);
            auto m = Message(s, u"format", qv::FillTemplate(templ, {shown}));
            m.arguments.push_back(ArgString(u"attribute", s->format));
            m.arguments.push_back(ArgValue(u"value", inst));
            fail(std::move(m));
        }
    }
    // Array and object keywords run before the applicators and gather into the same annotations.
    if (inst.IsArray())
        ok = EvalArray(s, inst, report, a) && ok;
    else if (inst.IsObject())
        ok = EvalObject(s, inst, report, a) && ok;

    // The in-place applicators.
    if (!s->allOf.empty()) {
        // Every branch runs even after one fails, so each failing branch is reported with its own
        // messages.
        std::int64_t matched = 0;
        std::vector<std::pair<u16, std::vector<LJSONSchemaMessage>>> reports;
        for (std::size_t i = 0; i < s->allOf.size() && !m_aborted; ++i) {
            LJSONSchemaReport sub = SubReport();
            if (inPlace(s->allOf[i], sub))
                ++matched;
            else
                reports.emplace_back(s->allOf[i]->pointer, sub.TakeMessages());
        }
        auto n = static_cast<std::int64_t>(s->allOf.size());
        if (matched != n && !m_aborted) {
            auto m =
                Message(s, u"allOf", SchemaMessageText(SchemaText::AllOf, {Decimal(matched), Decimal(n)}));
            m.arguments.push_back(ArgInt(u"matched", matched));
            m.arguments.push_back(ArgInt(u"nrSchemas", n));
            m.reports = std::move(reports);
            fail(std::move(m));
        }
    }
    // anyOf wants at least one pass, oneOf exactly one; every branch's messages are kept for the
    // report. Example: oneOf of three where two pass fails with 2 of 3 matched.
    auto combination = [&](u16v keyword, const std::vector<ModernSchema*>& list) {
        std::int64_t matched = 0;
        std::vector<std::pair<u16, std::vector<LJSONSchemaMessage>>> reports;
        for (ModernSchema* sub : list) {
            if (m_aborted)
                return;
            LJSONSchemaReport subReport = SubReport();
            if (inPlace(sub, subReport)) {
                ++matched;
                // Without annotations to gather, the first match settles anyOf.
                if (keyword == u"anyOf" && !a)
                    return;
            }
            reports.emplace_back(sub->pointer, subReport.TakeMessages());
        }
        auto n = static_cast<std::int64_t>(list.size());
        if (keyword == u"anyOf" ? matched > 0 : matched == 1)
            return;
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
    };
    if (!s->anyOf.empty())
        combination(u"anyOf", s->anyOf);
    if (!s->oneOf.empty())
        combination(u"oneOf", s->oneOf);
    if (s->notSchema && !m_aborted) {
        LJSONSchemaReport sub = SubReport();
        // Its messages are discarded: a failing "not" branch is what passes.
        if (Eval(s->notSchema, inst, sub, nullptr) && !m_aborted)
            fail(Message(s, u"not", SchemaMessageText(SchemaText::Not)));
    }
    // "if" runs only when there is a "then" or "else" to pick, or annotations to gather, since its
    // result alone fails nothing.
    if (s->ifSchema && (s->thenSchema || s->elseSchema || a) && !m_aborted) {
        LJSONSchemaReport ifReport = SubReport();
        bool cond = inPlace(s->ifSchema, ifReport);
        ModernSchema* branch = cond ? s->thenSchema : s->elseSchema;
        if (branch && !m_aborted) {
            LJSONSchemaReport sub = SubReport();
            if (!inPlace(branch, sub)) {
                auto m = Message(s, cond ? u"then" : u"else",
                                 SchemaMessageText(cond ? SchemaText::IfThen : SchemaText::IfElse));
                m.reports.emplace_back(branch->pointer, sub.TakeMessages());
                fail(std::move(m));
            }
        }
    }
    if (inst.IsObject() && !s->dependentSchemas.empty()) {
        // Each present name applies its schema in place, into this report.
        for (auto& [name, sub] : s->dependentSchemas)
            if (!m_aborted && inst.Find(name).IsValid() && !inPlace(sub, report))
                ok = false;
    }

    // Last, what no other keyword evaluated.
    if (s->unevaluatedProperties && inst.IsObject() && !m_aborted && !local.allProps) {
        // Runs last so local holds what every sibling keyword evaluated, and is skipped when all
        // members were covered already; afterwards all members count as evaluated for an enclosing
        // schema.
        std::unordered_set<u16v> seen(local.props.begin(), local.props.end());
        std::vector<u16> unwanted;
        for (std::uint32_t i = 0; i < inst.Size() && !m_aborted; ++i) {
            u16v name = inst.MemberName(i);
            if (seen.count(name))
                continue;
            m_path.push_back({false, 0, name});
            LJSONSchemaReport sub = SubReport();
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
            auto m = Message(s, u"unevaluatedProperties",
                             SchemaMessageText(SchemaText::UnevaluatedProperties, {arg.json}));
            m.arguments.push_back(std::move(arg));
            fail(std::move(m));
        }
        local.allProps = true;
    }
    // Items below itemsUpTo and those in itemIndices are skipped; each other item faces the
    // schema.
    if (s->unevaluatedItems && inst.IsArray() && !m_aborted && !local.allItems) {
        std::unordered_set<std::uint32_t> seen(local.itemIndices.begin(), local.itemIndices.end());
        std::int64_t bad = 0;
        for (std::uint32_t i = local.itemsUpTo; i < inst.Size() && !m_aborted; ++i) {
            if (seen.count(i))
                continue;
            m_path.push_back({true, i, {}});
            if (!EvalChild(s->unevaluatedItems, inst.Item(i), report))
                ++bad;
            m_path.pop_back();
        }
        if (bad) {
            auto m = Message(s, u"unevaluatedItems",
                             SchemaMessageText(SchemaText::UnevaluatedItems, {Decimal(bad)}));
            m.arguments.push_back(ArgInt(u"found", bad));
            fail(std::move(m));
        }
        local.allItems = true;
    }
    // Only a passing schema passes its annotations up.
    if (ann && ok)
        ann->Merge(local);
    return ok && !m_aborted;
}

// Runs the item-count, uniqueness, positional, rest and contains checks of s on an array,
// recording into a which items were evaluated.
bool ModernValidator::EvalArray(ModernSchema* s, const LJSONValue& inst, LJSONSchemaReport& report,
                                Annotations* a) {
    bool ok = true;
    const std::int64_t size = inst.Size();
    auto fail = [&](LJSONSchemaMessage m) {
        report.Add(std::move(m));
        ok = false;
    };
    if (s->maxItems >= 0 && size > s->maxItems) {
        auto m = Message(s, u"maxItems",
                         SchemaMessageText(SchemaText::MaxItems, {Decimal(s->maxItems), Decimal(size)}));
        m.arguments.push_back(ArgInt(u"maxItems", s->maxItems));
        m.arguments.push_back(ArgInt(u"found", size));
        fail(std::move(m));
    }
    if (s->minItems >= 0 && size < s->minItems) {
        auto m = Message(s, u"minItems",
                         SchemaMessageText(SchemaText::MinItems, {Decimal(s->minItems), Decimal(size)}));
        m.arguments.push_back(ArgInt(u"minItems", s->minItems));
        m.arguments.push_back(ArgInt(u"found", size));
        fail(std::move(m));
    }
    if (s->uniqueItems && !AllUnique(inst))
        fail(Message(s, u"uniqueItems", SchemaMessageText(SchemaText::UniqueItems)));
    const std::uint32_t prefix = static_cast<std::uint32_t>(s->prefixItems.size());
    for (std::uint32_t i = 0; i < inst.Size() && !m_aborted; ++i) {
        ModernSchema* c = i < prefix ? s->prefixItems[i] : s->items;
        // Without a schema for this position the walk stops: with no rest schema, items past the
        // prefix are not checked.
        if (!c)
            break;
        m_path.push_back({true, i, {}});
        ok = EvalChild(c, inst.Item(i), report) && ok;
        m_path.pop_back();
    }
    if (a) {
        // Only positions that exist count: a prefix of 3 on 2 items gives 2.
        a->itemsUpTo = std::max(a->itemsUpTo, std::min(prefix, inst.Size()));
        if (s->items)
            a->allItems = true;
    }
    // Every item is tried, without stopping early, so matched is exact for maxContains.
    if (s->contains && !m_aborted) {
        std::int64_t matched = 0;
        for (std::uint32_t i = 0; i < inst.Size() && !m_aborted; ++i) {
            LJSONSchemaReport sub = SubReport();
            m_path.push_back({true, i, {}});
            bool passed = EvalChild(s->contains, inst.Item(i), sub);
            m_path.pop_back();
            if (passed) {
                ++matched;
                if (a && s->draft >= 2020)
                    a->itemIndices.push_back(i);
            }
        }
        // Without minContains one match is needed; "minContains": 0 lets an array with none pass.
        const std::int64_t least = s->minContains >= 0 ? s->minContains : 1;
        if (matched < least) {
            auto m =
                s->minContains >= 0
                    ? Message(s, u"minContains",
                              SchemaMessageText(SchemaText::MinContains, {Decimal(matched), Decimal(least)}))
                    : Message(s, u"contains", SchemaMessageText(SchemaText::Contains));
            m.arguments.push_back(ArgInt(u"found", matched));
            fail(std::move(m));
        }
        if (s->maxContains >= 0 && matched > s->maxContains) {
            auto m = Message(
                s, u"maxContains",
                SchemaMessageText(SchemaText::MaxContains, {Decimal(matched), Decimal(s->maxContains)}));
            m.arguments.push_back(ArgInt(u"found", matched));
            fail(std::move(m));
        }
    }
    return ok;
}

// Runs the member-count, required, dependentRequired and propertyNames checks, then matches each
// member against properties, patterns and the rest schema, recording matched names into a.
bool ModernValidator::EvalObject(ModernSchema* s, const LJSONValue& inst, LJSONSchemaReport& report,
                                 Annotations* a) {
    bool ok = true;
    const std::int64_t size = inst.Size();
    auto fail = [&](LJSONSchemaMessage m) {
        report.Add(std::move(m));
        ok = false;
    };
    if (s->maxProperties >= 0 && size > s->maxProperties) {
        auto m =
            Message(s, u"maxProperties",
                    SchemaMessageText(SchemaText::MaxProperties, {Decimal(size), Decimal(s->maxProperties)}));
        m.arguments.push_back(ArgInt(u"found", size));
        m.arguments.push_back(ArgInt(u"maxProperties", s->maxProperties));
        fail(std::move(m));
    }
    if (s->minProperties >= 0 && size < s->minProperties) {
        auto m =
            Message(s, u"minProperties",
                    SchemaMessageText(SchemaText::MinProperties, {Decimal(size), Decimal(s->minProperties)}));
        m.arguments.push_back(ArgInt(u"found", size));
        m.arguments.push_back(ArgInt(u"minProperties", s->minProperties));
        fail(std::move(m));
    }
    if (!s->required.empty()) {
        std::vector<u16> missing;
        for (auto& n : s->required)
            if (!inst.Find(n).IsValid())
                missing.push_back(n);
        if (!missing.empty()) {
            // Both lists are sorted so the message does not depend on the schema's order.
            std::vector<u16> sortedRequired = s->required;
            std::sort(sortedRequired.begin(), sortedRequired.end());
            std::sort(missing.begin(), missing.end());
            auto miss = ArgStrings(u"missing", missing);
            auto m = Message(s, u"required", SchemaMessageText(SchemaText::Required, {miss.json}));
            m.arguments.push_back(ArgStrings(u"required", sortedRequired));
            m.arguments.push_back(std::move(miss));
            fail(std::move(m));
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
        // The keyword named is the one the draft writes.
        const char16_t* keyword = s->draft <= 7 ? u"dependencies" : u"dependentRequired";
        auto required = ArgStrings(u"required", names);
        auto miss = ArgStrings(u"missing", missing);
        auto m = Message(s, keyword,
                         SchemaMessageText(SchemaText::Dependencies, {name, required.json, miss.json}));
        m.arguments.push_back(ArgString(u"property", name));
        m.arguments.push_back(std::move(required));
        m.arguments.push_back(std::move(miss));
        fail(std::move(m));
    }
    if (s->propertyNames) {
        // Each name as a string value of its own: a document of one string node.
        LJSONDocument names;
        names.m_nodes.push_back({LJSONType::String, false, 0, 0, 0, 0});
        for (std::uint32_t i = 0; i < inst.Size() && !m_aborted; ++i) {
            u16v name = inst.MemberName(i);
            // One document is reused: its single string node is pointed at each name in turn.
            names.m_chars.assign(name);
            names.m_nodes[0].count = static_cast<std::uint32_t>(name.size());
            LJSONSchemaReport sub = SubReport();
            m_path.push_back({false, 0, name});
            bool passed = EvalChild(s->propertyNames, names.Root(), sub);
            m_path.pop_back();
            if (!passed && !m_aborted) {
                auto m = Message(s, u"propertyNames", SchemaMessageText(SchemaText::PropertyNames, {name}));
                m.arguments.push_back(ArgString(u"property", name));
                m.reports.emplace_back(s->propertyNames->pointer, sub.TakeMessages());
                fail(std::move(m));
            }
        }
    }
    // With none of the three there is nothing left to match.
    if (s->properties.empty() && s->patternProperties.empty() && !s->additionalProperties)
        return ok;
    std::vector<u16> unwanted;
    for (std::uint32_t i = 0; i < inst.Size() && !m_aborted; ++i) {
        u16v name = inst.MemberName(i);
        LJSONValue v = inst.MemberValue(i);
        bool matched = false;
        m_path.push_back({false, 0, name});
        if (!s->properties.empty()) {
            auto it = s->properties.find(name);
            if (it != s->properties.end()) {
                matched = true;
                ok = EvalChild(it->second, v, report) && ok;
            }
        }
        // Every pattern is tried, and a name may match several as well as a property; each
        // matching schema runs.
        for (std::size_t p = 0; p < s->patternProperties.size() && !m_aborted; ++p) {
            auto r = s->patternProperties[p].first->Search(name, &m_budget->patterns);
            if (r == LJSONRegex::MatchResult::BudgetExhausted) {
                // The fatal sets m_aborted, which ends this loop and the outer one.
                Fatal(m_budget->PatternsSpent());
            } else if (r == LJSONRegex::MatchResult::Match) {
                matched = true;
                ok = EvalChild(s->patternProperties[p].second, v, report) && ok;
            } else if (r != LJSONRegex::MatchResult::NoMatch) {
                auto m = Message(s, u"patternProperties", SchemaMessageText(SchemaText::RegexLimit));
                m.arguments.push_back(ArgString(u"regex", s->patternTexts[p]));
                Fatal(std::move(m));
            }
        }
        // Only names that matched nothing face additionalProperties.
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
        if (a && matched)
            a->props.push_back(name);
        m_path.pop_back();
    }
    // additionalProperties covers every other member, so all count as evaluated.
    if (a && s->additionalProperties)
        a->allProps = true;
    if (!unwanted.empty()) {
        // Sorted so the message lists names in a fixed order.
        std::sort(unwanted.begin(), unwanted.end());
        auto arg = ArgStrings(u"unwanted", unwanted);
        auto m = Message(s, u"additionalProperties",
                         SchemaMessageText(SchemaText::AdditionalProperties, {arg.json}));
        m.arguments.push_back(std::move(arg));
        fail(std::move(m));
    }
    return ok;
}

namespace {

// The keywords each draft defines; others are said to be ignored.
bool KnownKeyword(u16v k, int draft) {
    // A linear search of the draft's keyword list for each name.
    const std::vector<std::u16string>& words = LJSONSchemaDrafts::Keywords(draft);
    return std::find(words.begin(), words.end(), k) != words.end();
}

} // namespace

// Keywords the draft does not know: a warning for each schema that has them, as drafts 3 and 4 say.
void ModernValidator::ReportUnknownKeywords(SchemaDocument* doc, LJSONSchemaReport& report) {
    // Every indexed node of the document is examined; the findings are sorted by pointer so the
    // warnings come in a fixed order.
    std::vector<std::pair<u16, std::vector<u16>>> found;
    for (auto& [key, info] : m_info) {
        if (info.doc != doc)
            continue;
        LJSONValue v(key.doc, key.node);
        if (!v.IsObject())
            continue;
        std::vector<u16> unknown;
        for (std::uint32_t i = 0; i < v.Size(); ++i)
            if (!KnownKeyword(v.MemberName(i), info.draft))
                unknown.emplace_back(v.MemberName(i));
        if (!unknown.empty()) {
            std::sort(unknown.begin(), unknown.end());
            found.emplace_back(info.pointer, std::move(unknown));
        }
    }
    std::sort(found.begin(), found.end());
    for (auto& [pointer, unknown] : found) {
        auto arg = ArgStrings(u"ignored", unknown);
        LJSONSchemaMessage m;
        m.level = LJSONSchemaLevel::Warning;
        m.domain = u"syntax";
        m.message = SchemaMessageText(SchemaText::UnknownKeywords, {arg.json});
        m.schemaURI = doc->uri.empty() ? u"#" : doc->uri + u"#";
        m.schemaPointer = pointer;
        m.arguments.push_back(std::move(arg));
        report.Add(std::move(m));
    }
}

// Only the draft matters here; the vocabularies found are discarded.
int ModernValidator::CustomMetaSchemaDraft(SchemaDocument* doc) {
    unsigned vocab = 0;
    return DraftOfDocument(doc, vocab);
}

// Checks a schema document against its meta-schema once and keeps the verdict; messages of that
// walk are rewritten to point into the schema. When a bound of the run ends the walk, it returns
// false, leaves the fatal set and keeps no verdict.
bool ModernValidator::CheckSchema(SchemaDocument* doc, LJSONSchemaReport& report) {
    auto it = m_checked.find(doc);
    if (it != m_checked.end())
        return it->second;
    // Marked as passing before the walk, so a check that reaches this document again on the way
    // takes it as sound instead of recursing.
    m_checked[doc] = true;
    IndexDocument(doc);
    // A leftover abort is cleared so the meta-schema walk can run.
    m_aborted = false;
    // The drafts' own meta-schemas are taken as sound.
    if (!BuiltInSchemaText(doc->uri).empty())
        return true;
    SchemaNodeKey rootKey{doc->doc, doc->doc->Root().Index()};
    const int draft = m_info[rootKey].draft;
    ReportUnknownKeywords(doc, report);
    u16 why;
    // The meta-schema that "$schema" names (one of the user's own included), else the draft's.
    SchemaDocument* meta = nullptr;
    LJSONValue root = doc->doc->Root();
    if (LJSONValue named = root.IsObject() ? root.Find(u"$schema") : LJSONValue(); named.IsString()) {
        u16 uri(LJSONSchemaURI::StripFragment(LJSONSchemaURI::Resolve(doc->uri, named.StringValue())));
        // The named meta-schema is used only when it is another document with a scheme.
        if (uri != doc->uri && LJSONSchemaURI::HasScheme(uri))
            meta = DocumentFor(uri, why);
    }
    // Otherwise the meta-schema of the document's own draft.
    if (!meta)
        meta = DocumentFor(u16(LJSONSchemaURI::StripFragment(LJSONSchemaDrafts::SchemaURI(draft))), why);
    bool ok = true;
    if (meta) {
        ModernSchema* metaRoot = Get(meta, meta->doc->Root());
        LJSONSchemaReport metaReport = SubReport();
        // The check may come in the middle of a walk (a referenced document): its state is kept.
        auto savedPath = std::move(m_path);
        auto savedScope = std::move(m_scope);
        const std::uint32_t savedDepth = m_depth;
        m_path.clear();
        m_scope.clear();
        m_depth = 0;
        // The schema document is the instance here.
        ok = Eval(metaRoot, doc->doc->Root(), metaReport, nullptr);
        m_path = std::move(savedPath);
        m_scope = std::move(savedScope);
        m_depth = savedDepth;
        if (m_aborted && IsBoundText(m_fatal.message)) {
            // A bound of the check met on the way says nothing of the schema: the check ends.
            m_checked.erase(doc);
            return false;
        }
        // Any other fatal (a bad pattern, an unresolvable reference) becomes a message of this
        // check and fails it without ending the run.
        if (m_aborted) {
            metaReport.Add(std::move(m_fatal));
            m_aborted = false;
            ok = false;
        }
        for (auto& m : metaReport.TakeMessages()) {
            // Said of the schema: where in it, and what its meta-schema wants there.
            m.domain = u"syntax";
            m.schemaPointer = m.instancePointer;
            m.schemaURI = doc->uri.empty() ? u"#" : doc->uri + u"#";
            m.hasInstance = false;
            m.instancePointer.clear();
            report.Add(std::move(m));
        }
    }
    m_checked[doc] = ok;
    return ok;
}

// Evaluates the root schema on an instance from a fresh state; results go into report, and a fatal
// message, if any, is added last.
void ModernValidator::Validate(SchemaDocument* doc, const LJSONValue& instance, LJSONSchemaReport& report) {
    m_aborted = false;
    m_fatal = LJSONSchemaMessage();
    m_path.clear();
    m_scope.clear();
    m_depth = 0;
    IndexDocument(doc);
    m_root = doc;
    // While set, ResolveRef checks other documents of the newer drafts against their meta-schemas
    // before using them.
    m_report = &report;
    // A schema without a location may follow another one given before.
    m_resources[doc->uri] = SchemaNodeKey{doc->doc, doc->doc->Root().Index()};
    ModernSchema* root = Get(doc, doc->doc->Root());
    // The return value is not needed: every result is in the report.
    Eval(root, instance, report, nullptr);
    m_report = nullptr;
    if (m_aborted)
        report.Add(std::move(m_fatal));
}

} // namespace qv::jsonschema
