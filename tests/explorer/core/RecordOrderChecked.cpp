// Built with _GLIBCXX_DEBUG: the standard library's checked algorithms run the list's "less"
// (CompareFileRecords < 0) and abort on a predicate that is not a strict weak order. Only
// pointers to records cross into this file, so the checked containers stay inside it.
#include <algorithm>
#include <random>
#include <vector>

#include "explorer/core/FolderModel.h"

bool SortRecordsChecked(const WSFileRecord* const* records, std::size_t count, int key, unsigned seed,
                        const WSFileRecord** sorted) {
    std::vector<const WSFileRecord*> list(records, records + count);
    std::mt19937 random(seed);
    std::shuffle(list.begin(), list.end(), random);
    const auto less = [key](const WSFileRecord* a, const WSFileRecord* b) {
        return CompareFileRecords(a, b, key) < 0;
    };
    std::stable_sort(list.begin(), list.end(), less);
    std::vector<const WSFileRecord*> other(records, records + count);
    std::shuffle(other.begin(), other.end(), random);
    std::sort(other.begin(), other.end(), less);
    // Each binary search checks that the range is partitioned by the predicate.
    for (const WSFileRecord* record : list) {
        const auto range = std::equal_range(list.begin(), list.end(), record, less);
        if (std::find(range.first, range.second, record) == range.second)
            return false;
        if (std::upper_bound(other.begin(), other.end(), record, less) == other.begin())
            return false;
    }
    std::copy(list.begin(), list.end(), sorted);
    return true;
}
