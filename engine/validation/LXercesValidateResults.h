// The results of the XML validator: GetResult hands out the stored records, and Clone keeps
// each record's class (with its byte offset).
#pragma once

#include "engine/validation/LValidateResults.h"

// The DOM and SAX error handlers bound to these results belong to the validator
// (DOMQuorvinErrorHandler and SAXQuorvinErrorHandler); it adds them to this class.
class DOMQuorvinErrorHandler;
class SAXQuorvinErrorHandler;

class LXercesValidateResults : public LValidateResults {
public:
    LXercesValidateResults() { m_handsOutCopies = false; }

    LValidateResultRef GetResult(std::uint32_t index) const override;
    std::unique_ptr<LValidateResults> Clone(std::int32_t limit) const override;

protected:
    LXercesValidateResults(const LXercesValidateResults& other) : LValidateResults(other) {}
};
