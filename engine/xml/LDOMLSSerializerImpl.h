// The serializer every XML file of the system goes through: the library's DOM serializer with the
// XML declaration written in the system's own form (<?xml version="1.0" encoding="UTF-8"?>,
// standalone only when asked for).
#pragma once

#include <string>

#include <xercesc/dom/impl/DOMLSSerializerImpl.hpp>

class LDOMLSSerializerImpl : public xercesc::DOMLSSerializerImpl {
public:
    explicit LDOMLSSerializerImpl(
        bool omitStandalone = false,
        xercesc::MemoryManager* manager = xercesc::XMLPlatformUtils::fgMemoryManager);

    // True when the whole node was written and no error was reported. Characters that the
    // document's XML version does not allow are an error.
    bool write(const xercesc::DOMNode* node, xercesc::DOMLSOutput* const destination) override;
    // Writes a node as it appears at that depth inside its document (a level-2 element starts
    // with its new line and four blanks when pretty-printing), so that a long document can be
    // put together from pieces written once.
    bool WriteAtLevel(const xercesc::DOMNode* node, int level, xercesc::DOMLSOutput* destination);

    void WriteNode(const xercesc::DOMNode* node, int level);

    // Whether the document node writes a declaration at all.
    void SetOmitXMLDeclaration(bool omit);

    // Sets a parameter only when the serializer accepts it.
    void SetParameterIfAccepted(const XMLCh* name, bool value);

    // The document type declaration written in place of the document's, from "<!DOCTYPE" to its
    // '>' as the source text has it: the parser rebuilds the internal subset with the character
    // references of entity values expanded, which may not even be well-formed written back.
    // Empty: the document's own.
    void SetDocumentTypeText(std::u16string text) { m_documentTypeText = std::move(text); }

private:
    bool m_omitStandalone;
    std::u16string m_documentTypeText;
};
