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
#include <sys/mman.h>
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

// A digest of a file's bytes (16 hex digits), empty when it cannot be read. Four lanes of
// multiply-rotate over 8-byte words: any damage to the file changes it, and it reads an archive
// in a few milliseconds, where the VM's own check of its archives (a CRC of every region) took
// more than half a second of each start.
std::string FileDigestOf(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        close(fd);
        return {};
    }
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (mapped == MAP_FAILED)
        return {};
    madvise(mapped, size, MADV_SEQUENTIAL);
    const auto* bytes = static_cast<const unsigned char*>(mapped);
    constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
    constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
    auto rotate = [](std::uint64_t v, int r) { return (v << r) | (v >> (64 - r)); };
    auto round = [&](std::uint64_t lane, std::uint64_t word) {
        return rotate(lane + word * kPrime2, 31) * kPrime1;
    };
    std::uint64_t lanes[4] = {kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1};
    std::size_t at = 0;
    for (; at + 32 <= size; at += 32)
        for (int i = 0; i < 4; ++i) {
            std::uint64_t word;
            std::memcpy(&word, bytes + at + 8 * i, 8);
            lanes[i] = round(lanes[i], word);
        }
    std::uint64_t digest = rotate(lanes[0], 1) + rotate(lanes[1], 7) + rotate(lanes[2], 12) +
                           rotate(lanes[3], 18) + static_cast<std::uint64_t>(size);
    for (; at < size; ++at)
        digest = rotate(digest ^ (bytes[at] * kPrime1), 11) * kPrime2;
    for (std::uint64_t lane : lanes)
        digest = (digest ^ round(0, lane)) * kPrime1 + kPrime2;
    digest ^= digest >> 33;
    digest *= kPrime2;
    digest ^= digest >> 29;
    munmap(mapped, size);
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
    return text;
}

// The archive of the key whose size and digest are the ones its name gives; other files of the
// key (cut short, damaged, or anything else under that name) are removed.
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
        // "<size>-<digest>"
        const std::string stamp =
            name.substr(prefix.size(), name.size() - prefix.size() - std::strlen(kSuffix));
        const std::size_t dash = stamp.find('-');
        const std::string size = stamp.substr(0, dash);
        const std::string digest = dash == std::string::npos ? std::string() : stamp.substr(dash + 1);
        struct stat st {};
        const bool whole = found.empty() && !size.empty() &&
                           size.find_first_not_of("0123456789") == std::string::npos && digest.size() == 16 &&
                           lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
                           std::to_string(st.st_size) == size && FileDigestOf(path) == digest;
        if (whole)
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

std::string JavaClassArchiveDigest(const std::string& path) {
    return FileDigestOf(path);
}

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
    if (folder.empty() || library.empty() || MajorVersion(version) < 13)
        return plan;
    // Archives hold classes from jars only: with a folder of classes on the class path the VM's
    // dump at its end fails and ends the process with status 1, after work that succeeded.
    for (const std::string& entry : classPath) {
        struct stat st {};
        if (stat(entry.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return plan;
    }
    if (!qv::CreatePrivateFolders(folder))
        return plan;
    const std::string key = JavaClassArchiveKey(library, classPath);
    plan.archivePath = FindArchive(folder, key);
    if (!plan.archivePath.empty()) {
        // The VM checks the archive's runtime and class path itself; the digest in its name
        // guarded against a damaged file, which the VM would map as it is. Its reports stay
        // quiet: a rejected archive only costs time.
        plan.options = {"-XX:SharedArchiveFile=" + plan.archivePath, "-Xlog:cds*=off",
                        "-Xlog:class+path*=off"};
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
    const std::string digest = FileDigestOf(plan.dumpPath);
    if (!digest.empty() && stat(plan.dumpPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        rename(plan.dumpPath.c_str(),
               (plan.archivePath + "-" + std::to_string(st.st_size) + "-" + digest + kSuffix).c_str()) == 0)
        Prune(plan.archivePath.substr(0, plan.archivePath.rfind('/')));
    else
        unlink(plan.dumpPath.c_str());
    if (plan.partRecord)
        plan.partRecord->Remove();
}
