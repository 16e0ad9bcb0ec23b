/*
 * Reads an XML document's declaration, its DOCTYPE and whatever LXMLInfoSAXDocumentHandler
 * gathers, using a SAX reader that neither validates nor loads schemas or external DTDs. The free
 * functions build a scanner for one call, while LXMLInfoScanner keeps its LSAXParser from one call
 * to the next. Each ScanSource call attaches a fresh handler and runs either a full parse or a
 * progressive one that stops once the root is done. It then detaches the handler and, only on
 * success, copies the reader's declaration and DOCTYPE fields into info.
 */
#include "engine/xml/ScanXMLInfo.h"

#include <memory>
#include <new>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "engine/validation/LBudgetMemoryManager.h"
#include "engine/xml/LSAXParser.h"
#include "engine/xml/LStringInputSource.h"
#include "engine/xml/LXMLInfo.h"
#include "engine/xml/LXMLInfoSAXDocumentHandler.h"
#include "engine/xml/LXercesValidationInputSource.h"

XERCES_CPP_NAMESPACE_USE

bool ScanXMLInfo(const LStringInputSource* textSource, std::u16string_view path, LXMLInfo& info,
                 const char16_t* schematronPITarget, bool rootOnly) {
    // Builds a scanner, and so a reader, for this call alone.
    return LXMLInfoScanner().Scan(textSource, path, info, schematronPITarget, rootOnly);
}

bool ScanXMLInfoFromSource(std::u16string_view path, const InputSource* source, LXMLInfo& info,
                           const char16_t* schematronPITarget, bool rootOnly) {
    return LXMLInfoScanner().ScanSource(path, source, info, schematronPITarget, rootOnly);
}

bool DecodeXMLBytes(std::string_view bytes, std::u16string& text, LTextEncoding* code) {
    // The declared encoding decodes the bytes; the scan sees only the root.
    LXMLInfo info;
    // With a source given, the reader parses the buffer; u"dummy" only names it as system
    // identifier and path.
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(), u"dummy");
    // Without a declared encoding, or when the scan fails, kEncodingDetect leaves the choice to
    // DecodeTextBytes.
    LTextEncoding used = kEncodingDetect;
    if (ScanXMLInfoFromSource(u"dummy", &source, info, nullptr, true) && !info.m_encoding.empty())
        used = EncodingFromName(info.m_encoding);
    const bool decoded = DecodeTextBytes(bytes.data(), bytes.size(), used, text);
    if (code)
        *code = used;
    return decoded;
}

// m_memory reads m_ownMemory.get(), which already holds the new budget only because m_ownMemory is
// declared, and so initialised, first.
LXMLInfoScanner::LXMLInfoScanner(LBudgetMemoryManager* memory)
    : m_ownMemory(memory ? nullptr : std::make_unique<LBudgetMemoryManager>()),
      m_memory(memory ? memory : m_ownMemory.get()) {}

LXMLInfoScanner::~LXMLInfoScanner() = default;

bool LXMLInfoScanner::Scan(const LStringInputSource* textSource, std::u16string_view path, LXMLInfo& info,
                           const char16_t* schematronPITarget, bool rootOnly) {
    if (textSource) {
        LXercesValidationInputSource source(*textSource, std::u16string(path));
        return ScanSource(path, &source, info, schematronPITarget, rootOnly);
    }
    return ScanSource(path, nullptr, info, schematronPITarget, rootOnly);
}

