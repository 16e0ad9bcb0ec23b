/*
 * Serves the parser's file operations over POSIX descriptors. Every open goes through
 * OpenForReading with regularOnly set, is logged, and returns the descriptor plus one as the
 * handle. The other methods turn the handle back with ToFd, retry calls that a signal interrupts,
 * and report failures as XMLPlatformUtilsException with the library's messages. Paths are
 * converted between UTF-16 and native bytes at each boundary.
 */
#include "engine/xml/LXercesFileMgr.h"

#include "engine/xml/LEntityExpansionGuard.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLExceptMsgs.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUniDefs.hpp>

#include "engine/util/RunLedger.h"
#include "engine/xml/LReadLog.h"
#include "platform/FileKind.h"
#include "platform/Utf.h"

XERCES_CPP_NAMESPACE_USE

namespace {

// Handles are descriptors + 1, so that descriptor 0 is no null handle.
FileHandle ToHandle(int fd) {
    // For example, descriptor 0 becomes handle 1 and descriptor 5 becomes handle 6.
    return reinterpret_cast<FileHandle>(static_cast<std::intptr_t>(fd) + 1);
}

// A null handle throws instead of turning into descriptor -1.
int ToFd(FileHandle f, MemoryManager* manager) {
    if (!f)
        ThrowXMLwithMemMgr(XMLPlatformUtilsException, XMLExcepts::CPtr_PointerIsZero, manager);
    return static_cast<int>(reinterpret_cast<std::intptr_t>(f) - 1);
}

XMLCh* Replicate(const std::u16string& text, MemoryManager* manager) {
    return XMLString::replicate(text.c_str(), manager);
}

} // namespace

