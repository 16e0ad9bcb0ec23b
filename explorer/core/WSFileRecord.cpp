/*
 * Builds one folder entry's record and keeps it in step with the file system. Each record takes a
 * new id from a process-wide counter when constructed. FillFromDisk resets the disk facts and
 * refills them through fstatat; DiffersOnDisk compares two records' facts so a fresh read can be
 * checked against a kept one; TakeDiskFacts copies them over. GetListText derives the row text
 * from the path, relative to the storage's folder when the list is flat.
 */
#include "explorer/core/WSFileRecord.h"

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

#include "explorer/core/WSFileStorage.h"
#include "platform/Utf.h"

namespace {

// Ids start at 1 (0 stands for "no record") and are never handed out twice in a process.
std::atomic<std::uint64_t> g_nextRecordId{1};

// Character and block devices both map to Device; a mode that none of the tests match is Unknown.
LFileKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode))
        return LFileKind::Regular;
    if (S_ISDIR(mode))
        return LFileKind::Folder;
    if (S_ISLNK(mode))
        return LFileKind::Link;
    if (S_ISFIFO(mode))
        return LFileKind::Fifo;
    if (S_ISSOCK(mode))
        return LFileKind::Socket;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return LFileKind::Device;
    return LFileKind::Unknown;
}

// The last three characters must be "/..": "/a/.." matches, "/a/b.." does not.
bool EndsWithParentName(std::u16string_view path) {
    return path == u".." || (path.size() >= 3 && path.substr(path.size() - 3) == u"/..");
}

} // namespace

// A trailing slash gives back the whole path: "/a/b/" returns "/a/b/", not an empty name; "/a/b"
// returns "b".
std::u16string_view FileNameOfPath(std::u16string_view path) {
    const std::size_t slash = path.rfind(u'/');
    if (slash == std::u16string_view::npos || slash + 1 == path.size())
        return path;
    return path.substr(slash + 1);
}

// Relaxed order is enough, since only the uniqueness of the value matters and fetch_add is atomic,
// so two threads never draw the same id.
WSFileRecord::WSFileRecord() : m_id(g_nextRecordId.fetch_add(1, std::memory_order_relaxed)) {}

WSFileRecord::WSFileRecord(std::u16string path) : WSFileRecord() {
    m_path = std::move(path);
}

WSFileRecord::~WSFileRecord() = default;

bool WSFileRecord::IsFile() const {
    return !m_isFolder && !m_isDrive && !m_path.empty() && !EndsWithParentName(m_path);
}

bool WSFileRecord::IsParentEntry() const {
    return m_isFolder && EndsWithParentName(m_path);
}

// Made lazily; FindChildren never creates, so callers that only read allocate nothing.
WSFileStorage& WSFileRecord::GetChildren() {
    if (!m_children)
        m_children = std::make_unique<WSFileStorage>();
    return *m_children;
}

bool WSFileRecord::FillFromDisk(int dirFd, const char* name) {
    const std::u16string_view fileName = FileNameOfPath(m_path);
    m_displayName = std::u16string(fileName);
    // The parent entry gets no stat; its other facts stay as they were.
    if (EndsWithParentName(m_path)) {
        m_isFolder = true;
        m_kind = LFileKind::Folder;
        return true;
    }
    // Reset first so that a failed stat cannot leave the facts of an earlier read behind.
    m_isFolder = false;
    m_kind = LFileKind::Unknown;
    m_size = 0;
    m_modifiedTime = 0;
    m_modifiedNanoseconds = 0;
    m_device = 0;
    m_inode = 0;
    // Only the hidden bit follows the leading dot; other attribute bits are kept.
    if (!fileName.empty() && fileName[0] == u'.')
        m_attributes |= kFileAttributeHidden;
    else
        m_attributes &= ~kFileAttributeHidden;

    // Declared outside the branch because target points into it and must stay valid through both
    // fstatat calls.
    std::string native;
    int at = dirFd;
    const char* target = name;
    // Without both an open folder and a name, the whole path is converted and resolved from the
    // working directory.
    if (dirFd < 0 || !name) {
        native = qv::PathToNative(m_path);
        at = AT_FDCWD;
        target = native.c_str();
    }
    struct stat st {};
    // A link shows what it points to; a broken one is shown as itself.
    if (::fstatat(at, target, &st, 0) != 0 && ::fstatat(at, target, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    // When only the no-follow call succeeded (a broken link), the mode is the link's own, so the
    // kind is Link.
    m_kind = KindOfMode(st.st_mode);
    m_device = static_cast<std::uint64_t>(st.st_dev);
    m_inode = static_cast<std::uint64_t>(st.st_ino);
    // A folder returns here, so its size and times stay 0.
    if (m_kind == LFileKind::Folder) {
        m_isFolder = true;
        return true;
    }
    // Only a regular file has a size; a link, FIFO or device keeps 0 but still gets its
    // modification time.
    if (m_kind == LFileKind::Regular)
        m_size = static_cast<std::int64_t>(st.st_size);
    m_modifiedTime = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    m_modifiedNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    return true;
}

// Display name, attributes and scan time are not compared.
bool WSFileRecord::DiffersOnDisk(const WSFileRecord& other) const {
    return m_kind != other.m_kind || m_isFolder != other.m_isFolder || m_size != other.m_size ||
           m_modifiedTime != other.m_modifiedTime || m_modifiedNanoseconds != other.m_modifiedNanoseconds ||
           m_device != other.m_device || m_inode != other.m_inode;
}

// Path and seen mark also stay as they were.
void WSFileRecord::TakeDiskFacts(const WSFileRecord& other) {
    m_displayName = other.m_displayName;
    m_isFolder = other.m_isFolder;
    m_isDrive = other.m_isDrive;
    m_kind = other.m_kind;
    m_size = other.m_size;
    m_scanTime = other.m_scanTime;
    m_modifiedTime = other.m_modifiedTime;
    m_modifiedNanoseconds = other.m_modifiedNanoseconds;
    m_device = other.m_device;
    m_inode = other.m_inode;
    m_attributes = other.m_attributes;
}

// Flat with folder "/a/b": "/a/b/c/d.xml" gives "c/d.xml"; with folder "/a/b/" the rest "c/d.xml"
// needs no slash removed; a path equal to the folder gives an empty text.
std::u16string WSFileRecord::GetListText(const WSFileStorage& storage, bool flat) const {
    if (flat) {
        const std::u16string& folder = storage.GetFolderPath();
        if (folder.empty() || m_path.compare(0, folder.size(), folder) != 0)
            return m_path;
        std::u16string_view rest = std::u16string_view(m_path).substr(folder.size());
        if (!rest.empty() && rest[0] == u'/')
            rest.remove_prefix(1);
        else if (folder.back() != u'/' && !rest.empty())
            return m_path; // "/a/bc" is not below "/a/b"
        return std::u16string(rest);
    }
    // The display name is also cut at its last slash.
    const std::u16string& text = m_displayName.empty() ? m_path : m_displayName;
    if (m_isDrive)
        return text;
    return std::u16string(FileNameOfPath(text));
}
