/*
 * Keeps each made stylesheet as one entry file named by a digest of its key. The entry holds the
 * full key digest, one line per read file with its content digest (or a dash when it was missing),
 * then the stylesheet's length and digest followed by its UTF-8 bytes. Store writes an entry only
 * after hashing every file and finding none changed since shortly before the making began; it then
 * replaces the file and prunes. Find checks every line, hashes each listed file again, and marks
 * the entry used. Prune keeps the most recently used entries, judged by modification time, within
 * the count and byte bounds.
 */
#include "engine/schematron/LSchematronStylesheetCache.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/util/Sha256.h"
#include "engine/util/TextFiles.h"
#include "platform/AtomicFile.h"
#include "platform/Folders.h"
#include "platform/Utf.h"

namespace {

// Every entry begins with this line; Find ignores any file that does not.
constexpr std::string_view kMagic = "quorvin schematron stylesheet 1\n";
constexpr std::string_view kSuffix = ".entry";
// Stands in place of a digest for a file that did not exist, so the entry stops serving once such
// a file appears.
constexpr std::string_view kMissing = "-";

// Recently used entries stay when the folder is pruned. The time is set from the fine clock: the
// file system's own stamps are coarse, so two uses a few milliseconds apart could look equal.
void MarkUsed(const std::string& path) {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const struct timespec times[2] = {now, now};
    // A failure here is ignored; the entry then only looks older and may be pruned sooner.
    utimensat(AT_FDCWD, path.c_str(), times, 0);
}

std::string DigestOf(std::string_view bytes) {
    return LSha256::Of(bytes);
}

// The digest of a file's content, kMissing when there is no file; empty when it cannot be read.
std::string FileDigest(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Only "no such file" counts as missing. Any other open failure gives empty, which makes Store
    // give up.
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? std::string(kMissing) : std::string();
    LSha256 digest;
    char block[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = read(fd, block, sizeof block);
        // A read interrupted by a signal is retried. Zero is the end of the file, and a negative
        // count is a failure.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        digest.Add(block, static_cast<std::size_t>(n));
    }
    close(fd);
    return ok ? digest.Finish() : std::string();
}

bool ReadWhole(const std::string& path, std::size_t limit, std::string& bytes) {
    // O_NOFOLLOW refuses an entry that is a symbolic link. fstat runs on the open descriptor, so
    // the size and kind checked are those of the file actually read.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= limit;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        ok = ReadFully(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    close(fd);
    return ok;
}

// The next line of text from at (without its '\n'); false at the end.
bool NextLine(std::string_view text, std::size_t& at, std::string_view& line) {
    // A final piece without '\n' is never returned; the stylesheet body after its header line is
    // taken by offset instead.
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos)
        return false;
    line = text.substr(at, end - at);
    at = end + 1;
    return true;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

LSchematronStylesheetCache::LSchematronStylesheetCache(std::string folder, std::size_t maxEntries,
                                                       std::size_t maxBytes,
                                                       std::chrono::nanoseconds changeMargin)
    : m_folder(std::move(folder)), m_maxEntries(maxEntries), m_maxBytes(maxBytes),
      m_changeMargin(changeMargin) {}

std::string LSchematronStylesheetCache::DefaultFolder() {
    // "0" turns the cache off with an empty folder. A relative or empty setting falls back to the
    // XDG cache folder.
    const char* setting = std::getenv("QV_SCHEMATRON_CACHE");
    if (setting && std::string_view(setting) == "0")
        return {};
    std::string folder =
        setting && setting[0] == '/'
            ? std::string(setting)
            : qv::XdgCacheHome() + "/" + qv::PathToNative(qv::kProductFolderName) + "/schematron";
    // Strips trailing slashes so that entry paths join with exactly one '/', e.g. "/tmp/c//"
    // becomes "/tmp/c". A lone "/" stays.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

std::string LSchematronStylesheetCache::EntryPath(const std::string& key) const {
    // The name uses only the first 40 characters of the digest; the entry's "key" line holds the
    // full digest and tells apart keys that share this prefix.
    return m_folder + "/" + DigestOf(key).substr(0, 40) + std::string(kSuffix);
}

bool LSchematronStylesheetCache::Find(const std::string& key, std::u16string& stylesheet,
                                      std::vector<std::string>* files) const {
    if (m_folder.empty())
        return false;
    const std::string path = EntryPath(key);
    std::string bytes;
    if (!ReadWhole(path, m_maxBytes, bytes) || !StartsWith(bytes, kMagic))
        return false;
    const std::string_view text(bytes);
    std::size_t at = kMagic.size();
    std::string_view line;
    if (!NextLine(text, at, line) || line != "key " + DigestOf(key))
        return false;
    // The file lines end at the first line not starting with "file "; that line must be the
    // stylesheet header.
    while (NextLine(text, at, line) && StartsWith(line, "file ")) {
        // "file <digest> <path>": the path may hold blanks, never a line break.
        const std::size_t blank = line.find(' ', 5);
        if (blank == std::string_view::npos)
            return false;
        const std::string_view recorded = line.substr(5, blank - 5);
        // Each listed file is hashed again now. Changed content, a file now gone, or one now
        // present where it was missing fails the whole entry.
        if (FileDigest(std::string(line.substr(blank + 1))) != recorded)
            return false;
        if (files)
            files->emplace_back(line.substr(blank + 1));
    }
    // "stylesheet <length> <digest>", then the bytes.
    if (!StartsWith(line, "stylesheet "))
        return false;
    const std::size_t blank = line.find(' ', 11);
    if (blank == std::string_view::npos)
        return false;
    const std::string_view length = line.substr(11, blank - 11);
    const std::string_view body = text.substr(at);
    // The length is compared as decimal text: a 1234-byte body needs exactly "1234". Extra or
    // missing bytes after the header therefore fail, as does a digest mismatch.
    if (length != std::to_string(body.size()) || line.substr(blank + 1) != DigestOf(body))
        return false;
    stylesheet = qv::U16(body);
    MarkUsed(path);
    // An empty stylesheet counts as no hit, matching Store, which never keeps one.
    return !stylesheet.empty();
}

void LSchematronStylesheetCache::Store(const std::string& key, const std::vector<std::u16string>& files,
                                       const std::u16string& stylesheet, Clock::time_point started) const {
    if (m_folder.empty() || stylesheet.empty() || files.empty())
        return;
    std::vector<std::string> paths;
    for (const std::u16string& file : files) {
        std::string path = qv::PathToNative(file);
        // A relative path would resolve differently later, and a line break would split its "file"
        // line. Either one drops the whole store, not just that file.
        if (path.empty() || path[0] != '/' || path.find('\n') != std::string::npos)
            return;
        // Duplicates are dropped and the first order kept, so each file is hashed once.
        if (std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(std::move(path));
    }
    std::string entry(kMagic);
    entry += "key " + DigestOf(key) + "\n";
    for (const std::string& path : paths) {
        const std::string digest = FileDigest(path);
        if (digest.empty())
            return;
        entry += "file " + digest + " " + path + "\n";
    }
    // Checked after the digests: a change at any time since the making began shows here.
    const auto earliest = started - m_changeMargin;
    auto changedSince = [&](const struct timespec& time) {
        const auto at = Clock::time_point(std::chrono::duration_cast<Clock::duration>(
            std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec)));
        return at >= earliest;
    };
    for (const std::string& path : paths) {
        struct stat st {};
        // A file absent now passes this check (its recorded digest then fails in Find if it
        // existed); any other stat error stops the store.
        if (stat(path.c_str(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                continue;
            return;
        }
        // Both the status change time and the modification time count, since either can move
        // without the other.
        if (changedSince(st.st_ctim) || changedSince(st.st_mtim))
            return;
    }
    const std::string body = qv::U8(stylesheet);
    entry += "stylesheet " + std::to_string(body.size()) + " " + DigestOf(body) + "\n";
    entry += body;
    // An entry larger than a quarter of the byte bound is not kept, so no single entry can push
    // out most of the others. The private folder is made only once there is something to write.
    if (entry.size() > m_maxBytes / 4 || !qv::CreatePrivateFolders(m_folder))
        return;
    // Not synced: a damaged entry after a crash fails its digest and is made again.
    qv::AtomicFile file;
    file.SetSync(false);
    if (file.Open(EntryPath(key), 0600) && file.Write(entry) && file.Commit()) {
        // Marked after the commit, so the new entry sorts as newest and survives the prune that
        // follows.
        MarkUsed(EntryPath(key));
        Prune();
    }
}

void LSchematronStylesheetCache::Prune() const {
    DIR* dir = opendir(m_folder.c_str());
    if (!dir)
        return;
    struct Entry {
        std::string path;
        struct timespec used;
        std::size_t size;
    };
    std::vector<Entry> entries;
    while (const dirent* item = readdir(dir)) {
        const std::string_view name = item->d_name;
        // Only names longer than ".entry" and ending in it are counted; other files in the folder
        // are neither counted nor removed.
        if (name.size() <= kSuffix.size() || name.substr(name.size() - kSuffix.size()) != kSuffix)
            continue;
        std::string path = m_folder + "/" + std::string(name);
        struct stat st {};
        // lstat together with S_ISREG skips links and folders.
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            entries.push_back({std::move(path), st.st_mtim, static_cast<std::size_t>(st.st_size)});
    }
    closedir(dir);
    // Newest first, by the modification time that MarkUsed sets on each use.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.used.tv_sec != b.used.tv_sec ? a.used.tv_sec > b.used.tv_sec
                                              : a.used.tv_nsec > b.used.tv_nsec;
    });
    std::size_t bytes = 0;
    // The total includes removed entries, so once the byte bound is passed every later entry goes
    // too. With a 32 MiB bound and entries of 10, 10, 10 and 5 MiB, the fourth brings the total to
    // 35 and is removed, although it is the smallest.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        bytes += entries[i].size;
        if (i >= m_maxEntries || bytes > m_maxBytes)
            unlink(entries[i].path.c_str());
    }
}
