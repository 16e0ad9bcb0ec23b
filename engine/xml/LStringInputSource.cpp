/*
 * Serves the raw bytes of a UTF-16 string to the parser. The source keeps the text in a shared
 * pointer to const, and each stream holds that pointer and its own byte position, so streams and
 * the source can go in any order.
 */
#include "engine/xml/LStringInputSource.h"

#include <algorithm>
#include <cstring>

XERCES_CPP_NAMESPACE_USE

XMLSize_t LStringInputSource::LStringBinInputStream::readBytes(XMLByte* const toFill,
                                                               const XMLSize_t maxToRead) {
    // The size is counted in bytes: three code units are six bytes, so reads of at most four
    // return 4, then 2, then 0.
    const std::uint64_t total = static_cast<std::uint64_t>(m_text->size()) * sizeof(char16_t);
    if (maxToRead == 0 || m_position >= total)
        return 0;
    const std::uint64_t n = std::min<std::uint64_t>(maxToRead, total - m_position);
    // The bytes are copied as they lie in memory, which is why the encoding is UTF-16 in the
    // machine's order.
    std::memcpy(toFill, reinterpret_cast<const XMLByte*>(m_text->data()) + m_position, n);
    m_position += n;
    return static_cast<XMLSize_t>(n);
}

LStringInputSource::LStringInputSource(std::u16string text)
    : m_text(std::make_shared<const std::u16string>(std::move(text))) {}

LStringInputSource::~LStringInputSource() = default;

BinInputStream* LStringInputSource::makeStream() const {
    // Ownership passes from the unique_ptr to the parser.
    return CreateStream().release();
}

const XMLCh* LStringInputSource::getEncoding() const {
    return u"UTF-16";
}

std::unique_ptr<LStringInputSource::LStringBinInputStream> LStringInputSource::CreateStream() const {
    return std::make_unique<LStringBinInputStream>(m_text);
}
