// Refuses elements nested deeper than kMaxDepth: a fatal error at the refused start tag, then
// the end of the parse. The scanner looks every prefix up through the whole element stack, so
// without a limit a deeply nested document takes time quadratic in its depth (and the DOM
// built from it outgrows every recursive walk of the tree).
//
// The scanner offers no hook per start tag of its own; every parser hears of each start tag
// from it, though. SAX parsers carry the guard as an advanced document handler (LGuardedSAXParser,
// LSAXParser); DOM parsers call Enter/Leave from their own start and end of element
// (LGuardedDOMParser).
#pragma once

#include <cstddef>

#include <xercesc/framework/XMLDocumentHandler.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class Locator;
class XMLErrorReporter;
XERCES_CPP_NAMESPACE_END

class LNestingDepthGuard : public xercesc::XMLDocumentHandler {
public:
    static constexpr std::size_t kMaxDepth = 10000;
    static constexpr const char16_t* kMessage = u"Nesting depth exceeds the maximum of 10000 levels";

    // reporter: the parser that hears of the refusal (its error handler gets a fatal error);
    // locator: where the parser is, for the place of the error (may be null).
    explicit LNestingDepthGuard(xercesc::XMLErrorReporter* reporter = nullptr,
                                const xercesc::Locator* locator = nullptr)
        : m_reporter(reporter), m_locator(locator) {}

    void Attach(xercesc::XMLErrorReporter* reporter, const xercesc::Locator* locator) {
        m_reporter = reporter;
        m_locator = locator;
    }

    // A start tag: one level deeper unless the element is empty. Past the limit it reports the
    // refusal and throws the scanner's own first-failure exit, which ends the parse.
    void Enter(bool isEmpty) {
        if (m_depth >= kMaxDepth)
            Refuse();
        if (!isEmpty)
            ++m_depth;
    }
    void Leave() {
        if (m_depth > 0)
            --m_depth;
    }
    void Reset() { m_depth = 0; }
    std::size_t GetDepth() const { return m_depth; }

    // XMLDocumentHandler: only the element events matter.
    void docCharacters(const XMLCh* const, const XMLSize_t, const bool) override {}
    void docComment(const XMLCh* const) override {}
    void docPI(const XMLCh* const, const XMLCh* const) override {}
    void endDocument() override {}
    void endElement(const xercesc::XMLElementDecl&, const unsigned int, const bool,
                    const XMLCh* const) override {
        Leave();
    }
    void endEntityReference(const xercesc::XMLEntityDecl&) override {}
    void ignorableWhitespace(const XMLCh* const, const XMLSize_t, const bool) override {}
    void resetDocument() override { Reset(); }
    void startDocument() override { Reset(); }
    void startElement(const xercesc::XMLElementDecl&, const unsigned int, const XMLCh* const,
                      const xercesc::RefVectorOf<xercesc::XMLAttr>&, const XMLSize_t, const bool isEmpty,
                      const bool) override {
        Enter(isEmpty);
    }
    void startEntityReference(const xercesc::XMLEntityDecl&) override {}
    void XMLDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const, const XMLCh* const) override {}

private:
    [[noreturn]] void Refuse();

    xercesc::XMLErrorReporter* m_reporter;
    const xercesc::Locator* m_locator;
    std::size_t m_depth = 0;
};
