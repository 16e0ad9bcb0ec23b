// Occurrence counts, length and digits facets and pattern counts past 32 bits: the library reads them wrapped
// around (minOccurs="4294967296" as 0, maxLength="4294967297" as 1, maxOccurs="2147483648" as a
// negative count) and gave wrong verdicts. Such a schema is refused with the place of the number,
// and the document is not checked; xmllint, the oracle, never gets another verdict than ours.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/validation/LXercesGrammarCache.h"
#include "engine/validation/LXercesValidator.h"
#include "platform/Utf.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace {

const auto* g_env = testing::AddGlobalTestEnvironment(new XercesTestEnv);

using qv::test::U16Path;
using qv::test::WriteFileBytes;

// What xmllint makes of a case: the document valid, invalid, or the schema refused.
enum class Oracle { Valid, Invalid, RefusesSchema };

struct NumberCase {
    const char* name;
    std::string declaration; // the declaration of <r>, on line 2 of the schema
    std::string content;     // the content of <r>
    Oracle oracle;
    const char* refused = nullptr; // the number refused ("attribute=\"value\""), or null: a verdict
};

std::string Particle(const std::string& counts) {
    return "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='a' " + counts +
           "/></xs:sequence></xs:complexType></xs:element>";
}
std::string Facet(const std::string& base, const std::string& facet) {
    return "<xs:element name='r'><xs:simpleType><xs:restriction base='xs:" + base + "'><xs:" + facet +
           "/></xs:restriction></xs:simpleType></xs:element>";
}

// The wrapped numbers gave the verdict opposite to the oracle's, or none where it refuses.
const NumberCase kCases[] = {
    {"minOccurs past 32 bits", Particle("minOccurs='4294967296' maxOccurs='unbounded'"), "<a/>",
     Oracle::Invalid, "minOccurs=\"4294967296\""},
    {"maxOccurs past 31 bits", Particle("maxOccurs='2147483648'"), "<a/>", Oracle::RefusesSchema,
     "maxOccurs=\"2147483648\""},
    {"maxOccurs with sign and zeros", Particle("maxOccurs=' +004294967297 '"), "<a/>", Oracle::RefusesSchema,
     "maxOccurs=\" +004294967297 \""},
    {"maxLength past 32 bits", Facet("string", "maxLength value='4294967297'"), "ab", Oracle::Valid,
     "maxLength=\"4294967297\""},
    {"minLength past 32 bits", Facet("string", "minLength value='4294967296'"), "ab", Oracle::Invalid,
     "minLength=\"4294967296\""},
    {"length past 32 bits", Facet("string", "length value='4294967296'"), "ab", Oracle::Invalid,
     "length=\"4294967296\""},
    {"totalDigits past 32 bits", Facet("decimal", "totalDigits value='4294967297'"), "12", Oracle::Valid,
     "totalDigits=\"4294967297\""},
    {"pattern count past 31 bits", Facet("string", "pattern value='a{2147483648}'"), "aaa",
     Oracle::RefusesSchema, "The count 2147483648 in pattern \"a{2147483648}\""},
    {"pattern count past 32 bits", Facet("string", "pattern value='(ab){4294967297}'"), "ab",
     Oracle::RefusesSchema, "The count 4294967297 in pattern \"(ab){4294967297}\""},
    {"pattern upper count past 31 bits", Facet("string", "pattern value='[{]{1,2147483648}'"), "{",
     Oracle::RefusesSchema, "The count 2147483648 in pattern \"[{]{1,2147483648}\""},
    // Within 31 bits the library's verdict stands, and is the oracle's.
    {"pattern count kept, escaped brace", Facet("string", "pattern value='a\\{2147483648\\}'"),
     "a{2147483648}", Oracle::Valid},
    {"maxOccurs kept, too many", Particle("maxOccurs='2'"), "<a/><a/><a/>", Oracle::Invalid},
    {"minOccurs kept, enough", Particle("minOccurs='2' maxOccurs='unbounded'"), "<a/><a/>", Oracle::Valid},
    {"maxLength kept, at the limit", Facet("string", "maxLength value='2147483647'"), "ab", Oracle::Valid},
    {"maxLength kept, too long", Facet("string", "maxLength value='1'"), "ab", Oracle::Invalid},
    // Values in their value space: a length counts characters (the library counted UTF-16 units),
    // a hexBinary value is its octets, a base64Binary value has no blanks, a float is 32 bits.
    {"length of a non-BMP character", Facet("string", "length value='1'"), "\xF0\x9F\x98\x80", Oracle::Valid},
    {"minLength of a non-BMP character", Facet("string", "minLength value='2'"), "\xF0\x9F\x98\x80",
     Oracle::Invalid},
    {"maxLength of an anyURI", Facet("anyURI", "maxLength value='1'"), "\xF0\x9F\x98\x80", Oracle::Valid},
    {"length of a token", Facet("token", "length value='2'"), "a\xF0\x9F\x98\x80", Oracle::Valid},
    {"length of a token, too long", Facet("token", "maxLength value='1'"), "a\xF0\x9F\x98\x80",
     Oracle::Invalid},
    {"hexBinary enumeration by octets", Facet("hexBinary", "enumeration value='0a'"), "0A", Oracle::Valid},
    {"hexBinary enumeration, another octet", Facet("hexBinary", "enumeration value='0a'"), "0B",
     Oracle::Invalid},
    {"hexBinary length in octets", Facet("hexBinary", "length value='1'"), "0a", Oracle::Valid},
    {"base64Binary enumeration without blanks", Facet("base64Binary", "enumeration value='AQ ID'"), "AQID",
     Oracle::Valid},
    {"float enumeration by value", Facet("float", "enumeration value='0.1'"), "0.10000000149011612",
     Oracle::Valid},
    {"float enumeration, rounded to the same float", Facet("float", "enumeration value='1'"), "1.00000001",
     Oracle::Valid},
    {"float enumeration, another float", Facet("float", "enumeration value='0.1'"), "0.1000001",
     Oracle::Invalid},
    {"double enumeration by value", Facet("double", "enumeration value='1'"), "1.0000000000000001",
     Oracle::Valid},
};

