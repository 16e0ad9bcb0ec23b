// Date, time, duration and floating-point values against their facets, each verdict held against
// xmllint's: durations compared with their fractional seconds and their day and month counts in
// closed form, numbers past what the library holds checked wherever no comparison needs them,
// NaN against range facets, no leap second.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/validation/DurationOrder.h"
#include "engine/validation/LXercesValidator.h"
#include "platform/Utf.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace {

// Registers the environment with googletest, which owns it and sets it up before any test in this
// file runs.
const auto* g_env = testing::AddGlobalTestEnvironment(new XercesTestEnv);

using qv::test::U16Path;
using qv::test::WriteFileBytes;

// NotChecked is the verdict when the validator returns no results or reports that it did not
// finish.
enum class Verdict { Valid, Invalid, NotChecked };

// Keeps the validator's general message with the verdict, so a failed expectation prints why the
// verdict came out as it did.
struct Checked {
    Verdict verdict;
    std::string message; // the general message: "Not checked: ... (file, line ..., column ...)"
};

// Each test gets its own temporary directory. Check overwrites the same s.xsd and d.xml there for
// every case, and Oracle reads those two files, so Oracle judges only the case checked just before
// it.
class DateTimeValues : public testing::Test {
public:
    // <r> of a simple type restricting base with facets, and attributes on its declaration (on
    // line 3 of the schema); the document is one line.
    Checked Check(const std::string& base, const std::string& facets, const std::string& content,
                  const std::string& attributes = "") {
        WriteFileBytes(m_dir / "s.xsd",
                       "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>\n<xs:simpleType name='t'>"
                       "<xs:restriction base='xs:" +
                           base + "'>" + facets +
                           "</xs:restriction></xs:simpleType>\n<xs:element name='r' type='t'" + attributes +
                           "/>\n</xs:schema>\n");
        WriteFileBytes(m_dir / "d.xml", "<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
                                        "xsi:noNamespaceSchemaLocation='s.xsd'>" +
                                            content + "</r>\n");
        // A new validator for each case means no state carries over from an earlier case.
        LXercesValidator validator;
        validator.SetSAXMode(true);
        // If Init fails, the test records the failure but still goes on to validate.
        EXPECT_TRUE(validator.Init(nullptr, nullptr, false));
        auto results = validator.ValidateFile(U16Path(m_dir / "d.xml"));
        // With no results at all there is no message to pass on, so a fixed text is returned
        // instead.
        if (!results)
            return {Verdict::NotChecked, "no results"};
        const std::string message = qv::U8(results->m_generalMessage);
        // An unfinished run gets no valid or invalid verdict. Its general message explains why,
        // and the numbers test searches that text.
        if (!results->m_done)
            return {Verdict::NotChecked, message};
        // Only a finished run reads m_valid.
        return {results->m_valid ? Verdict::Valid : Verdict::Invalid, message};
    }

    // xmllint's verdict on the last case checked.
    Verdict Oracle() {
        // An empty optional means xmllint could not be started. The --nonet option keeps xmllint
        // from loading anything over the network.
        const std::optional<int> status =
            qv::test::ProgramStatus({"xmllint", "--noout", "--nonet", "--schema", (m_dir / "s.xsd").string(),
                                     (m_dir / "d.xml").string()});
        EXPECT_TRUE(status) << "xmllint did not run";
        // Any nonzero exit status counts as Invalid. A missing xmllint also yields Invalid, after
        // the expectation above has already failed.
        return status && *status == 0 ? Verdict::Valid : Verdict::Invalid;
    }

    // These paths are built the same way as the files Check writes, so the test can find them in
    // the place the validator reports.
    std::string SchemaPath() { return (m_dir / "s.xsd").string(); }
    std::string DocumentPath() { return (m_dir / "d.xml").string(); }

    qv::test::TempDir m_dir;
};

// One row per case: the base type without its xs: prefix, facet markup placed inside the
// restriction, the content of r, and the expected verdict.
struct VerdictCase {
    const char* base;
    std::string facets;
    std::string content;
    Verdict verdict;
};

