// The XML catalog: schemas by target namespace, in a user list (the user catalog file, which the
// desktop program adds to) and a standard list (read only, relative locations resolved against
// the "Schemas" folder beside its file).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include "engine/catalog/LXMLCatalog_uri.h"

class LXMLCatalog {
public:
    using EntryList = std::vector<std::unique_ptr<LXMLCatalog_entry>>;

    LXMLCatalog() = default;
    LXMLCatalog(const LXMLCatalog&) = delete;
    LXMLCatalog& operator=(const LXMLCatalog&) = delete;
    virtual ~LXMLCatalog() = default;

    void SetUserCatalogPath(std::u16string_view path) { m_userCatalogPath = path; }
    std::u16string GetUserCatalogPath() const { return m_userCatalogPath; }
    void SetStandardCatalogPath(std::u16string_view path) { m_standardCatalogPath = path; }
    std::u16string GetStandardCatalogPath() const { return m_standardCatalogPath; }

    // Loads each file whose path is set; true when both (attempted) loads succeed. A list whose
    // file is missing or malformed keeps what it held.
    bool Load();
    bool HasUserEntries() const { return !m_userEntries.empty(); }

    // The first namespace entry whose name equals ns exactly; null for a null ns.
    const LXMLCatalog_uri* FindEntry(const EntryList& list, const char16_t* ns) const;
    // Appends an entry for a new namespace (true); an existing one's location is replaced only
    // with replace (true), otherwise nothing changes (false).
    bool AddUserEntry(std::u16string_view ns, std::u16string_view location, bool replace);
    // Writes the user list to the user catalog file (through a temp file renamed into place).
    bool SaveUserCatalog(std::u16string& errorText);

    // The "Schemas" folder beside the standard catalog file; empty when its path has no folder.
    std::u16string GetStandardSchemaFolder() const;
    // The schema location for a namespace: the user list first, then the standard list (a
    // relative standard location made absolute against the standard schema folder). False
    // when neither has the namespace.
    bool FindSchemaLocation(const char16_t* ns, std::u16string& location) const;
    // Where an address (a URI without fragment) is kept locally: a "uri" entry named by the whole
    // address, else the "rewriteURI" entry with the longest matching start (user entries before
    // the standard ones); relative locations from the catalog's folder. False when none maps it.
    bool MapURI(std::u16string_view address, std::u16string& location) const;

    const EntryList& GetUserEntries() const { return m_userEntries; }

protected:
    bool LoadCatalogFile(const std::u16string& path, EntryList& list);
    bool ReadCatalogDocument(const xercesc::DOMDocument* document, EntryList& list);
    bool ReadEntries(EntryList& list, const xercesc::DOMElement* catalog);
    void ClearEntries(EntryList& list) { list.clear(); }
    bool BuildUserCatalogDocument(xercesc::DOMDocument* document);
    bool WriteEntries(const EntryList& list, xercesc::DOMDocument* document, xercesc::DOMElement* parent);

private:
    EntryList m_userEntries;
    std::u16string m_userCatalogPath;
    EntryList m_standardEntries;
    std::u16string m_standardCatalogPath;
};
