#include "engine/xml/PrettyPrintXML.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "engine/xml/LDOMLSSerializerImpl.h"
#include "engine/xml/LGuardedDOMParser.h"
#include "engine/xml/LStringInputSource.h"
#include "engine/xml/LXMLInfo.h"
#include "engine/xml/LXercesPlatform.h"
#include "engine/xml/ScanXMLInfo.h"
#include "engine/xml/XercesMessages.h"

using namespace xercesc;

namespace {

std::u16string DeclarationOf(const LXMLInfo& info) {
    if (info.m_version.empty() && info.m_encoding.empty() && info.m_standalone.empty())
        return {};
    std::u16string decl = u"<?xml";
    if (!info.m_version.empty())
        decl += u" version=\"" + info.m_version + u"\"";
    if (!info.m_encoding.empty())
        decl += u" encoding=\"" + info.m_encoding + u"\"";
    if (!info.m_standalone.empty())
        decl += u" standalone=\"" + info.m_standalone + u"\"";
    return decl + u"?>";
}

} // namespace

std::unique_ptr<LXercesValidateResults> PrettyPrintXML(std::u16string_view text, std::u16string& result,
                                                       std::u16string& errorText) {
    std::unique_ptr<LGuardedDOMParser> parser;
    try {
        parser = std::make_unique<LGuardedDOMParser>();
    } catch (...) {
        return nullptr;
    }
    auto results = std::make_unique<LXercesValidateResults>();
    try {
        parser->setDoNamespaces(true);
        parser->setDoSchema(false);
        parser->setValidationSchemaFullChecking(false);
        parser->setLoadSchema(false);
        parser->setLoadExternalDTD(false);
        parser->setValidationScheme(XercesDOMParser::Val_Never);
        parser->setExitOnFirstFatalError(false);
        parser->setErrorHandler(&results->GetSAXErrorHandler());
        LXercesPlatform::ConfigureForOutsideInput(*parser);

        LStringInputSource source{std::u16string(text)};
        LXMLInfo info;
        const bool scanned = ScanXMLInfo(&source, u"", info, nullptr, true);

        try {
            parser->parse(source);
        } catch (const SAXParseException& e) {
            // The handler ends a parse whose records are full: they say why.
            if (!results->GetSAXErrorHandler().Stopped())
                errorText = FormatXercesMessage(u"Error during parsing.\nSAX Exception message is:\n %s\n",
                                                {XStr(e.getMessage())});
        } catch (const OutOfMemoryException&) {
            errorText = FormatXercesMessage(u"Error during parsing.\nXML Exception message is:\n %s\n",
                                            {u"OutOfMemory"});
        } catch (const XMLException& e) {
            errorText = FormatXercesMessage(u"Error during parsing.\nXML Exception message is:\n %s\n",
                                            {XStr(e.getMessage())});
        } catch (const DOMException& e) {
            errorText = DOMExceptionMessage(u"DOM Error during parsing.\nDOMException code is: %d\n", e);
        } catch (...) {
            errorText = u"Unexpected exception during parsing.\n";
        }

        results->GetSAXErrorHandler().Finish();
        DOMDocument* document = parser->getDocument();
        if (document && errorText.empty() && results->GetErrorCount() == 0) {
            document->normalize();
            LDOMLSSerializerImpl serializer(true);
            serializer.SetParameterIfAccepted(XMLUni::fgDOMWRTXercesPrettyPrint, false);
            serializer.SetParameterIfAccepted(XMLUni::fgDOMWRTFormatPrettyPrint, true);
            serializer.SetParameterIfAccepted(XMLUni::fgDOMWRTDiscardDefaultContent, false);
            serializer.SetParameterIfAccepted(XMLUni::fgDOMWRTWhitespaceInElementContent, false);
            serializer.SetOmitXMLDeclaration(true);
            serializer.getDomConfig()->setParameter(
                XMLUni::fgDOMErrorHandler, static_cast<DOMErrorHandler*>(&results->GetDOMErrorHandler()));
            XMLCh* written = serializer.writeToString(document);
            if (written) {
                std::u16string_view body(written);
                // Without a declaration the library still starts the first element on a new line.
                const std::u16string declaration = scanned ? DeclarationOf(info) : std::u16string();
                if (declaration.empty() && !body.empty() && body.front() == u'\n')
                    body.remove_prefix(1);
                result = declaration + std::u16string(body);
                XMLString::release(&written);
            } else if (errorText.empty()) {
                errorText = u"Unable to write the pretty-printed document.\n";
            }
        }
    } catch (const OutOfMemoryException&) {
        errorText =
            FormatXercesMessage(u"Error during parsing.\nXML Exception message is:\n %s\n", {u"OutOfMemory"});
    } catch (...) {
        if (errorText.empty())
            errorText = u"Unexpected exception during parsing.\n";
    }
    return results;
}
