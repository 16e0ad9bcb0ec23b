#include "engine/validation/SAXQuorvinErrorHandler.h"

#include <algorithm>

#include <xercesc/sax/SAXParseException.hpp>

#include "engine/results/LValidateResults.h"
#include "engine/util/PathUtils.h"
#include "engine/validation/LXercesValidateResult.h"
#include "platform/AbsolutePath.h"
#include "platform/Utf.h"

using namespace xercesc;

namespace {

// A path or system identifier in a comparable form: file URLs become paths, relative paths
// absolute (the parser reports the documents it opened by their absolute path), "." and ".."
// steps resolved, then normalised and lowercased.
std::u16string FileKey(std::u16string_view id) {
    std::u16string key(id);
    if (key.rfind(u"file://", 0) == 0)
        key.erase(0, 7);
    std::replace(key.begin(), key.end(), u'\\', u'/');
    if (!key.empty() && key.find(u"://") == std::u16string::npos)
        key = qv::AbsolutePath(key);
    NormalizePath(key, true);
    return key;
}

} // namespace

void SAXQuorvinErrorHandler::warning(const SAXParseException& exc) {
    AddError(kResultWarning, exc);
}
void SAXQuorvinErrorHandler::error(const SAXParseException& exc) {
    AddError(kResultError, exc);
}
void SAXQuorvinErrorHandler::fatalError(const SAXParseException& exc) {
    const std::u16string entity = exc.getSystemId() ? exc.getSystemId() : u"";
    const std::u16string message = exc.getMessage() ? exc.getMessage() : u"";
    if (m_fatalRepeats > 0 && exc.getLineNumber() == m_lastFatalLine &&
        exc.getColumnNumber() == m_lastFatalColumn && entity == m_lastFatalEntity &&
        message == m_lastFatalMessage) {
        // The same error at the same place a third time: the parser is not getting anywhere.
        if (++m_fatalRepeats >= 3) {
            m_stoppedOnRepeat = true;
            throw exc;
        }
    } else {
        m_fatalRepeats = 1;
        m_lastFatalLine = exc.getLineNumber();
        m_lastFatalColumn = exc.getColumnNumber();
        m_lastFatalEntity = entity;
        m_lastFatalMessage = message;
    }
    AddError(3, exc);
}

void SAXQuorvinErrorHandler::AddError(std::int32_t type, const SAXParseException& exc) {
    if (m_limit > 0 && m_owner->GetCount() >= static_cast<std::uint32_t>(m_limit))
        return;
    auto record = std::make_unique<LXercesValidateResult>();
    record->m_type = type == kResultWarning ? kResultWarning : kResultError;
    record->m_line = static_cast<std::uint32_t>(exc.getLineNumber());
    record->m_column = static_cast<std::uint32_t>(exc.getColumnNumber());
    if (m_fileKey.empty() && !m_owner->m_path.empty())
        m_fileKey = FileKey(m_owner->m_path);
    const XMLCh* systemId = exc.getSystemId();
    if (systemId && *systemId && FileKey(systemId) != m_fileKey)
        record->m_file = systemId;
    record->SetDescription(exc.getMessage());
    m_owner->AddResult(std::move(record));
}
