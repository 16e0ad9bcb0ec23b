/*
 * Keeps two lists of catalog entries, one loaded from the user catalog file and one from the
 * standard file, and resolves namespaces and addresses against them, searching the user list first
 * and stopping at the first list that matches. A load parses the file into a DOM and, when its
 * root is "catalog", rebuilds the list with one entry per "uri" or "rewriteURI" child. Lookups
 * later tell these kinds apart by GetType (0 and 1). Only the user list changes after loading:
 * AddUserEntry edits it in memory and SaveUserCatalog writes it back.
 */
#include "engine/catalog/LXMLCatalog.h"

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMLSOutput.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "engine/catalog/LXMLCatalog_rewriteURI.h"
#include "engine/util/PathUtils.h"
#include "engine/util/TextFiles.h"
#include "engine/xml/LDOMLSSerializerImpl.h"
#include "engine/xml/LGuardedDOMParser.h"
#include "engine/xml/LXercesPlatform.h"
#include "engine/xml/XercesMessages.h"
#include "platform/Utf.h"

using namespace xercesc;

namespace {

// Null when no DOM implementation with the "LS" feature is registered; loading and saving then
// fail at once.
DOMImplementation* LSImplementation() {
    return DOMImplementationRegistry::getDOMImplementation(u"LS");
}

// "scheme:" with a scheme of two or more letters (one letter would be a drive).
bool HasUrlScheme(std::u16string_view location) {
    const std::size_t colon = location.find(u':');
    if (colon == std::u16string_view::npos || colon < 2)
        return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char16_t c = location[i];
        const bool alpha = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (!alpha && !(i > 0 && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.')))
            return false;
    }
    return true;
}

} // namespace

bool LXMLCatalog::Load() {
    bool ok = true;
    // The call comes before "&& ok" so the standard file still loads after the user file fails; an
    // unset path counts as success.
    if (!m_userCatalogPath.empty())
        ok = LoadCatalogFile(m_userCatalogPath, m_userEntries) && ok;
    if (!m_standardCatalogPath.empty())
        ok = LoadCatalogFile(m_standardCatalogPath, m_standardEntries) && ok;
    return ok;
}

bool LXMLCatalog::LoadCatalogFile(const std::u16string& path, EntryList& list) {
    if (!LSImplementation())
        return false;
    try {
        LGuardedDOMParser parser;
        // The library's base handler throws at the first fatal error: a broken file is a
        // failed load, not a partial list.
        HandlerBase stopAtFatalError;
        parser.setErrorHandler(&stopAtFatalError);
        parser.setValidationScheme(XercesDOMParser::Val_Never);
        parser.setDoNamespaces(false);
        parser.setLoadExternalDTD(false);
        LXercesPlatform::ConfigureForOutsideInput(parser);
        parser.parse(path.c_str());
        const DOMDocument* document = parser.getDocument();
        if (!document)
            return false;
        // The list is only cleared in ReadEntries, after a successful parse, so any failure caught
        // below leaves it untouched.
        return ReadCatalogDocument(document, list);
    } catch (...) {
        return false;
    }
}

bool LXMLCatalog::ReadCatalogDocument(const DOMDocument* document, EntryList& list) {
    const DOMElement* root = document->getDocumentElement();
    // A root other than "catalog", or no root, leaves the list as it was and still counts as
    // loaded.
    if (root && XMLString::equals(root->getNodeName(), u"catalog"))
        ReadEntries(list, root);
    return true;
}

bool LXMLCatalog::ReadEntries(EntryList& list, const DOMElement* catalog) {
    // Clearing makes a reload replace the list; entries keep file order, duplicates included, and
    // FindEntry returns the first of these.
    ClearEntries(list);
    for (const DOMNode* child = catalog->getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() != DOMNode::ELEMENT_NODE)
            continue;
        std::unique_ptr<LXMLCatalog_entry> entry;
        if (XMLString::equals(child->getNodeName(), u"uri"))
            entry = std::make_unique<LXMLCatalog_uri>();
        else if (XMLString::equals(child->getNodeName(), u"rewriteURI"))
            entry = std::make_unique<LXMLCatalog_rewriteURI>();
        // Read fails only on a null element, so every "uri" and "rewriteURI" child is kept even
        // with missing attributes; other elements are skipped.
        if (entry && entry->Read(static_cast<const DOMElement*>(child)))
            list.push_back(std::move(entry));
    }
    return true;
}

const LXMLCatalog_uri* LXMLCatalog::FindEntry(const EntryList& list, const char16_t* ns) const {
    if (!ns)
        return nullptr;
    for (const auto& entry : list)
        if (entry->GetType() == 0) {
            const auto* uri = static_cast<const LXMLCatalog_uri*>(entry.get());
            if (uri->m_name == ns)
                return uri;
        }
    return nullptr;
}

bool LXMLCatalog::AddUserEntry(std::u16string_view ns, std::u16string_view location, bool replace) {
    const std::u16string name(ns);
    if (const LXMLCatalog_uri* found = FindEntry(m_userEntries, name.c_str())) {
        if (!replace)
            return false;
        // The entry is changed in place and keeps its list position; nothing reaches the file
        // before SaveUserCatalog.
        const_cast<LXMLCatalog_uri*>(found)->m_uri = location;
        return true;
    }
    m_userEntries.push_back(std::make_unique<LXMLCatalog_uri>(name, std::u16string(location)));
    return true;
}

