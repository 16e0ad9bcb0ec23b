#include "engine/xml/ParseRefusal.h"

#include <xercesc/framework/XMLErrorCodes.hpp>
#include <xercesc/framework/XMLErrorReporter.hpp>
#include <xercesc/internal/ReaderMgr.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/util/XMLUni.hpp>

using namespace xercesc;

void RefuseDocument(XMLErrorReporter* reporter, const Locator* locator, const XMLCh* message) {
    ReportRefusal(reporter, locator, message);
    // The scanner ends the parse quietly on this, as on its own first fatal error.
    throw XMLErrs::ExpectedEndOfTagX;
}

void ReportRefusal(XMLErrorReporter* reporter, const Locator* locator, const XMLCh* message) {
    if (reporter) {
        const XMLCh* systemId = nullptr;
        const XMLCh* publicId = nullptr;
        XMLFileLoc line = 0;
        XMLFileLoc column = 0;
        // The scanner's locator is its reader manager: its last external entity gives the place
        // in the file, as the scanner's own errors do (an internal entity has no place of its own).
        if (const auto* readers = dynamic_cast<const ReaderMgr*>(locator)) {
            ReaderMgr::LastExtEntityInfo info;
            readers->getLastExtEntityInfo(info);
            systemId = info.systemId;
            publicId = info.publicId;
            line = info.lineNumber;
            column = info.colNumber;
        } else if (locator) {
            systemId = locator->getSystemId();
            publicId = locator->getPublicId();
            line = locator->getLineNumber();
            column = locator->getColumnNumber();
        }
        reporter->error(XMLErrs::ExpectedEndOfTagX, XMLUni::fgXMLErrDomain, XMLErrorReporter::ErrType_Fatal,
                        message, systemId, publicId, line, column);
    }
}
