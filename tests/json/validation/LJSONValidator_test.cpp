/*
 * Tests the well-formedness check of LJSONValidator on JSON text held in memory, in files and
 * supplied by a loader. Each parameterised case goes through CheckText. Its records are flattened
 * into Record values and compared with the expected line, column, description and instance
 * pointer. Separate tests cover the cap of 51 records, how a long run of bad characters is
 * bounded, the nesting limit, how AddSyntaxError merges adjacent errors, the layout of GetText,
 * and the results given for missing files or a failing loader.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "engine/validation/LDocumentLoader.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"
#include "json/parser/JSONParser.h"
#include "json/validation/LJSONValidator.h"

namespace {

using qv::U16;
using qv::U8;

// One validator record flattened to UTF-8, so expected values can be written as plain strings; the
// defaulted == lets vectors of them be compared with EXPECT_EQ, and operator<< below prints a
// mismatch as line:column [description] pointer.
struct Record {
    std::uint32_t line;
    std::uint32_t column;
    std::string description;
    std::string pointer;

    bool operator==(const Record&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Record& r) {
    return out << r.line << ":" << r.column << " [" << r.description << "] " << r.pointer;
}

// Keeps the order GetRecords holds and copies only these four fields; the type and last column are
// not compared here.
std::vector<Record> RecordsOf(const LJSONValidatorResults& results) {
    std::vector<Record> records;
    for (const auto& r : results.GetRecords()) {
        records.push_back({r->m_line, r->m_column, U8(r->m_description), U8(r->m_instancePointer)});
    }
    return records;
}

// The item holds only a pointer to text, so text must stay alive while CheckWellFormed runs; every
// call uses a fresh validator.
std::unique_ptr<LJSONValidatorResults> CheckText(const std::u16string& text) {
    LJSONValidator validator;
    LValidateItem item;
    item.m_path = u"memory.json";
    item.m_text = &text;
    return validator.CheckWellFormed(item);
}

struct CheckCase {
    const char* name;
    const char* text;
    std::vector<Record> records;
};

// ctest lists the case by name, not as raw bytes.
[[maybe_unused]] void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

// Every syntax record's description starts with this; the rest is the offending text, a control
// character given as four digits ("0009" for a tab), or <EOF>.
const std::string P = "Unexpected character(s): ";

// Columns count characters, not UTF-16 units: in ControlAfterEmoji the emoji, two units, is column
// 3 and the U+0001 after it is column 4. In EscapedName, t, r and u fill columns 16 to 18, so the
// } at 19 is the first error and the end of text at 21 the second; the pointer writes / as ~1 and
// ~ as ~0.
const std::vector<CheckCase> kCases = {
    {"Valid",
     "{\"a\": [1, 2.5e3, \"x\", true, false, null, {}], \"\xF0\x9F\x98\x80\": \"\xE2\x82\xAC\"}",
     {}},
    {"Empty", "", {{1, 1, P + "<EOF>", ""}}},
    {"TabInString", "{\"a\": \"x\ty\"}", {{1, 9, P + "0009", "/a"}}},
    {"TwoTabsInString", "{\"a\": \"x\t\ty\"}", {{1, 9, P + "0009\t", "/a"}}},
    {"ControlAfterEmoji", "[\"\xF0\x9F\x98\x80\x01\"]", {{1, 4, P + "0001", "/0"}}},
    // Three letters between two items: one record for the letters, one for the missing comma.
    {"LettersBetweenItems", "[1 abc 2]", {{1, 4, P + "abc", "/0"}, {1, 8, P + "2", "/0"}}},
    // A missing colon: the repeats at the same column are dropped.
    {"MissingColon", "{\"a\" 1}", {{1, 6, P + "1", "/a"}}},
    {"LeadingZero", "[01]", {{1, 3, P + "1", "/0"}}},
    // The pointer is that of the last item seen.
    {"Truncated", "{\"a\": [1,\n", {{2, 1, P + "<EOF>", "/a/0"}}},
    {"ExtraContent", "{}\n{}", {{2, 1, P + "{", ""}}},
    // "tru" is lexed as the start of true: the error is at the character after it, which the
    // lexer then skips.
    {"EscapedName",
     "{\"a/b\": {\"c~\": tru}}",
     {{1, 19, P + "}", "/a~1b/c~0"}, {1, 21, P + "<EOF>", "/a~1b/c~0"}}},
};

class JSONSyntaxCheck : public ::testing::TestWithParam<CheckCase> {};

// A case counts as well-formed exactly when it expects no records, and none of these cases reaches
// the record cap.
TEST_P(JSONSyntaxCheck, GivesTheRecords) {
    const CheckCase& c = GetParam();
    auto results = CheckText(U16(c.text));
    ASSERT_TRUE(results);
    EXPECT_TRUE(results->m_done);
    EXPECT_EQ(results->m_wellFormed, c.records.empty());
    EXPECT_EQ(RecordsOf(*results), c.records) << c.text;
    EXPECT_FALSE(results->IsFull());
}

INSTANTIATE_TEST_SUITE_P(Cases, JSONSyntaxCheck, ::testing::ValuesIn(kCases),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Each of the 60 lines "1 x," gives at least one record, more than the cap; once the 52nd is
// refused IsFull turns true, and the error count also stops at 51.
TEST(JSONSyntaxCheck, CapsAt51Records) {
    std::u16string text = u"[\n";
    for (int i = 0; i < 60; ++i) {
        text += u"1 x,\n";
    }
    text += u"1]";
    auto results = CheckText(text);
    EXPECT_EQ(results->GetCount(), 51u);
    EXPECT_TRUE(results->IsFull());
    EXPECT_TRUE(results->m_done);
    EXPECT_FALSE(results->m_wellFormed);
    EXPECT_EQ(results->GetErrorCount(), 51);
}

// The x run fills columns 2 to 100001 and stays one record whose m_lastColumn marks its end; its
// description is cut short, ending in "...", to stay under 400 characters.
TEST(JSONSyntaxCheck, LongRunOfBadCharactersIsOneBoundedRecord) {
    std::u16string text = u"[" + std::u16string(100000, u'x') + u"]";
    auto results = CheckText(text);
    ASSERT_EQ(results->GetCount(), 1u);
    const auto* record = dynamic_cast<const LJSONValidatorResult*>(results->GetRecords()[0].get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_column, 2u);
    EXPECT_EQ(record->m_lastColumn, 100001);
    EXPECT_LT(record->m_description.size(), 400u);
    EXPECT_EQ(record->m_description.substr(record->m_description.size() - 3), u"...");
}

TEST(JSONSyntaxCheck, StopsEarlyOnManyBadCharacters) {
    // Bad characters on many lines: 51 records, then the rest is not lexed.
    std::u16string text;
    // Each "#" line would give a record of its own; the count stops at 51.
    for (int i = 0; i < 200000; ++i) {
        text += u"#\n";
    }
    auto results = CheckText(text);
    EXPECT_EQ(results->GetCount(), 51u);
    EXPECT_TRUE(results->IsFull());
}

// Nesting beyond the parser's limit is one record with the limit's own text, at the bracket
// that would go too deep; the check ends there.
TEST(JSONSyntaxCheck, NestingLimit) {
    const std::size_t n = kJSONMaxNesting;
    auto repeat = [](char16_t c, std::size_t count) { return std::u16string(count, c); };
    std::string zeros;
    for (std::size_t i = 1; i < n; ++i) {
        zeros += "/0";
    }
    const std::string limit = "Nesting depth exceeds the maximum of " + std::to_string(n) + " levels";
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<Record> records;
    } cases[] = {
        {"at the limit", u"{\"a\":\n" + repeat(u'[', n - 1) + repeat(u']', n - 1) + u"}", {}},
        {"one too deep",
         u"{\"a\":\n" + repeat(u'[', n) + repeat(u']', n) + u"}",
         {{2, static_cast<std::uint32_t>(n), limit, "/a" + zeros.substr(2)}}},
        // A bad character just before the bracket stays a record of its own.
        {"after a bad character",
         repeat(u'[', n) + u"x[]" + repeat(u']', n),
         {{1, static_cast<std::uint32_t>(n + 1), P + "x", zeros},
          {1, static_cast<std::uint32_t>(n + 2), limit, zeros}}},
        {"a million levels", repeat(u'[', 1000000), {{1, static_cast<std::uint32_t>(n + 1), limit, zeros}}},
    };
    // Every case must end with m_done set, even when the limit stops the check.
    for (const Case& c : cases) {
        auto results = CheckText(c.text);
        ASSERT_TRUE(results);
        EXPECT_TRUE(results->m_done) << c.name;
        EXPECT_EQ(results->m_wellFormed, c.records.empty()) << c.name;
        EXPECT_EQ(RecordsOf(*results), c.records) << c.name;
    }
}

// Errors on one line merge when a column directly follows the last one: 5 then 6 makes "ab", a
// second 6 is dropped, and 8 leaves a gap and starts a new record, as a new line does. A null text
// still adds a record holding only the prefix. A message breaks the run, and an empty message is
// refused.
TEST(JSONValidatorResults, AddSyntaxErrorMerging) {
    LJSONValidatorResults results;
    ASSERT_NE(results.AddSyntaxError(u"a", 3, 5), nullptr);
    EXPECT_EQ(results.AddSyntaxError(u"b", 3, 6), nullptr); // joins
    EXPECT_EQ(results.AddSyntaxError(u"c", 3, 6), nullptr); // repeats
    EXPECT_NE(results.AddSyntaxError(u"d", 3, 8), nullptr); // a gap
    EXPECT_NE(results.AddSyntaxError(u"e", 4, 9), nullptr); // another line
    EXPECT_NE(results.AddSyntaxError(static_cast<const char16_t*>(nullptr), 5, 1), nullptr);
    ASSERT_EQ(results.GetCount(), 4u);
    EXPECT_EQ(results.GetRecords()[0]->m_description, u"Unexpected character(s): ab");
    EXPECT_EQ(results.GetRecords()[3]->m_description, u"Unexpected character(s): ");
    // A message between errors: no merging with it.
    EXPECT_NE(results.AddMessage(u"note", 6, 1), nullptr);
    EXPECT_NE(results.AddSyntaxError(u"f", 6, 2), nullptr);
    EXPECT_EQ(results.AddMessage(u"", 1, 1), nullptr);
    EXPECT_FALSE(results.IsFull());
    EXPECT_EQ(results.GetRecords()[4]->m_type, kResultMessage);
}

// 51 records on separate lines all fit; IsFull turns true only once the 52nd is refused, and after
// that messages are refused too.
TEST(JSONValidatorResults, FullAfter51) {
    LJSONValidatorResults results;
    for (int i = 1; i <= 51; ++i) {
        ASSERT_NE(results.AddSyntaxError(u"x", static_cast<std::uint32_t>(i), 1), nullptr);
    }
    EXPECT_FALSE(results.IsFull());
    EXPECT_EQ(results.AddSyntaxError(u"x", 99, 1), nullptr);
    EXPECT_TRUE(results.IsFull());
    EXPECT_EQ(results.AddMessage(u"m", 0, 0), nullptr);
}

// GetText joins the description, a Position line with the instance pointer and, when set, the
// schema pointer; m_xpath and m_file are left out.
TEST(JSONValidatorResult, GetText) {
    LJSONValidatorResult record;
    record.m_description = u"Unexpected character(s): x";
    record.m_instancePointer = u"/a/1";
    record.m_xpath = u"/ignored";
    record.m_file = u"ignored.json";
    EXPECT_EQ(record.GetText(), u"Unexpected character(s): x\nPosition: /a/1");
    record.m_schemaPointer = u"/properties/a";
    EXPECT_EQ(record.GetText(),
              u"Unexpected character(s): x\nPosition: /a/1\nAt schema position: /properties/a");
}

// With an empty item, Validate returns results that are not done and hold no records.
TEST(JSONValidator, ValidateChecksNothing) {
    LJSONValidator validator;
    LValidateItem item;
    auto results = validator.Validate(item);
    ASSERT_TRUE(results);
    EXPECT_FALSE(results->m_done);
    EXPECT_EQ(results->GetCount(), 0u);
}

// good.json starts with a UTF-8 byte order mark and has a non-ASCII key, yet passes;
// GetRunningResults points at the last results returned. A missing file gives one message record,
// leaves m_done false, and the summary says the check didn't start.
TEST(JSONValidator, ChecksFiles) {
    qv::test::TempDir dir;
    qv::test::WriteFileBytes(dir / "good.json", "\xEF\xBB\xBF{\"\xC3\xA9\": [1, 2]}\n");
    qv::test::WriteFileBytes(dir / "bad.json", "{\"a\": 1,\n \"b\" 2}\n");
    LJSONValidator validator;
    LValidateItem item;
    item.m_path = qv::test::U16Path(dir / "good.json");
    auto results = validator.CheckWellFormed(item);
    EXPECT_TRUE(results->m_done);
    EXPECT_TRUE(results->m_wellFormed);
    EXPECT_TRUE(results->IsWellFormedCheck());
    EXPECT_EQ(results->m_path, item.m_path);
    EXPECT_EQ(validator.GetRunningResults(), results.get());

    item.m_path = qv::test::U16Path(dir / "bad.json");
    results = validator.CheckWellFormed(item);
    EXPECT_TRUE(results->m_done);
    EXPECT_FALSE(results->m_wellFormed);
    EXPECT_EQ(RecordsOf(*results), (std::vector<Record>{{2, 6, P + "2", "/b"}}));

    item.m_path = qv::test::U16Path(dir / "missing.json");
    results = validator.CheckWellFormed(item);
    EXPECT_FALSE(results->m_done);
    ASSERT_EQ(results->GetCount(), 1u);
    EXPECT_EQ(results->GetRecords()[0]->m_type, kResultMessage);
    EXPECT_EQ(results->GetRecords()[0]->m_description, u"Error on retrieving file size.");
    std::u16string summary;
    results->GetSummaryText(summary);
    EXPECT_EQ(summary, item.m_path + u": The well-formed check didn't start");
}

// Loader that records the size limit it is given, fails the test if asked only to open, and
// returns the preset text and answer.
class FakeLoader : public LDocumentLoader {
public:
    bool answer = true;
    std::u16string text;
    std::int32_t limit = 0;
    bool LoadDocumentText(const std::u16string&, std::u16string& out, std::u16string&, bool openOnly,
                          std::int32_t sizeLimit) override {
        limit = sizeLimit;
        EXPECT_FALSE(openOnly);
        out = text;
        return answer;
    }
};

// After Init with this loader, CheckWellFormed reads through it with a size limit of 1000; in
// "[1,]" the ] at column 4 stands where a value was due. When the loader fails, the check is not
// done and adds no record.
TEST(JSONValidator, ReadsThroughTheLoader) {
    FakeLoader loader;
    loader.text = u"[1,]";
    LJSONValidator validator;
    ASSERT_TRUE(validator.Init(nullptr, &loader, false));
    LValidateItem item;
    item.m_path = u"/nowhere/doc.json";
    auto results = validator.CheckWellFormed(item);
    EXPECT_EQ(loader.limit, 1000);
    EXPECT_TRUE(results->m_done);
    EXPECT_EQ(RecordsOf(*results), (std::vector<Record>{{1, 4, P + "]", "/0"}}));

    loader.answer = false;
    results = validator.CheckWellFormed(item);
    EXPECT_FALSE(results->m_done);
    EXPECT_EQ(results->GetCount(), 0u);
}

} // namespace
