// What a non-validating scan learns about an XML document: declaration, namespaces, schema
// references, DOCTYPE, processing instructions, and what kind of schema or stylesheet it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

constexpr std::u16string_view kISOSchematronNamespace = u"http://purl.oclc.org/dsdl/schematron";
constexpr std::u16string_view kSchematron15Namespace = u"http://www.ascc.net/xml/schematron";

class LXMLInfo {
public:
    using TextList = std::vector<std::u16string>;
    using PIList = std::vector<std::pair<std::u16string, std::u16string>>; // (target, data)

    LXMLInfo() = default;
    LXMLInfo(const LXMLInfo&) = default;
    LXMLInfo& operator=(const LXMLInfo&) = default;
    virtual ~LXMLInfo() = default;

    void Reset() { *this = LXMLInfo(); }
    // A DOCTYPE, or a root schema-instance declaration with a location attribute.
    bool HasSchemaReference() const;
    bool IsRelaxNGSchema() const { return m_declaresRelaxNG; }
    // A declared namespace URI equals the ISO Schematron or the Schematron 1.5 namespace
    // exactly.
    bool UsesISOSchematronNamespace() const;
    bool UsesSchematron15Namespace() const;
    bool IsSchematronSchema() const { return UsesISOSchematronNamespace() || UsesSchematron15Namespace(); }

    std::u16string m_version;
    std::u16string m_encoding;
    std::u16string m_standalone;
    bool m_hasXMLDeclaration = false;

    // Every namespace declaration in document order: prefix (empty for a default namespace),
    // URI and the location path of the declaring element.
    TextList m_namespacePrefixes;
    TextList m_namespaceURIs;
    TextList m_declaringElements;

    PIList m_processingInstructions;

    bool m_usesSchemaInstanceNamespace = false;
    std::int32_t m_schemaInstanceAttributeIndex = -1;
    std::u16string m_schemaInstancePrefix;
    std::u16string m_schemaInstanceNamespace;
    bool m_declaresXMLSchema = false;
    TextList m_schemaLocationNames;
    TextList m_schemaLocationValues;
    TextList m_noNamespaceSchemaLocationNames;
    TextList m_noNamespaceSchemaLocationValues;
    std::u16string m_targetNamespace;

    bool m_hasDOCTYPE = false;
    std::u16string m_doctypePrefix;
    std::u16string m_doctypeName;
    std::u16string m_publicId;
    std::u16string m_systemId;

    bool m_hasSchematronPI = false;
    std::u16string m_schematronPIData;
    bool m_hasSchematronInclude = false;
    bool m_usesISOSchematron = false;
    std::u16string m_isoSchematronPrefix;

    bool m_usesSignatureNamespace = false;
    std::int32_t m_signatureKind = 2; // 0 xmldsig, 1 xmldsig11, 2 none
    bool m_declaresRelaxNG = false;
    bool m_declaresXSLT = false;
};

// Kind 0 for the XML Signature namespace, 1 for XML Signature 1.1 (compared by prefix).
bool GetSignatureNamespaceKind(std::u16string_view text, std::int32_t& kind);
