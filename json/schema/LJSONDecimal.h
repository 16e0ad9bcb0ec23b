// An exact decimal number read from its JSON text: sign, significant digits and a power of ten.
// Comparisons and divisibility are exact (no binary floating point), so 12.34 is a multiple of
// 0.01 and 1e400 compares greater than 1e399.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class LJSONDecimal {
public:
    LJSONDecimal() = default;
    // Reads JSON number text; false when the text is no number.
    bool Parse(std::string_view text);
    static LJSONDecimal FromText(std::string_view text) {
        LJSONDecimal d;
        d.Parse(text);
        return d;
    }

    bool IsZero() const { return m_digits.empty(); }
    bool IsNegative() const { return m_negative; }
    // True when the value has no fractional part (1.0 and 1e3 are integral).
    bool IsIntegral() const { return IsZero() || m_exponent >= 0; }

    // -1, 0, 1.
    static int Compare(const LJSONDecimal& a, const LJSONDecimal& b);
    // True when value / divisor is an integer; divisor must not be zero.
    static bool IsMultipleOf(const LJSONDecimal& value, const LJSONDecimal& divisor);
    // Equal values (Compare 0) hash alike, however they are written (1, 1.0, 10e-1).
    std::size_t Hash() const;

private:
    static int CompareMagnitude(const LJSONDecimal& a, const LJSONDecimal& b);

    bool m_negative = false;
    std::string m_digits;        // no leading or trailing zeros; empty for zero
    std::int64_t m_exponent = 0; // value = digits * 10^exponent
};
