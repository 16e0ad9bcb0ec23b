/*
 * Pretty-prints an XML text by parsing it with the guarded DOM parser and rewriting the blank text
 * nodes of element-only content into indentation. Each top-level node is then serialized on a line
 * of its own, with the XML declaration rebuilt from a pre-scan and the document type copied from
 * the text. When the text holds '&', a second parse keeps the references as written, with an
 * unused private-use character standing in for their '&' that is turned back after serialization.
 * Any failure leaves result untouched and puts a message in errorText or in the returned results.
 */
#include "engine/xml/PrettyPrintXML.h"

#include <algorithm>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "engine/dom/LTaggingDOMParser.h"
#include "engine/xml/DocumentTypeText.h"
#include "engine/xml/LDOMLSSerializerImpl.h"
#include "engine/xml/LGuardedDOMParser.h"
#include "engine/xml/LStringInputSource.h"
#include "engine/xml/LXMLInfo.h"
#include "engine/xml/LXercesPlatform.h"
#include "engine/xml/ScanXMLInfo.h"
#include "engine/xml/XercesMessages.h"

using namespace xercesc;

namespace {

// Only the pseudo-attributes the scan found are written, always in the order version, encoding,
// standalone. With version "1.0" alone this gives <?xml version="1.0"?>, and with none found it
// gives nothing.
std::u16string DeclarationOf(const LXMLInfo& info) {
    if (info.m_version.empty() && info.m_encoding.empty() && info.m_standalone.empty())
        return {};
    std::u16string decl = u"<?xml";
    if (!info.m_version.empty())
        decl += u" version=\"" + info.m_version + u"\"";
    if (!info.m_encoding.empty())
        decl += u" encoding=\"" + info.m_encoding + u"\"";
    if (!info.m_standalone.empty())
        decl += u" standalone=\"" + info.m_standalone + u"\"";
    return decl + u"?>";
}

// A null or empty text counts as all blanks. Only the four XML white-space characters are blanks.
bool IsAllSpaces(const XMLCh* text) {
    for (; text != nullptr && *text != 0; ++text)
        if (*text != u' ' && *text != u'\t' && *text != u'\n' && *text != u'\r')
            return false;
    return true;
}

// Character data among the children (a text that is not blank, a CDATA section, an entity
// reference): mixed content, whose white space is content.
bool HasCharacterData(const DOMNode* element) {
    for (const DOMNode* child = element->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        switch (child->getNodeType()) {
        case DOMNode::TEXT_NODE:
            if (!IsAllSpaces(child->getNodeValue()))
                return true;
            break;
        case DOMNode::CDATA_SECTION_NODE:
        case DOMNode::ENTITY_REFERENCE_NODE:
            // These count as content even when empty or blank.
            return true;
        default:
            break;
        }
    }
    return false;
}

// Any child that is not text counts, so comments and processing instructions do too. An element
// with text children only is left as it is.
bool HasMarkupChild(const DOMNode* element) {
    for (const DOMNode* child = element->getFirstChild(); child != nullptr; child = child->getNextSibling())
        if (child->getNodeType() != DOMNode::TEXT_NODE)
            return true;
    return false;
}

bool PreservesSpace(const DOMElement* element) {
    // Looked up by its qualified name, and only the exact value "preserve" counts.
    const XMLCh* space = element->getAttribute(u"xml:space");
    return space != nullptr && XMLString::equals(space, u"preserve");
}

// Level 2 gives a line break and four blanks.
std::u16string Indentation(unsigned level) {
    return u"\n" + std::u16string(2 * static_cast<std::size_t>(level), u' ');
}

// Each child of element-only content on a line of its own, two blanks a level deeper than its
// parent; the old blank texts between them go. Mixed content, an element saying
// xml:space="preserve" and everything inside them keep their text as it is.
void IndentElementOnlyContent(DOMDocument* document, DOMElement* root) {
    struct Item {
        DOMElement* element;
        unsigned level;
    };
    // An explicit stack instead of recursion, so a deep document does not deepen the call stack.
    std::vector<Item> pending{{root, 0}};
    std::vector<DOMNode*> blanks;
    while (!pending.empty()) {
        const Item item = pending.back();
        pending.pop_back();
        DOMElement* element = item.element;
        // Skipping here also never queues the children, so the whole subtree keeps its text.
        if (PreservesSpace(element) || HasCharacterData(element) || !HasMarkupChild(element))
            continue;
        // Gathered first and removed afterwards, because removing a child during the walk would
        // cut its getNextSibling chain. Every text child is blank here, since HasCharacterData
        // found none that is not.
        blanks.clear();
        for (DOMNode* child = element->getFirstChild(); child != nullptr; child = child->getNextSibling())
            if (child->getNodeType() == DOMNode::TEXT_NODE)
                blanks.push_back(child);
        for (DOMNode* blank : blanks)
            element->removeChild(blank)->release();
        const std::u16string inner = Indentation(item.level + 1);
        // The inserted node goes before child, so child's next sibling is still an original child.
        // For children a and b at level 0 the content becomes "\n  <a/>\n  <b/>\n".
        for (DOMNode* child = element->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
            element->insertBefore(document->createTextNode(inner.c_str()), child);
            if (child->getNodeType() == DOMNode::ELEMENT_NODE)
                pending.push_back({static_cast<DOMElement*>(child), item.level + 1});
        }
        // The closing tag goes back to the parent's own level.
        element->appendChild(document->createTextNode(Indentation(item.level).c_str()));
    }
}

// No schema, no external DTD and no validation. The parse goes on after a fatal error so that
// every error is recorded, and it gets the process-wide security manager.
void Configure(XercesDOMParser& parser, LXercesValidateResults& results) {
    parser.setDoNamespaces(true);
    parser.setDoSchema(false);
    parser.setValidationSchemaFullChecking(false);
    parser.setLoadSchema(false);
    parser.setLoadExternalDTD(false);
    parser.setValidationScheme(XercesDOMParser::Val_Never);
    parser.setExitOnFirstFatalError(false);
    parser.setErrorHandler(&results.GetSAXErrorHandler());
    LXercesPlatform::ConfigureForOutsideInput(parser);
}

// A character of the private use area the text does not hold; 0 when it holds them all.
char16_t UnusedStandIn(std::u16string_view text) {
    // One flag for each of the 6400 characters from U+E000 to U+F8FF; the lowest one not used is
    // returned.
    std::vector<bool> used(0xF8FF - 0xE000 + 1);
    for (const char16_t c : text)
        if (c >= 0xE000 && c <= 0xF8FF)
            used[c - 0xE000] = true;
    for (std::size_t i = 0; i < used.size(); ++i)
        if (!used[i])
            return static_cast<char16_t>(0xE000 + i);
    return 0;
}

} // namespace

