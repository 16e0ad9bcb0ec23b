#include "engine/util/LFileWalkerFolder.h"

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

#include "platform/CaseFold.h"
#include "platform/FileKind.h"
#include "platform/SystemError.h"
#include "platform/Utf.h"

namespace {

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

bool LFileWalkerBase::PassesExtensions(const std::u16string& path,
                                       const std::vector<std::u16string>& extensions) {
    const std::size_t dot = path.rfind(u'.');
    if (dot == std::u16string::npos || dot == 0)
        return false;
    if (extensions.empty())
        return true;
    std::u16string extension = path.substr(dot + 1);
    qv::MakeLowerCase(extension);
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

void LFileWalkerBase::ProcessFile(const std::u16string& path) {
    if (m_callBack && PassesExtensions(path, m_extensions))
        m_callBack->OnFile(path);
}

void LFileWalkerBase::PassOver(const std::u16string& path, const std::u16string& reason) {
    if (m_callBack && PassesExtensions(path, m_extensions))
        m_callBack->OnPassedOver(path, reason);
}

bool LFileWalkerFolder::Walk() {
    m_stop = false;
    m_error.clear();
    if (m_folder.empty())
        return false;
    std::string folder = qv::PathToNative(m_folder);
    if (!IsFolder(folder)) {
        // Folders from old settings may use '\' and end with a separator.
        std::replace(folder.begin(), folder.end(), '\\', '/');
        if (!IsFolder(folder))
            return false;
    }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (!WalkFolder(folder)) {
        m_error = qv::SystemErrorText(errno);
        return false;
    }
    return true;
}

bool LFileWalkerFolder::WalkFolder(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    // The entry's type as the folder tells it (DT_UNKNOWN where the file system does not): a
    // plain file needs no look of its own.
    std::vector<std::pair<std::string, unsigned char>> entries;
    for (;;) {
        errno = 0;
        dirent* entry = readdir(dir);
        if (!entry)
            break;
        std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            entries.emplace_back(name, entry->d_type);
    }
    const int readError = errno;
    closedir(dir); // closed before descending, so deep trees do not use up descriptors
    if (readError != 0) {
        // A listing cut short would skip files without a word.
        errno = readError;
        return false;
    }
    std::sort(entries.begin(), entries.end());
    const std::string prefix = folder == "/" ? folder : folder + '/';
    for (const auto& [name, type] : entries) {
        const std::string path = prefix + name;
        struct stat st;
        mode_t mode = 0;
        if (type == DT_REG)
            mode = S_IFREG;
        else if (type == DT_DIR)
            mode = S_IFDIR;
        else if (type == DT_LNK)
            mode = S_IFLNK;
        else if (lstat(path.c_str(), &st) == 0)
            mode = st.st_mode;
        if (S_ISDIR(mode)) {
            if (!m_recursive)
                PassOver(qv::NativeToPath(path), u"not a regular file: " + qv::FileKindText(mode));
            else if (!WalkFolder(path) && m_callBack)
                m_callBack->OnUnreadableFolder(qv::NativeToPath(path), qv::SystemErrorText(errno));
        } else if (S_ISREG(mode)) {
            ProcessFile(qv::NativeToPath(path));
        } else if (S_ISLNK(mode)) {
            // A link to a file is a file; a link to a folder is not entered.
            struct stat target;
            if (stat(path.c_str(), &target) != 0)
                PassOver(qv::NativeToPath(path), qv::SystemErrorText(errno));
            else if (S_ISREG(target.st_mode))
                ProcessFile(qv::NativeToPath(path));
            else
                PassOver(qv::NativeToPath(path), u"not a regular file: " + qv::FileKindText(target.st_mode));
        } else if (mode != 0) {
            // A FIFO, a socket, a device: reading it could wait for ever.
            PassOver(qv::NativeToPath(path), u"not a regular file: " + qv::FileKindText(mode));
        }
        if (m_stop)
            break;
    }
    return true;
}
