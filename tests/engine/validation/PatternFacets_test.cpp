// Pattern facets that the linear matcher cannot take (a count above 1000 here) are matched by the
// library's own matcher with a bound on its steps: ordinary patterns give the library's verdicts,
// and patterns that backtrack without end are given up at the bound (or at the check's stop or
// time-out), which leaves the document not checked.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/regx/RegularExpression.hpp>

#include "engine/validation/LBoundedRegularExpression.h"
#include "engine/validation/LPatternMatchGuard.h"
#include "engine/validation/LXercesValidator.h"
#include "engine/validation/XSDPatternMatcher.h"
#include "engine/xml/LStringInputSource.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace {

const auto* g_env = testing::AddGlobalTestEnvironment(new XercesTestEnv);

using qv::test::U16Path;
using qv::test::WriteFileBytes;

struct PatternCase {
    const char* pattern; // UTF-8
    const char* value;   // UTF-8
};

// XML Schema's regular expressions: implicit anchoring, class subtraction, the name and digit
// escapes, blocks and categories, characters beyond the BMP, alternatives, counts.
const PatternCase kOrdinary[] = {
    {"[a-z]+", "abc"},
    {"[a-z]+", "ab1"},
    {"[a-z]+", "xabcx1"},
    {"\\d{3}-\\d{4}", "555-1234"},
    {"\\d{3}-\\d{4}", "5555-123"},
    {"[a-z-[aeiou]]+", "bcd"},
    {"[a-z-[aeiou]]+", "bad"},
    {"\\i\\c*", "_a1.-"},
    {"\\i\\c*", "1a"},
    {"\\I\\C", "1 "},
    {"\\I\\C", "ab"},
    {"\\w+", "abc"},
    {"\\w+", "a b"},
    {"\\p{IsBasicLatin}+", "abc"},
    {"\\p{IsBasicLatin}+", "\xC3\xA9t\xC3\xA9"},
    {"\\p{Lu}\\p{Ll}*", "Abc"},
    {"\\p{Lu}\\p{Ll}*", "abc"},
    {"\\P{Nd}+", "abc"},
    {"\\P{Nd}+", "a1"},
    {"\\p{So}+", "\xF0\x9F\x98\x80\xE2\x98\x83"},
    {"\\p{So}+", "\xF0\x9F\x98\x80x"},
    {".", "\xF0\x9F\x98\x80"},
    {"(ab|cd)*e?", "abcde"},
    {"(ab|cd)*e?", "abce"},
    {"a{2,3}", "aaa"},
    {"a{2,3}", "aaaa"},
    {"x|xy|xyz", "xyz"},
    {"x|xy|xyz", "xz"},
    {".*", ""},
    {"", ""},
    {"", "a"},
    {"[^abc]", "d"},
    {"[^abc]", "a"},
    {"\\.\\*\\?", ".*?"},
    {"\\.\\*\\?", "ab?"},
    {"(\\d+\\.)+\\d+", "1.2.3"},
    {"(\\d+\\.)+\\d+", "1..2"},
    {"\\s*\\S+\\s*", " a "},
    {"(a|aa)*c", "aaaac"},
    {"(a|aa)*c", "aaaab"},
    {"(a+)+b", "aaab"},
    {"(a+)+b", "aaac"},
    {"([A-Z]{2}|[0-9]{3})(-[a-z]+)*", "AB-cd-ef"},
    {"([A-Z]{2}|[0-9]{3})(-[a-z]+)*", "ABC-cd"},
};

std::u16string Text(const char* utf8) {
    return qv::Utf8ToUtf16(utf8);
}

// The library's own matcher's verdict, from its own expression as a facet builds it.
bool LibraryMatches(const std::u16string& pattern, const std::u16string& value) {
    xercesc::RegularExpression expression(pattern.c_str(), u"X");
    return xsdpattern::LibraryMatches(expression, value.c_str());
}

TEST(PatternFacets, OrdinaryPatternsKeepTheLibraryVerdicts) {
    int matched = 0;
    for (const PatternCase& c : kOrdinary) {
        SCOPED_TRACE(std::string(c.pattern) + " on \"" + c.value + "\"");
        const std::u16string pattern = Text(c.pattern);
        const std::u16string value = Text(c.value);
        LBoundedRegularExpression bounded(pattern.c_str(), xercesc::XMLPlatformUtils::fgMemoryManager);
        const bool verdict = bounded.matches(value.c_str());
        EXPECT_EQ(verdict, LibraryMatches(pattern, value));
        matched += verdict ? 1 : 0;
    }
    // The table holds both verdicts in number.
    EXPECT_GT(matched, 10);
    EXPECT_LT(matched, static_cast<int>(std::size(kOrdinary)) - 10);
}

