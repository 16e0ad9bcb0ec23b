// The SAX handler of the XML information scan: records namespaces, schema references, PIs and
// Schematron and signature markers into an LXMLInfo, and tells when the root tag was handled.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <xercesc/sax2/DefaultHandler.hpp>

class LXMLInfo;

class LXMLInfoSAXDocumentHandler : public XERCES_CPP_NAMESPACE::DefaultHandler {
public:
    // info is not owned; schematronPITarget may be empty.
    LXMLInfoSAXDocumentHandler(LXMLInfo& info, std::u16string schematronPITarget);

    void startElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname,
                      const XERCES_CPP_NAMESPACE::Attributes& attrs) override;
    void endElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname) override;
    void processingInstruction(const XMLCh* const target, const XMLCh* const data) override;
    // Answers every external entity with an empty one, so nothing is fetched.
    XERCES_CPP_NAMESPACE::InputSource* resolveEntity(const XMLCh* const publicId,
                                                     const XMLCh* const systemId) override {
        return NewEmptyEntity(publicId, systemId);
    }
    // An external entity holding only an XML declaration, owned by the parser that asked.
    static XERCES_CPP_NAMESPACE::InputSource* NewEmptyEntity(const XMLCh* const publicId,
                                                             const XMLCh* const systemId);

    bool IsRootDone() const { return !m_rootPending; }
    // The open elements from the root down, e.g. root/item[1]/name[2].
    std::u16string GetElementXPath() const;
    // The prefix of the most recent binding of the URI still in scope.
    bool FindNamespacePrefix(const std::u16string& namespaceURI, std::u16string& prefix) const;

private:
    struct Element {
        std::u16string name;
        std::int32_t index = 0; // among earlier siblings of the same name
        // Child names with their counts; few distinct names per element, so a plain list.
        std::vector<std::pair<std::u16string, std::int32_t>> childCounts;
    };
    void ScanRootAttributes(const XERCES_CPP_NAMESPACE::Attributes& attrs);

    LXMLInfo& m_info;
    std::u16string m_schematronPITarget;
    bool m_rootPending = true;
    std::int32_t m_depth = 0;
    std::vector<Element> m_stack;
    std::map<std::u16string, std::vector<std::pair<std::u16string, std::int32_t>>> m_bindings;
};
