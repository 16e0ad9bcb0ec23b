// The schema engine's building blocks and its report texts and pointers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <pthread.h>

#include "platform/FileUrl.h"
#include "platform/Utf.h"
#include "tests/json/schema/HostileSchemas.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "json/convert/JSONToTree.h"
#include "json/parser/JSONParser.h"
#include "json/schema/LJSONDecimal.h"
#include "json/schema/LJSONRegex.h"
#include "json/schema/LJSONSchemaFileLoader.h"
#include "json/schema/LJSONSchemaFormats.h"
#include "json/schema/LJSONSchemaReportReader.h"
#include "json/schema/LJSONSchemaURI.h"
#include "json/schema/LJSONSchemaValidator.h"
#include "json/schema/LJSONValueBuilder.h"
#include "json/tree/JSONNodeTree.h"

using qv::U16;
using qv::U8;

namespace {

// Parses text as one JSON value document. On failure it records a test failure with the parser's
// message and returns null, so callers check the pointer before using it.
std::unique_ptr<LJSONDocument> Parse(const std::string& text) {
    std::u16string error;
    auto doc = ParseJSONValueDocument(U16(text), error);
    EXPECT_TRUE(doc) << text << ": " << U8(error);
    return doc;
}

// Holds the report as the validator filled it, and the same report read back into flat records by
// ReadSchemaReport, which the golden tests compare.
struct Outcome {
    LJSONSchemaReport report;
    std::vector<LJSONSchemaRecord> records;
};

// Validates instance against schema with uri as the base (empty means no location) and an optional
// loader for referenced documents. If either text fails to parse, a default Outcome comes back and
// the caller's own expectations then fail. A fresh validator is built for each call, so nothing
// carries over between cases.
Outcome Validate(const std::string& schema, const std::string& instance, const std::u16string& uri = u"",
                 LJSONSchemaValidator::Loader loader = nullptr) {
    auto s = Parse(schema);
    auto i = Parse(instance);
    Outcome run;
    if (!s || !i)
        return run;
    LJSONSchemaValidator v;
    // The loader is set only when one is given, so a null loader leaves the validator as
    // constructed.
    if (loader)
        v.SetLoader(std::move(loader));
    v.Validate(s->Root(), uri, i->Root(), run.report);
    ReadSchemaReport(run.report, run.records);
    return run;
}

// Writes each record as "type [instance pointer] [schema pointer] description" on its own line,
// e.g. "2 [/a] [/properties/a/type] instance type ...". In the expectations below, records about
// unknown or unsupported keywords have type 1 and failures have type 2.
std::string Dump(const std::vector<LJSONSchemaRecord>& records) {
    std::string out;
    for (const auto& r : records)
        out += std::to_string(r.type) + " [" + U8(r.instancePointer) + "] [" + U8(r.schemaPointer) + "] " +
               U8(r.description) + "\n";
    return out;
}

} // namespace

// Compare gives -1, 0 or 1 by value, however the numbers are written: "1e2" equals "100", "-0"
// equals "0", and exponents beyond the range of a double, such as 1e400, still order correctly.
TEST(JSONDecimal, ComparesAndDividesExactly) {
    struct Case {
        const char *a, *b;
        int cmp;
    } cases[] = {
        {"1", "1.0", 0},
        {"1e2", "100", 0},
        {"-0", "0", 0},
        {"0.1", "0.10000000000000001", -1},
        {"1e400", "1e399", 1},
        {"-1e400", "-1e399", -1},
        {"18446744073709551616", "18446744073709551615", 1},
        {"2.5", "-3", 1},
        {"1E-3", "0.001", 0},
    };
    // 0.1 and 0.10000000000000001 are the same double, and 2^64 and 2^64-1 both round to the same
    // double. Both pairs are ordered here all the same, so the comparison does not go through
    // double.
    for (const auto& c : cases)
        EXPECT_EQ(LJSONDecimal::Compare(LJSONDecimal::FromText(c.a), LJSONDecimal::FromText(c.b)), c.cmp)
            << c.a << " " << c.b;
    // IsMultipleOf must be exact. 0.3 / 0.1 is 3, although doubles miss it. 1 / 1e-400 is 1e400, a
    // whole number, while 1e-400 / 1 is a fraction. 0.00751 / 0.0001 is 75.1, so it is not a
    // multiple.
    struct Div {
        const char *v, *d;
        bool multiple;
    } divs[] = {
        {"12.34", "0.01", true}, {"0.3", "0.1", true}, {"10", "3", false},
        {"4.5", "1.5", true},    {"35", "1.5", false}, {"0.00751", "0.0001", false},
        {"1e300", "7", false},   {"7e300", "7", true}, {"1e-300", "1e-301", true},
        {"0", "0.7", true},      {"-12", "4", true},   {"1", "1e-400", true},
        {"1e-400", "1", false},
    };
    for (const auto& d : divs)
        EXPECT_EQ(LJSONDecimal::IsMultipleOf(LJSONDecimal::FromText(d.v), LJSONDecimal::FromText(d.d)),
                  d.multiple)
            << d.v << " / " << d.d;
}

// Without the unicode flag patterns read as ECMAScript reads them without "u". \s takes non-ASCII
// white space, while \d and \w stay ASCII. A character beyond the BMP counts as two code units.
TEST(JSONRegex, FollowsECMAScriptSemantics) {
    struct Case {
        const char16_t *pattern, *subject;
        bool match;
    } cases[] = {
        {u"^\\s$", u"\u00a0", true}, // ECMAScript white space beyond ASCII
        {u"^\\S$", u"\ufeff", false},
        {u"^.$", u"\r", false}, // '.' stops at line terminators
        {u"^.$", u"\u2028", false},
        {u"^a$", u"a\n", false},      // '$' only at the very end
        {u"^\\d$", u"\u0660", false}, // \d is ASCII
        {u"[^]", u"x", true},
        {u"\\u0041", u"A", true},
        {u"^\\Z$", u"Z", true}, // an identity escape in ECMAScript
        {u"^\\v$", u"\v", true},
        {u"p", u"apple", true}, // patterns are not anchored
        {u"^😀$", u"😀", true},
        {u"^.$", u"😀", false},
        {u"^..$", u"😀", true}, // code units, as without the "u" flag
        {u"^[\\s]$", u"\v", true},
        {u"^\\w$", u"é", false},
        {u"\\bfoo\\b", u"a foo b", true},
        {u"^[\\]]$", u"]", true},
        {u"^[[]$", u"[", true},
        {u"^\\x41\\/$", u"A/", true},
        {u"^a{,2}$", u"a{,2}", true},
        {u"^]$", u"]", true},
        {u"^(a)\\1$", u"aa", true},
        {u"^(?!b)\\w$", u"b", false},
        {u"^[^\\S]$", u" ", true},
        {u"^a{2}$", u"aa", true},
    };
    for (const auto& c : cases) {
        LJSONRegex re;
        std::u16string error;
        ASSERT_TRUE(re.Compile(c.pattern, error)) << U8(c.pattern) << ": " << U8(error);
        EXPECT_EQ(re.Search(c.subject) == LJSONRegex::MatchResult::Match, c.match) << U8(c.pattern);
    }
    // Each must be refused: a quantifier after a quantifier, an inline flag group, an unclosed
    // group and an unclosed class. None of these is valid ECMAScript.
    for (const char16_t* bad : {u"a++", u"(?i)a", u"(abc", u"[a"}) {
        LJSONRegex re;
        std::u16string error;
        EXPECT_FALSE(re.Compile(bad, error)) << U8(bad);
    }
}

