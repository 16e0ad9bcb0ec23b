/*
 * Path helpers for the program's UTF-16 paths, and the platform calls behind them. The string
 * helpers take both '/' and '\' as separators, keep roots such as "/", "//server" and "X:/" whole,
 * and never touch the file system. The other helpers convert to native paths and use stat,
 * std::filesystem, inotify with poll, an xdg-open child process, and the UI hooks for the file
 * dialogs. The temporary, data and documents folders come from the platform layer, and the data
 * folders are created private on the way.
 */
#include "engine/util/PathUtils.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AbsolutePath.h"
#include "platform/AsciiText.h"
#include "platform/CaseFold.h"
#include "platform/Folders.h"
#include "platform/ProcessRunner.h"
#include "platform/Utf.h"

namespace {

namespace fs = std::filesystem;

// Both separator kinds count in every string helper here.
bool IsSep(char16_t c) {
    return c == u'/' || c == u'\\';
}

std::size_t LastSep(std::u16string_view path) {
    return path.find_last_of(u"/\\");
}

std::u16string WithSlashes(std::u16string_view path) {
    std::u16string out(path);
    std::replace(out.begin(), out.end(), u'\\', u'/');
    return out;
}

std::string Native(std::u16string_view path) {
    return qv::PathToNative(path);
}

} // namespace

// Returns the last step and sets folder to what precedes it, separator included: "a/b.txt" gives
// "b.txt" with folder "a/". A path without a separator is all name, with folder empty.
std::u16string SplitPath(std::u16string_view path, std::u16string& folder) {
    folder.clear();
    const std::size_t sep = LastSep(path);
    if (sep == std::u16string_view::npos)
        return std::u16string(path);
    // "//server" (no further separator) is a network root: all folder.
    if (path.size() > 2 && IsSep(path[0]) && IsSep(path[1]) && sep == 1) {
        folder = path;
        return {};
    }
    folder = path.substr(0, sep + 1);
    return std::u16string(path.substr(sep + 1));
}

// A '/' goes between only when the folder does not already end in either separator; an empty
// folder gives the name alone.
std::u16string CombinePath(std::u16string_view folder, std::u16string_view name) {
    if (folder.empty())
        return std::u16string(name);
    std::u16string out(folder);
    if (!IsSep(out.back()))
        out += u'/';
    out += name;
    return out;
}

// Gives the extension without its dot and the path before the dot. Without a dot, the extension is
// emptied and the path comes back whole.
std::u16string SplitExtension(std::u16string_view path, std::u16string& extension) {
    const std::size_t dot = path.rfind(u'.');
    if (dot == std::u16string_view::npos) {
        extension.clear();
        return std::u16string(path);
    }
    extension = path.substr(dot + 1);
    return std::u16string(path.substr(0, dot));
}

std::u16string RemoveExtension(std::u16string_view path) {
    // rfind's npos is cut to the size, so a path without a dot comes back whole.
    return std::u16string(path.substr(0, std::min(path.rfind(u'.'), path.size())));
}

// "/a/b" gives "/a", "/a" gives "/" and "C:/x" gives "C:/". A path without a separator, or one
// character long, gives an empty string.
std::u16string GetParentFolder(std::u16string_view path) {
    const std::size_t sep = LastSep(path);
    if (sep == std::u16string_view::npos || path.size() == 1)
        return {};
    // A separator that ends a root stays: "/", "//" (network) and "X:/" (old drive form).
    const bool endsRoot = sep == 0 || (sep == 1 && IsSep(path[0])) || (sep == 2 && path[1] == u':');
    return std::u16string(path.substr(0, endsRoot ? sep + 1 : sep));
}

bool HasFileExtension(std::u16string_view path, std::u16string_view extension) {
    const std::size_t dot = path.rfind(u'.');
    // A name that only starts with a dot, as ".xml", has no extension; the comparison ignores
    // case.
    if (path.empty() || dot == std::u16string_view::npos || dot == 0)
        return false;
    return qv::EqualsIgnoringCase(path.substr(dot + 1), extension);
}

std::u16string ResolveRelativePath(std::u16string_view baseFolder, std::u16string_view path) {
    // Either side empty gives an empty string. An absolute path comes back with its backslashes
    // turned into slashes and nothing else changed.
    if (baseFolder.empty() || path.empty())
        return {};
    std::u16string base = WithSlashes(baseFolder);
    std::u16string rel = WithSlashes(path);
    while (!base.empty() && base.back() == u'/')
        base.pop_back();
    if (!IsRelativePath(rel))
        return rel;
    // Leading slashes go, so the join below never doubles them.
    rel.erase(0, std::min(rel.find_first_not_of(u'/'), rel.size()));
    // Each leading "../" drops the last step of the base: base "/home/u/docs" with "../x.xml"
    // becomes "/home/u" and "x.xml", giving "/home/u/x.xml". At the root the loop stops, and the
    // remaining "../" steps stay in the result.
    while (rel.compare(0, 3, u"../") == 0) {
        const std::size_t sep = base.rfind(u'/');
        // The base stops at its root: "X:" or "//server" keep their name; "/a" may go to "".
        if (sep == std::u16string::npos || sep == 1)
            break;
        base.erase(sep);
        rel.erase(0, 3);
    }
    return base + u'/' + rel;
}

