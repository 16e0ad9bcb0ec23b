// The library holds the year and each field of a duration of a date or time value in an int, and
// its fractional seconds in a double: "2147485648-01-01" was read as a year before 2000 and
// "P4294967306Y" as ten years, both ways past a facet; it compares durations without their
// fractional seconds (PT1.4S equal to PT1.5S) and by adding them to dates month by month (two
// seconds for P999999999D); it takes 23:59:60 for a time. Its parses and comparisons of date,
// time and duration values pass here first (redirected as XercesPatternHooks.cpp redirects the
// pattern functions):
// - a value is parsed with a stand-in for a number the library cannot hold (a year of the same
//   leap years, a duration field of 1), so that a value no facet compares is checked as it is;
// - durations are compared whole by DurationOrder;
// - a comparison of a date or time that would need such a number, or a fraction of a second of
//   more than 15 digits, ends the check, which is then not checked, with the value and the number
//   in the record: while a schema is read, as an error of the schema at the place the library
//   reads (the facet, the default), otherwise at the value in the document. A range facet or an
//   enumeration value with such a number is refused as the schema is read.
// The library's test of a number against range facets passes here too: NaN, which no other value
// compares with, meets none of them.
#include <cstdlib>
#include <string>

#include <unordered_map>
#include <xercesc/util/NumberFormatException.hpp>
#include <xercesc/util/SchemaDateTimeException.hpp>
#include <xercesc/util/XMLAbstractDoubleFloat.hpp>
#include <xercesc/util/XMLDateTime.hpp>
#include <xercesc/util/XMLString.hpp>

#include <xercesc/util/RefArrayVectorOf.hpp>
#include <xercesc/validators/datatype/AbstractNumericValidator.hpp>
#include <xercesc/validators/datatype/Base64BinaryDatatypeValidator.hpp>
#include <xercesc/validators/datatype/DatatypeValidator.hpp>
#include <xercesc/validators/datatype/HexBinaryDatatypeValidator.hpp>
#include <xercesc/validators/datatype/InvalidDatatypeValueException.hpp>

#include "engine/validation/DurationOrder.h"
#include "engine/validation/LPatternMatchGuard.h"
#include "engine/validation/PrivateMember.h"
#include "engine/validation/SchemaDocumentCheck.h"
#include "engine/validation/XSDPatternMatcher.h"
#include "engine/validation/XercesHooks.h"

using namespace xercesc;

QV_PRIVATE_MEMBER(DateTimeBufferTag, XMLDateTime, XMLCh*, fBuffer);
QV_PRIVATE_MEMBER(DateTimeEndTag, XMLDateTime, XMLSize_t, fEnd);
QV_PRIVATE_MEMBER(ExceptionMessageTag, XMLException, XMLCh*, fMsg);