// With the "u" flag: property escapes, code points as characters, "\u{...}". Patterns with a
// back-reference or look-around take PCRE2, the others RE2; both must read the escapes alike.
TEST(JSONRegex, UnicodeModeReadsPropertyEscapes) {
    // A high surrogate with no low one after it. "^a" still matches it, but \p{L} does not count
    // the surrogate as a letter.
    const std::u16string loneSurrogate = std::u16string(u"a") + char16_t(0xD800);
    const struct {
        const char16_t* pattern;
        std::u16string subject;
        bool match;
    } cases[] = {
        {u"^\\p{Letter}+$", u"Hello", true},
        {u"^\\p{Letter}+$", u"π", true},
        {u"^\\p{Letter}+$", u"123", false},
        {u"^\\p{L}$", u"é", true},
        {u"^\\P{L}$", u"1", true},
        {u"^\\P{L}$", u"a", false},
        {u"^\\p{Lu}\\p{Ll}+$", u"Été", true},
        {u"^\\p{Lu}\\p{Ll}+$", u"été", false},
        {u"^[\\p{Nd}_]+$", u"৪২_", true}, // in a class
        {u"^[^\\P{L}]$", u"ж", true},
        {u"^[^\\P{L}]$", u"1", false},
        {u"^\\p{digit}+$", u"৪২", true}, // an alias ECMAScript takes
        {u"^\\p{gc=Decimal_Number}$", u"٣", true},
        {u"^\\p{General_Category=Punctuation}$", u"¿", true},
        {u"^\\p{Script=Greek}+$", u"αβγ", true},
        {u"^\\p{Script=Greek}+$", u"abc", false},
        {u"^\\p{sc=Cyrl}$", u"ж", true},
        {u"^\\p{Any}$", u"😀", true},
        {u"^.$", u"😀", true}, // code points, not code units
        {u"^[😀]$", u"😀", true},
        {u"^\\u{1F600}$", u"😀", true},
        {u"^\\uD83D\\uDE00$", u"😀", true},
        {u"^[\\u{1F600}-\\u{1F64F}]$", u"🙂", true},
        {u"^[\\u{1F600}-\\u{1F64F}]$", u"😀😀", false},
        {u"^\\u{2A}$", u"*", true}, // an escaped metacharacter stays a literal
        {u"^\\u{2A}$", u"", false},
        {u"^\\w$", u"é", false}, // \w, \d and \b stay ASCII
        {u"^\\d$", u"٣", false},
        {u"^a", loneSurrogate, true},
        {u"^\\p{L}+$", loneSurrogate, false},
        {u"^(\\p{L})\\1$", u"ππ", true}, // PCRE2
        {u"^(\\p{L})\\1$", u"πσ", false},
        {u"^(?=\\p{Lu})\\p{L}+\\u{1F600}$", u"Émile😀", true},
        {u"^(?=\\p{Lu})\\p{L}+$", u"émile", false},
        {u"^(?=\\p{sc=Latn}).$", u"😀", false},
    };
    for (const auto& c : cases) {
        LJSONRegex re;
        std::u16string error;
        ASSERT_TRUE(re.Compile(c.pattern, error, true)) << U8(c.pattern) << ": " << U8(error);
        EXPECT_EQ(re.Search(c.subject) == LJSONRegex::MatchResult::Match, c.match)
            << U8(c.pattern) << " on " << U8(c.subject);
        // The expectation ties the engine to the pattern text alone: RE2 exactly when there is no
        // "\1" and no "(?". Every back-reference or look-ahead case here must therefore have gone
        // to PCRE2.
        const std::u16string_view p = c.pattern;
        EXPECT_EQ(re.UsesRE2(), p.find(u"\\1") == p.npos && p.find(u"(?") == p.npos) << U8(c.pattern);
    }
    // Without the flag the escapes are the letters themselves, as before.
    LJSONRegex legacy;
    std::u16string error;
    ASSERT_TRUE(legacy.Compile(u"^\\p{Letter}$", error));
    // The escape is a plain "p" and the braces are literal, so only the text "p{Letter}" matches
    // and a letter does not.
    EXPECT_EQ(legacy.Search(u"p{Letter}"), LJSONRegex::MatchResult::Match);
    EXPECT_EQ(legacy.Search(u"a"), LJSONRegex::MatchResult::NoMatch);

    // Properties the search engines lack, and unknown ones, are refused with the escape named.
    const struct {
        const char16_t* pattern;
        const char* message;
    } refused[] = {
        {u"^\\p{Alphabetic}$", "Unicode property \\p{Alphabetic} is unknown or not supported"},
        {u"[\\P{Emoji}]", "Unicode property \\P{Emoji} is unknown or not supported"},
        {u"\\p{letter}", "Unicode property \\p{letter} is unknown or not supported"},
        {u"\\p{Latin}", "Unicode property \\p{Latin} is unknown or not supported"}, // needs Script=
        {u"\\p{Script=Klingon}", "Unicode property \\p{Script=Klingon} is unknown or not supported"},
        {u"\\p{scx=Latn}", "Unicode property \\p{scx=Latn} is not supported (Script_Extensions)"},
        {u"\\p{LC}", "Unicode property \\p{LC} is not supported"},
        {u"\\p{Cn}", "Unicode property \\p{Cn} is not supported"},
        {u"(a)\\1\\p{Unassigned}", "Unicode property \\p{Unassigned} is not supported"},
        {u"\\p", "\\p and \\P need a property name in braces"},
        {u"\\p{}", "\\p and \\P need a property name in braces"},
        {u"\\p{L", "\\p and \\P need a property name in braces"},
        {u"\\p{L-u}", "invalid Unicode property name"},
        {u"\\u{110000}", "invalid \\u{...} escape"},
        {u"\\u{}", "invalid \\u{...} escape"},
        {u"\\u12", "\\u needs four hex digits"},
        {u"\\uD800", "a lone surrogate escape is not supported"},
        {u"\\101", "\\101 names no group of the pattern"},
        {u"(a)\\10", "\\10 names no group of the pattern"},
        {u"[\\1]", "\\1 names no group of the pattern"},
        {u"\\01", "\\0 followed by a digit is not an escape"},
        {u"\\u{DC00}", "a lone surrogate escape is not supported"},
    };
    // After a refused Compile, Search returns Error rather than NoMatch, so a caller can tell a
    // pattern that never compiled from a miss.
    for (const auto& c : refused) {
        LJSONRegex re;
        std::u16string message;
        EXPECT_FALSE(re.Compile(c.pattern, message, true)) << U8(c.pattern);
        EXPECT_EQ(U8(message), c.message) << U8(c.pattern);
        EXPECT_EQ(re.Search(u"a"), LJSONRegex::MatchResult::Error);
    }
    // "format": "regex" reads the value in the mode asked for.
    auto value = Parse(R"("\\p{Emoji}")");
    std::u16string text;
    using LJSONSchemaFormats::Check;
    // The last argument asks for unicode mode. With it, the unsupported \p{Emoji} makes the value
    // an invalid regex; without it, the same text is a valid pattern of literal characters.
    EXPECT_EQ(LJSONSchemaFormats::CheckFormat(4, u"regex", value->Root(), text, true), Check::Invalid);
    EXPECT_EQ(LJSONSchemaFormats::CheckFormat(4, u"regex", value->Root(), text), Check::Valid);
}

namespace {

std::string JsString(std::u16string_view text) {
    std::string out = "\"";
    for (char16_t c : text) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
        out += buffer;
    }
    return out + "\"";
}

} // namespace

// Braces and quantifiers: a "{" that starts no "{n}", "{n,}" or "{n,m}" is a literal, so is a
// lone "}", and either takes a quantifier; a quantifier after another (ECMAScript has no
// possessive form), after an assertion or after nothing is an error. Both engines, both modes,
// and node's own RegExp as the peer.
TEST(JSONRegex, BracesAndQuantifiersReadAsECMAScriptDoes) {
    // These are bit flags: kBoth is kLegacy | kUnicode, and a case runs in each mode whose bit it
    // carries.
    constexpr int kLegacy = 1, kUnicode = 2, kBoth = 3;
    const struct {
        const char16_t* pattern;
        int modes;
        const char16_t* match; // nullptr: not a valid pattern
        // A subject the pattern must not match. When match is null this is null too and is not
        // searched.
        const char16_t* miss;
    } cases[] = {
        {u"^a{b}+$", kBoth, u"a{b}}}", u"a{bb}"},
        {u"^x}+$", kBoth, u"x}}", u"x"},
        {u"^x{}+$", kBoth, u"x{}}", u"x"},
        {u"^a{b}{2}$", kBoth, u"a{b}}", u"a{b}"},
        {u"^x{1}}+$", kBoth, u"x}}", u"x{1}}"},
        {u"^a\\{2}$", kBoth, u"a{2}", u"aa"},
        {u"^a{,5}$", kBoth, u"a{,5}", u"aaaaa"},
        {u"^a{ 2}$", kBoth, u"a{ 2}", u"aa"},
        {u"^a{2,$", kBoth, u"a{2,", u"aa"},
        {u"^{}$", kBoth, u"{}", u""},
        {u"^[{}]{2}$", kBoth, u"{}", u"{"},
        {u"^\\p{digit}+$", kLegacy, u"p{digit}}", u"5"},
        {u"^\\p{digit}+$", kUnicode, u"\u0967\u0968", u"p{digit}}"},
        {u"^\\u{4}$", kLegacy, u"uuuu", u"\u0004"},
        {u"^\\u{4}$", kUnicode, u"\u0004", u"uuuu"},
        {u"^\\u{1F600}+$", kLegacy, u"u{1F600}}", u"\U0001F600"},
        {u"^\\u{1F600}+$", kUnicode, u"\U0001F600\U0001F600", u"u{1F600}}"},
        {u"^\\x{2}$", kBoth, u"xx", u"\u0002"},
        {u"^\\c{2}$", kBoth, u"\\cc", u"\\c{2}"},
        {u"^\\cj[\\c1]$", kBoth, u"\n\u0011", u"cj1"},
        {u"^a{2}$", kBoth, u"aa", u"a{2}"},
        {u"^a{01}$", kBoth, u"a", u"aa"},
        {u"^a{2,}$", kBoth, u"aaa", u"a"},
        {u"^a{1,2}$", kBoth, u"aa", u"aaa"},
        {u"^a{2,2}?$", kBoth, u"aa", u"a"},
        {u"^a+?$", kBoth, u"aaa", u""},
        {u"^(?:ab){2}$", kBoth, u"abab", u"ab"},
        {u"^(?=a){2}a$", kBoth, u"a", u"b"},
        {u"^a[]?b[]{0,3}$", kBoth, u"ab", u"a"}, // a quantified empty class is still optional
        // Back-references, forward ones too, and numbers that name no group (octal escapes).
        {u"^(a)\\1{2}$", kBoth, u"aaa", u"aa"},
        {u"^(?:(a)|b\\1+)$", kBoth, u"b", u"ba"}, // an unset group matches the empty text
        {u"^(a)\\1\\8$", kLegacy, u"aa8", u"a"},
        {u"^\\1(a)$", kBoth, u"a", u"aa"},
        {u"^\\101\\47\\400\\9$", kLegacy, u"A' 09", u"A'\u01009"},
        {u"^[\\1\\8]+$", kLegacy, u"\u00018", u"1"},
        {u"a\\2(b)", kUnicode, nullptr, nullptr},
        {u"\\101", kUnicode, nullptr, nullptr},
        {u"(a)\\10", kUnicode, nullptr, nullptr},
        {u"\\01", kUnicode, nullptr, nullptr},
        {u"\\8", kUnicode, nullptr, nullptr},
        {u"[\\1]", kUnicode, nullptr, nullptr},
        {u"(a)[\\1]", kUnicode, nullptr, nullptr},
        {u"a{2,1}", kBoth, nullptr, nullptr},
        {u"a{2}+", kBoth, nullptr, nullptr},
        {u"a{2}{3}", kBoth, nullptr, nullptr},
        {u"a{2}??", kBoth, nullptr, nullptr},
        {u"a{2}*", kBoth, nullptr, nullptr},
        {u"a++", kBoth, nullptr, nullptr},
        {u"a*+", kBoth, nullptr, nullptr},
        {u"a+?+", kBoth, nullptr, nullptr},
        {u"{2}", kBoth, nullptr, nullptr},
        {u"a|{2}", kBoth, nullptr, nullptr},
        {u"({2})", kBoth, nullptr, nullptr},
        {u"^*", kBoth, nullptr, nullptr},
        {u"a$+", kBoth, nullptr, nullptr},
        {u"\\b+", kBoth, nullptr, nullptr},
        {u"a\\B{2}", kBoth, nullptr, nullptr},
        // Named groups and "\k<name>", look-behind, and the forms node reads without the "u" flag
        // (a "-" beside a class escape, "\k" without named groups, any letter escaped).
        {u"^(?<y>\\d{4})-\\k<y>$", kBoth, u"2020-2020", u"2020-2021"},
        {u"^(?<a>x)(?<b>y)\\k<b>\\k<a>$", kBoth, u"xyyx", u"xyxy"},
        {u"^\\k<a>(?<a>b)$", kBoth, u"b", u"bb"},
        {u"^\\k$", kLegacy, u"k", u"\\k"},
        {u"(?<=\\$)\\d+$", kBoth, u"$12", u"12"},
        {u"(?<!a)b", kBoth, u"cb", u"ab"},
        {u"^[\\w-.]+@[\\w-]+\\.\\w+$", kLegacy, u"a-b.c@d-e.fg", u"a b@c.d"},
        {u"^[a-\\d]+$", kLegacy, u"a-1", u"b"},
        {u"^[\\s-z]+$", kLegacy, u" -z", u"y"},
        {u"^\\i\\j$", kLegacy, u"ij", u"i j"},
        {u"(?<n>a)(?<n>b)", kBoth, nullptr, nullptr},
        {u"(?<1a>x)", kBoth, nullptr, nullptr},
        {u"\\k<x>(?<y>a)", kBoth, nullptr, nullptr},
    };
    // The same table is written out as a JavaScript array, one entry per case and mode, in exactly
    // the order in which node's output lines are read back below.
    std::string script = "const cases = [";
    // Counts the compiled patterns without the added look-ahead that ended up on RE2.
    int onRE2 = 0;
    for (const auto& c : cases) {
        for (int mode : {kLegacy, kUnicode}) {
            if (!(c.modes & mode))
                continue;
            const bool unicode = mode == kUnicode;
            script += "[" + JsString(c.pattern) + (unicode ? ",'u'," : ",'',") +
                      JsString(c.match ? c.match : u"") + "," + JsString(c.miss ? c.miss : u"") + "],";
            // An empty look-ahead at the end keeps the pattern's meaning and puts it on PCRE2.
            for (const std::u16string& pattern :
                 {std::u16string(c.pattern), c.pattern + std::u16string(u"(?=)")}) {
                const std::string where = U8(pattern) + (unicode ? " (u)" : "");
                LJSONRegex re;
                std::u16string error;
                const bool compiled = re.Compile(pattern, error, unicode);
                // A null match marks a pattern that must be refused in both forms, the plain one
                // and the one with the look-ahead, and with a non-empty message each time.
                if (!c.match) {
                    EXPECT_FALSE(compiled) << where;
                    EXPECT_FALSE(error.empty()) << where;
                    continue;
                }
                ASSERT_TRUE(compiled) << where << ": " << U8(error);
                EXPECT_EQ(re.Search(c.match), LJSONRegex::MatchResult::Match) << where;
                EXPECT_EQ(re.Search(c.miss), LJSONRegex::MatchResult::NoMatch) << where;
                // With "(?=" in the pattern it must be on PCRE2. Otherwise an RE2 run is only
                // counted, since not every plain pattern is required to use RE2.
                if (pattern.find(u"(?=") != pattern.npos)
                    EXPECT_FALSE(re.UsesRE2()) << where;
                else
                    onRE2 += re.UsesRE2();
            }
        }
    }
    // node reads every case as the table says; with the "u" flag it refuses forms ECMAScript
    // takes without it (literal braces, "\c" forms, a quantified look-ahead), which are read here
    // as without the flag, and a number that names no group, which is refused here too.
    script += R"(];
for (const [p, flags, yes, no] of cases) {
    const verdict = (f) => { try { const re = new RegExp(p, f);
        return (re.test(yes) ? 'match' : 'miss') + '/' + (re.test(no) ? 'match' : 'miss'); }
        catch (e) { return 'invalid'; } };
    const own = verdict(flags);
    const lenient = own === 'invalid' && flags && verdict('') !== 'invalid';
    console.log(lenient ? 'u-refused ' + verdict('') : own);
})";
    // node prints one line per entry: "match/miss" when the two subjects behave as the table says,
    // and "invalid" when RegExp throws. The line starts with "u-refused " when only the "u" flag
    // makes it throw.
    const qv::test::ProgramRun run = qv::test::RunProgram({"node", "-e", script});
    ASSERT_EQ(run.exitCode, 0) << "node (from scripts/setup.sh) is needed: " << run.err;
    // at walks node's output line by line. This loop must visit cases and modes in the same order
    // as the loop that built the script, or lines would be compared with the wrong cases.
    std::size_t at = 0, uRefused = 0;
    for (const auto& c : cases) {
        for (int mode : {kLegacy, kUnicode}) {
            if (!(c.modes & mode))
                continue;
            const std::size_t end = run.out.find('\n', at);
            ASSERT_NE(end, std::string::npos) << run.out;
            std::string node = run.out.substr(at, end - at);
            at = end + 1;
            // A "u-refused " line means node threw only with the flag. For a case refused here too
            // that agrees; otherwise the lenient verdict after the ten-character prefix is
            // compared instead.
            if (node.rfind("u-refused ", 0) == 0) {
                if (!c.match)
                    continue; // refused here too
                ++uRefused;
                node = node.substr(10);
            }
            EXPECT_EQ(node, c.match ? "match/miss" : "invalid")
                << U8(c.pattern) << (mode == kUnicode ? " (u)" : "");
        }
    }
    EXPECT_GT(uRefused, 0u); // the leniency above is real: the comparison ran in both modes
    EXPECT_GT(onRE2, 25);    // most valid cases were also searched on RE2
}

