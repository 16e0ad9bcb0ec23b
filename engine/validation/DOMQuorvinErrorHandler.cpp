/*
 * Turns each DOM error into a record of the owning results, with its severity mapped to a result
 * type and the locator's line, column and byte offset when the error has one. Once the owner holds
 * the parser handler's record limit, it adds one cut note and returns false.
 */
#include "engine/validation/DOMQuorvinErrorHandler.h"

#include <xercesc/dom/DOMError.hpp>
#include <xercesc/dom/DOMLocator.hpp>

#include "engine/results/LValidateResults.h"
#include "engine/validation/LXercesValidateResult.h"
#include "engine/validation/SAXQuorvinErrorHandler.h"

using namespace xercesc;

bool DOMQuorvinErrorHandler::handleError(const DOMError& domError) {
    // As many records as the parser's handler keeps; then one that says the rest was cut.
    if (m_owner->GetCount() >= SAXQuorvinErrorHandler::kMaxRecords) {
        // m_stopped makes the cut note appear once. The note itself raises the count past the
        // limit, so every later call also lands here and returns false.
        if (!m_stopped) {
            m_stopped = true;
            auto note = std::make_unique<LXercesValidateResult>();
            note->m_type = kResultMessage;
            note->SetDescription(SAXQuorvinErrorHandler::kStoppedText);
            m_owner->AddResult(std::move(note));
        }
        return false;
    }
    auto record = std::make_unique<LXercesValidateResult>();
    switch (domError.getSeverity()) {
    case DOMError::DOM_SEVERITY_WARNING:
        record->m_type = kResultWarning;
        break;
    case DOMError::DOM_SEVERITY_ERROR:
    case DOMError::DOM_SEVERITY_FATAL_ERROR:
        record->m_type = kResultError;
        break;
    // A severity outside the three known ones still keeps the record, with its kind left
    // undefined.
    default:
        record->m_type = kResultUndefined;
        break;
    }
    record->SetDescription(domError.getMessage());
    // Without a locator, the position fields stay as the new record made them.
    if (const DOMLocator* location = domError.getLocation()) {
        record->m_line = static_cast<std::uint32_t>(location->getLineNumber());
        record->m_column = static_cast<std::uint32_t>(location->getColumnNumber());
        record->m_byteOffset = static_cast<std::int64_t>(location->getByteOffset());
    }
    m_owner->AddResult(std::move(record));
    return true;
}
