/*
 * Finds the user's home, the XDG base folders, the program's data folder, a private temporary
 * folder and the documents folder, all on POSIX. Environment values are read through EnvValue and
 * trimmed by WithoutSlash; XdgBase adds a home-relative fallback. DataFolder and ConfigFolder
 * create their folder chain with CreatePrivateFolders, then return UTF-16 text with a trailing
 * '/'. TempFolder tries each candidate with MakeUserOnlyFolder under one mutex, and keeps a
 * mkdtemp fallback for the rest of the process.
 */
#include "platform/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Utf.h"

namespace qv {

namespace {

// An unset variable and an empty one both give an empty string, so callers treat the two the same.
std::string EnvValue(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// An empty path becomes "/".
std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

// Strips every trailing '/' but keeps a lone root: "/home/a//" becomes "/home/a" and "/" stays
// "/".
std::string WithoutSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Example: XDG_DATA_HOME="data" is relative, so it is ignored and the result is $HOME +
// "/.local/share".
std::string XdgBase(const char* variable, const char* fallbackBelowHome) {
    std::string v = EnvValue(variable);
    // The XDG rules ignore relative values.
    if (!v.empty() && v.front() == '/')
        return WithoutSlash(v);
    return WithoutSlash(HomeDirectory()) + "/" + fallbackBelowHome;
}

// Makes dir (one level) a private folder of this user: created 0700, a real folder (not a
// symlink) owned by the user, with group and other access removed.
bool MakeUserOnlyFolder(const std::string& dir) {
    // EEXIST is accepted because the name may already exist; the checks below decide whether it
    // may be used. The 0700 asked of mkdir is further narrowed by the umask.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    // O_NOFOLLOW fails on a symlink and O_DIRECTORY fails on a non-folder. The checks and fchmod
    // then act on this descriptor, so the path cannot be swapped between checking and tightening.
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // A folder under this name made by another user fails the effective-uid check.
    bool ok = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
    // The mode is only tightened, and only when a group or other bit is set.
    if (ok && (st.st_mode & 077) != 0)
        ok = fchmod(fd, 0700) == 0;
    close(fd);
    return ok;
}

} // namespace

// The order is HOME, then the password entry of the real uid, then "/".
std::string HomeDirectory() {
    std::string home = EnvValue("HOME");
    if (!home.empty())
        return WithoutSlash(home);
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return WithoutSlash(pw->pw_dir);
    return "/";
}

std::string XdgConfigHome() {
    return XdgBase("XDG_CONFIG_HOME", ".config");
}
std::string XdgDataHome() {
    return XdgBase("XDG_DATA_HOME", ".local/share");
}
std::string XdgCacheHome() {
    return XdgBase("XDG_CACHE_HOME", ".cache");
}
std::string XdgStateHome() {
    return XdgBase("XDG_STATE_HOME", ".local/state");
}

// Walks the path one '/' at a time. For "/a/b": the prefix "" is skipped, then "/a" and "/a/b" are
// made 0700. Folders that already exist keep their mode.
bool CreatePrivateFolders(const std::string& path) {
    if (path.empty())
        return false;
    std::string prefix;
    std::size_t pos = 0;
    // Using <= lets the last component be handled when the path does not end in '/'. A prefix
    // ending in '/' (a trailing or doubled slash) is skipped.
    while (pos <= path.size()) {
        std::size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        prefix = path.substr(0, next);
        if (!prefix.empty() && prefix.back() != '/' && mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            // A parent we may not create (for example one owned by root) may still exist.
            struct stat st {};
            // Only a prefix that cannot be stat'ed stops the walk. Whether the final path is a
            // folder is decided below.
            if (stat(prefix.c_str(), &st) != 0)
                return false;
        }
        pos = next + 1;
    }
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The result of CreatePrivateFolders is not checked, so the path comes back even when it could not
// be made.
std::u16string DataFolder() {
    std::string dir = XdgDataHome() + "/" + PathToNative(kProductFolderName);
    CreatePrivateFolders(dir);
    return NativeToPath(dir + "/");
}

std::u16string ConfigFolder() {
    std::string dir = XdgConfigHome() + "/" + PathToNative(kProductFolderName);
    CreatePrivateFolders(dir);
    return NativeToPath(dir + "/");
}

// The override is used as given, with only a '/' appended. Otherwise /usr/bin/app gives
// /usr/share/ plus the product subfolder. An unreadable /proc/self/exe gives an empty path.
std::u16string ProgramFolder() {
    std::string overridden = EnvValue("QV_PROGRAM_DIR");
    if (!overridden.empty())
        return NativeToPath(WithSlash(overridden));
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return {};
    std::filesystem::path folder = (exe.parent_path().parent_path() / "share" / "quorvin").lexically_normal();
    return NativeToPath(WithSlash(folder.string()));
}

std::u16string TempFolder() {
    // The mutex serialises the folder checks and guards fallback, so concurrent callers share one
    // mkdtemp folder.
    static std::mutex mutex;
    static std::string fallback;
    std::lock_guard lock(mutex);

    std::string base = WithoutSlash(EnvValue("TMPDIR"));
    // A relative or empty TMPDIR falls back to /tmp, the same rule XdgBase applies.
    if (base.empty() || base.front() != '/')
        base = "/tmp";
    std::string dir = base + "/quorvin-" + std::to_string(geteuid());
    if (MakeUserOnlyFolder(dir))
        return NativeToPath(dir + "/");
    std::string runtime = WithoutSlash(EnvValue("XDG_RUNTIME_DIR"));
    if (!runtime.empty() && runtime.front() == '/') {
        dir = runtime + "/quorvin";
        if (MakeUserOnlyFolder(dir))
            return NativeToPath(dir + "/");
    }
    // Someone else holds the usual names: a fresh folder for this process.
    if (fallback.empty()) {
        std::string pattern = base + "/quorvin-" + std::to_string(geteuid()) + "-XXXXXX";
        // mkdtemp replaces the XXXXXX in place and creates the folder 0700.
        if (mkdtemp(pattern.data()))
            fallback = pattern;
    }
    return fallback.empty() ? std::u16string() : NativeToPath(fallback + "/");
}

// Reads user-dirs.dirs, and only the first XDG_DOCUMENTS_DIR= line counts. A malformed value or a
// missing folder falls back to home, with no trailing '/'.
std::u16string DocumentsFolder() {
    const std::string home = HomeDirectory();
    std::ifstream in(XdgConfigHome() + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DOCUMENTS_DIR=";
        if (line.compare(0, key.size(), key) != 0)
            continue;
        std::string value = line.substr(key.size());
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            break;
        value = value.substr(1, value.size() - 2);
        std::string unescaped;
        for (std::size_t i = 0; i < value.size(); ++i) {
            // A backslash is dropped and the next character is kept literally; a lone backslash at
            // the end is kept.
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            unescaped += value[i];
        }
        // Only a leading $HOME is expanded: "$HOME/Docs" becomes home + "/Docs".
        if (unescaped.compare(0, 5, "$HOME") == 0)
            unescaped = home + unescaped.substr(5);
        else if (unescaped.empty() || unescaped.front() != '/')
            break;
        unescaped = WithoutSlash(unescaped);
        struct stat st {};
        // The entry names the home folder itself when there is no documents folder.
        if (stat(unescaped.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return NativeToPath(unescaped);
        break;
    }
    return NativeToPath(home);
}

} // namespace qv
