/*
 * Runs the XML to JSON conversion by building a budgeted memory manager, then a SAX parser and the
 * conversion handler that both draw on it, and a results record that is handed to the caller
 * before parsing starts. The parser is set for namespaces and prefixes, no schema loading, and
 * continuing after a fatal error. The external DTD's entities are read, content entities are
 * refused, and then the given text or the file at the path is parsed. Exceptions become the
 * record's general message or, past the budget, one error result. Any recorded error empties the
 * output, so the caller gets complete JSON or none.
 */
#include "json/convert/XMLToJSON.h"

#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "engine/util/LMemChunkBuffer.h"
#include "engine/validation/LBudgetMemoryManager.h"
#include "engine/validation/LXercesValidateResult.h"
#include "engine/validation/LXercesValidateResults.h"
#include "engine/xml/LExternalDTDResolver.h"
#include "engine/xml/LFileInputSource.h"
#include "engine/xml/LSAXParser.h"
#include "engine/xml/LStringInputSource.h"
#include "engine/xml/LXercesValidationInputSource.h"
#include "engine/xml/XercesMessages.h"
#include "json/convert/LXML2JSON_SAXDocumentHandler.h"

XERCES_CPP_NAMESPACE_USE

bool ConvertXMLToJSON(const LStringInputSource* textSource, std::u16string_view path, LMemChunkBuffer* output,
                      std::unique_ptr<LValidateResults>& results, const LXML2JSONOptions* options,
                      std::size_t memoryBudget) {
    // Without an output or options nothing is built and results is left as it was.
    if (!output || !options)
        return false;
    // Outlives the parser and the handler, whose memory it holds.
    LBudgetMemoryManager memory(memoryBudget);
    std::unique_ptr<LSAXParser> parser;
    std::unique_ptr<LXML2JSON_SAXDocumentHandler> handler;
    std::unique_ptr<LXercesValidateResults> own;
    try {
        parser = std::make_unique<LSAXParser>(&memory);
        handler = std::make_unique<LXML2JSON_SAXDocumentHandler>(output, options, &memory);
        own = std::make_unique<LXercesValidateResults>();
    } catch (...) {
        // If any of the three objects cannot be built, the function returns false before results
        // is assigned, so the caller receives no record.
        return false;
    }
    LXercesValidateResults& records = *own;
    records.m_path = path;
    records.m_kind = LResultsKind::WellFormed;
    // Handed over now so that messages reach the caller even when parsing throws; records stays a
    // reference into the object that results owns.
    results = std::move(own);
    const std::u16string pathText(path);
    LExternalDTDResolver entities(pathText);
    bool ran = false;
    try {
        parser->setContentHandler(handler.get());
        parser->setDTDHandler(handler.get());
        parser->setErrorHandler(&records.GetSAXErrorHandler());
        parser->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
        parser->setFeature(XMLUni::fgSAX2CoreNameSpacePrefixes, true);
        parser->setFeature(XMLUni::fgXercesLoadSchema, false);
        // Lets the parser keep reporting past the first fatal error, so records can gather
        // several; the output is still cleared below once any error is counted.
        parser->setFeature(XMLUni::fgXercesContinueAfterFatalError, true);
        // The entities of the external DTD are written as their replacement text; an external
        // entity in the content is refused: a document cannot pull another file into the output.
        parser->ReadEntitiesOfExternalDTD(entities);
        entities.RefuseContentEntities();
        if (textSource) {
            LXercesValidationInputSource source(*textSource, pathText);
            parser->parse(source);
        } else {
            parser->parse(*LFileInputSource::ForDocument(pathText));
        }
        ran = true;
    } catch (const OutOfMemoryException&) {
        // Past the budget, its own sentence is the one message; the library's words only for
        // memory the system would not give.
        if (!memory.BudgetExceeded())
            records.m_generalMessage =
                FormatXercesMessage(u"Error during parsing: %s\nXerces Memory Exception message is:\n %s\n",
                                    {pathText, u"OutOfMemory"});
        // The budget case adds an error result, while the other case only sets the general
        // message. The sizes are whole megabytes by integer division: a budget of 3,500,000 bytes
        // is reported as 3.
        if (memory.BudgetExceeded()) {
            auto record = std::make_unique<LXercesValidateResult>();
            record->m_type = kResultError;
            record->SetDescription(
                FormatXercesMessage(u"Conversion stopped: the document needs more than %s MB of memory.",
                                    {DecimalText(static_cast<long long>(memoryBudget / (1024 * 1024)))}));
            records.AddResult(std::move(record));
        }
        // Nothing half-built is handed out.
        output->Clear();
    } catch (const SAXException& e) {
        // getMessage can return null, which is kept as an empty message.
        records.m_generalMessage = e.getMessage() ? e.getMessage() : u"";
    } catch (const XMLException& e) {
        records.m_generalMessage = e.getMessage() ? e.getMessage() : u"";
    } catch (...) {
        records.m_generalMessage = u"The XML parser stopped";
    }
    // The resolver's collected reasons join the records before the error count is read, so they
    // decide the outcome too.
    entities.AddReasons(records);
    if (records.GetErrorCount() > 0)
        output->Clear();
    // m_done only says that parse returned; the well-formed flag and the return value also need an
    // error count of zero.
    records.m_done = ran;
    records.m_wellFormed = ran && records.GetErrorCount() == 0;
    return ran && records.GetErrorCount() == 0;
}
