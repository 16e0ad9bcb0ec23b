/*
 * Extends the guarded DOM parser to record, for each element, where its start tag and end tag end,
 * in the map given at construction, and to stop a parse when an atomic flag turns true.
 * startElement and endElement call the base first, then read line, column and offset from the
 * scanner's locator. An empty element gets one record, made in endElement, whose start and end
 * coincide. The parser can also swap its scanner for an LQuorvinXMLScanner that carries over the
 * old scanner's settings.
 */
#include "engine/dom/LTaggingDOMParser.h"

#include <xercesc/framework/XMLValidator.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/sax/Locator.hpp>

#include "engine/dom/LQuorvinXMLScanner.h"

using namespace xercesc;

// A null map turns recording off.
LTaggingDOMParser::LTaggingDOMParser(LNodePositionMap* map, XMLGrammarPool* pool)
    : LGuardedDOMParser(nullptr, XMLPlatformUtils::fgMemoryManager, pool), m_map(map) {}

void LTaggingDOMParser::CurrentPlace(std::int32_t& line, std::int32_t& column, std::int64_t& offset) const {
    const Locator* locator = getScanner()->getLocator();
    line = static_cast<std::int32_t>(locator->getLineNumber());
    column = static_cast<std::int32_t>(locator->getColumnNumber());
    // The text is served as UTF-16: two bytes per code unit.
    offset = getCalculateSrcOfs() ? static_cast<std::int64_t>(getSrcOffset()) / 2 : 0;
}

void LTaggingDOMParser::startElement(const XMLElementDecl& elemDecl, const unsigned int urlId,
                                     const XMLCh* const elemPrefix, const RefVectorOf<XMLAttr>& attrList,
                                     const XMLSize_t attrCount, const bool isEmpty, const bool isRoot) {
    // The flag is checked once per start tag with a relaxed load: it needs no ordering, only to be
    // seen eventually.
    if (m_stop && m_stop->load(std::memory_order_relaxed))
        throw Stopped{};
    LGuardedDOMParser::startElement(elemDecl, urlId, elemPrefix, attrList, attrCount, isEmpty, isRoot);
    // An empty element has been ended (and recorded) inside the base call already.
    if (!m_map || isEmpty || !getCurrentNode())
        return;
    auto record = std::make_unique<LNodePosition>();
    CurrentPlace(record->m_startLine, record->m_startColumn, record->m_startOffset);
    (*m_map)[getCurrentNode()] = std::move(record);
}

void LTaggingDOMParser::endElement(const XMLElementDecl& elemDecl, const unsigned int urlId,
                                   const bool isRoot, const XMLCh* const elemPrefix) {
    // The element being ended is the current parent (the current node may be its last child).
    const DOMNode* ended = fCurrentParent;
    LGuardedDOMParser::endElement(elemDecl, urlId, isRoot, elemPrefix);
    if (!m_map || !ended)
        return;
    // operator[] creates an empty slot for an element with no record yet, as for an empty element,
    // whose start is then set to its end.
    auto& record = (*m_map)[ended];
    std::int32_t line = 0, column = 0;
    std::int64_t offset = 0;
    CurrentPlace(line, column, offset);
    if (!record) {
        record = std::make_unique<LNodePosition>();
        record->m_startLine = line;
        record->m_startColumn = column;
        record->m_startOffset = offset;
    }
    record->m_endLine = line;
    record->m_endColumn = column;
    record->m_endOffset = offset;
}

void LTaggingDOMParser::InstallKeepingScanner(XMLCh ampersand) {
    auto* scanner =
        new LQuorvinXMLScanner(nullptr, fGrammarResolver, XMLPlatformUtils::fgMemoryManager, ampersand);
    // Settings, the URI string pool and the handlers must come from the old scanner before it is
    // deleted; afterwards the parser's setters reach the new scanner.
    scanner->setParseSettings(fScanner);
    scanner->setURIStringPool(fURIStringPool);
    scanner->setDocHandler(this);
    scanner->setDocTypeHandler(this);
    delete fScanner;
    fScanner = scanner;
}

void InstallQuorvinXMLScanner(LTaggingDOMParser& parser) {
    parser.InstallKeepingScanner();
}
