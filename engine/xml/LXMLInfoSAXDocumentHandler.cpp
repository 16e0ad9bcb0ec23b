/*
 * Collects facts about a document while a SAX parse runs, writing them into the LXMLInfo the
 * handler was built with. startElement keeps a stack of open elements with per-name child counts,
 * from which GetElementXPath builds each declaration's location path. It also keeps a map from
 * namespace URI to its bound prefixes, each tagged with the depth of the declaring element, and
 * endElement unwinds both. Only the first element's attributes go through ScanRootAttributes. All
 * processing instructions are kept, and every external entity is answered with an empty one.
 */
#include "engine/xml/LXMLInfoSAXDocumentHandler.h"
#include "platform/AsciiText.h"

#include <algorithm>
#include <array>

#include <xercesc/sax2/Attributes.hpp>

#include "engine/xml/LStringInputSource.h"
#include "engine/xml/LXMLInfo.h"

XERCES_CPP_NAMESPACE_USE

namespace {

// Each root namespace declaration is compared with these ignoring ASCII case; any of the three
// marks the document as schema-instance.
constexpr std::array<std::u16string_view, 3> kSchemaInstanceNamespaces = {
    u"http://www.w3.org/1999/XMLSchema-instance",
    u"http://www.w3.org/2000/10/XMLSchema-instance",
    u"http://www.w3.org/2001/XMLSchema-instance",
};
constexpr std::u16string_view kXMLSchemaNamespace = u"http://www.w3.org/2001/XMLSchema";
constexpr std::u16string_view kRelaxNGNamespace = u"http://relaxng.org/ns/structure/1.0";
constexpr std::u16string_view kXSLTNamespace = u"http://www.w3.org/1999/XSL/Transform";

std::u16string Text(const XMLCh* text) {
    return text ? std::u16string(text) : std::u16string();
}

// The part after the first colon, or the whole name.
std::u16string_view LocalPart(std::u16string_view name) {
    // For xsi:schemaLocation this gives schemaLocation; a name with two colons keeps everything
    // after the first.
    const std::size_t colon = name.find(u':');
    return colon == std::u16string_view::npos ? name : name.substr(colon + 1);
}

bool IsNamespaceDeclaration(std::u16string_view name) {
    return name == u"xmlns" || name.starts_with(u"xmlns:");
}

} // namespace

LXMLInfoSAXDocumentHandler::LXMLInfoSAXDocumentHandler(LXMLInfo& info, std::u16string schematronPITarget)
    : m_info(info), m_schematronPITarget(std::move(schematronPITarget)) {}