TEST(SchemaNumbers, NumbersPastWhatTheLibraryHoldsAreRefusedNeverMisjudged) {
    qv::test::TempDir dir;
    for (const NumberCase& c : kCases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(dir / "numbers.xsd", "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>\n" +
                                                c.declaration + "\n</xs:schema>\n");
        WriteFileBytes(dir / "doc.xml", "<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
                                        "xsi:noNamespaceSchemaLocation='numbers.xsd'>" +
                                            c.content + "</r>");
        // As a hint, as an external schema, and the schema file checked itself.
        LXercesValidator validator;
        validator.SetSAXMode(true);
        ASSERT_TRUE(validator.Init(nullptr, nullptr, false));
        auto byHint = validator.ValidateFile(U16Path(dir / "doc.xml"));
        auto external = validator.ValidateFile(U16Path(dir / "doc.xml"), 0, U16Path(dir / "numbers.xsd"));
        auto schemaFile = validator.ValidateFile(U16Path(dir / "numbers.xsd"));
        ASSERT_TRUE(byHint && external && schemaFile);
        // As the console tool checks several files: the grammars compiled once and shared.
        LXercesGrammarCache cache;
        LXercesValidator sharing;
        sharing.SetSAXMode(true);
        ASSERT_TRUE(sharing.Init(nullptr, nullptr, false));
        sharing.SetGrammarCache(&cache);
        auto shared = sharing.ValidateFile(U16Path(dir / "doc.xml"));
        ASSERT_TRUE(shared);

        const std::optional<int> oracle =
            qv::test::ProgramStatus({"xmllint", "--noout", "--nonet", "--schema",
                                     (dir / "numbers.xsd").string(), (dir / "doc.xml").string()});
        ASSERT_TRUE(oracle) << "xmllint did not run";
        // xmllint ends with 5 when the schema does not compile, 3 for an invalid document.
        EXPECT_EQ(*oracle, c.oracle == Oracle::RefusesSchema ? 5 : c.oracle == Oracle::Invalid ? 3 : 0);
        if (!c.refused) {
            EXPECT_TRUE(byHint->m_done);
            EXPECT_EQ(byHint->m_valid, c.oracle == Oracle::Valid);
            EXPECT_EQ(external->m_valid, byHint->m_valid);
            EXPECT_EQ(shared->m_valid, byHint->m_valid);
            EXPECT_TRUE(schemaFile->m_valid);
            continue;
        }
        // Refused wherever the schema is read, at the number's place in the schema.
        const std::string expected =
            "Not checked: " + std::string(c.refused) +
            " is larger than 2147483647, the largest number the validator holds: the "
            "schema is refused (" +
            (dir / "numbers.xsd").string() + ", line 2, column ";
        for (const LXercesValidateResults* results :
             {byHint.get(), external.get(), schemaFile.get(), shared.get()}) {
            EXPECT_FALSE(results->m_done);
            EXPECT_FALSE(results->m_valid);
            EXPECT_EQ(qv::U8(results->m_generalMessage).rfind(expected, 0), 0u)
                << qv::U8(results->m_generalMessage);
        }
    }
}

} // namespace