namespace {

// The library's facets and protected members of its numeric types.
struct NumericAccess : AbstractNumericValidator {
    static int Facets(const AbstractNumericValidator& v) { return (v.*(&NumericAccess::getFacetsDefined))(); }
};

// Significant digits past these are not compared by the library: a year or a duration field
// past kMaxFieldDigits (its carries stay far from the int's end), a fraction of a second past
// kMaxFractionDigits (a double tells those apart and keeps their order).
constexpr std::size_t kMaxFieldDigits = 9;
constexpr std::size_t kMaxFractionDigits = 15;

// Set while the library reads a schema, and while it makes a type of its facets.
thread_local int t_readingSchema = 0;
thread_local int t_makingType = 0;

struct Depth {
    explicit Depth(int& depth) : m_depth(depth) { ++m_depth; }
    ~Depth() { --m_depth; }
    int& m_depth;
};

// The derivation depth of each simple type made while the current schemas are read (cleared when
// the outermost read begins): a chain of N types costs N steps, not N squared.
thread_local std::unordered_map<const void*, std::size_t> t_derivationDepth;

std::size_t DerivationDepth(const DatatypeValidator* type) {
    std::size_t depth = 0;
    for (const DatatypeValidator* at = type; at; at = at->getBaseValidator()) {
        if (const auto known = t_derivationDepth.find(at); known != t_derivationDepth.end())
            return depth + known->second;
        if (++depth > kMaxDerivationDepth)
            break;
    }
    return depth;
}

template <typename Exception>
[[noreturn]] void ThrowText(const std::u16string& text, XMLExcepts::Codes code) {
    MemoryManager* manager = XMLPlatformUtils::fgMemoryManager;
    Exception exception(__FILE__, __LINE__, code, manager);
    XMLCh*& message = exception.*Get(ExceptionMessageTag());
    manager->deallocate(message);
    message = XMLString::replicate(text.c_str(), manager);
    throw exception;
}

// Ends the check for a number a comparison would need: while a schema is read, as an error of
// the schema where the library reads it; otherwise at the value in the document.
[[noreturn]] void RefuseComparison(const std::u16string& value, const std::u16string& what) {
    const std::u16string text =
        u"The value \"" + value + u"\" holds " + what + LPatternMatchGuard::kNotComparedWholeEnding;
    if (t_readingSchema > 0)
        ThrowText<InvalidDatatypeValueException>(text, XMLExcepts::DateTime_dt_invalid);
    LPatternMatchGuard::Refuse(text);
}

bool IsDigit(XMLCh c) {
    return c >= u'0' && c <= u'9';
}

// The first number of a date or time the library cannot hold (its year), or its fraction of a
// second past kMaxFractionDigits: what a comparison would need; empty when there is none.
std::u16string DateNumberPastLimits(std::u16string_view value) {
    std::size_t i = value.empty() || value[0] != u'-' ? 0 : 1;
    std::size_t end = i;
    while (end < value.size() && IsDigit(value[end]))
        ++end;
    std::u16string_view year = value.substr(i, end - i);
    while (year.size() > 1 && year.front() == u'0')
        year.remove_prefix(1);
    if (year.size() > kMaxFieldDigits)
        return u"the number " + std::u16string(year) + u", past 999999999";
    const std::size_t point = value.find(u'.');
    if (point != std::u16string_view::npos) {
        std::size_t last = point + 1;
        while (last < value.size() && IsDigit(value[last]))
            ++last;
        std::u16string_view fraction = value.substr(point + 1, last - point - 1);
        while (!fraction.empty() && fraction.back() == u'0')
            fraction.remove_suffix(1);
        if (fraction.size() > kMaxFractionDigits)
            return u"a fraction of a second of more than 15 digits";
    }
    return {};
}

// The value with stand-ins for the numbers the library cannot hold, or empty when it holds
// them all. A year (the first number of a date) keeps its leap years: 2000 plus the year modulo
// 400; a duration field becomes 1. Numbers with a leading zero stay as they are (the library
// refuses those of more than four digits itself).
std::u16string StandIns(std::u16string_view value, bool duration) {
    std::u16string out;
    bool changed = false;
    bool first = true;
    for (std::size_t i = 0; i < value.size();) {
        if (!IsDigit(value[i])) {
            out += value[i++];
            continue;
        }
        std::size_t end = i;
        while (end < value.size() && IsDigit(value[end]))
            ++end;
        const std::u16string_view digits = value.substr(i, end - i);
        const bool fraction = i > 0 && value[i - 1] == u'.';
        const bool year = !duration && first;
        first = false;
        i = end;
        if (fraction || (!year && !duration) || digits.size() <= kMaxFieldDigits || digits.front() == u'0') {
            out += digits;
            continue;
        }
        changed = true;
        if (duration) {
            out += u'1';
            continue;
        }
        unsigned remainder = 0;
        for (const char16_t c : digits)
            remainder = (remainder * 10 + static_cast<unsigned>(c - u'0')) % 400;
        for (const char c : std::to_string(2000 + remainder))
            out += static_cast<char16_t>(c);
    }
    return changed ? out : std::u16string();
}

using Parse = void (*)(void*);

// The library's parse of the value, with stand-ins where it needs them; its errors name the
// value as written.
void ParseWithStandIns(void* self, Parse real, bool duration) {
    auto& value = *static_cast<XMLDateTime*>(self);
    XMLCh* const buffer = value.*Get(DateTimeBufferTag());
    if (!buffer) {
        real(self);
        return;
    }
    const std::u16string text(buffer);
    const std::u16string standIns = StandIns(text, duration);
    if (standIns.empty()) {
        real(self);
        return;
    }
    // A facet or an enumeration value: every comparison would need the number.
    if (t_makingType > 0 && !duration) {
        if (const std::u16string what = DateNumberPastLimits(text); !what.empty())
            RefuseComparison(text, what);
    }
    XMLSize_t& end = value.*Get(DateTimeEndTag());
    const XMLSize_t length = end;
    // Shorter than the text: it fits the buffer.
    std::char_traits<XMLCh>::copy(buffer, standIns.c_str(), standIns.size() + 1);
    end = standIns.size();
    auto restore = [&] {
        std::char_traits<XMLCh>::copy(buffer, text.c_str(), text.size() + 1);
        end = length;
    };
    try {
        real(self);
    } catch (const XMLException& e) {
        std::u16string message = e.getMessage() ? e.getMessage() : u"";
        for (std::size_t at = message.find(standIns); at != std::u16string::npos;
             at = message.find(standIns, at + text.size()))
            message.replace(at, standIns.size(), text);
        restore();
        if (dynamic_cast<const NumberFormatException*>(&e))
            ThrowText<NumberFormatException>(message, e.getCode());
        ThrowText<SchemaDateTimeException>(message, e.getCode());
    }
    restore();
}

enum class Kind { Date, Time, Duration };

void CheckedParse(void* self, Parse real, Kind kind) {
    ParseWithStandIns(self, real, kind == Kind::Duration);
    // XML Schema 1.0 has no leap second.
    if (kind == Kind::Time && static_cast<XMLDateTime*>(self)->getSecond() == 60) {
        const XMLCh* raw = static_cast<XMLDateTime*>(self)->getRawData();
        ThrowText<SchemaDateTimeException>(u"seconds value '" + std::u16string(raw ? raw : u"") +
                                               u"' must be between 0 and 59",
                                           XMLExcepts::DateTime_second_invalid);
    }
}

using Compare2 = int (*)(const XMLDateTime*, const XMLDateTime*);
using Compare3 = int (*)(const XMLDateTime*, const XMLDateTime*, bool);

std::u16string RawText(const XMLDateTime* value) {
    const XMLCh* raw = value ? value->getRawData() : nullptr;
    return raw ? std::u16string(raw) : std::u16string();
}

int CompareDates(const XMLDateTime* a, const XMLDateTime* b, Compare2 real) {
    for (const XMLDateTime* value : {a, b}) {
        const std::u16string text = RawText(value);
        if (const std::u16string what = DateNumberPastLimits(text); !what.empty())
            RefuseComparison(text, what);
    }
    return real(a, b);
}

// The library's way of folding the four outcomes: any disagreement is indeterminate, except
// that outside strict mode an equality gives way to an order.
int CombineOutcomes(int a, int b, bool strict) {
    if (a == b)
        return a;
    if (strict || (a != XMLDateTime::EQUAL && b != XMLDateTime::EQUAL))
        return XMLDateTime::INDETERMINATE;
    return a != XMLDateTime::EQUAL ? a : b;
}

int CompareDurations(const XMLDateTime* a, const XMLDateTime* b, bool strict, Compare3 real) {
    const std::u16string first = RawText(a);
    const std::u16string second = RawText(b);
    const durationorder::Outcome outcome = durationorder::Compare(first, second);
    if (!outcome.compared) {
        if (!outcome.why.empty())
            RefuseComparison(outcome.whyIsFirst ? first : second, outcome.why);
        return real(a, b, strict);
    }
    int result = outcome.at[0];
    for (int i = 1; i < 4 && result != XMLDateTime::INDETERMINATE; ++i)
        result = CombineOutcomes(result, outcome.at[i], strict);
    return result;
}

bool IsNaN(const XMLNumber* number) {
    const auto* value = dynamic_cast<const XMLAbstractDoubleFloat*>(number);
    return value && value->getType() == XMLAbstractDoubleFloat::NaN;
}

using BoundsCheck = void (*)(const void*, const XMLNumber*, MemoryManager*);

void CheckBounds(const void* self, const XMLNumber* data, MemoryManager* manager, BoundsCheck real) {
    const auto& validator = *static_cast<const AbstractNumericValidator*>(self);
    const int facets = NumericAccess::Facets(validator);
    const struct {
        int facet;
        XMLNumber* bound;
        XMLExcepts::Codes code;
    } kBounds[] = {
        {DatatypeValidator::FACET_MAXEXCLUSIVE, validator.getMaxExclusive(),
         XMLExcepts::VALUE_exceed_maxExcl},
        {DatatypeValidator::FACET_MAXINCLUSIVE, validator.getMaxInclusive(),
         XMLExcepts::VALUE_exceed_maxIncl},
        {DatatypeValidator::FACET_MININCLUSIVE, validator.getMinInclusive(),
         XMLExcepts::VALUE_exceed_minIncl},
        {DatatypeValidator::FACET_MINEXCLUSIVE, validator.getMinExclusive(),
         XMLExcepts::VALUE_exceed_minExcl},
    };
    // NaN and a number are in no order: the facet does not hold.
    for (const auto& bound : kBounds)
        if ((facets & bound.facet) != 0 && bound.bound && IsNaN(data) != IsNaN(bound.bound))
            ThrowXMLwithMemMgr2(InvalidDatatypeValueException, bound.code, data->getFormattedString(),
                                bound.bound->getFormattedString(), manager);
    real(self, data, manager);
}

} // namespace

