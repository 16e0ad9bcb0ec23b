#include "engine/dom/DOMDocuments.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "engine/dom/LTaggingDOMParser.h"
#include "engine/xml/LFileInputSource.h"
#include "engine/xml/LXercesPlatform.h"
#include "engine/xml/XercesMessages.h"

using namespace xercesc;

namespace {

// The caller's UTF-16 text served in place for one parse (the text outlives the parser): the
// same encoding and empty identifiers as LStringInputSource, without a copy of a large text.
class LTextViewInputSource : public InputSource {
public:
    explicit LTextViewInputSource(std::u16string_view text) : m_text(text) {}

    BinInputStream* makeStream() const override { return new Stream(m_text); }
    const XMLCh* getEncoding() const override { return u"UTF-16"; }
    const XMLCh* getPublicId() const override { return u""; }
    const XMLCh* getSystemId() const override { return u""; }
    bool getIssueFatalErrorIfNotFound() const override { return false; }
    void setEncoding(const XMLCh* const) override {}
    void setPublicId(const XMLCh* const) override {}
    void setSystemId(const XMLCh* const) override {}
    void setIssueFatalErrorIfNotFound(const bool) override {}

private:
    class Stream : public BinInputStream {
    public:
        explicit Stream(std::u16string_view text) : m_text(text) {}
        XMLFilePos curPos() const override { return m_position; }
        XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override {
            const std::uint64_t total = static_cast<std::uint64_t>(m_text.size()) * sizeof(char16_t);
            if (maxToRead == 0 || m_position >= total)
                return 0;
            const std::uint64_t n = std::min<std::uint64_t>(maxToRead, total - m_position);
            std::memcpy(toFill, reinterpret_cast<const XMLByte*>(m_text.data()) + m_position, n);
            m_position += n;
            return static_cast<XMLSize_t>(n);
        }
        const XMLCh* getContentType() const override { return nullptr; }

    private:
        std::u16string_view m_text;
        std::uint64_t m_position = 0; // in bytes
    };

    std::u16string_view m_text;
};

} // namespace

LDOMDocumentPtr ParseTaggedDocument(std::u16string_view text,
                                    std::unique_ptr<LXercesValidateResults>& results, LNodePositionMap* map,
                                    bool doNamespaces, bool keepEntityReferences, bool exitOnFirstFatalError,
                                    bool expandEntityReferences, const std::atomic<bool>* stop) {
    if (text.empty())
        return nullptr;
    results = std::make_unique<LXercesValidateResults>();
    LDOMDocumentPtr document;
    try {
        LTaggingDOMParser parser(map);
        parser.SetStop(stop);
        if (keepEntityReferences)
            InstallQuorvinXMLScanner(parser);
        parser.setDoNamespaces(doNamespaces);
        parser.setDoSchema(false);
        parser.setValidationSchemaFullChecking(false);
        parser.setLoadSchema(false);
        parser.setLoadExternalDTD(false);
        parser.setValidationScheme(XercesDOMParser::Val_Never);
        // Offsets are only read for the position map; counting them costs every character.
        parser.setCalculateSrcOfs(map != nullptr);
        if (expandEntityReferences)
            parser.setCreateEntityReferenceNodes(false);
        parser.setErrorHandler(&results->GetSAXErrorHandler());
        parser.setExitOnFirstFatalError(exitOnFirstFatalError);
        LXercesPlatform::ConfigureForOutsideInput(parser);
        try {
            // Served as UTF-16, whatever the text's declaration says.
            LTextViewInputSource source(text);
            parser.parse(source);
            document.reset(parser.adoptDocument());
            results->m_done = true;
        } catch (const SAXParseException& e) {
            // The handler ended a parse whose records were full: they say why.
            if (results->GetSAXErrorHandler().Stopped()) {
                document.reset(parser.adoptDocument());
                results->m_done = true;
            } else {
                results->m_generalMessage = FormatXercesMessage(
                    u"Error during parsing.\nSAX Exception message is:\n %s\n", {XStr(e.getMessage())});
            }
        } catch (const OutOfMemoryException&) {
            results->m_generalMessage = FormatXercesMessage(
                u"Error during parsing.\nXML Exception message is:\n %s\n", {u"OutOfMemory"});
        } catch (const XMLException& e) {
            results->m_generalMessage = FormatXercesMessage(
                u"Error during parsing.\nXML Exception message is:\n %s\n", {XStr(e.getMessage())});
        } catch (const DOMException& e) {
            results->m_generalMessage =
                DOMExceptionMessage(u"DOM Error during parsing.\nDOMException code is: %d\n", e);
        } catch (...) {
            results->m_generalMessage = u"Unexpected exception during parsing.\n";
        }
        results->GetSAXErrorHandler().Finish();
        if (!results->m_done)
            document.reset();
    } catch (...) {
        results->m_generalMessage = u"Unexpected exception during parsing.\n";
    }
    return document;
}

LDOMDocumentPtr LoadDOMDocument(std::u16string_view path, std::u16string& errorText) {
    if (path.empty())
        return nullptr;
    const std::u16string pathText(path);
    LDOMDocumentPtr document;
    try {
        LGuardedDOMParser parser;
        // The library's base handler throws at the first fatal error, so a broken file fails
        // instead of giving a partial document.
        HandlerBase stopAtFatalError;
        parser.setErrorHandler(&stopAtFatalError);
        parser.setDoNamespaces(true);
        parser.setDoSchema(false);
        parser.setValidationSchemaFullChecking(false);
        parser.setLoadSchema(false);
        parser.setLoadExternalDTD(false);
        parser.setValidationScheme(XercesDOMParser::Val_Never);
        LXercesPlatform::ConfigureForOutsideInput(parser);
        try {
            parser.parse(*LFileInputSource::ForDocument(pathText));
            document.reset(parser.adoptDocument());
        } catch (const XMLException& e) {
            errorText = FormatXercesMessage(u"Error during parsing: %s\nXML Exception message is:\n %s\n",
                                            {pathText, XStr(e.getMessage())});
        } catch (const DOMException& e) {
            errorText =
                DOMExceptionMessage(u"DOM Error during parsing: %s\nDOMException code is: %d\n", e, pathText);
        } catch (...) {
            errorText = FormatXercesMessage(u"Unexpected exception during parsing: %s\n", {pathText});
        }
    } catch (...) {
        errorText = FormatXercesMessage(u"Unexpected exception during parsing: %s\n", {pathText});
    }
    return document;
}
