// The registry store: hives of keys, sub-keys and values (REG_SZ, REG_DWORD, REG_BINARY), names
// matched without regard to case and kept as first written. One UTF-8 text file per hive under
// $XDG_CONFIG_HOME/Ostrelin/, shared by the desktop program and the console tool: every change
// locks the file, re-reads it, applies the change and renames a synced temp file into place, so
// that changes made at once by several processes are all kept. Reads see the latest file. A file
// that cannot be read is moved aside (".corrupt-<time>") with a warning, never overwritten.
//
// Key paths name keys below the hive root with '\' between the names ("Software\Ostrelin").
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qv {

// The numbers are the Windows type codes, so that old exports keep their meaning.
enum class RegistryValueType : std::uint32_t { String = 1, Binary = 3, Dword = 4 };

struct RegistryValue {
    RegistryValueType type = RegistryValueType::String;
    std::u16string text;             // String
    std::uint32_t dword = 0;         // Dword
    std::vector<std::uint8_t> bytes; // Binary

    static RegistryValue FromString(std::u16string_view text);
    static RegistryValue FromDword(std::uint32_t value);
    static RegistryValue FromBinary(std::vector<std::uint8_t> bytes);
    bool operator==(const RegistryValue&) const = default;
};

class RegistryStore {
public:
    static constexpr std::u16string_view kCurrentUser = u"HKEY_CURRENT_USER";

    // The process-wide store of a hive (name matched without case): the file
    // <ConfigFolder()><HIVE_NAME>.reg. Null for a name that is not letters, digits and '_'.
    static RegistryStore* ForHive(std::u16string_view hiveName);
    static RegistryStore& CurrentUser();

    // A store over the given file (its folder is created 0700 when missing).
    explicit RegistryStore(std::string filePath);
    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    const std::string& FilePath() const { return m_filePath; }

    bool KeyExists(std::u16string_view keyPath);
    // Creates the key and its missing parents; true when it exists afterwards.
    bool CreateKey(std::u16string_view keyPath);
    // Deletes the key with everything below it; true when it is gone or was never there.
    // The hive root (an empty path) is never deleted.
    bool DeleteKeyTree(std::u16string_view keyPath);
    // Sub-key names sorted without regard to case; false when the key does not exist.
    bool EnumerateSubKeys(std::u16string_view keyPath, std::vector<std::u16string>& names);
    // Value names in the order they were first written ("" is the key's default value).
    bool EnumerateValues(std::u16string_view keyPath, std::vector<std::u16string>& names);
    bool GetValue(std::u16string_view keyPath, std::u16string_view name, RegistryValue& value);
    // The key must exist (as with an open key that another process may have deleted).
    bool SetValue(std::u16string_view keyPath, std::u16string_view name, const RegistryValue& value);
    // False when the key or the value does not exist.
    bool DeleteValue(std::u16string_view keyPath, std::u16string_view name);

    // One change made of many: body runs with the hive locked and read once, and every call made
    // on this store from this thread meanwhile (through RegistryKey too) reads and changes that
    // tree, each failing as it would alone. Afterwards the tree is written once (one synced
    // rewrite and rename) when anything changed, and not at all when nothing did or body
    // returns false. Other threads and processes wait for the end. A batch started inside a
    // batch runs as part of it. False when the hive cannot be locked, read or written, or when
    // body returns false.
    bool Batch(const std::function<bool()>& body);

    // Why the last call on this store failed.
    std::u16string LastError() const;

    struct Node;

private:
    // Discarded: the tree may hold changes that must not be kept.
    enum class Outcome { Failed, Unchanged, Changed, Discarded };
    template <class F> bool Read(F&& reader);
    template <class F> bool Change(F&& apply);
    template <class F> bool ChangeLocked(F&& apply);
    bool InBatch() const { return m_batchThread.load() == std::this_thread::get_id(); }
    bool RefreshLocked(std::u16string& warning);
    bool LoadFile(std::unique_ptr<Node>& root, bool& corrupt, std::u16string& error);
    bool MoveAside(std::u16string& warning);
    bool WriteFile(const Node& root);
    void SetError(std::u16string error);

    std::string m_filePath;
    mutable std::mutex m_mutex;
    std::unique_ptr<Node> m_root;
    bool m_cacheValid = false;
    struct Identity {
        unsigned long long dev = 0, ino = 0, size = 0;
        long long mtimeSec = 0, mtimeNsec = 0;
        bool exists = false;
        bool settled = false; // old enough for the cached copy to be trusted
        bool operator==(const Identity&) const = default;
    } m_identity;
    std::u16string m_lastError;
    std::atomic<std::thread::id> m_batchThread{};
    bool m_batchChanged = false;
};

// The files of the settings store, which no output may replace: every hive file of the
// configuration folder (the current user's also before it exists) with its lock file, and the
// history database of the data folder.
std::vector<std::u16string> SettingsStoreFiles();

} // namespace qv
