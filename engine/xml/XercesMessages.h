// The engine's message texts around parser exceptions: printf-like templates whose "%s" and
// "%d" placeholders are filled in order with UTF-16 texts (numbers already in decimal).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include <xercesc/dom/DOMException.hpp>

#include "platform/MessageTemplate.h"

// The platform's template filler under the name the engine's messages use.
inline std::u16string FormatXercesMessage(std::u16string_view format,
                                          std::initializer_list<std::u16string_view> args) {
    return qv::FillTemplate(format, args);
}

// A library text as a view; null as empty.
inline std::u16string_view XStr(const XMLCh* text) {
    return text ? std::u16string_view(text) : std::u16string_view();
}

std::u16string DecimalText(long long value);

// format takes the path (when given) and then the code; the library's text for the code follows
// as "\nMessage is: %s" when it has one.
std::u16string DOMExceptionMessage(std::u16string_view format, const xercesc::DOMException& e,
                                   std::u16string_view path = {});
