/*
 * Collects the text of documentation elements from replayed SAX events. A depth counter marks
 * being inside one, characters are appended only there, and the end of the outermost documentation
 * element trims the text and writes it to the target.
 */
#include "editor/core/LXSAnnotationHandler.h"

#include <string_view>

#include "editor/core/LSchemaEntryInfo.h"

namespace {

constexpr std::u16string_view kDocumentation = u"documentation";

bool IsDocumentation(const XMLCh* localname) {
    return localname && std::u16string_view(localname) == kDocumentation;
}

std::u16string Trimmed(const std::u16string& text) {
    constexpr std::u16string_view kBlank = u" \t\r\n";
    const std::size_t first = text.find_first_not_of(kBlank);
    if (first == std::u16string::npos)
        return {};
    // Once first is found, find_last_not_of finds a character too, so the length is at least 1.
    return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

} // namespace

void LXSAnnotationHandler::startElement(const XMLCh* const, const XMLCh* const localname, const XMLCh* const,
                                        const xercesc::Attributes&) {
    // Nested elements only deepen the count, so their end tags do not end collection and their
    // text joins in: "<documentation>a<b>c</b>d</documentation>" goes through depths 1, 2, 1, 0
    // and gives "acd".
    if (m_documentationDepth > 0)
        ++m_documentationDepth;
    else if (IsDocumentation(localname)) {
        m_documentationDepth = 1;
        m_text.clear();
    }
}

void LXSAnnotationHandler::characters(const XMLCh* const chars, const XMLSize_t length) {
    if (m_documentationDepth > 0)
        m_text.append(chars, length);
}

void LXSAnnotationHandler::endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) {
    if (m_documentationDepth == 0 || --m_documentationDepth > 0)
        return;
    std::u16string text = Trimmed(m_text);
    // An all-blank documentation element leaves an earlier one's text in the target.
    if (!text.empty() && m_target)
        m_target->m_documentation = std::move(text);
}