// Location attributes are first gathered by local name and filtered only after the loop, because
// the schema-instance declaration that decides which of them count may come after them in the same
// tag.
void LXMLInfoSAXDocumentHandler::ScanRootAttributes(const Attributes& attrs) {
    std::vector<std::pair<std::u16string, std::u16string>> locations, noNamespaceLocations;
    const XMLSize_t count = attrs.getLength();
    for (XMLSize_t i = 0; i < count; ++i) {
        const std::u16string name = Text(attrs.getQName(i));
        const std::u16string value = Text(attrs.getValue(i));
        // When several declarations name a schema-instance namespace, the index, prefix and URI of
        // the last one stay.
        if (name.size() >= 5 && name.starts_with(u"xmlns")) {
            bool isSchemaInstance = false;
            for (std::u16string_view ns : kSchemaInstanceNamespaces) {
                if (qv::EqualsAsciiNoCase(value, ns))
                    isSchemaInstance = true;
            }
            if (isSchemaInstance) {
                m_info.m_usesSchemaInstanceNamespace = true;
                m_info.m_schemaInstanceAttributeIndex = static_cast<std::int32_t>(i);
                // xmlns:xsi gives the prefix xsi, while a bare xmlns gives an empty prefix, which
                // later lets location attributes with any prefix through.
                m_info.m_schemaInstancePrefix =
                    name.size() > 6 && name[5] == u':' ? name.substr(6) : std::u16string();
                m_info.m_schemaInstanceNamespace = value;
            } else if (qv::EqualsAsciiNoCase(value, kXMLSchemaNamespace)) {
                m_info.m_declaresXMLSchema = true;
            } else if (qv::EqualsAsciiNoCase(value, kRelaxNGNamespace)) {
                m_info.m_declaresRelaxNG = true;
            } else if (qv::EqualsAsciiNoCase(value, kXSLTNamespace)) {
                m_info.m_declaresXSLT = true;
            }
        }
        // Any attribute whose local part is schemaLocation, in any case, is a candidate, including
        // one with a prefix other than the schema-instance prefix.
        const std::u16string_view local = LocalPart(name);
        if (qv::EqualsAsciiNoCase(local, u"schemaLocation"))
            locations.emplace_back(name, value);
        else if (qv::EqualsAsciiNoCase(local, u"noNamespaceSchemaLocation"))
            noNamespaceLocations.emplace_back(name, value);
        if (name == u"targetNamespace")
            m_info.m_targetNamespace = value;
    }
    // Without a schema-instance declaration no location is recorded, and HasSchemaReference then
    // rests on the DOCTYPE alone.
    if (!m_info.m_usesSchemaInstanceNamespace)
        return;
    // With a prefixed declaration only that prefix's attributes count; with a default one all.
    const std::u16string prefix =
        m_info.m_schemaInstancePrefix.empty() ? std::u16string() : m_info.m_schemaInstancePrefix + u":";
    for (const auto& [n, v] : locations) {
        // With prefix xsi:, xsi:schemaLocation is kept and foo:schemaLocation dropped; the prefix
        // test ignores ASCII case.
        if (prefix.empty() || qv::StartsWithAsciiNoCase(n, prefix)) {
            m_info.m_schemaLocationNames.push_back(n);
            m_info.m_schemaLocationValues.push_back(v);
        }
    }
    for (const auto& [n, v] : noNamespaceLocations) {
        if (prefix.empty() || qv::StartsWithAsciiNoCase(n, prefix)) {
            m_info.m_noNamespaceSchemaLocationNames.push_back(n);
            m_info.m_noNamespaceSchemaLocationValues.push_back(v);
        }
    }
}

void LXMLInfoSAXDocumentHandler::startElement(const XMLCh* const uri, const XMLCh* const localname,
                                              const XMLCh* const qname, const Attributes& attrs) {
    Element element;
    // The qualified name is used, so paths show prefixes as written; the local name is the
    // fallback when no qualified name is given.
    element.name = qname && *qname ? Text(qname) : Text(localname);
    if (!m_stack.empty()) {
        // The first item child gets index 0 and leaves the count at 1; the second gets 1 and
        // raises the count to 2.
        auto& counts = m_stack.back().childCounts;
        auto it = std::find_if(counts.begin(), counts.end(),
                               [&](const auto& c) { return c.first == element.name; });
        if (it == counts.end())
            counts.emplace_back(element.name, 1);
        else
            element.index = it->second++;
    }
    m_stack.push_back(std::move(element));
    // The depth is raised before the declarations below are bound, so each binding carries the
    // depth of its declaring element. The root is at depth 1.
    ++m_depth;

    // The flag is cleared only after the scan, so IsRootDone turns true once the root's attributes
    // have been handled.
    if (m_rootPending) {
        ScanRootAttributes(attrs);
        m_rootPending = false;
    }

    const XMLSize_t count = attrs.getLength();
    for (XMLSize_t i = 0; i < count; ++i) {
        const XMLCh* rawName = attrs.getQName(i);
        if (!rawName || !IsNamespaceDeclaration(rawName))
            continue;
        const std::u16string_view name = rawName;
        const std::u16string value = Text(attrs.getValue(i));
        // xmlns:a gives the prefix a, and the default declaration xmlns gives an empty prefix.
        const std::u16string prefix(name.size() > 6 ? name.substr(6) : std::u16string_view());
        m_info.m_namespacePrefixes.push_back(prefix);
        m_info.m_namespaceURIs.push_back(value);
        m_info.m_declaringElements.push_back(GetElementXPath());
        // A later binding of the same URI goes to the back, so FindNamespacePrefix returns the
        // innermost one in scope.
        m_bindings[value].emplace_back(prefix, m_depth);
        std::int32_t kind = 2;
        // Only the first signature namespace declared in the document sets the kind.
        if (!m_info.m_usesSignatureNamespace && GetSignatureNamespaceKind(value, kind)) {
            m_info.m_usesSignatureNamespace = true;
            m_info.m_signatureKind = kind;
        }
    }

    // This is checked on each element until found, since the namespace may be bound below the
    // root; the prefix recorded is the one in scope at that element.
    if (!m_info.m_usesISOSchematron && !m_bindings.empty()) {
        static const std::u16string isoSchematron(kISOSchematronNamespace);
        std::u16string prefix;
        if (FindNamespacePrefix(isoSchematron, prefix)) {
            m_info.m_usesISOSchematron = true;
            m_info.m_isoSchematronPrefix = prefix;
        }
    }
    // An element with local name include, in any namespace, records whether ISO Schematron was
    // already found; while that stays false, later include elements test again.
    if (!m_info.m_hasSchematronInclude && LocalPart(m_stack.back().name) == u"include")
        m_info.m_hasSchematronInclude = m_info.m_usesISOSchematron;
}

