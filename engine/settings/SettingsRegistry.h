// The registry routines of the settings record: texts and numbered lists below an open key.
// Lists are sub-keys of values named "Value00", "Value01", ...: read until the first missing
// number, at most 100 written and read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RegistryKey.h"

inline constexpr int kMaxRegistryListValues = 100;

// "Value%02d".
std::u16string RegistryListValueName(int index);

// Replaces text with the stored text up to its first NUL; a missing value, one of another
// kind or an empty text leaves it as it was.
void ReadSettingsString(const qv::RegistryKey& key, std::u16string_view name, std::u16string& text);
bool WriteSettingsString(const qv::RegistryKey& key, std::u16string_view name, std::u16string_view text);

// Appends the texts Value00, Value01, ... of the open sub-key (a value of another kind is
// skipped), then closes it.
void ReadRegistryStringList(qv::RegistryKey& subKey, std::vector<std::u16string>& list);
// Writes the first 100 elements into the sub-key subKeyName (created when missing), then
// deletes the numbers after the list until one is missing. Nothing when the sub-key cannot be made.
void WriteRegistryStringList(const qv::RegistryKey& key, const std::vector<std::u16string>& list,
                             std::u16string_view subKeyName);
// Replaces list with the DWORDs Value00, Value01, ... of the open sub-key, then closes it.
void ReadRegistryIntList(qv::RegistryKey& subKey, std::vector<std::int32_t>& list);
void WriteRegistryIntList(const qv::RegistryKey& key, const std::vector<std::int32_t>& list,
                          std::u16string_view subKeyName);

// Tables are sub-keys of the settings key holding a "Version" DWORD and one sub-key per entry,
// named "Entry%02d" (Entry99 is followed by Entry100).
std::u16string RegistryEntryKeyName(int index);

// Opens the table's sub-key below the settings key and reads its "Version" when present.
// False (version untouched) when either key is missing.
bool OpenRegistryTable(std::u16string_view settingsKey, std::u16string_view tableName,
                       qv::RegistryKey& tableKey, std::int32_t& version);
// Calls readEntry with each entry's key, Entry00 on, until the first missing number.
void ReadRegistryTableEntries(const qv::RegistryKey& tableKey,
                              const std::function<void(const qv::RegistryKey& entryKey)>& readEntry);
// Replaces the table in one change of the store: the settings key is made when missing, the
// old sub-key goes, and for count > 0 a new one gets the version and writeEntry(entry key, index)
// for each entry. False, with nothing written, when the settings key is empty or the store cannot
// be written.
bool WriteRegistryTable(
    std::u16string_view settingsKey, std::u16string_view tableName, std::int32_t version, std::size_t count,
    const std::function<void(const qv::RegistryKey& entryKey, std::size_t index)>& writeEntry);
