/*
 * Implements the validator's value rules: it maps type names and LJSONType values to the type
 * bits, builds JSON Pointer steps, compares values by schema equality and hashes them so that
 * equal values hash alike. AllUnique and ValueSet both sort (hash, index) pairs from SortedHashes
 * and call ValuesEqual only inside runs of equal hash, so ValueHash has to agree with ValuesEqual.
 * For that reason numbers are hashed through their decimal form and object members are summed,
 * which ignores their order. The remaining helpers read an integer's text into an int64 and count
 * code points in UTF-16 text.
 */
#include "json/schema/validator/SchemaValues.h"

#include <algorithm>

#include "json/parser/LJSON_ANTLR_ImplBase.h"
#include "json/schema/LJSONDecimal.h"

namespace qv::jsonschema {

namespace {

// A type's name as schemas write it, paired with its bit in the type masks.
struct TypeInfo {
    const char16_t* name;
    std::uint32_t bit;
};

// By LJSONType.
constexpr TypeInfo kTypes[] = {{u"null", kNull},     {u"boolean", kBoolean}, {u"integer", kInteger},
                               {u"number", kNumber}, {u"string", kString},   {u"array", kArray},
                               {u"object", kObject}};

// Indexes kTypes by the enum's value, so the table's order must follow LJSONType's order, and the
// type must be one of the seven listed.
const TypeInfo& Info(LJSONType type) {
    return kTypes[static_cast<std::size_t>(type)];
}

} // namespace

const char16_t* TypeName(LJSONType type) {
    return Info(type).name;
}

// Matches the name exactly against the seven names of kTypes in every draft. "any" gives kAny only
// when draft is 3, and every other name gives 0, e.g. ("any", 4) gives 0.
std::uint32_t TypeBitFromName(u16v name, int draft) {
    for (const auto& type : kTypes)
        if (name == type.name)
            return type.bit;
    return draft == 3 && name == u"any" ? std::uint32_t(kAny) : 0;
}

// With mask kNumber and an Integer value, bit is kInteger, which is not in the mask, but the
// second test accepts it. A mask of kInteger alone does not accept a Number.
bool TypeMatches(std::uint32_t mask, LJSONType type) {
    if (mask & kAny)
        return true;
    std::uint32_t bit = Info(type).bit;
    if (bit == kInteger && (mask & kNumber))
        return true;
    return (mask & bit) != 0;
}

// Walks its own table, which is ordered by name rather than by bit, so the names come out
// alphabetical; e.g. kString|kArray gives {"array", "string"}.
std::vector<u16> TypeNames(std::uint32_t mask) {
    static const std::pair<std::uint32_t, const char16_t*> all[] = {
        {kAny, u"any"},   {kArray, u"array"},   {kBoolean, u"boolean"}, {kInteger, u"integer"},
        {kNull, u"null"}, {kNumber, u"number"}, {kObject, u"object"},   {kString, u"string"}};
    std::vector<u16> names;
    for (const auto& [bit, name] : all)
        if (mask & bit)
            names.emplace_back(name);
    return names;
}

// std::to_string yields only ASCII digits and '-', so widening each char to char16_t is exact.
u16 Decimal(std::int64_t n) {
    std::string s = std::to_string(n);
    return u16(s.begin(), s.end());
}

void AppendPointerName(u16& pointer, u16v name) {
    pointer += u'/';
    AppendJSONPointerStep(pointer, name);
}

void AppendPointerIndex(u16& pointer, std::uint32_t index) {
    pointer += u'/';
    pointer += Decimal(index);
}

// Two numeric values are compared by decimal value before the type test, so an Integer 1 and a
// Number 1.0 are equal although their types differ.
bool ValuesEqual(const LJSONValue& a, const LJSONValue& b) {
    LJSONType ta = a.Type(), tb = b.Type();
    if (a.IsNumeric() && b.IsNumeric())
        return LJSONDecimal::Compare(LJSONDecimal::FromText(a.NumberText()),
                                     LJSONDecimal::FromText(b.NumberText())) == 0;
    if (ta != tb)
        return false;
    switch (ta) {
    case LJSONType::Null:
        return true;
    case LJSONType::Boolean:
        return a.BoolValue() == b.BoolValue();
    case LJSONType::String:
        return a.StringValue() == b.StringValue();
    case LJSONType::Array:
        if (a.Size() != b.Size())
            return false;
        for (std::uint32_t i = 0; i < a.Size(); ++i)
            if (!ValuesEqual(a.Item(i), b.Item(i)))
                return false;
        return true;
    case LJSONType::Object:
        // Requires equal sizes, then looks up each member of a by name in b and compares the
        // values; the order of members is never compared.
        if (a.Size() != b.Size())
            return false;
        for (std::uint32_t i = 0; i < a.Size(); ++i) {
            LJSONValue other = b.Find(a.MemberName(i));
            if (!other.IsValid() || !ValuesEqual(a.MemberValue(i), other))
                return false;
        }
        return true;
    // Any type not listed above compares unequal.
    default:
        return false;
    }
}

namespace {

// A fixed bit mixer that ValueHash applies at each step, so close inputs such as sizes 3 and 4
// give unrelated hashes.
std::uint64_t Mix(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

using HashedItems = std::vector<std::pair<std::uint64_t, std::uint32_t>>;

// Pairs each item's hash with its index and sorts by hash, then by index. Equal hashes therefore
// form adjacent runs, which AllUnique scans and ValueSet::Contains reaches with lower_bound.
HashedItems SortedHashes(const LJSONValue& array) {
    HashedItems items;
    items.reserve(array.Size());
    for (std::uint32_t i = 0; i < array.Size(); ++i)
        items.emplace_back(ValueHash(array.Item(i)), i);
    std::sort(items.begin(), items.end());
    return items;
}

} // namespace

// Null and the two booleans hash to fixed constants. Numbers hash their LJSONDecimal form, the
// same form ValuesEqual compares, so texts of equal value hash alike.
std::uint64_t ValueHash(const LJSONValue& v) {
    switch (v.Type()) {
    case LJSONType::Null:
        return 0x6e756c6c;
    case LJSONType::Boolean:
        return v.BoolValue() ? 0x74727565 : 0x66616c73;
    case LJSONType::Integer:
    case LJSONType::Number:
        return Mix(LJSONDecimal::FromText(v.NumberText()).Hash());
    case LJSONType::String:
        return Mix(std::hash<u16v>()(v.StringValue()));
    case LJSONType::Array: {
        // An array folds in each item's hash in order, since ValuesEqual compares arrays position
        // by position.
        std::uint64_t h = Mix(0xa77a4 + v.Size());
        for (std::uint32_t i = 0; i < v.Size(); ++i)
            h = Mix(h ^ ValueHash(v.Item(i)));
        return h;
    }
    case LJSONType::Object: {
        // A sum of the members' hashes: the same for any member order.
        std::uint64_t h = Mix(0x0b1ec7 + v.Size());
        for (std::uint32_t i = 0; i < v.Size(); ++i)
            h += Mix(std::hash<u16v>()(v.MemberName(i)) * 31 + ValueHash(v.MemberValue(i)));
        return h;
    }
    }
    // Reached only for a type outside the switch.
    return 0;
}

// Up to 8 items it compares every pair directly, at most 28 calls. Above that it sorts the hashes
// and compares only items whose hashes are equal.
bool AllUnique(const LJSONValue& arr) {
    std::uint32_t n = arr.Size();
    if (n <= 8) {
        for (std::uint32_t i = 0; i < n; ++i)
            for (std::uint32_t j = i + 1; j < n; ++j)
                if (ValuesEqual(arr.Item(i), arr.Item(j)))
                    return false;
        return true;
    }
    // Only items of the same hash can be equal.
    HashedItems items = SortedHashes(arr);
    // The inner loop stops at the first different hash, because sorting placed equal hashes next
    // to each other.
    for (std::size_t i = 0; i < items.size(); ++i)
        for (std::size_t j = i + 1; j < items.size() && items[j].first == items[i].first; ++j)
            if (ValuesEqual(arr.Item(items[i].second), arr.Item(items[j].second)))
                return false;
    return true;
}

// Hashes every item once here, so each Contains costs a binary search plus ValuesEqual over the
// run of equal hash.
ValueSet::ValueSet(const LJSONValue& array) : m_array(array), m_sorted(SortedHashes(array)) {}

bool ValueSet::Contains(const LJSONValue& value) const {
    std::uint64_t h = ValueHash(value);
    // Index 0 is the smallest second element, so lower_bound lands on the first pair with hash h,
    // if there is one.
    auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), std::make_pair(h, std::uint32_t(0)));
    for (; it != m_sorted.end() && it->first == h; ++it)
        if (ValuesEqual(m_array.Item(it->second), value))
            return true;
    return false;
}

// Reads only the decimal digits of the text and a leading '-', skipping every other character.
// Once n exceeds (INT64_MAX-9)/10 the next digit could overflow, so the result is clamped by sign
// to INT64_MIN or INT64_MAX.
std::int64_t IntValue(const LJSONValue& v) {
    std::string_view t = v.NumberText();
    std::int64_t n = 0;
    bool neg = !t.empty() && t[0] == '-';
    for (char c : t) {
        if (c >= '0' && c <= '9') {
            if (n > (INT64_MAX - 9) / 10)
                return neg ? INT64_MIN : INT64_MAX;
            n = n * 10 + (c - '0');
        }
    }
    return neg ? -n : n;
}

// Counts each UTF-16 unit once, except that a high surrogate (D800–DBFF) directly followed by a
// low one (DC00–DFFF) counts once for both; a lone surrogate counts as one. E.g. "a" plus one pair
// is 3 units and 2 code points.
std::int64_t CodePointLength(u16v s) {
    std::int64_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        ++n;
        if (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
            ++i;
    }
    return n;
}

} // namespace qv::jsonschema
