#include "engine/xml/ScanXMLInfo.h"

#include <memory>
#include <new>

#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "engine/xml/LSAXParser.h"
#include "engine/xml/LStringInputSource.h"
#include "engine/xml/LXMLInfo.h"
#include "engine/xml/LXMLInfoSAXDocumentHandler.h"
#include "engine/xml/LXercesValidationInputSource.h"

XERCES_CPP_NAMESPACE_USE

bool ScanXMLInfo(const LStringInputSource* textSource, std::u16string_view path, LXMLInfo& info,
                 const char16_t* schematronPITarget, bool rootOnly) {
    if (textSource) {
        LXercesValidationInputSource source(*textSource, std::u16string(path));
        return ScanXMLInfoFromSource(path, &source, info, schematronPITarget, rootOnly);
    }
    return ScanXMLInfoFromSource(path, nullptr, info, schematronPITarget, rootOnly);
}

bool ScanXMLInfoFromSource(std::u16string_view path, const InputSource* source, LXMLInfo& info,
                           const char16_t* schematronPITarget, bool rootOnly) {
    std::unique_ptr<LSAXParser> parser;
    std::unique_ptr<LXMLInfoSAXDocumentHandler> handler;
    try {
        parser = std::make_unique<LSAXParser>();
        handler = std::make_unique<LXMLInfoSAXDocumentHandler>(
            info, schematronPITarget ? std::u16string(schematronPITarget) : std::u16string());
    } catch (...) {
        return false;
    }
    info.Reset();
    const std::u16string pathText(path);
    try {
        parser->setContentHandler(handler.get());
        parser->setDTDHandler(handler.get());
        // External entities are answered with empty ones: the scan never fetches anything.
        parser->setEntityResolver(handler.get());
        // The handler's fatalError throws, so the first fatal error (an unreadable file too)
        // ends the scan; without a handler the reader would carry on and report nothing.
        parser->setErrorHandler(handler.get());
        parser->setFeature(XMLUni::fgSAX2CoreValidation, false);
        parser->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
        parser->setFeature(XMLUni::fgSAX2CoreNameSpacePrefixes, true);
        parser->setFeature(XMLUni::fgXercesLoadSchema, false);
        parser->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
        parser->setFeature(XMLUni::fgXercesContinueAfterFatalError, true);

        if (!rootOnly) {
            if (source)
                parser->parse(*source);
            else
                parser->parse(pathText.c_str());
        } else {
            XMLPScanToken token;
            const bool started =
                source ? parser->parseFirst(*source, token) : parser->parseFirst(pathText.c_str(), token);
            if (!started) {
                parser->parseReset(token);
                return false;
            }
            while (!handler->IsRootDone()) {
                if (!parser->parseNext(token))
                    return false;
            }
            parser->parseReset(token);
        }
    } catch (const SAXException&) {
        return false;
    } catch (const XMLException&) {
        return false;
    } catch (const OutOfMemoryException&) {
        return false;
    } catch (...) {
        return false;
    }

    info.m_hasDOCTYPE = parser->m_hasDOCTYPE;
    if (info.m_hasDOCTYPE) {
        info.m_doctypePrefix = parser->m_doctypePrefix;
        info.m_doctypeName = parser->m_doctypeName;
        info.m_publicId = parser->m_publicId;
        info.m_systemId = parser->m_systemId;
    }
    info.m_version = parser->m_version;
    info.m_encoding = parser->m_encoding;
    info.m_standalone = parser->m_standalone;
    info.m_hasXMLDeclaration =
        !info.m_version.empty() || !info.m_encoding.empty() || !info.m_standalone.empty();
    return true;
}
