// Parser input over an in-memory UTF-16 text, served as the bytes the document would have when
// saved: in the encoding its own XML declaration names (UTF-8 without one) and with the chosen
// line ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/BinInputStream.hpp>

// Line-end modes; any other value drops line ends.
constexpr std::int32_t kLineEndCRLF = 0;
constexpr std::int32_t kLineEndCR = 1;
constexpr std::int32_t kLineEndLF = 2;

class LStringInputSource_Encoded : public XERCES_CPP_NAMESPACE::InputSource {
public:
    class LStringBinInputStream_Encoded : public XERCES_CPP_NAMESPACE::BinInputStream {
    public:
        LStringBinInputStream_Encoded(std::shared_ptr<const std::u16string> text, std::u16string encodingName,
                                      std::int32_t lineEndMode);
        XMLFilePos curPos() const override { return m_position; }
        XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override;
        const XMLCh* getContentType() const override { return nullptr; }
        // Converts the text once. Characters that the encoding cannot represent, or an encoding
        // that the converter does not know, throw a TranscodingException.
        void Convert();

    private:
        std::shared_ptr<const std::u16string> m_text;
        std::string m_bytes;
        bool m_converted = false;
        std::u16string m_encodingName;
        std::uint64_t m_position = 0;
        std::int32_t m_lineEndMode;
    };

    // encodingName empty: taken from the text's XML declaration.
    LStringInputSource_Encoded(std::u16string text, std::int32_t lineEndMode,
                               std::u16string encodingName = {});

    // A new stream over the converted text, owned by the parser that takes it; throws a
    // TranscodingException when the text cannot be served in its encoding.
    XERCES_CPP_NAMESPACE::BinInputStream* makeStream() const override;
    // The name set or declared (lowercased), else "UTF-8".
    const XMLCh* getEncoding() const override { return m_encodingName.c_str(); }
    const XMLCh* getPublicId() const override { return u""; }
    const XMLCh* getSystemId() const override { return u""; }
    bool getIssueFatalErrorIfNotFound() const override { return false; }
    void setEncoding(const XMLCh* const) override {}
    void setPublicId(const XMLCh* const) override {}
    void setSystemId(const XMLCh* const) override {}
    void setIssueFatalErrorIfNotFound(const bool) override {}

    // The encoding named by the text's XML declaration, lowercased; empty when none.
    static std::u16string FindDeclaredEncoding(std::u16string_view text);
    // Rewrites every line end (CR LF, LF CR, CR, LF) in the mode's form.
    static std::u16string ConvertLineEnds(std::u16string_view text, std::int32_t lineEndMode);

private:
    std::shared_ptr<const std::u16string> m_text;
    std::int32_t m_lineEndMode;
    std::u16string m_encodingName;
};