std::unique_ptr<LXercesValidateResults> PrettyPrintXML(std::u16string_view text, std::u16string& result,
                                                       std::u16string& errorText) {
    // A parser that cannot be constructed ends with null, as the header promises.
    std::unique_ptr<LGuardedDOMParser> parser;
    try {
        parser = std::make_unique<LGuardedDOMParser>();
    } catch (...) {
        return nullptr;
    }
    auto results = std::make_unique<LXercesValidateResults>();
    // The text's references are written as they stand, whether or not a read declaration names
    // them (an external DTD is not read): the text is parsed again with a scanner that keeps
    // them, their '&' a stand-in the serializer does not escape.
    std::unique_ptr<LTaggingDOMParser> keeping;
    const char16_t standIn = text.find(u'&') == std::u16string_view::npos ? 0 : UnusedStandIn(text);
    try {
        Configure(*parser, *results);

        LStringInputSource source{std::u16string(text)};
        LXMLInfo info;
        // The pre-scan fills info for the rebuilt declaration. When it fails, no declaration is
        // written.
        const bool scanned = ScanXMLInfo(&source, u"", info, nullptr, true);

        try {
            parser->parse(source);
        } catch (const SAXParseException& e) {
            // The handler ends a parse whose records are full: they say why.
            if (!results->GetSAXErrorHandler().Stopped())
                errorText = FormatXercesMessage(u"Error during parsing.\nSAX Exception message is:\n %s\n",
                                                {XStr(e.getMessage())});
        } catch (const OutOfMemoryException&) {
            errorText = FormatXercesMessage(u"Error during parsing.\nXML Exception message is:\n %s\n",
                                            {u"OutOfMemory"});
        } catch (const XMLException& e) {
            errorText = FormatXercesMessage(u"Error during parsing.\nXML Exception message is:\n %s\n",
                                            {XStr(e.getMessage())});
        } catch (const DOMException& e) {
            errorText = DOMExceptionMessage(u"DOM Error during parsing.\nDOMException code is: %d\n", e);
        } catch (...) {
            errorText = u"Unexpected exception during parsing.\n";
        }

        // Finish is called before the error count is read.
        results->GetSAXErrorHandler().Finish();
        DOMDocument* document = parser->getDocument();
        if (document && errorText.empty() && results->GetErrorCount() == 0 && standIn != 0) {
            LXercesValidateResults again;
            keeping = std::make_unique<LTaggingDOMParser>(nullptr);
            keeping->InstallKeepingScanner(standIn);
            Configure(*keeping, again);
            LStringInputSource keptSource{std::u16string(text)};
            keeping->parse(keptSource);
            again.GetSAXErrorHandler().Finish();
            // Any record of the second parse, not just an error, drops its document and fails the
            // output.
            document = again.GetCount() == 0 ? keeping->getDocument() : nullptr;
            if (!document)
                errorText = u"Unable to write the pretty-printed document.\n";
        } else if (document && text.find(u'&') != std::u16string_view::npos && standIn == 0) {
            errorText = u"Unable to write the pretty-printed document.\n";
        }
        if (document && errorText.empty() && results->GetErrorCount() == 0) {
            // Merging adjacent text nodes lets each run of white space be judged and removed as
            // one node.
            document->normalize();
            if (DOMElement* root = document->getDocumentElement())
                IndentElementOnlyContent(document, root);
            // The library's own pretty-printing breaks lines inside mixed content: the layout
            // is in the text nodes now, and the serializer writes them as they are.
            LDOMLSSerializerImpl serializer(true);
            serializer.SetParameterIfAccepted(XMLUni::fgDOMWRTXercesPrettyPrint, false);
            serializer.SetParameterIfAccepted(XMLUni::fgDOMWRTFormatPrettyPrint, false);
            serializer.SetParameterIfAccepted(XMLUni::fgDOMWRTDiscardDefaultContent, false);
            serializer.SetParameterIfAccepted(XMLUni::fgDOMWRTWhitespaceInElementContent, false);
            // The declaration comes from the pre-scan instead.
            serializer.SetOmitXMLDeclaration(true);
            serializer.getDomConfig()->setParameter(
                XMLUni::fgDOMErrorHandler, static_cast<DOMErrorHandler*>(&results->GetDOMErrorHandler()));
            // The nodes around the root one a line; the document type as the text has it (the
            // parser's internal subset has entity values with their references expanded).
            std::u16string body = scanned ? DeclarationOf(info) : std::u16string();
            bool written = true;
            LDocumentTypeText doctype;
            for (const DOMNode* child = document->getFirstChild(); child != nullptr && written;
                 child = child->getNextSibling()) {
                // A line break separates each top-level node from what comes before it.
                if (!body.empty())
                    body.push_back(u'\n');
                if (child->getNodeType() == DOMNode::DOCUMENT_TYPE_NODE &&
                    FindDocumentTypeText(text, doctype)) {
                    // Its line breaks as the rest of the result has them.
                    const std::u16string_view declaration =
                        text.substr(doctype.start, doctype.end - doctype.start);
                    // CR LF becomes LF, and a lone CR becomes LF. For example, "a\r\nb\rc" becomes
                    // "a\nb\nc".
                    for (std::size_t i = 0; i < declaration.size(); ++i) {
                        if (declaration[i] != u'\r')
                            body.push_back(declaration[i]);
                        else if (i + 1 >= declaration.size() || declaration[i + 1] != u'\n')
                            body.push_back(u'\n');
                    }
                    // When the declaration's text is not found, the node falls through to the
                    // serializer like any other.
                    continue;
                }
                XMLCh* node = serializer.writeToString(child);
                // A null string ends the loop through its written condition.
                written = node != nullptr;
                if (node != nullptr) {
                    const std::size_t from = body.size();
                    body.append(node);
                    // Replaced only in the part just appended, so text copied from the document is
                    // never touched.
                    if (standIn != 0)
                        std::replace(body.begin() + static_cast<std::ptrdiff_t>(from), body.end(), standIn,
                                     u'&');
                }
                XMLString::release(&node);
            }
            if (written) {
                // The result ends with a line break and is assigned only when every node was
                // written.
                body.push_back(u'\n');
                result = std::move(body);
            } else if (errorText.empty()) {
                errorText = u"Unable to write the pretty-printed document.\n";
            }
        }
    } catch (const OutOfMemoryException&) {
        // Out-of-memory anywhere, including the second parse or serialization, ends up here.
        errorText =
            FormatXercesMessage(u"Error during parsing.\nXML Exception message is:\n %s\n", {u"OutOfMemory"});
    } catch (...) {
        // An earlier, more specific message is kept.
        if (errorText.empty())
            errorText = u"Unexpected exception during parsing.\n";
    }
    // Returned on failure too, so the caller can read the parser's and serializer's records.
    return results;
}
