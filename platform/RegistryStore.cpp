/*
 * Keeps each hive as an in-memory tree of Nodes that mirrors one text file, which ParseHive reads
 * and WriteNode writes back. Reads go through Read, which holds m_mutex and calls RefreshLocked to
 * reload the file when its stat identity changed or was too recent to trust. Changes go through
 * Change and ChangeLocked, which take the flock on the ".lock" file, reload the file whatever the
 * cache holds, apply a lambda that reports an Outcome, and rewrite the file only on Changed. Batch
 * records the calling thread in m_batchThread, so nested calls from that thread work straight on
 * the loaded tree without locking again. A file that fails to parse is renamed aside and the tree
 * starts empty.
 */
#include "platform/RegistryStore.h"
#include "platform/AsciiText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <unordered_map>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/CaseFold.h"
#include "platform/FileKind.h"
#include "platform/Folders.h"
#include "platform/SystemError.h"
#include "platform/UiHooks.h"
#include "platform/Utf.h"

namespace qv {

// Values and sub-keys are found by their folded names: a key of many values (a list of
// hundred thousand entries) is read and written in linear time, not one search per value.
struct RegistryStore::Node {
    using Values = std::list<std::pair<std::u16string, RegistryValue>>;
    // The name as first written, used for enumeration and writing; lookups go through the folded
    // key in the parent's children map.
    std::u16string name;
    Values values;                                                   // in the order first written
    // Holds iterators into values; std::list iterators stay valid while other entries are added or
    // erased, and this index depends on that.
    std::unordered_map<std::u16string, Values::iterator> valueIndex; // by folded name
    // std::map keeps sub-keys sorted by folded name, which gives EnumerateSubKeys and WriteNode
    // their case-insensitive order.
    std::map<std::u16string, std::unique_ptr<Node>> children;        // by folded name
};

using Node = RegistryStore::Node;

namespace {

// WriteFile puts this at the top of every file; ParseHive skips it as a '#' line.
constexpr std::string_view kHeader = "# Quorvin settings store (registry hive), format 1\n";
// As deep as the Windows registry goes. The tree is written and freed recursively: a hand-edited
// file nesting keys by the hundred thousand would otherwise overflow the stack.
constexpr std::size_t kMaxKeyDepth = 512;

// The case-insensitive lookup key: each UTF-16 unit goes through UpperCase separately, so
// "Software" and "SOFTWARE" find the same entry.
std::u16string Folded(std::u16string_view s) {
    std::u16string out(s);
    for (char16_t& c : out)
        c = UpperCase(c);
    return out;
}

// Empty parts are dropped, so leading, trailing or doubled backslashes are ignored: "\A\\B\" gives
// {"A","B"}, and "" gives no parts. The views point into path, which must outlive the result.
std::vector<std::u16string_view> SplitKeyPath(std::u16string_view path) {
    std::vector<std::u16string_view> parts;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t next = path.find(u'\\', pos);
        if (next == std::u16string_view::npos)
            next = path.size();
        if (next > pos)
            parts.push_back(path.substr(pos, next - pos));
        pos = next + 1;
    }
    return parts;
}

Node* FindChild(Node& node, std::u16string_view name) {
    auto it = node.children.find(Folded(name));
    return it == node.children.end() ? nullptr : it->second.get();
}

// A path with no parts walks nothing and yields the root itself.
Node* FindKey(Node& root, std::u16string_view path) {
    Node* node = &root;
    for (auto part : SplitKeyPath(path)) {
        node = FindChild(*node, part);
        if (!node)
            return nullptr;
    }
    return node;
}

// Precondition: no child with this folded name exists, or the assignment frees the old subtree;
// every caller checks FindChild first. The returned reference stays valid because the Node lives
// on the heap.
Node& AddChild(Node& node, std::u16string_view name) {
    auto child = std::make_unique<Node>();
    child->name = name;
    Node& added = *child;
    node.children[Folded(name)] = std::move(child);
    return added;
}

// Creates the missing keys of the path; changed tells whether any was created.
Node& MakeKey(Node& root, std::u16string_view path, bool& changed) {
    Node* node = &root;
    for (auto part : SplitKeyPath(path)) {
        Node* child = FindChild(*node, part);
        if (!child) {
            child = &AddChild(*node, part);
            changed = true;
        }
        node = child;
    }
    return *node;
}

// The pointer is into a list element and stays valid until that value is removed.
RegistryValue* FindValue(Node& node, std::u16string_view name) {
    auto it = node.valueIndex.find(Folded(name));
    return it == node.valueIndex.end() ? nullptr : &it->second->second;
}

// Precondition: no value with this folded name exists; emplace keeps an existing index entry, so a
// duplicate would leave a list entry the index cannot reach.
void AddValue(Node& node, std::u16string name, RegistryValue value) {
    std::u16string key = Folded(name);
    node.values.emplace_back(std::move(name), std::move(value));
    node.valueIndex.emplace(std::move(key), std::prev(node.values.end()));
}

// The list element is erased through the stored iterator before its index entry goes.
bool RemoveValue(Node& node, std::u16string_view name) {
    auto it = node.valueIndex.find(Folded(name));
    if (it == node.valueIndex.end())
        return false;
    node.values.erase(it->second);
    node.valueIndex.erase(it);
    return true;
}

// --- the text form ---------------------------------------------------------------------------

bool IsLoneSurrogate(std::u16string_view s, std::size_t i) {
    char16_t c = s[i];
    // A high surrogate counts as paired only when a low one follows it, and a low one only when a
    // high one precedes it; in a proper pair neither unit is lone.
    if (c >= 0xD800 && c <= 0xDBFF)
        return !(i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF);
    if (c >= 0xDC00 && c <= 0xDFFF)
        return !(i > 0 && s[i - 1] >= 0xD800 && s[i - 1] <= 0xDBFF);
    return false;
}

// Writes exactly digits lowercase hex digits, most significant first, and drops higher bits: 0x1F
// with 4 digits gives "001f".
void AppendHex(std::string& out, unsigned value, int digits) {
    static const char* hex = "0123456789abcdef";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += hex[(value >> shift) & 0xF];
}

// A quoted string: '\' escapes, control characters and lone surrogates as \uXXXX.
void AppendQuoted(std::string& out, std::u16string_view s) {
    out += '"';
    // Plain characters are converted to UTF-8 in runs; each escaped unit ends the run before it
    // and starts the next one after it.
    std::size_t runStart = 0;
    auto flush = [&](std::size_t end) { AppendUtf16ToUtf8(s.substr(runStart, end - runStart), out); };
    for (std::size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        const char* simple = c == u'\\'   ? "\\\\"
                             : c == u'"'  ? "\\\""
                             : c == u'\n' ? "\\n"
                             : c == u'\r' ? "\\r"
                             : c == u'\t' ? "\\t"
                                          : nullptr;
        if (simple || c < 0x20 || c == 0x7F || IsLoneSurrogate(s, i)) {
            flush(i);
            runStart = i + 1;
            if (simple) {
                out += simple;
            } else {
                out += "\\u";
                AppendHex(out, c, 4);
            }
        }
    }
    flush(s.size());
    out += '"';
}

// A key name in a section header: '%', '[', ']', control characters and lone surrogates
// as %XXXX; '\' cannot occur in a name.
void AppendKeyName(std::string& out, std::u16string_view s) {
    std::size_t runStart = 0;
    auto flush = [&](std::size_t end) { AppendUtf16ToUtf8(s.substr(runStart, end - runStart), out); };
    for (std::size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        // '[' and ']' are escaped so a name cannot put brackets into its header line, and '%' so
        // that ParseKeyName can tell escapes from text.
        if (c == u'%' || c == u'[' || c == u']' || c < 0x20 || c == 0x7F || IsLoneSurrogate(s, i)) {
            flush(i);
            runStart = i + 1;
            out += '%';
            AppendHex(out, c, 4);
        }
    }
    flush(s.size());
}

// Writes a node's section, then its children depth first in folded-name order; path is the already
// escaped header text. The root gets a header only when it has values. Any other key gets one even
// when it is empty, so it survives a reload.
void WriteNode(std::string& out, const Node& node, const std::string& path) {
    if (!path.empty() || !node.values.empty()) {
        out += '[';
        out += path;
        out += "]\n";
    }
    for (const auto& [name, value] : node.values) {
        // '@' stands for the default value, whose name is empty.
        if (name.empty())
            out += '@';
        else
            AppendQuoted(out, name);
        switch (value.type) {
        case RegistryValueType::String:
            out += "=sz:";
            AppendQuoted(out, value.text);
            break;
        case RegistryValueType::Dword:
            out += "=dword:";
            // Eight digits, because ParseValue accepts only "dword:" followed by exactly 8 hex
            // digits, 14 characters in all.
            AppendHex(out, value.dword, 8);
            break;
        case RegistryValueType::Binary:
            out += "=hex:";
            // Bytes are written comma-separated; an empty binary value writes "hex:" with nothing
            // after it, which ParseValue reads back as empty.
            for (std::size_t i = 0; i < value.bytes.size(); ++i) {
                if (i)
                    out += ',';
                AppendHex(out, value.bytes[i], 2);
            }
            break;
        }
        out += '\n';
    }
    for (const auto& [folded, child] : node.children) {
        // '\' can join the escaped names because no key name contains it.
        std::string childPath = path;
        if (!childPath.empty())
            childPath += '\\';
        AppendKeyName(childPath, child->name);
        WriteNode(out, *child, childPath);
    }
}
// Fails when fewer than digits units remain or one is not hex; value then holds a partial result.
bool ParseHex(std::u16string_view s, std::size_t pos, int digits, unsigned& value) {
    if (pos + digits > s.size())
        return false;
    value = 0;
    for (int i = 0; i < digits; ++i) {
        int d = qv::HexDigitValue(s[pos + i]);
        if (d < 0)
            return false;
        value = value * 16 + static_cast<unsigned>(d);
    }
    return true;
}

// Reads a quoted string at pos; pos ends after the closing quote.
bool ParseQuoted(std::u16string_view line, std::size_t& pos, std::u16string& out) {
    if (pos >= line.size() || line[pos] != u'"')
        return false;
    out.clear();
    for (++pos; pos < line.size(); ++pos) {
        char16_t c = line[pos];
        if (c == u'"') {
            ++pos;
            return true;
        }
        if (c != u'\\') {
            out += c;
            continue;
        }
        // A backslash as the last unit leaves the string unterminated.
        if (++pos >= line.size())
            return false;
        switch (line[pos]) {
        case u'\\':
            out += u'\\';
            break;
        case u'"':
            out += u'"';
            break;
        case u'n':
            out += u'\n';
            break;
        case u'r':
            out += u'\r';
            break;
        case u't':
            out += u'\t';
            break;
        case u'u': {
            unsigned v;
            if (!ParseHex(line, pos + 1, 4, v))
                return false;
            out += static_cast<char16_t>(v);
            pos += 4;
            break;
        }
        default:
            return false;
        }
    }
    // The line ended with no closing quote.
    return false;
}

bool ParseKeyName(std::u16string_view text, std::u16string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') {
            out += text[i];
            continue;
        }
        unsigned v;
        // An escaped '\' would make a key that no path can name, and two keys once written back.
        if (!ParseHex(text, i + 1, 4, v) || v == u'\\')
            return false;
        out += static_cast<char16_t>(v);
        i += 4;
    }
    return !out.empty();
}