bool LXMLInfoScanner::ScanSource(std::u16string_view path, const InputSource* source, LXMLInfo& info,
                                 const char16_t* schematronPITarget, bool rootOnly) {
    std::unique_ptr<LXMLInfoSAXDocumentHandler> handler;
    try {
        // Built on the first scan and reused afterwards. A fatal error still ends the scan,
        // because the handler's fatalError throws.
        if (!m_parser) {
            m_parser = std::make_unique<LSAXParser>(m_memory);
            m_parser->setFeature(XMLUni::fgSAX2CoreValidation, false);
            m_parser->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
            m_parser->setFeature(XMLUni::fgSAX2CoreNameSpacePrefixes, true);
            m_parser->setFeature(XMLUni::fgXercesLoadSchema, false);
            m_parser->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
            m_parser->setFeature(XMLUni::fgXercesContinueAfterFatalError, true);
        }
        handler = std::make_unique<LXMLInfoSAXDocumentHandler>(
            info, schematronPITarget ? std::u16string(schematronPITarget) : std::u16string());
    } catch (...) {
        m_parser.reset();
        return false;
    }
    // Cleared first, so that a failed scan leaves in info only what this document produced.
    info.Reset();
    m_memory->ResetFailure();
    LSAXParser& parser = *m_parser;
    parser.ForgetDocument();
    const std::u16string pathText(path);
    // The handler goes with this scan: the reader keeps no pointer to it.
    struct Detach {
        std::unique_ptr<LSAXParser>& parser;
        ~Detach() {
            if (!parser)
                return;
            parser->setContentHandler(nullptr);
            parser->setDTDHandler(nullptr);
            parser->setEntityResolver(nullptr);
            parser->setErrorHandler(nullptr);
        }
    } detach{m_parser};
    XMLPScanToken token;
    // A scan that ended early leaves nothing behind for the next.
    auto endScan = [&] {
        if (!rootOnly)
            return;
        try {
            parser.parseReset(token);
        } catch (...) {
            // A reader that cannot even reset is dropped and rebuilt by the next scan.
            m_parser.reset();
        }
    };
    try {
        parser.setContentHandler(handler.get());
        parser.setDTDHandler(handler.get());
        // External entities are answered with empty ones: the scan never fetches anything.
        parser.setEntityResolver(handler.get());
        // The handler's fatalError throws, so the first fatal error (an unreadable file too)
        // ends the scan; without a handler the reader would carry on and report nothing.
        parser.setErrorHandler(handler.get());

        if (!rootOnly) {
            if (source)
                parser.parse(*source);
            else
                parser.parse(pathText.c_str());
        } else {
            // parseFirst reads the prolog; parseNext then advances one item at a time until the
            // handler has seen the root, instead of parsing the whole document. If the document
            // runs out first, the scan returns false.
            const bool started =
                source ? parser.parseFirst(*source, token) : parser.parseFirst(pathText.c_str(), token);
            if (!started) {
                parser.parseReset(token);
                return false;
            }
            while (!handler->IsRootDone()) {
                if (!parser.parseNext(token)) {
                    parser.parseReset(token);
                    return false;
                }
            }
            // Releases the progressive scan so the reused reader can start a new document.
            parser.parseReset(token);
        }
    } catch (const SAXException&) {
        endScan();
        return false;
    } catch (const XMLException&) {
        endScan();
        return false;
    } catch (const OutOfMemoryException&) {
        // The library leaves a reader that ran out of memory in an undefined state.
        m_parser.reset();
        return false;
    } catch (...) {
        m_parser.reset();
        return false;
    }

    // The DOCTYPE fields are copied only when one was seen; otherwise they keep what info.Reset
    // left.
    info.m_hasDOCTYPE = parser.m_hasDOCTYPE;
    if (info.m_hasDOCTYPE) {
        info.m_doctypePrefix = parser.m_doctypePrefix;
        info.m_doctypeName = parser.m_doctypeName;
        info.m_publicId = parser.m_publicId;
        info.m_systemId = parser.m_systemId;
    }
    info.m_version = parser.m_version;
    info.m_encoding = parser.m_encoding;
    info.m_standalone = parser.m_standalone;
    // Any one of the three counts as a declaration: a declaration that gives only a version still
    // sets this true.
    info.m_hasXMLDeclaration =
        !info.m_version.empty() || !info.m_encoding.empty() || !info.m_standalone.empty();
    return true;
}