// Valid ECMAScript that PCRE2 cannot take (a count above 65535, a look-behind of no fixed
// length) leaves the instance not checked, naming the pattern, in every draft: the schema is
// not invalid (node takes both).
TEST(JSONSchemaDrafts, APatternTheEngineCannotTakeLeavesTheInstanceNotChecked) {
    for (const char* pattern : {"a{65536}", "(?<=a+)b"}) {
        LJSONRegex re;
        std::u16string error;
        // Compile sets this when it refuses a pattern that is valid ECMAScript but that the engine
        // cannot run. Only the true value is checked here.
        bool unsupported = false;
        EXPECT_FALSE(re.Compile(U16(pattern), error, false, &unsupported)) << pattern;
        EXPECT_TRUE(unsupported) << pattern << ": " << U8(error);
        for (const char* uri :
             {"http://json-schema.org/draft-04/schema#", "http://json-schema.org/draft-07/schema#",
              "https://json-schema.org/draft/2020-12/schema"}) {
            Outcome run = Validate(std::string(R"({"$schema":")") + uri +
                                       R"(","properties":{"p":{"pattern":")" + pattern + R"("}}})",
                                   R"({"p":"ab"})");
            // FindSchemaFault returns the message that left the instance not checked. Its text
            // must start with the pattern and "cannot be matched by this validator", in each of
            // the three drafts.
            const LJSONSchemaMessage* fault = LJSONSchemaValidator::FindSchemaFault(run.report);
            ASSERT_TRUE(fault) << uri << "\n" << Dump(run.records);
            // rfind starting at position 0 can only match at the very start, so comparing its
            // result with 0 tests for a prefix.
            EXPECT_EQ(U8(fault->message)
                          .rfind(std::string("ECMA 262 regex \"") + pattern +
                                     "\" cannot be matched by this validator: ",
                                 0),
                      0u)
                << U8(fault->message);
        }
    }
    // node must accept both patterns, which shows that the refusal above comes from the engine and
    // not from the pattern.
    const qv::test::ProgramRun node = qv::test::RunProgram(
        {"node", "-e", "new RegExp('a{65536}'); new RegExp('(?<=a+)b'); console.log('ok')"});
    EXPECT_EQ(node.out, "ok\n") << node.err;
}

TEST(JSONRegex, PathologicalPatternStopsAtItsLimit) {
    // Look-around keeps the backtracking engine, and its limit.
    LJSONRegex re;
    std::u16string error;
    ASSERT_TRUE(re.Compile(u"^(?=(a+)+$)", error));
    // Sixty a's followed by "!" make the nested quantifier backtrack exponentially. Search must
    // end with LimitExceeded instead of running on.
    EXPECT_EQ(re.Search(std::u16string(60, u'a') + u"!"), LJSONRegex::MatchResult::LimitExceeded);
}

// Without back-references or look-around these patterns go to RE2, which does not backtrack. So
// even "(a+)+" on a failing subject, or a 100,000-character subject, must end in Match or NoMatch
// rather than LimitExceeded.
TEST(JSONRegex, PatternsWithoutBackReferencesOrLookAroundAnswerLongSubjects) {
    std::u16string alternating;
    // 700 repeats give a 1400-character subject; the case below adds a final "c".
    for (int i = 0; i < 700; ++i)
        alternating += u"ab";
    const struct {
        const char16_t* pattern;
        std::u16string subject;
        LJSONRegex::MatchResult result;
    } kCases[] = {
        {u"^(a|b)*c$", alternating + u"c", LJSONRegex::MatchResult::Match},
        {u"^(\\w|-)*$", std::u16string(10000, u'a'), LJSONRegex::MatchResult::Match},
        {u"^(\\w|-)*$", std::u16string(10000, u'a') + u"!", LJSONRegex::MatchResult::NoMatch},
        {u"^(a+)+$", std::u16string(60, u'a') + u"!", LJSONRegex::MatchResult::NoMatch},
        {u"(a|aa)*b", std::u16string(100000, u'a'), LJSONRegex::MatchResult::NoMatch},
    };
    for (const auto& c : kCases) {
        LJSONRegex re;
        std::u16string error;
        ASSERT_TRUE(re.Compile(c.pattern, error)) << U8(c.pattern);
        EXPECT_EQ(re.Search(c.subject), c.result) << U8(c.pattern);
    }
}

TEST(JSONSchemaURI, ResolvesReferences) {
    using LJSONSchemaURI::Resolve;
    // The expectations match RFC 3986 resolution. A relative path replaces the base's last
    // segment, ".." climbs one directory, a fragment alone keeps the base's path, and an empty
    // base leaves the reference unchanged.
    EXPECT_EQ(Resolve(u"file:///s/a/schema.json", u"other.json#/x"), u"file:///s/a/other.json#/x");
    EXPECT_EQ(Resolve(u"file:///s/a/schema.json", u"../b/c.json"), u"file:///s/b/c.json");
    EXPECT_EQ(Resolve(u"http://localhost:1234/", u"folder/"), u"http://localhost:1234/folder/");
    EXPECT_EQ(Resolve(u"http://x/a/b.json", u"#foo"), u"http://x/a/b.json#foo");
    EXPECT_EQ(Resolve(u"", u"#/definitions/a"), u"#/definitions/a");
    // The space and the '#' in the file name are percent-encoded, so the '#' is not read as a
    // fragment. PathFromFileURL decodes them again and drops the real fragment "#/x".
    EXPECT_EQ(qv::FileUrlFromPath(u"/tmp/a b/s#1.json"), u"file:///tmp/a%20b/s%231.json");
    std::u16string path;
    ASSERT_TRUE(LJSONSchemaURI::PathFromFileURL(u"file:///tmp/a%20b/s%231.json#/x", path));
    EXPECT_EQ(path, u"/tmp/a b/s#1.json");
    // A URL that is not a file URL yields no local path.
    EXPECT_FALSE(LJSONSchemaURI::PathFromFileURL(u"http://example.com/s.json", path));
}

