#include "engine/validation/SchemaDocumentCheck.h"

#include <set>
#include <string>
#include <vector>

#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLDocumentHandler.hpp>
#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/util/XMLString.hpp>

#include "engine/xml/LGuardedSAXParser.h"
#include "engine/xml/LNestingDepthGuard.h"
#include "engine/xml/LXercesPlatform.h"
#include "engine/xml/ParseRefusal.h"

using namespace xercesc;

namespace {

constexpr std::u16string_view kXSDNamespace = u"http://www.w3.org/2001/XMLSchema";

std::u16string_view Str(const XMLCh* text) {
    return text ? std::u16string_view(text) : std::u16string_view();
}

// Keeps the first refusal; every other message is the real parse's to report.
class RefusalCatcher : public ErrorHandler {
public:
    void warning(const SAXParseException&) override {}
    void error(const SAXParseException&) override {}
    void fatalError(const SAXParseException& exc) override {
        const std::u16string_view message = Str(exc.getMessage());
        if (!m_refusal && (message == LNestingDepthGuard::kMessage || message == kContentModelTooLargeText))
            m_refusal = std::make_unique<SAXParseException>(exc);
    }
    void resetErrors() override {}

    std::unique_ptr<SAXParseException> m_refusal;
};

// Counts the distinct elements (by name or reference; wildcards by namespace) of each complex
// type and each model group definition, the ones of nested local types apart.
class ContentModelCounter : public XMLDocumentHandler {
public:
    explicit ContentModelCounter(LGuardedSAXParser& parser) : m_parser(parser) {}

    void startElement(const XMLElementDecl& element, const unsigned int uriId, const XMLCh* const,
                      const RefVectorOf<XMLAttr>& attributes, const XMLSize_t count, const bool isEmpty,
                      const bool) override {
        const bool schema = Str(m_parser.GetScanner().getURIText(uriId)) == kXSDNamespace;
        const std::u16string_view name = Str(element.getBaseName());
        if (schema && !m_models.empty() && (name == u"element" || name == u"any")) {
            std::u16string key(name);
            for (XMLSize_t i = 0; i < count; ++i) {
                const XMLAttr* attribute = attributes.elementAt(i);
                const std::u16string_view attributeName = Str(attribute->getName());
                if (attributeName == u"name" || attributeName == u"ref" || attributeName == u"namespace")
                    key += u' ' + std::u16string(attributeName) + u'=' +
                           std::u16string(Str(attribute->getValue()));
            }
            std::set<std::u16string>& model = m_models.back();
            if (model.insert(std::move(key)).second && model.size() > kMaxContentModelElements)
                RefuseDocument(&m_parser, m_parser.GetScanner().getLocator(), kContentModelTooLargeText);
        }
        if (isEmpty)
            return;
        const bool opensModel = schema && (name == u"complexType" || name == u"group");
        if (opensModel)
            m_models.emplace_back();
        m_opened.push_back(opensModel);
    }
    void endElement(const XMLElementDecl&, const unsigned int, const bool, const XMLCh* const) override {
        if (m_opened.empty())
            return;
        if (m_opened.back())
            m_models.pop_back();
        m_opened.pop_back();
    }

    void docCharacters(const XMLCh* const, const XMLSize_t, const bool) override {}
    void docComment(const XMLCh* const) override {}
    void docPI(const XMLCh* const, const XMLCh* const) override {}
    void endDocument() override {}
    void endEntityReference(const XMLEntityDecl&) override {}
    void ignorableWhitespace(const XMLCh* const, const XMLSize_t, const bool) override {}
    void resetDocument() override {
        m_models.clear();
        m_opened.clear();
    }
    void startDocument() override { resetDocument(); }
    void startEntityReference(const XMLEntityDecl&) override {}
    void XMLDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const, const XMLCh* const) override {}

private:
    LGuardedSAXParser& m_parser;
    std::vector<std::set<std::u16string>> m_models; // the open complex types and groups
    std::vector<bool> m_opened;                     // per open element: whether it opened a model
};

} // namespace

std::unique_ptr<SAXParseException> FindSchemaRefusal(const InputSource& source) {
    RefusalCatcher catcher;
    try {
        LGuardedSAXParser parser;
        ContentModelCounter counter(parser);
        parser.installAdvDocHandler(&counter);
        parser.setDoNamespaces(true);
        parser.setValidationScheme(SAXParser::Val_Never);
        parser.setLoadExternalDTD(false);
        parser.setExitOnFirstFatalError(true);
        parser.setSecurityManager(LXercesPlatform::GetSecurityManager());
        parser.setErrorHandler(&catcher);
        try {
            parser.parse(source);
        } catch (...) {
            parser.removeAdvDocHandler(&counter);
            throw;
        }
        parser.removeAdvDocHandler(&counter);
    } catch (...) {
        // A document that cannot be read or parsed is the real parse's to report.
    }
    return std::move(catcher.m_refusal);
}
