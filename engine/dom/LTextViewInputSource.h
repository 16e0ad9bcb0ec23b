// The caller's UTF-16 text served in place for one parse (the text outlives the parser): the
// same encoding and empty identifiers as LStringInputSource, without a copy of a large text.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/BinInputStream.hpp>

class LTextViewInputSource : public xercesc::InputSource {
public:
    explicit LTextViewInputSource(std::u16string_view text) : m_text(text) {}

    // Each call returns a new stream that starts at byte 0 of the same view, and the parser takes
    // ownership of it, so the text must stay alive until the parse ends.
    xercesc::BinInputStream* makeStream() const override { return new Stream(m_text); }
    const XMLCh* getEncoding() const override { return u"UTF-16"; }
    const XMLCh* getPublicId() const override { return u""; }
    const XMLCh* getSystemId() const override { return u""; }
    bool getIssueFatalErrorIfNotFound() const override { return false; }
    // The setters ignore their values, so the encoding and identifiers always stay as the getters
    // above report them.
    void setEncoding(const XMLCh* const) override {}
    void setPublicId(const XMLCh* const) override {}
    void setSystemId(const XMLCh* const) override {}
    void setIssueFatalErrorIfNotFound(const bool) override {}

private:
    class Stream : public xercesc::BinInputStream {
    public:
        explicit Stream(std::u16string_view text) : m_text(text) {}
        XMLFilePos curPos() const override { return m_position; }
        XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override {
            // Sizes are counted in bytes: a view of 10 code units holds 20 bytes, copied in the
            // in-memory order of char16_t.
            const std::uint64_t total = static_cast<std::uint64_t>(m_text.size()) * sizeof(char16_t);
            if (maxToRead == 0 || m_position >= total)
                return 0;
            // A read never passes the end: with 6 bytes left and maxToRead 4096, 6 bytes are
            // copied and the next call returns 0.
            const std::uint64_t n = std::min<std::uint64_t>(maxToRead, total - m_position);
            std::memcpy(toFill, reinterpret_cast<const XMLByte*>(m_text.data()) + m_position, n);
            m_position += n;
            return static_cast<XMLSize_t>(n);
        }
        const XMLCh* getContentType() const override { return nullptr; }

    private:
        std::u16string_view m_text;
        std::uint64_t m_position = 0; // in bytes
    };

    std::u16string_view m_text;
};
