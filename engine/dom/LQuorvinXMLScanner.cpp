#include "engine/dom/LQuorvinXMLScanner.h"

#include <xercesc/util/XMLUniDefs.hpp>

LQuorvinXMLScanner::LQuorvinXMLScanner(xercesc::XMLValidator* validator,
                                       xercesc::GrammarResolver* grammarResolver,
                                       xercesc::MemoryManager* manager, XMLCh ampersand)
    : xercesc::IGXMLScanner(validator, grammarResolver, manager), m_ampersand(ampersand) {}

// The '&' has been consumed by the caller; handing it back as escaped character data makes the
// scanner read the name and ';' that follow as plain text.
xercesc::XMLScanner::EntityExpRes LQuorvinXMLScanner::scanEntityRef(const bool, XMLCh& firstCh,
                                                                    XMLCh& secondCh, bool& escaped) {
    firstCh = m_ampersand;
    secondCh = 0;
    escaped = true;
    return EntityExp_Returned;
}
