/*
 * Serves a UTF-16 text to the parser as bytes in a chosen encoding: the one the caller names, else
 * the one declared in the text's XML declaration, else UTF-8. Each stream first normalizes line
 * ends, then encodes the whole text once in Convert and caches the bytes, which readBytes then
 * hands out. UTF-8 and UTF-16 are encoded directly and every other name through the parser's
 * transcoding service. makeStream converts eagerly, while a stream made any other way converts on
 * its first read.
 */
#include "engine/xml/LStringInputSource_Encoded.h"
#include "platform/AsciiText.h"

#include <algorithm>
#include <cstring>

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/TranscodingException.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUniDefs.hpp>

#include "platform/Utf.h"

XERCES_CPP_NAMESPACE_USE

namespace {
// The four XML whitespace characters.
bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

} // namespace

// Finds the first "<?xml" anywhere in the text, not only at its start, and reads up to the next
// "?>". The result is lowercased, and no blanks may stand around "=". For example, <?xml
// version="1.0" encoding='ISO-8859-1'?> gives "iso-8859-1", while encoding = "x" gives an empty
// name.
std::u16string LStringInputSource_Encoded::FindDeclaredEncoding(std::u16string_view text) {
    const std::size_t start = text.find(u"<?xml");
    if (start == std::u16string_view::npos)
        return {};
    const std::size_t end = text.find(u"?>", start);
    if (end == std::u16string_view::npos)
        return {};
    std::u16string decl(text.substr(start, end + 1 - start));
    for (char16_t& c : decl)
        c = qv::AsciiToLower(c);
    const std::size_t at = decl.find(u"encoding=");
    if (at == std::u16string::npos || at == 0)
        return {};
    // Nine is the length of "encoding=".
    std::size_t pos = at + 9;
    if (pos >= decl.size())
        return {};
    std::size_t stop;
    if (decl[pos] == u'"' || decl[pos] == u'\'') {
        const char16_t quote = decl[pos];
        ++pos;
        // An unclosed quote runs to the end of the declaration.
        stop = decl.find(quote, pos);
        if (stop == std::u16string::npos)
            stop = decl.size();
    } else {
        stop = pos;
        while (stop < decl.size() && !IsBlank(decl[stop]) && decl[stop] != u'?')
            ++stop;
    }
    return decl.substr(pos, stop - pos);
}

std::u16string LStringInputSource_Encoded::ConvertLineEnds(std::u16string_view text,
                                                           std::int32_t lineEndMode) {
    // Each line end becomes the mode's sequence, and an unknown mode drops line ends altogether.
    // For "a\r\n\n" in kLineEndCRLF mode the CR LF is one end and the lone LF another, giving
    // "a\r\n\r\n".
    std::u16string out;
    // Leaves room for LFs that grow into CR LF.
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c != u'\r' && c != u'\n') {
            out.push_back(c);
            continue;
        }
        // CR LF and LF CR are one line end, as are a lone CR and a lone LF.
        if (i + 1 < text.size() && (text[i + 1] == u'\r' || text[i + 1] == u'\n') && text[i + 1] != c)
            ++i;
        switch (lineEndMode) {
        case kLineEndCRLF:
            out += u"\r\n";
            break;
        case kLineEndCR:
            out.push_back(u'\r');
            break;
        case kLineEndLF:
            out.push_back(u'\n');
            break;
        default:
            break;
        }
    }
    return out;
}

LStringInputSource_Encoded::LStringInputSource_Encoded(std::u16string text, std::int32_t lineEndMode,
                                                       std::u16string encodingName)
    : m_text(std::make_shared<const std::u16string>(std::move(text))), m_lineEndMode(lineEndMode),
      m_encodingName(std::move(encodingName)) {
    // An explicit name wins, then the declared one, then UTF-8.
    if (m_encodingName.empty())
        m_encodingName = FindDeclaredEncoding(*m_text);
    if (m_encodingName.empty())
        m_encodingName = u"UTF-8";
    // The parser's own UTF-8 and UTF-16 readers know only the hyphenated names; under another
    // converter "UTF-16" without a byte order mark would be read big-endian.
    if (qv::EqualsAsciiNoCase(m_encodingName, u"UTF_16"))
        m_encodingName = u"utf-16";
    else if (qv::EqualsAsciiNoCase(m_encodingName, u"UTF_8"))
        m_encodingName = u"utf-8";
}