namespace {

// Years, duration fields and fractional seconds: the library holds them in an int and a double and
// read "2147485648-01-01" as a year before 2000, "P4294967306Y" as ten years. A value (a facet's or
// the document's) with a number it cannot compare whole leaves the document not checked, naming the
// value; within that the verdicts are xmllint's.
TEST(SchemaNumbers, DateAndDurationNumbersAreComparedWholeOrNotChecked) {
    const struct {
        const char* type;
        const char* facet;
        const char* content;
        const char* refused; // the value named, or null: xmllint's verdict
        bool valid = false;
    } kCases[] = {
        {"date", "maxInclusive value='2000-01-01'", "2147485648-01-01", "2147485648-01-01"},
        {"gYear", "minInclusive value='2147483648'", "1999", "2147483648"},
        {"duration", "maxInclusive value='P10Y'", "P1000000000000000000000Y", "P1000000000000000000000Y"},
        {"date", "maxInclusive value='4294969296-01-01'", "2001-01-01", "4294969296-01-01"},
        {"dateTime", "maxExclusive value='2000-01-01T00:00:00'", "2147485648-01-01T00:00:00",
         "2147485648-01-01T00:00:00"},
        {"gYearMonth", "minExclusive value='2147483648-01'", "1999-01", "2147483648-01"},
        {"duration", "minInclusive value='PT1S'", "PT4294967296S", nullptr, true},
        {"duration", "maxInclusive value='P10Y'", "P4294967306Y", nullptr, false},
        // Past the 15 digits a double keeps apart (xmllint reads it as 0.1 too).
        {"dateTime", "maxInclusive value='2000-01-01T00:00:00.1'", "2000-01-01T00:00:00.10000000000000000001",
         "2000-01-01T00:00:00.10000000000000000001"},
        // Within what the validator compares whole.
        {"date", "maxInclusive value='2000-01-01'", "999999999-01-01", nullptr, false},
        {"date", "maxInclusive value='2000-01-01'", "-999999999-01-01", nullptr, true},
        {"duration", "maxInclusive value='P10Y'", "P000000000011Y", nullptr, false},
        {"duration", "maxInclusive value='P10Y'", "P9Y11M", nullptr, true},
        {"dateTime", "maxExclusive value='2000-01-01T00:00:00.1'", "2000-01-01T00:00:00.0999999", nullptr,
         true},
    };
    qv::test::TempDir dir;
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.facet + ": " + c.content);
        WriteFileBytes(dir / "numbers.xsd", "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>\n" +
                                                Facet(c.type, c.facet) + "\n</xs:schema>\n");
        WriteFileBytes(dir / "doc.xml",
                       std::string("<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
                                   "xsi:noNamespaceSchemaLocation='numbers.xsd'>") +
                           c.content + "</r>");
        LXercesValidator validator;
        validator.SetSAXMode(true);
        ASSERT_TRUE(validator.Init(nullptr, nullptr, false));
        auto results = validator.ValidateFile(U16Path(dir / "doc.xml"));
        ASSERT_TRUE(results);
        const std::string message = qv::U8(results->m_generalMessage);
        if (!c.refused) {
            EXPECT_TRUE(results->m_done) << message;
            EXPECT_EQ(results->m_valid, c.valid);
            const std::optional<int> oracle =
                qv::test::ProgramStatus({"xmllint", "--noout", "--nonet", "--schema",
                                         (dir / "numbers.xsd").string(), (dir / "doc.xml").string()});
            ASSERT_TRUE(oracle) << "xmllint did not run";
            EXPECT_EQ(*oracle, c.valid ? 0 : 3);
            continue;
        }
        EXPECT_FALSE(results->m_done);
        EXPECT_FALSE(results->m_valid);
        EXPECT_EQ(message.rfind("Not checked: The value \"" + std::string(c.refused) + "\" holds ", 0), 0u)
            << message;
        EXPECT_NE(message.find("more than the validator compares whole"), std::string::npos) << message;
    }
}

} // namespace

namespace {

// A value past a range facet is reported with the facet's own relation: a value at a minExclusive
// facet must be greater than it (the library's text said "greater than or equal to").
TEST(SchemaNumbers, RangeFacetMessagesStateTheLimitRightly) {
    const struct {
        const char* base;
        const char* facet;
        const char* value;
        const char* message;
    } kCases[] = {
        {"integer", "minExclusive value='5'", "5",
         "value '5' must be greater than minExclusive facet value '5'"},
        {"decimal", "minExclusive value='1.5'", "1.2",
         "value '1.2' must be greater than minExclusive facet value '1.5'"},
        {"date", "minExclusive value='2020-01-01'", "2020-01-01",
         "value '2020-01-01' must be greater than minExclusive facet value '2020-01-01'"},
        {"integer", "maxExclusive value='5'", "5",
         "value '5' must be less than maxExclusive facet value '5'"},
        {"integer", "minInclusive value='5'", "4",
         "value '4' must be greater than or equal to minInclusive facet value '5'"},
        {"integer", "maxInclusive value='5'", "6",
         "value '6' must be less than or equal to maxInclusive facet value '5'"},
    };
    qv::test::TempDir dir;
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.base) + " " + c.facet);
        WriteFileBytes(dir / "range.xsd", "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>" +
                                              Facet(c.base, c.facet) + "</xs:schema>");
        WriteFileBytes(dir / "doc.xml",
                       std::string("<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
                                   "xsi:noNamespaceSchemaLocation='range.xsd'>") +
                           c.value + "</r>");
        LXercesValidator validator;
        validator.SetSAXMode(true);
        ASSERT_TRUE(validator.Init(nullptr, nullptr, false));
        auto results = validator.ValidateFile(U16Path(dir / "doc.xml"));
        ASSERT_TRUE(results && results->m_done);
        EXPECT_FALSE(results->m_valid);
        ASSERT_GE(results->GetCount(), 1u);
        EXPECT_EQ(qv::U8(results->GetResult(0)->GetDescription()), c.message);
    }
}

} // namespace
