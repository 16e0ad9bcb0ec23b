// Looks a cached schema grammar up by its target namespace.
#pragma once

#include <string>

#include <xercesc/framework/XMLGrammarDescription.hpp>

class URIGrammarDescription : public xercesc::XMLGrammarDescription {
public:
    explicit URIGrammarDescription(std::u16string uri) : m_uri(std::move(uri)) {}

    xercesc::Grammar::GrammarType getGrammarType() const override {
        return xercesc::Grammar::SchemaGrammarType;
    }
    const XMLCh* getGrammarKey() const override { return m_uri.c_str(); }

private:
    std::u16string m_uri;
};
