#include "engine/validation/SAXQuorvinErrorHandler.h"

#include <algorithm>

#include <unistd.h>

#include <xercesc/sax/SAXParseException.hpp>

#include "engine/results/LValidateResults.h"
#include "engine/util/PathUtils.h"
#include "engine/validation/LXercesValidateResult.h"
#include "engine/xml/LXercesFileMgr.h"
#include "engine/xml/XercesMessages.h"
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

std::u16string Text(const XMLCh* text) {
    return text ? std::u16string(text) : std::u16string();
}

// The parser's message, with the system's reason when it could not open the document itself:
// its own message names the file but not why.
std::u16string Description(const SAXParseException& exc) {
    static constexpr std::u16string_view kCannotOpen = u"unable to open primary document entity '";
    std::u16string message = Text(exc.getMessage());
    if (message.rfind(kCannotOpen, 0) != 0 || message.back() != u'\'')
        return message;
    const std::u16string path = message.substr(kCannotOpen.size(), message.size() - kCannotOpen.size() - 1);
    // Looked at again without waiting: the failure was the open's, so it comes back.
    std::u16string reason;
    const int fd =
        path.find(u"://") == std::u16string::npos ? LXercesFileMgr::OpenForReading(path, true, reason) : -1;
    if (fd >= 0)
        ::close(fd);
    else if (!reason.empty())
        message += u"\nReason: " + reason;
    return message;
}

} // namespace

void SAXQuorvinErrorHandler::warning(const SAXParseException& exc) {
    AddError(kResultWarning, exc);
}
void SAXQuorvinErrorHandler::error(const SAXParseException& exc) {
    AddError(kResultError, exc);
}

void SAXQuorvinErrorHandler::fatalError(const SAXParseException& exc) {
    const XMLCh* message = exc.getMessage() ? exc.getMessage() : u"";
    const XMLCh* entity = exc.getSystemId() ? exc.getSystemId() : u"";
    if (m_inRun && m_runMessage == message && m_runEntity == entity) {
        if (exc.getLineNumber() == m_runLine && exc.getColumnNumber() == m_runColumn) {
            // The same error at the same place a third time: the parser is not getting anywhere.
            if (++m_samePlaceRepeats >= 3)
                Stop(exc, false);
            return;
        }
        // The same error at the next place: one more of the run, which one record stands for.
        m_samePlaceRepeats = 1;
        m_runLine = exc.getLineNumber();
        m_runColumn = exc.getColumnNumber();
        if (++m_runRepeats >= kMaxRecords)
            Stop(exc, true);
        return;
    }
    AddError(3, exc);
    m_inRun = true;
    m_runMessage = message;
    m_runEntity = entity;
    m_runLine = exc.getLineNumber();
    m_runColumn = exc.getColumnNumber();
    m_samePlaceRepeats = 1;
}

void SAXQuorvinErrorHandler::AddError(std::int32_t type, const SAXParseException& exc) {
    Finish();
    const std::int32_t resultType = type == kResultWarning ? kResultWarning : kResultError;
    const bool isError = resultType == kResultError;
    const std::uint32_t count = m_owner->GetCount();
    const bool atLimit = m_limit > 0 && count >= static_cast<std::uint32_t>(m_limit);
    const bool atCap = count >= kMaxRecords;
    if (atLimit || atCap) {
        // The verdict needs one error: the first is kept even past the limits.
        if (isError && m_owner->GetErrorCount() == 0)
            m_runRecord = Record(resultType, exc, Description(exc));
        // Nothing further can change the verdict: the parse ends here.
        if (m_owner->GetErrorCount() > 0)
            Stop(exc, atCap);
        // Only warnings so far: the parse goes on for the errors that may follow.
        if (atCap && !m_warningsDropped) {
            m_warningsDropped = true;
            Record(kResultMessage, exc, kWarningsDroppedText);
        }
        return;
    }
    m_runRecord = Record(resultType, exc, Description(exc));
}

LValidateResult* SAXQuorvinErrorHandler::Record(std::int32_t type, const SAXParseException& exc,
                                                const std::u16string& description) {
    auto record = std::make_unique<LXercesValidateResult>();
    record->m_type = type;
    record->m_line = static_cast<std::uint32_t>(exc.getLineNumber());
    record->m_column = static_cast<std::uint32_t>(exc.getColumnNumber());
    if (m_fileKey.empty() && !m_owner->m_path.empty())
        m_fileKey = FileKey(m_owner->m_path);
    const XMLCh* systemId = exc.getSystemId();
    if (systemId && *systemId && FileKey(systemId) != m_fileKey)
        record->m_file = systemId;
    record->SetDescription(description);
    LValidateResult* stored = record.get();
    m_owner->AddResult(std::move(record));
    return stored;
}

void SAXQuorvinErrorHandler::Finish() {
    if (m_runRecord && m_runRepeats > 0) {
        // The run's record says how often the error came and where it came last.
        m_runRecord->m_description +=
            FormatXercesMessage(u" (%s more times in a row, the last at line %s, column %s)",
                                {DecimalText(static_cast<long long>(m_runRepeats)),
                                 DecimalText(static_cast<long long>(m_runLine)),
                                 DecimalText(static_cast<long long>(m_runColumn))});
    }
    m_inRun = false;
    m_runRecord = nullptr;
    m_runRepeats = 0;
    m_samePlaceRepeats = 0;
}

void SAXQuorvinErrorHandler::Stop(const SAXParseException& exc, bool withNote) {
    Finish();
    if (withNote)
        Record(kResultMessage, exc, kStoppedText);
    m_stopped = true;
    throw exc;
}