// The part after '=': "sz:", "dword:" or "hex:" followed by the data; any other prefix fails.
bool ParseValue(std::u16string_view data, RegistryValue& value) {
    auto starts = [&](std::u16string_view p) { return data.substr(0, p.size()) == p; };
    if (starts(u"sz:")) {
        std::size_t pos = 3;
        value = RegistryValue::FromString(u"");
        // The quoted text must end the line; anything after the closing quote fails.
        return ParseQuoted(data, pos, value.text) && pos == data.size();
    }
    if (starts(u"dword:")) {
        unsigned v;
        if (data.size() != 14 || !ParseHex(data, 6, 8, v))
            return false;
        value = RegistryValue::FromDword(v);
        return true;
    }
    if (starts(u"hex:")) {
        value = RegistryValue::FromBinary({});
        std::size_t pos = 4;
        while (pos < data.size()) {
            unsigned v;
            if (!ParseHex(data, pos, 2, v))
                return false;
            value.bytes.push_back(static_cast<std::uint8_t>(v));
            pos += 2;
            // After each byte a comma must follow unless the data ends there: "hex:0a,0b" passes,
            // but "hex:0a0b" stops at the '0' where a comma should be, and "hex:0a," fails on the
            // trailing comma.
            if (pos < data.size() && (data[pos] != u',' || ++pos == data.size()))
                return false;
        }
        return true;
    }
    return false;
}

