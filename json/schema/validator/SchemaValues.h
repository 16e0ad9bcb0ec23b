// Value rules of the schema validator: primitive types, equality as JSON Schema defines it
// (numbers by value, objects without regard to member order), lengths and pointer steps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/schema/LJSONValue.h"

namespace qv::jsonschema {

using u16 = std::u16string;
using u16v = std::u16string_view;

// Bits of the primitive types.
enum : std::uint32_t {
    kArray = 1,
    kBoolean = 2,
    kInteger = 4,
    kNull = 8,
    kNumber = 16,
    kObject = 32,
    kString = 64,
    kAny = 128,
};

const char16_t* TypeName(LJSONType type);
// 0 for a name the draft does not know ("any" exists in draft 3 only).
std::uint32_t TypeBitFromName(u16v name, int draft);
// Integers also match "number"; "any" matches everything.
bool TypeMatches(std::uint32_t mask, LJSONType type);
// The names of the bits in the mask, in alphabetical order.
std::vector<u16> TypeNames(std::uint32_t mask);

u16 Decimal(std::int64_t n);
// "/" and the name with "~" and "/" escaped; "/" and the index.
void AppendPointerName(u16& pointer, u16v name);
void AppendPointerIndex(u16& pointer, std::uint32_t index);

bool ValuesEqual(const LJSONValue& a, const LJSONValue& b);
// A hash of the value's canonical form (numbers normalised, members by name, items in order), so
// equal values hash alike.
std::uint64_t ValueHash(const LJSONValue& value);
// No two items of the array are equal: near linear through the hashes.
bool AllUnique(const LJSONValue& array);

// The items of an array, looked up by value through their hashes (large enums).
class ValueSet {
public:
    explicit ValueSet(const LJSONValue& array);
    bool Contains(const LJSONValue& value) const;

private:
    LJSONValue m_array;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> m_sorted; // hash, item
};

// The value of an integer's text, clamped to the 64-bit range.
std::int64_t IntValue(const LJSONValue& value);
// Patterns take ECMAScript's "u" flag where the draft asks for Unicode support (2020-12 on).
inline bool UnicodePatterns(int draft) {
    return draft >= 2020;
}

// Length in code points (a surrogate pair counts once).
std::int64_t CodePointLength(u16v text);

} // namespace qv::jsonschema
