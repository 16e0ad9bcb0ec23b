// The order of XML Schema durations, worked out whole from their text. A duration is compared
// with another by adding each to the four reference dates the order is defined by
// (1696-09-01, 1697-02-01, 1903-03-01, 1903-07-01) and comparing the instants: months move the
// calendar (in closed form, not month by month), days, hours, minutes and seconds move the
// clock, and fractional seconds are kept to the last digit.
#pragma once

#include <string>
#include <string_view>

namespace durationorder {

// Fields past this many significant digits, and fractions past kMaxFractionDigits, are not
// compared.
inline constexpr std::size_t kMaxFieldDigits = 18;
inline constexpr std::size_t kMaxFractionDigits = 36;

// -1, 0 or 1: a compared with b at the four reference dates, in the order they are listed.
struct Outcome {
    bool compared = false; // false: a field too long (why), or text that is not a duration
    int at[4] = {0, 0, 0, 0};
    std::u16string why;     // the field past the bound: "the number ..." or "a fraction of ..."
    bool whyIsFirst = true; // which value holds it
};

Outcome Compare(std::u16string_view a, std::u16string_view b);

} // namespace durationorder
