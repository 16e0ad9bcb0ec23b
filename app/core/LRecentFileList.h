// The recent-files list: the newest first, at most ten, paths kept and compared exactly as they
// were opened ('/' stays '/'). Stored as "File1".."File10" under the recent-files key.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qv {
class RegistryStore;
}

inline constexpr std::u16string_view kRecentFileListKey = u"Software\\Tolvane\\Recent File List";

class LRecentFileList {
public:
    static constexpr std::size_t kDefaultSize = 10;
    explicit LRecentFileList(std::size_t maxEntries = kDefaultSize) : m_max(maxEntries) {}

    const std::vector<std::u16string>& GetFiles() const { return m_files; }

    // Puts the path first; an equal entry further down goes, the oldest falls off the end.
    void Add(std::u16string_view path);
    // False for an index beyond the list.
    bool Remove(std::size_t index);

    // Reads File1..FileN in order; missing, empty and repeated values are left out.
    void Load(qv::RegistryStore& store);
    // Writes File1..FileK for the K entries and removes FileK+1..FileN, in one change.
    bool Save(qv::RegistryStore& store) const;

private:
    std::size_t m_max;
    std::vector<std::u16string> m_files;
};
