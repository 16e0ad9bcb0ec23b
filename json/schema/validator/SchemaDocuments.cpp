/*
 * Keeps the schema documents a validator reads and the regexes their patterns compile to.
 * AddDocument registers each document once, indexed both by URI and by LJSONDocument pointer, with
 * the draft taken from its root "$schema" or else the default, and with a flag set when it nests
 * too deeply. RootDocument finds a caller's document by pointer. LoadDocument looks a URI up among
 * the known documents, then in the built-in text, then through the loader, and parses and owns
 * what it gets. Regex caches both compiled and failed patterns, keyed by mode and text.
 */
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
    // FromSchemaURI gives 0 for a URI it does not know, which is read as draft 4.
    int draft = LJSONSchemaDrafts::FromSchemaURI(s);
    return draft == 0 ? 4 : draft;
}

} // namespace

LJSONSchemaMessage SchemaMessage(const CompiledSchema* s, u16v keyword, u16 text, LJSONSchemaLevel level) {
    LJSONSchemaMessage m;
    m.level = level;
    m.domain = u"validation";
    m.message = std::move(text);
    m.hasInstance = true;
    if (s) {
        // A document with no URI gives "#" alone; otherwise the URI followed by "#". When s is
        // null, both schema fields stay empty.
        m.schemaURI = s->doc->uri.empty() ? u"#" : s->doc->uri + u"#";
        m.schemaPointer = s->pointer;
    }
    m.keyword = u16(keyword);
    return m;
}

SchemaDocument* SchemaDocuments::RootDocument(const LJSONValue& schema, u16v uri) {
    // The lookup is by document pointer, so the same parsed document passed again reuses its
    // entry, and uri matters only the first time.
    auto it = m_docsByPtr.find(schema.Document());
    if (it != m_docsByPtr.end())
        return it->second;
    return AddDocument(schema.Document(), nullptr, uri);
}

namespace {

// The nesting of a document's values (1 for a scalar), counted without recursion; it stops
// counting past the limit.
std::uint32_t Nesting(const LJSONValue& root, std::uint32_t limit) {
    // Nesting uses an explicit stack. Scalar children raise the depth without being pushed.
    // Example: {"a":[1]} gives 1 for the object, 2 for the array and 3 for the number, so 3.
    std::uint32_t deepest = 0;
    std::vector<std::pair<LJSONValue, std::uint32_t>> stack{{root, 1}};
    while (!stack.empty()) {
        auto [v, level] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, level);
        // Returns as soon as the depth exceeds the limit, so a deep document is not walked in
        // full.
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
    // owned is null for a document the caller supplied, and holds the parsed document for one that
    // was loaded.
    info->owned = std::move(owned);
    info->uri = u16(uri);
    info->draft = m_defaultDraft;
    LJSONValue root = doc->Root();
    if (root.IsObject()) {
        LJSONValue s = root.Find(u"$schema");
        if (s.IsString())
            info->draft = DraftFromSchemaURI(s.StringValue());
    }
    // A document that is too deep is still registered; LoadDocument refuses it each time it is
    // asked for.
    info->tooDeep = Nesting(root, kMaxSchemaNesting) > kMaxSchemaNesting;
    SchemaDocument* raw = info.get();
    m_docs.push_back(std::move(info));
    // A later document added under the same URI replaces the earlier one in this index.
    m_docsByURI[raw->uri] = raw;
    m_docsByPtr[doc] = raw;
    return raw;
}

LJSONRegex* SchemaDocuments::Regex(u16v pattern, bool unicode, u16* why, bool* unsupported) {
    // The key is 'u' or '-' followed by the pattern, so the same pattern in the two modes is
    // cached separately.
    u16 key(1, unicode ? u'u' : u'-');
    key.append(pattern);
    auto it = m_regexes.find(key);
    if (it != m_regexes.end())
        return it->second.get();
    // A pattern that failed before returns its recorded reason and unsupported flag without
    // compiling again.
    if (auto failed = m_failedRegexes.find(key); failed != m_failedRegexes.end()) {
        if (why)
            *why = failed->second.first;
        if (unsupported)
            *unsupported = failed->second.second;
        return nullptr;
    }
    auto re = std::make_unique<LJSONRegex>();
    u16 error;
    bool cannot = false;
    if (!re->Compile(pattern, error, unicode, &cannot)) {
        if (why)
            *why = error;
        if (unsupported)
            *unsupported = cannot;
        m_failedRegexes.emplace(std::move(key), std::make_pair(std::move(error), cannot));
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
    // Known URIs come first, then built-in meta-schema text; empty text means the URI is not built
    // in, and only then is the loader asked.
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
    // A parse failure is not cached, so the next load tries again.
    if (!doc) {
        error = parseError;
        return nullptr;
    }
    const LJSONDocument* raw = doc.get();
    return refuseTooDeep(AddDocument(raw, std::move(doc), uri));
}

} // namespace qv::jsonschema
