/*
 * Lists what a schema file offers for a new document. Load scans the file's root for its target
 * namespace, compiles the grammar through a validator set to SAX mode, and keeps the grammar's
 * namespaces. RootElementsWithNamespaces then reads the global element declarations from the
 * validator's compiled model. That model is the state the two share, so Load must come first, and
 * each Load replaces what the one before it left.
 */
#include "engine/xmlschema/LSchemaRootElements.h"

#include <algorithm>

#include <sys/stat.h>

#include <xercesc/framework/psvi/XSElementDeclaration.hpp>
#include <xercesc/framework/psvi/XSModel.hpp>
#include <xercesc/framework/psvi/XSNamedMap.hpp>

#include "engine/xml/LXMLInfo.h"
#include "engine/xml/ScanXMLInfo.h"
#include "platform/Utf.h"

using namespace xercesc;

namespace {

constexpr std::u16string_view kSchemaNamespace = u"http://www.w3.org/2001/XMLSchema";

bool PathExists(std::u16string_view path) {
    struct stat st {};
    // An empty path is rejected before it reaches stat.
    return !path.empty() && stat(qv::PathToNative(path).c_str(), &st) == 0;
}

std::u16string_view Str(const XMLCh* s) {
    return s ? std::u16string_view(s) : std::u16string_view();
}

void AddRoots(XSNamedMap<XSObject>* declarations, std::vector<LSchemaRootElement>& roots) {
    if (!declarations)
        return;
    for (XMLSize_t i = 0; i < declarations->getLength(); ++i) {
        const auto* element = static_cast<const XSElementDeclaration*>(declarations->item(i));
        // Abstract declarations and nameless ones are skipped, since an abstract element cannot
        // appear in a document.
        if (element && !element->getAbstract() && !Str(element->getName()).empty())
            roots.push_back(
                {std::u16string(Str(element->getName())), std::u16string(Str(element->getNamespace()))});
    }
}

} // namespace

LSchemaRootElements::LSchemaRootElements(LDocumentLoader* loader) {
    m_validator.SetSAXMode(true);
    m_initialized = m_validator.Init(nullptr, loader, true);
}

bool LSchemaRootElements::Load(std::u16string_view path, LXercesValidateResults* messages) {
    if (!PathExists(path))
        return false;
    // The reset comes only after the file is known to exist, so a missing file leaves the previous
    // load intact. From here on every return is true, even when the scan or the grammar fails.
    m_hasGrammar = false;
    m_targetNamespace.clear();
    m_namespaces.clear();
    m_validator.ClearGrammarCache();
    LXMLInfo info;
    // A file that cannot be scanned is still loaded: it has no target namespace and no grammar.
    if (!ScanXMLInfo(nullptr, path, info, nullptr, true))
        return true;
    m_targetNamespace = info.m_targetNamespace;
    if (!m_initialized)
        return true;
    LValidateItem item;
    item.m_path = std::u16string(path);
    LXercesValidateResults ownMessages;
    // Messages go to a local collector when the caller gives none.
    m_hasGrammar = m_validator.LoadGrammar(item, messages ? messages : &ownMessages, true) != nullptr;
    XSModel* model = m_hasGrammar ? m_validator.GetXSModel() : nullptr;
    if (!model) {
        m_hasGrammar = false;
        return true;
    }
    if (const StringList* namespaces = model->getNamespaces()) {
        for (XMLSize_t i = 0; i < namespaces->size(); ++i) {
            const std::u16string_view ns = Str(namespaces->elementAt(i));
            // The schema-for-schemas namespace and the validator's placeholder namespace are left
            // out.
            if (!ns.empty() && ns != kSchemaNamespace && ns != LXercesValidator::kPlaceholderNamespace)
                m_namespaces.emplace_back(ns);
        }
    }
    return true;
}

std::vector<std::u16string> LSchemaRootElements::RootElements(std::u16string_view ns) {
    std::vector<std::u16string> names;
    for (LSchemaRootElement& root : RootElementsWithNamespaces(ns))
        names.push_back(std::move(root.name));
    return names;
}

std::vector<LSchemaRootElement> LSchemaRootElements::RootElementsWithNamespaces(std::u16string_view ns) {
    std::vector<LSchemaRootElement> roots;
    XSModel* model = m_hasGrammar ? m_validator.GetXSModel() : nullptr;
    if (!model)
        return roots;
    if (ns.empty()) {
        AddRoots(model->getComponents(XSConstants::ELEMENT_DECLARATION), roots);
    } else {
        const std::u16string text(ns);
        AddRoots(model->getComponentsByNamespace(XSConstants::ELEMENT_DECLARATION, text.c_str()), roots);
    }
    std::sort(roots.begin(), roots.end(), [](const LSchemaRootElement& a, const LSchemaRootElement& b) {
        // Name first, then namespace: {b,""}, {a,"y"}, {a,"x"} sorts to a/x, a/y, b.
        return a.name != b.name ? a.name < b.name : a.ns < b.ns;
    });
    return roots;
}
