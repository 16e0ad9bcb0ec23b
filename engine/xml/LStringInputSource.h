// Parser input over an in-memory UTF-16 text, served as "UTF-16" in the machine's byte order.
#pragma once

#include <memory>
#include <string>

#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/BinInputStream.hpp>

class LStringInputSource : public XERCES_CPP_NAMESPACE::InputSource {
public:
    // The text's bytes from a read position. Streams share the source's text, which never
    // changes, so each one sees the whole text whatever the others did.
    class LStringBinInputStream : public XERCES_CPP_NAMESPACE::BinInputStream {
    public:
        explicit LStringBinInputStream(std::shared_ptr<const std::u16string> text)
            : m_text(std::move(text)) {}
        XMLFilePos curPos() const override { return m_position; }
        XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override;
        const XMLCh* getContentType() const override { return nullptr; }

    private:
        std::shared_ptr<const std::u16string> m_text;
        std::uint64_t m_position = 0; // in bytes
    };

    explicit LStringInputSource(std::u16string text);
    ~LStringInputSource() override;

    // A new stream from the start of the text; the parser that takes it deletes it.
    XERCES_CPP_NAMESPACE::BinInputStream* makeStream() const override;
    const XMLCh* getEncoding() const override;
    const XMLCh* getPublicId() const override { return m_publicId.c_str(); }
    const XMLCh* getSystemId() const override { return m_systemId.c_str(); }
    bool getIssueFatalErrorIfNotFound() const override { return false; }
    void setEncoding(const XMLCh* const) override {}
    void setPublicId(const XMLCh* const publicId) override { m_publicId = publicId ? publicId : u""; }
    void setSystemId(const XMLCh* const systemId) override { m_systemId = systemId ? systemId : u""; }
    void setIssueFatalErrorIfNotFound(const bool) override {}

    void SetSystemIdText(std::u16string_view text) { m_systemId = text; }
    // A new stream from the start of the text, owned by the caller.
    std::unique_ptr<LStringBinInputStream> CreateStream() const;
    const std::u16string& GetText() const { return *m_text; }

private:
    std::shared_ptr<const std::u16string> m_text;
    std::u16string m_publicId;
    std::u16string m_systemId;
};