// Parses the whole file; false with the line number of the first bad line.
bool ParseHive(std::string_view bytes, Node& root, std::size_t& badLine) {
    std::u16string text = Utf8ToUtf16(bytes);
    // Text that does not convert back to the same bytes is refused; badLine 0 tells LoadFile to
    // report it as not UTF-8.
    if (Utf16ToUtf8(text) != bytes) { // not UTF-8
        badLine = 0;
        return false;
    }
    Node* current = &root;
    std::size_t lineNo = 0, pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(u'\n', pos);
        if (end == std::u16string::npos)
            end = text.size();
        std::u16string_view line(text.data() + pos, end - pos);
        pos = end + 1;
        ++lineNo;
        // CRLF line ends are accepted.
        if (!line.empty() && line.back() == u'\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == u'#')
            continue;
        // Set before any check, so every return false below reports this line.
        badLine = lineNo;
        if (line.front() == u'[') {
            if (line.back() != u']')
                return false;
            // Each header names its key from the root, not relative to the previous section.
            // Missing keys on the path are created, so a header with no values still makes an
            // empty key. Values before the first header belong to the root.
            current = &root;
            const auto parts = SplitKeyPath(line.substr(1, line.size() - 2));
            // The depth limit keeps WriteNode's recursion bounded for the tree built here.
            if (parts.size() > kMaxKeyDepth)
                return false;
            for (auto part : parts) {
                std::u16string name;
                if (!ParseKeyName(part, name))
                    return false;
                Node* child = FindChild(*current, name);
                current = child ? child : &AddChild(*current, name);
            }
            continue;
        }
        std::u16string name;
        std::size_t at = 0;
        if (line.front() == u'@')
            at = 1;
        else if (!ParseQuoted(line, at, name))
            return false;
        if (at >= line.size() || line[at] != u'=')
            return false;
        RegistryValue value;
        if (!ParseValue(line.substr(at + 1), value))
            return false;
        // A name repeated within one key keeps the later data at the position of the first.
        if (RegistryValue* existing = FindValue(*current, name))
            *existing = std::move(value);
        else
            AddValue(*current, std::move(name), std::move(value));
    }
    return true;
}

