// Pattern facets on the linear matcher: patterns that crashed the library's matcher (it recursed
// once per character) or ran without end give their verdicts; patterns the linear matcher cannot
// take keep the library's matcher under a bound counted over the whole check, schema reading
// included; patterns the library would compile into gigabytes are not checked, with the reason.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/regx/RegularExpression.hpp>

#include "engine/validation/LPatternMatchGuard.h"
#include "engine/validation/LXercesValidator.h"
#include "engine/validation/XSDPatternMatcher.h"
#include "platform/LargeStack.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace {

// The returned pointer is kept at namespace scope so that the environment is registered while
// static objects are set up, before any test runs; gtest takes ownership of the object passed to
// AddGlobalTestEnvironment.
const auto* g_env = testing::AddGlobalTestEnvironment(new XercesTestEnv);

using qv::test::U16Path;
using qv::test::WriteFileBytes;

// Concatenates `unit` `times` times, so Repeat("ab", 3) is "ababab"; zero times gives an empty
// string. The reserve sizes the buffer once, which matters for the values of a million characters
// built below.
std::string Repeat(const std::string& unit, std::size_t times) {
    std::string out;
    out.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += unit;
    return out;
}

// Each test gets its own temporary folder, and every Check in a test overwrites the same p.xsd and
// i.xml in it. A later Check therefore replaces the earlier schema and document.
class XSDPatterns : public testing::Test {
protected:
    // The document <r>value</r> under a type of string with the pattern, and more facets.
    std::unique_ptr<LXercesValidateResults> Check(const std::string& pattern, const std::string& value,
                                                  const std::string& more = "",
                                                  const std::string& elementAttributes = "") {
        // The pattern and the extra facets are spliced unescaped into a single-quoted attribute
        // and the restriction. A pattern containing a quote, '<' or '&' would change the schema's
        // XML. `elementAttributes` follows name='r' directly, so it must start with a space, as in
        // " fixed='ac'".
        WriteFileBytes(m_dir / "p.xsd",
                       "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>\n<xs:element "
                       "name='r'" +
                           elementAttributes +
                           "><xs:simpleType><xs:restriction base='xs:string'><xs:pattern "
                           "value='" +
                           pattern + "'/>" + more +
                           "</xs:restriction></xs:simpleType></xs:element></xs:schema>\n");
        // The instance names p.xsd by a relative location beside i.xml. The value is written raw
        // as the element's content.
        WriteFileBytes(m_dir / "i.xml", "<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
                                        "xsi:noNamespaceSchemaLocation='p.xsd'>" +
                                            value + "</r>");
        LXercesValidator validator;
        validator.SetSAXMode(true);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void. A failure is recorded, and the possibly null result is returned for the
        // caller's ASSERT_TRUE.
        EXPECT_TRUE(validator.Init(nullptr, nullptr, false));
        auto results = validator.ValidateFile(U16Path(m_dir / "i.xml"));
        EXPECT_TRUE(results);
        return results;
    }

    qv::test::TempDir m_dir;
};

TEST_F(XSDPatterns, PatternsThatCrashedOrRanOnGiveTheirVerdicts) {
    const struct {
        std::string pattern;
        std::string value;
        bool valid;
    } kCases[] = {
        {"(a*)*b", "ac", false},
        {"(a*)+b", "ac", false},
        {"(a{0,2})*b", "ac", false},
        {"(a*){2,}b", "ac", false},
        {"([^x]*)*y", "c", false},
        {"(a*)*b", "aab", true},
        {"(a|b)*c", Repeat("ab", 10000) + "c", true},
        {"(a|b)*c", Repeat("ab", 10000) + "d", false},
        {"(ab|cd|[a-z])*", std::string(1'000'000, 'a'), true},
        {"(ab|cd|[a-z])*", std::string(1'000'000, 'a') + "1", false},
        {"(a+)+b", std::string(40, 'a') + "c", false},
        {"\\d{3}(-\\d{2}){0,1000}", "123" + Repeat("-45", 1000), true},
    };
    for (const auto& c : kCases) {
        // The trace gives the value's length rather than the value, since some values run to a
        // million characters.
        SCOPED_TRACE(c.pattern + " on " + std::to_string(c.value.size()) + " characters");
        auto results = Check(c.pattern, c.value);
        ASSERT_TRUE(results);
        // m_done is true only when the check ran to a verdict; the general message says why when
        // it did not.
        EXPECT_TRUE(results->m_done) << qv::U8(results->m_generalMessage);
        EXPECT_EQ(results->m_valid, c.valid);
    }
}