// For each parse function: the shared library's calls (a weak definition of its symbol), the
// static library's (--wrap).
#define QV_DATETIME_HOOK(id, kind)                                                                           \
    extern "C" {                                                                                             \
    __attribute__((weak)) void QvHook##id(void* self) {                                                      \
        static const auto real = xerceshooks::Library<Parse>(XercesHook::id);                                \
        xerceshooks::Reached(XercesHook::id);                                                                \
        CheckedParse(self, real, kind);                                                                      \
    }                                                                                                        \
    void QvWrap##id(void* self) {                                                                            \
        xerceshooks::Reached(XercesHook::id);                                                                \
        CheckedParse(self, &QvReal##id, kind);                                                               \
    }                                                                                                        \
    }

QV_DATETIME_HOOK(ParseDateTime, Kind::Time)
QV_DATETIME_HOOK(ParseDate, Kind::Date)
QV_DATETIME_HOOK(ParseTime, Kind::Time)
QV_DATETIME_HOOK(ParseDay, Kind::Date)
QV_DATETIME_HOOK(ParseMonth, Kind::Date)
QV_DATETIME_HOOK(ParseYear, Kind::Date)
QV_DATETIME_HOOK(ParseMonthDay, Kind::Date)
QV_DATETIME_HOOK(ParseYearMonth, Kind::Date)
QV_DATETIME_HOOK(ParseDuration, Kind::Duration)

