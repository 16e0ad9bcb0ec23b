#include "json/schema/validator/SchemaDocuments.h"

#include <algorithm>
#include <unordered_set>

#include "json/schema/LJSONSchemaDrafts.h"
#include "json/schema/LJSONSchemaMetaSchemas.h"
#include "json/schema/LJSONSchemaURI.h"
#include "json/schema/LJSONValueBuilder.h"
#include "json/schema/validator/CheckBudget.h"
#include "json/schema/validator/DraftKeywords.h"
#include "json/schema/validator/SchemaCompiler.h"
#include "json/schema/validator/SchemaMessages.h"
#include "json/schema/validator/SchemaValues.h"

namespace qv::jsonschema {

namespace {

// Any other "$schema" stays draft 4, as before the newer drafts were known.
int DraftFromSchemaURI(u16v s) {
    int draft = LJSONSchemaDrafts::FromSchemaURI(s);
    return draft == 0 ? 4 : draft;
}

// One segment of a pointer with "~1" and "~0" decoded.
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

// Walks a decoded pointer from a value: each segment after a "/" is handed to step(value, name)
// until the pointer ends or step gives an invalid value.
template <typename Step> LJSONValue WalkPointer(LJSONValue v, u16v pointer, Step step) {
    std::size_t pos = 1;
    while (pos <= pointer.size() && v.IsValid()) {
        std::size_t slash = pointer.find(u'/', pos);
        u16 name = UnescapeSegment(pointer.substr(pos, slash == u16v::npos ? u16v::npos : slash - pos));
        v = step(v, name);
        if (slash == u16v::npos)
            break;
        pos = slash + 1;
    }
    return v;
}

// The item of an array that a segment names: decimal digits without a leading zero.
LJSONValue ArrayStep(const LJSONValue& v, const u16& name) {
    bool digits = !name.empty() && name.size() < 10 && (name == u"0" || name[0] != u'0');
    std::uint32_t index = 0;
    for (char16_t c : name) {
        digits = digits && c >= u'0' && c <= u'9';
        index = index * 10 + static_cast<std::uint32_t>(c - u'0');
    }
    return digits && index < v.Size() ? v.Item(index) : LJSONValue();
}

// The "id" of a schema object that sets its resolution scope. Beside "$ref" every other member
// is ignored, the id included.
LJSONValue ScopeId(const LJSONValue& node) {
    if (!node.IsObject() || node.Find(u"$ref").IsString())
        return LJSONValue();
    LJSONValue id = node.Find(u"id");
    return id.IsString() ? id : LJSONValue();
}

// Where a keyword holds schemas: only there is an "id" an identifier (not inside enum, default
// or the value of a keyword the draft does not know).
enum class SubSchemas { One, Map, List, OneOrList };

struct SubSchemaRule {
    const char16_t* keyword;
    unsigned drafts;
    SubSchemas shape;
};

constexpr SubSchemaRule kSubSchemaRules[] = {
    {u"properties", kBothDrafts, SubSchemas::Map},
    {u"patternProperties", kBothDrafts, SubSchemas::Map},
    {u"definitions", kDraft4, SubSchemas::Map},
    {u"dependencies", kBothDrafts, SubSchemas::Map},
    {u"items", kBothDrafts, SubSchemas::OneOrList},
    {u"extends", kDraft3, SubSchemas::OneOrList},
    {u"additionalItems", kBothDrafts, SubSchemas::One},
    {u"additionalProperties", kBothDrafts, SubSchemas::One},
    {u"not", kDraft4, SubSchemas::One},
    {u"allOf", kDraft4, SubSchemas::List},
    {u"anyOf", kDraft4, SubSchemas::List},
    {u"oneOf", kDraft4, SubSchemas::List},
    {u"type", kDraft3, SubSchemas::List},
    {u"disallow", kDraft3, SubSchemas::List},
};

// Calls take(schema) for each schema object held by the keyword's value.
template <typename Take> void EachSubSchema(u16v keyword, const LJSONValue& v, int draft, Take take) {
    static const DraftKeywordIndex<SubSchemaRule> index(kSubSchemaRules);
    const SubSchemaRule* rule = index.Find(keyword, draft);
    if (!rule)
        return;
    // Values that are no object are no schemas (a dependency's names, a draft-3 type name).
    const bool list = rule->shape == SubSchemas::List || rule->shape == SubSchemas::OneOrList;
    if ((rule->shape == SubSchemas::One || rule->shape == SubSchemas::OneOrList) && v.IsObject())
        take(v);
    else if (list && v.IsArray())
        for (std::uint32_t i = 0; i < v.Size(); ++i)
            take(v.Item(i));
    else if (rule->shape == SubSchemas::Map && v.IsObject())
        for (std::uint32_t i = 0; i < v.Size(); ++i)
            take(v.MemberValue(i));
}

// Normalized pointer text (decoded from the fragment's %-escapes, kept in ~ form).
u16 PointerFromFragment(u16v fragment) {
    u16 decoded;
    LJSONSchemaURI::PercentDecode(fragment, decoded);
    return decoded;
}

// The pointer of a node reached by id, found by searching the document.
u16 FindPointer(LJSONValue root, LJSONValue target) {
    struct Item {
        LJSONValue v;
        u16 p;
    };
    std::vector<Item> stack{{root, u""}};
    while (!stack.empty()) {
        Item it = std::move(stack.back());
        stack.pop_back();
        if (it.v == target)
            return it.p;
        for (std::uint32_t i = 0; i < it.v.Size(); ++i) {
            u16 p = it.p;
            if (it.v.IsObject()) {
                AppendPointerName(p, it.v.MemberName(i));
                stack.push_back({it.v.MemberValue(i), std::move(p)});
            } else {
                AppendPointerIndex(p, i);
                stack.push_back({it.v.Item(i), std::move(p)});
            }
        }
    }
    return u"";
}

} // namespace

LJSONSchemaMessage SchemaMessage(const CompiledSchema* s, u16v keyword, u16 text, LJSONSchemaLevel level) {
    LJSONSchemaMessage m;
    m.level = level;
    m.domain = u"validation";
    m.message = std::move(text);
    m.hasInstance = true;
    if (s) {
        m.schemaURI = s->doc->uri.empty() ? u"#" : s->doc->uri + u"#";
        m.schemaPointer = s->pointer;
    }
    m.keyword = u16(keyword);
    return m;
}

SchemaDocument* SchemaDocuments::RootDocument(const LJSONValue& schema, u16v uri) {
    auto it = m_docsByPtr.find(schema.Document());
    if (it != m_docsByPtr.end())
        return it->second;
    return AddDocument(schema.Document(), nullptr, uri);
}

namespace {

// The nesting of a document's values (1 for a scalar), counted without recursion; it stops
// counting past the limit.
std::uint32_t Nesting(const LJSONValue& root, std::uint32_t limit) {
    std::uint32_t deepest = 0;
    std::vector<std::pair<LJSONValue, std::uint32_t>> stack{{root, 1}};
    while (!stack.empty()) {
        auto [v, level] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, level);
        if (deepest > limit)
            return deepest;
        const bool object = v.IsObject();
        for (std::uint32_t i = 0; i < v.Size(); ++i) {
            LJSONValue child = object ? v.MemberValue(i) : v.Item(i);
            if (child.IsObject() || child.IsArray())
                stack.push_back({child, level + 1});
            else
                deepest = std::max(deepest, level + 1);
        }
    }
    return deepest;
}

} // namespace

