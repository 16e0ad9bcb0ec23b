/*
 * Stores and fetches bool, string, DWORD and binary values through an open qv::RegistryKey, each
 * call returning whether the key's operation succeeded and the value had the expected type. Bools
 * are stored as DWORD 1 or 0 and read back through the same number reader as DWORDs, so a 4-byte
 * binary value also reads as a number. A failed read never touches the output variable, so callers
 * can preset defaults and keep them when a value is missing or of another type.
 */
#include "engine/util/RegistryHelpers.h"

using qv::RegistryValue;
using qv::RegistryValueType;

namespace {

// A DWORD, or the little-endian number in a 4-byte binary value.
bool ReadNumber(const qv::RegistryKey& key, std::u16string_view name, std::uint32_t& number) {
    RegistryValue v;
    if (!key.GetValue(name, v))
        return false;
    if (v.type == RegistryValueType::Dword) {
        number = v.dword;
        return true;
    }
    if (v.type == RegistryValueType::Binary && v.bytes.size() == 4) {
        // Byte 0 is the lowest, so stored bytes 01 02 00 00 give 0x201 = 513; the top byte is
        // widened to 32 bits before its shift by 24 so that the shift is done unsigned.
        number = v.bytes[0] | (v.bytes[1] << 8) | (v.bytes[2] << 16) | (std::uint32_t(v.bytes[3]) << 24);
        return true;
    }
    return false;
}

} // namespace

bool WriteRegistryBool(const qv::RegistryKey& key, std::u16string_view name, bool value) {
    return key.SetValue(name, RegistryValue::FromDword(value ? 1 : 0));
}

bool ReadRegistryBool(const qv::RegistryKey& key, std::u16string_view name, bool& value) {
    std::uint32_t number = 0;
    if (!ReadNumber(key, name, number))
        return false;
    // Any nonzero number reads as true, so a stored 2 gives true just as 1 does.
    value = number != 0;
    return true;
}

bool WriteRegistryString(const qv::RegistryKey& key, std::u16string_view name, std::u16string_view value) {
    return key.SetValue(name, RegistryValue::FromString(value));
}

bool ReadRegistryString(const qv::RegistryKey& key, std::u16string_view name, std::u16string& value) {
    RegistryValue v;
    if (!key.GetValue(name, v) || v.type != RegistryValueType::String)
        return false;
    // find gives npos when the text holds no NUL, and substr(0, npos) then keeps the whole text.
    value = v.text.substr(0, v.text.find(u'\0'));
    return true;
}

bool WriteRegistryDword(const qv::RegistryKey& key, std::u16string_view name, std::uint32_t value) {
    return key.SetValue(name, RegistryValue::FromDword(value));
}

bool ReadRegistryDword(const qv::RegistryKey& key, std::u16string_view name, std::uint32_t& value) {
    return ReadNumber(key, name, value);
}

bool WriteRegistryBinary(const qv::RegistryKey& key, std::u16string_view name,
                         const std::vector<std::uint8_t>& value) {
    return key.SetValue(name, RegistryValue::FromBinary(value));
}

bool ReadRegistryBinary(const qv::RegistryKey& key, std::u16string_view name,
                        std::vector<std::uint8_t>& value) {
    RegistryValue v;
    if (!key.GetValue(name, v) || v.type != RegistryValueType::Binary)
        return false;
    // The bytes are moved out of the local value into the caller's vector, replacing whatever it
    // held before.
    value = std::move(v.bytes);
    return true;
}

bool DeleteRegistryKeyTree(const qv::RegistryKey& key, std::u16string_view subKey) {
    return key.DeleteSubKeyTree(subKey);
}
