// Reading and writing single values of an open registry key. A missing value leaves the
// caller's variable as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/RegistryKey.h"

// A DWORD 1 or 0.
bool WriteRegistryBool(const qv::RegistryKey& key, std::u16string_view name, bool value);
// value becomes (stored number != 0) when a DWORD (or 4-byte binary) value exists.
bool ReadRegistryBool(const qv::RegistryKey& key, std::u16string_view name, bool& value);
bool WriteRegistryString(const qv::RegistryKey& key, std::u16string_view name, std::u16string_view value);
// The stored text cut at its first NUL.
bool ReadRegistryString(const qv::RegistryKey& key, std::u16string_view name, std::u16string& value);
bool WriteRegistryDword(const qv::RegistryKey& key, std::u16string_view name, std::uint32_t value);
bool ReadRegistryDword(const qv::RegistryKey& key, std::u16string_view name, std::uint32_t& value);
bool WriteRegistryBinary(const qv::RegistryKey& key, std::u16string_view name,
                         const std::vector<std::uint8_t>& value);
bool ReadRegistryBinary(const qv::RegistryKey& key, std::u16string_view name,
                        std::vector<std::uint8_t>& value);
// Deletes the sub-key with everything below it; true when it is gone or was never there.
bool DeleteRegistryKeyTree(const qv::RegistryKey& key, std::u16string_view subKey);