// Pass againstOracle as false for rows where xmllint's verdict is known to differ. Oracle has to
// run right after the Check for the same row, because both use the same two files.
void ExpectVerdicts(DateTimeValues& test, const std::vector<VerdictCase>& cases, bool againstOracle) {
    for (const auto& c : cases) {
        // Labels any failure with the base type, the facets and the content.
        SCOPED_TRACE(std::string(c.base) + " " + c.facets + ": " + c.content);
        const Checked checked = test.Check(c.base, c.facets, c.content);
        EXPECT_EQ(checked.verdict, c.verdict) << checked.message;
        if (againstOracle) {
            EXPECT_EQ(test.Oracle(), c.verdict);
        }
    }
}

// For example, Zeros(2) gives "00".
std::string Zeros(int n) {
    return std::string(static_cast<std::size_t>(n), '0');
}

// Fractions are compared by value, so trailing zeros change nothing. PT1.50S equals PT1.5S and so
// fails maxExclusive PT1.5S, while PT1.250S matches the enumeration PT1.25S.
TEST_F(DateTimeValues, DurationsKeepTheirFractionalSeconds) {
    std::vector<VerdictCase> cases = {
        {"duration", "<xs:maxExclusive value='PT1.5S'/>", "PT1.4S", Verdict::Valid},
        {"duration", "<xs:maxExclusive value='PT1.5S'/>", "PT1.50S", Verdict::Invalid},
        {"duration", "<xs:maxExclusive value='PT1.5S'/>", "PT1.6S", Verdict::Invalid},
        {"duration", "<xs:maxInclusive value='PT1.001S'/>", "PT1.002S", Verdict::Invalid},
        {"duration", "<xs:maxInclusive value='PT1.001S'/>", "PT1.001S", Verdict::Valid},
        {"duration", "<xs:maxInclusive value='PT1.001S'/>", "PT1.0009S", Verdict::Valid},
        {"duration", "<xs:maxInclusive value='P1D'/>", "P1DT0.001S", Verdict::Invalid},
        {"duration", "<xs:minExclusive value='P1D'/>", "P1DT0.001S", Verdict::Valid},
        {"duration", "<xs:maxExclusive value='-PT1.4S'/>", "-PT1.5S", Verdict::Valid},
        {"duration", "<xs:maxExclusive value='-PT1.4S'/>", "-PT1.3S", Verdict::Invalid},
        {"duration", "<xs:maxExclusive value='PT1M'/>", "PT59.999S", Verdict::Valid},
        {"duration", "<xs:maxExclusive value='PT1M'/>", "PT60S", Verdict::Invalid},
        {"duration", "<xs:enumeration value='PT1.25S'/>", "PT1.250S", Verdict::Valid},
        {"duration", "<xs:enumeration value='PT1.25S'/>", "PT1.26S", Verdict::Invalid},
    };
    // A difference in the last of 1 to 15 fraction digits.
    for (int digits = 1; digits <= 15; ++digits) {
        // With digits 3, the bound is PT1.001S. PT1.002S goes past it, and PT1.0009S, which has
        // one more digit, stays under it. At digits 15, the valid value has 16 fraction digits.
        const std::string bound = "PT1." + Zeros(digits - 1) + "1S";
        cases.push_back({"duration", "<xs:maxInclusive value='" + bound + "'/>",
                         "PT1." + Zeros(digits - 1) + "2S", Verdict::Invalid});
        cases.push_back({"duration", "<xs:maxInclusive value='" + bound + "'/>",
                         "PT1." + Zeros(digits) + "9S", Verdict::Valid});
    }
    // Every row here must also match xmllint's verdict.
    ExpectVerdicts(*this, cases, true);
}

