/*
 * Checks the two readers of Schematron output against canned reports: ReadSVRLReport turns an SVRL
 * document into records, and ReadSchematronTextReport splits plain text output into messages. Each
 * case reads into a fresh LValidateResults and compares three things: a one-string rendering of
 * its records, the error count and the valid flag. The SVRL bodies share one opening and closing.
 * The broken-report and reused-reader tests check what is kept and what is said when a read fails.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "engine/results/LValidateResults.h"
#include "engine/schematron/SchematronReports.h"
#include "engine/xml/LStringInputSource.h"
#include "platform/Utf.h"
#include "tests/support/XercesTestEnv.h"

namespace {

// One line per record: type, XPath and description.
std::string Describe(const LValidateResults& results) {
    std::string text;
    // Every record is rendered in order, so one string compares count, order and content together;
    // no records gives an empty string.
    for (const auto& record : results.GetRecords())
        text += std::to_string(record->m_type) + "|" + qv::U8(record->m_xpath) + "|" +
                qv::U8(record->m_description) + "\n";
    return text;
}

// Every SVRL body is wrapped between this opening and kSvrlClose, so it always follows an active
// pattern and a fired rule, as in a report a skeleton writes.
constexpr char16_t kSvrlOpen[] = u"<?xml version='1.0' encoding='UTF-8'?>"
                                 u"<svrl:schematron-output xmlns:svrl='http://purl.oclc.org/dsdl/svrl'>"
                                 u"<svrl:active-pattern/><svrl:fired-rule context='a'/>";
constexpr char16_t kSvrlClose[] = u"</svrl:schematron-output>";

} // namespace

TEST(SVRLReport, RecordsFromCannedReports) {
    struct Case {
        const char* label;
        std::u16string body;
        std::string records;
        // Expected GetErrorCount: in these cases only records of type 2 are counted, so warnings
        // (1) and reports (3) leave it at zero.
        int errors;
        // Expected m_valid: false as soon as any record is read, whatever its type, and true only
        // for an empty body.
        bool valid;
    };
    // Traced examples follow. With the flag before the location, WARNING gives type 1, and the
    // text with its leading newline, tab and trailing newline trimmed becomes "Needs b". With the
    // location first the flag is not looked at. Error turns a report into type 2, while other
    // flags keep 2 for asserts and 3 for reports. Diagnostics, inside a text element or bare, are
    // trimmed and joined to the main text with one space. Element and attribute names match
    // regardless of case and prefix.
    const Case cases[] = {
        {"nothing failed", u"", "", 0, true},
        {"flag warning before location",
         u"<svrl:failed-assert test='b' flag='WARNING' location='/a[1]/b[1]'>"
         u"<svrl:text>\n\tNeeds b\n</svrl:text></svrl:failed-assert>",
         "1|/a[1]/b[1]|Needs b\n", 0, false},
        {"location before flag warning: the flag is not looked at",
         u"<svrl:failed-assert location='/a[1]' flag='warning' test='b'><svrl:text>x</svrl:text>"
         u"</svrl:failed-assert>",
         "2|/a[1]|x\n", 1, false},
        {"flag error on a report",
         u"<svrl:successful-report flag='Error' "
         u"location='/a'><svrl:text>e</svrl:text></svrl:successful-report>",
         "2|/a|e\n", 1, false},
        {"a report alone",
         u"<svrl:successful-report location='/a'><svrl:text>seen</svrl:text></svrl:successful-report>",
         "3|/a|seen\n", 0, false},
        {"other flags leave the type",
         u"<svrl:failed-assert flag='fatal' location='/a'><svrl:text>f</svrl:text></svrl:failed-assert>"
         u"<svrl:successful-report flag='info' "
         u"location='/b'><svrl:text>i</svrl:text></svrl:successful-report>",
         "2|/a|f\n3|/b|i\n", 1, false},
        {"diagnostics join the description; text outside is ignored",
         u"<svrl:text>schema title</svrl:text>"
         u"<svrl:failed-assert location='/a'><svrl:text>Main.</svrl:text>"
         u"<svrl:diagnostic-reference diagnostic='d'>\n  <svrl:text>Diag é\U0001F600</svrl:text>"
         u"</svrl:diagnostic-reference></svrl:failed-assert>",
         "2|/a|Main. Diag é\U0001F600\n", 1, false},
        {"diagnostics written without a text element, as the XSLT 1 skeleton does",
         u"<svrl:failed-assert location='/a'>\n  <svrl:text>Main.</svrl:text>\n  "
         u"<svrl:diagnostic-reference diagnostic='d'>\nFirst.</svrl:diagnostic-reference>"
         u"<svrl:diagnostic-reference diagnostic='e'>  Second.\t</svrl:diagnostic-reference>\n"
         u"</svrl:failed-assert>",
         "2|/a|Main. First. Second.\n", 1, false},
        {"names compared without case and prefix",
         u"<svrl:Failed-Assert x:location='/q' xmlns:x='urn:x'><svrl:TEXT>q</svrl:TEXT></svrl:Failed-Assert>",
         "2|/q|q\n", 1, false},
    };
    for (const auto& c : cases) {
        LValidateResults results;
        LStringInputSource source(kSvrlOpen + c.body + kSvrlClose);
        std::u16string error;
        EXPECT_TRUE(ReadSVRLReport(source, results, &error)) << c.label << ": " << qv::U8(error);
        EXPECT_EQ(Describe(results), c.records) << c.label;
        EXPECT_EQ(results.GetErrorCount(), c.errors) << c.label;
        EXPECT_EQ(results.m_valid, c.valid) << c.label;
    }
}

TEST(SVRLReport, BrokenReportsKeepWhatWasReadAndSayWhy) {
    struct Case {
        const char* label;
        std::u16string text;
        std::string records;
        const char* message; // part of the parser's message
    };
    // An empty message matches at position 0, so for the empty and mismatched cases only the
    // non-empty check counts; the cut-off case keeps both records, the second with "sec", the text
    // read so far.
    const Case cases[] = {
        {"empty", u"", "", ""},
        {"cut off after one record",
         std::u16string(kSvrlOpen) +
             u"<svrl:failed-assert location='/a'><svrl:text>first</svrl:text></svrl:failed-assert>"
             u"<svrl:failed-assert location='/b'><svrl:text>sec",
         "2|/a|first\n2|/b|sec\n", "Line 1"},
        {"not XML at all", u"The element a needs b.", "", "Line 1, column 1"},
        {"mismatched end tag", std::u16string(kSvrlOpen) + u"</svrl:active-pattern>" + kSvrlClose, "", ""},
    };
    for (const auto& c : cases) {
        LValidateResults results;
        // Set true first, so the last check shows that the reader turns it false exactly when
        // records were kept.
        results.m_valid = true;
        LStringInputSource source(c.text);
        std::u16string error;
        EXPECT_FALSE(ReadSVRLReport(source, results, &error)) << c.label;
        EXPECT_EQ(Describe(results), c.records) << c.label;
        EXPECT_FALSE(error.empty()) << c.label;
        EXPECT_NE(qv::U8(error).find(c.message), std::string::npos) << c.label << ": " << qv::U8(error);
        EXPECT_EQ(results.m_valid, results.GetCount() == 0) << c.label;
    }
}

TEST(SchematronTextReport, SeparatorsAndDeclaration) {
    struct Case {
        const char* label;
        std::u16string output;
        // 1 makes an empty line the separator, so single line breaks stay inside a message; 0
        // splits at every line break, an empty line giving an empty message; other values, such as
        // 7, split at single line breaks too.
        int separator;
        std::string records;
    };
    // Each message is trimmed of blanks and tabs, an XML declaration is dropped, and
    // whitespace-only output gives no records; every record has type 2 and an empty XPath.
    const Case cases[] = {
        {"nothing", u" \n\t\n", 0, ""},
        {"two lines", u"first\nsecond\n", 0, "2||first\n2||second\n"},
        {"empty line between, separator 0", u"first\n\nsecond", 0, "2||first\n2||\n2||second\n"},
        {"empty line between, separator 1", u"first\n\nsecond", 1, "2||first\n2||second\n"},
        {"separator 1 keeps single line breaks", u"one\ntwo\n\nthree", 1, "2||one\ntwo\n2||three\n"},
        {"other separator values mean one line break", u"a\nb", 7, "2||a\n2||b\n"},
        {"declaration dropped", u"\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n  Price missing.\n", 0,
         "2||Price missing.\n"},
        {"declaration only", u"<?xml version=\"1.0\"?>", 0, ""},
        {"blanks and tabs trimmed per message", u"\t a \t\n  b  ", 0, "2||a\n2||b\n"},
    };
    for (const auto& c : cases) {
        LValidateResults results;
        ReadSchematronTextReport(c.output, c.separator, results);
        EXPECT_EQ(Describe(results), c.records) << c.label;
        // Although each text record has type 2, none counts as an error, unlike type-2 SVRL
        // records.
        EXPECT_EQ(results.GetErrorCount(), 0) << c.label;
        EXPECT_EQ(results.m_valid, c.records.empty()) << c.label;
    }
}

// One reader for many reports, as a run reads them: a report broken off in the middle leaves
// nothing behind for the next one, which reads as it would on a reader of its own.
TEST(SVRLReport, OneReaderReadsReportsInTurn) {
    const std::u16string good =
        std::u16string(kSvrlOpen) +
        u"<svrl:failed-assert location='/a'><svrl:text>first</svrl:text></svrl:failed-assert>"
        u"<svrl:successful-report location='/b'><svrl:text>note</svrl:text>"
        u"</svrl:successful-report>" +
        kSvrlClose;
    // Broken reports alternate with the good one: one cut off in assert text, plain text, one cut
    // off inside a diagnostic reference, and empty input.
    const std::u16string reports[] = {
        good,
        std::u16string(kSvrlOpen) + u"<svrl:failed-assert location='/x'><svrl:text>cut",
        good,
        u"The element a needs b.",
        std::u16string(kSvrlOpen) + u"<svrl:failed-assert location='/y'><svrl:diagnostic-reference>\n d",
        good,
        u"",
        good,
    };
    LSVRLReader reader;
    for (std::size_t i = 0; i < std::size(reports); ++i) {
        LValidateResults alone, inTurn;
        std::u16string aloneError, inTurnError;
        LStringInputSource first(reports[i]), second(reports[i]);
        const bool aloneRead = ReadSVRLReport(first, alone, &aloneError);
        // Return value, records, error count, validity and message must all equal those of a fresh
        // read of the same text.
        EXPECT_EQ(reader.Read(second, inTurn, &inTurnError), aloneRead) << i;
        EXPECT_EQ(Describe(inTurn), Describe(alone)) << i;
        EXPECT_EQ(inTurn.GetErrorCount(), alone.GetErrorCount()) << i;
        EXPECT_EQ(inTurn.m_valid, alone.m_valid) << i;
        EXPECT_EQ(qv::U8(inTurnError), qv::U8(aloneError)) << i;
    }
    LValidateResults last;
    LStringInputSource source(good);
    // Called without the error argument, a final read of the good report still gives both records
    // with their types.
    ASSERT_TRUE(reader.Read(source, last));
    EXPECT_EQ(Describe(last), "2|/a|first\n3|/b|note\n");
}
