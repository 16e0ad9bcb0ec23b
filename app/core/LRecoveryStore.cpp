/*
 * Turns recovery copies into file bytes and back, and manages their files in one folder. A copy is
 * a magic line followed by named fields ("name N\n" plus N bytes) and number lines, which Reader
 * parses in a fixed order. Keep, or WriteFiles followed by Publish, writes a new set of files,
 * then unlinks the set recorded in m_own, under m_mutex. The first file name taken creates the
 * session id and locks its lock file in the sibling "-sessions" folder. Find skips copies of
 * sessions another process holds locked, removes dead lock files, decodes the rest and deletes
 * older duplicates; Adopt, Discard, DiscardCopiesOf and RemoveOwn then act on m_own.
 */
#include "app/core/LRecoveryStore.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <tuple>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "editor/core/LDocumentInterface.h"
#include "editor/core/LOpenDocuments.h"
#include "platform/AtomicFile.h"
#include "platform/FileKind.h"
#include "platform/Folders.h"
#include "platform/Utf.h"

namespace {

// Both magic lines have the same length and differ only in their version digit, so the decoder
// tells the two formats apart by comparing the leading bytes.
constexpr std::string_view kMagic = "Quorvin recovery copy 1\n";
// A copy of a large-file view's edits: the fields of a copy, then its range of lines.
constexpr std::string_view kRangeMagic = "Quorvin recovery copy 2\n";
constexpr std::string_view kSuffix = ".qvrecovery";
// Larger copies are no copies of ours (the editor holds at most a few hundred MB).
constexpr std::uint64_t kMaxCopySize = 4'000'000'000ULL;

// Writes "name <size>\nvalue\n". The size prefix lets the value hold newlines or any other bytes,
// for example "path 3\na/b\n".
void PutField(std::string& out, std::string_view name, std::string_view value) {
    out += name;
    out += ' ';
    out += std::to_string(value.size());
    out += '\n';
    out += value;
    out += '\n';
}

// Writes "name 1 0 1\n" style lines. Reader::Numbers accepts only unsigned digits, so every value
// written here must be non-negative.
void PutNumbers(std::string& out, std::string_view name, std::initializer_list<long long> numbers) {
    out += name;
    for (long long n : numbers) {
        out += ' ';
        out += std::to_string(n);
    }
    out += '\n';
}

// Consumes the bytes from the front. Each call checks the next expected item and returns false at
// the first mismatch, which makes the decoder reject the whole copy.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_rest(bytes) {}

    // "name N\n" then N bytes and "\n".
    bool Field(std::string_view name, std::string& value) {
        // Example: given "path 5\nhello\n", Numbers reads the size 5, m_rest is then "hello\n...",
        // m_rest[5] is '\n', and value becomes "hello".
        std::vector<long long> numbers;
        // The bound check against m_rest.size() comes first, so the length + 1 below cannot
        // overflow.
        if (!Numbers(name, 1, numbers) || numbers[0] < 0 ||
            static_cast<std::uint64_t>(numbers[0]) > m_rest.size())
            return false;
        const std::size_t length = static_cast<std::size_t>(numbers[0]);
        if (m_rest.size() < length + 1 || m_rest[length] != '\n')
            return false;
        value.assign(m_rest.substr(0, length));
        m_rest.remove_prefix(length + 1);
        return true;
    }

    // "name A B ...\n" with count decimal numbers.
    bool Numbers(std::string_view name, std::size_t count, std::vector<long long>& numbers) {
        const std::size_t end = m_rest.find('\n');
        if (end == std::string_view::npos)
            return false;
        std::string_view line = m_rest.substr(0, end);
        // After the name is removed, the next character must be a space (or the line must end). So
        // "format" does not match a line "formats 1", and a line with another name fails.
        if (line.substr(0, name.size()) != name)
            return false;
        line.remove_prefix(name.size());
        numbers.clear();
        while (!line.empty()) {
            if (line.front() != ' ')
                return false;
            line.remove_prefix(1);
            std::size_t digits = 0;
            // Reads at most 18 digits, so std::stoll can never overflow. With a 19th digit the
            // next character is not a space, and the line is rejected.
            while (digits < line.size() && digits < 18 && line[digits] >= '0' && line[digits] <= '9')
                ++digits;
            if (digits == 0)
                return false;
            numbers.push_back(std::stoll(std::string(line.substr(0, digits))));
            line.remove_prefix(digits);
        }
        m_rest.remove_prefix(end + 1);
        // The line is consumed even when the count is wrong, but the caller then abandons the
        // whole decode anyway.
        return numbers.size() == count;
    }

