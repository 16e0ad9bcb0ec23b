#include "explorer/core/FileOperations.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "explorer/core/WSFileRecord.h"
#include "platform/SystemError.h"
#include "platform/Utf.h"

bool CanRenameRecord(const WSFileRecord* record) {
    return record && !record->IsDrive() && !record->IsParentEntry() && !record->GetPath().empty();
}

bool RenameTarget(std::u16string_view path, std::u16string_view newName, std::u16string& target,
                  std::u16string& errorText) {
    if (newName.empty() || newName == u"." || newName == u"..") {
        errorText = u"\"" + std::u16string(newName) + u"\" cannot be a file name.";
        return false;
    }
    if (newName.find(u'/') != std::u16string_view::npos || newName.find(u'\0') != std::u16string_view::npos) {
        errorText = u"A file name cannot hold the character '/'.";
        return false;
    }
    const std::size_t slash = path.rfind(u'/');
    if (slash == std::u16string_view::npos || slash + 1 == path.size()) {
        errorText = u"\"" + std::u16string(path) + u"\" has no folder to rename it in.";
        return false;
    }
    target = std::u16string(path.substr(0, slash + 1)) + std::u16string(newName);
    return true;
}

bool RenameFileNoReplace(std::u16string_view path, std::u16string_view newName, std::u16string& errorText) {
    std::u16string target;
    if (!RenameTarget(path, newName, target, errorText))
        return false;
    if (target == path)
        return true;
    const std::string from = qv::PathToNative(path);
    const std::string to = qv::PathToNative(target);
    const std::u16string exists =
        u"\"" + std::u16string(newName) + u"\" exists already: nothing was renamed.";
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // A file system without the no-replace flag: a hard link fails on an existing name as
        // surely; a folder, which cannot be linked, is renamed after a look.
        struct stat st {};
        if (::lstat(from.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
            if (::link(from.c_str(), to.c_str()) == 0) {
                ::unlink(from.c_str());
                return true;
            }
            error = errno;
        } else if (::lstat(to.c_str(), &st) == 0) {
            error = EEXIST;
        } else if (::rename(from.c_str(), to.c_str()) == 0) {
            return true;
        } else {
            error = errno;
        }
    }
    if (error == EEXIST || error == ENOTEMPTY)
        errorText = exists;
    else
        errorText = u"\"" + std::u16string(path) + u"\" cannot be renamed: " + qv::SystemErrorText(error);
    return false;
}

std::vector<LTrashFailure> TrashFiles(const std::vector<std::u16string>& paths) {
    std::vector<LTrashFailure> failures;
    for (const std::u16string& path : paths) {
        GFile* file = g_file_new_for_path(qv::PathToNative(path).c_str());
        GError* error = nullptr;
        if (!g_file_trash(file, nullptr, &error)) {
            failures.push_back({path, error ? qv::U16(error->message) : u"It cannot be moved to the trash."});
            if (error)
                g_error_free(error);
        }
        g_object_unref(file);
    }
    return failures;
}