std::u16string LXMLCatalog::GetStandardSchemaFolder() const {
    std::u16string folder;
    SplitPath(m_standardCatalogPath, folder);
    if (folder.empty())
        return {};
    return ResolveRelativePath(folder, u"Schemas");
}

bool LXMLCatalog::FindSchemaLocation(const char16_t* ns, std::u16string& location) const {
    if (const LXMLCatalog_uri* user = FindEntry(m_userEntries, ns)) {
        // A user location is returned as stored, even when relative.
        location = user->m_uri;
        return true;
    }
    const LXMLCatalog_uri* standard = FindEntry(m_standardEntries, ns);
    if (!standard)
        return false;
    location = standard->m_uri;
    // Kept as a path, not a file URL: the library reads local paths in the locale's encoding,
    // while it would take the percent-escapes of a URL byte by byte.
    if (!HasUrlScheme(location) && IsRelativePath(location)) {
        const std::u16string folder = GetStandardSchemaFolder();
        if (!folder.empty())
            location = ResolveRelativePath(folder, location);
    }
    return true;
}

bool LXMLCatalog::MapURI(std::u16string_view address, std::u16string& location) const {
    // A match anywhere in the user list beats every standard entry, however long the standard
    // entry's start.
    for (const EntryList* list : {&m_userEntries, &m_standardEntries}) {
        std::size_t longest = 0;
        bool found = false;
        for (const auto& entry : *list) {
            if (entry->GetType() == 0) {
                const auto* uri = static_cast<const LXMLCatalog_uri*>(entry.get());
                // An exact "uri" match ends this list's search and overrides a rewrite found
                // before it; a "uri" entry with an empty location is passed over.
                if (uri->m_name == address && !uri->m_uri.empty()) {
                    location = uri->m_uri;
                    found = true;
                    break;
                }
            } else if (entry->GetType() == 1) {
                const auto* rewrite = static_cast<const LXMLCatalog_rewriteURI*>(entry.get());
                const std::u16string& start = rewrite->m_uriStart;
                if (!start.empty() && start.size() > longest && address.substr(0, start.size()) == start) {
                    longest = start.size();
                    location = rewrite->m_rewritePrefix + std::u16string(address.substr(start.size()));
                    found = true;
                }
            }
        }
        if (!found)
            continue;
        // A relative location stands beside the catalog that names it.
        if (!HasUrlScheme(location) && IsRelativePath(location)) {
            std::u16string folder;
            // Standard results resolve against the Schemas folder, not the standard catalog's own
            // folder.
            if (list == &m_userEntries)
                SplitPath(m_userCatalogPath, folder);
            else
                folder = GetStandardSchemaFolder();
            if (!folder.empty())
                location = ResolveRelativePath(folder, location);
        }
        return true;
    }
    return false;
}

bool LXMLCatalog::BuildUserCatalogDocument(DOMDocument* document) {
    DOMElement* catalog = document->createElement(u"catalog");
    // Entries go under the root in list order before the root joins the document.
    WriteEntries(m_userEntries, document, catalog);
    document->appendChild(catalog);
    return true;
}

bool LXMLCatalog::WriteEntries(const EntryList& list, DOMDocument* document, DOMElement* parent) {
    for (const auto& entry : list)
        if (DOMElement* element = entry->Write(document))
            parent->appendChild(element);
    return true;
}

bool LXMLCatalog::SaveUserCatalog(std::u16string& errorText) {
    DOMImplementation* implementation = LSImplementation();
    // Without a path or an LS implementation, false returns with errorText unchanged.
    if (m_userCatalogPath.empty() || !implementation)
        return false;
    const std::u16string failure =
        FormatXercesMessage(u"Error: Unable to write catalog XML file to %s\n", {m_userCatalogPath});
    DOMDocument* document = nullptr;
    bool ok = false;
    try {
        document = implementation->createDocument();
        BuildUserCatalogDocument(document);
        LDOMLSSerializerImpl serializer(true);
        // Indented output with "\n" line ends, without the library's own extra pretty-print
        // spacing.
        serializer.SetParameterIfAccepted(XMLUni::fgDOMWRTFormatPrettyPrint, true);
        serializer.SetParameterIfAccepted(XMLUni::fgDOMWRTXercesPrettyPrint, false);
        serializer.setNewLine(u"\n");
        MemBufFormatTarget target;
        // The UTF-8 bytes land in the memory buffer, are decoded to UTF-16 below, and go to
        // WriteTextFile to be stored as UTF-8.
        DOMLSOutput* output = implementation->createLSOutput();
        output->setByteStream(&target);
        output->setEncoding(u"UTF-8");
        const bool written = serializer.write(document, output);
        output->release();
        if (written) {
            // Written beside the file and renamed into place: a failed save leaves the old file.
            const std::u16string text = qv::Utf8ToUtf16(
                std::string_view(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen()));
            std::u16string writeError;
            ok = WriteTextFile(text, nullptr, kEncodingUtf8, m_userCatalogPath, writeError, false);
        }
    } catch (...) {
        ok = false;
    }
    if (document)
        document->release();
    // A thrown exception, a failed serialization and a failed file write all report the same
    // message.
    if (!ok)
        errorText = failure;
    return ok;
}
