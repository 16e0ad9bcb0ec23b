/*
 * Builds the input sources for the document the user names. ForDocument picks a URL source or this
 * class. ReadSmallFile reads a small regular file whole, so that ForBytes can give it to the
 * parser more than once. makeStream opens the path through LXercesFileMgr and hands the descriptor
 * to FdBinInputStream, which reads it to its end and closes it when the stream is destroyed.
 */
#include "engine/xml/LFileInputSource.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/URLInputSource.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/XMLExceptMsgs.hpp>
#include <xercesc/util/XMLURL.hpp>

#include "engine/xml/LXercesFileMgr.h"
#include "platform/Utf.h"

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
            // A read interrupted by a signal is retried; 0 means end of input, and any other
            // failure throws the library's read error.
            const ssize_t n = ::read(m_fd, toFill, maxToRead);
            if (n >= 0) {
                // curPos counts the bytes handed out so far.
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
    // Only a location that parses as a URL and is not relative is fetched; anything else is a
    // path.
    if (XMLURL::parse(pathOrUrl.c_str(), url) && !url.isRelative())
        return std::make_unique<URLInputSource>(url);
    return std::make_unique<LFileInputSource>(pathOrUrl);
}

bool LFileInputSource::ReadSmallFile(const std::u16string& path, std::size_t maxBytes, std::string& bytes) {
    // Only an absolute path is read here; a relative one returns false and is read the usual way.
    if (path.empty() || path.front() != u'/')
        return false;
    // Without blocking, and only a regular file: a FIFO or a device is left to the usual reading.
    const std::string native = qv::PathToNative(path);
    int fd;
    do {
        // Retried while a signal interrupts the open.
        fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat st {};
    // An empty size is left to the usual reading too: files of /proc tell no size.
    bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
                static_cast<std::uint64_t>(st.st_size) <= maxBytes;
    if (read) {
        // The file as it was when it was opened: as many bytes as it had then (fewer if it
        // shrank meanwhile).
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t filled = 0;
        while (filled < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
            // End of file before the size was reached means the file shrank; bytes keeps what was
            // read.
            if (n == 0)
                break;
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                // On a read error the result is false, and bytes may hold part of the file.
                read = false;
                break;
            }
            filled += static_cast<std::size_t>(n);
        }
        bytes.resize(filled);
    }
    ::close(fd);
    return read;
}

std::unique_ptr<InputSource> LFileInputSource::ForBytes(const std::u16string& systemId,
                                                        const std::string& bytes) {
    // The source points at the caller's bytes without copying them, which is why they must outlive
    // it.
    auto source = std::make_unique<MemBufInputSource>(reinterpret_cast<const XMLByte*>(bytes.data()),
                                                      bytes.size(), systemId.c_str(), false);
    source->setCopyBufToStream(false);
    return source;
}

BinInputStream* LFileInputSource::makeStream() const {
    std::u16string reason;
    // The reason is not used: a null stream lets the parser report the failure itself.
    const int fd = LXercesFileMgr::OpenForReading(getSystemId(), false, reason);
    if (fd < 0)
        return nullptr;
    // Allocated with the source's memory manager, which the library's stream types use for
    // allocation.
    return new (getMemoryManager()) FdBinInputStream(fd);
}