TEST_F(XSDPatterns, ValuesMatchedWhileTheSchemaIsReadUseTheSameMatcher) {
    const std::string longValue = Repeat("ab", 10000) + "c";
    // An enumeration value checked against its own type's pattern, a default and a fixed value.
    auto enumeration = Check("(a|b)*c", longValue, "<xs:enumeration value='" + longValue + "'/>");
    ASSERT_TRUE(enumeration);
    EXPECT_TRUE(enumeration->m_done) << qv::U8(enumeration->m_generalMessage);
    EXPECT_TRUE(enumeration->m_valid);
    // The fixed value 'ac' has no 'b', so it fails the pattern (a*)*b while the schema is read.
    // Only the verdict is checked here.
    auto fixed = Check("(a*)*b", "", "", " fixed='ac'");
    ASSERT_TRUE(fixed);
    EXPECT_FALSE(fixed->m_valid);
}

TEST_F(XSDPatterns, ThePatternsOfTheLibraryMatcherShareOneBoundPerCheck) {
    // A count above 1000 keeps the library's matcher. Each value alone stays within the bound, the
    // document's values together do not.
    const std::string pattern = "(a+)+b|x{1001}";
    std::string values;
    // Forty values of 22 'a's and a 'c' never reach a 'b', so each makes the library's matcher try
    // the ways of splitting the 'a's among the nested '+'. Per the comment above, one value stays
    // under the bound, but the sum over the document passes it.
    for (int i = 0; i < 40; ++i)
        values += "<v>" + std::string(22, 'a') + "c</v>";
    WriteFileBytes(
        m_dir / "p.xsd",
        "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:element name='r'><xs:complexType>"
        "<xs:sequence><xs:element name='v' maxOccurs='unbounded'><xs:simpleType><xs:restriction "
        "base='xs:string'><xs:pattern value='" +
            pattern +
            "'/></xs:restriction></xs:simpleType></xs:element></xs:sequence>"
            "</xs:complexType></xs:element></xs:schema>");
    WriteFileBytes(m_dir / "i.xml", "<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
                                    "xsi:noNamespaceSchemaLocation='p.xsd'>" +
                                        values + "</r>");
    LXercesValidator validator;
    validator.SetSAXMode(true);
    ASSERT_TRUE(validator.Init(nullptr, nullptr, false));
    auto results = validator.ValidateFile(U16Path(m_dir / "i.xml"));
    ASSERT_TRUE(results);
    // The whole check is given up, not just the one value that crossed the bound.
    EXPECT_FALSE(results->m_done);
    // rfind from position 0 can only find the text at position 0, so comparing its result with 0
    // tests that the message starts with this text.
    EXPECT_EQ(qv::U8(results->m_generalMessage)
                  .rfind("Not checked: Matching a value against the pattern \"" + pattern +
                             "\" took more than 100000000 steps",
                         0),
              0u)
        << qv::U8(results->m_generalMessage);

    // A default value matched while the schema is read is bounded too.
    auto byDefault = Check("(a+)+b|x{1001}", "", "", " default='" + std::string(40, 'a') + "c'");
    ASSERT_TRUE(byDefault);
    EXPECT_FALSE(byDefault->m_done);
    EXPECT_NE(qv::U8(byDefault->m_generalMessage).find("took more than 100000000 steps"), std::string::npos)
        << qv::U8(byDefault->m_generalMessage);
}