TEST_F(DateTimeValues, DayAndMonthCountsAreComparedWhole) {
    // P999999998DT24H equals P999999999D exactly. P83333333Y3M is 83333333×12+3 = 999999999
    // months, and the 4M row is one month more. 4294967296 is 2^32 and 4294967306 is 2^32+10, so
    // these verdicts hold only if counts are kept past 32 bits. P1M spans 28 to 31 days depending
    // on the reference date: against P31D it is sometimes less and sometimes equal, so
    // maxInclusive fails, while P32D is greater at every date.
    ExpectVerdicts(
        *this,
        {
            {"duration", "<xs:maxInclusive value='P999999999D'/>", "P1D", Verdict::Valid},
            {"duration", "<xs:maxInclusive value='P999999999D'/>", "P999999998DT24H", Verdict::Valid},
            {"duration", "<xs:maxInclusive value='P999999999D'/>", "P999999999DT1S", Verdict::Invalid},
            {"duration", "<xs:maxInclusive value='P999999999M'/>", "P83333333Y3M", Verdict::Valid},
            {"duration", "<xs:maxInclusive value='P999999999M'/>", "P83333333Y4M", Verdict::Invalid},
            {"duration", "<xs:maxInclusive value='P10Y'/>", "P4294967306Y", Verdict::Invalid},
            {"duration", "<xs:minInclusive value='PT1S'/>", "PT4294967296S", Verdict::Valid},
            // Months against days are in order only where every reference date agrees.
            {"duration", "<xs:maxInclusive value='P30D'/>", "P1M", Verdict::Invalid},
            {"duration", "<xs:maxInclusive value='P31D'/>", "P1M", Verdict::Invalid},
            {"duration", "<xs:maxInclusive value='P32D'/>", "P1M", Verdict::Valid},
            {"duration", "<xs:minInclusive value='P28D'/>", "P1M", Verdict::Invalid},
            {"duration", "<xs:minExclusive value='P365D'/>", "P1Y", Verdict::Invalid},
            {"duration", "<xs:maxExclusive value='P367D'/>", "P1Y", Verdict::Valid},
        },
        true);
}

// Calls the comparison directly with counts far too large to step through. In the first row,
// 999999999999999×12 = 11999999999999988 months. In the third, 999999999999999×24 =
// 23999999999999976 hours.
TEST(DurationOrder, CountsFarPastAnyLoopCompareInClosedForm) {
    const struct {
        const char16_t* a;
        const char16_t* b;
        int order; // the same at every reference date
    } kCases[] = {
        {u"P999999999999999Y", u"P11999999999999988M", 0},
        {u"P999999999999999999Y", u"P999999999999999998Y11M", 1},
        {u"P999999999999999D", u"PT23999999999999976H", 0},
        {u"P999999999999999999D", u"P999999999999999998DT23H59M59.999999999999999999999999999999999999S", 1},
        {u"-P999999999999999999Y", u"-P999999999999999998Y12M", 0},
        {u"-P999999999999999999Y", u"P1D", -1},
        {u"PT0.000000000000000000000000000000000001S", u"PT0S", 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(qv::U8(std::u16string(c.a)) + " against " + qv::U8(std::u16string(c.b)));
        // outcome.at holds one order for each reference date, and compared tells whether the
        // comparison could be made at all.
        const durationorder::Outcome outcome = durationorder::Compare(c.a, c.b);
        ASSERT_TRUE(outcome.compared) << qv::U8(outcome.why);
        // Every reference date must give the expected order, not just one of them.
        for (const int at : outcome.at)
            EXPECT_EQ(at, c.order);
    }
    // Past the digits compared whole: why, and which value.
    const durationorder::Outcome tooLong = durationorder::Compare(u"P1D", u"P1000000000000000000D");
    EXPECT_FALSE(tooLong.compared);
    EXPECT_FALSE(tooLong.whyIsFirst);
    EXPECT_EQ(qv::U8(tooLong.why), "the number 1000000000000000000, past 999999999999999999");
}

// A year, day count or second count beyond the library's range still gets a verdict when no facet
// compares it. When a comparison needs it, the document is not checked, and the message names
// where the value sits.
TEST_F(DateTimeValues, NumbersPastTheLibrarysAreCheckedUnlessAComparisonNeedsThem) {
    const struct {
        const char* base;
        std::string facets;
        std::string attributes; // of the declaration of <r>
        std::string content;
        Verdict verdict;
        int schemaLine = 0; // the place of a value not compared: this line of the schema, else the document
    } kCases[] = {
        {"date", "", "", "1000000000-01-01", Verdict::Valid},
        {"date", "", "", "-1000000000-12-31", Verdict::Valid},
        {"date", "", "", "1000000000-02-29", Verdict::Valid},   // a leap year
        {"date", "", "", "1000000100-02-29", Verdict::Invalid}, // not one
        {"date", "", "", "1000000000-13-01", Verdict::Invalid},
        {"dateTime", "", "", "2147483648-01-01T00:00:00Z", Verdict::Valid},
        {"gYear", "", "", "4294967296", Verdict::Valid},
        {"gYearMonth", "", "", "2147483648-02", Verdict::Valid},
        {"duration", "", "", "PT1000000000S", Verdict::Valid},
        {"duration", "", "", "P4294967296Y4294967296M4294967296DT1H", Verdict::Valid},
        {"duration", "", "", "P1000000000", Verdict::Invalid},
        {"date", "", " default='1000000000-01-01'", "", Verdict::Valid},
        {"date", "<xs:maxInclusive value='3000-01-01'/>", "", "2000-01-01", Verdict::Valid},
        // A comparison that needs the number: at the value in the document...
        {"date", "<xs:maxInclusive value='3000-01-01'/>", "", "1000000000-01-01", Verdict::NotChecked},
        {"duration", "<xs:maxInclusive value='P10Y'/>", "", "P1000000000000000000000D", Verdict::NotChecked},
        // ... in the schema: a facet, an enumeration, a default compared with a facet.
        {"date", "<xs:maxInclusive value='2147483648-01-01'/>", "", "2000-01-01", Verdict::NotChecked, 2},
        {"date", "<xs:enumeration value='1000000000-01-01'/>", "", "2000-01-01", Verdict::NotChecked, 2},
        {"date", "<xs:maxInclusive value='3000-01-01'/>", " default='1000000000-01-01'", "",
         Verdict::NotChecked, 3},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.base) + " " + c.facets + c.attributes + ": " + c.content);
        const Checked checked = Check(c.base, c.facets, c.content, c.attributes);
        EXPECT_EQ(checked.verdict, c.verdict) << checked.message;
        // Only a finished verdict is compared with xmllint, since xmllint has no counterpart to
        // the not-checked report.
        if (c.verdict != Verdict::NotChecked) {
            EXPECT_EQ(Oracle(), c.verdict);
            continue;
        }
        EXPECT_NE(checked.message.find("more than the validator compares whole: the document is not checked"),
                  std::string::npos)
            << checked.message;
        const std::string place = c.schemaLine
                                      ? "(" + SchemaPath() + ", line " + std::to_string(c.schemaLine) + ","
                                      : "(" + DocumentPath() + ", line 1,";
        EXPECT_NE(checked.message.find(place), std::string::npos) << checked.message;
    }
}

