/*
 * Carries out the explorer's file operations: renaming without replacing, moving to the trash
 * through GIO or deleting for good, copying an item beside itself under a free "- Copy" name, and
 * making a new folder. Paths arrive as UTF-16 and go through PathToNative before each system call,
 * and results come back as error texts or failure lists. DeleteWithQuestions runs deletion through
 * the UI hooks: one question, the trash function, a second question for items whose drive has no
 * trash, then one message for what stayed. CopyBeside copies a file straight to its final name,
 * but a folder first to a temporary name entered in the leftovers ledger.
 */
#include "explorer/core/FileOperations.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AbsolutePath.h"
#include "platform/AtomicFile.h"
#include "platform/LeftoverFiles.h"
#include "platform/NewFile.h"
#include "platform/SystemError.h"
#include "platform/UiHooks.h"
#include "platform/Utf.h"

namespace {

// A message's list, a line per item, at most 12 of them.
template <typename Item, typename Line>
std::u16string ListLines(const std::vector<Item>& items, const Line& line) {
    // Items past the twelfth are only counted: 15 items give 12 lines and "... and 3 more".
    constexpr std::size_t kMax = 12;
    std::u16string text;
    for (std::size_t i = 0; i < items.size() && i < kMax; ++i)
        text += u"\n" + line(items[i]);
    if (items.size() > kMax)
        text += u"\n... and " + qv::U16(std::to_string(items.size() - kMax)) + u" more";
    return text;
}

// A path whose last step is ".." (or ".") names a folder above it (or its own folder) by
// another name: "DIR/sub/.." is DIR, which nobody meant to lose.
bool NamesAFolderByItsDots(std::u16string_view path) {
    // Trailing slashes are dropped but a lone "/" is kept, so "DIR/sub/../" is judged by its "..";
    // "/" itself, whose last step is empty, and "a..b" are not refused.
    while (path.size() > 1 && path.back() == u'/')
        path.remove_suffix(1);
    const std::size_t slash = path.rfind(u'/');
    const std::u16string_view last = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    return last == u".." || last == u".";
}

constexpr char16_t kDotStepRefused[] =
    u"A path that ends in \"..\" or \".\" is not removed: it names a folder "
    u"by another name.";

bool Stopped(const std::function<bool()>& stop) {
    // An empty stop function never stops.
    return stop && stop();
}

// Copies a file to a name that must not exist yet (EEXIST when it does); 0, ECANCELED or the
// errno. The copy takes its name only when whole: a copy stopped, failed or killed half-way
// leaves nothing under it.
int CopyRegularFile(const std::string& from, const std::string& to, mode_t mode,
                    const std::function<bool()>& stop) {
    // After a successful open the descriptor is closed once at the end, whatever fails in between.
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    struct stat st {};
    qv::NewFile out;
    // Only the permission bits reach the new file; the file-type bits of st_mode are masked off.
    int error = ::fstat(in, &st) != 0 ? errno : 0;
    if (error == 0 && !out.Open(to, mode & 07777))
        error = out.ErrorNumber();
    // In pieces, so that a stop (the end of the session) need not wait for a large file.
    constexpr std::uint64_t kPiece = 8u << 20;
    // 8u << 20 is 8 MiB, so a 20 MiB file is copied at offsets 0, 8 and 16 MiB with a last piece
    // of 4 MiB; an empty file skips the loop and is still committed.
    const auto size = static_cast<std::uint64_t>(st.st_size);
    for (std::uint64_t at = 0; error == 0 && at < size; at += kPiece) {
        // The stop is checked before each piece; ECANCELED ends the loop and skips Commit.
        if (Stopped(stop))
            error = ECANCELED;
        else if (!out.CopyFrom(in, at, std::min(kPiece, size - at)))
            error = out.ErrorNumber();
    }
    if (error == 0 && !out.Commit()) {
        error = out.ErrorNumber();
        // When Commit failed after the file already had its name, that name is unlinked.
        if (out.Placed())
            ::unlink(to.c_str());
    }
    ::close(in);
    return error;
}

// The copy's own folder, never copied into itself (a folder reached through a link to one
// above it holds the copy).
struct CopyRoot {
    // Device and inode together identify the copy's folder; CopyFolderToTemp fills them from a
    // stat of the new folder.
    dev_t dev = 0;
    ino_t ino = 0;
};

// Copies what the folder from holds into the existing, empty folder to; 0, ECANCELED or the
// errno (with the failing path).
int CopyFolderContents(const std::string& from, const std::string& to, const CopyRoot& root,
                       const std::function<bool()>& stop, std::string& failedPath) {
    DIR* dir = ::opendir(from.c_str());
    if (!dir) {
        failedPath = from;
        return errno;
    }
    int error = 0;
    while (error == 0) {
        // readdir returns null both at the end and on an error, so errno is cleared first and only
        // a nonzero errno counts as a failure.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            error = errno;
            if (error)
                failedPath = from;
            break;
        }
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        // The stop is checked per entry, so a large folder can be left between two entries.
        if (Stopped(stop)) {
            error = ECANCELED;
            break;
        }
        const std::string source = from + "/" + name;
        const std::string target = to + "/" + name;
        struct stat st {};
        // lstat does not follow links, so a link is copied as a link and never descended into.
        if (::lstat(source.c_str(), &st) != 0) {
            error = errno;
            failedPath = source;
        } else if (S_ISDIR(st.st_mode)) {
            // A subfolder with the root's device and inode is the copy itself, and it is skipped.
            if (st.st_dev == root.dev && st.st_ino == root.ino)
                continue;
            // The new folder starts at 0700 so that it can be filled; the source's bits go on only
            // after its contents, so a read-only source folder still gives a filled copy.
            if (::mkdir(target.c_str(), 0700) != 0) {
                error = errno;
                failedPath = target;
            } else {
                error = CopyFolderContents(source, target, root, stop, failedPath);
                ::chmod(target.c_str(), st.st_mode & 07777);
            }
        } else if (S_ISREG(st.st_mode)) {
            // The full st_mode is passed; CopyRegularFile keeps only its permission bits.
            error = CopyRegularFile(source, target, st.st_mode, stop);
            if (error)
                failedPath = source;
        } else if (S_ISLNK(st.st_mode)) {
            // The buffer is one byte longer than the reported size, or 4097 bytes when lstat
            // reports none. readlink writes no terminator, so only its n bytes are used, and the
            // link's target text is copied as it is, not resolved.
            std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
            const ssize_t n = ::readlink(source.c_str(), link.data(), link.size());
            if (n < 0 ||
                ::symlink(link.substr(0, static_cast<std::size_t>(n)).c_str(), target.c_str()) != 0) {
                error = errno;
                failedPath = source;
            }
        }
        // Pipes, sockets and devices hold no data of their own: not copied.
    }
    ::closedir(dir);
    // The loop ends at the first error and leaves the rest of this folder uncopied;
    // CopyFolderToTemp then removes the partial tree.
    return error;
}

} // namespace