    bool Expect(std::string_view text) {
        if (m_rest.substr(0, text.size()) != text)
            return false;
        m_rest.remove_prefix(text.size());
        return true;
    }
    bool AtEnd() const { return m_rest.empty(); }

private:
    std::string_view m_rest;
};

// The session in a copy's name ("<time>-<session>-<counter>.qvrecovery").
std::string SessionOfName(const std::string& name) {
    // The session lies between the first and the last '-'. It may contain a '-' itself:
    // "…-4321-ab12cd-7.qvrecovery" gives "4321-ab12cd". A name with fewer than two dashes gives an
    // empty session.
    const std::size_t first = name.find('-');
    const std::size_t last = name.rfind('-');
    return first == std::string::npos || last <= first ? std::string()
                                                       : name.substr(first + 1, last - first - 1);
}

// Whether another running program holds the session's lock. A program has one store: another
// session of this process is one that ended in it.
bool IsLiveSession(const std::string& folder, const std::string& session) {
    // A session containing '/' is rejected so that the lock path stays inside the sessions folder.
    // An empty session is never treated as live.
    if (session.empty() || session.find('/') != std::string::npos ||
        session.starts_with(std::to_string(getpid()) + "-"))
        return false;
    const int fd = open((folder + "/" + session + ".lock").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // The probe counts as live only when the lock is refused because someone else holds it. If the
    // probe succeeds, closing the descriptor releases the lock again.
    const bool live = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return live;
}

bool ReadCopyFile(const std::string& path, std::string& bytes) {
    std::u16string kind;
    const int fd = qv::OpenRegularFileForReading(path, kind);
    if (fd < 0)
        return false;
    struct stat st {};
    // Only files owned by the effective user and no larger than kMaxCopySize are read.
    bool ok = fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) <= kMaxCopySize &&
              st.st_uid == geteuid();
    if (ok) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (ok && got < bytes.size()) {
            const ssize_t r = read(fd, bytes.data() + got, bytes.size() - got);
            if (r < 0 && errno == EINTR)
                continue;
            // A read that returns 0 before the buffer is full means the file shrank, which counts
            // as a failure. An interrupted read is retried.
            ok = r > 0;
            if (ok)
                got += static_cast<std::size_t>(r);
        }
    }
    close(fd);
    return ok;
}

} // namespace

std::string EncodeRecoveryCopy(const LRecoveryCopy& copy) {
    return EncodeRecoveryCopy(copy, qv::Utf16ToUtf8(copy.m_text));
}

std::string EncodeRecoveryCopy(const LRecoveryCopy& copy, std::string_view utf8Text) {
    // Range copies get the version-2 magic and two extra fields after the text. Other copies end
    // at the text field.
    std::string out(copy.m_isLineRange ? kRangeMagic : kMagic);
    // Reserves the text size plus room for the fields, so most copies encode without reallocating.
    out.reserve(utf8Text.size() + 512);
    PutField(out, "path", qv::Utf16ToUtf8(copy.m_path));
    PutField(out, "title", qv::Utf16ToUtf8(copy.m_title));
    PutNumbers(out, "format", {static_cast<long long>(copy.m_contentFormat)});
    PutNumbers(out, "encoding",
               {static_cast<long long>(copy.m_textFormat.m_encoding),
                copy.m_textFormat.m_byteOrderMark ? 1 : 0, copy.m_textFormat.m_bigEndian ? 1 : 0});
    PutField(out, "text", utf8Text);
    if (copy.m_isLineRange) {
        const LLineRangeEdit& r = copy.m_range;
        const auto n = [](std::uint64_t value) { return static_cast<long long>(value); };
        PutNumbers(out, "lines",
                   {n(r.firstLine), n(r.lineCount), n(r.byteOffset), n(r.byteLength), n(r.codePage)});
        // Times in nanoseconds and inodes run past the line numbers' 18 digits: a text field.
        char stamp[128];
        std::snprintf(stamp, sizeof stamp, "%llu %llu %lld %lld %lld",
                      static_cast<unsigned long long>(r.fileStamp.m_device),
                      static_cast<unsigned long long>(r.fileStamp.m_inode),
                      static_cast<long long>(r.fileStamp.m_size),
                      static_cast<long long>(r.fileStamp.m_modifiedNs),
                      static_cast<long long>(r.fileStamp.m_changedNs));
        PutField(out, "stamp", stamp);
    }
    return out;
}