TEST_F(XSDPatterns, CountsOfAThousandOverLargeClassesGiveVerdictsOnLongValues) {
    const struct {
        std::string pattern;
        std::string value;
        bool valid;
    } kCases[] = {
        {"\\w{1,1000}", std::string(1000, 'a'), true},
        {"\\w{1,1000}", std::string(5000, 'a'), false},
        {"(\\w+\\s?){1,1000}", Repeat("ab ", 300), true},
        {"(\\w+\\s?){1,1000}", Repeat("abc de", 800), true}, // 4,800 characters, 1,600 words
        {"(\\w+\\s?){1,1000}", Repeat("ab ", 2000), false},  // 2,000 words
        {"[\\p{L}\\p{N} ]{1,1000}", Repeat("a1 ", 300), true},
        {"[\\p{L}\\p{N} ]{1,1000}", Repeat("a1 ", 2000), false},
        // Counts nested past a product of 1000, and "+" nested 40 deep.
        {"((a|b){1,100}){1,100}", Repeat("ab", 2500), true},
        {"((a|b){1,100}){1,100}", Repeat("ab", 5001), false},
        {Repeat("(", 40) + "a" + Repeat(")+", 40), std::string(5000, 'a'), true},
        {Repeat("(", 40) + "a" + Repeat(")+", 40), std::string(5000, 'a') + "b", false},
    };
    // The verdicts follow the counts. \w{1,1000} takes 1000 letters but not 5000. Repeat("ab ",
    // 2000) needs 2000 groups, since \w+ cannot cross a space and \s? takes one, so it exceeds
    // 1000. In Repeat("abc de", 800) each "de" runs into the next "abc", so it needs at least 801
    // groups. ((a|b){1,100}){1,100} allows at most 100 × 100 = 10000 characters: 5000 pass, 10002
    // fail.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pattern.substr(0, 40) + " on " + std::to_string(c.value.size()) + " characters");
        auto results = Check(c.pattern, c.value);
        ASSERT_TRUE(results);
        EXPECT_TRUE(results->m_done) << qv::U8(results->m_generalMessage);
        EXPECT_EQ(results->m_valid, c.valid);
    }
}

TEST_F(XSDPatterns, CategoriesReachPastTheBasicPlane) {
    // UTF-8 values; \i and \c are XML 1.0's name characters, which stop at U+FFFF.
    const struct {
        const char* pattern;
        const char* value;
        bool valid;
    } kCases[] = {
        {"\\p{Lu}", "\xF0\x9D\x90\x80", true}, // U+1D400 MATHEMATICAL BOLD CAPITAL A
        {"\\p{Ll}", "\xF0\x9D\x90\x80", false},
        {"\\p{L}", "\xF0\xA0\x80\x80", true},  // U+20000, a CJK ideograph
        {"\\p{Lo}", "\xF0\x90\x8C\xB0", true}, // U+10330 GOTHIC LETTER AHSA
        {"\\d", "\xF0\x9D\x9F\x8E", true},     // U+1D7CE MATHEMATICAL BOLD DIGIT ZERO
        {"\\p{Nd}", "\xF0\x9D\x9F\x8E", true},
        {"\\D", "\xF0\x9D\x9F\x8E", false},
        {"\\P{L}", "\xF0\x9D\x9F\x8E", true},
        {"\\p{So}", "\xF0\x9D\x84\x80", true}, // U+1D100 MUSICAL SYMBOL SINGLE BARLINE
        {"\\p{Cf}", "\xF3\xA0\x80\x81", true}, // U+E0001 LANGUAGE TAG
        {"\\p{Co}", "\xF3\xB0\x80\x80", true}, // U+F0000, private use
        {"\\p{C}", "\xF3\xB0\x80\x80", true},
        {"\\p{Cn}", "\xF0\x9D\x90\x80", false},
        {"\\w", "\xF0\x9D\x90\x80", true},
        {"\\w", "\xF3\xA0\x80\x81", false}, // a format character
        {"\\W", "\xF3\xB0\x80\x80", true},
        {"[\\p{L}-[\\p{Lu}]]", "\xF0\x9D\x90\x80", false},
        {"[\\p{L}-[\\p{Lu}]]", "\xF0\x9D\x90\x9A", true}, // U+1D41A MATHEMATICAL BOLD SMALL A
        {"\\i", "\xF0\x90\x8C\xB0", false},
        {"\\c", "\xF0\x90\x8C\xB0", false},
        {"\\I\\C", "\xF0\x90\x8C\xB0\xF0\x90\x8C\xB0", true},
        {"\\p{IsGothic}", "\xF0\x90\x8C\xB0", true},
    };
    for (const auto& c : kCases) {
        // The value is traced as raw UTF-8 bytes.
        SCOPED_TRACE(std::string(c.pattern) + " on " + c.value);
        // A count above 1000 keeps the pattern on the library's matcher, which reads the same tables.
        for (const std::string& more : {std::string(), std::string("|x{1001}")}) {
            // Each case runs twice: as given, and with an alternative whose count keeps it on the
            // library's matcher. Both must give the same verdict.
            auto results = Check(c.pattern + more, c.value);
            ASSERT_TRUE(results);
            EXPECT_TRUE(results->m_done) << qv::U8(results->m_generalMessage);
            EXPECT_EQ(results->m_valid, c.valid) << more;
        }
    }
}