TEST(PatternFacets, LongValuesOfPatternsThatDoNotBacktrackStayWithinTheBound) {
    const std::u16string value(1u << 20, u'a');
    LBoundedRegularExpression letters(u"[a-z]*", xercesc::XMLPlatformUtils::fgMemoryManager);
    EXPECT_TRUE(letters.matches(value.c_str()));
    LBoundedRegularExpression words(u"(\\w+\\s?)*", xercesc::XMLPlatformUtils::fgMemoryManager);
    EXPECT_TRUE(words.matches((value + u" b").c_str()));
}

struct Hostile {
    const char* pattern;
    std::u16string value;
};

const Hostile kHostile[] = {
    {"(a+)+b|x{1001}", std::u16string(40, u'a') + u"c"},
    {"(a|aa)*c|x{1001}", std::u16string(60, u'a')},
};

// Why a match of a hostile value ended, under the given stop and deadline.
LPatternMatchGuard::Trip EndOfMatch(const Hostile& h, const std::atomic<bool>* stop,
                                    const std::chrono::steady_clock::time_point* deadline) {
    const std::u16string pattern = Text(h.pattern);
    LBoundedRegularExpression expression(pattern.c_str(), xercesc::XMLPlatformUtils::fgMemoryManager);
    LPatternMatchGuard::Scope scope(stop, deadline);
    EXPECT_THROW(expression.matches(h.value.c_str()), xercesc::OutOfMemoryException);
    return LPatternMatchGuard::Tripped();
}

TEST(PatternFacets, BacktrackingEndsAtTheBoundTheStopOrTheDeadline) {
    const std::atomic<bool> stopped{true};
    const auto past = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    for (const Hostile& h : kHostile) {
        SCOPED_TRACE(h.pattern);
        EXPECT_EQ(EndOfMatch(h, nullptr, nullptr), LPatternMatchGuard::Trip::Steps);
        EXPECT_EQ(EndOfMatch(h, &stopped, nullptr), LPatternMatchGuard::Trip::Stopped);
        EXPECT_EQ(EndOfMatch(h, nullptr, &past), LPatternMatchGuard::Trip::TimedOut);
    }
}

// A schema whose types carry patterns (in an element's content, a root attribute, a type derived
// in two steps, a list and a union) and documents whose values use them.
constexpr const char* kSchema = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:simpleType name="code"><xs:restriction base="xs:string"><xs:pattern value="[A-Z]{2}\d+"/>
  </xs:restriction></xs:simpleType>
  <xs:simpleType name="shortCode"><xs:restriction base="code"><xs:pattern value=".{3}"/>
  </xs:restriction></xs:simpleType>
  <xs:element name="doc"><xs:complexType><xs:sequence>
    <xs:element name="blowup" minOccurs="0"><xs:simpleType><xs:restriction base="xs:string">
      <xs:pattern value="(a+)+b|x{1001}"/></xs:restriction></xs:simpleType></xs:element>
    <xs:element name="short" type="shortCode" minOccurs="0"/>
    <xs:element name="codes" minOccurs="0"><xs:simpleType><xs:list itemType="code"/></xs:simpleType>
    </xs:element>
    <xs:element name="either" minOccurs="0"><xs:simpleType><xs:union memberTypes="code">
      <xs:simpleType><xs:restriction base="xs:string"><xs:pattern value="\p{Ll}+"/></xs:restriction>
      </xs:simpleType></xs:union></xs:simpleType></xs:element>
  </xs:sequence>
  <xs:attribute name="tag"><xs:simpleType><xs:restriction base="xs:string">
    <xs:pattern value="(a|aa)*c|x{1001}"/></xs:restriction></xs:simpleType></xs:attribute>
  </xs:complexType></xs:element>
</xs:schema>
)";

std::string Document(const std::string& tag, const std::string& content) {
    return "<doc xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
           "xsi:noNamespaceSchemaLocation='patterns.xsd'" +
           (tag.empty() ? std::string() : " tag='" + tag + "'") + ">" + content + "</doc>";
}

struct DocumentCase {
    const char* name;
    std::string tag;
    std::string content;
    bool valid;
};

const DocumentCase kDocuments[] = {
    {"plain", "aac", "<blowup>aab</blowup><short>AB1</short><codes>AB1 CD22</codes><either>xyz</either>",
     true},
    {"derived type, second step", "", "<short>AB12</short>", false},
    {"derived type, first step", "", "<short>A12</short>", false},
    {"list item", "", "<codes>AB1 c2</codes>", false},
    {"union member", "", "<either>X1</either>", false},
    {"attribute", "aab", "", false},
};

class PatternDocuments : public testing::Test {
protected:
    void SetUp() override { WriteFileBytes(m_dir / "patterns.xsd", kSchema); }