// Trims spaces and tabs at both ends, turns backslashes into slashes and drops trailing slashes,
// so "/" becomes empty; blank text becomes empty too.
void NormalizePath(std::u16string& text, bool lowerCase) {
    const std::size_t first = text.find_first_not_of(u" \t");
    if (first == std::u16string::npos) {
        text.clear();
        return;
    }
    text = text.substr(first, text.find_last_not_of(u" \t") - first + 1);
    std::replace(text.begin(), text.end(), u'\\', u'/');
    while (!text.empty() && text.back() == u'/')
        text.pop_back();
    if (lowerCase)
        qv::MakeLowerCase(text);
}

// Stars, dots and spaces are dropped, and semicolons count as commas: "*.xml; *.xsd" gives "xml"
// and "xsd". The text itself is emptied. A final comma adds no entry, but two commas in a row add
// an empty one.
void ParseExtensionList(std::u16string& text, std::vector<std::u16string>& list) {
    list.clear();
    std::u16string cleaned;
    for (char16_t c : text) {
        if (c == u'*' || c == u'.' || c == u' ')
            continue;
        cleaned += c == u';' ? u',' : c;
    }
    text.clear();
    std::size_t pos = 0;
    while (pos < cleaned.size()) {
        std::size_t comma = cleaned.find(u',', pos);
        if (comma == std::u16string::npos)
            comma = cleaned.size();
        list.push_back(cleaned.substr(pos, comma - pos));
        pos = comma + 1;
    }
}

// Whole units, rounded down: 1023 is "1023 Bytes", 10485760 is still "10240 KB", and one byte more
// is "10 MB". Negative sizes stay in bytes.
std::u16string FormatFileSize(std::int64_t bytes) {
    std::string text;
    if (bytes < 1024)
        text = std::to_string(bytes) + " Bytes";
    else if (bytes <= 10485760)
        text = std::to_string(bytes / 1024) + " KB";
    else
        text = std::to_string(bytes / 1048576) + " MB";
    return qv::Utf8ToUtf16(text);
}

std::u16string GetTempFolder() {
    return qv::TempFolder();
}

// If the data folder is missing and cannot be created, its path comes back without the final
// slash; otherwise it comes back with one. A subfolder that cannot be created falls back to the
// data folder.
std::u16string GetAppDataFolder(std::u16string_view subfolder) {
    const std::string appData = qv::XdgDataHome();
    if (!qv::CreatePrivateFolders(appData))
        return qv::NativeToPath(appData);
    std::u16string folder = qv::NativeToPath(appData + "/");
    if (subfolder.empty())
        return folder;
    const std::string sub = appData + "/" + Native(subfolder);
    if (!qv::CreatePrivateFolders(sub))
        return folder;
    return qv::NativeToPath(sub + "/");
}

std::u16string GetDocumentsFolder() {
    return qv::DocumentsFolder();
}

bool PathExists(std::u16string_view path) {
    if (path.empty())
        return false;
    // stat follows links, so a link that leads nowhere counts as missing.
    struct stat st {};
    // A relative path is taken from the current folder, as stat does.
    return stat(Native(path).c_str(), &st) == 0;
}