namespace {

using TraverseSchema = void (*)(void*, void*, void*, void*, void*, void*, void*, void*, const XMLCh*, void*,
                                void*, MemoryManager*, bool);
using MakeType = void* (*)(void*, const XMLCh*, void*, void*, void*, bool, int, bool, MemoryManager*);

// The enumeration values of a hexBinary type as the library's check of a value spells them
// (XercesValueHooks.cpp: hex digits in capitals), of a base64Binary type without blanks.
void NormalizeEnumerations(const DatatypeValidator* base, void* values) {
    auto* enums = static_cast<RefArrayVectorOf<XMLCh>*>(values);
    if (!enums || !base)
        return;
    const bool hex = dynamic_cast<const HexBinaryDatatypeValidator*>(base) != nullptr;
    const bool base64 = dynamic_cast<const Base64BinaryDatatypeValidator*>(base) != nullptr;
    if (!hex && !base64)
        return;
    for (XMLSize_t i = 0; i < enums->size(); ++i) {
        XMLCh* value = enums->elementAt(i);
        XMLCh* out = value;
        for (XMLCh* at = value; at && *at; ++at) {
            if (base64 && (*at == u' ' || *at == u'\t' || *at == u'\r' || *at == u'\n'))
                continue;
            *out++ = hex && *at >= u'a' && *at <= u'f' ? static_cast<XMLCh>(*at - u'a' + u'A') : *at;
        }
        if (out)
            *out = 0;
    }
}

// The library checks a value against a derived type by one recursion per base: a type past
// kMaxDerivationDepth is refused before it is made (an error of the schema where it is defined).
template <typename Real> void* MakeTypeWithinDepth(const XMLCh* name, void* base, void* enums, Real&& real) {
    const std::size_t depth = DerivationDepth(static_cast<const DatatypeValidator*>(base)) + 1;
    if (depth > kMaxDerivationDepth) {
        // The library names a type "namespace,name".
        std::u16string_view local = name ? name : u"";
        if (const std::size_t comma = local.rfind(u','); comma != std::u16string_view::npos)
            local.remove_prefix(comma + 1);
        ThrowText<InvalidDatatypeValueException>(u"The simple type \"" + std::u16string(local) + u"\"" +
                                                     kDerivationTooDeepEnding,
                                                 XMLExcepts::DateTime_dt_invalid);
    }
    NormalizeEnumerations(static_cast<const DatatypeValidator*>(base), enums);
    Depth making(t_makingType);
    void* made = real();
    if (made && t_readingSchema > 0)
        t_derivationDepth[made] = depth;
    return made;
}

void BeginSchemaRead() {
    if (t_readingSchema == 0)
        t_derivationDepth.clear();
}

} // namespace