bool RenameTarget(std::u16string_view path, std::u16string_view newName, std::u16string& target,
                  std::u16string& errorText) {
    // Empty, "." and ".." are refused before the path is looked at.
    if (newName.empty() || newName == u"." || newName == u"..") {
        errorText = u"\"" + std::u16string(newName) + u"\" cannot be a file name.";
        return false;
    }
    // A NUL is refused with the same message as '/'.
    if (newName.find(u'/') != std::u16string_view::npos || newName.find(u'\0') != std::u16string_view::npos) {
        errorText = u"A file name cannot hold the character '/'.";
        return false;
    }
    const std::size_t slash = path.rfind(u'/');
    // The path needs a '/' that is not its last character: "x.txt" and "/a/" both fail, while
    // "/home/a/x.txt" with "y.txt" gives "/home/a/y.txt".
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
    // Renaming to the same name succeeds with nothing done.
    if (target == path)
        return true;
    const std::string from = qv::PathToNative(path);
    const std::string to = qv::PathToNative(target);
    const std::u16string exists =
        u"\"" + std::u16string(newName) + u"\" exists already: nothing was renamed.";
    // With RENAME_NOREPLACE the kernel refuses an existing target in the same step, with EEXIST.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    int error = errno;
    // EINVAL or ENOSYS means the file system or kernel lacks the flag.
    if (error == EINVAL || error == ENOSYS) {
        // A file system without the no-replace flag: a hard link fails on an existing name as
        // surely; a folder, which cannot be linked, is renamed after a look.
        struct stat st {};
        if (::lstat(from.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
            // link fails with EEXIST when the name exists; once it succeeds the old name is
            // unlinked, so the file keeps only its new name.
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
    // A rename onto an existing non-empty folder can report ENOTEMPTY, so both errors give the
    // "exists already" text.
    if (error == EEXIST || error == ENOTEMPTY)
        errorText = exists;
    else
        errorText = u"\"" + std::u16string(path) + u"\" cannot be renamed: " + qv::SystemErrorText(error);
    return false;
}

std::vector<LTrashFailure> TrashFiles(const std::vector<std::u16string>& paths) {
    std::vector<LTrashFailure> failures;
    for (const std::u16string& path : paths) {
        // Checked before GIO sees the path, so a dotted path never reaches the trash.
        if (NamesAFolderByItsDots(path)) {
            failures.push_back({path, kDotStepRefused});
            continue;
        }
        GFile* file = g_file_new_for_path(qv::PathToNative(path).c_str());
        GError* error = nullptr;
        // m_noTrash is set only for G_IO_ERROR_NOT_SUPPORTED, which DeleteWithQuestions reads as a
        // drive without a trash; g_error_matches gives false for a null error.
        if (!g_file_trash(file, nullptr, &error)) {
            failures.push_back({path, error ? qv::U16(error->message) : u"It cannot be moved to the trash.",
                                g_error_matches(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED) != 0});
            if (error)
                g_error_free(error);
        }
        // The GFile is released whether the trash call failed or not.
        g_object_unref(file);
    }
    return failures;
}

std::vector<LTrashFailure> DeleteForGood(const std::vector<std::u16string>& paths) {
    std::vector<LTrashFailure> failures;
    for (const std::u16string& path : paths) {
        if (NamesAFolderByItsDots(path)) {
            failures.push_back({path, kDotStepRefused});
            continue;
        }
        std::error_code error;
        const std::filesystem::path native(qv::PathToNative(path));
        // symlink_status does not follow links, so a dangling link still exists here, and
        // remove_all removes a link itself, not what it points to.
        if (!std::filesystem::exists(std::filesystem::symlink_status(native, error))) {
            failures.push_back({path, u"It does not exist."});
            continue;
        }
        std::filesystem::remove_all(native, error);
        if (error)
            failures.push_back({path, qv::SystemErrorText(error.value())});
    }
    return failures;
}

std::vector<std::u16string> FileAndFolderPaths(const std::vector<LSelectedEntry>& selection) {
    std::vector<std::u16string> paths;
    for (const LSelectedEntry& entry : selection) {
        const std::u16string_view path = entry.m_path;
        // Drives, empty paths and paths ending in a ".." step are left out; paths ending in "."
        // pass here, and TrashFiles and DeleteForGood refuse them.
        if (entry.m_drive || path.empty() || path == u".." || path.ends_with(u"/..") ||
            path.ends_with(u"/../"))
            continue;
        paths.push_back(entry.m_path);
    }
    return paths;
}

std::u16string TrashQuestion(std::size_t count) {
    // A count of 1 gives "Move 1 item to the trash?"; any other count, 0 included, says "items".
    return u"Move " + qv::U16(std::to_string(count)) + (count == 1 ? u" item" : u" items") +
           u" to the trash?";
}

std::vector<std::u16string> DeleteWithQuestions(const std::vector<std::u16string>& paths, qv::UiHooks& hooks,
                                                const LTrashFunction& trash) {
    // An empty list or a no to the first question returns no paths and touches nothing.
    if (paths.empty() || !hooks.AskYesNo(TrashQuestion(paths.size()), u"Delete", true))
        return {};
    std::vector<LTrashFailure> failures = trash(paths);
    std::vector<std::u16string> noTrash;
    std::vector<LTrashFailure> left;
    for (LTrashFailure& failure : failures)
        (failure.m_noTrash ? noTrash.push_back(failure.m_path) : left.push_back(std::move(failure)));
    if (!noTrash.empty()) {
        const std::u16string question =
            u"There is no trash on the drive of these items, so they cannot be moved to the trash:\n" +
            ListLines(noTrash, [](const std::u16string& path) { return path; }) +
            u"\n\nDelete them for good? They cannot be restored.";
        // Yes hands them to DeleteForGood and keeps only its failures; no records each one as
        // kept, with m_noTrash set.
        if (hooks.AskYesNo(question, u"Delete for good", false)) {
            for (LTrashFailure& failure : DeleteForGood(noTrash))
                left.push_back(std::move(failure));
        } else {
            for (const std::u16string& path : noTrash)
                left.push_back({path, u"Kept: there is no trash on its drive.", true});
        }
    }
    std::vector<std::u16string> gone;
    // A path counts as gone when no remaining failure names it; gone keeps the order of paths.
    for (const std::u16string& path : paths)
        if (std::none_of(left.begin(), left.end(), [&](const LTrashFailure& f) { return f.m_path == path; }))
            gone.push_back(path);
    // The message is left out when every remaining failure has m_noTrash set, as the items kept
    // after a no do.
    const bool toldNo =
        std::all_of(left.begin(), left.end(), [](const LTrashFailure& f) { return f.m_noTrash; });
    if (!left.empty() && !toldNo)
        hooks.ShowMessage(
            u"These could not be deleted and were left where they are:\n" +
                ListLines(left, [](const LTrashFailure& f) { return f.m_path + u": " + f.m_message; }),
            u"Delete", qv::MessageKind::Error);
    return gone;
}

namespace {

void RemoveTree(const std::string& path) {
    // An empty path does nothing, so CopyBeside can pass its temp even for a file copy, where temp
    // stays empty.
    if (path.empty())
        return;
    std::error_code ignored;
    // Errors are ignored; whatever cannot be removed stays.
    std::filesystem::remove_all(path, ignored);
}

// Gives from the name to, only where nothing has it (EEXIST then); 0 or the errno.
int NameWithoutReplacing(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // Any error other than a missing flag is returned as it is.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a look first (a race with another maker stays possible).
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0)
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Copies the folder from into a new folder of a temporary name in parent (native, absolute),
// entered in the leftovers ledger by record; 0 with its path in temp, else ECANCELED or the errno
// (with the failing path) and nothing left.
int CopyFolderToTemp(const std::string& from, const std::string& parent, mode_t mode,
                     const std::function<bool()>& stop, std::string& temp, qv::LeftoverRecord& record,
                     std::string& failedPath) {
    int error = EEXIST;
    // Up to 100 random names are tried while mkdir reports EEXIST; any other error ends the loop.
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        temp = parent + (parent.ends_with('/') ? "" : "/") + qv::RandomTempName();
        // Entered before it exists: a kill in between leaves a record of nothing.
        record.Enter(temp);
        error = ::mkdir(temp.c_str(), 0700) == 0 ? 0 : errno;
    }
    // After 100 taken names or another error the record is removed and failedPath names the last
    // name tried.
    if (error != 0) {
        record.Remove();
        failedPath = temp;
        temp.clear();
        return error;
    }
    // The new folder's device and inode become the CopyRoot, so the walk skips the copy should it
    // meet it inside from.
    struct stat made {};
    ::stat(temp.c_str(), &made);
    error = CopyFolderContents(from, temp, CopyRoot{made.st_dev, made.st_ino}, stop, failedPath);
    ::chmod(temp.c_str(), mode & 07777);
    // On failure the partial copy and its record go; on success the record stays entered and temp
    // holds the path.
    if (error != 0) {
        RemoveTree(temp);
        record.Remove();
        temp.clear();
    }
    return error;
}

} // namespace

std::u16string FreeCopyName(std::u16string_view fileName, bool folder,
                            const std::function<bool(const std::u16string&)>& taken) {
    std::u16string_view stem = fileName;
    std::u16string_view extension;
    if (!folder) {
        const std::size_t dot = fileName.rfind(u'.');
        // dot > 0 keeps a name that starts with its only dot whole, so ".bashrc" gives ".bashrc -
        // Copy"; a folder is never split, so a folder "a.b" gives "a.b - Copy".
        if (dot != std::u16string_view::npos && dot > 0) {
            stem = fileName.substr(0, dot);
            extension = fileName.substr(dot);
        }
    }
    // "report.txt" gives "report - Copy.txt", then "report - Copy (2).txt", "(3)" and so on; once
    // 99999 names are taken the result is empty.
    for (int n = 1; n < 100000; ++n) {
        std::u16string name(stem);
        name += u" - Copy";
        if (n > 1)
            name += u" (" + qv::U16(std::to_string(n)) + u")";
        name += extension;
        if (!taken(name))
            return name;
    }
    return {};
}

bool CopyBeside(std::u16string_view path, std::u16string& copyPath, std::u16string& errorText,
                const std::function<bool()>& stop) {
    std::u16string source(path);
    // Trailing slashes are dropped so that "dir/" copies "dir"; "/" stays "/", its name is empty,
    // and it is refused below.
    while (source.size() > 1 && source.back() == u'/')
        source.pop_back();
    const std::size_t slash = source.rfind(u'/');
    const std::u16string fileName = slash == std::u16string::npos ? source : source.substr(slash + 1);
    // A path without a slash is taken relative to the current folder through "./".
    const std::u16string folder = slash == std::u16string::npos ? u"./" : source.substr(0, slash + 1);
    const std::u16string cannot = u"\"" + source + u"\" cannot be copied: ";
    if (fileName.empty() || fileName == u"." || fileName == u"..") {
        errorText = cannot + u"it names no file.";
        return false;
    }
    const std::string from = qv::PathToNative(source);
    struct stat st {};
    // stat follows links: a link to a file copies the file, and a link to a folder copies the
    // folder's contents.
    if (::stat(from.c_str(), &st) != 0) {
        errorText = cannot + qv::SystemErrorText(errno);
        return false;
    }
    const bool isFolder = S_ISDIR(st.st_mode);
    // Links are already resolved here, so this refuses pipes, sockets and devices.
    if (!isFolder && !S_ISREG(st.st_mode)) {
        errorText = cannot + u"it is neither a file nor a folder.";
        return false;
    }
    const auto taken = [&](const std::u16string& name) {
        // lstat, so a dangling link also counts as a taken name.
        struct stat existing {};
        return ::lstat(qv::PathToNative(folder + name).c_str(), &existing) == 0;
    };
    // A folder is copied whole under a temporary name beside it first (entered in the leftovers
    // ledger, so that a copy cut short goes at the next start), then takes a free name.
    std::string temp;
    qv::LeftoverRecord tempRecord;
    if (isFolder) {
        std::string failedPath;
        // The temporary folder goes in the absolute form of the item's own folder, the folder its
        // final name is in, so NameWithoutReplacing can rename it there.
        const int error = CopyFolderToTemp(from, qv::PathToNative(qv::AbsolutePath(folder)), st.st_mode, stop,
                                           temp, tempRecord, failedPath);
        // A stop returns false with an empty error text, which lets callers tell a stop from a
        // failure.
        if (error == ECANCELED) {
            errorText.clear();
            return false;
        }
        if (error != 0) {
            errorText = cannot + qv::NativeToPath(failedPath) + u": " + qv::SystemErrorText(error);
            return false;
        }
    }
    // A name taken between the look and the exclusive creation moves on to the next.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::u16string name = FreeCopyName(fileName, isFolder, taken);
        if (name.empty())
            break;
        const std::u16string target = folder + name;
        const std::string to = qv::PathToNative(target);
        // A file is copied straight to the name, which must not exist yet; a folder's temporary
        // copy is renamed without replacing.
        const int error =
            isFolder ? NameWithoutReplacing(temp, to) : CopyRegularFile(from, to, st.st_mode, stop);
        // EEXIST means the name was taken after the look; the next try asks FreeCopyName again,
        // which looks once more.
        if (error == EEXIST)
            continue;
        if (error == ECANCELED) {
            errorText.clear();
            return false;
        }
        if (error != 0) {
            errorText = cannot + qv::NativeToPath(isFolder ? to : from) + u": " + qv::SystemErrorText(error);
            // For a file temp is empty and this does nothing; for a folder the temporary copy is
            // removed.
            RemoveTree(temp);
            return false;
        }
        copyPath = target;
        return true;
    }
    // Reached when no free name exists or when 100 names were lost to races.
    RemoveTree(temp);
    errorText = cannot + u"no free name for the copy was found.";
    return false;
}

bool CreateNewFolder(std::u16string_view folder, std::u16string& createdPath, std::u16string& errorText) {
    std::u16string path(folder);
    // The separator is added only when missing, so "/home/a" and "/home/a/" give the same path.
    if (path.empty() || path.back() != u'/')
        path += u'/';
    path += kNewFolderName;
    errorText.clear();
    // The 0777 mode is further narrowed by the process umask.
    if (::mkdir(qv::PathToNative(path).c_str(), 0777) == 0) {
        createdPath = path;
        return true;
    }
    // An existing folder of that name gives false with an empty error text, which the caller can
    // tell apart from a failure.
    if (errno != EEXIST)
        errorText = u"\"" + std::u16string(kNewFolderName) + u"\" cannot be made in \"" +
                    std::u16string(folder) + u"\": " + qv::SystemErrorText(errno);
    return false;
}
