// Refuses elements nested deeper than kMaxDepth: a fatal error at the refused start tag, then
// the end of the parse. The scanner looks every prefix up through the whole element stack, so
// without a limit a deeply nested document takes time quadratic in its depth (and the DOM
// built from it outgrows every recursive walk of the tree).
//
// The scanner offers no hook per start tag of its own; every parser hears of each start tag
// from it, though. SAX parsers carry the guard as an advanced document handler (LGuardedSAXParser,
// LSAXParser); DOM parsers call Enter/Leave from their own start and end of element
// (LGuardedDOMParser).
//
// Within the limit the lookup still walks every level that binds no prefix of its own: 9,999
// levels and then a million siblings took a minute. Given the scanner's element stack, the
// guard restates the bindings in scope every kAnchorEvery levels (the same prefixes to the same
// namespaces, so nothing changes but where a lookup stops), and no lookup walks further.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <xercesc/framework/XMLDocumentHandler.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class ElemStack;
class Locator;
class SAX2XMLReaderImpl;
class XMLErrorReporter;
class XMLScanner;
XERCES_CPP_NAMESPACE_END

class LNestingDepthGuard : public xercesc::XMLDocumentHandler {
public:
    static constexpr std::size_t kMaxDepth = 10000;
    static constexpr const char16_t* kMessage = u"Nesting depth exceeds the maximum of 10000 levels";
    static constexpr std::size_t kAnchorEvery = 64;
    static constexpr std::size_t kMaxAnchoredPrefixes = 64;

    // reporter: the parser that hears of the refusal (its error handler gets a fatal error);
    // locator: where the parser is, for the place of the error (may be null).
    explicit LNestingDepthGuard(xercesc::XMLErrorReporter* reporter = nullptr,
                                const xercesc::Locator* locator = nullptr)
        : m_reporter(reporter), m_locator(locator) {}

    void Attach(xercesc::XMLErrorReporter* reporter, const xercesc::Locator* locator) {
        m_reporter = reporter;
        m_locator = locator;
    }
    // The scanner whose element stack gets the restated bindings; null: none.
    void AttachScanner(xercesc::XMLScanner* scanner);
    // A SAX2 reader: reporter, locator and element stack of its scanner, which the reader only
    // shows through its validator.
    void AttachTo(xercesc::SAX2XMLReaderImpl& reader);

    // A start tag: one level deeper unless the element is empty. Past the limit it reports the
    // refusal and throws the scanner's own first-failure exit, which ends the parse.
    void Enter(bool isEmpty, const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes, XMLSize_t count) {
        if (m_depth >= kMaxDepth)
            Refuse();
        if (isEmpty)
            return;
        ++m_depth;
        if (!m_elements)
            return;
        NotePrefixes(attributes, count);
        if (m_depth % kAnchorEvery == 0)
            Anchor();
    }
    void Leave() {
        if (m_depth > 0)
            --m_depth;
    }
    void Reset() {
        m_depth = 0;
        m_prefixes.clear();
    }
    xercesc::XMLErrorReporter* GetReporter() const { return m_reporter; }
    const xercesc::Locator* GetLocator() const { return m_locator; }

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
    void startDocument() override;
    void startElement(const xercesc::XMLElementDecl&, const unsigned int, const XMLCh* const,
                      const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes, const XMLSize_t count,
                      const bool isEmpty, const bool) override {
        Enter(isEmpty, attributes, count);
    }
    void startEntityReference(const xercesc::XMLEntityDecl&) override {}
    // An 8-bit encoding declared in a document whose bytes are UTF-16 (or UCS-4): the library
    // takes the declaration and reads on in it, so that the next thing it says is that an
    // element name is expected. The contradiction is reported (a fatal error, as when UTF-16 is
    // declared in 8-bit bytes) and the parse ends. Every parser of the engine passes this event
    // through its guard.
    void XMLDecl(const XMLCh* const version, const XMLCh* const encoding, const XMLCh* const standalone,
                 const XMLCh* const actualEncoding) override;

private:
    [[noreturn]] void Refuse();
    // The prefixes a start tag binds (xmlns:p), as far as they are few.
    void NotePrefixes(const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes, XMLSize_t count);
    // Restates every binding in scope on the innermost level.
    void Anchor();

    xercesc::XMLErrorReporter* m_reporter;
    const xercesc::Locator* m_locator;
    xercesc::XMLScanner* m_scanner = nullptr;
    std::u16string m_sensedEncoding; // the document's, from its bytes
    xercesc::ElemStack* m_elements = nullptr;
    std::vector<std::u16string> m_prefixes; // bound somewhere in the document so far
    std::size_t m_depth = 0;
};