bool DecodeRecoveryCopy(std::string_view bytes, LRecoveryCopy& copy) {
    Reader reader(bytes);
    std::string path, title, text;
    std::vector<long long> format, encoding, lines;
    std::string stamp;
    // Picks the expected magic from the leading bytes. A version-1 file is then read without the
    // lines and stamp fields.
    const bool range = bytes.substr(0, kRangeMagic.size()) == kRangeMagic;
    if (!reader.Expect(range ? kRangeMagic : kMagic) || !reader.Field("path", path) ||
        !reader.Field("title", title) || !reader.Numbers("format", 1, format) ||
        !reader.Numbers("encoding", 3, encoding) || !reader.Field("text", text))
        return false;
    unsigned long long device = 0, inode = 0;
    long long size = 0, modified = 0, changed = 0;
    int used = 0;
    // The %n check requires sscanf to consume the whole stamp, so trailing text fails. A range
    // copy also needs a non-empty path, since it stands for lines of a file.
    if (range && (!reader.Numbers("lines", 5, lines) || !reader.Field("stamp", stamp) || path.empty() ||
                  std::sscanf(stamp.c_str(), "%llu %llu %lld %lld %lld%n", &device, &inode, &size, &modified,
                              &changed, &used) != 5 ||
                  static_cast<std::size_t>(used) != stamp.size()))
        return false;
    // Bytes left over after the last field mean the input is not a whole copy.
    if (!reader.AtEnd())
        return false;
    // Numbers never yields negatives, so upper bounds are enough to keep the enum casts below in
    // range.
    if (format[0] > static_cast<long long>(LContentFormat::Other) || encoding[0] > kEncodingDetect ||
        encoding[1] > 1 || encoding[2] > 1)
        return false;
    copy.m_path = qv::Utf8ToUtf16(path);
    copy.m_title = qv::Utf8ToUtf16(title);
    copy.m_contentFormat = static_cast<LContentFormat>(format[0]);
    copy.m_textFormat.m_encoding = static_cast<LTextEncoding>(encoding[0]);
    copy.m_textFormat.m_byteOrderMark = encoding[1] == 1;
    copy.m_textFormat.m_bigEndian = encoding[2] == 1;
    copy.m_text = qv::Utf8ToUtf16(text);
    copy.m_isLineRange = range;
    copy.m_range = LLineRangeEdit();
    if (range) {
        copy.m_range.firstLine = static_cast<std::uint64_t>(lines[0]);
        copy.m_range.lineCount = static_cast<std::uint64_t>(lines[1]);
        copy.m_range.byteOffset = static_cast<std::uint64_t>(lines[2]);
        copy.m_range.byteLength = static_cast<std::uint64_t>(lines[3]);
        copy.m_range.codePage = static_cast<std::uint32_t>(lines[4]);
        copy.m_range.fileStamp.m_device = device;
        copy.m_range.fileStamp.m_inode = inode;
        copy.m_range.fileStamp.m_size = size;
        copy.m_range.fileStamp.m_modifiedNs = modified;
        copy.m_range.fileStamp.m_changedNs = changed;
    }
    return true;
}

void TakeRecoveryFields(LDocumentInterface* document, LRecoveryCopy& copy) {
    copy.m_document = document;
    copy.m_path = document->GetPath();
    copy.m_title = document->GetDisplayName();
    copy.m_contentFormat = document->GetContentFormat();
}

// Goes through the documents in the order GetDocuments returns them. FinishEditAndCheckModified
// decides which kind of copy each document gets, and unmodified documents without line-range edits
// are skipped.
std::vector<LRecoveryCopy> CollectRecoveryCopies(LOpenDocuments& documents) {
    std::vector<LRecoveryCopy> copies;
    for (LDocumentInterface* document : documents.GetDocuments()) {
        LRecoveryCopy copy;
        if (!documents.FinishEditAndCheckModified(document)) {
            // Not modified, but its view may hold typed edits of its file's lines.
            if (!document->GetLineRangeEdit(copy.m_range))
                continue;
            copy.m_isLineRange = true;
            TakeRecoveryFields(document, copy);
            copy.m_text = std::move(copy.m_range.text);
            // A moved-from string's contents are unspecified, so clearing it guarantees
            // m_range.text holds nothing. A range copy keeps the default m_textFormat.
            copy.m_range.text.clear();
            copies.push_back(std::move(copy));
            continue;
        }
        TakeRecoveryFields(document, copy);
        copy.m_textFormat = document->GetTextFormat();
        document->GetText(copy.m_text);
        copies.push_back(std::move(copy));
    }
    return copies;
}

