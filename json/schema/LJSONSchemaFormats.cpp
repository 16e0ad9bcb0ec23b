/*
 * Validates string instances against JSON Schema "format" names; draft 3's utc-millisec is the one
 * format checked on numbers. CheckFormat picks a checker and a message template by format name and
 * draft. It returns Unknown for names the draft does not define and NotApplicable when the value
 * has the wrong type. Otherwise it runs the checker or, for "regex", compiles the pattern. The
 * checkers are hand-written parsers that advance a position index through the text using the
 * Number and Expect helpers, while IPv6 text goes to the platform's inet_pton.
 */
#include "json/schema/LJSONSchemaFormats.h"

#include <arpa/inet.h>

#include <string>

#include "platform/Utf.h"
#include "json/schema/LJSONDecimal.h"
#include "json/schema/LJSONRegex.h"
#include "json/schema/LJSONValue.h"

namespace LJSONSchemaFormats {

namespace {

// ASCII only: full-width digits and non-Latin letters fail these tests.
bool Digit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
bool Alpha(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool HexDigit(char16_t c) {
    return Digit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// n digits at s[pos]; advances pos.
bool Number(std::u16string_view s, std::size_t& pos, int n, int& value) {
    // Reads exactly n digits, with no sign or spaces. With n of 4, "202" at the end of the text
    // fails on length and "20a4" fails on the letter. pos moves only on success, although value
    // may be partly set after a failure.
    if (pos + static_cast<std::size_t>(n) > s.size())
        return false;
    value = 0;
    for (int i = 0; i < n; ++i) {
        char16_t c = s[pos + static_cast<std::size_t>(i)];
        if (!Digit(c))
            return false;
        value = value * 10 + (c - u'0');
    }
    pos += static_cast<std::size_t>(n);
    return true;
}

bool Expect(std::u16string_view s, std::size_t& pos, char16_t c) {
    if (pos < s.size() && s[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

bool DatePart(std::u16string_view s, std::size_t& pos) {
    int y, m, d;
    if (!Number(s, pos, 4, y) || !Expect(s, pos, u'-') || !Number(s, pos, 2, m) || !Expect(s, pos, u'-') ||
        !Number(s, pos, 2, d))
        return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Month 00 or 13 and day 00 are refused before days[] is indexed, which keeps m - 1 within
    // 0..11.
    if (m < 1 || m > 12 || d < 1)
        return false;
    // Gregorian rule: 2000 is a leap year (divisible by 400) and 1900 is not (divisible by 100
    // only), so 2000-02-29 passes and 1900-02-29 fails. Year 0000 counts as a leap year.
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    int max = days[m - 1] + (m == 2 && leap ? 1 : 0);
    return d <= max;
}

// hh:mm:ss; a second of 60 (a leap second, checked against the offset by the caller) only when
// leap is not null, which then says whether it came.
bool TimePart(std::u16string_view s, std::size_t& pos, int* minuteOfDay = nullptr, bool* leap = nullptr) {
    int h, mi, sec;
    if (!Number(s, pos, 2, h) || !Expect(s, pos, u':') || !Number(s, pos, 2, mi) || !Expect(s, pos, u':') ||
        !Number(s, pos, 2, sec))
        return false;
    // Set before the range check, but DateTime only uses it when true is returned.
    if (minuteOfDay)
        *minuteOfDay = h * 60 + mi;
    if (leap)
        *leap = sec == 60;
    // Hour 24 and minute 60 are always refused. A second of 60 passes only when a leap pointer was
    // given, so IsTime, which passes none, refuses 23:59:60.
    return h < 24 && mi < 60 && (sec < 60 || (leap && sec == 60));
}

// Lowercases ASCII only, by adding 32 to A-Z, which is enough for the color names compared below.
std::u16string Lower(std::u16string_view s) {
    std::u16string out(s);
    for (auto& c : out)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
    return out;
}

} // namespace

namespace {

// RFC 3339's date-time; with leapSeconds a second of 60 where the time is 23:59 UTC.
bool DateTime(std::u16string_view s, bool leapSeconds) {
    std::size_t pos = 0;
    if (!DatePart(s, pos))
        return false;
    // The date and time separator must be 'T' or 't'; a space is refused.
    if (pos >= s.size() || (s[pos] != u'T' && s[pos] != u't'))
        return false;
    ++pos;
    int minute = 0;
    bool leap = false;
    // Without leapSeconds no leap pointer is passed, so TimePart refuses a second of 60 outright.
    if (!TimePart(s, pos, &minute, leapSeconds ? &leap : nullptr))
        return false;
    auto leapAt = [&](int offsetMinutes) {
        // A leap second is allowed only at 23:59 UTC: the local minute of day minus the offset,
        // folded into 0..1439, must be 1439. For 15:59:60-08:00, minute 959 minus -480 gives 1439
        // and passes, while 15:59:60Z gives 959 and fails. The double modulo keeps negative
        // differences in range.
        return !leap || ((minute - offsetMinutes) % 1440 + 1440) % 1440 == 1439;
    };
    // A fraction needs at least one digit after the point, and its digit count has no upper limit.
    if (pos < s.size() && s[pos] == u'.') {
        ++pos;
        std::size_t start = pos;
        while (pos < s.size() && Digit(s[pos]))
            ++pos;
        if (pos == start)
            return false;
    }
    // 'Z' or 'z' must end the text; any character after it fails.
    if (pos < s.size() && (s[pos] == u'Z' || s[pos] == u'z'))
        return pos + 1 == s.size() && leapAt(0);
    if (pos < s.size() && (s[pos] == u'+' || s[pos] == u'-')) {
        const int sign = s[pos] == u'+' ? 1 : -1;
        ++pos;
        int oh, om;
        if (!Number(s, pos, 2, oh) || !Expect(s, pos, u':') || !Number(s, pos, 2, om))
            return false;
        // The offset needs hours and minutes with a colon (+05:30, not +0530), and nothing may
        // follow it. A missing offset falls through to false.
        return oh < 24 && om < 60 && pos == s.size() && leapAt(sign * (oh * 60 + om));
    }
    return false;
}

bool IsDateTimeWithLeapSeconds(std::u16string_view s) {
    return DateTime(s, true);
}

} // namespace

bool IsDateTime(std::u16string_view s) {
    return DateTime(s, false);
}

bool IsDate(std::u16string_view s) {
    std::size_t pos = 0;
    // The whole text must be the date, so trailing characters fail.
    return DatePart(s, pos) && pos == s.size();
}

bool IsTime(std::u16string_view s) {
    std::size_t pos = 0;
    return TimePart(s, pos) && pos == s.size();
}

bool IsEmail(std::u16string_view s) {
    // The last '@' splits the local part from the domain, and each side needs at least one
    // character. Any earlier '@' then fails the local character check below.
    std::size_t at = s.rfind(u'@');
    if (at == std::u16string_view::npos || at == 0 || at + 1 >= s.size())
        return false;
    std::u16string_view local = s.substr(0, at), domain = s.substr(at + 1);
    static const std::u16string_view specials = u"!#$%&'*+/=?^_`{|}~-.";
    // Dot-atom form: no leading, trailing or doubled dot. Only letters, digits, the listed
    // specials or non-ASCII characters are allowed, so quoted local parts are refused.
    if (local.front() == u'.' || local.back() == u'.' || local.find(u"..") != std::u16string_view::npos)
        return false;
    for (char16_t c : local)
        if (!(Alpha(c) || Digit(c) || specials.find(c) != std::u16string_view::npos || c > 0x7f))
            return false;
    // A bracketed domain literal is checked as IPv4 only. Any other domain must pass as a
    // hostname, so a single-label domain such as "a@b" is accepted.
    if (domain.size() > 2 && domain.front() == u'[' && domain.back() == u']')
        return IsIPv4(domain.substr(1, domain.size() - 2));
    return IsHostname(domain);
}

bool IsHostname(std::u16string_view s) {
    // The 255-character limit applies before a trailing root dot is dropped.
    if (s.empty() || s.size() > 255)
        return false;
    // One trailing dot is dropped. With two, an empty label remains and fails.
    if (s.back() == u'.')
        s.remove_suffix(1);
    std::size_t start = 0;
    while (start <= s.size()) {
        std::size_t dot = s.find(u'.', start);
        std::u16string_view label =
            s.substr(start, dot == std::u16string_view::npos ? s.size() - start : dot - start);
        // Each label is 1 to 63 ASCII letters, digits or hyphens and does not start or end with a
        // hyphen, so underscores and non-ASCII names fail. "." fails here too, since it leaves one
        // empty label.
        if (label.empty() || label.size() > 63 || label.front() == u'-' || label.back() == u'-')
            return false;
        for (char16_t c : label)
            if (!(Alpha(c) || Digit(c) || c == u'-'))
                return false;
        if (dot == std::u16string_view::npos)
            break;
        start = dot + 1;
    }
    return true;
}

bool IsIPv4(std::u16string_view s) {
    int parts = 0;
    std::size_t pos = 0;
    while (true) {
        std::size_t start = pos;
        int value = 0;
        // Reads at most three digits per part: "1234" stops after 123 and then fails on the '4'
        // where a dot is expected. Leading zeros such as 010 are accepted.
        while (pos < s.size() && Digit(s[pos]) && pos - start < 3)
            value = value * 10 + (s[pos++] - u'0');
        if (pos == start || value > 255)
            return false;
        ++parts;
        if (pos == s.size())
            break;
        if (s[pos] != u'.' || parts == 4)
            return false;
        ++pos;
    }
    return parts == 4;
}

bool IsIPv6(std::u16string_view s) {
    // Longer text and non-ASCII characters are refused before the UTF-16 text is narrowed into a
    // byte string for inet_pton.
    if (s.empty() || s.size() > 45)
        return false;
    std::string ascii;
    for (char16_t c : s) {
        if (c > 0x7f)
            return false;
        ascii += static_cast<char>(c);
    }
    unsigned char buf[16];
    // inet_pton returns 1 only for a well-formed address; buf receives the parsed bytes and is
    // then unused.
    return inet_pton(AF_INET6, ascii.c_str(), buf) == 1;
}

// RFC 3986 absolute URI (scheme ":" hier-part, optional query and fragment): the character set of
// each part and the escapes are checked, not the scheme's own rules.
bool IsAbsoluteUri(std::u16string_view s) {
    if (s.empty() || !Alpha(s[0]))
        return false;
    std::size_t pos = 1;
    // Scheme: a letter, then letters, digits, '+', '-' or '.', up to the first ':'. Text with no
    // such colon is not absolute, so "//host/path" and "path" fail.
    while (pos < s.size() &&
           (Alpha(s[pos]) || Digit(s[pos]) || s[pos] == u'+' || s[pos] == u'-' || s[pos] == u'.'))
        ++pos;
    if (pos >= s.size() || s[pos] != u':')
        return false;
    ++pos;
    static const std::u16string_view allowed = u"-._~!$&'()*+,;=:@/?#[]";
    int hashes = 0;
    for (; pos < s.size(); ++pos) {
        char16_t c = s[pos];
        if (c == u'%') {
            // A '%' needs two hex digits after it, so "%4" at the end or "%zz" fails. pos += 2
            // plus the loop's increment skips the whole escape.
            if (pos + 2 >= s.size() || !HexDigit(s[pos + 1]) || !HexDigit(s[pos + 2]))
                return false;
            pos += 2;
            continue;
        }
        // Only one '#' is allowed, since '#' cannot appear inside the fragment. Spaces and
        // non-ASCII characters fail the set check below.
        if (c == u'#' && ++hashes > 1)
            return false;
        if (!(Alpha(c) || Digit(c) || allowed.find(c) != std::u16string_view::npos))
            return false;
    }
    return true;
}

bool IsCssColor(std::u16string_view s) {
    static const char16_t* names[] = {u"aqua", u"black",  u"blue", u"fuchsia", u"gray",   u"green",
                                      u"lime", u"maroon", u"navy", u"olive",   u"orange", u"purple",
                                      u"red",  u"silver", u"teal", u"white",   u"yellow"};
    // Names match case-insensitively, so "Red" passes; only these 17 names are known.
    std::u16string lower = Lower(s);
    for (const char16_t* n : names)
        if (lower == n)
            return true;
    // Hex form: '#' followed by 3 or 6 hex digits in either case; "#abcd" is refused by its
    // length.
    if ((s.size() == 4 || s.size() == 7) && s[0] == u'#') {
        for (std::size_t i = 1; i < s.size(); ++i)
            if (!HexDigit(s[i]))
                return false;
        return true;
    }
    return false;
}

bool IsPhone(std::u16string_view s) {
    int digits = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        if (Digit(c))
            ++digits;
        else if (c == u'+' && i == 0)
            continue;
        else if (!(c == u' ' || c == u'-' || c == u'.' || c == u'(' || c == u')'))
            return false;
    }
    // Counts digits only, not separators, and needs 3 to 17: "+1 (555) 010-9999" has 11 and
    // passes.
    return digits >= 3 && digits <= 17;
}

Check CheckFormat(int draft, std::u16string_view format, const LJSONValue& value, std::u16string& msg,
                  bool unicodeRegex) {
    // Each branch sets a checker and a message template for the shared tail below. Names follow
    // the draft: draft 3 uses host-name and ip-address where drafts 4 and later use hostname and
    // ipv4, and date, time, color, phone and utc-millisec exist only for draft 3.
    bool (*stringCheck)(std::u16string_view) = nullptr;
    const char16_t* text = nullptr;
    bool isRegex = false;
    if (format == u"date-time") {
        // Drafts 6 on read RFC 3339, which has the leap second.
        stringCheck = draft >= 6 ? IsDateTimeWithLeapSeconds : IsDateTime;
        text = u"string \"%s\" is invalid against requested date format(s) [yyyy-MM-dd'T'HH:mm:ssZ, "
               u"yyyy-MM-dd'T'HH:mm:ss.[0-9]{1,12}Z]";
    } else if (format == u"email") {
        stringCheck = IsEmail;
        text = u"string \"%s\" is not a valid email address";
    } else if ((draft >= 4 && format == u"hostname") || (draft == 3 && format == u"host-name")) {
        stringCheck = IsHostname;
        text = u"string \"%s\" is not a valid hostname";
    } else if ((draft >= 4 && format == u"ipv4") || (draft == 3 && format == u"ip-address")) {
        stringCheck = IsIPv4;
        text = u"string \"%s\" is not a valid IPv4 address";
    } else if (format == u"ipv6") {
        stringCheck = IsIPv6;
        text = u"string \"%s\" is not a valid IPv6 address";
    } else if (format == u"uri") {
        stringCheck = IsAbsoluteUri;
        text = u"string \"%s\" is not a valid URI";
    } else if (format == u"regex") {
        isRegex = true;
        text = u"string \"%s\" is not a valid ECMA 262 regular expression";
    } else if (draft == 3 && format == u"date") {
        stringCheck = IsDate;
        text = u"string \"%s\" is invalid against requested date format(s) yyyy-MM-dd";
    } else if (draft == 3 && format == u"time") {
        stringCheck = IsTime;
        text = u"string \"%s\" is invalid against requested date format(s) HH:mm:ss";
    } else if (draft == 3 && format == u"color") {
        stringCheck = IsCssColor;
        text = u"string \"%s\" is not a valid CSS 2.1 color";
    } else if (draft == 3 && format == u"phone") {
        stringCheck = IsPhone;
        text = u"string \"%s\" is not recognized as a phone number";
    } else if (draft == 3 && format == u"utc-millisec") {
        // utc-millisec applies to numbers only and is settled here. Any number whose exact text
        // LJSONDecimal does not read as negative is valid, fractions included.
        if (!value.IsNumeric())
            return Check::NotApplicable;
        if (LJSONDecimal::FromText(value.NumberText()).IsNegative()) {
            msg = u"value is negative: %s";
            return Check::Invalid;
        }
        return Check::Valid;
    } else {
        // Unknown covers names the draft does not define, such as "date" under draft 4, so the
        // caller can tell them apart from a passing check.
        return Check::Unknown;
    }
    // Every remaining format applies to strings only, so other types are NotApplicable rather than
    // Invalid.
    if (!value.IsString())
        return Check::NotApplicable;
    bool ok;
    if (isRegex) {
        LJSONRegex re;
        std::u16string error;
        bool unsupported = false;
        // A valid pattern past what the engine takes is still a regex.
        ok = re.Compile(value.StringValue(), error, unicodeRegex, &unsupported) || unsupported;
    } else {
        ok = stringCheck(value.StringValue());
    }
    if (ok)
        return Check::Valid;
    // msg receives the template, not the final text; the "%s" stands for the value.
    msg = text;
    return Check::Invalid;
}

} // namespace LJSONSchemaFormats
