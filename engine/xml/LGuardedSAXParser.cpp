#include "engine/xml/LGuardedSAXParser.h"

#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/util/XMLString.hpp>

#include "engine/xml/LXercesPlatform.h"

using namespace xercesc;

LGuardedSAXParser::LGuardedSAXParser(XMLValidator* validator, MemoryManager* manager, XMLGrammarPool* pool)
    : SAXParser(validator, manager, pool), m_guard(this, getScanner().getLocator()) {
    m_guard.AttachScanner(const_cast<XMLScanner*>(&getScanner()));
    installAdvDocHandler(&m_guard);
}

LGuardedSAXParser::~LGuardedSAXParser() {
    removeAdvDocHandler(&m_guard);
}

namespace {

// Keeps the refusal; every other message is the real parse's to report.
class RefusalCatcher : public ErrorHandler {
public:
    void warning(const SAXParseException&) override {}
    void error(const SAXParseException&) override {}
    void fatalError(const SAXParseException& exc) override {
        if (!m_refusal && XMLString::equals(exc.getMessage(), LNestingDepthGuard::kMessage))
            m_refusal = std::make_unique<SAXParseException>(exc);
    }
    void resetErrors() override {}

    std::unique_ptr<SAXParseException> m_refusal;
};

} // namespace

std::unique_ptr<SAXParseException> FindNestingRefusal(const InputSource& source) {
    RefusalCatcher catcher;
    try {
        LGuardedSAXParser parser;
        parser.setDoNamespaces(false);
        parser.setValidationScheme(SAXParser::Val_Never);
        parser.setLoadExternalDTD(false);
        parser.setExitOnFirstFatalError(true);
        parser.setSecurityManager(LXercesPlatform::GetSecurityManager());
        parser.setErrorHandler(&catcher);
        parser.parse(source);
    } catch (...) {
        // A document that cannot be read or parsed is the real parse's to report.
    }
    return std::move(catcher.m_refusal);
}