std::u16string RecoveryQuestion(const std::vector<LRecoveryCopy>& copies) {
    std::u16string text = copies.size() == 1
                              ? u"The program ended before a modified document was saved. A "
                                u"copy of it was kept:\n"
                              : u"The program ended before " + qv::U16(std::to_string(copies.size())) +
                                    u" modified documents were saved. Copies of them were kept:\n";
    for (const LRecoveryCopy& copy : copies) {
        text += u"\n" + (copy.m_path.empty() ? copy.m_title : copy.m_path);
        if (copy.m_isLineRange) {
            const std::uint64_t first = copy.m_range.firstLine + 1;
            const std::uint64_t last =
                copy.m_range.firstLine + std::max<std::uint64_t>(copy.m_range.lineCount, 1);
            text += u" (lines " + qv::U16(std::to_string(first)) + u"-" + qv::U16(std::to_string(last)) +
                    u", edited in the large-file view)";
        }
    }
    text += u"\n\nReopen them as modified documents?\nNo discards the copies; Cancel keeps them for the next "
            u"start.";
    return text;
}

std::string LRecoveryStore::DefaultFolder() {
    return qv::XdgStateHome() + "/" + qv::U8(qv::kProductFolderName) + "/recovery";
}

// Encodes outside the lock, so other callers wait only for the file writes.
bool LRecoveryStore::Keep(std::vector<LRecoveryCopy>& copies, std::u16string& error) {
    std::vector<LEncodedRecoveryCopy> encoded;
    encoded.reserve(copies.size());
    for (const LRecoveryCopy& copy : copies)
        encoded.push_back(
            {copy.m_document, copy.m_path, std::make_shared<const std::string>(EncodeRecoveryCopy(copy))});
    std::lock_guard lock(m_mutex);
    std::vector<std::string> names;
    if (!KeepLocked(encoded, names, error))
        return false;
    // KeepLocked adds one name per copy, in the same order, so names[i] belongs to copies[i]. On
    // failure no m_fileName is touched.
    for (std::size_t i = 0; i < copies.size(); ++i)
        copies[i].m_fileName = names[i];
    return true;
}

bool LRecoveryStore::Keep(const std::vector<LEncodedRecoveryCopy>& copies, std::u16string& error) {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> names;
    return KeepLocked(copies, names, error);
}

// Runs only if NewFileName took the lock, so a store that never wrote a file leaves the sessions
// folder alone.
LRecoveryStore::~LRecoveryStore() {
    if (m_sessionLock < 0)
        return;
    // Removed while still held: what copies stay are a dead session's from now on.
    unlink((SessionFolder() + "/" + m_session + ".lock").c_str());
    close(m_sessionLock);
}

std::string LRecoveryStore::NewFileName() {
    {
        std::lock_guard lock(m_sessionMutex);
        // The session is created lazily, on the first name, under m_sessionMutex, so concurrent
        // writers share one id.
        if (m_session.empty()) {
            unsigned char bytes[6] = {};
            // If getrandom cannot fill the bytes, five time digits plus the terminating zero fill
            // the six bytes instead.
            if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes))
                std::snprintf(reinterpret_cast<char*>(bytes), sizeof bytes, "%05d",
                              static_cast<int>(std::time(nullptr) % 100000));
            char id[64];
            std::snprintf(id, sizeof id, "%d-%02x%02x%02x%02x%02x%02x", static_cast<int>(getpid()), bytes[0],
                          bytes[1], bytes[2], bytes[3], bytes[4], bytes[5]);
            m_session = id;
            // Held for the life of the store. Without it the copies are still written (a start
            // may then offer them while this program runs).
            const std::string path = SessionFolder() + "/" + m_session + ".lock";
            if (qv::CreatePrivateFolders(SessionFolder())) {
                const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
                struct stat st {};
                // Still linked once locked: a start that took it for a dead one's removes it.
                if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &st) == 0 && st.st_nlink > 0)
                    m_sessionLock = fd;
                else if (fd >= 0)
                    close(fd);
            }
        }
    }
    // A name of its own that sorts by the time it was written.
    static std::atomic<unsigned> counter{0};
    // The time is zero-padded to 20 digits, so sorting names as strings sorts them by time, which
    // Find relies on. The counter, shared by all stores, separates names created in the same
    // nanosecond.
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    char name[128];
    std::snprintf(name, sizeof name, "%020lld-%s-%u", static_cast<long long>(now), m_session.c_str(),
                  counter++);
    return std::string(name) + std::string(kSuffix);
}

