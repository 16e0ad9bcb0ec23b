#include "json/schema/validator/SchemaValues.h"

#include <unordered_map>

#include "json/parser/LJSON_ANTLR_ImplBase.h"
#include "json/schema/LJSONDecimal.h"

namespace qv::jsonschema {

namespace {

struct TypeInfo {
    const char16_t* name;
    std::uint32_t bit;
};

// By LJSONType.
constexpr TypeInfo kTypes[] = {{u"null", kNull},     {u"boolean", kBoolean}, {u"integer", kInteger},
                               {u"number", kNumber}, {u"string", kString},   {u"array", kArray},
                               {u"object", kObject}};

const TypeInfo& Info(LJSONType type) {
    return kTypes[static_cast<std::size_t>(type)];
}

} // namespace

const char16_t* TypeName(LJSONType type) {
    return Info(type).name;
}

std::uint32_t TypeBitFromName(u16v name, int draft) {
    for (const auto& type : kTypes)
        if (name == type.name)
            return type.bit;
    return draft == 3 && name == u"any" ? std::uint32_t(kAny) : 0;
}

bool TypeMatches(std::uint32_t mask, LJSONType type) {
    if (mask & kAny)
        return true;
    std::uint32_t bit = Info(type).bit;
    if (bit == kInteger && (mask & kNumber))
        return true;
    return (mask & bit) != 0;
}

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
        if (a.Size() != b.Size())
            return false;
        for (std::uint32_t i = 0; i < a.Size(); ++i) {
            LJSONValue other = b.Find(a.MemberName(i));
            if (!other.IsValid() || !ValuesEqual(a.MemberValue(i), other))
                return false;
        }
        return true;
    default:
        return false;
    }
}

std::size_t ValueHash(const LJSONValue& v) {
    std::hash<u16v> hs;
    switch (v.Type()) {
    case LJSONType::Null:
        return 0x9e37;
    case LJSONType::Boolean:
        return v.BoolValue() ? 3 : 5;
    case LJSONType::Integer:
    case LJSONType::Number: {
        // Significant digits and exponent: strip sign, dot, exponent and zeros in one pass.
        std::string_view t = v.NumberText();
        std::string digits;
        bool neg = !t.empty() && t[0] == '-';
        for (char c : t) {
            if (c == 'e' || c == 'E')
                break;
            if (c >= '0' && c <= '9')
                digits += c;
        }
        std::size_t a = digits.find_first_not_of('0');
        if (a == std::string::npos)
            return 7;
        std::size_t b = digits.find_last_not_of('0');
        // The exponent is left out: equal values share a digit string, that is enough.
        return std::hash<std::string_view>()(std::string_view(digits).substr(a, b - a + 1)) ^
               (neg ? 0x55 : 0);
    }
    case LJSONType::String:
        return hs(v.StringValue());
    case LJSONType::Array: {
        std::size_t h = 0x1234 + v.Size();
        for (std::uint32_t i = 0; i < v.Size() && i < 16; ++i)
            h = h * 31 + ValueHash(v.Item(i));
        return h;
    }
    case LJSONType::Object: {
        std::size_t h = 0x4321 + v.Size();
        for (std::uint32_t i = 0; i < v.Size(); ++i)
            h += hs(v.MemberName(i)); // order does not matter
        return h;
    }
    }
    return 0;
}

bool AllUnique(const LJSONValue& arr) {
    std::uint32_t n = arr.Size();
    if (n < 2)
        return true;
    if (n <= 8) {
        for (std::uint32_t i = 0; i < n; ++i)
            for (std::uint32_t j = i + 1; j < n; ++j)
                if (ValuesEqual(arr.Item(i), arr.Item(j)))
                    return false;
        return true;
    }
    std::unordered_multimap<std::size_t, std::uint32_t> seen;
    seen.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        LJSONValue v = arr.Item(i);
        std::size_t h = ValueHash(v);
        auto range = seen.equal_range(h);
        for (auto it = range.first; it != range.second; ++it)
            if (ValuesEqual(arr.Item(it->second), v))
                return false;
        seen.emplace(h, i);
    }
    return true;
}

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
