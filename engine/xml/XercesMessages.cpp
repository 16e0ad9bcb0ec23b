/*
 * Turns numbers and DOM exceptions into the engine's message texts: the exception's code is
 * written as decimal digits and filled into a template, with the library's own text for it
 * appended.
 */
#include "engine/xml/XercesMessages.h"

#include <string>

std::u16string DecimalText(long long value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string DOMExceptionMessage(std::u16string_view format, const xercesc::DOMException& e,
                                   std::u16string_view path) {
    const std::u16string code = DecimalText(e.code);
    // The code goes in alone only when there is no path and no "%s" to take one; e.g. "Error %d"
    // with code 8 gives "Error 8".
    std::u16string text = path.empty() && format.find(u"%s") == std::u16string_view::npos
                              ? FormatXercesMessage(format, {std::u16string_view(code)})
                              : FormatXercesMessage(format, {path, std::u16string_view(code)});
    const XMLCh* message = e.getMessage();
    if (message && *message)
        text += FormatXercesMessage(u"\nMessage is: %s", {std::u16string_view(message)});
    return text;
}