bool LRecoveryStore::WriteFiles(const std::vector<LEncodedRecoveryCopy>& copies, std::vector<File>& files,
                                std::u16string& error) {
    files.clear();
    // With no copies, nothing is created, not even the folder, and files stays empty.
    if (copies.empty())
        return true;
    if (!qv::CreatePrivateFolders(m_folder)) {
        error = u"The folder " + qv::U16(m_folder) + u" cannot be made.";
        return false;
    }
    for (const LEncodedRecoveryCopy& copy : copies) {
        const std::string name = NewFileName();
        qv::AtomicFile file;
        // In place with the folder not synced still counts: the copy is there to be found.
        const bool inPlace = copy.bytes && file.Open(m_folder + "/" + name, 0600) &&
                             file.Write(*copy.bytes) && (file.Commit() || file.Replaced());
        if (!inPlace) {
            error = copy.bytes ? file.ErrorText() : u"A copy has no text.";
            // A part of the new set is worth nothing without the rest: the older set stays.
            Unwrite(files);
            files.clear();
            return false;
        }
        files.push_back({name, copy.document, copy.path});
    }
    return true;
}

// The old set is unlinked only once the new files are all in place, mirroring KeepLocked. The
// caller passes the files WriteFiles produced.
void LRecoveryStore::Publish(std::vector<File> files) {
    std::lock_guard lock(m_mutex);
    RemoveOwnLocked();
    m_own = std::move(files);
}

// Unlinks files without touching m_own, for a written set that will not be published.
void LRecoveryStore::Unwrite(const std::vector<File>& files) {
    for (const File& file : files)
        unlink((m_folder + "/" + file.name).c_str());
}

// Writes first and removes the old set afterwards. A failure leaves the old set standing, while a
// crash in between leaves both sets, which Find's duplicate check resolves.
bool LRecoveryStore::KeepLocked(const std::vector<LEncodedRecoveryCopy>& copies,
                                std::vector<std::string>& names, std::u16string& error) {
    std::vector<File> written;
    if (!WriteFiles(copies, written, error))
        return false;
    for (const File& file : written)
        names.push_back(file.name);
    RemoveOwnLocked();
    m_own = std::move(written);
    return true;
}