    std::unique_ptr<LXercesValidateResults> Validate(const std::string& text, bool sax, bool fromText,
                                                     std::int32_t timeout = -1,
                                                     std::int32_t resultLimit = 0) {
        WriteFileBytes(m_dir / "doc.xml", text);
        std::unique_ptr<LStringInputSource> source;
        if (fromText) {
            source = std::make_unique<LStringInputSource>(qv::Utf8ToUtf16(text));
            source->SetSystemIdText(U16Path(m_dir / "doc.xml"));
        }
        LXercesValidator validator(source.get());
        validator.SetSAXMode(sax);
        EXPECT_TRUE(validator.Init(nullptr, nullptr, false));
        LValidateItem item;
        item.m_path = U16Path(m_dir / "doc.xml");
        item.m_timeout = timeout;
        item.m_resultLimit = resultLimit;
        auto results = validator.ValidateXerces(item);
        // The validator goes on normally after a match it gave up.
        validator.SetTextSource(nullptr);
        auto next = validator.ValidateFile(U16Path(m_dir / "after.xml"));
        EXPECT_TRUE(next && next->m_valid) << "the next document";
        return results;
    }

    qv::test::TempDir m_dir;
};

// Every way a document reaches the validator: SAX over the file, DOM over the file, SAX over text.
const std::tuple<bool, bool, const char*> kEntries[] = {
    {true, false, "SAX"}, {false, false, "DOM"}, {true, true, "text"}};

TEST_F(PatternDocuments, VerdictsOfOrdinaryPatterns) {
    WriteFileBytes(m_dir / "after.xml", Document("", ""));
    for (const auto& [sax, fromText, entry] : kEntries)
        for (const DocumentCase& c : kDocuments) {
            SCOPED_TRACE(std::string(entry) + ": " + c.name);
            auto results = Validate(Document(c.tag, c.content), sax, fromText);
            ASSERT_TRUE(results);
            EXPECT_TRUE(results->m_done);
            EXPECT_EQ(results->m_valid, c.valid);
        }
}

TEST_F(PatternDocuments, BacktrackingValuesLeaveTheDocumentNotChecked) {
    WriteFileBytes(m_dir / "after.xml", Document("", ""));
    const std::string as(40, 'a');
    const struct {
        const char* name;
        std::string text;
        const char* pattern;
        const char* place;
    } kCases[] = {
        // The root's own attribute is checked right after the schema is read.
        {"root attribute", Document(std::string(60, 'a'), ""), "(a|aa)*c|x{1001}", "line 1, column"},
        {"element content", Document("", "\n<blowup>" + as + "c</blowup>"), "(a+)+b|x{1001}",
         "line 2, column"},
    };
    for (const auto& [sax, fromText, entry] : kEntries)
        for (const auto& c : kCases) {
            SCOPED_TRACE(std::string(entry) + ": " + c.name);
            auto results = Validate(c.text, sax, fromText);
            ASSERT_TRUE(results);
            EXPECT_FALSE(results->m_done);
            EXPECT_FALSE(results->m_valid);
            const std::string message = qv::U8(results->m_generalMessage);
            EXPECT_EQ(message.rfind("Not checked: Matching a value against the pattern \"" +
                                        std::string(c.pattern) + "\" took more than 100000000 steps",
                                    0),
                      0u)
                << message;
            EXPECT_NE(message.find(c.place), std::string::npos) << message;
        }
}

TEST_F(PatternDocuments, AMatchGivenUpWithTheRecordsFullStillNamesItsPattern) {
    WriteFileBytes(m_dir / "after.xml", Document("", ""));
    // The root attribute's error fills the records before the match is given up.
    const std::string text = Document("aab", "<blowup>" + std::string(40, 'a') + "c</blowup>");
    for (const auto& [sax, fromText, entry] : kEntries) {
        SCOPED_TRACE(entry);
        auto results = Validate(text, sax, fromText, -1, 1);
        ASSERT_TRUE(results);
        EXPECT_FALSE(results->m_valid);
        bool named = false;
        for (std::uint32_t i = 0; i < results->GetCount(); ++i)
            named =
                named || qv::U8(results->GetResult(i)->GetDescription()).find("pattern \"(a+)+b|x{1001}\"") !=
                             std::string::npos;
        EXPECT_TRUE(named) << qv::U8(results->m_generalMessage);
    }
}

TEST_F(PatternDocuments, TheTimeOutEndsAMatch) {
    WriteFileBytes(m_dir / "after.xml", Document("", ""));
    // Through the DOM, where nothing but the matcher looks at the clock once the schema is read.
    // The schema loads well within the time-out; the match (exponential on forty characters)
    // would otherwise run on to its step bound, many times the time-out later.
    auto results =
        Validate(Document("", "<blowup>" + std::string(40, 'a') + "c</blowup>"), false, false, 200);
    ASSERT_TRUE(results);
    EXPECT_FALSE(results->m_done);
    EXPECT_NE(results->m_generalMessage.find(u"time-out"), std::u16string::npos)
        << qv::U8(results->m_generalMessage);
}

} // namespace