extern "C" {
// The shared library's calls.
__attribute__((weak)) int QvHookCompareDates(const XMLDateTime* a, const XMLDateTime* b) {
    static const auto real = xerceshooks::Library<Compare2>(XercesHook::CompareDates);
    xerceshooks::Reached(XercesHook::CompareDates);
    return CompareDates(a, b, real);
}
__attribute__((weak)) int QvHookCompareDurations(const XMLDateTime* a, const XMLDateTime* b, bool strict) {
    static const auto real = xerceshooks::Library<Compare3>(XercesHook::CompareDurations);
    xerceshooks::Reached(XercesHook::CompareDurations);
    return CompareDurations(a, b, strict, real);
}
__attribute__((weak)) void QvHookNumericBounds(const void* self, const XMLNumber* data,
                                               MemoryManager* manager) {
    static const auto real = xerceshooks::Library<BoundsCheck>(XercesHook::NumericBounds);
    xerceshooks::Reached(XercesHook::NumericBounds);
    CheckBounds(self, data, manager, real);
}
__attribute__((weak)) void QvHookSchemaTraverse(void* self, void* root, void* pool, void* grammar,
                                                void* resolver, void* cached, void* infos, void* scanner,
                                                const XMLCh* location, void* entities, void* errors,
                                                MemoryManager* manager, bool multiple) {
    static const auto real = xerceshooks::Library<TraverseSchema>(XercesHook::SchemaTraverse);
    xerceshooks::Reached(XercesHook::SchemaTraverse);
    BeginSchemaRead();
    Depth reading(t_readingSchema);
    real(self, root, pool, grammar, resolver, cached, infos, scanner, location, entities, errors, manager,
         multiple);
}
__attribute__((weak)) void* QvHookSimpleTypeMake(void* self, const XMLCh* name, void* base, void* facets,
                                                 void* enums, bool derivedByList, int finalSet,
                                                 bool userDefined, MemoryManager* manager) {
    static const auto real = xerceshooks::Library<MakeType>(XercesHook::SimpleTypeMake);
    xerceshooks::Reached(XercesHook::SimpleTypeMake);
    return MakeTypeWithinDepth(name, base, enums, [&] {
        return real(self, name, base, facets, enums, derivedByList, finalSet, userDefined, manager);
    });
}

// The static library's calls, redirected by --wrap; QvReal* are the library's definitions.
int QvWrapCompareDates(const XMLDateTime* a, const XMLDateTime* b) {
    xerceshooks::Reached(XercesHook::CompareDates);
    return CompareDates(a, b, &QvRealCompareDates);
}
int QvWrapCompareDurations(const XMLDateTime* a, const XMLDateTime* b, bool strict) {
    xerceshooks::Reached(XercesHook::CompareDurations);
    return CompareDurations(a, b, strict, &QvRealCompareDurations);
}
void QvWrapNumericBounds(const void* self, const XMLNumber* data, MemoryManager* manager) {
    xerceshooks::Reached(XercesHook::NumericBounds);
    CheckBounds(self, data, manager, &QvRealNumericBounds);
}
void QvWrapSchemaTraverse(void* self, void* root, void* pool, void* grammar, void* resolver, void* cached,
                          void* infos, void* scanner, const XMLCh* location, void* entities, void* errors,
                          MemoryManager* manager, bool multiple) {
    xerceshooks::Reached(XercesHook::SchemaTraverse);
    BeginSchemaRead();
    Depth reading(t_readingSchema);
    QvRealSchemaTraverse(self, root, pool, grammar, resolver, cached, infos, scanner, location, entities,
                         errors, manager, multiple);
}
void* QvWrapSimpleTypeMake(void* self, const XMLCh* name, void* base, void* facets, void* enums,
                           bool derivedByList, int finalSet, bool userDefined, MemoryManager* manager) {
    xerceshooks::Reached(XercesHook::SimpleTypeMake);
    return MakeTypeWithinDepth(name, base, enums, [&] {
        return QvRealSimpleTypeMake(self, name, base, facets, enums, derivedByList, finalSet, userDefined,
                                    manager);
    });
}
}