// Alternations nested `levels` deep under a count above 1000 (the library's matcher goes one
// level deeper for each character and each level).
std::string NestedAlternation(int levels) {
    // Each round wraps the pattern and adds one more letter alternative, cycling from 'c' through
    // twenty letters. With one level the result is "((a|b)|c){1001,}". With 19 levels the letters
    // run from 'c' to 'u'. Only 'a' and 'b' appear in the values below.
    std::string pattern = "a|b";
    for (int i = 0; i < levels; ++i)
        pattern = "(" + pattern + ")|" + static_cast<char>('c' + i % 20);
    return "(" + pattern + "){1001,}";
}

TEST_F(XSDPatterns, TheLibraryMatcherGoesAsDeepAsTheValueAndThePatternNeed) {
    // The cases depend on the count. Repeat("ab", 2048) is exactly 4096 characters, while the test
    // below refuses a value of 6000 characters as longer than 4096. The value "ab" repeated 500
    // times gives only 1000 of the 1001 repeats required. 'x' is in none of the alternatives.
    const std::string pattern = NestedAlternation(19);
    const struct {
        std::string value;
        std::string more; // further facets
        bool valid;
    } kCases[] = {
        {Repeat("ab", 2048), "", true},
        {Repeat("ab", 500), "", false}, // 1000 characters, fewer than the count
        {Repeat("ab", 1000) + "x", "", false},
        // Matched while the schema is read: the enumeration value against the pattern.
        {Repeat("ab", 1000), "<xs:enumeration value='" + Repeat("ab", 1000) + "'/>", true},
        {"ab", "<xs:enumeration value='" + Repeat("ab", 1000) + "'/>", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.value.size()) + " characters" +
                     (c.more.empty() ? "" : ", enumeration"));
        // On a worker's small stack too: the library's matcher runs on a stack of its own.
        for (const std::size_t stack : {std::size_t{0}, std::size_t{256 * 1024}}) {
            std::unique_ptr<LXercesValidateResults> results;
            // A zero stack size means running on the test's own thread. Otherwise the check runs
            // on a separate stack of 256 KiB.
            if (stack)
                qv::RunWithLargeStack([&] { results = Check(pattern, c.value, c.more); }, stack);
            else
                results = Check(pattern, c.value, c.more);
            ASSERT_TRUE(results);
            EXPECT_TRUE(results->m_done) << qv::U8(results->m_generalMessage);
            EXPECT_EQ(results->m_valid, c.valid);
        }
    }
}

// Calls itself until the guard ends it.
[[gnu::noinline]] int StepDeeper(int depth) {
    // The volatile 128-byte frame is written and read back, so each call takes real stack space
    // that the compiler cannot drop.
    volatile char frame[128];
    frame[0] = static_cast<char>(depth);
    // Each level reports one step to the guard. The test below expects the guard to end the
    // descent by throwing OutOfMemoryException.
    LPatternMatchGuard::Step();
    // The guard normally ends the descent long before this. The check keeps depth + 1 from
    // overflowing a signed int.
    if (depth == std::numeric_limits<int>::max())
        return 0;
    // Adding frame[0] after the call returns keeps the call from being a tail call. Every level
    // therefore keeps its frame on the stack.
    return StepDeeper(depth + 1) + frame[0];
}