std::u16string U16(const std::string& s) {
    return Utf8ToUtf16(s);
}

std::u16string ErrnoText(const std::string& what, int error) {
    return U16(what + ": ") + SystemErrorText(error);
}

// Holds an exclusive flock on the hive's lock file.
class FileLock {
public:
    // flock locks the open file description, and closing the descriptor in the destructor releases
    // it. A failed open or flock leaves m_fd at -1, so Held() is false.
    explicit FileLock(const std::string& path) {
        m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return;
        // Blocks until the lock is free, and retries when a signal interrupts the wait.
        while (flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                close(m_fd);
                m_fd = -1;
                return;
            }
        }
    }
    ~FileLock() {
        if (m_fd >= 0)
            close(m_fd); // releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// An empty warning shows nothing; Read and ChangeLocked call this after releasing m_mutex.
void ShowWarning(const std::u16string& warning) {
    if (!warning.empty())
        GetUiHooks().ShowMessage(warning, u"Settings", MessageKind::Warning);
}

} // namespace

RegistryValue RegistryValue::FromString(std::u16string_view text) {
    RegistryValue v;
    v.type = RegistryValueType::String;
    v.text = text;
    return v;
}

RegistryValue RegistryValue::FromDword(std::uint32_t value) {
    RegistryValue v;
    v.type = RegistryValueType::Dword;
    v.dword = value;
    return v;
}

RegistryValue RegistryValue::FromBinary(std::vector<std::uint8_t> bytes) {
    RegistryValue v;
    v.type = RegistryValueType::Binary;
    v.bytes = std::move(bytes);
    return v;
}