TEST(JSONValueBuilder, KeepsDecodedStringsNumbersAndPositions) {
    auto doc = Parse("{\"a\\u00e9\\/\": [1.50, \"x\\ty\"],\n \"n\": -0, \"a\\u00e9/\": true}");
    LJSONValue root = doc->Root();
    ASSERT_EQ(root.Size(), 2u); // a later duplicate replaces the earlier value in place
    EXPECT_EQ(root.MemberName(0), u"a\u00e9/");
    EXPECT_TRUE(root.MemberValue(0).BoolValue());
    LJSONValue n = root.Find(u"n");
    EXPECT_EQ(n.Type(), LJSONType::Integer);
    EXPECT_EQ(n.NumberText(), "-0");
    EXPECT_EQ(n.Line(), 2u);
    EXPECT_EQ(n.Column(), 7u);
    std::u16string error;
    // These break JSON in six ways: a trailing comma, a missing comma, a leading zero, a raw tab
    // inside a string, empty input, and text after the value. Each must fail and leave a non-empty
    // message.
    for (const char* bad : {"{\"a\":1,}", "[1 2]", "01", "\"tab\there\"", "", "[1]x"}) {
        EXPECT_FALSE(ParseJSONValueDocument(U16(bad), error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

// A document that keeps its text reads unescaped strings from it: the same tree either way, for a
// short text (held inside the string object) and a long one, escaped and plain names mixed.
TEST(JSONValueBuilder, KeepingTheTextGivesTheSameTree) {
    std::string longText = "[";
    for (int i = 0; i < 200; ++i)
        longText += "{\"k\\u00e9\":\"v" + std::to_string(i) + "\",\"p\":[\"\",\"a\\nb\"]},";
    longText += "{\"a/\":1,\"b\":2,\"a\\/\":3}]";
    // Three sizes are tried: a top-level string, an object with an empty string, and the
    // 201-object array with escaped and plain names mixed.
    for (const std::string& text : {std::string("\"x\""), std::string("{\"a\":\"\"}"), longText}) {
        std::u16string error, kept = U16(text);
        auto copied = ParseJSONValueDocument(U16(text), error);
        // The text is moved into the keeping parse, so kept must not be used afterwards. The
        // copying parse works on its own converted copy.
        auto keeping = ParseJSONValueDocumentKeepingText(std::move(kept), error);
        ASSERT_TRUE(copied && keeping) << text;
        EXPECT_EQ(SerializeJSONValue(keeping->Root()), SerializeJSONValue(copied->Root())) << text;
    }
    std::u16string error;
    auto doc = ParseJSONValueDocumentKeepingText(U16(longText), error);
    ASSERT_TRUE(doc);
    // Index 200 is the hand-written last object, after the generated ones at 0 to 199.
    LJSONValue last = doc->Root().Item(200);
    ASSERT_EQ(last.Size(), 2u); // "a\/" replaces "a/" in its place
    EXPECT_EQ(last.Find(u"a/").NumberText(), "3");
    EXPECT_EQ(doc->Root().Item(7).Find(u"k\u00e9").StringValue(), u"v7");
    EXPECT_EQ(doc->Root().Item(7).Find(u"p").Item(1).StringValue(), u"a\nb");
    // Two strings without a comma between them must still be refused when the text is kept.
    EXPECT_FALSE(ParseJSONValueDocumentKeepingText(U16("[\"a\" \"b\"]"), error));
    EXPECT_FALSE(error.empty());
}

// The record texts and pointers as the results show them.
TEST(JSONSchemaReport, GoldenRecords) {
    // Each case gives the full Dump expected, in report order. A change to any message text,
    // pointer or order shows up here.
    struct Case {
        const char* name;
        const char* schema;
        const char* instance;
        const char* records;
    } cases[] = {
        {"type error", R"({"properties":{"a":{"type":"string"}}})", R"({"a":1})",
         "2 [/a] [/properties/a/type] instance type (integer) does not match any allowed primitive type "
         "(allowed: "
         "[\"string\"])\n"},
        {"nested oneOf", R"({"oneOf":[{"type":"string"},{"type":"integer","minimum":5}]})", "3",
         "2 [] [/oneOf] instance failed to match exactly one schema (matched 0 out of 2)\n"
         "2 [] [/oneOf/0/type] (/oneOf/0) - instance type (integer) does not match any allowed primitive "
         "type "
         "(allowed: [\"string\"])\n"
         "2 [] [/oneOf/1/minimum] (/oneOf/1) - numeric instance is lower than the required minimum (minimum: "
         "5, found: 3)\n"},
        {"keywords of a newer draft in a draft-4 schema",
         R"({"properties":{"a":{"const":1,"type":"integer"}},"if":{}})", R"({"a":"x"})",
         "1 [] [] the following keywords are unknown and will be ignored: [\"if\"]\n"
         "1 [] [/properties/a] the following keywords are unknown and will be ignored: [\"const\"]\n"
         "2 [/a] [/properties/a/type] instance type (string) does not match any allowed primitive type "
         "(allowed: "
         "[\"integer\"])\n"},
        {"the same keywords in draft 7",
         R"({"$schema":"http://json-schema.org/draft-07/schema#","properties":{"a":{"const":1,"type":"integer"}},"if":{},"x-note":1})",
         R"({"a":"x"})",
         "1 [] [] the following keywords are unknown and will be ignored: [\"x-note\"]\n"
         "2 [/a] [/properties/a/type] instance type (string) does not match any allowed primitive type "
         "(allowed: [\"integer\"])\n"
         "2 [/a] [/properties/a/const] instance value (\"x\") is not the constant 1: x\n"},
        {"enum with its value", R"({"enum":["a","b"]})", "\"c\\\"d\"",
         "2 [] [/enum] instance value (\"c\\\"d\") not found in enum (possible values: [\"a\",\"b\"]): "
         "c\\\"d\n"},
        {"escaped names and references",
         R"({"definitions":{"a%b":{"type":"string"},"c/d":{"type":"integer"}},
             "properties":{"x~y/z":{"$ref":"#/definitions/a%25b"},"w":{"$ref":"#/definitions/c~1d"}}})",
         R"({"x~y/z":1,"w":"s"})",
         "2 [/x~0y~1z] [/definitions/a%b/type] instance type (integer) does not match any allowed primitive "
         "type "
         "(allowed: [\"string\"])\n"
         "2 [/w] [/definitions/c~1d/type] instance type (string) does not match any allowed primitive type "
         "(allowed: [\"integer\"])\n"},
        {"required and additional properties", R"({"required":["b","a"],"additionalProperties":false})",
         R"({"z":1})",
         "2 [] [/additionalProperties] object instance has properties which are not allowed by the schema: "
         "[\"z\"]\n"
         "2 [] [/required] object has missing required properties ([\"a\",\"b\"])\n"},
        {"string length in code points", R"({"minLength":3,"maxLength":2})",
         "\"\\ud83d\\ude00\\ud83d\\ude00\"",
         "2 [] [/minLength] string \"😀😀\" is too short (length: 2, required minimum: 3): 😀😀\n"},
        {"exact multipleOf", R"({"items":{"multipleOf":0.01}})", "[12.34, 0.1, 12.345]",
         "2 [/2] [/items/multipleOf] remainder of division is not zero (12.345 / 0.01): 12.345\n"},
        {"format", R"({"properties":{"m":{"format":"email"},"u":{"format":"color"}}})",
         R"({"m":"nobody","u":"x"})",
         "2 [/m] [/properties/m/format] string \"nobody\" is not a valid email address: nobody\n"
         "1 [/u] [/properties/u/format] format attribute \"color\" not supported\n"},
        {"draft-03 by its $schema",
         R"({"$schema":"http://json-schema.org/draft-03/schema#","properties":{"a":{"required":true}},"disallow":"string","divisibleBy":2})",
         "{}", "2 [] [/properties] object has missing required properties ([\"a\"])\n"},
        {"invalid schema", R"({"type":"strin","minLength":-1})", "1",
         "2 [] [/type] unknown primitive type \"strin\"\n"
         "2 [] [/minLength] value must not be negative\n"
         "2 [] [] invalid JSON Schema, cannot continue\n"},
        {"dangling reference", R"({"$ref":"#/definitions/none"})", "1",
         "2 [] [/$ref] unresolvable JSON Reference\n"},
    };
    // Without "$schema" a schema is read as draft 4. That is why const and if draw type-1
    // "unknown" records in the third case, while draft 7 checks const.
    for (const auto& c : cases) {
        // In the references case, "#/definitions/a%25b" shows as "/definitions/a%b" in the schema
        // pointer, while "c~1d" keeps its escape. The instance pointer escapes "x~y/z" as
        // "/x~0y~1z".
        Outcome run = Validate(c.schema, c.instance);
        // The length case counts code points: two emoji are length 2, not the four UTF-16 code
        // units they take.
        EXPECT_EQ(Dump(run.records), c.records) << c.name;
    }
}

TEST(JSONSchemaReport, SiblingFileReference) {
    qv::test::TempDir dir;
    // Only the definitions file is written. schema.json never exists on disk; its file URL only
    // serves as the base for the relative references.
    qv::test::WriteFileBytes(
        dir / "types" / "defs.json",
        R"({"definitions":{"pos":{"type":"integer","minimum":1},"name":{"$ref":"#/definitions/str"},
                                 "str":{"type":"string"}}})");
    std::string schema = R"({"properties":{"n":{"$ref":"types/defs.json#/definitions/pos"},
                                           "s":{"$ref":"types/defs.json#/definitions/name"},
                                           "m":{"$ref":"missing.json"}}})";
    std::u16string uri = qv::FileUrlFromPath(qv::test::U16Path(dir / "schema.json"));
    auto loader = MakeJSONSchemaFileLoader(ReadJSONSchemaTextFile);
    // For "s", the reference inside defs.json to "#/definitions/str" resolves within that file.
    // Both records' schema pointers are relative to defs.json, not to the main schema.
    Outcome run = Validate(schema, R"({"n":0,"s":5})", uri, loader);
    EXPECT_EQ(
        Dump(run.records),
        "2 [/n] [/definitions/pos/minimum] numeric instance is lower than the required minimum (minimum: 1, "
        "found: 0)\n"
        "2 [/s] [/definitions/str/type] instance type (integer) does not match any allowed primitive type "
        "(allowed: [\"string\"])\n");
    // A referenced file that does not exist gives one type-2 record, placed at the $ref itself.
    run = Validate(schema, R"({"m":1})", uri, loader);
    ASSERT_EQ(run.records.size(), 1u);
    EXPECT_EQ(run.records[0].type, 2);
    EXPECT_EQ(U8(run.records[0].schemaPointer), "/properties/m/$ref");
    EXPECT_NE(U8(run.records[0].description).find("unresolvable JSON Reference"), std::string::npos);
    // Without a location, a relative reference has nothing to resolve against.
    run = Validate(schema, R"({"n":0})", u"", loader);
    // With an empty base URI, "types/defs.json" cannot become a file path, so the check fails.
    EXPECT_FALSE(run.report.IsSuccess());
    // Network references are not fetched.
    run = Validate(R"({"$ref":"http://example.com/s.json"})", "1", u"", loader);
    ASSERT_EQ(run.records.size(), 1u);
    // An http reference is not fetched and yields one record saying only file references are
    // loaded.
    EXPECT_NE(U8(run.records[0].description).find("only file references are loaded"), std::string::npos);
}

