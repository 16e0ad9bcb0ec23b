/*
 * Checks an output path before a run replaces it. It fills an LOutputTarget with the file that
 * would be replaced and its folder's real path. When the file exists, it also records the file's
 * device and inode for comparison with the files the run reads.
 */
#include "engine/util/OutputTarget.h"

#include <cerrno>
#include <tuple>

#include <sys/stat.h>

#include "platform/AbsolutePath.h"
#include "platform/AtomicFile.h"
#include "platform/FileKind.h"
#include "platform/SystemError.h"
#include "platform/Utf.h"

// "a/b" gives ("a", "b"), "/b" gives ("/", "b") and "b" gives (".", "b"); a trailing slash leaves
// the name empty.
std::pair<std::string, std::string> SplitFolder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool InspectOutputTarget(const std::u16string& path, LOutputTarget& target, std::u16string& reason) {
    target = LOutputTarget();
    target.path = path;
    target.file = qv::ReplacedFile(qv::PathToNative(path));
    struct stat st {};
    // A missing file is no refusal: exists stays false and identity stays zero.
    if (stat(target.file.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            reason = u"not a regular file: " + qv::FileKindText(st.st_mode);
            return false;
        }
        target.exists = true;
        target.identity = {st.st_dev, st.st_ino};
    }
    std::string folder;
    std::tie(folder, target.name) = SplitFolder(target.file);
    // An empty name, as in a path ending in a slash, is refused as a folder's name.
    if (target.name.empty()) {
        reason = qv::SystemErrorText(EISDIR);
        return false;
    }
    if (!qv::RealPath(folder, target.folder)) {
        reason = qv::SystemErrorText(errno);
        return false;
    }
    return true;
}

std::u16string OutputRefusalText(std::u16string_view what, const std::u16string& path,
                                 const std::u16string& reason) {
    return u"Unable to write " + std::u16string(what) + u" to " + path + u"\nReason: " + reason;
}
