// What "Create XML from Schema" offers for a schema file: its target namespace, the namespaces
// of its compiled grammar and, per namespace, the global element declarations that can stand
// as the root of a new document.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/validation/LXercesValidateResults.h"
#include "engine/validation/LXercesValidator.h"

class LDocumentLoader;

// A global element that can stand as a document's root, with its own namespace (empty: none).
struct LSchemaRootElement {
    std::u16string name;
    std::u16string ns;
    bool operator==(const LSchemaRootElement&) const = default;
};

class LSchemaRootElements {
public:
    explicit LSchemaRootElements(LDocumentLoader* loader = nullptr);

    // Loads the schema: its target namespace from a scan of the root, then its grammar (messages
    // go to messages when given). False, with nothing changed, for an empty path or one that does
    // not exist; otherwise what was there before is replaced, and true.
    bool Load(std::u16string_view path, LXercesValidateResults* messages = nullptr);

    bool HasGrammar() const { return m_hasGrammar; }
    // Empty when the schema declares none (or before a load).
    const std::u16string& GetTargetNamespace() const { return m_targetNamespace; }
    // The grammar's namespaces in its own order: every non-empty one of the schema and the
    // schemas it brings in (not the schema-for-schemas one).
    const std::vector<std::u16string>& GetNamespaces() const { return m_namespaces; }
    // The names of the non-abstract global elements of a namespace (empty: of every namespace),
    // sorted.
    std::vector<std::u16string> RootElements(std::u16string_view ns);
    // The same elements with the namespace each belongs to, sorted by name, then namespace.
    std::vector<LSchemaRootElement> RootElementsWithNamespaces(std::u16string_view ns);

private:
    LXercesValidator m_validator;
    bool m_initialized = false;
    bool m_hasGrammar = false;
    std::u16string m_targetNamespace;
    std::vector<std::u16string> m_namespaces;
};
