/*
 * Parses two duration texts into a sign, a month count, a whole-second count and a fraction in
 * units of 10^-36 second. Each duration is then added to the four reference months as an exact
 * instant, and the two instants are ordered at each date. AddTo turns the months into a calendar
 * month through DaysToFirstOfMonth and then adds the seconds. Order compares two instants without
 * overflow. All arithmetic is signed 128-bit, so nothing is rounded.
 */
#include "engine/validation/DurationOrder.h"

#include <cstdint>
#include <optional>

namespace durationorder {

namespace {

// Signed 128 bits hold 10^36, the fraction scale, with room for the scaled sums and the
// whole-second products of 18-digit fields.
__extension__ typedef __int128 Int;

constexpr Int Pow10(int n) {
    Int value = 1;
    for (int i = 0; i < n; ++i)
        value *= 10;
    return value;
}
constexpr Int kFractionScale = Pow10(static_cast<int>(kMaxFractionDigits));

struct Duration {
    int sign = 1;
    Int months = 0;
    Int seconds = 0;
    Int fraction = 0; // of a second, in units of 10^-36
};

struct Read {
    std::optional<Duration> duration;
    std::u16string why; // set when a field is past the bound
};

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// The text's fields, or why not.
Read ReadDuration(std::u16string_view text) {
    // Malformed text returns a Read with no duration and an empty why; only a field past a bound
    // sets why.
    Read read;
    Duration d;
    std::size_t i = 0;
    if (i < text.size() && text[i] == u'-') {
        d.sign = -1;
        ++i;
    }
    if (i >= text.size() || text[i] != u'P')
        return read;
    ++i;
    bool time = false;
    Int years = 0, months = 0, days = 0, hours = 0, minutes = 0, seconds = 0;
    while (i < text.size()) {
        if (text[i] == u'T') {
            time = true;
            ++i;
            continue;
        }
        std::size_t start = i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        std::u16string_view digits = text.substr(start, i - start);
        std::u16string_view fraction;
        if (i < text.size() && text[i] == u'.') {
            start = ++i;
            while (i < text.size() && IsDigit(text[i]))
                ++i;
            fraction = text.substr(start, i - start);
        }
        // A field needs digits and a designator after them: "P1" and "P.5S" end here as no
        // duration.
        if (digits.empty() || i >= text.size())
            return read;
        // Leading zeros are not significant, so "P0000000000000000000001Y" passes the 18-digit
        // bound as one digit.
        while (digits.size() > 1 && digits.front() == u'0')
            digits.remove_prefix(1);
        // At most 18 digits keeps each field below 10^18, so years × 12 and days × 86400 stay far
        // inside 128 bits.
        if (digits.size() > kMaxFieldDigits) {
            read.why = u"the number " + std::u16string(digits) + u", past 999999999999999999";
            return read;
        }
        Int value = 0;
        for (const char16_t c : digits)
            value = value * 10 + (c - u'0');
        const char16_t designator = text[i++];
        // Only seconds in the time part may carry a fraction: "P1.5Y" is no duration.
        if (!fraction.empty() && !(time && designator == u'S'))
            return read;
        if (!time && designator == u'Y')
            years = value;
        else if (!time && designator == u'M')
            months = value;
        else if (!time && designator == u'D')
            days = value;
        else if (time && designator == u'H')
            hours = value;
        else if (time && designator == u'M')
            minutes = value;
        else if (time && designator == u'S') {
            seconds = value;
            // Trailing zeros are dropped first, so "1.5" followed by any number of zeros still
            // fits the 36 digits.
            while (!fraction.empty() && fraction.back() == u'0')
                fraction.remove_suffix(1);
            if (fraction.size() > kMaxFractionDigits) {
                read.why = u"a fraction of a second of more than 36 digits";
                return read;
            }
            Int scaled = 0;
            for (const char16_t c : fraction)
                scaled = scaled * 10 + (c - u'0');
            // The digits are scaled to 36 places: ".25" gives 25 × 10^34.
            d.fraction = scaled * Pow10(static_cast<int>(kMaxFractionDigits - fraction.size()));
        } else
            return read;
    }
    d.months = years * 12 + months;
    d.seconds = ((days * 24 + hours) * 60 + minutes) * 60 + seconds;
    read.duration = d;
    return read;
}

// Rounds toward minus infinity: FloorDiv(-1, 12) is -1, where C++ division gives 0.
Int FloorDiv(Int a, Int b) {
    Int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Days from 1970-01-01 to the first of the month (proleptic Gregorian calendar, a year 0).
Int DaysToFirstOfMonth(Int year, int month) {
    // Years count from March, so January and February belong to the year before. For 1970-01 this
    // gives year 1969, era 4, year of era 369, shifted 10, day of year 306 and day of era 135080,
    // and 4 × 146097 + 135080 - 719468 = 0.
    year -= month <= 2 ? 1 : 0;
    const Int era = FloorDiv(year, 400);
    const Int yearOfEra = year - era * 400;
    const int shifted = month > 2 ? month - 3 : month + 9;
    const Int dayOfYear = (153 * shifted + 2) / 5;
    const Int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

struct Instant {
    Int seconds;
    Int fraction; // may be negative: seconds + fraction / 10^36
};

Instant AddTo(int year, int month, const Duration& d) {
    // Months count from year 0, so one floor division gives year and month: 1696-09 plus P5M is
    // 1696 × 12 + 8 + 5 = 20365, which is year 1697, month 2. The day is always the first, so no
    // day of month needs clamping.
    const Int total = Int(year) * 12 + (month - 1) + d.sign * d.months;
    const Int y = FloorDiv(total, 12);
    const int m = static_cast<int>(total - y * 12) + 1;
    // The sign applies to both seconds and fraction, so a negative duration makes the fraction
    // negative.
    return {DaysToFirstOfMonth(y, m) * 86400 + d.sign * d.seconds, d.sign * d.fraction};
}

int Order(const Instant& a, const Instant& b) {
    const Int whole = a.seconds - b.seconds;
    const Int parts = a.fraction - b.fraction; // within (-2, 2) seconds
    // Each fraction lies in (-1, 1) second, so a whole-second difference of 2 or more decides
    // alone. Below that, whole is -1, 0 or 1, and the scaled sum fits.
    if (whole >= 2)
        return 1;
    if (whole <= -2)
        return -1;
    const Int difference = whole * kFractionScale + parts;
    return difference > 0 ? 1 : difference < 0 ? -1 : 0;
}

} // namespace

Outcome Compare(std::u16string_view a, std::u16string_view b) {
    // Year and month of the four reference dates, each on the first day; outcome.at follows this
    // order.
    static constexpr int kReferences[4][2] = {{1696, 9}, {1697, 2}, {1903, 3}, {1903, 7}};
    Outcome outcome;
    const Read first = ReadDuration(a);
    const Read second = ReadDuration(b);
    if (!first.duration || !second.duration) {
        // When both texts fail, the first one's reason is kept.
        outcome.why = !first.duration ? first.why : second.why;
        outcome.whyIsFirst = !first.duration;
        return outcome;
    }
    for (int i = 0; i < 4; ++i)
        outcome.at[i] = Order(AddTo(kReferences[i][0], kReferences[i][1], *first.duration),
                              AddTo(kReferences[i][0], kReferences[i][1], *second.duration));
    outcome.compared = true;
    return outcome;
}

} // namespace durationorder
