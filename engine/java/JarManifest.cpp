/*
 * Finds the Class-Path entries of a jar's manifest as file paths. ReadManifest locates the zip end
 * record near the end of the file, walks the central directory to the manifest entry, and reads
 * that entry through its local header, inflating it with zlib when it is deflated. Each size and
 * offset is bounded against the file before the read. ManifestClassPathValue joins the
 * continuation lines of the main section and takes the Class-Path value, and JarManifestClassPath
 * splits that value on whitespace and resolves each entry through Resolve. A malformed or
 * oversized structure gives an empty manifest and so no entries, never an error.
 */
#include "engine/java/JarManifest.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

// Bounds for what is read of a jar: a manifest is a few kilobytes, a directory of entries a few.
constexpr std::size_t kMaxDirectory = 32u << 20;
// The largest manifest accepted, packed or unpacked: 1 MiB.
constexpr std::size_t kMaxManifest = 1u << 20;
// The fixed size of the end record without its comment. The comment's length field is 16 bits, so
// at most 0xFFFF bytes follow the record.
constexpr std::size_t kEndRecord = 22;
constexpr std::size_t kMaxComment = 0xFFFF;
constexpr const char* kManifestName = "META-INF/MANIFEST.MF";

// Zip fields are little-endian. p[3] is widened before the shift by 24, so that a high byte of
// 0x80 or more cannot overflow int.
std::uint32_t Le16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}
std::uint32_t Le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

