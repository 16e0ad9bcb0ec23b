// The folder model's free functions: the order of records in the explorer list and the name
// filter of the explorer's path box.
#pragma once

#include <string_view>

class WSFileRecord;

// Sort keys of CompareFileRecords; each even key ascends, the odd key after it descends.
namespace record_order {
inline constexpr int kPath = 0;             // path, ignoring case
inline constexpr int kFoldersFirstPath = 2; // folders first (descending: last), then path
inline constexpr int kScanTime = 4;
inline constexpr int kModifiedTime = 6;
inline constexpr int kSize = 8;
inline constexpr int kCheckState = 10; // non-files, no results, not done, done and invalid, valid
inline constexpr int kLast = 11;
} // namespace record_order

// Negative when a sorts first, positive when b does, 0 when they are equal under the key. The
// parent entry comes first under every key (two parent entries are equal); a null record, or a
// key above 11, gives 0; a negative key counts as 5 (scan time descending). "Less" as
// CompareFileRecords(a, b, key) < 0 is a strict weak order, so the list sorts with it directly.
int CompareFileRecords(const WSFileRecord* a, const WSFileRecord* b, int key);

// Whether name matches pattern, ignoring case: '*' stands for any run of characters (none
// too), '?' for one character. An empty pattern matches only an empty name.
bool MatchWildcard(std::u16string_view name, std::u16string_view pattern);
