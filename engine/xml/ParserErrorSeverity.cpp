/*
 * Recognizes the library's message that an encoding declaration contradicts the bytes, and
 * rewrites its text in the engine's wording. The encoding name is taken from between the first two
 * single quotes of the library's text and put into the engine's own sentence.
 */
#include "engine/xml/ParserErrorSeverity.h"

#include <xercesc/framework/XMLErrorCodes.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "engine/xml/XercesMessages.h"

using namespace xercesc;

bool IsContradictoryEncoding(unsigned int code, const XMLCh* domain) {
    return code == XMLErrs::ContradictoryEncoding && XMLString::equals(domain, XMLUni::fgXMLErrDomain);
}

std::u16string ContradictoryEncodingText(const XMLCh* libraryText) {
    // The library's text: "encoding 'NAME' from XML declaration or manually set contradicts the
    // auto-sensed encoding; ignoring".
    const std::u16string_view text = XStr(libraryText);
    const std::size_t open = text.find(u'\'');
    // With no opening quote, or none closing it, close stays npos, the name stays empty and the
    // library's text is returned unchanged. For "encoding 'UTF-16' from XML declaration ..." the
    // name is UTF-16.
    const std::size_t close = open == std::u16string_view::npos ? open : text.find(u'\'', open + 1);
    const std::u16string_view name =
        close == std::u16string_view::npos ? std::u16string_view() : text.substr(open + 1, close - open - 1);
    if (name.empty())
        return std::u16string(text);
    return ContradictoryEncodingMessage(name);
}

std::u16string ContradictoryEncodingMessage(std::u16string_view name) {
    return FormatXercesMessage(u"encoding '%s' in the XML declaration contradicts the encoding of the "
                               u"document's bytes",
                               {name});
}
