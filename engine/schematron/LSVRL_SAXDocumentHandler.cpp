/*
 * A SAX handler that turns a Schematron report (SVRL) into records of an LValidateResults. Each
 * failed-assert or successful-report element starts a record, its attributes give the severity and
 * XPath, and character data of its text and diagnostic-reference children is appended to the
 * description. m_current points at the record being filled, which the results own, and is cleared
 * when the element ends, so text outside these elements is dropped. fatalError keeps the first
 * parse error's text and throws to end the parse.
 */
#include "engine/schematron/LSVRL_SAXDocumentHandler.h"

#include <memory>
#include <string_view>

#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>

#include "engine/results/LValidateResults.h"
#include "engine/xml/LXMLInfoSAXDocumentHandler.h"
#include "engine/xml/XercesMessages.h"
#include "platform/AsciiText.h"

XERCES_CPP_NAMESPACE_USE

namespace {

// The part of a qualified name after its first colon.
std::u16string_view LocalPart(const XMLCh* qname) {
    const std::u16string_view name = XStr(qname);
    const std::size_t colon = name.find(u':');
    // "svrl:text" gives "text"; a name without a colon is returned whole.
    return colon == std::u16string_view::npos ? name : name.substr(colon + 1);
}

std::u16string_view ElementName(const XMLCh* localname, const XMLCh* qname) {
    const std::u16string_view local = XStr(localname);
    // The local name when the parser gives one, otherwise the qualified name with its prefix cut.
    return local.empty() ? LocalPart(qname) : local;
}

void TrimControls(std::u16string& text) {
    const std::u16string_view controls = u"\n\r\t";
    const std::size_t first = text.find_first_not_of(controls);
    if (first == std::u16string::npos) {
        text.clear();
        return;
    }
    // Only line breaks and tabs are cut, from both ends: "\n  Bad\t" becomes "  Bad"; text of
    // nothing but these becomes empty.
    text = text.substr(first, text.find_last_not_of(controls) - first + 1);
}

} // namespace

void LSVRL_SAXDocumentHandler::startElement(const XMLCh* const, const XMLCh* const localname,
                                            const XMLCh* const qname, const Attributes& attrs) {
    const std::u16string_view name = ElementName(localname, qname);
    if (qv::EqualsAsciiNoCase(name, u"text")) {
        m_collectingText = true;
        return;
    }
    if (qv::EqualsAsciiNoCase(name, u"diagnostic-reference")) {
        m_inDiagnostic = true;
        // Reset so the next diagnostic's leading layout is dropped again.
        m_diagnosticStarted = false;
        return;
    }
    // Any other element adds no record and leaves the collecting state as it is.
    std::int32_t type;
    if (qv::EqualsAsciiNoCase(name, u"failed-assert"))
        type = kResultError;
    else if (qv::EqualsAsciiNoCase(name, u"successful-report"))
        type = kResultMessage;
    else
        return;
    auto record = std::make_unique<LValidateResult>();
    record->m_type = type;
    // In document order; the location ends the look.
    for (XMLSize_t i = 0; i < attrs.getLength(); ++i) {
        const std::u16string_view attribute = LocalPart(attrs.getQName(i));
        const std::u16string_view value = XStr(attrs.getValue(i));
        // The flag overrides the element's default type; other flag values keep it.
        if (attribute == u"flag") {
            if (qv::EqualsAsciiNoCase(value, u"error"))
                record->m_type = kResultError;
            else if (qv::EqualsAsciiNoCase(value, u"warning"))
                record->m_type = kResultWarning;
        } else if (attribute == u"location") {
            record->m_xpath = value;
            break;
        }
    }
    m_current = record.get();
    // A new record starts with collection off until its text or diagnostic-reference element
    // opens.
    m_collectingText = m_inDiagnostic = false;
    // Add does not count errors, so the count is kept here, after the flag has settled the type; a
    // successful-report flagged error counts too.
    if (record->m_type == kResultError)
        m_results.IncrementErrorCount();
    m_results.Add(std::move(record));
}

void LSVRL_SAXDocumentHandler::characters(const XMLCh* const chars, const XMLSize_t length) {
    if (m_current && (m_collectingText || m_inDiagnostic))
        Append(chars, length);
}

void LSVRL_SAXDocumentHandler::Append(const XMLCh* chars, XMLSize_t length) {
    std::u16string_view piece(chars, length);
    std::u16string& description = m_current->m_description;
    // Description "Bad date" and a diagnostic arriving as "\n   use ISO" give "Bad date use ISO";
    // a piece of only layout before it is dropped.
    if (m_inDiagnostic && !m_diagnosticStarted) {
        // The layout around a diagnostic is not part of it.
        const std::size_t first = piece.find_first_not_of(u" \n\r\t");
        if (first == std::u16string_view::npos)
            return;
        piece.remove_prefix(first);
        if (!description.empty() && description.back() != u' ')
            description += u' ';
        m_diagnosticStarted = true;
    }
    // Later pieces are appended unchanged, since the parser may deliver one text in several calls.
    description.append(piece);
}

void LSVRL_SAXDocumentHandler::endElement(const XMLCh* const, const XMLCh* const localname,
                                          const XMLCh* const qname) {
    const std::u16string_view name = ElementName(localname, qname);
    if (qv::EqualsAsciiNoCase(name, u"text")) {
        m_collectingText = false;
    } else if (qv::EqualsAsciiNoCase(name, u"diagnostic-reference")) {
        m_inDiagnostic = false;
        if (m_current)
            TrimControls(m_current->m_description);
    } else if (qv::EqualsAsciiNoCase(name, u"failed-assert") ||
               qv::EqualsAsciiNoCase(name, u"successful-report")) {
        if (m_current)
            TrimControls(m_current->m_description);
        // Character data after this belongs to no record and is ignored by characters.
        m_current = nullptr;
    }
}

InputSource* LSVRL_SAXDocumentHandler::resolveEntity(const XMLCh* const publicId,
                                                     const XMLCh* const systemId) {
    return LXMLInfoSAXDocumentHandler::NewEmptyEntity(publicId, systemId);
}

void LSVRL_SAXDocumentHandler::fatalError(const SAXParseException& exc) {
    // Only the first fatal error's text is kept.
    if (m_fatalErrorText.empty())
        m_fatalErrorText = FormatXercesMessage(u"Line %d, column %d: %s",
                                               {DecimalText(static_cast<long long>(exc.getLineNumber())),
                                                DecimalText(static_cast<long long>(exc.getColumnNumber())),
                                                XStr(exc.getMessage())});
    // Thrown on so the parse stops.
    throw exc;
}
