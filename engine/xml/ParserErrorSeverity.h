// The severity the engine gives the parser's messages.
//
// Xerces reports an encoding declaration that contradicts the document's bytes (UTF-16, UCS-4 or
// UTF-32 declared in an 8-bit document) as a warning and reads on in the encoding it sensed. XML
// 1.0 makes it a fatal error (erratum E61), and other parsers refuse such a document: every
// parser of the engine (LGuardedSAXParser, LGuardedDOMParser, LSAXParser, and through them the
// schema documents they read) reports it as a fatal error with a message of its own.
#pragma once

#include <string>

#include <xercesc/framework/XMLErrorReporter.hpp>

// True for the library's message that an encoding declaration contradicts the bytes.
bool IsContradictoryEncoding(unsigned int code, const XMLCh* domain);

// The engine's text for that message; libraryText is the library's, which names the encoding
// declared and ends in "ignoring".
std::u16string ContradictoryEncodingText(const XMLCh* libraryText);

// The same for an encoding named in full.
std::u16string ContradictoryEncodingMessage(std::u16string_view name);

// Reports a parser message through report(type, text) with the engine's severity and text.
template <typename Report>
void ReportWithEngineSeverity(unsigned int code, const XMLCh* domain,
                              xercesc::XMLErrorReporter::ErrTypes type, const XMLCh* text, Report&& report) {
    if (!IsContradictoryEncoding(code, domain)) {
        report(type, text);
        return;
    }
    const std::u16string ownText = ContradictoryEncodingText(text);
    report(xercesc::XMLErrorReporter::ErrType_Fatal, ownText.c_str());
}
