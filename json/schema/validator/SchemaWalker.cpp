/*
 * Indexes schema documents and evaluates instances against compiled schemas. IndexDocument and
 * IndexNode walk each document once, following a per-draft table of sub-schema keywords. For each
 * position they record its pointer, base URI and draft, and they fill maps from URIs to resources,
 * anchors and dynamic anchors; Get turns an indexed position into a cached CompiledSchema.
 * ResolveRef, NodeAtPointer and Dynamic use those maps to find reference targets, loading and
 * indexing other documents on demand. Eval compiles on first use and dispatches by draft; m_path,
 * m_scope, m_depth and the budget follow the walk, and the first fatal message stops it through
 * m_aborted.
 */
#include "json/schema/validator/SchemaWalker.h"

#include <algorithm>
#include <cstdint>

#include "json/schema/LJSONSchemaDrafts.h"
#include "json/schema/LJSONSchemaMetaSchemas.h"
#include "json/schema/LJSONSchemaURI.h"
#include "json/schema/validator/Annotations.h"
#include "json/schema/validator/SchemaCompiler.h"
#include "json/schema/validator/SchemaDocuments.h"
#include "json/schema/validator/SchemaKeywords.h"
#include "json/schema/validator/SchemaMessages.h"
#include "json/schema/validator/SchemaValues.h"

