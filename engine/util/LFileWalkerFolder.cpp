#include "engine/util/LFileWalkerFolder.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

#include "platform/CaseFold.h"
#include "platform/Utf.h"

namespace {

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

void LFileWalkerBase::ProcessFile(const std::u16string& path) {
    if (!m_callBack)
        return;
    // The last dot of the whole path: a dotted folder name counts when the file name has none.
    const std::size_t dot = path.rfind(u'.');
    if (dot == std::u16string::npos || dot == 0)
        return;
    if (!m_extensions.empty()) {
        std::u16string extension = path.substr(dot + 1);
        qv::MakeLowerCase(extension);
        if (std::find(m_extensions.begin(), m_extensions.end(), extension) == m_extensions.end())
            return;
    }
    m_callBack->OnFile(path);
}

bool LFileWalkerFolder::Walk() {
    m_stop = false;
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
    WalkFolder(folder);
    return true;
}

void LFileWalkerFolder::WalkFolder(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    // The entry's type as the folder tells it (DT_UNKNOWN where the file system does not): a
    // plain file needs no look of its own.
    std::vector<std::pair<std::string, unsigned char>> entries;
    while (dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            entries.emplace_back(name, entry->d_type);
    }
    closedir(dir); // closed before descending, so deep trees do not use up descriptors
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
            if (m_recursive)
                WalkFolder(path);
        } else if (S_ISREG(mode)) {
            ProcessFile(qv::NativeToPath(path));
        } else if (S_ISLNK(mode)) {
            // A link to a file is a file; a link to a folder is not entered.
            struct stat target;
            if (stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode))
                ProcessFile(qv::NativeToPath(path));
        }
        if (m_stop)
            break;
    }
}