std::vector<LRecoveryCopy> LRecoveryStore::Find() const {
    std::vector<std::string> names;
    std::error_code code;
    std::unique_lock lock(m_mutex);
    // Only m_own needs the lock. It is released before the session probes and file reads, so
    // writers are not held up by them.
    for (const auto& entry : std::filesystem::directory_iterator(m_folder, code)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > kSuffix.size() && name.ends_with(kSuffix) &&
            std::none_of(m_own.begin(), m_own.end(), [&](const Own& own) { return own.name == name; }))
            names.push_back(name);
    }
    lock.unlock();
    // A running program's copies are its own.
    std::erase_if(names, [this](const std::string& name) {
        return IsLiveSession(SessionFolder(), SessionOfName(name));
    });
    // The locks of sessions that ended go (removed while held, so that none is taken for dead
    // while its maker is taking it).
    for (const auto& entry : std::filesystem::directory_iterator(SessionFolder(), code)) {
        const std::string lockName = entry.path().filename().string();
        if (!lockName.ends_with(".lock"))
            continue;
        const int fd = open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        // Taking the lock succeeds only when no process holds it. The file is unlinked while this
        // probe holds it.
        if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlink(entry.path().c_str());
        if (fd >= 0)
            close(fd);
    }
    // Orders the copies oldest first by their time-prefixed names.
    std::sort(names.begin(), names.end());
    std::vector<LRecoveryCopy> copies;
    for (const std::string& name : names) {
        std::string bytes;
        LRecoveryCopy copy;
        if (!ReadCopyFile(m_folder + "/" + name, bytes) || !DecodeRecoveryCopy(bytes, copy))
            continue;
        copy.m_fileName = name;
        copies.push_back(std::move(copy));
    }
    // A program killed after it wrote a new set and before the older one went left two copies
    // of a document: the newer one stands, the older goes.
    using Key = std::tuple<std::string, std::u16string, std::u16string, bool, std::uint64_t, std::uint64_t>;
    std::set<Key> seen;
    std::vector<bool> superseded(copies.size());
    // Walks newest to oldest, so the first copy inserted for a key is the newest and later matches
    // are older. The session is part of the key, so copies from different sessions are all kept.
    for (std::size_t i = copies.size(); i-- > 0;) {
        const LRecoveryCopy& copy = copies[i];
        Key key{SessionOfName(copy.m_fileName),
                copy.m_path,
                copy.m_title,
                copy.m_isLineRange,
                copy.m_isLineRange ? copy.m_range.firstLine : 0,
                copy.m_isLineRange ? copy.m_range.byteOffset : 0};
        // A copy with neither path nor title cannot be told from another one.
        superseded[i] = !(copy.m_path.empty() && copy.m_title.empty()) && !seen.insert(std::move(key)).second;
    }
    std::vector<LRecoveryCopy> kept;
    // Although Find is const, superseded copies are deleted from the folder here.
    for (std::size_t i = 0; i < copies.size(); ++i) {
        if (superseded[i])
            unlink((m_folder + "/" + copies[i].m_fileName).c_str());
        else
            kept.push_back(std::move(copies[i]));
    }
    return kept;
}

void LRecoveryStore::Adopt(const std::vector<LRecoveryCopy>& copies) {
    std::lock_guard lock(m_mutex);
    for (const LRecoveryCopy& copy : copies) {
        // Copies without a file name, and copies this store already owns, are skipped, so adopting
        // twice is harmless.
        if (copy.m_fileName.empty() || std::any_of(m_own.begin(), m_own.end(), [&](const Own& own) {
                return own.name == copy.m_fileName;
            }))
            continue;
        // Under this session's name: another start meanwhile does not offer it too.
        std::string name = NewFileName();
        // If the rename fails, the copy stays under its old name but is still owned. The document
        // stays null, so DiscardCopiesOf never matches adopted copies.
        if (rename((m_folder + "/" + copy.m_fileName).c_str(), (m_folder + "/" + name).c_str()) != 0)
            name = copy.m_fileName;
        m_own.push_back({name, nullptr, copy.m_path});
    }
}

void LRecoveryStore::Discard(const std::vector<LRecoveryCopy>& copies) {
    std::lock_guard lock(m_mutex);
    for (const LRecoveryCopy& copy : copies) {
        if (copy.m_fileName.empty())
            continue;
        unlink((m_folder + "/" + copy.m_fileName).c_str());
        // Also stops this store from answering for the copy, so a later RemoveOwn does not unlink
        // the name again.
        std::erase_if(m_own, [&](const Own& own) { return own.name == copy.m_fileName; });
    }
}

void LRecoveryStore::DiscardCopiesOf(const LDocumentInterface* document) {
    if (document)
        DiscardCopiesOf(document, document->GetPath());
}

// A null document returns early. This also means adopted copies, whose document is null, are never
// matched here.
void LRecoveryStore::DiscardCopiesOf(const LDocumentInterface* document, const std::u16string& path) {
    if (!document)
        return;
    std::lock_guard lock(m_mutex);
    // Both the document and the path must match. A copy kept under the path the document had
    // before a rename stays in place.
    std::erase_if(m_own, [&](const Own& own) {
        if (own.document != document || own.path != path)
            return false;
        unlink((m_folder + "/" + own.name).c_str());
        return true;
    });
}

void LRecoveryStore::RemoveOwn() {
    std::lock_guard lock(m_mutex);
    RemoveOwnLocked();
}

// Callers hold m_mutex. After this, m_own is empty and the next Keep writes a set without
// replacing anything.
void LRecoveryStore::RemoveOwnLocked() {
    for (const Own& own : m_own)
        unlink((m_folder + "/" + own.name).c_str());
    m_own.clear();
}
