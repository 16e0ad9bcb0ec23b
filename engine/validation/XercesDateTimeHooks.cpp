// The library holds the year and each field of a duration of a date or time value in an int, and
// its fractional seconds in a double: "2147485648-01-01" was read as a year before 2000 and
// "P4294967306Y" as ten years, both ways past a facet, and the carries of its comparisons (a time
// zone, a duration added to its reference dates) overflow near the int's end. Every parse of such
// a value, a facet's or a document's, passes here first (redirected as XercesPatternHooks.cpp
// redirects the pattern functions): a value with a number the library cannot compare whole ends
// the check, which is then not checked, with the value and the number in the record.
#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include <xercesc/util/XMLDateTime.hpp>

#include "engine/validation/LPatternMatchGuard.h"
#include "engine/validation/XSDPatternMatcher.h"

using namespace xercesc;

namespace {

using Parse = void (*)(void*);

// Significant digits past these are not compared whole: a year or a duration field past
// kMaxFieldDigits (its carries stay far from the int's end), a fraction of a second past
// kMaxFractionDigits (a double tells those apart and keeps their order).
constexpr std::size_t kMaxFieldDigits = 9;
constexpr std::size_t kMaxFractionDigits = 15;

void CheckNumbers(void* self) {
    const XMLCh* text = static_cast<XMLDateTime*>(self)->getRawData();
    if (!text)
        return;
    const std::u16string value(text);
    for (std::size_t i = 0; i < value.size();) {
        if (value[i] < u'0' || value[i] > u'9') {
            ++i;
            continue;
        }
        const bool fraction = i > 0 && value[i - 1] == u'.';
        std::size_t end = i;
        while (end < value.size() && value[end] >= u'0' && value[end] <= u'9')
            ++end;
        std::u16string_view digits(value.data() + i, end - i);
        if (fraction) {
            while (!digits.empty() && digits.back() == u'0')
                digits.remove_suffix(1);
            if (digits.size() > kMaxFractionDigits)
                LPatternMatchGuard::Refuse(u"The value \"" + value +
                                           u"\" holds a fraction of a second of more than 15 digits" +
                                           LPatternMatchGuard::kNotComparedWholeEnding);
        } else {
            while (digits.size() > 1 && digits.front() == u'0')
                digits.remove_prefix(1);
            if (digits.size() > kMaxFieldDigits)
                LPatternMatchGuard::Refuse(u"The value \"" + value + u"\" holds the number " +
                                           std::u16string(digits) + u", past 999999999" +
                                           LPatternMatchGuard::kNotComparedWholeEnding);
        }
        i = end;
    }
}

template <typename Function> Function Next(const char* name) {
    void* symbol = dlsym(RTLD_NEXT, name);
    if (!symbol)
        std::abort(); // the library's own definition must follow ours
    return reinterpret_cast<Function>(symbol);
}

} // namespace

// For each parse function: the shared library's calls (a weak definition of its symbol), the
// static library's (--wrap), both checking the numbers before the library reads them.
#define QV_DATETIME_HOOK(name, symbol)                                                                       \
    extern "C" {                                                                                             \
    void QvDateTime##name(void*) __asm__(#symbol);                                                           \
    __attribute__((weak)) void QvDateTime##name(void* self) {                                                \
        static const Parse real = Next<Parse>(#symbol);                                                      \
        CheckNumbers(self);                                                                                  \
        real(self);                                                                                          \
    }                                                                                                        \
    void __real_##symbol(void*) __attribute__((weak));                                                       \
    void __wrap_##symbol(void* self) {                                                                       \
        CheckNumbers(self);                                                                                  \
        __real_##symbol(self);                                                                               \
    }                                                                                                        \
    }

QV_DATETIME_HOOK(DateTime, _ZN11xercesc_3_211XMLDateTime13parseDateTimeEv)
QV_DATETIME_HOOK(Date, _ZN11xercesc_3_211XMLDateTime9parseDateEv)
QV_DATETIME_HOOK(Time, _ZN11xercesc_3_211XMLDateTime9parseTimeEv)
QV_DATETIME_HOOK(Day, _ZN11xercesc_3_211XMLDateTime8parseDayEv)
QV_DATETIME_HOOK(Month, _ZN11xercesc_3_211XMLDateTime10parseMonthEv)
QV_DATETIME_HOOK(Year, _ZN11xercesc_3_211XMLDateTime9parseYearEv)
QV_DATETIME_HOOK(MonthDay, _ZN11xercesc_3_211XMLDateTime13parseMonthDayEv)
QV_DATETIME_HOOK(YearMonth, _ZN11xercesc_3_211XMLDateTime14parseYearMonthEv)
QV_DATETIME_HOOK(Duration, _ZN11xercesc_3_211XMLDateTime13parseDurationEv)

// Referenced by the validator so that every program that validates links this file.
void LinkXercesDateTimeHooks() {}