RegistryStore* RegistryStore::ForHive(std::u16string_view hiveName) {
    std::string name;
    // Upper-cased and checked unit by unit, so "hkey_current_user" and "HKEY_CURRENT_USER" share
    // one store and file. Only ASCII letters, digits and '_' pass, which keeps '/' and '.' out of
    // the file name.
    for (char16_t c : hiveName) {
        c = UpperCase(c);
        if (!((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'))
            return nullptr;
        name += static_cast<char>(c);
    }
    if (name.empty())
        return nullptr;
    // Function-local statics give one store per file path for the whole process; stores are never
    // removed from the map, so the returned pointer stays valid.
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<RegistryStore>> stores;
    std::string file = PathToNative(ConfigFolder()) + name + ".reg";
    std::lock_guard lock(mutex);
    auto& store = stores[file];
    if (!store)
        store = std::make_unique<RegistryStore>(file);
    return store.get();
}

std::vector<std::u16string> SettingsStoreFiles() {
    const std::string folder = PathToNative(ConfigFolder());
    // The current user's hive is listed even before its file exists; the set drops duplicates and
    // sorts.
    std::set<std::string> hives{folder + "HKEY_CURRENT_USER.reg"};
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string_view name = entry->d_name;
            // A size above 4 excludes a name that is only ".reg".
            if (name.size() > 4 && name.ends_with(".reg"))
                hives.insert(folder + std::string(name));
        }
        closedir(dir);
    }
    std::vector<std::u16string> files;
    for (const std::string& hive : hives) {
        files.push_back(NativeToPath(hive));
        files.push_back(NativeToPath(hive + ".lock"));
    }
    files.push_back(DataFolder() + u"quorvin.db");
    return files;
}

RegistryStore& RegistryStore::CurrentUser() {
    // kCurrentUser passes ForHive's checks, so the pointer is not null.
    return *ForHive(kCurrentUser);
}

RegistryStore::RegistryStore(std::string filePath)
    : m_filePath(std::move(filePath)), m_root(std::make_unique<Node>()) {
    auto slash = m_filePath.rfind('/');
    // slash > 0 skips a file that sits directly in "/".
    if (slash != std::string::npos && slash > 0)
        CreatePrivateFolders(m_filePath.substr(0, slash));
}

RegistryStore::~RegistryStore() = default;

std::u16string RegistryStore::LastError() const {
    if (InBatch())
        return m_lastError; // this thread holds the mutex
    std::lock_guard lock(m_mutex);
    return m_lastError;
}

// Callers hold m_mutex, or run on the batch thread, which already holds it.
void RegistryStore::SetError(std::u16string error) {
    m_lastError = std::move(error);
}

// root is replaced with a fresh tree first and again on a parse error, so a failure leaves it
// empty, never half-parsed. m_identity changes only on success.
bool RegistryStore::LoadFile(std::unique_ptr<Node>& root, bool& corrupt, std::u16string& error) {
    corrupt = false;
    root = std::make_unique<Node>();
    Identity identity;
    // A FIFO in its place would hold every program up: refused, never waited on.
    std::u16string kind;
    int fd = OpenRegularFileForReading(m_filePath, kind);
    if (fd < 0) {
        // A missing file is an empty hive, with a default Identity whose exists is false.
        if (errno == ENOENT) {
            m_identity = identity;
            return true;
        }
        // An empty kind means open itself failed; otherwise the path exists but is not a regular
        // file.
        error = kind.empty() ? ErrnoText("cannot open " + m_filePath, errno)
                             : U16("cannot open " + m_filePath + ": not a regular file: ") + kind;
        return false;
    }
    struct stat st {};
    std::string bytes;
    bool ok = fstat(fd, &st) == 0;
    if (ok) {
        // Reads st_size bytes; hitting end of file early keeps what was read and still succeeds.
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        while (ok && done < bytes.size()) {
            ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = n == 0;
                bytes.resize(done);
                break;
            }
            done += static_cast<std::size_t>(n);
        }
    }
    // Saved before close can change errno.
    int readErrno = errno;
    close(fd);
    if (!ok) {
        error = ErrnoText("cannot read " + m_filePath, readErrno);
        return false;
    }
    identity.exists = true;
    identity.dev = st.st_dev;
    identity.ino = st.st_ino;
    identity.size = static_cast<unsigned long long>(st.st_size);
    identity.mtimeSec = st.st_mtim.tv_sec;
    identity.mtimeNsec = st.st_mtim.tv_nsec;
    // File times are coarse and inode numbers come back: a file written within the last
    // second could be replaced by one that looks the same to stat, so it is read again.
    timespec nowTime{};
    clock_gettime(CLOCK_REALTIME, &nowTime);
    // Settled only when mtime is at least 2 seconds old: mtime 100 and now 101 gives false, so
    // RefreshLocked rereads the file on the next call even if stat matches.
    identity.settled = nowTime.tv_sec - st.st_mtim.tv_sec >= 2;
    std::size_t badLine = 0;
    if (!ParseHive(bytes, *root, badLine)) {
        corrupt = true;
        root = std::make_unique<Node>();
        error = badLine ? U16(m_filePath + ": unreadable line " + std::to_string(badLine))
                        : U16(m_filePath + ": not UTF-8 text");
        return false;
    }
    m_identity = identity;
    return true;
}

