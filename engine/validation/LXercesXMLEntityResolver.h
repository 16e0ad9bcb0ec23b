// Serves entities and schemas: documents open in the editor first, then the XML catalog by
// namespace (schema grammars and imports only), then whatever the parser finds by itself.
// A local schema document nested deeper than the nesting limit ends the check before the
// library reads it (its own schema parser knows no limit).
#pragma once

#include <functional>
#include <map>
#include <string>

#include <xercesc/util/XMLEntityResolver.hpp>

#include "engine/validation/SchemaDocumentCheck.h"

class LDocumentLoader;
class LXMLCatalog;
class SAXQuorvinErrorHandler;

class LXercesXMLEntityResolver : public xercesc::XMLEntityResolver {
public:
    void SetLoader(LDocumentLoader* loader) { m_loader = loader; }
    void SetCatalog(const LXMLCatalog* catalog) { m_catalog = catalog; }
    // The running check's handler, which records a refused schema document and ends the check;
    // null: schema documents are not checked.
    void SetErrorHandler(SAXQuorvinErrorHandler* handler) {
        m_handler = handler;
        m_derivations = {};
    }
    // The complex type derivations of the running check's schema documents so far.
    LComplexDerivations& Derivations() { return m_derivations; }
    // Leaves full schema checking out of the running parse, for a schema document with a large
    // content model (SchemaDocumentCheck.h); null: such a document is refused.
    void SetFullCheckingSwitch(std::function<void()> leaveOut) {
        m_leaveOutFullChecking = std::move(leaveOut);
    }
    // Called once the parser has built (and checked) the grammar of a schema that a document
    // names (its schema-location hints, an external schema), before the document goes on; null:
    // nothing is told.
    void SetGrammarLoadedHandler(std::function<void()> loaded) { m_grammarLoaded = std::move(loaded); }

    // A location token the validator handed to the parser in place of a real path (a path with
    // blanks cannot stand in a schema-location list); cleared after each validation.
    void AddPathAlias(const std::u16string& token, const std::u16string& path) { m_aliases[token] = path; }
    void ClearPathAliases() { m_aliases.clear(); }

    // A new input source that the parser adopts, or null to let the parser resolve.
    xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* resource) override;

private:
    xercesc::InputSource* Resolve(xercesc::XMLResourceIdentifier& resource);
    // Resolve, and a local schema document looked at before the library reads it.
    xercesc::InputSource* ResolveAndCheck(xercesc::XMLResourceIdentifier& resource);

    LDocumentLoader* m_loader = nullptr;
    SAXQuorvinErrorHandler* m_handler = nullptr;
    LComplexDerivations m_derivations;
    std::function<void()> m_leaveOutFullChecking;
    std::function<void()> m_grammarLoaded;
    const LXMLCatalog* m_catalog = nullptr;
    std::map<std::u16string, std::u16string> m_aliases;
};