TEST_F(DateTimeValues, NaNMeetsNoRangeFacetAndNoTimeHasALeapSecond) {
    std::vector<VerdictCase> cases;
    // The same rows are run for both float and double.
    for (const char* base : {"float", "double"}) {
        cases.push_back({base, "<xs:maxInclusive value='1e10'/>", "NaN", Verdict::Invalid});
        cases.push_back({base, "<xs:maxExclusive value='1e10'/>", "NaN", Verdict::Invalid});
        // INF lies above 1e10.
        cases.push_back({base, "<xs:maxInclusive value='1e10'/>", "INF", Verdict::Invalid});
        cases.push_back({base, "<xs:maxInclusive value='1e10'/>", "5", Verdict::Valid});
        // A NaN bound admits NaN itself but, as the last block shows, not 5.
        cases.push_back({base, "<xs:maxInclusive value='NaN'/>", "NaN", Verdict::Valid});
        cases.push_back({base, "", "NaN", Verdict::Valid});
    }
    // The seconds field 60 is rejected with or without a zone, and inside a dateTime as well.
    cases.push_back({"time", "", "23:59:60", Verdict::Invalid});
    cases.push_back({"time", "", "23:59:60Z", Verdict::Invalid});
    cases.push_back({"dateTime", "", "2000-12-31T23:59:60", Verdict::Invalid});
    cases.push_back({"time", "", "23:59:59.999", Verdict::Valid});
    // 24:00:00 is accepted even though 23:59:60 is not.
    cases.push_back({"time", "", "24:00:00", Verdict::Valid});
    // These rows are checked against xmllint; the rows below are not, because xmllint's verdicts
    // differ for them.
    ExpectVerdicts(*this, cases, true);
    // xmllint takes NaN for the least of numbers against a lower bound (and for none against an
    // upper one): it is in no order with them.
    ExpectVerdicts(*this,
                   {
                       {"float", "<xs:minInclusive value='-1e10'/>", "NaN", Verdict::Invalid},
                       {"double", "<xs:minExclusive value='-INF'/>", "NaN", Verdict::Invalid},
                       {"double", "<xs:maxInclusive value='NaN'/>", "5", Verdict::Invalid},
                   },
                   false);
}

} // namespace
