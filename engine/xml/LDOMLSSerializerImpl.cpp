/*
 * Serializes DOM nodes with the library's serializer state but its own driver. WriteAtLevel sets
 * the inherited encoding, new line, version and error fields and creates the formatter that the
 * library's node printers write to. It then calls WriteNode, which writes a document node's
 * declaration and children itself and hands every other node to the library's processNode. The
 * formatter lasts for one call and is deleted before WriteAtLevel returns, so the inherited fields
 * must be set before WriteNode runs.
 */
#include "engine/xml/LDOMLSSerializerImpl.h"

#include <memory>

#include <xercesc/dom/DOMLSException.hpp>
#include <xercesc/util/Janitor.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/TranscodingException.hpp>
#include <xercesc/util/XMLUni.hpp>

using namespace xercesc;

LDOMLSSerializerImpl::LDOMLSSerializerImpl(bool omitStandalone, MemoryManager* manager)
    : DOMLSSerializerImpl(manager), m_omitStandalone(omitStandalone) {}

void LDOMLSSerializerImpl::SetOmitXMLDeclaration(bool omit) {
    setParameter(XMLUni::fgDOMXMLDeclaration, !omit);
}

void LDOMLSSerializerImpl::SetParameterIfAccepted(const XMLCh* name, bool value) {
    if (canSetParameter(name, value))
        setParameter(name, value);
}

bool LDOMLSSerializerImpl::write(const DOMNode* node, DOMLSOutput* const destination) {
    return WriteAtLevel(node, 0, destination);
}

bool LDOMLSSerializerImpl::WriteAtLevel(const DOMNode* node, int level, DOMLSOutput* destination) {
    if (!node || !destination)
        return false;
    // Only to a stream: files are written by AtomicFile, never in place by the library.
    XMLFormatTarget* target = destination->getByteStream();
    if (!target)
        return false;

    const DOMDocument* document = node->getNodeType() == DOMNode::DOCUMENT_NODE
                                      ? static_cast<const DOMDocument*>(node)
                                      : node->getOwnerDocument();
    // The encoding is chosen in this order: the destination's, the document's input encoding, its
    // declared encoding, and otherwise UTF-8. An empty string counts as absent.
    fEncodingUsed = XMLUni::fgUTF8EncodingString;
    const XMLCh* encoding = destination->getEncoding();
    if (encoding && *encoding)
        fEncodingUsed = encoding;
    else if (document && document->getInputEncoding() && *document->getInputEncoding())
        fEncodingUsed = document->getInputEncoding();
    else if (document && document->getXmlEncoding() && *document->getXmlEncoding())
        fEncodingUsed = document->getXmlEncoding();

    static const XMLCh lineFeed[] = {chLF, chNull};
    fNewLineUsed = fNewLine && *fNewLine ? fNewLine : lineFeed;
    fDocumentVersion = document && document->getXmlVersion() && *document->getXmlVersion()
                           ? document->getXmlVersion()
                           : XMLUni::fgVersion1_0;
    // The library checks every character against the version's rules.
    fIsXml11 = XMLString::equals(fDocumentVersion, XMLUni::fgVersion1_1);
    // Resets the per-call state so that a serializer reused for many pieces starts each one at
    // line zero with no errors.
    fErrorCount = 0;
    fCurrentLine = 0;
    fLineFeedInTextNodePrinted = false;
    fLastWhiteSpaceInTextNode = 0;

    try {
        // A TranscodingException from the formatter's constructor is reported as a fatal error
        // against the node, and nothing is written.
        fFormatter = new (fMemoryManager)
            XMLFormatter(fEncodingUsed, fDocumentVersion, target, XMLFormatter::NoEscapes,
                         XMLFormatter::UnRep_CharRef, fMemoryManager);
    } catch (const TranscodingException& e) {
        reportError(node, DOMError::DOM_SEVERITY_FATAL_ERROR, e.getMessage());
        return false;
    }

    bool ok = true;
    try {
        // The janitor deletes the formatter on every way out of this block. fFormatter is then
        // nulled, below or in the handler, so the base keeps no dangling pointer.
        Janitor<XMLFormatter> formatter(fFormatter);
        WriteNode(node, level);
        target->flush();
    } catch (const TranscodingException&) {
        ok = false;
    } catch (const DOMLSException&) {
        ok = false;
    } catch (const XMLDOMMsg::Codes) {
        ok = false;
    } catch (const OutOfMemoryException&) {
        // Out of memory is rethrown without flushing the target.
        fFormatter = nullptr;
        throw;
    } catch (...) {
        fFormatter = nullptr;
        target->flush();
        throw;
    }
    fFormatter = nullptr;
    // On a handled failure, whatever was already written is still flushed, and an error from that
    // flush is dropped so that false is returned.
    if (!ok) {
        try {
            target->flush();
        } catch (...) {
        }
        return false;
    }
    // Errors reported through the library while writing make the call fail even when every node
    // was written.
    return fErrorCount == 0;
}

void LDOMLSSerializerImpl::WriteNode(const DOMNode* node, int level) {
    if (node->getNodeType() != DOMNode::DOCUMENT_NODE) {
        processNode(node, level);
        return;
    }
    processBOM();
    setURCharRef();
    const auto* document = static_cast<const DOMDocument*>(node);
    // The library answers a boolean parameter with its value cast to a pointer.
    if (getParameter(XMLUni::fgDOMXMLDeclaration) != nullptr) {
        // Written by hand so that the declaration has the system's form. The standalone part
        // appears unless the serializer was made with omitStandalone.
        static const XMLCh open[] = u"<?xml version=\"";
        static const XMLCh encodingPart[] = u"\" encoding=\"";
        static const XMLCh standalonePart[] = u"\" standalone=\"";
        static const XMLCh close[] = u"\"?>";
        *fFormatter << open << fDocumentVersion << encodingPart << fEncodingUsed;
        if (!m_omitStandalone)
            *fFormatter << standalonePart
                        << (document->getXmlStandalone() ? XMLUni::fgYesString : XMLUni::fgNoString);
        *fFormatter << close;
    }
    // The declaration and the document type stand on lines of their own, as a file has them;
    // pretty printing breaks the lines itself.
    const bool prettyPrint = getParameter(XMLUni::fgDOMWRTFormatPrettyPrint) != nullptr;
    // lineOpen means the last output stood on a line of its own, which the next child must first
    // end with a new line.
    bool lineOpen = getParameter(XMLUni::fgDOMXMLDeclaration) != nullptr;
    for (const DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
        if (lineOpen && !prettyPrint) {
            fFormatter->setEscapeFlags(XMLFormatter::NoEscapes);
            *fFormatter << fNewLineUsed;
        }
        lineOpen = false;
        // A recorded declaration text replaces the DOM's document type node and is written
        // unescaped, exactly as given.
        if (child->getNodeType() == DOMNode::DOCUMENT_TYPE_NODE && !m_documentTypeText.empty()) {
            printNewLine();
            printIndent(level);
            fFormatter->setEscapeFlags(XMLFormatter::NoEscapes);
            *fFormatter << m_documentTypeText.c_str();
            lineOpen = true;
            continue;
        }
        WriteNode(child, level);
        // After the library's own document type node, the next child also starts on a new line.
        lineOpen = child->getNodeType() == DOMNode::DOCUMENT_TYPE_NODE;
    }
    printNewLine();
}
