/*
 * Reads JSON number text into a sign, significant digits and a power of ten. Comparisons and
 * divisibility then work on that normalised form, with GMP integers where a product is needed, so
 * no binary rounding happens. Parse has to fill the form first. Compare orders by sign, then by
 * the position of the leading digit, then digit by digit. Hash depends on the same normal form, so
 * equal values hash alike.
 */
#include "json/schema/LJSONDecimal.h"

#include <functional>

#include <gmpxx.h>

namespace {

// Exponent digits stop being added once this is reached, which keeps exp * 10 inside int64 however
// many digits follow; the text still parses.
constexpr std::int64_t kExponentCap = 1'000'000'000'000LL;

// Factors of p out of n; returns the count.
unsigned long RemoveFactor(mpz_class& n, unsigned long p) {
    // Zero is returned untouched with a count of 0.
    if (n == 0)
        return 0;
    mpz_class f(p);
    return mpz_remove(n.get_mpz_t(), n.get_mpz_t(), f.get_mpz_t());
}

} // namespace

// Example: "12.340e1" gives digits "12340" and two fraction digits… more exactly three fraction
// digits, so exponent 1 - 3 = -2. The trailing zero then raises it to -1, leaving digits "1234":
// that is 123.4.
bool LJSONDecimal::Parse(std::string_view text) {
    m_negative = false;
    m_digits.clear();
    m_exponent = 0;
    std::size_t i = 0, n = text.size();
    if (i < n && (text[i] == '-' || text[i] == '+')) {
        m_negative = text[i] == '-';
        ++i;
    }
    bool any = false;
    std::int64_t fractionDigits = 0;
    bool inFraction = false;
    for (; i < n; ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            any = true;
            // Leading zeros are dropped: "0.05" keeps only "5", but still counts two fraction
            // digits.
            if (!(m_digits.empty() && c == '0'))
                m_digits += c;
            if (inFraction)
                ++fractionDigits;
        } else if (c == '.' && !inFraction) {
            inFraction = true;
        } else {
            break;
        }
    }
    if (!any)
        return false;
    std::int64_t exp = 0;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negExp = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            negExp = text[i] == '-';
            ++i;
        }
        // An exponent mark with no digits after it, as in "1e" or "1e+", is refused.
        if (i >= n)
            return false;
        for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
            if (exp < kExponentCap)
                exp = exp * 10 + (text[i] - '0');
        }
        if (negExp)
            exp = -exp;
    }
    // Anything left over, such as a second '.' or a letter, makes the text no number.
    if (i != n)
        return false;
    m_exponent = exp - fractionDigits;
    // Leading zeros were skipped; trailing zeros move into the exponent.
    std::size_t keep = m_digits.size();
    while (keep > 0 && m_digits[keep - 1] == '0')
        --keep;
    m_exponent += static_cast<std::int64_t>(m_digits.size() - keep);
    m_digits.resize(keep);
    // An all-zero value such as "-0.00e5" becomes plain zero, with no sign and exponent 0.
    if (m_digits.empty()) {
        m_negative = false;
        m_exponent = 0;
    }
    return true;
}

int LJSONDecimal::CompareMagnitude(const LJSONDecimal& a, const LJSONDecimal& b) {
    if (a.IsZero() || b.IsZero())
        return a.IsZero() == b.IsZero() ? 0 : (a.IsZero() ? -1 : 1);
    // Position of the leading digit.
    std::int64_t ta = a.m_exponent + static_cast<std::int64_t>(a.m_digits.size());
    std::int64_t tb = b.m_exponent + static_cast<std::int64_t>(b.m_digits.size());
    if (ta != tb)
        return ta < tb ? -1 : 1;
    std::size_t n = std::max(a.m_digits.size(), b.m_digits.size());
    // The shorter digit string is padded with '0', so "12" (exponent 0) and "120" (exponent -1)
    // compare equal.
    for (std::size_t i = 0; i < n; ++i) {
        char ca = i < a.m_digits.size() ? a.m_digits[i] : '0';
        char cb = i < b.m_digits.size() ? b.m_digits[i] : '0';
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return 0;
}

int LJSONDecimal::Compare(const LJSONDecimal& a, const LJSONDecimal& b) {
    if (a.m_negative != b.m_negative)
        return a.m_negative ? -1 : 1;
    int m = CompareMagnitude(a, b);
    return a.m_negative ? -m : m;
}

bool LJSONDecimal::IsMultipleOf(const LJSONDecimal& value, const LJSONDecimal& divisor) {
    if (value.IsZero())
        return true;
    if (divisor.IsZero())
        return false;
    mpz_class m1(value.m_digits, 10);
    mpz_class m2(divisor.m_digits, 10);
    // Example: 3 against 1.5 gives d = 1 and m2 = 15. The 5 is taken out, 3 divides 3, and one
    // factor of 5 is covered by 10^1, so the result is true.
    std::int64_t d = value.m_exponent - divisor.m_exponent;
    if (d >= 0) {
        // divisor's mantissa must divide value's mantissa times 10^d: the part of m2 prime to
        // 10 must divide m1, and its powers of 2 and 5 must be covered by m1's and 10^d's.
        unsigned long p2 = RemoveFactor(m2, 2), p5 = RemoveFactor(m2, 5);
        if (!mpz_divisible_p(m1.get_mpz_t(), m2.get_mpz_t()))
            return false;
        mpz_class r = m1;
        auto v2 = static_cast<std::int64_t>(RemoveFactor(r, 2));
        r = m1;
        auto v5 = static_cast<std::int64_t>(RemoveFactor(r, 5));
        return static_cast<std::int64_t>(p2) <= v2 + d && static_cast<std::int64_t>(p5) <= v5 + d;
    }
    // m2 * 10^-d must divide m1: impossible once it has more digits than m1.
    if (-d > static_cast<std::int64_t>(value.m_digits.size()))
        return false;
    mpz_class scale;
    mpz_ui_pow_ui(scale.get_mpz_t(), 10, static_cast<unsigned long>(-d));
    mpz_class full = m2 * scale;
    return mpz_divisible_p(m1.get_mpz_t(), full.get_mpz_t()) != 0;
}

std::size_t LJSONDecimal::Hash() const {
    // The normalised form is unique: no leading or trailing zeros, zero without sign or exponent.
    std::size_t h = std::hash<std::string>()(m_digits);
    // Folds the exponent's hash into the digits' hash; a negative value then flips every bit.
    h ^= std::hash<std::int64_t>()(m_exponent) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return m_negative ? ~h : h;
}