namespace qv::jsonschema {

namespace {

// How a keyword's value holds sub-schemas: a single schema, a name-to-schema object, an array of
// schemas, or either a single schema or an array.
enum class Shape { One, Map, List, OneOrList };

// One row of kSubRules: the keyword, the inclusive range of drafts it applies to, and its shape.
struct SubRule {
    const char16_t* keyword;
    int fromDraft;
    int toDraft;
    Shape shape;
};

// Where each draft keeps sub-schemas.
constexpr SubRule kSubRules[] = {
    {u"definitions", 4, 2020, Shape::Map},
    {u"$defs", 2019, 2020, Shape::Map},
    {u"properties", 3, 2020, Shape::Map},
    {u"patternProperties", 3, 2020, Shape::Map},
    {u"dependencies", 3, 7, Shape::Map},
    {u"dependentSchemas", 2019, 2020, Shape::Map},
    {u"items", 3, 2019, Shape::OneOrList},
    {u"items", 2020, 2020, Shape::One},
    {u"prefixItems", 2020, 2020, Shape::List},
    {u"additionalItems", 3, 2019, Shape::One},
    {u"additionalProperties", 3, 2020, Shape::One},
    {u"unevaluatedItems", 2019, 2020, Shape::One},
    {u"unevaluatedProperties", 2019, 2020, Shape::One},
    {u"contains", 6, 2020, Shape::One},
    {u"propertyNames", 6, 2020, Shape::One},
    {u"not", 4, 2020, Shape::One},
    {u"if", 7, 2020, Shape::One},
    {u"then", 7, 2020, Shape::One},
    {u"else", 7, 2020, Shape::One},
    {u"allOf", 4, 2020, Shape::List},
    {u"anyOf", 4, 2020, Shape::List},
    {u"oneOf", 4, 2020, Shape::List},
    {u"extends", 3, 3, Shape::OneOrList},
    {u"type", 3, 3, Shape::List},
    {u"disallow", 3, 3, Shape::List},
};

// Only objects and booleans count as schemas here, in every draft.
bool IsSchemaValue(const LJSONValue& v) {
    return v.IsObject() || v.IsBoolean();
}

// Calls take(child, tail) for each sub-schema the keyword's value holds in this draft, where tail
// is the pointer step inside the value ("/0", "/name" or empty). Only the first row matching both
// keyword and draft is used, and the function returns even if the value has another shape. E.g. in
// draft 7, "items": [{}, true] gives two calls, with tails "/0" and "/1".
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

// Undoes JSON Pointer escaping left to right: "~0" becomes "~" and "~1" becomes "/", so "~01"
// gives "~1". Any other "~" is kept as it is.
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

// The keyword of a schema's identifier in a draft.
const char16_t* IdKeyword(int draft) {
    return draft <= 4 ? u"id" : u"$id";
}

// Accepts an array index of one to nine digits with no leading zero except "0" itself, so stoul's
// value fits a uint32. E.g. "01", "" and "1234567890" are refused.
bool AllDigits(const u16& s) {
    if (s.empty() || s.size() > 9 || (s.size() > 1 && s[0] == u'0'))
        return false;
    return std::all_of(s.begin(), s.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

SchemaWalker::SchemaWalker(SchemaDocuments& docs) : m_docs(docs) {}
SchemaWalker::~SchemaWalker() = default;

// Returns the draft the document is read in and sets vocab to the vocabularies it enables. A
// "$schema" naming a known draft gives that draft with the default vocabularies. Any other
// "$schema" is loaded as a custom meta-schema, whose own "$schema" and "$vocabulary" decide. When
// there is no string "$schema", or the meta-schema is the document itself or cannot be loaded,
// doc->draft stands.
int SchemaWalker::DraftOfDocument(SchemaDocument* doc, unsigned& vocab) {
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
    u16 uri(LJSONSchemaURI::StripFragment(LJSONSchemaURI::Resolve(doc->uri, s.StringValue())));
    // A document that names itself as its meta-schema keeps its own draft instead of being loaded
    // again.
    if (uri == doc->uri)
        return doc->draft;
    // DocumentFor also indexes the meta-schema, which in turn reads its own "$schema".
    SchemaDocument* meta = DocumentFor(uri, why);
    if (!meta)
        return doc->draft;
    LJSONValue mroot = meta->doc->Root();
    LJSONValue ms = mroot.IsObject() ? mroot.Find(u"$schema") : LJSONValue();
    int metaDraft = ms.IsString() ? LJSONSchemaDrafts::FromSchemaURI(ms.StringValue()) : 0;
    LJSONValue vocabs = mroot.IsObject() ? mroot.Find(u"$vocabulary") : LJSONValue();
    if (vocabs.IsObject()) {
        // Once "$vocabulary" is present, only the vocabularies it lists are enabled. They are
        // matched by the end of their URI, whatever their true or false value, and unlisted ones
        // add no bit. E.g. members ending in "/vocab/applicator" and "/vocab/validation" give
        // kVocabApplicator|kVocabValidation.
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
    // A meta-schema of draft 3 or 4, or of no known draft, leaves the document's own draft.
    return metaDraft >= 6 ? metaDraft : doc->draft;
}

// m_indexed is set before the walk, so a document reached again while its own index is running
// returns at once.
void SchemaWalker::IndexDocument(SchemaDocument* doc) {
    if (m_indexed[doc])
        return;
    m_indexed[doc] = true;
    unsigned vocab = kVocabDefault;
    int draft = DraftOfDocument(doc, vocab);
    // The vocabularies are kept per document and copied into each CompiledSchema by Get.
    m_vocabularies[doc] = vocab;
    // The document's own URI names its root; emplace keeps any entry made earlier for the same
    // URI.
    m_resources.emplace(doc->uri, SchemaNodeKey{doc->doc, doc->doc->Root().Index()});
    IndexNode(doc, doc->doc->Root(), doc->uri, u"", draft);
}

// Records a NodeInfo for the node, with the base URI and draft in force there, then recurses into
// its sub-schemas through EachSub. A node already indexed is left unchanged, which also stops
// cycles. In drafts up to 7 an identifier beside "$ref" is ignored, and a "#name" identifier is
// only an anchor. Otherwise the identifier, resolved against base, becomes the new base and marks
// a resource root.
void SchemaWalker::IndexNode(SchemaDocument* doc, LJSONValue v, u16 base, u16 pointer, int draft) {
    SchemaNodeKey key{doc->doc, v.Index()};
    if (m_info.count(key))
        return;
    NodeInfo info;
    info.doc = doc;
    info.pointer = pointer;
    if (v.IsObject()) {
        // A nested "$schema" switches the draft for this node and everything below it, but only to
        // a draft of 6 or later; the root's draft already came from DraftOfDocument.
        if (LJSONValue s = v.Find(u"$schema"); s.IsString() && !pointer.empty())
            if (int d = LJSONSchemaDrafts::FromSchemaURI(s.StringValue()); d >= 6)
                draft = d;
        const bool refHidesSiblings = draft <= 7 && v.Find(u"$ref").IsValid();
        LJSONValue id = v.Find(IdKeyword(draft));
        if (id.IsString() && !refHidesSiblings) {
            u16v text = id.StringValue();
            // E.g. base B with the identifier "#foo" records the anchor B + "#foo" and keeps B as
            // the base.
            if (draft <= 7 && !text.empty() && text[0] == u'#') {
                m_anchors.emplace(base + u16(text), key);
            } else {
                u16v fragment;
                u16 resolved = LJSONSchemaURI::Resolve(base, text);
                base = u16(LJSONSchemaURI::StripFragment(resolved, &fragment));
                // In drafts up to 7, an identifier with a fragment also names an anchor under the
                // new base.
                if (draft <= 7 && !fragment.empty())
                    m_anchors.emplace(base + u"#" + u16(fragment), key);
                // emplace keeps the first node registered for a URI.
                m_resources.emplace(base, key);
                info.resourceRoot = true;
            }
        }
        // From 2019, "$anchor" adds a plain anchor. "$dynamicAnchor" counts only from 2020 and is
        // entered both as a plain anchor and as a dynamic one, which Dynamic looks up.
        if (draft >= 2019) {
            if (LJSONValue a = v.Find(u"$anchor"); a.IsString())
                m_anchors.emplace(base + u"#" + u16(a.StringValue()), key);
            if (LJSONValue a = v.Find(u"$dynamicAnchor"); a.IsString() && draft >= 2020) {
                m_anchors.emplace(base + u"#" + u16(a.StringValue()), key);
                m_dynamicAnchors.emplace(base + u"#" + u16(a.StringValue()), key);
            }
        }
    }
    // The document root is a resource root even without an identifier.
    if (pointer.empty())
        info.resourceRoot = true;
    // Bases are interned in m_baseNames, so NodeInfo and CompiledSchema point at one shared
    // string; Eval compares these pointers to tell whether the scope changes.
    info.base = &*m_baseNames.insert(base).first;
    info.draft = draft;
    m_info.emplace(key, info);
    // Only objects hold keywords, so booleans and other values stop here.
    if (!v.IsObject())
        return;
    for (std::uint32_t i = 0; i < v.Size(); ++i) {
        u16v k = v.MemberName(i);
        // The child's pointer is the parent's pointer, then the keyword, then the step inside the
        // value; e.g. "/properties" plus "/a" gives "/properties/a".
        EachSub(k, v.MemberValue(i), draft, [&](const LJSONValue& child, const u16& tail) {
            u16 p = pointer;
            AppendPointerName(p, k);
            IndexNode(doc, child, base, p + tail, draft);
        });
    }
}

// Loads the document through SchemaDocuments and indexes it. A non-zero referrerDraft becomes the
// draft of a document without a string "$schema", but only before its first index, so a draft is
// fixed once a document is indexed.
SchemaDocument* SchemaWalker::DocumentFor(const u16& uri, u16& why, int referrerDraft) {
    SchemaDocument* doc = m_docs.Load(uri, why);
    if (!doc)
        return nullptr;
    // A document that names no draft is read as the one that refers to it.
    LJSONValue root = doc->doc->Root();
    if (!m_indexed[doc] && referrerDraft && !(root.IsObject() && root.Find(u"$schema").IsString()))
        doc->draft = referrerDraft;
    IndexDocument(doc);
    return doc;
}

// Returns the cached CompiledSchema for a node, or creates one from its NodeInfo; a node never
// indexed gives nullptr. The new schema is not compiled here, because Eval and Dynamic compile on
// first use. m_schemas owns it.
CompiledSchema* SchemaWalker::Get(SchemaDocument* doc, LJSONValue node) {
    SchemaNodeKey key{node.Document(), node.Index()};
    auto it = m_schemas.find(key);
    if (it != m_schemas.end())
        return it->second.get();
    auto info = m_info.find(key);
    if (info == m_info.end())
        return nullptr;
    auto s = std::make_unique<CompiledSchema>();
    s->doc = info->second.doc ? info->second.doc : doc;
    s->node = node;
    s->pointer = info->second.pointer;
    s->base = info->second.base;
    s->draft = info->second.draft;
    s->vocab = m_vocabularies[s->doc];
    CompiledSchema* raw = s.get();
    m_schemas.emplace(key, std::move(s));
    return raw;
}

// A node that a pointer reaches, indexed on the way when it is no known schema position (a
// pointer may lead anywhere in the document).
CompiledSchema* SchemaWalker::NodeAtPointer(SchemaDocument* doc, LJSONValue start, const u16& startPointer,
                                            u16v pointer) {
    // Walks the pointer one segment at a time from start, following object members by name and
    // array items by an AllDigits index. Any other step makes v invalid and ends the walk. pos
    // starts at 1 to skip the leading '/', which ResolveRef guarantees. On the way, base and draft
    // follow known NodeInfo, or an unindexed identifier that is not a fragment.
    LJSONValue v = start;
    u16 p = startPointer;
    SchemaNodeKey startKey{doc->doc, start.Index()};
    const NodeInfo* info = m_info.count(startKey) ? &m_info[startKey] : nullptr;
    u16 base = info ? *info->base : doc->uri;
    // Without index information for the start, the walk assumes draft 2020.
    int draft = info ? info->draft : 2020;
    std::size_t pos = 1;
    while (pos <= pointer.size() && v.IsValid()) {
        std::size_t slash = pointer.find(u'/', pos);
        u16 name = UnescapeSegment(pointer.substr(pos, slash == u16v::npos ? u16v::npos : slash - pos));
        if (v.IsObject()) {
            v = v.Find(name);
        } else if (v.IsArray() && AllDigits(name)) {
            std::uint32_t index =
                static_cast<std::uint32_t>(std::stoul(std::string(name.begin(), name.end())));
            v = index < v.Size() ? v.Item(index) : LJSONValue();
        } else {
            v = LJSONValue();
        }
        // p grows by every step, array steps included, so it ends as the full pointer of the
        // reached node.
        AppendPointerName(p, name);
        if (v.IsValid()) {
            SchemaNodeKey k{doc->doc, v.Index()};
            auto it = m_info.find(k);
            if (it != m_info.end()) {
                base = *it->second.base;
                draft = it->second.draft;
            } else if (LJSONValue id = v.IsObject() ? v.Find(IdKeyword(draft)) : LJSONValue();
                       id.IsString() && !(draft <= 7 && v.Find(u"$ref").IsValid()) &&
                       id.StringValue().substr(0, 1) != u"#") {
                base = u16(LJSONSchemaURI::StripFragment(LJSONSchemaURI::Resolve(base, id.StringValue())));
            }
        }
        if (slash == u16v::npos)
            break;
        pos = slash + 1;
    }
    // Drafts 3 and 4 take any value there: their syntax check refuses what is no schema.
    if (!v.IsValid() || (!IsSchemaValue(v) && draft > 4))
        return nullptr;
    // The target is indexed with the base and draft found on the way and its pointer from the
    // document root, then returned like any other schema.
    IndexNode(doc, v, base, p, draft);
    return Get(doc, v);
}

// Resolves ref against the schema's base, splits off the percent-decoded fragment, and finds the
// resource for the URI before it. An empty fragment gives the resource itself, one starting with
// '/' gives a JSON Pointer inside it, and any other gives an anchor. A nullptr result, possibly
// with why set, means unresolved; invalidTarget with a target means the target failed its syntax
// check.
CompiledSchema* SchemaWalker::ResolveRef(CompiledSchema* from, u16v ref, u16& why, bool& invalidTarget) {
    invalidTarget = false;
    u16 full = LJSONSchemaURI::Resolve(*from->base, ref);
    u16v fragmentView;
    u16 docURI(LJSONSchemaURI::StripFragment(full, &fragmentView));
    u16 fragment;
    if (!LJSONSchemaURI::PercentDecode(fragmentView, fragment))
        return nullptr;
    auto resource = m_resources.find(docURI);
    if (resource == m_resources.end()) {
        // A relative URI that names no known resource cannot be loaded, so it stays unresolved.
        if (!LJSONSchemaURI::HasScheme(docURI))
            return nullptr;
        // Passes the referrer's draft, so a loaded document without "$schema" is read in that
        // draft.
        if (!DocumentFor(docURI, why, from->draft))
            return nullptr;
        resource = m_resources.find(docURI);
        if (resource == m_resources.end())
            return nullptr;
    }
    SchemaNodeKey key = resource->second;
    // Finds the NodeInfo that IndexNode made for the registered resource.
    const NodeInfo& info = m_info[key];
    SchemaDocument* doc = info.doc;
    // Another document of the newer drafts is checked against its meta-schema before it is used.
    if (m_report && doc != m_root && LJSONSchemaDrafts::IsModern(info.draft) &&
        !CheckSchema(doc, *m_report)) {
        why = SchemaMessageText(SchemaText::InvalidSchema);
        return nullptr;
    }
    LJSONValue root(key.doc, key.node);
    CompiledSchema* target = nullptr;
    if (fragment.empty()) {
        target = Get(doc, root);
    } else if (fragment[0] == u'/') {
        target = NodeAtPointer(doc, root, info.pointer, fragment);
    } else {
        // Anchors are keyed by resource URI, so "B#foo" needs the anchor that IndexNode recorded
        // under base B.
        auto anchor = m_anchors.find(docURI + u"#" + fragment);
        if (anchor == m_anchors.end())
            return nullptr;
        target = Get(m_info[anchor->second].doc, LJSONValue(anchor->second.doc, anchor->second.node));
    }
    // A schema of drafts 3 and 4 has its syntax checked where a reference first reaches it.
    if (target && target->draft <= 4 && m_report &&
        !Checked({target->doc->doc, target->node.Index()}, *m_report, [&](LJSONSchemaReport& into) {
            return m_docs.Syntax().Check(target->doc, target->node, target->pointer, into);
        })) {
        invalidTarget = true;
    }
    return target;
}

// Returns the schema already indexed for this node. A node outside kSubRules, e.g. under a keyword
// of another draft, is first indexed with the parent's document, base, pointer and draft, then
// created.
CompiledSchema* SchemaWalker::Sub(const CompiledSchema* parent, const LJSONValue& node) {
    if (CompiledSchema* s = Get(parent->doc, node))
        return s;
    // A place the draft's table does not list: indexed now, in the parent's resource.
    IndexNode(parent->doc, node, *parent->base, parent->pointer, parent->draft);
    return Get(parent->doc, node);
}

void SchemaWalker::Compile(CompiledSchema& s) {
    CompileSchema(s, *this);
}

// The first call resolves dynamicRefText statically and caches the result in dynamicStatic. With
// hasDynamicRef, the reference is bookended when its fragment is a plain name equal to the
// target's dynamicAnchor; otherwise it is bookended when the target has recursiveAnchor. A
// bookended reference scans m_scope for the first matching dynamic anchor, or the first resource
// with recursiveAnchor. Without a match, or when not bookended, the static target is returned.
CompiledSchema* SchemaWalker::Dynamic(CompiledSchema* s) {
    u16 why;
    if (!s->dynamicStatic) {
        bool invalidTarget = false;
        s->dynamicStatic = ResolveRef(s, s->dynamicRefText, why, invalidTarget);
        // A target that failed its syntax check is treated as unresolved here.
        if (invalidTarget)
            s->dynamicStatic = nullptr;
        if (!s->dynamicStatic)
            return nullptr;
        if (s->hasDynamicRef) {
            u16v fragment;
            LJSONSchemaURI::StripFragment(s->dynamicRefText, &fragment);
            // The target is compiled first, because its anchor fields are read next.
            if (!s->dynamicStatic->compiled)
                Compile(*s->dynamicStatic);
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
    // m_scope holds one entry per base entered by Eval, outermost first, so the outermost match
    // wins.
    for (const u16* resource : m_scope) {
        if (s->hasDynamicRef) {
            auto it = m_dynamicAnchors.find(*resource + u"#" + s->dynamicName);
            if (it != m_dynamicAnchors.end())
                return Get(m_info[it->second].doc, LJSONValue(it->second.doc, it->second.node));
        } else {
            auto it = m_resources.find(*resource);
            if (it == m_resources.end())
                continue;
            CompiledSchema* r = Get(m_info[it->second].doc, LJSONValue(it->second.doc, it->second.node));
            if (r && !r->compiled)
                Compile(*r);
            if (r && r->recursiveAnchor)
                return r;
        }
    }
    return s->dynamicStatic;
}

// Builds the instance location from m_path; e.g. the steps name "a" and then index 2 give "/a/2".
u16 SchemaWalker::InstancePointer() const {
    u16 p;
    for (const auto& s : m_path) {
        if (s.isIndex)
            AppendPointerIndex(p, s.index);
        else
            AppendPointerName(p, s.name);
    }
    return p;
}

LJSONSchemaMessage SchemaWalker::NewMessage(const CompiledSchema* s, u16v keyword, u16 text,
                                            LJSONSchemaLevel level) const {
    LJSONSchemaMessage m = SchemaMessage(s, keyword, std::move(text), level);
    m.instancePointer = InstancePointer();
    return m;
}

// Keeps only the first fatal message and drops later ones while m_aborted stays set; the tests of
// m_aborted then unwind the walk.
void SchemaWalker::Fatal(LJSONSchemaMessage m) {
    if (m_aborted)
        return;
    m.level = LJSONSchemaLevel::Fatal;
    m_aborted = true;
    m_fatal = std::move(m);
}

void SchemaWalker::RegexFailure(const CompiledSchema* s, u16v keyword, u16v pattern) {
    auto m = NewMessage(s, keyword, SchemaMessageText(SchemaText::RegexLimit));
    m.arguments.push_back(ArgString(u"regex", pattern));
    Fatal(std::move(m));
}

// Turns the budget's refusal into a fatal message placed at the current schema and instance.
void SchemaWalker::BoundMet(const CompiledSchema* s) {
    LJSONSchemaMessage why = m_budget->Refusal();
    why.schemaURI = s->doc->uri.empty() ? u"#" : s->doc->uri + u"#";
    why.schemaPointer = s->pointer;
    why.hasInstance = true;
    why.instancePointer = InstancePointer();
    Fatal(std::move(why));
}

// Each search first spends one step plus one per kSearchUnitsPerStep units of subject, and a
// refused spend ends the walk. The engine can also exhaust m_budget->patterns, which ends the walk
// with the budget's message. Any other result is a regex failure.
bool SchemaWalker::PatternMatches(const CompiledSchema* s, u16v keyword, const LJSONRegex& re,
                                  u16v patternText, u16v subject) {
    if (m_aborted)
        return false;
    if (!m_budget->Spend(1 + subject.size() / kSearchUnitsPerStep)) {
        BoundMet(s);
        return false;
    }
    switch (re.Search(subject, &m_budget->patterns)) {
    case LJSONRegex::MatchResult::Match:
        return true;
    case LJSONRegex::MatchResult::NoMatch:
        return false;
    case LJSONRegex::MatchResult::BudgetExhausted:
        Fatal(m_budget->PatternsSpent());
        return false;
    default:
        RegexFailure(s, keyword, patternText);
        return false;
    }
}

namespace {
// Fewer patternProperties are searched one by one.
constexpr std::size_t kPatternSetFrom = 4;
} // namespace

// Fills found with the indices of the patternProperties that match name. From kPatternSetFrom
// patterns on, one LJSONRegexSet is built per schema and kept only if it holds at least one
// pattern. Patterns the set does not answer are searched one by one, and their indices are merged
// with the set's.
void SchemaWalker::MatchingPatterns(CompiledSchema* s, u16v name, std::vector<std::size_t>& found) {
    found.clear();
    const std::size_t n = s->patternProperties.size();
    if (!s->patternSetMade) {
        s->patternSetMade = true;
        if (n >= kPatternSetFrom) {
            std::vector<const LJSONRegex*> patterns;
            for (auto& [re, sub] : s->patternProperties)
                patterns.push_back(re);
            s->patternSet = std::make_unique<LJSONRegexSet>(patterns);
            if (!s->patternSet->HoldsAny())
                s->patternSet.reset();
        }
    }
    bool together = false;
    if (s->patternSet) {
        if (!m_budget->Spend(1 + name.size() / kSearchUnitsPerStep)) {
            BoundMet(s);
            return;
        }
        together = s->patternSet->Matching(name, found);
    }
    const std::size_t fromSet = found.size();
    for (std::size_t p = 0; p < n; ++p) {
        // The set's patterns are skipped only when Matching reports success; otherwise each
        // pattern is searched here.
        if (together && s->patternSet->Holds(p))
            continue;
        if (PatternMatches(s, u"patternProperties", *s->patternProperties[p].first, s->patternTexts[p], name))
            found.push_back(p);
        // After an abort found is emptied, so the caller applies no sub-schema.
        if (m_aborted) {
            found.clear();
            return;
        }
    }
    if (fromSet && found.size() > fromSet)
        std::inplace_merge(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(fromSet), found.end());
}

// Resolves the reference, or ends the walk with a message naming the resolved URI. If the target
// failed its syntax check, the message points at the target's location; otherwise it points at
// this schema's keyword and gives the reason when there is one.
CompiledSchema* SchemaWalker::Reference(CompiledSchema* s, u16v keyword, const u16& text) {
    u16 why;
    bool invalidTarget = false;
    CompiledSchema* target = ResolveRef(s, text, why, invalidTarget);
    if (target && !invalidTarget)
        return target;
    const u16 full = LJSONSchemaURI::Resolve(*s->base, text);
    LJSONSchemaMessage m;
    if (invalidTarget) {
        // Said where the schema that cannot be used stands.
        m = NewMessage(nullptr, u"$ref", SchemaMessageText(SchemaText::InvalidSchema));
        m.schemaURI = target->doc->uri + u"#";
        m.schemaPointer = target->pointer;
    } else {
        m = NewMessage(s, keyword,
                       why.empty() ? SchemaMessageText(SchemaText::UnresolvableReference)
                                   : SchemaMessageText(SchemaText::UnresolvableReferenceBecause, {why}));
    }
    m.arguments.push_back(ArgString(u"ref", full));
    if (!why.empty() && !invalidTarget)
        m.arguments.push_back(ArgString(u"reason", why));
    Fatal(std::move(m));
    return nullptr;
}

// Applies one schema to one instance value and returns whether it passed. In order, it compiles on
// first use, handles boolean schemas and schema faults, runs a loop guard, enters the budget, and
// then takes the draft's path. activeDoc and activeNode are restored afterwards, so the same
// schema can be applied to other values inside this evaluation.
bool SchemaWalker::Eval(CompiledSchema* s, const LJSONValue& inst, LJSONSchemaReport& report,
                        Annotations* ann) {
    if (m_aborted)
        return false;
    if (!s->compiled)
        Compile(*s);
    if (s->isBool) {
        if (s->boolValue)
            return true;
        report.Add(Message(s, u"", SchemaMessageText(SchemaText::FalseSchema)));
        return false;
    }
    if (!s->fault.empty() && s->faultUnsupported) {
        // A valid pattern that this engine cannot match: the instance is not checked.
        Fatal(Message(s, u"pattern", s->fault));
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
    // The schema is already being applied to this same instance further up the walk; through
    // references this would recurse without end.
    if (s->activeDoc == inst.Document() && s->activeNode == inst.Index()) {
        Fatal(Message(s, u"$ref", SchemaMessageText(SchemaText::ReferenceLoop)));
        return false;
    }
    if (!m_budget->Enter()) {
        BoundMet(s);
        return false;
    }
    // Pushes a scope entry only when the base differs from the innermost one, so nested schemas of
    // one resource share one entry.
    const bool enters = m_scope.empty() || m_scope.back() != s->base;
    if (enters)
        m_scope.push_back(s->base);
    const LJSONDocument* outerDoc = s->activeDoc;
    const std::uint32_t outerNode = s->activeNode;
    s->activeDoc = inst.Document();
    s->activeNode = inst.Index();
    bool ok;
    if (s->draft <= 4) {
        // Drafts 3 and 4 write into the report they are given (and look at it): passed when no
        // error came.
        const std::uint64_t errors = report.Errors();
        EvalDraft4(s, inst, report);
        ok = report.Errors() == errors;
    } else {
        ok = EvalKeywords(s, inst, report, ann);
    }
    s->activeDoc = outerDoc;
    s->activeNode = outerNode;
    m_budget->Leave();
    if (enters)
        m_scope.pop_back();
    // A fatal stop anywhere inside counts as failure even if the keywords passed.
    return ok && !m_aborted;
}

// In drafts 3 and 4, a schema with "$ref" applies only its target. The target is resolved on first
// use and cached in s->ref, and an unresolvable one ends the walk through Reference.
void SchemaWalker::EvalDraft4(CompiledSchema* s, const LJSONValue& inst, LJSONSchemaReport& report) {
    // A reference stands for its target, alone.
    if (s->hasRef) {
        if (!s->ref && !(s->ref = Reference(s, u"$ref", s->refText)))
            return;
        Eval(s->ref, inst, report, nullptr);
        return;
    }
    RunKeywordChecks(*this, *s, inst, report);
    // Like the library they stand in for, drafts 3 and 4 go no deeper once the report has an
    // error.
    if (!m_aborted && report.IsSuccess())
        ApplyToChildren(s, inst, report);
}

// Applies the array and object sub-schemas of drafts 3 and 4, pushing each item's or member's
// place onto m_path for messages. A single items schema applies to every item; a list applies by
// position and then to additionalItems when its mode is 2. A member may match a property and
// several patterns, and each of them is applied. additionalProperties takes only members that
// matched none of them.
void SchemaWalker::ApplyToChildren(CompiledSchema* s, const LJSONValue& inst, LJSONSchemaReport& report) {
    if (inst.IsArray()) {
        if (!s->hasItems && s->additionalItemsMode != 2)
            return;
        for (std::uint32_t i = 0; i < inst.Size() && !m_aborted; ++i) {
            CompiledSchema* c = nullptr;
            if (s->hasItems && !s->itemsIsArray)
                c = s->items;
            else if (s->itemsIsArray && i < s->itemsArray.size())
                c = s->itemsArray[i];
            else if (s->additionalItemsMode == 2)
                c = s->additionalItems;
            if (!c)
                continue;
            // {true, i, {}} marks an index step and {false, 0, name} a name step, as
            // InstancePointer reads them.
            m_path.push_back({true, i, {}});
            EvalChild(c, inst.Item(i), report);
            m_path.pop_back();
        }
    } else if (inst.IsObject()) {
        if (s->properties.empty() && s->patternProperties.empty() && s->additionalPropertiesMode != 2)
            return;
        std::vector<std::size_t> found;
        for (std::uint32_t i = 0; i < inst.Size() && !m_aborted; ++i) {
            u16v name = inst.MemberName(i);
            LJSONValue v = inst.MemberValue(i);
            bool matched = false;
            m_path.push_back({false, 0, name});
            if (!s->properties.empty()) {
                auto it = s->properties.find(name);
                if (it != s->properties.end()) {
                    matched = true;
                    EvalChild(it->second, v, report);
                }
            }
            if (!s->patternProperties.empty() && !m_aborted) {
                MatchingPatterns(s, name, found);
                for (std::size_t p : found) {
                    if (m_aborted)
                        break;
                    matched = true;
                    EvalChild(s->patternProperties[p].second, v, report);
                }
            }
            if (!matched && s->additionalPropertiesMode == 2 && !m_aborted)
                EvalChild(s->additionalProperties, v, report);
            m_path.pop_back();
        }
    }
}

// m_depth counts nested child evaluations. At m_maxDepth the walk becomes fatal with the limit in
// the message instead of going deeper.
bool SchemaWalker::EvalChild(CompiledSchema* s, const LJSONValue& child, LJSONSchemaReport& report) {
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

namespace {

// The keywords each draft defines; others are said to be ignored.
bool KnownKeyword(u16v k, int draft) {
    // A linear search of the draft's keyword list.
    const std::vector<std::u16string>& words = LJSONSchemaDrafts::Keywords(draft);
    return std::find(words.begin(), words.end(), k) != words.end();
}

} // namespace

// Keywords the draft does not know: a warning for each schema that has them, as drafts 3 and 4 say.
void SchemaWalker::ReportUnknownKeywords(SchemaDocument* doc, LJSONSchemaReport& report) {
    std::vector<std::pair<u16, std::vector<u16>>> found;
    for (auto& [key, info] : m_info) {
        // Drafts 3 and 4 say this in their syntax check.
        if (info.doc != doc || info.draft <= 4)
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
    // Sorting by pointer and then by names gives the messages in pointer order, whatever order
    // m_info yields.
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

// Only the draft is wanted; the vocabulary result is discarded.
int SchemaWalker::CustomMetaSchemaDraft(SchemaDocument* doc) {
    unsigned vocab = 0;
    return DraftOfDocument(doc, vocab);
}

// Runs check once per node into a local report and caches both the outcome and its messages. A run
// ended by m_aborted is not cached. The cached messages go into report only the first time the
// node enters m_reportedNow, while the outcome is returned every time.
bool SchemaWalker::Checked(SchemaNodeKey key, LJSONSchemaReport& report,
                           const std::function<bool(LJSONSchemaReport&)>& check) {
    auto it = m_checks.find(key);
    if (it == m_checks.end()) {
        LJSONSchemaReport local;
        const bool ok = check(local);
        // A bound met on the way says nothing of the schema: asked again next time.
        if (m_aborted) {
            for (LJSONSchemaMessage& m : local.Messages())
                report.Add(std::move(m));
            return ok;
        }
        it = m_checks.emplace(key, CheckRecord{ok, std::move(local.Messages())}).first;
    }
    if (m_reportedNow.insert(key).second)
        for (const LJSONSchemaMessage& m : it->second.messages)
            report.Add(m);
    return it->second.ok;
}

// With forget, the caches of SchemaSyntax, Checked and CheckMetaSchema are emptied first. Drafts 3
// and 4 are checked by SchemaSyntax; later drafts by validation against a meta-schema.
bool SchemaWalker::CheckSchema(SchemaDocument* doc, LJSONSchemaReport& report, bool forget) {
    if (forget) {
        m_docs.Syntax().Forget();
        m_checks.clear();
        m_checked.clear();
    }
    return Checked({doc->doc, doc->doc->Root().Index()}, report, [&](LJSONSchemaReport& into) {
        return doc->draft <= 4 ? m_docs.Syntax().Check(doc, doc->doc->Root(), u"", into)
                               : CheckMetaSchema(doc, into);
    });
}

// Validates the document against its meta-schema and caches the outcome per document. The entry is
// set to true before the work, so a document reached again during its own check counts as valid
// instead of recursing. The entry is erased when a bound ends the check, so a later call tries
// again.
bool SchemaWalker::CheckMetaSchema(SchemaDocument* doc, LJSONSchemaReport& report) {
    auto it = m_checked.find(doc);
    if (it != m_checked.end())
        return it->second;
    m_checked[doc] = true;
    IndexDocument(doc);
    // An abort left over from before would stop the meta-schema evaluation at once.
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
        // Only an absolute URI other than the document's own is loaded; otherwise the draft's
        // meta-schema is used.
        if (uri != doc->uri && LJSONSchemaURI::HasScheme(uri))
            meta = DocumentFor(uri, why);
    }
    if (!meta)
        meta = DocumentFor(u16(LJSONSchemaURI::StripFragment(LJSONSchemaDrafts::SchemaURI(draft))), why);
    bool ok = true;
    if (meta) {
        CompiledSchema* metaRoot = Get(meta, meta->doc->Root());
        LJSONSchemaReport metaReport = SubReport();
        // The check may come in the middle of a walk (a referenced document): its state is kept.
        auto savedPath = std::move(m_path);
        auto savedScope = std::move(m_scope);
        const std::uint32_t savedDepth = m_depth;
        m_path.clear();
        m_scope.clear();
        m_depth = 1;
        ok = Eval(metaRoot, doc->doc->Root(), metaReport, nullptr);
        m_path = std::move(savedPath);
        m_scope = std::move(savedScope);
        m_depth = savedDepth;
        if (m_aborted && IsBoundText(m_fatal.message)) {
            // A bound of the check met on the way says nothing of the schema: the check ends.
            m_checked.erase(doc);
            return false;
        }
        if (m_aborted) {
            metaReport.Add(std::move(m_fatal));
            m_aborted = false;
            ok = false;
        }
        // The meta-schema's instance was the schema, so each instance pointer becomes the schema
        // pointer; e.g. "/properties/a/type" names the place in the user's schema.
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

// Resets the per-run state, indexes the document, registers it under its URI, then evaluates the
// root schema. m_report is set only for this run, which lets ResolveRef check other documents. A
// fatal message is added last, after all other messages.
void SchemaWalker::Validate(SchemaDocument* doc, const LJSONValue& instance, LJSONSchemaReport& report) {
    m_aborted = false;
    m_fatal = LJSONSchemaMessage();
    m_path.clear();
    m_scope.clear();
    m_depth = 1;
    IndexDocument(doc);
    m_root = doc;
    m_report = &report;
    // A schema without a location may follow another one given before.
    m_resources[doc->uri] = SchemaNodeKey{doc->doc, doc->doc->Root().Index()};
    CompiledSchema* root = Get(doc, doc->doc->Root());
    Eval(root, instance, report, nullptr);
    m_report = nullptr;
    if (m_aborted)
        report.Add(std::move(m_fatal));
}

} // namespace qv::jsonschema