BinInputStream* LStringInputSource_Encoded::makeStream() const {
    // Converted here, so that a failure reaches the parser before it builds a reader (it does
    // not clean up after a reader whose first read throws).
    auto stream = std::make_unique<LStringBinInputStream_Encoded>(m_text, m_encodingName, m_lineEndMode);
    stream->Convert();
    return stream.release();
}

LStringInputSource_Encoded::LStringBinInputStream_Encoded::LStringBinInputStream_Encoded(
    std::shared_ptr<const std::u16string> text, std::u16string encodingName, std::int32_t lineEndMode)
    : m_text(std::move(text)), m_encodingName(std::move(encodingName)), m_lineEndMode(lineEndMode) {}

// m_converted is set only on success, so after a throw a later read tries again from empty bytes.
void LStringInputSource_Encoded::LStringBinInputStream_Encoded::Convert() {
    if (m_converted)
        return;
    m_bytes.clear();
    const std::u16string text = ConvertLineEnds(*m_text, m_lineEndMode);
    if (qv::EqualsAsciiNoCase(m_encodingName, u"UTF-8") || qv::EqualsAsciiNoCase(m_encodingName, u"UTF_8")) {
        m_bytes = qv::Utf16ToUtf8(text);
        m_converted = true;
        return;
    }
    if (qv::EqualsAsciiNoCase(m_encodingName, u"UTF-16") ||
        qv::EqualsAsciiNoCase(m_encodingName, u"UTF_16")) {
        // The parser reads "UTF-16" without a byte order mark in the machine's order.
        m_bytes.assign(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
        m_converted = true;
        return;
    }
    // Every other encoding through the parser's own converter, so that what is served here is
    // exactly what the parser decodes.
    XMLTransService::Codes code = XMLTransService::Ok;
    std::unique_ptr<XMLTranscoder> transcoder(
        XMLPlatformUtils::fgTransService->makeNewTranscoderFor(m_encodingName.c_str(), code, 16 * 1024));
    if (!transcoder || code != XMLTransService::Ok)
        ThrowXML1(TranscodingException, XMLExcepts::Trans_CantCreateCvtrFor, m_encodingName.c_str());
    // Four output bytes for each input code unit of a chunk.
    std::string block(64 * 1024, '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        XMLSize_t eaten = 0;
        // For example, with more text to follow, a 16384-unit chunk ending in a high surrogate
        // such as 0xD83D shrinks to 16383, so the pair goes whole into the next call.
        XMLSize_t chunk = std::min<std::size_t>(text.size() - done, 16 * 1024);
        // Never split a surrogate pair between two calls.
        if (done + chunk < text.size() && chunk > 1 && text[done + chunk - 1] >= 0xD800 &&
            text[done + chunk - 1] <= 0xDBFF)
            --chunk;
        const XMLSize_t produced =
            transcoder->transcodeTo(text.data() + done, chunk, reinterpret_cast<XMLByte*>(block.data()),
                                    block.size(), eaten, XMLTranscoder::UnRep_Throw);
        // A call that neither consumed nor produced anything would loop forever, so it is treated
        // as unrepresentable text.
        if (eaten == 0 && produced == 0)
            ThrowXML1(TranscodingException, XMLExcepts::Trans_Unrepresentable, m_encodingName.c_str());
        m_bytes.append(block.data(), produced);
        // Advances by what the transcoder actually consumed, which may be less than the chunk.
        done += eaten;
    }
    m_converted = true;
}

XMLSize_t LStringInputSource_Encoded::LStringBinInputStream_Encoded::readBytes(XMLByte* const toFill,
                                                                               const XMLSize_t maxToRead) {
    // Only a stream not made through makeStream gets here unconverted.
    if (!m_converted)
        Convert();
    if (maxToRead == 0 || m_position >= m_bytes.size())
        return 0;
    // Copies from the cached bytes the way the plain string stream does, with m_position counted
    // in bytes.
    const std::uint64_t n = std::min<std::uint64_t>(maxToRead, m_bytes.size() - m_position);
    std::memcpy(toFill, m_bytes.data() + m_position, n);
    m_position += n;
    return static_cast<XMLSize_t>(n);
}
