// Refuses a document whose entity references expand to far more text than the document holds:
// one entity of 100 kB referred to 100,000 times makes 10 GB of text from half a megabyte. The
// library's own limit counts references (LXercesPlatform::kEntityExpansionLimit): at 50,000
// references of 100 kB it let 5 GB through first, and a parse that goes on after fatal errors
// went on expanding after it.
//
// The guard adds up the text the internal entities referred to in content expand to, and the
// text the document gives itself (character data and start tags outside internal entities).
// Once the expansion passes kFreeCharacters and kMaxFactor times the document's own text, it
// reports a fatal error at the reference and ends the parse. Parameter entities are expanded
// where the DTD refers to them, in the values of other entities too: a kilobyte of nested ones
// builds values of gigabytes before anything refers to them in content. The values of the
// internal parameter entities a DTD declares count as expanded text in the same limit, at each
// declaration. Like LNestingDepthGuard, SAX parsers
// carry it as an advanced document handler; DOM parsers call it from their own handlers.
//
// External entities are read from their files each time they are referred to: a DTD of a few
// kilobytes referring to a 1 MB external parameter entity 3000 times reads 3 GB. The bytes the
// library reads from referenced files (LXercesFileMgr: DTDs, external entities, schemas) count
// against the parse running on the thread, within the budget of the Java side's parser (512 MB),
// past which the document is refused.
#pragma once

#include <cstddef>
#include <vector>

#include <xercesc/framework/XMLDocumentHandler.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class Locator;
class XMLErrorReporter;
class XMLEntityDecl;
XERCES_CPP_NAMESPACE_END

class LEntityExpansionGuard : public xercesc::XMLDocumentHandler {
public:
    static constexpr std::size_t kFreeCharacters = 1000000;
    static constexpr std::size_t kMaxFactor = 10;
    static constexpr const char16_t* kMessage =
        u"Entity references expand to more than 10 times the document's own text (over 1000000 "
        u"characters): the document is refused as an entity amplification";

    static constexpr std::size_t kMaxExternalBytes = std::size_t(512) << 20;
    static constexpr const char16_t* kExternalMessage =
        u"The external entities the document refers to read more than 512 MB: the document is refused";

    LEntityExpansionGuard() = default;
    LEntityExpansionGuard(const LEntityExpansionGuard&) = delete;
    LEntityExpansionGuard& operator=(const LEntityExpansionGuard&) = delete;
    ~LEntityExpansionGuard() override;

    // Bytes read from a referenced file on this thread: counted against the guard of the parse
    // that last started on it (none: nothing counts), which refuses the document past the budget.
    static void ExternalBytesRead(std::size_t bytes);
    // The budget of the external bytes (kMaxExternalBytes unless changed); returns the one before.
    // For tests, which cannot afford to read 512 MB.
    static std::size_t SetExternalByteBudget(std::size_t bytes);

    // reporter: the parser that hears of the refusal; locator: where the parser is (may be null).
    void Attach(xercesc::XMLErrorReporter* reporter, const xercesc::Locator* locator) {
        m_reporter = reporter;
        m_locator = locator;
    }
    void Reset();

    // An entity reference in content begins (refused when it expands too far) or ends.
    void EnterEntity(const xercesc::XMLEntityDecl& entity);
    void LeaveEntity();
    // An entity the DTD declares, with its value (parameter: a parameter entity).
    void EntityDeclared(const xercesc::XMLEntityDecl& entity, bool parameter);
    // Text the parser delivers: the document's own outside internal entities.
    void Text(XMLSize_t length) {
        if (m_internalDepth == 0)
            m_ownCharacters += length;
    }
    void StartTag(const xercesc::XMLElementDecl& element,
                  const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes, XMLSize_t count);

    // XMLDocumentHandler
    void docCharacters(const XMLCh* const, const XMLSize_t length, const bool) override { Text(length); }
    void docComment(const XMLCh* const) override {}
    void docPI(const XMLCh* const, const XMLCh* const) override {}
    void endDocument() override;
    void endElement(const xercesc::XMLElementDecl&, const unsigned int, const bool,
                    const XMLCh* const) override {}
    void endEntityReference(const xercesc::XMLEntityDecl&) override { LeaveEntity(); }
    void ignorableWhitespace(const XMLCh* const, const XMLSize_t length, const bool) override {
        Text(length);
    }
    void resetDocument() override { Reset(); }
    void startDocument() override { Reset(); }
    void startElement(const xercesc::XMLElementDecl& element, const unsigned int, const XMLCh* const,
                      const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes, const XMLSize_t count,
                      const bool, const bool) override {
        StartTag(element, attributes, count);
    }
    void startEntityReference(const xercesc::XMLEntityDecl& entity) override { EnterEntity(entity); }
    void XMLDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const, const XMLCh* const) override {}

private:
    xercesc::XMLErrorReporter* m_reporter = nullptr;
    const xercesc::Locator* m_locator = nullptr;
    std::size_t m_expandedCharacters = 0;
    std::size_t m_parameterCharacters = 0; // the values of the internal parameter entities declared
    std::size_t m_ownCharacters = 0;
    std::vector<bool> m_open; // the entities open, innermost last: internal ones true
    std::size_t m_internalDepth = 0;
    std::size_t m_externalBytes = 0;
};