bool RegistryStore::MoveAside(std::u16string& warning) {
    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    std::string target = m_filePath + ".corrupt-" + stamp;
    struct stat st {};
    // Appends -2, -3 and so on until a name is free, so two failures within one second do not
    // overwrite each other.
    for (int i = 2; lstat(target.c_str(), &st) == 0; ++i)
        target = m_filePath + ".corrupt-" + stamp + "-" + std::to_string(i);
    // On entry warning holds the parse error; on return it holds the full message for the user.
    std::u16string reason = warning;
    if (rename(m_filePath.c_str(), target.c_str()) != 0) {
        const int error = errno;
        warning = U16("The settings file " + m_filePath + " cannot be read (") + reason +
                  u") and cannot be moved aside: " + SystemErrorText(error) + u". Settings are not saved.";
        return false;
    }
    warning = U16("The settings file " + m_filePath + " cannot be read (") + reason +
              U16("). It was moved to " + target + " and the settings start afresh.");
    return true;
}

bool RegistryStore::RefreshLocked(std::u16string& warning) {
    Identity now;
    struct stat st {};
    if (stat(m_filePath.c_str(), &st) == 0) {
        now.exists = true;
        now.dev = st.st_dev;
        now.ino = st.st_ino;
        now.size = static_cast<unsigned long long>(st.st_size);
        now.mtimeSec = st.st_mtim.tv_sec;
        now.mtimeNsec = st.st_mtim.tv_nsec;
    }
    // Copying settled makes the comparison ignore it, so only the stat fields decide whether the
    // file changed.
    now.settled = m_identity.settled;
    // The cache is reused only when it is valid, settled and unchanged; an unsettled cache is
    // reloaded on every read.
    if (m_cacheValid && m_identity.settled && now == m_identity)
        return true;
    bool corrupt = false;
    std::u16string error;
    m_cacheValid = false;
    if (LoadFile(m_root, corrupt, error)) {
        m_cacheValid = true;
        return true;
    }
    // An open or read error is reported without moving anything.
    if (!corrupt) {
        SetError(error);
        return false;
    }
    // Look again under the lock: a writer may have just replaced the file.
    FileLock lock(m_filePath + ".lock");
    if (LoadFile(m_root, corrupt, error)) {
        m_cacheValid = true;
        return true;
    }
    // Nothing is moved without the lock; the call just fails.
    if (!corrupt || !lock.Held()) {
        SetError(error);
        return false;
    }
    warning = error;
    bool moved = MoveAside(warning);
    SetError(warning);
    m_root = std::make_unique<Node>();
    m_identity = Identity{};
    // When the move failed, the cache stays invalid, so the next call tries again.
    m_cacheValid = moved;
    return moved;
}

template <class F> bool RegistryStore::Read(F&& reader) {
    // Inside a batch this thread already holds m_mutex and the flock, and m_root is the batch's
    // tree, so it is read as it is.
    if (InBatch())
        return reader(*m_root);
    std::u16string warning;
    bool ok;
    {
        std::lock_guard guard(m_mutex);
        // reader runs only when the tree was refreshed successfully.
        ok = RefreshLocked(warning) && reader(*m_root);
    }
    ShowWarning(warning);
    return ok;
}

template <class F> bool RegistryStore::Change(F&& apply) {
    if (InBatch()) {
        // Inside a batch the change stays in memory; m_batchChanged tells Batch whether to compare
        // and write. Failed and Discarded both become false.
        switch (apply(*m_root)) {
        case Outcome::Changed:
            m_batchChanged = true;
            return true;
        case Outcome::Unchanged:
            return true;
        default:
            return false;
        }
    }
    return ChangeLocked(std::forward<F>(apply));
}

