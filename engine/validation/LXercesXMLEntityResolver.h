// Serves entities and schemas: documents open in the editor first, then the XML catalog by
// namespace (schema grammars and imports only), then whatever the parser finds by itself.
#pragma once

#include <map>
#include <string>

#include <xercesc/util/XMLEntityResolver.hpp>

class LDocumentLoader;
class LXMLCatalog;

class LXercesXMLEntityResolver : public xercesc::XMLEntityResolver {
public:
    void SetLoader(LDocumentLoader* loader) { m_loader = loader; }
    void SetCatalog(const LXMLCatalog* catalog) { m_catalog = catalog; }

    // A location token the validator handed to the parser in place of a real path (a path with
    // blanks cannot stand in a schema-location list); cleared after each validation.
    void AddPathAlias(const std::u16string& token, const std::u16string& path) { m_aliases[token] = path; }
    void ClearPathAliases() { m_aliases.clear(); }

    // A new input source that the parser adopts, or null to let the parser resolve.
    xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* resource) override;

private:
    LDocumentLoader* m_loader = nullptr;
    const LXMLCatalog* m_catalog = nullptr;
    std::map<std::u16string, std::u16string> m_aliases;
};