int LXercesFileMgr::OpenForReading(const std::u16string& path, bool regularOnly, std::u16string& reason) {
    const std::string native = qv::PathToNative(path);
    // O_NONBLOCK: opening a FIFO without a writer returns at once instead of waiting for one;
    // it has no effect on reading a regular file.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (regularOnly ? O_NONBLOCK : 0);
    int fd;
    do {
        fd = ::open(native.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        reason = qv::Utf8ToUtf16(std::strerror(errno));
        return -1;
    }
    // A folder opens but cannot be read: refused here, the parser says it cannot open it
    // instead of failing in the middle of setting up its reader.
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    // With regularOnly, a failed fstat or any kind but a regular file is refused; without it, only
    // a known folder is refused, and a failed fstat lets the descriptor through.
    if (regularOnly ? !known || !S_ISREG(st.st_mode) : known && S_ISDIR(st.st_mode)) {
        reason = u"not a regular file: " + qv::FileKindText(st.st_mode);
        ::close(fd);
        return -1;
    }
    return fd;
}

FileHandle LXercesFileMgr::Open(const std::u16string& path, bool toWrite, MemoryManager* manager) {
    // Files are written by AtomicFile, never in place by the library.
    if (toWrite)
        return nullptr;
    std::u16string reason;
    // regularOnly is always set here. The reason text is dropped, and the parser reports the null
    // handle itself.
    const int fd = OpenForReading(path, true, reason);
    // Failed attempts are logged too, with descriptor -1; only successful opens reach the run
    // ledger.
    LReadLog::NoteFile(path, fd);
    if (fd >= 0)
        LRunLedger::NoteRead(path);
    return fd < 0 ? nullptr : ToHandle(fd);
}

FileHandle LXercesFileMgr::fileOpen(const XMLCh* path, bool toWrite, MemoryManager* manager) {
    return path ? Open(path, toWrite, manager) : nullptr;
}

FileHandle LXercesFileMgr::fileOpen(const char* path, bool toWrite, MemoryManager* manager) {
    // The char path is taken as native bytes and converted, so it reaches OpenForReading as the
    // same UTF-16 path.
    return path ? Open(qv::NativeToPath(path), toWrite, manager) : nullptr;
}

FileHandle LXercesFileMgr::openStdIn(MemoryManager* manager) {
    // A close-on-exec copy of standard input, so fileClose releases the copy and leaves descriptor
    // 0 open.
    const int fd = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        ThrowXMLwithMemMgr(XMLPlatformUtilsException, XMLExcepts::File_CouldNotDupHandle, manager);
    return ToHandle(fd);
}

void LXercesFileMgr::fileClose(FileHandle f, MemoryManager* manager) {
    // An interrupted close is neither thrown nor retried.
    if (::close(ToFd(f, manager)) != 0 && errno != EINTR)
        ThrowXMLwithMemMgr(XMLPlatformUtilsException, XMLExcepts::File_CouldNotCloseFile, manager);
}

void LXercesFileMgr::fileReset(FileHandle f, MemoryManager* manager) {
    if (::lseek(ToFd(f, manager), 0, SEEK_SET) < 0)
        ThrowXMLwithMemMgr(XMLPlatformUtilsException, XMLExcepts::File_CouldNotResetFile, manager);
}

XMLFilePos LXercesFileMgr::curPos(FileHandle f, MemoryManager* manager) {
    const off_t pos = ::lseek(ToFd(f, manager), 0, SEEK_CUR);
    if (pos < 0)
        ThrowXMLwithMemMgr(XMLPlatformUtilsException, XMLExcepts::File_CouldNotGetCurPos, manager);
    return static_cast<XMLFilePos>(pos);
}

XMLFilePos LXercesFileMgr::fileSize(FileHandle f, MemoryManager* manager) {
    struct stat st {};
    if (::fstat(ToFd(f, manager), &st) != 0)
        ThrowXMLwithMemMgr(XMLPlatformUtilsException, XMLExcepts::File_CouldNotGetSize, manager);
    return static_cast<XMLFilePos>(st.st_size);
}

XMLSize_t LXercesFileMgr::fileRead(FileHandle f, XMLSize_t byteCount, XMLByte* buffer,
                                   MemoryManager* manager) {
    const int fd = ToFd(f, manager);
    if (!buffer)
        ThrowXMLwithMemMgr(XMLPlatformUtilsException, XMLExcepts::CPtr_PointerIsZero, manager);
    for (;;) {
        // A short count is returned as it is; 0 marks the end of the file and is still reported to
        // the guard.
        const ssize_t n = ::read(fd, buffer, byteCount);
        if (n >= 0) {
            // Within the parse's budget of referenced files, or the document is refused.
            LEntityExpansionGuard::ExternalBytesRead(static_cast<std::size_t>(n));
            return static_cast<XMLSize_t>(n);
        }
        if (errno != EINTR)
            ThrowXMLwithMemMgr(XMLPlatformUtilsException, XMLExcepts::File_CouldNotReadFromFile, manager);
    }
}

void LXercesFileMgr::fileWrite(FileHandle f, XMLSize_t byteCount, const XMLByte* buffer,
                               MemoryManager* manager) {
    const int fd = ToFd(f, manager);
    if (!buffer)
        ThrowXMLwithMemMgr(XMLPlatformUtilsException, XMLExcepts::CPtr_PointerIsZero, manager);
    // Partial writes advance the buffer until every byte is written; a write of zero bytes throws
    // instead of looping.
    while (byteCount > 0) {
        const ssize_t n = ::write(fd, buffer, byteCount);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ThrowXMLwithMemMgr(XMLPlatformUtilsException, XMLExcepts::File_CouldNotWriteToFile, manager);
        buffer += n;
        byteCount -= static_cast<XMLSize_t>(n);
    }
}

XMLCh* LXercesFileMgr::getFullPath(const XMLCh* srcPath, MemoryManager* manager) {
    if (!srcPath)
        ThrowXMLwithMemMgr(XMLPlatformUtilsException, XMLExcepts::CPtr_PointerIsZero, manager);
    // realpath resolves symbolic links, . and .., and fails for a path that does not exist; the
    // string it allocates is freed after conversion.
    char* resolved = ::realpath(qv::PathToNative(srcPath).c_str(), nullptr);
    if (!resolved)
        ThrowXMLwithMemMgr(XMLPlatformUtilsException, XMLExcepts::File_CouldNotGetBasePathName, manager);
    const std::u16string path = qv::NativeToPath(resolved);
    std::free(resolved);
    // The copy is allocated by the parser's memory manager.
    return Replicate(path, manager);
}

XMLCh* LXercesFileMgr::getCurrentDirectory(MemoryManager* manager) {
    char* folder = ::getcwd(nullptr, 0);
    if (!folder)
        ThrowXMLwithMemMgr(XMLPlatformUtilsException, XMLExcepts::File_CouldNotGetBasePathName, manager);
    const std::u16string path = qv::NativeToPath(folder);
    std::free(folder);
    return Replicate(path, manager);
}

bool LXercesFileMgr::isRelative(const XMLCh* toCheck, MemoryManager*) {
    // Null and empty paths are not relative. Any other path is relative unless it starts with /,
    // e.g. a/b.dtd is relative and /a/b.dtd is not.
    return toCheck && toCheck[0] && toCheck[0] != chForwardSlash;
}