// Handles only absolute paths. True when the path is gone afterwards, also when it was missing
// from the start. lstat and remove_all act on a link itself, not on what it leads to.
bool DeletePathSilently(std::u16string_view path) {
    if (path.empty() || path[0] != u'/')
        return false;
    const std::string native = Native(path);
    // Never the whole file system, however the root is spelt.
    if (fs::path(native).lexically_normal() == "/")
        return false;
    struct stat st {};
    if (lstat(native.c_str(), &st) != 0)
        return errno == ENOENT;
    std::error_code ec;
    fs::remove_all(native, ec);
    // The retry adds owner read, write and search to the folder and to every subfolder it can
    // reach, skipping links, then removes again.
    if (ec && S_ISDIR(st.st_mode)) {
        // Folders without write permission keep their contents: open them up and try again.
        fs::permissions(native, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto it =
                 fs::recursive_directory_iterator(native, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(native, ec);
    }
    // The result is judged by the path's absence, not by the error codes above.
    return lstat(native.c_str(), &st) != 0 && errno == ENOENT;
}

bool OpenWithDefaultVerb(std::u16string_view path) {
    if (path.empty())
        return false;
    // A relative path becomes absolute, so that no name is taken for an option of the opener;
    // web addresses and file URLs (a help page with its "#part") pass as they are.
    const std::u16string target = qv::AbsolutePath(path);
    if (qv::IsRelativePath(target) && !qv::StartsWithAsciiNoCase(target, u"file://"))
        return false;
    // Its own session, so that the opened program outlives a console tool run. xdg-open reports
    // a missing handler at once; an opener that stays in the foreground is taken as success
    // and reaped in the background.
    qv::RunProcessOptions options;
    options.timeoutMs = 5000;
    options.detach = true;
    options.reportStartFailure = false;
    qv::ProcessStatus status;
    std::unique_ptr<char[]> output;
    qv::RunProcess({u"xdg-open", target}, output, options, nullptr, &status);
    // Success means the child started and either exited with 0 or was still running at the
    // 5-second time-out.
    return status.started && (!status.ended || status.exitCode == 0);
}

// Waits until something is created, deleted, moved or modified in the folder, or, with subtree, in
// the subfolders found at the start; the folder itself being deleted or moved also ends the wait.
// A negative time-out waits without end. True only when an event arrived; the events are never
// read, since the descriptor is closed.
bool WaitForFolderChange(std::u16string_view folder, bool subtree, int timeoutMs) {
    if (folder.empty())
        return false;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    const std::string native = Native(folder);
    const int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0)
        return false;
    // IN_ONLYDIR makes a path that is not a folder fail the first watch, and with it the whole
    // wait.
    constexpr std::uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    bool ok = inotify_add_watch(fd, native.c_str(), mask) >= 0;
    if (ok && subtree) {
        std::error_code ec;
        for (auto it =
                 fs::recursive_directory_iterator(native, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            // A link is neither watched nor entered.
            if (it->is_symlink(ec)) {
                it.disable_recursion_pending();
                continue;
            }
            // Folders beyond the watch limit go unwatched rather than failing the wait.
            if (it->is_directory(ec))
                inotify_add_watch(fd, it->path().c_str(), mask);
        }
    }
    bool changed = false;
    while (ok) {
        int wait = -1;
        if (timeoutMs >= 0) {
            // Rounded up, so that the wait never ends before the time-out.
            auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            wait = static_cast<int>(std::max<long long>(left.count(), 0));
        }
        pollfd p{fd, POLLIN, 0};
        const int n = poll(&p, 1, wait);
        // A signal restarts the wait with the time left.
        if (n < 0 && errno == EINTR)
            continue;
        // A poll that ends before the deadline is repeated; any other error ends the wait as no
        // change.
        if (n == 0 && timeoutMs >= 0 && std::chrono::steady_clock::now() < deadline)
            continue;
        changed = n > 0 && (p.revents & POLLIN);
        break;
    }
    close(fd);
    return changed;
}

bool ShowOpenFileDialog(std::u16string& path, const std::u16string& title,
                        const std::vector<std::u16string>& filterNames,
                        const std::vector<std::u16string>& filterPatterns, bool fileMustExist,
                        bool pathMustExist) {
    qv::FileDialogRequest request;
    request.title = title;
    // Filters reach the dialog only as matching pairs; when the counts differ, or there are none,
    // the dialog gets no filter.
    if (!filterNames.empty() && filterNames.size() == filterPatterns.size()) {
        request.filterNames = filterNames;
        request.filterPatterns = filterPatterns;
    }
    request.fileMustExist = fileMustExist;
    request.pathMustExist = pathMustExist;
    return qv::GetUiHooks().ShowOpenFileDialog(request, path);
}

bool ShowSaveFileDialog(std::u16string& path, const std::u16string& title,
                        const std::vector<std::u16string>& filterNames,
                        const std::vector<std::u16string>& filterPatterns,
                        const std::u16string& defaultExtension, bool pathMustExist) {
    qv::FileDialogRequest request;
    request.title = title;
    request.pathMustExist = pathMustExist;
    request.overwritePrompt = true;
    // Leading dots go and the rest is lowercased, so ".XML" becomes "xml".
    std::u16string extension =
        defaultExtension.substr(std::min(defaultExtension.find_first_not_of(u'.'), defaultExtension.size()));
    qv::MakeLowerCase(extension);
    request.defaultExtension = extension;
    if (!filterNames.empty() && filterNames.size() == filterPatterns.size()) {
        request.filterNames = filterNames;
        request.filterPatterns = filterPatterns;
        // The first filter that lists "*.<extension>", else the last one.
        request.initialFilter = filterPatterns.size() - 1;
        const std::u16string wanted = u"*." + extension;
        for (std::size_t i = 0; i < filterPatterns.size(); ++i) {
            std::u16string pattern = filterPatterns[i];
            qv::MakeLowerCase(pattern);
            bool found = false;
            // A match must end the pattern or be followed by ';'. In "*.xml;*.xsd", "*.xml" ends
            // at ';' and counts, while "*.xmlx" does not.
            for (std::size_t at = pattern.find(wanted); at != std::u16string::npos && !found;
                 at = pattern.find(wanted, at + 1)) {
                const std::size_t end = at + wanted.size();
                found = end == pattern.size() || pattern[end] == u';';
            }
            if (found) {
                request.initialFilter = i;
                break;
            }
        }
    }
    return qv::GetUiHooks().ShowSaveFileDialog(request, path);
}
