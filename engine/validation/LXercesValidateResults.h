// The results of the XML validator: GetResult hands out the stored records, and Clone keeps
// each record's class (with its byte offset).
#pragma once

#include "engine/results/LValidateResults.h"
#include "engine/validation/DOMQuorvinErrorHandler.h"
#include "engine/validation/SAXQuorvinErrorHandler.h"

class LXercesValidateResults : public LValidateResults {
public:
    LXercesValidateResults() { m_handsOutCopies = false; }
    LXercesValidateResults& operator=(const LXercesValidateResults&) = delete;

    LValidateResultRef GetResult(std::uint32_t index) const override;
    std::unique_ptr<LValidateResults> Clone(std::int32_t limit) const override;

    // The parser's error handlers, bound to these results.
    DOMQuorvinErrorHandler& GetDOMErrorHandler() { return m_domErrorHandler; }
    SAXQuorvinErrorHandler& GetSAXErrorHandler() { return m_saxErrorHandler; }

protected:
    // The copy gets handlers of its own, bound to itself.
    LXercesValidateResults(const LXercesValidateResults& other)
        : LValidateResults(other), m_saxErrorHandler(this) {
        m_saxErrorHandler.SetLimit(other.m_saxErrorHandler.GetLimit());
    }

private:
    DOMQuorvinErrorHandler m_domErrorHandler{this};
    SAXQuorvinErrorHandler m_saxErrorHandler{this};
};
