// Turns DOM errors (serializer and DOM parser) into records of the results that embed it.
#pragma once

#include <xercesc/dom/DOMErrorHandler.hpp>

class LValidateResults;

class DOMQuorvinErrorHandler : public xercesc::DOMErrorHandler {
public:
    explicit DOMQuorvinErrorHandler(LValidateResults* owner) : m_owner(owner) {}

    // True (processing goes on) until the owner holds as many records as a parse may keep.
    bool handleError(const xercesc::DOMError& domError) override;

private:
    LValidateResults* m_owner;
    bool m_stopped = false;
};