// Which "id" sets a resolution scope or names a schema: not one beside "$ref" (every other
// member of a reference is ignored), and not one inside enum or an unknown keyword's value.
TEST(JSONSchemaReport, IdentifiersOnlyWhereTheyCount) {
    const std::string siblingId =
        R"({"id":"http://localhost:1234/sibling_id/base/",
            "definitions":{"foo":{"id":"http://localhost:1234/sibling_id/foo.json","type":"string"},
                           "base_foo":{"id":"foo.json","type":"number"}},
            "allOf":[{"id":"http://localhost:1234/sibling_id/","$ref":"foo.json"}]})";
    const std::string unknownKeyword =
        R"({"definitions":{
              "in_unknown0":{"not":{"array_of_schemas":[{"id":"https://localhost:1234/u/my.json","type":"null"}]}},
              "real":{"id":"https://localhost:1234/u/my.json","type":"string"},
              "in_unknown1":{"not":{"object_of_schemas":{"foo":{"id":"https://localhost:1234/u/my.json","type":"integer"}}}}},
            "anyOf":[{"$ref":"#/definitions/in_unknown0"},{"$ref":"#/definitions/in_unknown1"},
                     {"$ref":"https://localhost:1234/u/my.json"}]})";
    const std::string inEnum =
        R"({"definitions":{"in_enum":{"enum":[{"id":"https://localhost:1234/e.json","type":"null"}]},
                           "real":{"id":"https://localhost:1234/e.json","type":"string"}},
            "anyOf":[{"$ref":"#/definitions/in_enum"},{"$ref":"https://localhost:1234/e.json"}]})";
    // A reference at the root still reaches ids and pointers below it.
    const std::string rootRef =
        R"({"id":"http://x.test/root.json","$ref":"#item",
            "definitions":{"item":{"id":"#item","properties":{"n":{"$ref":"#/definitions/n"}}},
                           "n":{"type":"integer"}}})";
    // Draft 3 also has schemas inside "extends" and "type".
    const std::string draft3 =
        R"({"$schema":"http://json-schema.org/draft-03/schema#",
            "properties":{"a":{"extends":{"id":"http://x.test/ext.json","type":"string"}},
                          "b":{"type":[{"id":"http://x.test/t.json","minLength":2},"null"]},
                          "c":{"$ref":"http://x.test/ext.json"},"d":{"$ref":"http://x.test/t.json"}}})";
    struct Case {
        const char* name;
        const std::string& schema;
        const char* instance;
        bool valid;
    } cases[] = {
        {"$ref beside id: resolved against the outer scope (base_foo, a number)", siblingId, "1", true},
        {"$ref beside id: not against the sibling id (foo, a string)", siblingId, R"("a")", false},
        {"id in an unknown keyword: the real schema counts", unknownKeyword, R"("a string")", true},
        {"id in an unknown keyword's array is no identifier", unknownKeyword, "null", false},
        {"id in an unknown keyword's object is no identifier", unknownKeyword, "1", false},
        {"id in enum is no identifier", inEnum, R"("a string")", true},
        {"id in enum: the enum value itself", inEnum,
         R"({"id":"https://localhost:1234/e.json","type":"null"})", true},
        {"id in enum is no schema", inEnum, "null", false},
        {"root reference: valid", rootRef, R"({"n":1})", true},
        {"root reference: invalid", rootRef, R"({"n":"x"})", false},
        {"draft 3 id in extends", draft3, R"({"c":"s"})", true},
        {"draft 3 id in extends, invalid", draft3, R"({"c":1})", false},
        {"draft 3 id in type", draft3, R"({"d":"ss"})", true},
        {"draft 3 id in type, invalid", draft3, R"({"d":"s"})", false},
    };
    // Only the verdict is checked; the instance's type shows which schema answered. "1" passes
    // siblingId only if foo.json resolved to base_foo, the number schema.
    for (const auto& c : cases) {
        Outcome run = Validate(c.schema, c.instance);
        EXPECT_EQ(run.report.IsSuccess(), c.valid) << c.name << "\n" << Dump(run.records);
    }
}

