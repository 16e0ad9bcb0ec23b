/*
 * Wraps a key path in a RegistryStore that it does not own: Open checks that the key exists,
 * Create makes it, and both then keep the store and the path. Each value and sub-key call passes
 * the path on to the store. A closed key has a null store and fails every call.
 */
#include "platform/RegistryKey.h"

namespace qv {

bool RegistryKey::Open(RegistryStore& store, std::u16string_view path) {
    // Closed first, so that a failed open leaves this key closed rather than on its old path.
    Close();
    if (!store.KeyExists(path))
        return false;
    m_store = &store;
    m_path = path;
    return true;
}

bool RegistryKey::Create(RegistryStore& store, std::u16string_view path) {
    Close();
    if (!store.CreateKey(path))
        return false;
    m_store = &store;
    m_path = path;
    return true;
}

std::u16string RegistryKey::SubPath(std::u16string_view subPath) const {
    if (m_path.empty())
        return std::u16string(subPath);
    if (subPath.empty())
        return m_path;
    // A\B with C gives A\B\C; an empty base gives the sub-path alone, and an empty sub-path gives
    // the base.
    return m_path + u'\\' + std::u16string(subPath);
}

bool RegistryKey::OpenSubKey(std::u16string_view subPath, RegistryKey& key) const {
    if (!m_store) {
        // The target key is closed too, so it never keeps an earlier path after a false result.
        key.Close();
        return false;
    }
    return key.Open(*m_store, SubPath(subPath));
}

bool RegistryKey::CreateSubKey(std::u16string_view subPath, RegistryKey& key) const {
    if (!m_store) {
        key.Close();
        return false;
    }
    return key.Create(*m_store, SubPath(subPath));
}

void RegistryKey::Close() {
    m_store = nullptr;
    m_path.clear();
}

bool RegistryKey::GetValue(std::u16string_view name, RegistryValue& value) const {
    return m_store && m_store->GetValue(m_path, name, value);
}

bool RegistryKey::SetValue(std::u16string_view name, const RegistryValue& value) const {
    return m_store && m_store->SetValue(m_path, name, value);
}

bool RegistryKey::DeleteValue(std::u16string_view name) const {
    return m_store && m_store->DeleteValue(m_path, name);
}

bool RegistryKey::EnumerateSubKeys(std::vector<std::u16string>& names) const {
    // Cleared even when the key is closed or the store fails.
    names.clear();
    return m_store && m_store->EnumerateSubKeys(m_path, names);
}

bool RegistryKey::EnumerateValues(std::vector<std::u16string>& names) const {
    names.clear();
    return m_store && m_store->EnumerateValues(m_path, names);
}

bool RegistryKey::DeleteSubKeyTree(std::u16string_view subPath) const {
    // A sub-path of separators only would name this key itself.
    return m_store && subPath.find_first_not_of(u'\\') != std::u16string_view::npos &&
           m_store->DeleteKeyTree(SubPath(subPath));
}

} // namespace qv
