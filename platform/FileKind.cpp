/*
 * Names file kinds for messages, and opens files for reading only when they are regular. The kind
 * is checked on the opened descriptor, so the check and the read concern the same file.
 */
#include "platform/FileKind.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

std::u16string FileKindText(mode_t mode) {
    if (S_ISDIR(mode))
        return u"a folder";
    if (S_ISFIFO(mode))
        return u"a FIFO";
    if (S_ISCHR(mode))
        return u"a character device";
    if (S_ISBLK(mode))
        return u"a block device";
    if (S_ISSOCK(mode))
        return u"a socket";
    if (S_ISLNK(mode))
        return u"a link";
    return u"not a plain file";
}

int OpenRegularFileForReading(const std::string& path, std::u16string& kind) {
    kind.clear();
    int fd;
    do {
        // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; an interrupted open is
        // retried.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // close may change errno, so fstat's error is kept across it.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        kind = FileKindText(st.st_mode);
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    // Reads of a regular file never wait anyway; the flag goes so that nothing else sees it.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::u16string NotRegularFileReason(const std::string& path) {
    struct stat st {};
    // stat follows links; a failed stat gives an empty reason, and the caller's open then reports
    // the error.
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return {};
    return u"not a regular file: " + FileKindText(st.st_mode);
}

} // namespace qv
