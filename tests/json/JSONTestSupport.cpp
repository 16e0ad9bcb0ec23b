/*
 * Helpers the JSON tests use to judge output: reading a chunk buffer as one string, parsing XML
 * text with Xerces, running the engine's JSON well-formedness check, and running jq over several
 * texts written to files. Each checker returns an empty string on a pass. Otherwise it returns a
 * short text with a position or an exit code, so a test can compare with "" and print the reason
 * when it fails.
 */
#include "tests/json/JSONTestSupport.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXParseException.hpp>

#include "platform/Utf.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "json/validation/LJSONValidator.h"

namespace qv::test {

std::u16string BufferText(LMemChunkBuffer& buffer) {
    std::u16string text;
    buffer.GetText(text, false);
    return text;
}

namespace {

// Error handler that keeps only the first error or fatal error, as "line:column message". Later
// reports leave that text as it is, so the helper returns the first problem in the document.
class FirstError : public xercesc::HandlerBase {
public:
    void error(const xercesc::SAXParseException& e) override { Keep(e); }
    void fatalError(const xercesc::SAXParseException& e) override { Keep(e); }
    std::string message;

private:
    void Keep(const xercesc::SAXParseException& e) {
        if (message.empty()) {
            message = std::to_string(e.getLineNumber()) + ":" + std::to_string(e.getColumnNumber()) + " " +
                      Utf16ToUtf8(e.getMessage());
        }
    }
};

} // namespace

std::string XercesWellFormedError(const std::u16string& xml) {
    const std::string bytes = Utf16ToUtf8(xml);
    xercesc::XercesDOMParser parser;
    // No DTD or schema validation and no namespace processing: only well-formedness is checked.
    parser.setValidationScheme(xercesc::XercesDOMParser::Val_Never);
    parser.setDoNamespaces(false);
    FirstError handler;
    parser.setErrorHandler(&handler);
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(),
                                      "json-to-xml");
    // An exception the handler did not record still counts as a failure, so the result is never
    // empty when parsing throws.
    try {
        parser.parse(source);
    } catch (...) {
        if (handler.message.empty()) {
            handler.message = "exception while parsing";
        }
    }
    return handler.message;
}

std::string JSONSyntaxError(const std::u16string& json) {
    LJSONValidator validator;
    validator.Init(nullptr, nullptr, false);
    LValidateItem item;
    // The item points at the caller's string rather than holding its own text, so the string must
    // live until the check returns.
    item.m_text = &json;
    const auto results = validator.CheckWellFormed(item);
    if (results->GetCount() == 0)
        return "";
    const LValidateResultRef first = results->GetResult(0);
    return std::to_string(first->m_line) + ":" + std::to_string(first->m_column) + " " +
           Utf16ToUtf8(first->GetDescription());
}

std::string JqErrors(const std::vector<std::u16string>& texts) {
    TempDir dir;
    std::vector<std::string> argv = {"jq", "empty"};
    // Each text goes to its own file in the temporary folder, so one jq run checks them all. A
    // nonzero exit is reported with jq's stderr.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto path = dir / ("doc" + std::to_string(i) + ".json");
        WriteFileBytes(path, Utf16ToUtf8(texts[i]));
        argv.push_back(path.string());
    }
    const ProgramRun run = RunProgram(argv);
    return run.exitCode == 0 ? std::string() : "jq exit " + std::to_string(run.exitCode) + ": " + run.err;
}

} // namespace qv::test
