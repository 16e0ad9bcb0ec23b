// The schema documents of a validator: the root document and the documents that references load
// (built-in meta-schemas, else through the loader), each with the draft its "$schema" names;
// the patterns they compile; and the syntax check of drafts 3 and 4.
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

    // A compiled pattern shared by every schema that uses it; null when it does not compile, with
    // the reason in why. Unicode mode reads the pattern as with ECMAScript's "u" flag.
    // unsupported: set when the pattern is valid but one the engine cannot take.
    LJSONRegex* Regex(std::u16string_view pattern, bool unicode = false, std::u16string* why = nullptr,
                      bool* unsupported = nullptr);

    SchemaSyntax& Syntax() { return m_syntax; }
    // The document at an absolute URI without fragment: loaded before, built in, or through the
    // loader; null with the reason.
    SchemaDocument* Load(const std::u16string& uri, std::u16string& error) {
        return LoadDocument(uri, error);
    }

private:
    SchemaDocument* AddDocument(const LJSONDocument* doc, std::unique_ptr<LJSONDocument> owned,
                                std::u16string_view uri);
    SchemaDocument* LoadDocument(const std::u16string& uri, std::u16string& error);

    Loader m_loader;
    int m_defaultDraft = 4;
    std::vector<std::unique_ptr<SchemaDocument>> m_docs;
    std::unordered_map<std::u16string, SchemaDocument*> m_docsByURI;
    std::unordered_map<const LJSONDocument*, SchemaDocument*> m_docsByPtr;
    // Keyed by the mode ('u' or '-') and the pattern.
    std::unordered_map<std::u16string, std::unique_ptr<LJSONRegex>> m_regexes;
    std::unordered_map<std::u16string, std::pair<std::u16string, bool>> m_failedRegexes; // why, unsupported
    SchemaSyntax m_syntax;
};

// The message of a schema's keyword at the current place (instance pointer left to the caller).
LJSONSchemaMessage SchemaMessage(const CompiledSchema* s, std::u16string_view keyword, std::u16string text,
                                 LJSONSchemaLevel level = LJSONSchemaLevel::Error);

} // namespace qv::jsonschema