SchemaDocument* SchemaDocuments::AddDocument(const LJSONDocument* doc, std::unique_ptr<LJSONDocument> owned,
                                             u16v uri) {
    auto info = std::make_unique<SchemaDocument>();
    info->doc = doc;
    info->owned = std::move(owned);
    info->uri = u16(uri);
    info->draft = m_defaultDraft;
    LJSONValue root = doc->Root();
    if (root.IsObject()) {
        LJSONValue s = root.Find(u"$schema");
        if (s.IsString())
            info->draft = DraftFromSchemaURI(s.StringValue());
    }
    info->tooDeep = Nesting(root, kMaxSchemaNesting) > kMaxSchemaNesting;
    SchemaDocument* raw = info.get();
    m_docs.push_back(std::move(info));
    m_docsByURI[raw->uri] = raw;
    m_docsByPtr[doc] = raw;
    // The newer drafts' identifiers are indexed by their own walk; a document too deep is never
    // read further.
    if (!LJSONSchemaDrafts::IsModern(raw->draft) && !raw->tooDeep)
        IndexIds(raw);
    return raw;
}

// Schemas with an "id" become reachable by their absolute URI.
void SchemaDocuments::IndexIds(SchemaDocument* info) {
    struct Item {
        LJSONValue v;
        u16 base;
    };
    std::vector<Item> stack{{info->doc->Root(), info->uri}};
    while (!stack.empty()) {
        Item it = std::move(stack.back());
        stack.pop_back();
        if (!it.v.IsObject())
            continue;
        u16 base = it.base;
        LJSONValue id = ScopeId(it.v);
        if (id.IsValid()) {
            base = LJSONSchemaURI::Resolve(base, id.StringValue());
            m_ids.emplace(base, std::make_pair(info, it.v.Index()));
            m_ids.emplace(u16(LJSONSchemaURI::StripFragment(base)), std::make_pair(info, it.v.Index()));
        }
        for (std::uint32_t i = 0; i < it.v.Size(); ++i)
            EachSubSchema(it.v.MemberName(i), it.v.MemberValue(i), info->draft, [&](const LJSONValue& child) {
                stack.push_back({child, base});
            });
    }
}