// The library's text for a value at or below a minExclusive facet said "greater than or equal to";
// the value must be greater than the facet. Every text of an exception passes here (the library
// loads it as the exception is made).
namespace {
using LoadText = void (*)(void*, XMLExcepts::Codes, const XMLCh*, const XMLCh*, const XMLCh*, const XMLCh*);

void CorrectText(void* self, XMLExcepts::Codes code, const XMLCh* value, const XMLCh* facet) {
    if (code != XMLExcepts::VALUE_exceed_minExcl)
        return;
    auto& exception = *static_cast<XMLException*>(self);
    XMLCh*& message = exception.*Get(ExceptionMessageTag());
    MemoryManager* manager = XMLPlatformUtils::fgMemoryManager;
    const std::u16string text = u"value '" + std::u16string(value ? value : u"") +
                                u"' must be greater than minExclusive facet value '" +
                                std::u16string(facet ? facet : u"") + u"'";
    XMLCh* replaced = XMLString::replicate(text.c_str(), manager);
    manager->deallocate(message);
    message = replaced;
}
} // namespace

extern "C" {
__attribute__((weak)) void QvHookExceptionText(void* self, XMLExcepts::Codes code, const XMLCh* text1,
                                               const XMLCh* text2, const XMLCh* text3, const XMLCh* text4) {
    static const auto real = xerceshooks::Library<LoadText>(XercesHook::ExceptionText);
    xerceshooks::Reached(XercesHook::ExceptionText);
    real(self, code, text1, text2, text3, text4);
    CorrectText(self, code, text1, text2);
}
void QvWrapExceptionText(void* self, XMLExcepts::Codes code, const XMLCh* text1, const XMLCh* text2,
                         const XMLCh* text3, const XMLCh* text4) {
    xerceshooks::Reached(XercesHook::ExceptionText);
    QvRealExceptionText(self, code, text1, text2, text3, text4);
    CorrectText(self, code, text1, text2);
}
}

// Referenced by the validator so that every program that validates links this file.
void LinkXercesDateTimeHooks() {}
