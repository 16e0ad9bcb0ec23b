// Keyword tables that differ by draft: each entry names its keyword and the drafts that know it.
#pragma once

#include <cstddef>
#include <string_view>
#include <unordered_map>

namespace qv::jsonschema {

enum : unsigned { kDraft3 = 1, kDraft4 = 2, kBothDrafts = kDraft3 | kDraft4 };

// The entries of a table by keyword, for one draft at a time (draft 3, else draft 4).
template <typename Entry> class DraftKeywordIndex {
public:
    template <std::size_t N> explicit DraftKeywordIndex(const Entry (&entries)[N]) {
        for (const Entry& e : entries) {
            if (e.drafts & kDraft3)
                m_draft3.emplace(e.keyword, &e);
            if (e.drafts & kDraft4)
                m_draft4.emplace(e.keyword, &e);
        }
    }

    // Null when the draft does not know the keyword.
    const Entry* Find(std::u16string_view keyword, int draft) const {
        const auto& map = draft == 3 ? m_draft3 : m_draft4;
        auto it = map.find(keyword);
        return it == map.end() ? nullptr : it->second;
    }

private:
    std::unordered_map<std::u16string_view, const Entry*> m_draft3, m_draft4;
};

} // namespace qv::jsonschema
