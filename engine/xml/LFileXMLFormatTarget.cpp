/*
 * Writes serializer bytes to a caller's FILE and keeps the first write or flush error as text.
 * After that error, writes and flushes do nothing. Finish flushes and reports whether all bytes
 * got through.
 */
#include "engine/xml/LFileXMLFormatTarget.h"

#include <cerrno>
#include <cstring>

#include "platform/Utf.h"

XERCES_CPP_NAMESPACE_USE

void LFileXMLFormatTarget::SetError(int error) {
    if (m_errorText.empty())
        m_errorText = qv::U16(std::string("Error on writing: ") + std::strerror(error ? error : EIO));
}

void LFileXMLFormatTarget::writeChars(const XMLByte* const toWrite, const XMLSize_t count,
                                      XMLFormatter* const) {
    if (!m_file || count == 0 || HasError())
        return;
    // Cleared first so that an earlier errno is not taken for this call's.
    errno = 0;
    if (std::fwrite(toWrite, 1, count, m_file) != count)
        SetError(errno);
}

void LFileXMLFormatTarget::flush() {
    if (!m_file || HasError())
        return;
    errno = 0;
    if (std::fflush(m_file) != 0)
        SetError(errno);
}

bool LFileXMLFormatTarget::Finish() {
    // Finish with no file fails with its own text, unless an error is already kept.
    if (!m_file && !HasError()) {
        m_errorText = u"Error on writing: no file is open";
        return false;
    }
    flush();
    return !HasError();
}