TEST(JSONSchemaReport, AValidatorUsedAgainRefusesAnInvalidSchemaAgain) {
    // The string "minimum" sits under "x-defs", which the schema reaches only through the $ref
    // from properties/a.
    auto schema = Parse(R"({"properties":{"a":{"$ref":"#/x-defs/bad"}},"x-defs":{"bad":{"minimum":"1"}}})");
    auto instance = Parse(R"({"a":1})");
    LJSONSchemaValidator v;
    // The same validator runs twice. The second run must end with the same refusal as the first,
    // so nothing kept from the first run lets the schema through.
    for (int round = 0; round < 2; ++round) {
        LJSONSchemaReport report;
        v.Validate(schema->Root(), u"", instance->Root(), report);
        std::vector<LJSONSchemaRecord> records;
        ReadSchemaReport(report, records);
        EXPECT_FALSE(report.IsSuccess()) << round;
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(U8(records.back().description), "invalid JSON Schema, cannot continue") << round << "\n"
                                                                                          << Dump(records);
    }
}

// The draft-04 meta-schema is resolved by its URL with no loader. The instance is itself checked
// as a schema: an unknown type name fails, and a type array passes.
TEST(JSONSchemaReport, MetaSchemasAreBuiltIn) {
    Outcome run = Validate(R"({"$ref":"http://json-schema.org/draft-04/schema#"})", R"({"type":"strin"})");
    EXPECT_FALSE(run.report.IsSuccess());
    run = Validate(R"({"$ref":"http://json-schema.org/draft-04/schema#"})", R"({"type":["string","null"]})");
    EXPECT_TRUE(run.report.IsSuccess()) << Dump(run.records);
}

// Inputs that could loop or exhaust the stack end with one error record.
TEST(JSONSchemaReport, CyclesDeepInstancesAndPathologicalPatternsEndWithAnError) {
    struct Case {
        const char* name;
        std::string schema, instance, message;
    } cases[] = {
        {"reference cycle",
         R"({"$ref":"#/definitions/a","definitions":{"a":{"$ref":"#/definitions/b"},"b":{"$ref":"#/definitions/a"}}})",
         "1", "JSON Reference loop detected"},
        {"recursion without progress", R"({"anyOf":[{"$ref":"#"}]})", "1", "JSON Reference loop detected"},
        {"10,000-deep instance", R"({"items":{"$ref":"#"}})",
         std::string(10000, '[') + std::string(10000, ']'),
         "instance nesting exceeds the limit of 1000 levels; validation stopped"},
        {"1,001-deep instance", R"({"items":{"$ref":"#"}})", std::string(1001, '[') + std::string(1001, ']'),
         "instance nesting exceeds the limit of 1000 levels; validation stopped"},
        {"1,001-deep instance (2020-12)",
         R"({"$schema":"https://json-schema.org/draft/2020-12/schema","items":{"$ref":"#"}})",
         std::string(1001, '[') + std::string(1001, ']'),
         "instance nesting exceeds the limit of 1000 levels; validation stopped"},
        {"pathological pattern", R"x({"properties":{"p":{"pattern":"^(?=(a+)+$)"}}})x",
         "{\"p\":\"" + std::string(60, 'a') + "!\"}",
         "regular expression matching exceeded its limits (pathological pattern?)"},
    };
    // Each case must end with exactly one type-2 record carrying the given text, however deep the
    // instance or however the references cycle.
    for (const auto& c : cases) {
        Outcome run = Validate(c.schema, c.instance);
        ASSERT_EQ(run.records.size(), 1u) << c.name << "\n" << Dump(run.records);
        EXPECT_EQ(run.records[0].type, 2) << c.name;
        EXPECT_EQ(U8(run.records[0].description), c.message) << c.name;
    }
    // The limit itself is checked, in either draft.
    for (const char* schema :
         {R"({"items":{"$ref":"#"}})",
          R"({"$schema":"https://json-schema.org/draft/2020-12/schema","items":{"$ref":"#"}})"})
        EXPECT_TRUE(Validate(schema, std::string(1000, '[') + std::string(1000, ']')).report.IsSuccess())
            << schema;
    std::u16string error;
    // The parser has its own limit, above the validator's: 10,000 levels parsed above, but 100,000
    // is refused before any validation.
    EXPECT_FALSE(ParseJSONValueDocument(U16(std::string(100000, '[') + std::string(100000, ']')), error));
    EXPECT_NE(U8(error).find("Nesting depth exceeds"), std::string::npos);
    // One level beyond the parser's limit: the loader's scan and the parser give the same text.
    const std::u16string deep = U16(std::string(kJSONMaxNesting + 1, '['));
    const std::string expected = "Nesting depth exceeds the maximum of " + std::to_string(kJSONMaxNesting) +
                                 " levels at line 1, column " + std::to_string(kJSONMaxNesting + 1);
    EXPECT_FALSE(ParseJSONValueDocument(deep, error));
    EXPECT_EQ(U8(error), expected);
    LJSONValueBuilder builder;
    // The test expects true from RunJSONParser here and reads the depth error from the builder
    // instead.
    EXPECT_TRUE(RunJSONParser(deep, builder, true, true));
    EXPECT_EQ(U8(builder.GetErrorText()), expected);
}

// Validation recurses per level; a caller on a small stack (a GUI worker) must not overflow.
TEST(JSONSchemaReport, DeepInstanceFromASmallStackThread) {
    // 999 arrays around a string stay under the 1000-level limit, so validation recurses all the
    // way down to the string.
    const std::string instance = std::string(999, '[') + "\"x\"" + std::string(999, ']');
    Outcome run;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // A 256 KiB stack. A recursion that took much stack per level would overflow here before
    // reaching the string.
    pthread_attr_setstacksize(&attr, 256 * 1024);
    struct Arg {
        const std::string* instance;
        Outcome* out;
    } arg{&instance, &run};
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void* p) -> void* {
                      auto* a = static_cast<Arg*>(p);
                      *a->out =
                          Validate(R"({"items":{"$ref":"#"},"type":["array","integer"]})", *a->instance);
                      return nullptr;
                  },
                  &arg),
              0);
    pthread_attr_destroy(&attr);
    // The join must come before run is read, since the worker thread writes it.
    pthread_join(thread, nullptr);
    ASSERT_EQ(run.records.size(), 1u) << Dump(run.records);
    // The only record is the innermost string failing the type array ["array","integer"], so its
    // text mentions "string".
    EXPECT_NE(U8(run.records[0].description).find("string"), std::string::npos) << Dump(run.records);
}

TEST(JSONSchemaReport, CheckSchemaReportsEverySubSchema) {
    auto s = Parse(R"({"properties":{"a":{"type":"int","x-note":1}},"items":[{"minItems":"2"}],"pattern":"(",
                       "dependencies":{"b":[]}})");
    LJSONSchemaValidator v;
    LJSONSchemaReport report;
    // CheckSchema checks the schema alone, with no instance. It reports every fault it finds, not
    // just the first: the bad pattern, the empty dependencies array, the string minItems, and the
    // faults under properties/a.
    v.CheckSchema(s->Root(), u"", report);
    std::vector<LJSONSchemaRecord> records;
    ReadSchemaReport(report, records);
    EXPECT_EQ(
        Dump(records),
        "2 [] [/pattern] ECMA 262 regex \"(\" is invalid: (\n"
        "2 [] [/dependencies] array must have at least one element\n"
        "2 [] [/items/0/minItems] value has incorrect type (found string, expected one of [\"integer\"])\n"
        "1 [] [/properties/a] the following keywords are unknown and will be ignored: [\"x-note\"]\n"
        "2 [] [/properties/a/type] unknown primitive type \"int\"\n");
}

// enum and uniqueItems compare values, not texts: numbers by value however written, objects
// without regard to member order. Nine or more options (or items) go through the hashes, fewer
// are compared in turn: every case runs both ways.
TEST(JSONSchemaReport, EnumAndUniqueItemsCompareValues) {
    // Nine strings equal to no option or instance. Placed before the options, they bring the count
    // to nine or more, which takes the hashed path.
    const std::string padding = R"("p0","p1","p2","p3","p4","p5","p6","p7","p8")";
    struct Case {
        const char* options; // the enum's options, and the items beside the padding for uniqueItems
        const char* instance;
        bool inEnum;
    } cases[] = {
        {R"(1, 2.5, 1e3)", "1.0", true},
        {R"(1, 2.5, 1e3)", "1000", true},
        {R"(1, 2.5, 1e3)", "25e-1", true},
        {R"(1, 2.5, 1e3)", "2.05", false},
        {R"(-0, 7)", "0", true},
        {R"(1e400, 3)", "10e399", true},
        {R"(1e400, 3)", "1e399", false},
        {R"(1, 2)", "true", false},
        {R"(1, 2)", "\"1\"", false},
        {R"({"a": 1, "b": [1, {"c": null}]})", R"({"b": [1.0, {"c": null}], "a": 1})", true},
        {R"({"a": 1, "b": 2})", R"({"a": 1, "b": 2, "c": 3})", false},
        {R"({"a": 1, "b": 2})", R"({"a": 2, "b": 1})", false},
        {R"([1, 2])", "[2, 1]", false},
        {R"([[1, 2], 3])", "[[1.0, 2], 3]", true},
        {R"("a")", "\"A\"", false},
    };
    for (const auto& c : cases) {
        for (bool hashed : {false, true}) {
            const std::string options = hashed ? padding + ", " + c.options : std::string(c.options);
            SCOPED_TRACE(std::string(c.instance) + " in [" + options + "]");
            EXPECT_EQ(Validate("{\"enum\": [" + options + "]}", c.instance).report.IsSuccess(), c.inEnum);
            // The same value twice in an array is a duplicate.
            Outcome run = Validate(R"({"uniqueItems": true})", "[" + options + ", " + c.instance + "]");
            // A value that is in the enum duplicates one of the items in the array. uniqueItems
            // must therefore fail exactly where enum succeeds.
            EXPECT_EQ(run.report.IsSuccess(), !c.inEnum) << Dump(run.records);
        }
    }
}

// Large enums and arrays stay near linear; the syntax check sees a duplicate written another way.
TEST(JSONSchemaReport, LargeEnumsAndUniqueArrays) {
    // With 30,000 options, comparing every pair would mean about 450 million comparisons.
    const int n = 30000;
    std::string numbers, objects;
    for (int i = 0; i < n; ++i) {
        // Odd i are written with ".50", so the list runs 0, 1.50, 2, 3.50, ... up to 29999.50, and
        // 29999 itself is absent.
        numbers += (i ? "," : "") + std::to_string(i) + (i % 2 ? ".50" : "");
        objects +=
            std::string(i ? "," : "") + "{\"id\":" + std::to_string(i) + ",\"tags\":[\"x\"],\"on\":true}";
    }
    const std::string schema = "{\"enum\":[" + numbers + "]}";
    EXPECT_TRUE(Validate(schema, "29999.5").report.IsSuccess());
    EXPECT_FALSE(Validate(schema, "29999").report.IsSuccess());
    // Appending 1.5e0 repeats 1.50 by value. The syntax check of the schema reports it as the
    // first record, although the instance is 1.
    Outcome run = Validate("{\"enum\":[" + numbers + ",1.5e0]}", "1");
    ASSERT_FALSE(run.records.empty());
    EXPECT_EQ(U8(run.records[0].description), "elements in the array are not unique");

    const std::string unique = R"({"type":"array","uniqueItems":true})";
    EXPECT_TRUE(Validate(unique, "[" + objects + "]").report.IsSuccess());
    // The added object repeats the first one with its members in another order and id 0 written as
    // 0.0. It is a duplicate by value and must give exactly one record.
    run = Validate(unique, "[" + objects + ",{\"on\":true,\"tags\":[\"x\"],\"id\":0.0}]");
    ASSERT_EQ(run.records.size(), 1u) << Dump(run.records);
    EXPECT_EQ(U8(run.records[0].description), "array must not contain duplicate elements");
}

// A name given twice: the validator judges the last member, and the pointer of its record leads
// to that member in the node tree.
TEST(JSONSchemaReport, DuplicateNamesAreJudgedByTheirLastMember) {
    const std::string schema = R"({"properties":{"a":{"type":"string"}}})";
    // Here the last "a" is the string, so the earlier 5 is never judged.
    EXPECT_TRUE(Validate(schema, R"({"a": 5, "a": "x"})").report.IsSuccess());
    const std::string instance = R"({"a": "x", "b": 0, "a": 5})";
    Outcome run = Validate(schema, instance);
    ASSERT_EQ(run.records.size(), 1u) << Dump(run.records);
    EXPECT_EQ(U8(run.records[0].instancePointer), "/a");
    bool ok = false;
    auto tree = ParseJSONToTree(U16(instance), true, ok);
    ASSERT_TRUE(tree && ok);
    // The tree is built from the same text. The record's "/a" must resolve to the node of the last
    // "a", whose value is 5, not to the first.
    LJSONNode* judged = ResolveJSONPointer(tree.get(), run.records[0].instancePointer);
    ASSERT_NE(judged, nullptr);
    std::u16string value;
    judged->GetValue(value);
    EXPECT_EQ(value, u"5");
}

// "$schema" chooses the draft by its meta-schema's address (http or https, with or without the
// empty fragment); none, or one of no draft, stays draft 4.
TEST(JSONSchemaDrafts, SchemaChoosesTheDraft) {
    const struct {
        const char* schemaURI;
        bool newer; // const is a keyword of the draft
    } cases[] = {
        {"http://json-schema.org/draft-06/schema#", true},
        {"http://json-schema.org/draft-07/schema", true},
        {"https://json-schema.org/draft-07/schema#", true},
        {"https://json-schema.org/draft/2019-09/schema", true},
        {"https://json-schema.org/draft/2020-12/schema#", true},
        {"http://json-schema.org/draft/2020-12/schema", true},
        {"http://json-schema.org/draft-04/schema#", false},
        {"http://json-schema.org/schema#", false},
        {"https://example.com/no-draft", false},
        {nullptr, false},
    };
    for (const auto& c : cases) {
        // With no URI, the schema has no "$schema" member at all.
        const std::string named = c.schemaURI ? std::string(R"("$schema":")") + c.schemaURI + "\"," : "";
        Outcome run = Validate("{" + named + R"("const":1})", "2");
        const std::string where = c.schemaURI ? c.schemaURI : "(none)";
        // const 1 against 2 fails where const is a keyword. Where it is not, the instance passes,
        // and the report must name const as unknown.
        EXPECT_EQ(run.report.IsSuccess(), !c.newer) << where << "\n" << Dump(run.records);
        if (!c.newer)
            EXPECT_NE(Dump(run.records).find("unknown and will be ignored: [\"const\"]"), std::string::npos)
                << where;
    }
}

// Literal braces in "pattern" and "patternProperties" reach the verdict in every draft; a
// quantifier after a quantifier leaves the instance not checked.
TEST(JSONSchemaDrafts, PatternBracesInEveryDraft) {
    for (const char* uri :
         {"http://json-schema.org/draft-03/schema#", "http://json-schema.org/draft-04/schema#",
          "http://json-schema.org/draft-06/schema#", "http://json-schema.org/draft-07/schema#",
          "https://json-schema.org/draft/2019-09/schema", "https://json-schema.org/draft/2020-12/schema"}) {
        const std::string named = std::string(R"("$schema":")") + uri + "\",";
        const std::string schema =
            "{" + named +
            R"("properties":{"p":{"pattern":"^a{b}+$"}},"patternProperties":{"^x}+$":{"type":"number"}}})";
        Outcome good = Validate(schema, R"({"p":"a{b}}","x}}":1})");
        EXPECT_TRUE(good.report.IsSuccess()) << uri << "\n" << Dump(good.records);
        Outcome bad = Validate(schema, R"({"p":"ab","x}}":"1"})");
        EXPECT_FALSE(bad.report.IsSuccess()) << uri;
        // Both failures must be present, and neither may turn into a schema fault.
        EXPECT_FALSE(LJSONSchemaValidator::FindSchemaFault(bad.report)) << uri << "\n" << Dump(bad.records);
        const std::string dump = Dump(bad.records);
        EXPECT_NE(dump.find("[/properties/p/pattern]"), std::string::npos) << uri << "\n" << dump;
        EXPECT_NE(dump.find("[/patternProperties/^x}+$/type]"), std::string::npos) << uri << "\n" << dump;
        // "a{2}+" puts a quantifier after a quantifier. The check must fail, and the report must
        // name the pattern.
        Outcome possessive = Validate("{" + named + R"("pattern":"a{2}+"})", R"("aa")");
        EXPECT_FALSE(possessive.report.IsSuccess()) << uri;
        EXPECT_NE(Dump(possessive.records).find("a{2}+"), std::string::npos) << uri << "\n"
                                                                             << Dump(possessive.records);
    }
}

