/*
 * Turns the output of a compiled Schematron schema into result records. LSVRLReader::Read builds
 * one SAX parser on its first call and keeps it for later reports. That parser does no validation,
 * reads namespaces and prefixes, loads no schema or external DTD, and goes on after fatal errors.
 * Each report is handed to an LSVRL_SAXDocumentHandler that adds the records, and the handler is
 * detached again however the parse ends; ReadSVRLReport does the same with a reader of its own.
 * ReadSchematronTextReport splits plain text output into error records, and both set valid from
 * the record count.
 */
#include "engine/schematron/SchematronReports.h"

#include <memory>

#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "engine/results/LValidateResults.h"
#include "engine/schematron/LSVRL_SAXDocumentHandler.h"
#include "engine/xml/LSAXParser.h"
#include "engine/xml/LStringInputSource.h"
#include "engine/xml/XercesMessages.h"

XERCES_CPP_NAMESPACE_USE

namespace {

constexpr std::u16string_view kTextTrim = u"\n\t ";

// Cuts line breaks, tabs and spaces from both ends: for "\n  abc \t" the first kept index is 3 and
// the last is 5, so substr(3, 5 - 3 + 1) gives "abc"; empty or all-blank text gives an empty view.
std::u16string_view Trim(std::u16string_view text) {
    const std::size_t first = text.find_first_not_of(kTextTrim);
    if (first == std::u16string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kTextTrim) - first + 1);
}

std::u16string_view TrimStart(std::u16string_view text) {
    const std::size_t first = text.find_first_not_of(kTextTrim);
    return first == std::u16string_view::npos ? std::u16string_view() : text.substr(first);
}

} // namespace

LSVRLReader::LSVRLReader() = default;
LSVRLReader::~LSVRLReader() = default;

bool ReadSVRLReport(const LStringInputSource& source, LValidateResults& results, std::u16string* errorText) {
    LSVRLReader reader;
    return reader.Read(source, results, errorText);
}

bool LSVRLReader::Read(const LStringInputSource& source, LValidateResults& results,
                       std::u16string* errorText) {
    bool ok = false;
    std::u16string failure;
    try {
        // The parser is set up only when none is kept, so a run of reports pays for the features
        // once; a reset after a failure makes the next call build it afresh.
        if (!m_parser) {
            auto parser = std::make_unique<LSAXParser>();
            parser->setFeature(XMLUni::fgSAX2CoreValidation, false);
            parser->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
            parser->setFeature(XMLUni::fgSAX2CoreNameSpacePrefixes, true);
            parser->setFeature(XMLUni::fgXercesLoadSchema, false);
            parser->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
            parser->setFeature(XMLUni::fgXercesContinueAfterFatalError, true);
            m_parser = std::move(parser);
        }
        LSAXParser& parser = *m_parser;
        parser.ForgetDocument();
        LSVRL_SAXDocumentHandler handler(results);
        // The handler is this report's only: the parser is left without it whichever way the
        // parse ends.
        struct Detach {
            LSAXParser& parser;
            ~Detach() {
                parser.setContentHandler(nullptr);
                parser.setDTDHandler(nullptr);
                parser.setEntityResolver(nullptr);
                parser.setErrorHandler(nullptr);
            }
        } detach{parser};
        parser.setContentHandler(&handler);
        parser.setDTDHandler(&handler);
        parser.setEntityResolver(&handler);
        parser.setErrorHandler(&handler);
        try {
            parser.parse(source);
            ok = true;
        } catch (const SAXException& e) {
            // With fatal errors allowed to continue, the handler may already hold the real fatal
            // message; the exception's own text is used only when it recorded none.
            failure = handler.GetFatalErrorText();
            if (failure.empty())
                failure = XStr(e.getMessage());
        } catch (const XMLException& e) {
            failure = XStr(e.getMessage());
        }
    } catch (const OutOfMemoryException&) {
        failure = u"Out of memory";
        // A parser that ran out of memory or failed while being set up is dropped rather than
        // reused for the next report.
        m_parser.reset();
    } catch (const XMLException& e) {
        failure = XStr(e.getMessage());
        m_parser.reset();
    } catch (const std::bad_alloc&) {
        failure = u"Out of memory";
        m_parser.reset();
    }
    // Set on success and failure alike from every record results holds, including those read
    // before the parse stopped.
    results.m_valid = results.GetCount() == 0;
    // errorText is touched only when the report could not be read to its end.
    if (!ok && errorText)
        *errorText = failure;
    return ok;
}

void ReadSchematronTextReport(std::u16string_view output, std::int32_t errorSeparator,
                              LValidateResults& results) {
    std::u16string_view text = Trim(output);
    // Whatever follows "<?" up to the first "?>" is skipped; with no closing "?>" nothing is left
    // and no record is added.
    if (text.substr(0, 2) == u"<?") {
        const std::size_t end = text.find(u"?>");
        text = end == std::u16string_view::npos ? std::u16string_view() : TrimStart(text.substr(end + 2));
    }
    // Only the value 1 chooses an empty line between messages; any other value splits at each line
    // break.
    const std::u16string_view separator = errorSeparator == 1 ? u"\n\n" : u"\n";
    while (!text.empty()) {
        const std::size_t at = text.find(separator);
        // With errorSeparator 1 and "x\n\ny", the first piece is "x"; the text then moves one
        // character to "\ny", whose trimmed piece is "y".
        const std::u16string_view piece = at == std::u16string_view::npos ? text : text.substr(0, at);
        auto record = std::make_unique<LValidateResult>();
        record->m_type = kResultError;
        record->SetDescription(Trim(piece));
        results.Add(std::move(record));
        if (at == std::u16string_view::npos)
            break;
        // Past the first character of the separator only: the next piece may start with the
        // rest of it.
        text = text.substr(at + 1);
    }
    // A text report with no message leaves the results valid.
    results.m_valid = results.GetCount() == 0;
}
