// Serves a fresh stream over an LStringInputSource's text on every parse, so one text can be
// scanned and then validated.
#pragma once

#include <string>

#include <xercesc/sax/InputSource.hpp>

#include "engine/xml/LStringInputSource.h"

class LXercesValidationInputSource : public XERCES_CPP_NAMESPACE::InputSource {
public:
    // The wrapped source must outlive this one; its identifiers are the ones reported, but for
    // an empty system identifier the given one stands in, so relative references resolve
    // against the document's path.
    LXercesValidationInputSource(const LStringInputSource& source, std::u16string systemId)
        : m_source(source), m_systemIdGiven(std::move(systemId)) {}

    XERCES_CPP_NAMESPACE::BinInputStream* makeStream() const override {
        return m_source.CreateStream().release();
    }
    const XMLCh* getEncoding() const override { return m_source.getEncoding(); }
    const XMLCh* getPublicId() const override { return m_source.getPublicId(); }
    const XMLCh* getSystemId() const override {
        const XMLCh* own = m_source.getSystemId();
        return own && *own ? own : m_systemIdGiven.c_str();
    }

private:
    const LStringInputSource& m_source;
    std::u16string m_systemIdGiven;
};