void LXMLInfoSAXDocumentHandler::endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) {
    if (!m_stack.empty())
        m_stack.pop_back();
    if (m_bindings.empty()) {
        --m_depth;
        return;
    }
    for (auto it = m_bindings.begin(); it != m_bindings.end();) {
        auto& list = it->second;
        // Bindings at this depth or deeper belong to the element being closed and go out of scope
        // with it.
        while (!list.empty() && list.back().second >= m_depth)
            list.pop_back();
        // A URI with no bindings left is erased, so an empty map means no declaration is in scope.
        it = list.empty() ? m_bindings.erase(it) : std::next(it);
    }
    --m_depth;
}

void LXMLInfoSAXDocumentHandler::processingInstruction(const XMLCh* const target, const XMLCh* const data) {
    const std::u16string targetText = Text(target);
    const std::u16string dataText = Text(data);
    if (!m_schematronPITarget.empty() && m_schematronPITarget == targetText) {
        m_info.m_hasSchematronPI = true;
        std::u16string_view trimmed = dataText;
        // Every double quote at either end is stripped, so the data "rules.sch" is stored as
        // rules.sch; quotes inside stay.
        while (!trimmed.empty() && trimmed.back() == u'"')
            trimmed.remove_suffix(1);
        while (!trimmed.empty() && trimmed.front() == u'"')
            trimmed.remove_prefix(1);
        m_info.m_schematronPIData = trimmed;
    }
    m_info.m_processingInstructions.emplace_back(targetText, dataText);
}

InputSource* LXMLInfoSAXDocumentHandler::NewEmptyEntity(const XMLCh* const publicId,
                                                        const XMLCh* const systemId) {
    // The declaration alone makes a well-formed empty entity. The ids are copied so that messages
    // about the entity still name it.
    auto* source = new LStringInputSource(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    source->setPublicId(publicId);
    source->setSystemId(systemId);
    return source;
}

std::u16string LXMLInfoSAXDocumentHandler::GetElementXPath() const {
    std::u16string path;
    for (std::size_t i = 0; i < m_stack.size(); ++i) {
        if (i > 0)
            path += u'/';
        path += m_stack[i].name;
        // The root is written bare, and each level below gets its 1-based position among
        // same-named siblings.
        if (i > 0) {
            path += u'[';
            const std::string n = std::to_string(m_stack[i].index + 1);
            path.append(n.begin(), n.end());
            path += u']';
        }
    }
    return path;
}

bool LXMLInfoSAXDocumentHandler::FindNamespacePrefix(const std::u16string& namespaceURI,
                                                     std::u16string& prefix) const {
    const auto it = m_bindings.find(namespaceURI);
    if (it == m_bindings.end() || it->second.empty())
        return false;
    // An empty prefix here means the URI is bound as the default namespace.
    prefix = it->second.back().first;
    return true;
}
