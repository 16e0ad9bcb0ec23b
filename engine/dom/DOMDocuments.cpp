/*
 * Turns XML into DOM documents in two ways. ParseTaggedDocument parses editor text through a
 * tagging parser that records element positions and collects well-formedness errors in a results
 * object, while LoadDOMDocument reads a file and turns its first error into errorText.
 * ParseTaggedDocument creates the results and the parser, then hands the work to RunTaggedParse,
 * which sets the parser up, runs it and sorts exceptions into the results. The document is adopted
 * only when that run reports done. Both paths can read the entity declarations of the external DTD
 * through an LExternalDTDResolver before parsing.
 */
#include "engine/dom/DOMDocuments.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "engine/dom/LTaggingDOMParser.h"
#include "engine/dom/LTextViewInputSource.h"
#include "engine/xml/LFileInputSource.h"
#include "engine/xml/LXercesPlatform.h"
#include "engine/xml/XercesMessages.h"

using namespace xercesc;

namespace {

// The library's base handler already throws at a fatal error and ignores plain errors; throwing
// here as well makes any error end the parse.
class StopAtError : public HandlerBase {
public:
    void error(const SAXParseException& e) override { throw e; }
};

} // namespace

bool RunTaggedParse(LTaggingDOMParser& parser, std::u16string_view text, LXercesValidateResults& results,
                    bool doNamespaces, bool keepEntityReferences, bool exitOnFirstFatalError,
                    bool expandEntityReferences, LExternalDTDResolver* entities) {
    // This is installed first because the new scanner copies the current scanner's settings, and
    // the setters below then reach the new one.
    if (keepEntityReferences)
        InstallQuorvinXMLScanner(parser);
    parser.setDoNamespaces(doNamespaces);
    parser.setDoSchema(false);
    parser.setValidationSchemaFullChecking(false);
    parser.setLoadSchema(false);
    parser.setLoadExternalDTD(false);
    parser.setValidationScheme(XercesDOMParser::Val_Never);
    // Offsets are only read for the position map; counting them costs every character.
    parser.setCalculateSrcOfs(parser.HasPositionMap());
    if (expandEntityReferences)
        parser.setCreateEntityReferenceNodes(false);
    parser.setErrorHandler(&results.GetSAXErrorHandler());
    parser.setExitOnFirstFatalError(exitOnFirstFatalError);
    LXercesPlatform::ConfigureForOutsideInput(parser);
    // The DTD's entities are read before the parse so that references in the text find their
    // declarations.
    if (entities)
        parser.ReadEntitiesOfExternalDTD(*entities);
    try {
        // Served as UTF-16, whatever the text's declaration says.
        LTextViewInputSource source(text);
        parser.parse(source);
        results.m_done = true;
    } catch (const SAXParseException& e) {
        // The handler ended a parse whose records were full: they say why.
        if (results.GetSAXErrorHandler().Stopped()) {
            results.m_done = true;
        } else {
            // Any other parse exception leaves m_done false with a general message.
            results.m_generalMessage = FormatXercesMessage(
                u"Error during parsing.\nSAX Exception message is:\n %s\n", {XStr(e.getMessage())});
        }
    } catch (const OutOfMemoryException&) {
        results.m_generalMessage =
            FormatXercesMessage(u"Error during parsing.\nXML Exception message is:\n %s\n", {u"OutOfMemory"});
    } catch (const XMLException& e) {
        results.m_generalMessage = FormatXercesMessage(
            u"Error during parsing.\nXML Exception message is:\n %s\n", {XStr(e.getMessage())});
    } catch (const DOMException& e) {
        results.m_generalMessage =
            DOMExceptionMessage(u"DOM Error during parsing.\nDOMException code is: %d\n", e);
    } catch (...) {
        results.m_generalMessage = u"Unexpected exception during parsing.\n";
    }
    // Finish and AddReasons run on every path, after success or any caught exception.
    results.GetSAXErrorHandler().Finish();
    if (entities)
        entities->AddReasons(results);
    return results.m_done;
}

LDOMDocumentPtr ParseTaggedDocument(std::u16string_view text,
                                    std::unique_ptr<LXercesValidateResults>& results, LNodePositionMap* map,
                                    bool doNamespaces, bool keepEntityReferences, bool exitOnFirstFatalError,
                                    bool expandEntityReferences, const std::atomic<bool>* stop,
                                    LExternalDTDResolver* entities) {
    // results is not touched here, so it keeps whatever it held.
    if (text.empty())
        return nullptr;
    results = std::make_unique<LXercesValidateResults>();
    LDOMDocumentPtr document;
    try {
        // The parser lives only inside the try; adoptDocument takes the document from it before it
        // is destroyed, so the returned pointer owns it.
        LTaggingDOMParser parser(map);
        parser.SetStop(stop);
        if (RunTaggedParse(parser, text, *results, doNamespaces, keepEntityReferences, exitOnFirstFatalError,
                           expandEntityReferences, entities))
            document.reset(parser.adoptDocument());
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
        // Throws at the first error, so a broken file (or one whose entity is not declared)
        // fails instead of giving a partial document.
        StopAtError stopAtError;
        parser.setErrorHandler(&stopAtError);
        parser.setDoNamespaces(true);
        parser.setDoSchema(false);
        parser.setValidationSchemaFullChecking(false);
        parser.setLoadSchema(false);
        parser.setValidationScheme(XercesDOMParser::Val_Never);
        LXercesPlatform::ConfigureForOutsideInput(parser);
        LExternalDTDResolver entities(pathText);
        // The resolver is built from the document's path and reads the external DTD for its entity
        // declarations before the parse starts.
        parser.ReadEntitiesOfExternalDTD(entities);
        try {
            parser.parse(*LFileInputSource::ForDocument(pathText));
            // The document is adopted only after a parse that did not throw; every failure below
            // leaves it null.
            document.reset(parser.adoptDocument());
        } catch (const SAXParseException& e) {
            errorText = FormatXercesMessage(u"Error during parsing: %s\n%s:%s: %s\n",
                                            {pathText, DecimalText(static_cast<long long>(e.getLineNumber())),
                                             DecimalText(static_cast<long long>(e.getColumnNumber())),
                                             XStr(e.getMessage())});
            if (!entities.UnreadDTDReason().empty())
                errorText += entities.UnreadDTDReason() + u"\n";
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
