#include "engine/xml/LFileInputSource.h"

#include <cerrno>

#include <unistd.h>

#include <xercesc/framework/URLInputSource.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/XMLExceptMsgs.hpp>
#include <xercesc/util/XMLURL.hpp>

#include "engine/xml/LXercesFileMgr.h"

XERCES_CPP_NAMESPACE_USE

namespace {

// Reads a descriptor to its end; owns it.
class FdBinInputStream : public BinInputStream {
public:
    explicit FdBinInputStream(int fd) : m_fd(fd) {}
    ~FdBinInputStream() override { ::close(m_fd); }
    FdBinInputStream(const FdBinInputStream&) = delete;
    FdBinInputStream& operator=(const FdBinInputStream&) = delete;

    XMLFilePos curPos() const override { return m_position; }
    XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override {
        for (;;) {
            const ssize_t n = ::read(m_fd, toFill, maxToRead);
            if (n >= 0) {
                m_position += static_cast<XMLFilePos>(n);
                return static_cast<XMLSize_t>(n);
            }
            if (errno != EINTR)
                ThrowXML(XMLPlatformUtilsException, XMLExcepts::File_CouldNotReadFromFile);
        }
    }
    const XMLCh* getContentType() const override { return nullptr; }

private:
    int m_fd;
    XMLFilePos m_position = 0;
};

} // namespace

LFileInputSource::LFileInputSource(const std::u16string& path) : LocalFileInputSource(path.c_str()) {}

std::unique_ptr<InputSource> LFileInputSource::ForDocument(const std::u16string& pathOrUrl) {
    XMLURL url;
    if (XMLURL::parse(pathOrUrl.c_str(), url) && !url.isRelative())
        return std::make_unique<URLInputSource>(url);
    return std::make_unique<LFileInputSource>(pathOrUrl);
}

BinInputStream* LFileInputSource::makeStream() const {
    std::u16string reason;
    const int fd = LXercesFileMgr::OpenForReading(getSystemId(), false, reason);
    if (fd < 0)
        return nullptr;
    return new (getMemoryManager()) FdBinInputStream(fd);
}
