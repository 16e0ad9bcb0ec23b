// A DOM parser that records, for every element, where its start tag and end tag end in the text.
#pragma once

#include <atomic>

#include "engine/xml/LGuardedDOMParser.h"

#include "engine/dom/LNodePosition.h"

class LTaggingDOMParser : public LGuardedDOMParser {
public:
    // map may be null: then nothing is recorded.
    explicit LTaggingDOMParser(LNodePositionMap* map, xercesc::XMLGrammarPool* pool = nullptr);

    void startElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId,
                      const XMLCh* const elemPrefix, const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList,
                      const XMLSize_t attrCount, const bool isEmpty, const bool isRoot) override;
    void endElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId, const bool isRoot,
                    const XMLCh* const elemPrefix) override;

    // Replaces the scanner by one that keeps entity references (see InstallQuorvinXMLScanner),
    // their '&' written as ampersand.
    void InstallKeepingScanner(XMLCh ampersand = u'&');
    // A parse whose flag turns true ends at the next start tag by throwing Stopped.
    struct Stopped {};
    void SetStop(const std::atomic<bool>* stop) { m_stop = stop; }
    bool HasPositionMap() const { return m_map != nullptr; }

private:
    void CurrentPlace(std::int32_t& line, std::int32_t& column, std::int64_t& offset) const;

    LNodePositionMap* m_map;
    const std::atomic<bool>* m_stop = nullptr;
};

// Replaces the parser's scanner by an LQuorvinXMLScanner; settings made on the parser
// afterwards apply to the new scanner.
void InstallQuorvinXMLScanner(LTaggingDOMParser& parser);