TEST(PatternMatchGuard, AMatchDeeperThanTheStackAllowsIsGivenUpWithItsReason) {
    bool ended = false;
    LPatternMatchGuard::Trip trip = LPatternMatchGuard::Trip::None;
    std::string text;
    qv::RunWithLargeStack(
        [&] {
            // The guard's scope stays open around both the descent and the reads of Tripped and
            // TrippedText below.
            LPatternMatchGuard::Scope scope(nullptr, nullptr);
            try {
                StepDeeper(0);
            } catch (const xercesc::OutOfMemoryException&) {
                ended = true;
            }
            // Read after the throw but still inside the scope. Running out of stack is reported
            // under the Steps trip, with text that names the stack.
            trip = LPatternMatchGuard::Tripped();
            text = qv::U8(LPatternMatchGuard::TrippedText());
        },
        1024 * 1024);
    EXPECT_TRUE(ended);
    EXPECT_EQ(trip, LPatternMatchGuard::Trip::Steps);
    EXPECT_NE(text.find("past the stack it may use"), std::string::npos) << text;
}

TEST_F(XSDPatterns, PatternsTooLargeToCompileOrValuesTooLongForTheLibraryAreNotChecked) {
    const struct {
        std::string pattern;
        std::string value;
        const char* reason;
    } kCases[] = {
        {"((a|b){1,1000}){1,1000}", "ab", "it is too large to compile"},
        {"(a|b){1,1000000}", "ab", "it is too large to compile"},
        {"a{2147483647}", "a", "it is too large to compile"},
        {Repeat("(", 300) + "a" + Repeat(")", 300), "a", "nest more than 200 deep"},
        {"(a|b)*c{1001}", Repeat("ab", 3000), "longer than 4096 characters"},
        {"(a*)*b|x{1001}", "ac", "repeats a part that may match nothing"},
        {"(a{0,2}|b?)+c{1001}", "ac", "repeats a part that may match nothing"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pattern.substr(0, 40));
        auto results = Check(c.pattern, c.value);
        ASSERT_TRUE(results);
        // A check that is given up reports neither done nor valid.
        EXPECT_FALSE(results->m_done);
        EXPECT_FALSE(results->m_valid);
        const std::string message = qv::U8(results->m_generalMessage);
        // The message must start with the pattern and "was given up: "; the specific reason may
        // appear anywhere after that.
        EXPECT_EQ(message.rfind("Not checked: Matching a value against the pattern \"" + c.pattern +
                                    "\" was given up: ",
                                0),
                  0u)
            << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
}

// The linear matcher reads the dialect as the library's matcher does.
TEST(XSDPatternTranslation, VerdictsAgreeWithTheLibraryMatcher) {
    const struct {
        const char* pattern; // UTF-8
        const char* value;
    } kCases[] = {
        {"[a-z-[aeiou]]+", "bcd"},
        {"[a-z-[aeiou]]+", "bad"},
        {"[\\p{L}-[\\p{Lu}]]+", "abc\xC3\xA9"},
        {"[\\p{L}-[\\p{Lu}]]+", "aBc"},
        {"\\i\\c*", "_a1.-"},
        {"\\i\\c*", "1a"},
        {"\\I\\C", "1 "},
        {"\\w+", "a\xC3\xA9"},
        {"\\w+", "a,b"},
        {"\\W", "!"},
        {"\\d+", "\xD9\xA3\xD9\xA4"}, // Arabic-Indic digits
        {"\\D", "5"},
        {"\\s\\S", " a"},
        {"\\s", "\xC2\xA0"},
        {"\\p{IsBasicLatin}+", "abc"},
        {"\\p{IsBasicLatin}+", "\xC3\xA9"},
        {"\\p{IsGreek}", "\xCE\xB1"},
        {"\\P{Nd}+", "a1"},
        {"\\p{So}+", "\xF0\x9F\x98\x80"},
        {".", "\xF0\x9F\x98\x80"},
        {".", "\n"},
        {"a.c", "a\rc"},
        {"[^\\n]", "\n"},
        {"\\.\\*\\?\\{\\}\\[\\]\\(\\)\\|\\\\\\+\\^\\$", ".*?{}[]()|\\+^$"},
        {"a{2,3}", "aaaa"},
        {"a{2,}", "aaaaa"},
        {"a{0}", ""},
        {"(ab)?c?", "abc"},
        {"x|xy|xyz", "xyz"},
        {"", ""},
        {"", "a"},
        {"[a-]+", "a-a"},
        {"[\\-a]+", "-a"},
        {"\\x{41}", "A"},
        {"^a$", "^a$"},
        // Past U+FFFF: the categories completed there, and classes over both planes.
        {"\\p{Lu}", "\xF0\x9D\x90\x80"},
        {"\\P{Lu}", "\xF0\x9D\x90\x80"},
        {"[\\p{L}-[\\p{Lu}]]", "\xF0\x9D\x90\x9A"},
        {"\\w", "\xF3\xA0\x80\x81"},
        {"\\d\\d", "1\xF0\x9D\x9F\x8E"},
        {"[^\\p{Nd}]", "\xF0\x9D\x9F\x8E"},
        {".\\p{Co}", "\xF0\x9F\x98\x80\xF3\xB0\x80\x80"},
    };
    int matched = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.pattern) + " on \"" + c.value + "\"");
        const std::u16string pattern = qv::Utf8ToUtf16(c.pattern);
        const std::u16string value = qv::Utf8ToUtf16(c.value);
        bool library = false;
        bool linear = false;
        bool libraryThrew = false;
        try {
            // Both verdicts come from the same compiled expression. LibraryMatches gives the one
            // kept as the library's, and matches() the one kept as linear.
            xercesc::RegularExpression expression(pattern.c_str(), u"X");
            library = xsdpattern::LibraryMatches(expression, value.c_str());
            linear = expression.matches(value.c_str());
        } catch (const xercesc::XMLException&) {
            libraryThrew = true;
        }
        const auto compiled = xsdpattern::Get(pattern);
        if (libraryThrew) {
            EXPECT_FALSE(compiled);
            continue;
        }
        ASSERT_TRUE(compiled);
        // A null re2 means the pattern was not translated; `why` gives the reason.
        EXPECT_TRUE(compiled->re2) << compiled->why;
        EXPECT_EQ(linear, library);
        matched += linear ? 1 : 0;
    }
    // More than five matching cases ensures the comparison is not passing only because both sides
    // always say no.
    EXPECT_GT(matched, 5);
}

