#include "tests/json/JSONTestSupport.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXParseException.hpp>

#include "platform/Utf.h"
#include "tests/support/XercesTestEnv.h"

namespace qv::test {

std::u16string BufferText(LMemChunkBuffer& buffer) {
    std::u16string text;
    buffer.GetText(text, false);
    return text;
}

namespace {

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
    parser.setValidationScheme(xercesc::XercesDOMParser::Val_Never);
    parser.setDoNamespaces(false);
    FirstError handler;
    parser.setErrorHandler(&handler);
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(),
                                      "json-to-xml");
    try {
        parser.parse(source);
    } catch (...) {
        if (handler.message.empty()) {
            handler.message = "exception while parsing";
        }
    }
    return handler.message;
}

} // namespace qv::test