// Locks the hive, reads it afresh and writes it once when apply changed it.
template <class F> bool RegistryStore::ChangeLocked(F&& apply) {
    std::u16string warning;
    bool ok = false;
    {
        std::lock_guard guard(m_mutex);
        // Invalidated first, so any early exit leaves the next Read reloading the file.
        m_cacheValid = false;
        // Taken while holding m_mutex: threads of this process wait on the mutex, other processes
        // on the flock.
        FileLock lock(m_filePath + ".lock");
        if (!lock.Held()) {
            SetError(ErrnoText("cannot lock " + m_filePath + ".lock", errno));
        } else {
            bool corrupt = false;
            std::u16string error;
            // Reloaded under the flock whatever the cache holds, so changes other processes made
            // since the last read are kept.
            bool loaded = LoadFile(m_root, corrupt, error);
            if (!loaded && corrupt) {
                warning = error;
                loaded = MoveAside(warning);
                SetError(warning);
                // After a move aside the hive has no file, so the identity is reset to match.
                m_identity = Identity{};
            } else if (!loaded) {
                SetError(error);
            }
            if (loaded) {
                switch (apply(*m_root)) {
                case Outcome::Failed:
                    // The shown lambdas return Failed before touching the tree, so it still
                    // matches the file just read.
                    m_cacheValid = true;
                    break;
                case Outcome::Unchanged:
                    m_cacheValid = ok = true;
                    break;
                case Outcome::Changed:
                    // WriteFile revalidates the cache on success; if it fails, the cache stays
                    // invalid because the tree in memory no longer matches the file.
                    ok = WriteFile(*m_root);
                    break;
                case Outcome::Discarded:
                    break; // the cache stays invalid: the next call reads the file
                }
            }
        }
    }
    ShowWarning(warning);
    return ok;
}

bool RegistryStore::Batch(const std::function<bool()>& body) {
    // A nested batch just runs body as part of the outer one.
    if (InBatch())
        return body();
    return ChangeLocked([&](Node& root) {
        // Set inside apply, after m_mutex and the flock are held and the file is loaded, so calls
        // from body see the fresh tree.
        m_batchChanged = false;
        m_batchThread = std::this_thread::get_id();
        // The destructor clears the owner when the lambda exits by return or by exception, before
        // ChangeLocked writes.
        struct EndBatch {
            std::atomic<std::thread::id>& owner;
            ~EndBatch() { owner = std::thread::id(); }
        } end{m_batchThread};
        // Deleting and writing back the same keys changes nothing: the tree is compared, not
        // the steps.
        std::string before;
        // A serialized snapshot; comparing text catches changes that cancel out.
        WriteNode(before, root, "");
        // A false body discards changes already made in memory; ChangeLocked then leaves the cache
        // invalid, so the next call rereads the file.
        if (!body())
            return Outcome::Discarded;
        if (!m_batchChanged)
            return Outcome::Unchanged;
        std::string after;
        WriteNode(after, root, "");
        return after == before ? Outcome::Unchanged : Outcome::Changed;
    });
}

bool RegistryStore::WriteFile(const Node& root) {
    std::string text(kHeader);
    WriteNode(text, root, "");
    AtomicFile file;
    struct stat st {};
    // Commit fills st with the new file's stat, and the identity below is taken from it.
    if (!file.Open(m_filePath, 0600) || !file.Write(text) || !file.Commit(&st)) {
        SetError(file.ErrorText());
        return false;
    }
    m_identity.exists = true;
    m_identity.dev = st.st_dev;
    m_identity.ino = st.st_ino;
    m_identity.size = static_cast<unsigned long long>(st.st_size);
    m_identity.mtimeSec = st.st_mtim.tv_sec;
    m_identity.mtimeNsec = st.st_mtim.tv_nsec;
    // Unsettled because the file was just written, so the next Read reloads it, which catches a
    // replacement by another process with the same stat.
    m_identity.settled = false;
    m_cacheValid = true;
    return true;
}

