#include "engine/java/LJavaClassArchive.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/Folders.h"
#include "platform/Utf.h"

namespace {

constexpr const char* kSuffix = ".jsa";
constexpr const char* kPartSuffix = ".part";
// Archives of other runtimes and class paths kept beside the current one.
constexpr std::size_t kKeptArchives = 4;
// The VM stops the process when it cannot write the archive: it is only asked to with this much
// room (an archive of Saxon's classes takes about 15 MB).
constexpr unsigned long long kRoomNeeded = 256ull << 20;
// A part file this old belongs to a run that ended without finishing it.
constexpr time_t kStalePartSeconds = 24 * 60 * 60;

struct Hash {
    std::uint64_t value = 14695981039346656037ull; // FNV-1a
    void Add(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value ^= bytes[i];
            value *= 1099511628211ull;
        }
    }
    void Add(const std::string& text) { Add(text.c_str(), text.size() + 1); }
    void AddStamp(const std::string& path) {
        Add(path);
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) {
            Add("-", 1);
            return;
        }
        const std::int64_t fields[] = {
            static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_ino),
            static_cast<std::int64_t>(st.st_mtim.tv_sec), static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
        Add(fields, sizeof fields);
    }
};

int MajorVersion(const std::string& version) {
    // "17.0.15", "25", "1.8.0_392"
    long first = std::strtol(version.c_str(), nullptr, 10);
    if (first == 1) {
        const std::size_t dot = version.find('.');
        return dot == std::string::npos
                   ? 1
                   : static_cast<int>(std::strtol(version.c_str() + dot + 1, nullptr, 10));
    }
    return static_cast<int>(first);
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The archive of the key whose size is the one its name gives; other files of the key (cut
// short, or anything else under that name) are removed.
std::string FindArchive(const std::string& folder, const std::string& key) {
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return {};
    const std::string prefix = key + "-";
    std::string found;
    std::vector<std::string> damaged;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0 || !EndsWith(name, kSuffix))
            continue;
        const std::string path = folder + "/" + name;
        const std::string size =
            name.substr(prefix.size(), name.size() - prefix.size() - std::strlen(kSuffix));
        struct stat st {};
        const bool whole = !size.empty() && size.find_first_not_of("0123456789") == std::string::npos &&
                           lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
                           std::to_string(st.st_size) == size;
        if (whole && found.empty())
            found = path;
        else
            damaged.push_back(path);
    }
    closedir(dir);
    for (const auto& path : damaged)
        if (unlink(path.c_str()) != 0 && errno == EISDIR)
            rmdir(path.c_str());
    return found;
}

// Removes part files of runs that ended long ago and all but the newest archives.
void Prune(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    std::vector<std::pair<time_t, std::string>> archives;
    const time_t now = std::time(nullptr);
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (name[0] == '.' || lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (EndsWith(name, kSuffix))
            archives.emplace_back(st.st_mtime, path);
        else if (EndsWith(name, kPartSuffix) && now - st.st_mtime > kStalePartSeconds)
            unlink(path.c_str());
    }
    closedir(dir);
    if (archives.size() <= kKeptArchives)
        return;
    std::sort(archives.begin(), archives.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = kKeptArchives; i < archives.size(); ++i)
        unlink(archives[i].second.c_str());
}

} // namespace

std::string JavaClassArchiveFolder() {
    const char* setting = std::getenv("QV_JAVA_CLASS_CACHE");
    if (setting && std::string(setting) == "0")
        return {};
    std::string folder;
    if (setting && setting[0] == '/')
        folder = setting;
    else
        folder = qv::XdgCacheHome() + "/" + qv::PathToNative(qv::kProductFolderName) + "/java-classes";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string JavaClassArchiveKey(const std::string& library, const std::vector<std::string>& classPath) {
    Hash hash;
    hash.AddStamp(library);
    for (const auto& entry : classPath)
        hash.AddStamp(entry);
    char key[32];
    std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(hash.value));
    return key;
}

LJavaClassArchivePlan PlanJavaClassArchive(const std::string& folder, const std::string& library,
                                           const std::string& version,
                                           const std::vector<std::string>& classPath) {
    LJavaClassArchivePlan plan;
    // Archives of the classes a run loaded, written when the VM ends, came with Java 13.
    if (folder.empty() || library.empty() || MajorVersion(version) < 13 || !qv::CreatePrivateFolders(folder))
        return plan;
    const std::string key = JavaClassArchiveKey(library, classPath);
    plan.archivePath = FindArchive(folder, key);
    if (!plan.archivePath.empty()) {
        // The VM checks the archive's runtime and class path itself; the checksums guard against
        // a damaged file, which it would otherwise map as it is. Its reports stay quiet: a
        // rejected archive only costs time.
        plan.options = {"-XX:SharedArchiveFile=" + plan.archivePath, "-XX:+VerifySharedSpaces",
                        "-Xlog:cds*=off", "-Xlog:class+path*=off"};
        return plan;
    }
    struct statvfs room {};
    if (statvfs(folder.c_str(), &room) != 0 ||
        static_cast<unsigned long long>(room.f_bavail) * room.f_frsize < kRoomNeeded)
        return plan;
    // A part file of this process: the VM writes it at its end, and only a complete one is
    // renamed into place, so concurrent runs never see half an archive.
    plan.archivePath = folder + "/" + key;
    plan.dumpPath = plan.archivePath + "." + std::to_string(getpid()) + kPartSuffix;
    plan.partRecord = std::make_shared<qv::LeftoverRecord>();
    plan.partRecord->Enter(plan.dumpPath);
    const int fd = open(plan.dumpPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        plan = {};
        return plan;
    }
    close(fd);
    plan.options = {"-XX:ArchiveClassesAtExit=" + plan.dumpPath, "-Xlog:cds*=off", "-Xlog:class+path*=off"};
    return plan;
}

void FinishJavaClassArchive(const LJavaClassArchivePlan& plan) {
    if (plan.dumpPath.empty())
        return;
    struct stat st {};
    if (stat(plan.dumpPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        rename(plan.dumpPath.c_str(),
               (plan.archivePath + "-" + std::to_string(st.st_size) + kSuffix).c_str()) == 0)
        Prune(plan.archivePath.substr(0, plan.archivePath.rfind('/')));
    else
        unlink(plan.dumpPath.c_str());
    if (plan.partRecord)
        plan.partRecord->Remove();
}
