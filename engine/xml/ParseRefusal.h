// Ends a parse that a guard of the engine refuses (too deep, an entity amplification): a fatal
// error at the place the parser has reached, then the scanner's own first-failure exit.
#pragma once

#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class Locator;
class XMLErrorReporter;
XERCES_CPP_NAMESPACE_END

// reporter: the parser whose error handler hears of the refusal (none: the parse just ends);
// locator: where the parser is (may be null).
[[noreturn]] void RefuseDocument(xercesc::XMLErrorReporter* reporter, const xercesc::Locator* locator,
                                 const XMLCh* message);
// The fatal error alone, for a guard that ends the parse its own way.
void ReportRefusal(xercesc::XMLErrorReporter* reporter, const xercesc::Locator* locator,
                   const XMLCh* message);