bool RegistryStore::KeyExists(std::u16string_view keyPath) {
    // An empty path finds the root, so it counts as existing.
    return Read([&](Node& root) { return FindKey(root, keyPath) != nullptr; });
}

bool RegistryStore::CreateKey(std::u16string_view keyPath) {
    return Change([&](Node& root) {
        // The same limit ParseHive enforces, so a written file can always be loaded again.
        if (SplitKeyPath(keyPath).size() > kMaxKeyDepth) {
            SetError(u"the key path is deeper than 512 levels");
            return Outcome::Failed;
        }
        bool changed = false;
        MakeKey(root, keyPath, changed);
        // A key that already exists is Unchanged: true, with no rewrite.
        return changed ? Outcome::Changed : Outcome::Unchanged;
    });
}

bool RegistryStore::DeleteKeyTree(std::u16string_view keyPath) {
    auto parts = SplitKeyPath(keyPath);
    // An empty path, and also "\" alone, since SplitKeyPath drops empty parts, is refused before
    // Change. The mutex is taken here for SetError, except inside a batch, where this thread
    // already holds it.
    if (parts.empty()) {
        std::unique_lock guard(m_mutex, std::defer_lock);
        if (!InBatch())
            guard.lock();
        SetError(u"the hive root cannot be deleted");
        return false;
    }
    return Change([&](Node& root) {
        Node* parent = &root;
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            parent = FindChild(*parent, parts[i]);
            // A missing parent means the key is already gone: Unchanged, which returns true.
            if (!parent)
                return Outcome::Unchanged;
        }
        // Erasing the unique_ptr frees the whole subtree.
        return parent->children.erase(Folded(parts.back())) ? Outcome::Changed : Outcome::Unchanged;
    });
}

bool RegistryStore::EnumerateSubKeys(std::u16string_view keyPath, std::vector<std::u16string>& names) {
    // Cleared first, so a failure leaves the list empty.
    names.clear();
    return Read([&](Node& root) {
        Node* key = FindKey(root, keyPath);
        if (!key) {
            SetError(u"the key does not exist");
            return false;
        }
        // Map order, which is the folded names' order.
        for (const auto& [folded, child] : key->children)
            names.push_back(child->name);
        return true;
    });
}

bool RegistryStore::EnumerateValues(std::u16string_view keyPath, std::vector<std::u16string>& names) {
    names.clear();
    return Read([&](Node& root) {
        Node* key = FindKey(root, keyPath);
        if (!key) {
            SetError(u"the key does not exist");
            return false;
        }
        // List order, which is the order the values were first written.
        for (const auto& entry : key->values)
            names.push_back(entry.first);
        return true;
    });
}

bool RegistryStore::GetValue(std::u16string_view keyPath, std::u16string_view name, RegistryValue& value) {
    return Read([&](Node& root) {
        Node* key = FindKey(root, keyPath);
        RegistryValue* found = key ? FindValue(*key, name) : nullptr;
        if (!found) {
            // The message tells a missing key apart from a missing value.
            SetError(key ? u"the value does not exist" : u"the key does not exist");
            return false;
        }
        value = *found;
        return true;
    });
}

bool RegistryStore::SetValue(std::u16string_view keyPath, std::u16string_view name,
                             const RegistryValue& value) {
    return Change([&](Node& root) {
        Node* key = FindKey(root, keyPath);
        if (!key) {
            SetError(u"the key does not exist");
            return Outcome::Failed;
        }
        if (RegistryValue* existing = FindValue(*key, name)) {
            // An equal value is Unchanged, so no rewrite happens.
            if (*existing == value)
                return Outcome::Unchanged;
            *existing = value;
        } else {
            // A new value goes at the end, with its name spelled as given.
            AddValue(*key, std::u16string(name), value);
        }
        return Outcome::Changed;
    });
}

bool RegistryStore::DeleteValue(std::u16string_view keyPath, std::u16string_view name) {
    return Change([&](Node& root) {
        Node* key = FindKey(root, keyPath);
        if (!key) {
            SetError(u"the key does not exist");
            return Outcome::Failed;
        }
        // Unlike DeleteKeyTree, a value that is already absent is a failure.
        if (!RemoveValue(*key, name)) {
            SetError(u"the value does not exist");
            return Outcome::Failed;
        }
        return Outcome::Changed;
    });
}

} // namespace qv
