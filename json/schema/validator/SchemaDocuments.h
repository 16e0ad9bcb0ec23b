// The schema documents of a validator and the compiled schemas in them: the root document, the
// documents that references load (built-in meta-schemas, else through the loader), the ids
// they declare, and the resolution of "$ref" to the schema it names.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "json/schema/LJSONSchemaMessage.h"
#include "json/schema/validator/CompiledSchema.h"
#include "json/schema/validator/SchemaSyntax.h"

namespace qv::jsonschema {

class SchemaDocuments {
public:
    using Loader =
        std::function<bool(const std::u16string& uri, std::u16string& text, std::u16string& error)>;

    void SetLoader(Loader loader) { m_loader = std::move(loader); }
    void SetDefaultDraft(int draft) { m_defaultDraft = draft; }

    // The document of a schema value given by the caller, added on first use.
    SchemaDocument* RootDocument(const LJSONValue& schema, std::u16string_view uri);

    // The compiled schema of a node, made on first use (not yet compiled).
    CompiledSchema* GetSchema(SchemaDocument* doc, LJSONValue node, std::u16string pointer,
                              std::u16string base);
    // A sub-schema of parent under keyword, keyword/name or keyword/index.
    CompiledSchema* Child(CompiledSchema* parent, LJSONValue node, std::u16string_view keyword);
    CompiledSchema* Child(CompiledSchema* parent, LJSONValue node, std::u16string_view keyword,
                          std::u16string_view name);
    CompiledSchema* Child(CompiledSchema* parent, LJSONValue node, std::u16string_view keyword,
                          std::uint32_t index);
    // A compiled pattern shared by every schema that uses it; null when it does not compile, with
    // the reason in why. Unicode mode reads the pattern as with ECMAScript's "u" flag.
    LJSONRegex* Regex(std::u16string_view pattern, bool unicode = false, std::u16string* why = nullptr);

    SchemaSyntax& Syntax() { return m_syntax; }
    // The document at an absolute URI without fragment: loaded before, built in, or through the
    // loader; null with the reason.
    SchemaDocument* Load(const std::u16string& uri, std::u16string& error) {
        return LoadDocument(uri, error);
    }

    // The schema that s stands for when that is already known (s itself without a reference, or
    // the target of one resolved reference); else null.
    static CompiledSchema* Resolved(CompiledSchema* s) {
        if (!s->compiled)
            return nullptr;
        if (!s->hasRef)
            return s;
        CompiledSchema* t = s->refTarget;
        return s->refResolved && t && t != s && t->compiled && !t->hasRef ? t : nullptr;
    }
    // Follows the references of s (compiling each schema on the way) to a schema without one.
    // Null when a reference loops, cannot be resolved or leads to an invalid schema: failure then
    // holds the message, without its instance pointer. Syntax errors of a schema reached for the
    // first time go to the report.
    CompiledSchema* Resolve(CompiledSchema* s, LJSONSchemaReport& report, LJSONSchemaMessage& failure);

private:
    SchemaDocument* AddDocument(const LJSONDocument* doc, std::unique_ptr<LJSONDocument> owned,
                                std::u16string_view uri);
    void IndexIds(SchemaDocument* info);
    SchemaDocument* LoadDocument(const std::u16string& uri, std::u16string& error);
    CompiledSchema* ResolveOne(CompiledSchema* s, LJSONSchemaReport& report, LJSONSchemaMessage& failure);
    CompiledSchema* AdoptTarget(SchemaDocument* doc, LJSONValue target, std::u16string pointer,
                                const std::u16string& full, LJSONSchemaReport& report,
                                LJSONSchemaMessage& failure);

    Loader m_loader;
    int m_defaultDraft = 4;
    std::vector<std::unique_ptr<SchemaDocument>> m_docs;
    std::unordered_map<std::u16string, SchemaDocument*> m_docsByURI;
    std::unordered_map<const LJSONDocument*, SchemaDocument*> m_docsByPtr;
    // Absolute ids (with or without fragment) to their schema.
    std::unordered_map<std::u16string, std::pair<SchemaDocument*, std::uint32_t>> m_ids;
    std::unordered_map<SchemaNodeKey, std::unique_ptr<CompiledSchema>, SchemaNodeKeyHash> m_schemas;
    // Keyed by the mode ('u' or '-') and the pattern.
    std::unordered_map<std::u16string, std::unique_ptr<LJSONRegex>> m_regexes;
    std::unordered_map<std::u16string, std::u16string> m_failedRegexes;
    SchemaSyntax m_syntax;
};

// The message of a schema's keyword at the current place (instance pointer left to the caller).
LJSONSchemaMessage SchemaMessage(const CompiledSchema* s, std::u16string_view keyword, std::u16string text,
                                 LJSONSchemaLevel level = LJSONSchemaLevel::Error);

} // namespace qv::jsonschema