// The record texts and pointers of the newer drafts' keywords, and numbers compared exactly.
TEST(JSONSchemaDrafts, GoldenRecords) {
    const std::string d7 = R"("$schema":"http://json-schema.org/draft-07/schema#",)";
    const std::string d2020 = R"("$schema":"https://json-schema.org/draft/2020-12/schema",)";
    const struct {
        const char* name;
        std::string schema;
        const char* instance;
        const char* records;
    } cases[] = {
        {"const, a numeric exclusiveMinimum and if/then",
         "{" + d7 + R"("properties":{"kind":{"const":"a"},"n":{"type":"integer","exclusiveMinimum":5}},
                     "if":{"properties":{"kind":{"const":"a"}}},"then":{"required":["n"]}})",
         R"({"kind":"b","n":3})",
         "2 [/kind] [/properties/kind/const] instance value (\"b\") is not the constant \"a\": b\n"
         "2 [/n] [/properties/n/exclusiveMinimum] numeric instance is not strictly greater than the required "
         "minimum 5\n"},
        {"then after a matching if",
         "{" + d7 + R"("if":{"properties":{"kind":{"const":"a"}}},"then":{"required":["n"]}})",
         R"({"kind":"a"})",
         "2 [] [/then] instance matched the \"if\" schema but not its \"then\" schema\n"
         "2 [] [/then/required] (/then) - object has missing required properties ([\"n\"])\n"},
        {"exact multipleOf", "{" + d2020 + R"("items":{"multipleOf":0.01}})", "[0.07, 12.34, 0.075]",
         "2 [/2] [/items/multipleOf] remainder of division is not zero (0.075 / 0.01): 0.075\n"},
        {"counts written as numbers",
         "{" + d2020 + R"("prefixItems":[{"minLength":2.0},{"maxLength":1e20}]})", R"(["a","long enough"])",
         "2 [/0] [/prefixItems/0/minLength] string \"a\" is too short (length: 1, required minimum: 2): a\n"},
        {"an integer written with a fraction", "{" + d2020 + R"("type":"integer"})", "[1.0]",
         "2 [] [/type] instance type (array) does not match any allowed primitive type (allowed: "
         "[\"integer\"])\n"},
        {"unevaluated properties through allOf and $ref",
         "{" + d2020 + R"("$defs":{"a":{"properties":{"a":true}}},"allOf":[{"$ref":"#/$defs/a"}],
                         "properties":{"b":true},"unevaluatedProperties":false})",
         R"({"a":1,"b":2,"c":3})",
         "2 [] [/unevaluatedProperties] object instance has unevaluated properties which the schema does not "
         "allow: [\"c\"]\n"},
        {"prefixItems, items and contains", "{" + d2020 + R"("prefixItems":[{"type":"string"}],"items":false,
                                                         "contains":{"const":0},"maxContains":1})",
         R"(["a",0,0])",
         "2 [/1] [/items] schema false allows no value here\n"
         "2 [/2] [/items] schema false allows no value here\n"
         "2 [] [/maxContains] array has too many elements that match \"contains\" (found 2, allowed at most "
         "1)\n"},
        {"propertyNames and dependentRequired",
         "{" + d2020 + R"("propertyNames":{"maxLength":2},"dependentRequired":{"a":["b"]}})",
         R"({"a":1,"long":2})",
         "2 [] [/dependentRequired] property \"a\" of object has missing property dependencies (schema "
         "requires [\"b\"]; missing: [\"b\"])\n"
         "2 [] [/propertyNames] property name \"long\" does not match the schema of \"propertyNames\"\n"
         "2 [/long] [/propertyNames/maxLength] (/propertyNames) - string \"long\" is too long (length: 4, "
         "maximum allowed: 2): long\n"},
        {"2020-12 patterns take the u flag: a script in patternProperties",
         "{" + d2020 + R"("patternProperties":{"^\\p{Script=Greek}+$":{"type":"number"}}})",
         R"({"πσ":"x","ab":"y"})",
         "2 [/πσ] [/patternProperties/^\\p{Script=Greek}+$/type] instance type (string) does not match any "
         "allowed primitive type (allowed: [\"number\"])\n"},
        {"2020-12 patterns take the u flag: categories in pattern",
         "{" + d2020 + R"("items":{"pattern":"^\\p{Lu}\\p{Ll}+$"}})", R"(["Émile","émile"])",
         "2 [/1] [/items/pattern] ECMA 262 regex \"^\\p{Lu}\\p{Ll}+$\" does not match input string "
         "\"émile\"\n"},
        {"a property the engine lacks names the pattern and the escape",
         "{" + d2020 + R"("properties":{"a":{"pattern":"^\\p{Emoji}$"}}})", R"({"a":"x"})",
         "2 [] [/properties/a] ECMA 262 regex \"^\\p{Emoji}$\" is invalid: Unicode property \\p{Emoji} is "
         "unknown or not supported\n"
         "2 [] [] invalid JSON Schema, cannot continue\n"},
        {"draft 7 patterns stay without the u flag", "{" + d7 + R"("pattern":"^\\p{L}$"})", R"("p{L}")", ""},
        {"a schema that its meta-schema refuses",
         "{" + d2020 + R"("minLength":-1,"properties":{"a":{"type":"strin"}}})", "1", nullptr},
    };
    // Cases with records compare the whole Dump. The one case without records is the refused
    // schema, checked below by its fault and its two places only.
    for (const auto& c : cases) {
        // In 2020-12, 2.0 and 1e20 serve as counts. The draft-7 \p{L} case expects no records at
        // all, because "p{L}" matches literally.
        Outcome run = Validate(c.schema, c.instance);
        if (c.records) {
            EXPECT_EQ(Dump(run.records), c.records) << c.name;
            continue;
        }
        // Not checked: the schema's faults, said where they are, then no verdict.
        EXPECT_TRUE(LJSONSchemaValidator::FindSchemaFault(run.report)) << c.name;
        const std::string dump = Dump(run.records);
        EXPECT_NE(dump.find("[/minLength]"), std::string::npos) << dump;
        EXPECT_NE(dump.find("[/properties/a/type]"), std::string::npos) << dump;
    }
}

