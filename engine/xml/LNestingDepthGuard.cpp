#include "engine/xml/LNestingDepthGuard.h"

#include <xercesc/framework/XMLErrorCodes.hpp>
#include <xercesc/framework/XMLErrorReporter.hpp>
#include <xercesc/internal/ReaderMgr.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/util/XMLUni.hpp>

using namespace xercesc;

void LNestingDepthGuard::Refuse() {
    if (m_reporter) {
        const XMLCh* systemId = nullptr;
        const XMLCh* publicId = nullptr;
        XMLFileLoc line = 0;
        XMLFileLoc column = 0;
        // The scanner's locator is its reader manager: its last external entity gives the place
        // in the file, as the scanner's own errors do (an internal entity has no place of its own).
        if (const auto* readers = dynamic_cast<const ReaderMgr*>(m_locator)) {
            ReaderMgr::LastExtEntityInfo info;
            readers->getLastExtEntityInfo(info);
            systemId = info.systemId;
            publicId = info.publicId;
            line = info.lineNumber;
            column = info.colNumber;
        } else if (m_locator) {
            systemId = m_locator->getSystemId();
            publicId = m_locator->getPublicId();
            line = m_locator->getLineNumber();
            column = m_locator->getColumnNumber();
        }
        m_reporter->error(XMLErrs::ExpectedEndOfTagX, XMLUni::fgXMLErrDomain, XMLErrorReporter::ErrType_Fatal,
                          kMessage, systemId, publicId, line, column);
    }
    // The scanner ends the parse quietly on this, as on its own first fatal error.
    throw XMLErrs::ExpectedEndOfTagX;
}
