/*
 * Appends each serializer piece to the memory buffer until the first failure, which is kept as the
 * error text.
 */
#include "engine/xml/LStringXMLFormatTarget.h"

#include <cstdint>
#include <limits>

XERCES_CPP_NAMESPACE_USE

void LStringXMLFormatTarget::writeChars(const XMLByte* const toWrite, const XMLSize_t count,
                                        XMLFormatter* const) {
    // After the first error, every later piece is dropped.
    if (!toWrite || count == 0 || HasError())
        return;
    // AppendBytes takes a 32-bit count, so a larger piece is refused here rather than cut short.
    if (count > std::numeric_limits<std::uint32_t>::max()) {
        m_errorText = u"Output piece too large for the memory buffer";
        return;
    }
    if (!m_buffer.AppendBytes(toWrite, static_cast<std::uint32_t>(count)))
        m_errorText = u"Out of memory while collecting the output";
}