CompiledSchema* SchemaDocuments::GetSchema(SchemaDocument* doc, LJSONValue node, u16 pointer, u16 base) {
    SchemaNodeKey key{doc->doc, node.Index()};
    auto it = m_schemas.find(key);
    if (it != m_schemas.end())
        return it->second.get();
    auto s = std::make_unique<CompiledSchema>();
    s->doc = doc;
    s->node = node;
    s->pointer = std::move(pointer);
    s->base = std::move(base);
    s->draft = doc->draft;
    if (LJSONValue id = ScopeId(node); id.IsValid())
        s->base = LJSONSchemaURI::Resolve(s->base, id.StringValue());
    CompiledSchema* raw = s.get();
    m_schemas.emplace(key, std::move(s));
    return raw;
}

CompiledSchema* SchemaDocuments::Child(CompiledSchema* parent, LJSONValue node, u16v keyword) {
    u16 p = parent->pointer;
    AppendPointerName(p, keyword);
    return GetSchema(parent->doc, node, std::move(p), parent->base);
}

CompiledSchema* SchemaDocuments::Child(CompiledSchema* parent, LJSONValue node, u16v keyword, u16v name) {
    u16 p = parent->pointer;
    AppendPointerName(p, keyword);
    AppendPointerName(p, name);
    return GetSchema(parent->doc, node, std::move(p), parent->base);
}

CompiledSchema* SchemaDocuments::Child(CompiledSchema* parent, LJSONValue node, u16v keyword,
                                       std::uint32_t index) {
    u16 p = parent->pointer;
    AppendPointerName(p, keyword);
    AppendPointerIndex(p, index);
    return GetSchema(parent->doc, node, std::move(p), parent->base);
}

LJSONRegex* SchemaDocuments::Regex(u16v pattern, bool unicode, u16* why) {
    u16 key(1, unicode ? u'u' : u'-');
    key.append(pattern);
    auto it = m_regexes.find(key);
    if (it != m_regexes.end())
        return it->second.get();
    if (auto failed = m_failedRegexes.find(key); failed != m_failedRegexes.end()) {
        if (why)
            *why = failed->second;
        return nullptr;
    }
    auto re = std::make_unique<LJSONRegex>();
    u16 error;
    if (!re->Compile(pattern, error, unicode)) {
        if (why)
            *why = error;
        m_failedRegexes.emplace(std::move(key), std::move(error));
        return nullptr;
    }
    LJSONRegex* raw = re.get();
    m_regexes.emplace(std::move(key), std::move(re));
    return raw;
}

