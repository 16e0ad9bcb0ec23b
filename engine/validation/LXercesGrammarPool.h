// The validator's grammar pool: the library's pool, with the catalog at hand.
#pragma once

#include <xercesc/framework/XMLGrammarPoolImpl.hpp>

class LXMLCatalog;

class LXercesGrammarPool : public xercesc::XMLGrammarPoolImpl {
public:
    LXercesGrammarPool(xercesc::MemoryManager* manager, const LXMLCatalog* catalog)
        : xercesc::XMLGrammarPoolImpl(manager), m_catalog(catalog) {}

    bool cacheGrammar(xercesc::Grammar* const grammar) override {
        return XMLGrammarPoolImpl::cacheGrammar(grammar);
    }
    xercesc::Grammar* retrieveGrammar(xercesc::XMLGrammarDescription* const description) override {
        return description ? XMLGrammarPoolImpl::retrieveGrammar(description) : nullptr;
    }
    // An outside string pool when one was given, else the pool's own.
    xercesc::XMLStringPool* getURIStringPool() override {
        return m_useOutsideStringPool && m_outsideStringPool ? m_outsideStringPool
                                                             : XMLGrammarPoolImpl::getURIStringPool();
    }

    const LXMLCatalog* GetCatalog() const { return m_catalog; }

private:
    const LXMLCatalog* m_catalog;
    bool m_useOutsideStringPool = false;
    xercesc::XMLStringPool* m_outsideStringPool = nullptr;
};
