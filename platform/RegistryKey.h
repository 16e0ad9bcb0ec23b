// A key of the registry store, named by its store and path, in place of an open registry
// handle. Every call reads or changes the store's latest file; a key deleted by another
// process makes the calls on it fail.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/RegistryStore.h"

namespace qv {

class RegistryKey {
public:
    RegistryKey() = default;

    // Opens an existing key; false (and a closed key) when it does not exist.
    bool Open(RegistryStore& store, std::u16string_view path);
    // Opens the key, creating it and its missing parents.
    bool Create(RegistryStore& store, std::u16string_view path);
    // The same below this key.
    bool OpenSubKey(std::u16string_view subPath, RegistryKey& key) const;
    bool CreateSubKey(std::u16string_view subPath, RegistryKey& key) const;
    void Close();

    bool IsOpen() const { return m_store != nullptr; }
    RegistryStore* Store() const { return m_store; }
    const std::u16string& Path() const { return m_path; }

    bool GetValue(std::u16string_view name, RegistryValue& value) const;
    bool SetValue(std::u16string_view name, const RegistryValue& value) const;
    // False when the value does not exist.
    bool DeleteValue(std::u16string_view name) const;
    bool EnumerateSubKeys(std::vector<std::u16string>& names) const;
    bool EnumerateValues(std::vector<std::u16string>& names) const;
    // True when the sub-key is gone afterwards (or was never there).
    bool DeleteSubKeyTree(std::u16string_view subPath) const;

private:
    std::u16string SubPath(std::u16string_view subPath) const;

    RegistryStore* m_store = nullptr;
    std::u16string m_path;
};

} // namespace qv
