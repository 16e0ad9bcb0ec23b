/*
 * Keeps the recent-file paths in memory, newest first and capped at m_max, and moves them to and
 * from File1..FileN values of a registry store.
 */
#include "app/core/LRecentFileList.h"

#include <algorithm>

#include "platform/RegistryStore.h"

namespace {

// Names are 1-based: index 0 gives "File1", index 9 gives "File10".
std::u16string ValueName(std::size_t index) {
    std::u16string name = u"File";
    for (char c : std::to_string(index + 1))
        name.push_back(static_cast<char16_t>(c));
    return name;
}

} // namespace

// An empty path, or a list of size 0, is ignored. Matching is exact, so paths that differ only by
// case both stay.
void LRecentFileList::Add(std::u16string_view path) {
    if (path.empty() || m_max == 0)
        return;
    auto it = std::find(m_files.begin(), m_files.end(), path);
    if (it != m_files.end())
        m_files.erase(it);
    m_files.insert(m_files.begin(), std::u16string(path));
    if (m_files.size() > m_max)
        m_files.resize(m_max);
}

bool LRecentFileList::Remove(std::size_t index) {
    if (index >= m_files.size())
        return false;
    m_files.erase(m_files.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

void LRecentFileList::Load(qv::RegistryStore& store) {
    m_files.clear();
    if (!store.KeyExists(kRecentFileListKey))
        return;
    // Reading goes on past a missing or non-string value, so a gap at File2 still lets File3 load,
    // moved up to second place.
    for (std::size_t i = 0; i < m_max; ++i) {
        qv::RegistryValue value;
        if (!store.GetValue(kRecentFileListKey, ValueName(i), value))
            continue;
        if (value.type != qv::RegistryValueType::String || value.text.empty())
            continue;
        if (std::find(m_files.begin(), m_files.end(), value.text) == m_files.end())
            m_files.push_back(value.text);
    }
}

bool LRecentFileList::Save(qv::RegistryStore& store) const {
    return store.Batch([&] {
        if (!store.CreateKey(kRecentFileListKey))
            return false;
        for (std::size_t i = 0; i < m_max; ++i) {
            if (i < m_files.size()) {
                if (!store.SetValue(kRecentFileListKey, ValueName(i),
                                    qv::RegistryValue::FromString(m_files[i])))
                    return false;
            } else {
                store.DeleteValue(kRecentFileListKey, ValueName(i));
            }
        }
        return true;
    });
}