SchemaDocument* SchemaDocuments::LoadDocument(const u16& uri, u16& error) {
    auto refuseTooDeep = [&error](SchemaDocument* doc) -> SchemaDocument* {
        if (!doc->tooDeep)
            return doc;
        error = SchemaMessageText(SchemaText::SchemaTooDeep, {Decimal(kMaxSchemaNesting)});
        return nullptr;
    };
    auto it = m_docsByURI.find(uri);
    if (it != m_docsByURI.end())
        return refuseTooDeep(it->second);
    u16 text(BuiltInSchemaText(uri));
    if (text.empty()) {
        if (!m_loader) {
            error = u"no loader for URI";
            return nullptr;
        }
        if (!m_loader(uri, text, error))
            return nullptr;
    }
    u16 parseError;
    auto doc = ParseJSONValueDocument(text, parseError);
    if (!doc) {
        error = parseError;
        return nullptr;
    }
    const LJSONDocument* raw = doc.get();
    return refuseTooDeep(AddDocument(raw, std::move(doc), uri));
}

CompiledSchema* SchemaDocuments::Resolve(CompiledSchema* s, LJSONSchemaReport& report,
                                         LJSONSchemaMessage& failure) {
    if (CompiledSchema* known = Resolved(s))
        return known;
    std::vector<CompiledSchema*> chain;
    std::unordered_set<const CompiledSchema*> seen;
    auto loop = [&]() -> CompiledSchema* {
        failure = SchemaMessage(s, u"$ref", SchemaMessageText(SchemaText::ReferenceLoop));
        std::vector<u16> refs;
        for (CompiledSchema* c : chain)
            refs.push_back(c->refText);
        failure.arguments.push_back(ArgStrings(u"path", refs));
        return nullptr;
    };
    CompiledSchema* cur = s;
    while (true) {
        if (!cur->compiled)
            CompileSchema(*cur, *this);
        if (!cur->hasRef)
            return cur;
        chain.push_back(cur);
        seen.insert(cur);
        // A chain of references counts toward the depth of the check, as nested ones do.
        if (chain.size() > kMaxEvaluationDepth) {
            failure = SchemaMessage(s, u"$ref",
                                    SchemaMessageText(SchemaText::ReferenceDepth, {Decimal(kMaxEvaluationDepth)}));
            failure.arguments.push_back(ArgInt(u"limit", kMaxEvaluationDepth));
            return nullptr;
        }
        if (!cur->refResolved || !cur->refTarget) {
            CompiledSchema* target = ResolveOne(cur, report, failure);
            if (!target)
                return nullptr;
            cur->refResolved = true;
            cur->refTarget = target;
        }
        cur = cur->refTarget;
        if (seen.count(cur))
            return loop();
    }
}

