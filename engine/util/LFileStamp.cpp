/*
 * Builds an LFileStamp from a stat result taken by path or by open descriptor. Anything but a
 * regular file, or a failing stat, yields false and leaves the stamp as it was.
 */
#include "engine/util/LFileStamp.h"

#include <sys/stat.h>

#include "platform/Utf.h"

namespace {

bool FromStat(const struct stat& st, LFileStamp& stamp) {
    if (!S_ISREG(st.st_mode))
        return false;
    stamp.m_device = st.st_dev;
    stamp.m_inode = st.st_ino;
    stamp.m_size = st.st_size;
    // Seconds and nanoseconds are joined into one count of nanoseconds: for example, 2 s and 500
    // ns give 2000000500. Stamps that differ only below a second therefore still compare unequal.
    stamp.m_modifiedNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.m_changedNs = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return true;
}

} // namespace

bool LFileStamp::Take(const std::u16string& path, LFileStamp& stamp) {
    struct stat st;
    return stat(qv::PathToNative(path).c_str(), &st) == 0 && FromStat(st, stamp);
}

bool LFileStamp::FromStatus(const struct stat& st, LFileStamp& stamp) {
    return FromStat(st, stamp);
}

bool LFileStamp::TakeOpen(int fd, LFileStamp& stamp) {
    struct stat st;
    return fstat(fd, &st) == 0 && FromStat(st, stamp);
}

bool LFileStamp::operator==(const LFileStamp& other) const {
    return m_device == other.m_device && m_inode == other.m_inode && m_size == other.m_size &&
           m_modifiedNs == other.m_modifiedNs && m_changedNs == other.m_changedNs;
}
