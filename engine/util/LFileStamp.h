// What identifies one state of a file on disk: device, inode, size, modification and
// status-change times. A compiled stylesheet or schema kept between runs is used only while the
// stamps of every file it was built from are unchanged.
#pragma once

#include <cstdint>
#include <string>

struct stat;

struct LFileStamp {
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;
    std::int64_t m_size = 0;
    std::int64_t m_modifiedNs = 0;
    std::int64_t m_changedNs = 0;

    // False when the path is no regular file that can be looked at.
    static bool Take(const std::u16string& path, LFileStamp& stamp);
    // The same for a file already open (what was read, whatever the path names meanwhile).
    static bool TakeOpen(int fd, LFileStamp& stamp);
    // The same from a status taken already.
    static bool FromStatus(const struct stat& st, LFileStamp& stamp);
    bool operator==(const LFileStamp& other) const;
    bool operator!=(const LFileStamp& other) const { return !(*this == other); }
    // The same file with the same content as far as a write tells: device, inode, size and
    // modification time (a new mode, owner or ACL changes only the status time).
    bool SameContent(const LFileStamp& other) const {
        return m_device == other.m_device && m_inode == other.m_inode && m_size == other.m_size &&
               m_modifiedNs == other.m_modifiedNs;
    }
};