CompiledSchema* SchemaDocuments::ResolveOne(CompiledSchema* s, LJSONSchemaReport& report,
                                            LJSONSchemaMessage& failure) {
    u16 full = LJSONSchemaURI::Resolve(s->base, s->refText);
    u16v fragment;
    u16 docURI(LJSONSchemaURI::StripFragment(full, &fragment));
    auto dangling = [&](const u16& why) -> CompiledSchema* {
        failure =
            SchemaMessage(s, u"$ref",
                          why.empty() ? SchemaMessageText(SchemaText::UnresolvableReference)
                                      : SchemaMessageText(SchemaText::UnresolvableReferenceBecause, {why}));
        failure.arguments.push_back(ArgString(u"ref", full));
        if (!why.empty())
            failure.arguments.push_back(ArgString(u"reason", why));
        return nullptr;
    };
    // An id of a loaded document (full URI first, then the document part).
    auto idIt = m_ids.find(full);
    if (idIt != m_ids.end()) {
        SchemaDocument* doc = idIt->second.first;
        return AdoptTarget(doc, LJSONValue(doc->doc, idIt->second.second), u16(), full, report, failure);
    }
    SchemaDocument* doc = nullptr;
    auto docIt = m_docsByURI.find(docURI);
    if (docIt != m_docsByURI.end()) {
        doc = docIt->second;
    } else {
        auto idDoc = m_ids.find(docURI);
        if (idDoc != m_ids.end() && !fragment.empty() && fragment[0] == u'/') {
            // A pointer relative to a schema that carries this id (segments taken as written).
            SchemaDocument* d = idDoc->second.first;
            u16 ptr = PointerFromFragment(fragment);
            LJSONValue v = LJSONValue(d->doc, idDoc->second.second);
            std::size_t pos = 1;
            while (v.IsValid() && pos <= ptr.size()) {
                std::size_t slash = ptr.find(u'/', pos);
                u16 seg = ptr.substr(pos, slash == u16::npos ? u16::npos : slash - pos);
                v = v.IsObject() ? v.Find(seg) : LJSONValue();
                if (slash == u16::npos)
                    break;
                pos = slash + 1;
            }
            if (!v.IsValid())
                return dangling(u"");
            return AdoptTarget(d, v, u16(), full, report, failure);
        }
        if (!LJSONSchemaURI::HasScheme(docURI))
            return dangling(u"");
        u16 error;
        doc = LoadDocument(docURI, error);
        if (!doc)
            return dangling(error);
    }
    u16 decoded;
    if (!LJSONSchemaURI::PercentDecode(fragment, decoded))
        return dangling(u"");
    LJSONValue target = doc->doc->Root();
    if (!decoded.empty()) {
        if (decoded[0] != u'/')
            return dangling(u"");
        target = WalkPointer(target, decoded, [](const LJSONValue& v, const u16& name) {
            return v.IsObject() ? v.Find(name) : v.IsArray() ? ArrayStep(v, name) : LJSONValue();
        });
        if (!target.IsValid())
            return dangling(u"");
    }
    return AdoptTarget(doc, target, PointerFromFragment(fragment), full, report, failure);
}

CompiledSchema* SchemaDocuments::AdoptTarget(SchemaDocument* doc, LJSONValue target, u16 pointer,
                                             const u16& full, LJSONSchemaReport& report,
                                             LJSONSchemaMessage& failure) {
    auto it = m_schemas.find({doc->doc, target.Index()});
    if (it != m_schemas.end())
        return it->second.get();
    if (pointer.empty() && target.Index() != doc->doc->Root().Index())
        pointer = FindPointer(doc->doc->Root(), target);
    // The resolution scope in which the target stands: the ids along the way, not its own
    // (GetSchema applies that).
    u16 base = doc->uri;
    auto applyId = [&](const LJSONValue& n) {
        if (LJSONValue id = ScopeId(n); id.IsValid())
            base = LJSONSchemaURI::Resolve(base, id.StringValue());
    };
    if (!pointer.empty()) {
        WalkPointer(doc->doc->Root(), PointerFromFragment(pointer),
                    [&](const LJSONValue& v, const u16& name) {
                        applyId(v);
                        if (v.IsObject())
                            return v.Find(name);
                        if (!v.IsArray())
                            return LJSONValue();
                        std::uint32_t index = 0;
                        for (char16_t c : name)
                            index = index * 10 + static_cast<std::uint32_t>(c - u'0');
                        return index < v.Size() ? v.Item(index) : LJSONValue();
                    });
    }
    if (!m_syntax.Check(doc, target, pointer, report)) {
        failure = SchemaMessage(nullptr, u"$ref", SchemaMessageText(SchemaText::InvalidSchema));
        failure.schemaURI = doc->uri + u"#";
        failure.schemaPointer = pointer;
        failure.arguments.push_back(ArgString(u"ref", full));
        return nullptr;
    }
    return GetSchema(doc, target, std::move(pointer), std::move(base));
}

} // namespace qv::jsonschema
