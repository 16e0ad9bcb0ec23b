/*
 * Orders explorer records for the list and matches names against the path box's filter.
 * CompareFileRecords deals with the parent entry first. It then splits the key into an even base
 * and a descending bit, and hands both to one of three comparisons: case-folded path, a numeric
 * value, or a rank of check state. MatchWildcard walks name and pattern once and goes back only to
 * the last '*'.
 */
#include "explorer/core/FolderModel.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "explorer/core/WSFileRecord.h"
#include "platform/CaseFold.h"

namespace {

// When one text is a prefix of the other, the shorter sorts first: "ab" before "Abc".
int CompareIgnoringCase(std::u16string_view a, std::u16string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t x = qv::LowerCase(a[i]);
        const char16_t y = qv::LowerCase(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Equal values give 1 either way round: "less" is then false both ways, as it must be.
int CompareValues(std::int64_t a, std::int64_t b, bool descending) {
    if (descending)
        return b < a ? -1 : 1;
    return a < b ? -1 : 1;
}

// The ranks follow kCheckState: a non-file 0, no results 1, not done 2, done and invalid 3, valid
// 4.
int CheckRank(const WSFileRecord& record) {
    if (!record.IsFile())
        return 0;
    const LValidateResults* results = record.GetValidateResults();
    if (!results)
        return 1;
    if (!results->m_done)
        return 2;
    return results->m_valid ? 4 : 3;
}

} // namespace

int CompareFileRecords(const WSFileRecord* a, const WSFileRecord* b, int key) {
    if (!a || !b)
        return 0;
    const bool parentA = a->IsParentEntry();
    const bool parentB = b->IsParentEntry();
    if (parentA || parentB)
        return parentA == parentB ? 0 : (parentA ? -1 : 1);
    // 5 is kScanTime with the descending bit set.
    if (key < 0)
        key = 5;
    if (key > record_order::kLast)
        return 0;
    // Key 7, for example, gives base 6 (modified time) descending.
    const bool descending = (key & 1) != 0;
    switch (key & ~1) {
    case record_order::kFoldersFirstPath:
        // Descending flips the folder test, so folders then go last.
        if (a->IsFolder() != b->IsFolder())
            return (a->IsFolder() != descending) ? -1 : 1;
        [[fallthrough]];
    case record_order::kPath: {
        const int order = CompareIgnoringCase(a->GetPath(), b->GetPath());
        return descending ? -order : order;
    }
    case record_order::kScanTime:
        return CompareValues(a->GetScanTime(), b->GetScanTime(), descending);
    case record_order::kModifiedTime:
        return CompareValues(a->GetModifiedTime(), b->GetModifiedTime(), descending);
    case record_order::kSize:
        return CompareValues(a->GetSize(), b->GetSize(), descending);
    // Only kCheckState reaches this case, since keys above 11 have already returned.
    default: {
        const int rankA = CheckRank(*a);
        const int rankB = CheckRank(*b);
        if (rankA == rankB)
            return 0;
        return ((rankA < rankB) != descending) ? -1 : 1;
    }
    }
}

bool MatchWildcard(std::u16string_view name, std::u16string_view pattern) {
    // Greedy with one back-track point: the last '*' seen and where in name it began to match.
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t starPattern = std::u16string_view::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starPattern = p++;
            starName = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == u'?' || qv::LowerCase(pattern[p]) == qv::LowerCase(name[n]))) {
            ++p;
            ++n;
        } else if (starPattern != std::u16string_view::npos) {
            // The last '*' takes one more character of name, and matching resumes after it. With
            // "a*c" against "abbc", the 'c' is tried at the first 'b', then at the second 'b',
            // then at 'c', where it matches.
            p = starPattern + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "a*" matches "a".
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}