// Schemas without a location given one after another to one validator: each is its own root.
TEST(JSONSchemaDrafts, AValidatorUsedAgainTakesTheNewRoot) {
    std::vector<std::unique_ptr<LJSONDocument>> schemas; // they outlive the validator
    LJSONSchemaValidator v;
    for (const char* type : {"string", "integer"}) {
        auto& schema = schemas.emplace_back();
        schema = Parse(std::string(R"({"$schema":"https://json-schema.org/draft/2020-12/schema",
                                            "$ref":"#/$defs/x","$defs":{"x":{"type":")") +
                       type + "\"}}}");
        auto instance = Parse("5");
        LJSONSchemaReport report;
        v.Validate(schema->Root(), u"", instance->Root(), report);
        // The first round must fail and the second pass, so the second "#/$defs/x" cannot have
        // resolved in the first schema's document.
        EXPECT_EQ(report.IsSuccess(), std::string(type) == "integer") << type << U8(report.ToJSON());
    }
}

// A document of the newer drafts that a schema references is checked against its meta-schema
// too: a refused one leaves the instance not checked, and says where.
TEST(JSONSchemaDrafts, AReferencedDocumentIsCheckedAgainstItsMetaSchema) {
    qv::test::TempDir dir;
    // good.json has no $schema. bad.json is a 2020-12 document with a negative minLength, which
    // its meta-schema refuses.
    qv::test::WriteFileBytes(dir / "good.json", R"({"$defs":{"n":{"type":"integer"}}})");
    qv::test::WriteFileBytes(dir / "bad.json",
                             R"({"$schema":"https://json-schema.org/draft/2020-12/schema","minLength":-1})");
    const std::u16string uri = qv::FileUrlFromPath(qv::test::U16Path(dir / "schema.json"));
    auto loader = MakeJSONSchemaFileLoader(ReadJSONSchemaTextFile);
    const std::string head = R"({"$schema":"https://json-schema.org/draft/2020-12/schema",)";
    Outcome run = Validate(head + R"("$ref":"good.json#/$defs/n"})", "\"x\"", uri, loader);
    EXPECT_FALSE(LJSONSchemaValidator::FindSchemaFault(run.report)) << Dump(run.records);
    // "x" against good.json's integer type is an ordinary failure, with no schema fault.
    EXPECT_FALSE(run.report.IsSuccess());
    run = Validate(head + R"("$ref":"bad.json"})", "\"x\"", uri, loader);
    EXPECT_TRUE(LJSONSchemaValidator::FindSchemaFault(run.report)) << Dump(run.records);
    const std::string dump = Dump(run.records);
    // The record must point to the fault inside bad.json, at /minLength.
    EXPECT_NE(dump.find("[/minLength]"), std::string::npos) << dump;
}

// Each document is read by its own draft: a draft-7 schema's reference to a draft-04 document
// keeps its boolean exclusiveMaximum, a draft-04 schema's reference to a draft-07 one its const,
// and a document without "$schema" is read in the draft of the schema that refers to it.
TEST(JSONSchemaDrafts, ReferencesAcrossDraftsReadEachDocumentByItsOwnDraft) {
    qv::test::TempDir dir;
    qv::test::WriteFileBytes(dir / "d4.json", R"({"$schema":"http://json-schema.org/draft-04/schema#",
        "type":"number","maximum":10,"exclusiveMaximum":true})");
    qv::test::WriteFileBytes(dir / "d7.json",
                             R"({"$schema":"http://json-schema.org/draft-07/schema#","const":5})");
    qv::test::WriteFileBytes(dir / "d2019.json", R"({"$schema":"https://json-schema.org/draft/2019-09/schema",
        "dependentRequired":{"a":["b"]}})");
    // plain.json has no $schema; its exclusiveMinimum is a number.
    qv::test::WriteFileBytes(dir / "plain.json", R"({"exclusiveMinimum":5})");
    const std::u16string uri = qv::FileUrlFromPath(qv::test::U16Path(dir / "schema.json"));
    auto loader = MakeJSONSchemaFileLoader(ReadJSONSchemaTextFile);
    const std::string d4 = R"("$schema":"http://json-schema.org/draft-04/schema#",)";
    const std::string d7 = R"("$schema":"http://json-schema.org/draft-07/schema#",)";
    const std::string d2020 = R"("$schema":"https://json-schema.org/draft/2020-12/schema",)";
    const struct {
        const char* name;
        std::string schema;
        const char* instance;
        bool valid;
    } cases[] = {
        {"draft 7 to draft 4: at the exclusive maximum", "{" + d7 + R"("$ref":"d4.json"})", "10", false},
        {"draft 7 to draft 4: below it", "{" + d7 + R"("$ref":"d4.json"})", "9.5", true},
        {"draft 4 to draft 7: not the constant", "{" + d4 + R"("$ref":"d7.json"})", "6", false},
        {"draft 4 to draft 7: the constant", "{" + d4 + R"("$ref":"d7.json"})", "5", true},
        {"draft 4 to 2019-09: a missing dependency", "{" + d4 + R"("allOf":[{"$ref":"d2019.json"}]})",
         R"({"a":1})", false},
        {"draft 4 to 2019-09: the dependency there", "{" + d4 + R"("allOf":[{"$ref":"d2019.json"}]})",
         R"({"a":1,"b":2})", true},
        {"2020-12 to a document without $schema: at the bound", "{" + d2020 + R"("$ref":"plain.json"})", "5",
         false},
        {"2020-12 to a document without $schema: above it", "{" + d2020 + R"("$ref":"plain.json"})", "6",
         true},
    };
    for (const auto& c : cases) {
        Outcome run = Validate(c.schema, c.instance, uri, loader);
        // Every case must be checked without a schema fault; only the verdicts differ.
        EXPECT_FALSE(LJSONSchemaValidator::FindSchemaFault(run.report)) << c.name << "\n"
                                                                        << Dump(run.records);
        EXPECT_EQ(run.report.IsSuccess(), c.valid) << c.name << "\n" << Dump(run.records);
    }
    // Draft 4 reads the same document by its own rules: a number there is no exclusive bound.
    Outcome refused = Validate("{" + d4 + R"("$ref":"plain.json"})", "6", uri, loader);
    // Read as draft 4, plain.json's numeric exclusiveMinimum is a schema fault, so the instance is
    // not checked.
    EXPECT_TRUE(LJSONSchemaValidator::FindSchemaFault(refused.report)) << Dump(refused.records);
}

// A check asked to stop, or past its deadline, ends without a verdict and says why: also one
// busy in pattern searches of a single value (a member name searched by many patterns).
TEST(JSONSchemaReport, AStopOrTheDeadlineEndsTheCheck) {
    std::string members = "{";
    for (int i = 0; i < 5000; ++i)
        members += (i ? ",\"k" : "\"k") + std::to_string(i) + "_abc\":1";
    members += "}";
    // Builds eight patternProperties, each being form plus its number plus "_[a-z]+$" and
    // requiring a string. rest is appended after the patternProperties object.
    auto patterns = [](const std::string& draft, const std::string& form, const std::string& rest) {
        std::string s = R"({"$schema":")" + draft + R"(","patternProperties":{)";
        for (int i = 0; i < 8; ++i)
            s += (i ? ",\"" : "\"") + form + std::to_string(i) + R"(_[a-z]+$":{"type":"string"})";
        return s + "}" + rest + "}";
    };
    const std::string d2020 = "https://json-schema.org/draft/2020-12/schema";
    const std::string d4 = "http://json-schema.org/draft-04/schema#";
    const struct {
        std::string name, schema, instance;
    } cases[] = {
        {"a fan-out of references", qv::test::FanOut(30, R"({"type":"string"})"), "\"x\""},
        {"patternProperties searched by the automaton", patterns(d2020, "^x", ""), members},
        {"patternProperties with look-ahead", patterns(d2020, "^(?=x)x", ""), members},
        {"draft 4 patternProperties and additionalProperties",
         patterns(d4, "^x", R"(,"additionalProperties":true)"), members},
        {"draft 4 additionalProperties false beside patterns",
         patterns(d4, "^k", R"(,"additionalProperties":false)"), members},
        {"propertyNames with a pattern", R"({"$schema":")" + d2020 + R"(","propertyNames":{"pattern":"^k"}})",
         members},
    };
    // Already true before any check starts, so round 0 tests that the flag is seen, and reported,
    // however early.
    std::atomic<bool> stop{true};
    for (const auto& c : cases) {
        auto schema = Parse(c.schema);
        auto instance = Parse(c.instance);
        for (int round = 0; round < 2; ++round) {
            LJSONSchemaValidator v;
            if (round == 0)
                v.SetStop(&stop);
            else
                v.SetDeadline(std::chrono::steady_clock::now() - std::chrono::seconds(1), 250);
            LJSONSchemaReport report;
            v.Validate(schema->Root(), u"", instance->Root(), report);
            const LJSONSchemaMessage* fault = LJSONSchemaValidator::FindSchemaFault(report);
            // Neither round may end with a verdict. The fault's message must say which of the two
            // ended the check.
            ASSERT_TRUE(fault) << c.name << " " << U8(report.ToJSON()).substr(0, 500);
            EXPECT_EQ(U8(fault->message), round == 0
                                              ? "the check was stopped"
                                              : "the time-out of 250 ms was reached; validation stopped")
                << c.name;
        }
    }
}

// Many patternProperties are searched together by the automaton, the rest (look-ahead,
// back-references) and names it cannot take (a lone surrogate) one by one: each member still
// meets every pattern that matches it, in the schema's order.
TEST(JSONSchemaReport, PatternPropertiesSearchedTogetherMatchAsAlone) {
    const std::string rest =
        R"("patternProperties":{"^a":{"type":"integer"},"b$":{"type":"integer"},"^(?=c)c":{"type":"integer"},)"
        R"("(d)\\1":{"type":"integer"},"é":{"type":"integer"},"x":{"type":"integer"}},"additionalProperties":false})";
    const std::string instance =
        R"({"a1":"s","xb":"s","c":"s","dd":"s","é":"s","x\ud800":"s","ab":"s","cxb":"s","z":1,"a2":1})";
    const std::string expected =
        "[/a1] [/patternProperties/^a/type]\n"
        "[/xb] [/patternProperties/b$/type]\n"
        "[/xb] [/patternProperties/x/type]\n"
        "[/c] [/patternProperties/^(?=c)c/type]\n"
        "[/dd] [/patternProperties/(d)\\1/type]\n"
        "[/é] [/patternProperties/é/type]\n"
        "[/x\uFFFD] [/patternProperties/x/type]\n" // the lone surrogate, as U8 writes it
        "[/ab] [/patternProperties/^a/type]\n"
        "[/ab] [/patternProperties/b$/type]\n"
        "[/cxb] [/patternProperties/b$/type]\n"
        "[/cxb] [/patternProperties/^(?=c)c/type]\n"
        "[/cxb] [/patternProperties/x/type]\n"
        "[] [/additionalProperties]\n";
    // Draft 2020-12 and draft 7 must give the same records in the same order.
    for (const char* draft :
         {"https://json-schema.org/draft/2020-12/schema", "http://json-schema.org/draft-07/schema#"}) {
        Outcome run = Validate(std::string(R"({"$schema":")") + draft + "\"," + rest, instance);
        std::string got;
        for (const auto& r : run.records)
            got += "[" + U8(r.instancePointer) + "] [" + U8(r.schemaPointer) + "]\n";
        EXPECT_EQ(got, expected) << draft << "\n" << Dump(run.records);
    }
}

// The report keeps its first 1000 records, those nested in a message included, and counts the
// rest: a message that does not fit whole keeps its first nested records.
TEST(JSONSchemaReport, TheRecordCapCountsNestedRecords) {
    const std::string d2020 = R"("$schema":"https://json-schema.org/draft/2020-12/schema",)";
    // Each link: its anyOf and the failing type beside the reference to the next.
    std::string chain = "{" + d2020 + R"("$ref":"#/$defs/a0","$defs":{)";
    for (int i = 0; i < 2000; ++i)
        chain += "\"a" + std::to_string(i) + R"(":{"anyOf":[{"type":"null"},{"$ref":"#/$defs/a)" +
                 std::to_string(i + 1) + "\"}]},";
    chain += R"("a2000":{"type":"string"}}})";
    auto numbers = [](int n) {
        std::string s = "[";
        for (int i = 0; i < n; ++i)
            s += (i ? "," : "") + std::to_string(i);
        return s + "]";
    };
    const struct {
        std::string name, schema, instance, more;
    } cases[] = {
        {"a chain of 2,000 anyOf", chain, "5", "3001 further messages were not kept"},
        {"500 items, each an anyOf of two",
         "{" + d2020 + R"("items":{"anyOf":[{"type":"string"},{"type":"null"}]}})", numbers(500),
         "500 further messages were not kept"},
        // A branch past the records all reports may hold at once: those it did not keep count too.
        {"an anyOf branch of 30,000 errors",
         "{" + d2020 + R"("anyOf":[{"type":"object"},{"items":{"type":"string"}}]})", numbers(30000),
         "29002 further messages were not kept"},
    };
    // In the 500-item case, each item gives an anyOf record with two nested type records, 1500 in
    // all: 1000 are kept and 500 counted.
    for (const auto& c : cases) {
        Outcome run = Validate(c.schema, c.instance);
        EXPECT_FALSE(run.report.IsSuccess()) << c.name;
        EXPECT_FALSE(LJSONSchemaValidator::FindSchemaFault(run.report)) << c.name;
        // The 1000 kept records plus one final record counting those dropped.
        ASSERT_EQ(run.records.size(), 1000u + 1u) << c.name;
        EXPECT_EQ(U8(run.records.back().description), c.more) << c.name;
    }
}

// date-time from draft 6 on is RFC 3339's: a leap second where the time is 23:59 UTC. Draft 4
// keeps the library's reading (no second 60).
TEST(JSONSchemaDrafts, DateTimeTakesTheLeapSecondFromDraft6On) {
    const struct {
        const char* draft;
        const char* value;
        bool valid;
    } cases[] = {
        {"http://json-schema.org/draft-07/schema#", "1998-12-31T23:59:60Z", true},
        {"http://json-schema.org/draft-06/schema#", "1998-12-31T15:59:60.123-08:00", true},
        {"http://json-schema.org/draft-07/schema#", "1998-12-31T23:58:60Z", false},
        {"http://json-schema.org/draft-07/schema#", "1998-12-31T23:59:61Z", false},
        {"http://json-schema.org/draft-07/schema#", "1998-12-31T22:59:60Z", false},
        {"http://json-schema.org/draft-04/schema#", "1998-12-31T23:59:60Z", false},
        {"http://json-schema.org/draft-04/schema#", "1998-12-31T23:59:59Z", true},
    };
    for (const auto& c : cases) {
        Outcome run = Validate(std::string(R"({"$schema":")") + c.draft + R"(","format":"date-time"})",
                               std::string("\"") + c.value + "\"");
        // Only the verdict is compared; the records are printed for diagnosis.
        EXPECT_EQ(run.report.IsSuccess(), c.valid) << c.draft << " " << c.value << "\n" << Dump(run.records);
    }
}

// Pattern work in proportion to the values is free of the check's pattern budget: a look-ahead
// (PCRE2) over thousands of long values is checked, not given up.
TEST(JSONSchemaReport, LinearPatternWorkOnLongValuesIsNotCharged) {
    std::string instance = "[";
    // 2000 strings, each 3000 a's and a final digit. All of them pass both the look-ahead for a
    // digit and the length of at least 8.
    for (int i = 0; i < 2000; ++i)
        instance += std::string(i ? "," : "") + "\"" + std::string(3000, 'a') + "1\"";
    instance += "]";
    Outcome run = Validate(R"({"items":{"pattern":"^(?=.*\\d).{8,}$"}})", instance);
    // No fault means this work was not charged against the pattern budget; the verdict must be
    // valid.
    EXPECT_FALSE(LJSONSchemaValidator::FindSchemaFault(run.report)) << Dump(run.records).substr(0, 500);
    EXPECT_TRUE(run.report.IsSuccess());
}