// A pattern of more than 256 classes of characters (300 ideographs, each its own) is written for
// RE2 in UTF-8; the verdicts stay the library's.
TEST(XSDPatternTranslation, PatternsOfManyClassesKeepTheirVerdicts) {
    std::u16string alternatives;
    // The 300 alternatives run from U+4E00 to U+4F2B. U+4F2C is the first code point outside them.
    for (char16_t c = 0x4E00; c < 0x4E00 + 300; ++c) {
        if (!alternatives.empty())
            alternatives += u'|';
        alternatives += c;
    }
    const std::u16string pattern = u"(" + alternatives + u"){2,3}";
    const auto compiled = xsdpattern::Get(pattern);
    ASSERT_TRUE(compiled);
    ASSERT_TRUE(compiled->re2) << compiled->why;
    xercesc::RegularExpression expression(pattern.c_str(), u"X");
    // The values test both ends of {2,3} and the last alternative. Two and three characters match,
    // including U+4F2B. One character is too few, U+4F2C is not an alternative, and four
    // characters are too many.
    for (const std::u16string& value :
         {std::u16string(u"\u4E00\u4E01"), std::u16string(u"\u4E00\u4E2B\u4F2B"), std::u16string(u"\u4E00"),
          std::u16string(u"\u4E00\u4F2C"), std::u16string(u"\u4E00\u4E00\u4E00\u4E00")}) {
        SCOPED_TRACE(qv::U8(value));
        EXPECT_EQ(expression.matches(value.c_str()), xsdpattern::LibraryMatches(expression, value.c_str()));
    }
    EXPECT_TRUE(expression.matches(u"\u4E00\u4E2B\u4F2B"));
    EXPECT_FALSE(expression.matches(u"\u4E00\u4F2C"));
}

} // namespace