class File {
public:
    // O_NONBLOCK keeps open from waiting for a writer when the path is a FIFO. A failed open
    // leaves m_fd at -1, which Regular rejects.
    explicit File(const std::string& path) : m_fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
    ~File() {
        if (m_fd >= 0)
            close(m_fd);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Regular files only: a FIFO named on a class path must not block the start.
    bool Regular(off_t& size) const {
        struct stat st {};
        if (m_fd < 0 || fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        size = st.st_size;
        return true;
    }
    // Reads exactly length bytes from offset at with pread, looping over short reads. End of file
    // or an error before length is reached returns false.
    bool Read(off_t at, std::size_t length, std::string& out) const {
        out.resize(length);
        std::size_t done = 0;
        while (done < length) {
            const ssize_t n = pread(m_fd, out.data() + done, length - done, at + static_cast<off_t>(done));
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    int m_fd;
};

bool Inflate(const std::string& packed, std::size_t size, std::string& out) {
    // out is sized to the declared full size, and inflate gets a single Z_FINISH call into that
    // buffer.
    out.resize(size);
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) // raw deflate, as zip entries hold it
        return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    inflateEnd(&stream);
    // Succeeds only when the stream ended and produced exactly size bytes. An entry that declares
    // 500 bytes but ends after 400, or that would need more than 500, is rejected.
    return result == Z_STREAM_END && stream.total_out == size;
}

// The manifest's bytes; empty when the file is no zip or has none.
std::string ReadManifest(const std::string& jarPath) {
    File file(jarPath);
    off_t size = 0;
    if (!file.Regular(size) || size < static_cast<off_t>(kEndRecord))
        return {};
    // The end record sits in the last 22 bytes plus the archive's comment.
    const std::size_t tail = static_cast<std::size_t>(std::min<off_t>(size, kEndRecord + kMaxComment));
    std::string end;
    if (!file.Read(size - static_cast<off_t>(tail), tail, end))
        return {};
    std::size_t at = std::string::npos;
    // Scans backward from the last position where a 22-byte record fits, so the match nearest the
    // end wins. With a tail of 22, only i = 0 is tried.
    for (std::size_t i = tail - kEndRecord + 1; i-- > 0;)
        if (std::memcmp(end.data() + i, "PK\5\6", 4) == 0) {
            at = i;
            break;
        }
    if (at == std::string::npos)
        return {};
    const auto* record = reinterpret_cast<const unsigned char*>(end.data() + at);
    // Offsets 12 and 16 of the end record hold the directory's size and its start.
    const std::uint32_t directorySize = Le32(record + 12), directoryAt = Le32(record + 16);
    // The sum is computed in off_t, so two large 32-bit values cannot wrap past the check.
    if (directorySize > kMaxDirectory || static_cast<off_t>(directoryAt) + directorySize > size)
        return {};
    std::string directory;
    if (!file.Read(directoryAt, directorySize, directory))
        return {};
    const auto* p = reinterpret_cast<const unsigned char*>(directory.data());
    const std::size_t nameLength = std::strlen(kManifestName);
    // Each central directory header is 46 fixed bytes followed by the name, the extra field and
    // the comment. The loop stops when fewer than 46 bytes remain.
    for (std::size_t i = 0; i + 46 <= directory.size();) {
        // A header without its signature means the directory is not what the end record described,
        // and the search gives up.
        if (Le32(p + i) != 0x02014b50)
            return {};
        const std::uint32_t method = Le16(p + i + 10), packedSize = Le32(p + i + 20),
                            fullSize = Le32(p + i + 24);
        const std::uint32_t name = Le16(p + i + 28), extra = Le16(p + i + 30), comment = Le16(p + i + 32);
        const std::uint32_t local = Le32(p + i + 42);
        // The name must lie inside the directory that was read.
        if (i + 46 + name > directory.size())
            return {};
        // Names of entries compare case-insensitively, as the VM's jar reader finds the manifest.
        if (name == nameLength && std::equal(kManifestName, kManifestName + nameLength,
                                             directory.data() + i + 46, [](char a, char b) {
                                                 return std::toupper(static_cast<unsigned char>(a)) ==
                                                        std::toupper(static_cast<unsigned char>(b));
                                             })) {
            // Only stored (0) and deflated (8) entries are read.
            if (fullSize > kMaxManifest || packedSize > kMaxManifest || (method != 0 && method != 8))
                return {};
            std::string header;
            if (!file.Read(local, 30, header) ||
                Le32(reinterpret_cast<const unsigned char*>(header.data())) != 0x04034b50)
                return {};
            const auto* h = reinterpret_cast<const unsigned char*>(header.data());
            // The data follows the 30-byte local header plus the local header's own name and extra
            // lengths. These can differ from the central directory's, so they are read from the
            // local header.
            const off_t data = static_cast<off_t>(local) + 30 + Le16(h + 26) + Le16(h + 28);
            std::string packed;
            if (data + static_cast<off_t>(packedSize) > size || !file.Read(data, packedSize, packed))
                return {};
            // A stored entry is taken as it is, but only when its packed size equals its full
            // size.
            if (method == 0)
                return packed.size() == fullSize ? packed : std::string();
            std::string manifest;
            return Inflate(packed, fullSize, manifest) ? manifest : std::string();
        }
        i += 46 + name + extra + comment;
    }
    return {};
}

// The value of a hexadecimal digit in either case, or -1 for any other character.
int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Decodes %XX escapes into single bytes. A '%' that is not followed by two hex digits is kept
// literally.
std::string Unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        int high = 0, low = 0;
        if (text[i] == '%' && i + 2 < text.size() && (high = HexValue(text[i + 1])) >= 0 &&
            (low = HexValue(text[i + 2])) >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// An entry resolved against the jar's own file URL; empty when it names another scheme.
std::string Resolve(const std::string& jarPath, std::string entry) {
    // A colon before any slash marks a scheme, so "lib/a:b.jar" stays a path while "http:x" is
    // refused.
    const std::size_t colon = entry.find(':');
    if (colon != std::string::npos && entry.find('/') > colon) {
        std::string scheme = entry.substr(0, colon);
        std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (scheme != "file")
            return {};
        entry.erase(0, colon + 1);
        if (entry.rfind("//", 0) == 0) { // file://host/path: only the local host
            const std::size_t slash = entry.find('/', 2);
            if (slash == std::string::npos || (slash != 2 && entry.compare(2, slash - 2, "localhost") != 0))
                return {};
            entry.erase(0, slash);
        }
    }
    // Escapes are decoded only after the scheme and host are removed, so an escaped slash or colon
    // cannot change them.
    entry = Unescape(entry);
    if (entry.empty())
        return {};
    if (entry[0] == '/')
        return entry;
    // A relative entry resolves against the jar's directory: "lib/a.jar" beside
    // "/opt/app/main.jar" gives "/opt/app/lib/a.jar". When the jar path has no slash, the entry
    // stays as it is.
    const std::size_t slash = jarPath.rfind('/');
    return (slash == std::string::npos ? std::string() : jarPath.substr(0, slash + 1)) + entry;
}

} // namespace

std::string ManifestClassPathValue(const std::string& manifest) {
    // Lines end with CR LF, LF or CR; a line that starts with a space continues the one before.
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < manifest.size();) {
        std::size_t end = manifest.find_first_of("\r\n", i);
        if (end == std::string::npos)
            end = manifest.size();
        std::string line = manifest.substr(i, end - i);
        // A continuation drops its leading space and the rest is appended directly, so
        // "Class-Path: lib/a.j" followed by " ar" gives the value "lib/a.jar". A continuation with
        // no line before it is kept as a line of its own.
        if (!line.empty() && line[0] == ' ' && !lines.empty())
            lines.back() += line.substr(1);
        else if (line.empty())
            break; // the main section ends at the first empty line
        else
            lines.push_back(std::move(line));
        i = end;
        // A CR LF pair counts as one line end, and so does a lone CR or a lone LF.
        if (i < manifest.size() && manifest[i] == '\r')
            ++i;
        if (i < manifest.size() && manifest[i] == '\n')
            ++i;
    }
    // The name must be followed directly by the colon. Letters compare case-insensitively, and the
    // first matching line wins.
    constexpr std::string_view kName = "class-path:";
    for (const std::string& line : lines) {
        if (line.size() < kName.size())
            continue;
        bool same = true;
        for (std::size_t k = 0; k < kName.size() && same; ++k)
            same = std::tolower(static_cast<unsigned char>(line[k])) == kName[k];
        if (same) {
            // Leading spaces of the value are skipped; a name with nothing after it gives empty.
            const std::size_t start = line.find_first_not_of(' ', kName.size());
            return start == std::string::npos ? std::string() : line.substr(start);
        }
    }
    return {};
}

std::vector<std::string> JarManifestClassPath(const std::string& jarPath) {
    std::vector<std::string> entries;
    // A jar that cannot be read or has no manifest gives an empty value, and so an empty list.
    const std::string value = ManifestClassPathValue(ReadManifest(jarPath));
    for (std::size_t i = 0; i < value.size();) {
        const std::size_t start = value.find_first_not_of(" \t\r\n\f", i);
        if (start == std::string::npos)
            break;
        std::size_t end = value.find_first_of(" \t\r\n\f", start);
        if (end == std::string::npos)
            end = value.size();
        // Entries that Resolve refuses are dropped; the rest keep their order, duplicates
        // included.
        std::string resolved = Resolve(jarPath, value.substr(start, end - start));
        if (!resolved.empty())
            entries.push_back(std::move(resolved));
        i = end;
    }
    return entries;
}
