// A scanner that leaves entity references as they were written: "&name;" reaches the DOM as
// those literal characters, in character data and attribute values alike. The editor's grid
// uses it so that a round trip through the DOM keeps the references of the text. A stand-in for
// the '&' lets a writer tell a kept reference from a '&' the text's own references produced.
#pragma once

#include <xercesc/internal/IGXMLScanner.hpp>

class LQuorvinXMLScanner : public xercesc::IGXMLScanner {
public:
    LQuorvinXMLScanner(xercesc::XMLValidator* validator, xercesc::GrammarResolver* grammarResolver,
                       xercesc::MemoryManager* manager = xercesc::XMLPlatformUtils::fgMemoryManager,
                       XMLCh ampersand = u'&');

private:
    EntityExpRes scanEntityRef(const bool inAttVal, XMLCh& firstCh, XMLCh& secondCh, bool& escaped) override;

    XMLCh m_ampersand;
};
