// Bytes of a JSON file that form no character are reported where they stand: the syntax check
// gives one error record, the conversions fail with the same message; none of them reads a
// U+FFFD in their place. A U+FFFD written as such is a character like any other.
#include <gtest/gtest.h>

#include <string>

#include "engine/results/LValidateResults.h"
#include "engine/util/LMemChunkBuffer.h"
#include "platform/FileUrl.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"
#include "json/convert/JSONToXML.h"
#include "json/convert/LCSVOutputFromJSON.h"
#include "json/format/JSONFormat.h"
#include "json/validation/LJSONSchemaFileValidator.h"
#include "json/validation/LJSONValidator.h"

namespace {

using qv::test::TempDir;
using qv::test::U16Path;
using qv::test::WriteFileBytes;

// One bad-byte case: the file's raw bytes, the 1-based line and column where the bad sequence
// starts, and the bytes as the message prints them.
struct Case {
    const char* name;
    std::string bytes;
    std::uint32_t line, column;
    std::string sequence;
};

const Case kCases[] = {
    {"in a string", "[{\"a\": \"x\xC3(y\"}]", 1, 10, "0xC3"},
    {"after non-ASCII text on a later line", "{\n\t\"\xC3\xA9\xF0\x9F\x98\x80\": [1,\n\t\t\xE2\x82]\n}", 3, 3,
     "0xE2 0x82"},
    {"a Latin-1 byte after a byte-order mark", "\xEF\xBB\xBF[\"caf\xE9\"]", 1, 6, "0xE9"},
};

// The full text that the conversions report. The syntax check stores only the part before " at
// line" as its description and keeps line and column in their own fields.
std::string Message(const Case& c) {
    return "Invalid UTF-8 byte sequence " + c.sequence + " at line " + std::to_string(c.line) + ", column " +
           std::to_string(c.column);
}

TEST(JSONInvalidBytes, TheSyntaxCheckReportsThemWithTheirPlace) {
    TempDir dir;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(dir / "in.json", c.bytes);
        LJSONValidator validator;
        LValidateItem item;
        item.m_path = U16Path(dir / "in.json");
        // With no text in the item, CheckWellFormed reads the file from m_path. It finishes
        // (m_done) but reports the file as not well formed, with exactly one error record.
        auto results = validator.CheckWellFormed(item);
        ASSERT_TRUE(results);
        EXPECT_TRUE(results->m_done);
        EXPECT_FALSE(results->m_wellFormed);
        ASSERT_EQ(results->GetRecords().size(), 1u);
        const auto& record = *results->GetRecords().front();
        EXPECT_EQ(record.m_type, kResultError);
        EXPECT_EQ(record.m_line, c.line);
        EXPECT_EQ(record.m_column, c.column);
        EXPECT_EQ(qv::U8(record.m_description), "Invalid UTF-8 byte sequence " + c.sequence);
    }
}

TEST(JSONInvalidBytes, TheConversionsFailWithTheMessage) {
    TempDir dir;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(dir / "in.json", c.bytes);
        const std::u16string path = U16Path(dir / "in.json");
        // Op 0 pretty-prints, op 1 removes whitespace and op 2 converts to XML. Each must fail
        // with the same message and leave the output empty.
        for (int op = 0; op < 3; ++op) {
            LMemChunkBuffer output;
            std::u16string error;
            const bool ok = op == 0   ? PrettyPrintJSON(u"", path, output, &error)
                            : op == 1 ? RemoveJSONWhitespace(u"", path, output, &error)
                                      : ConvertJSONToXML(u"", path, output, &error);
            EXPECT_FALSE(ok) << op;
            EXPECT_EQ(qv::U8(error), Message(c)) << op;
            EXPECT_FALSE(output.HasData()) << op;
        }
        // The CSV conversion reports through a results object instead of an error string: it must
        // give one error record with the same place and the full message.
        LJSON2CSVOptions options;
        options.m_startPointer = u"/";
        options.m_columns.push_back(LCSVColumn{u"a", false, 0});
        LMemChunkBuffer csv;
        LValidateResults results;
        EXPECT_FALSE(ConvertJSONToCSV(u"", path, &options, &csv, &results));
        EXPECT_FALSE(csv.HasData());
        EXPECT_EQ(results.GetErrorCount(), 1);
        ASSERT_EQ(results.GetRecords().size(), 1u);
        EXPECT_EQ(results.GetRecords().front()->m_line, c.line);
        EXPECT_EQ(results.GetRecords().front()->m_column, c.column);
        EXPECT_EQ(qv::U8(results.GetRecords().front()->m_description), Message(c));
    }
}

// Schema validation refuses such bytes in the instance, the schema or a schema it references, as
// the syntax check does: a U+FFFD in their place would match a schema that names one.
TEST(JSONInvalidBytes, SchemaValidationRefusesThemWithTheirPlace) {
    TempDir dir;
    // The enum names x, U+FFFD, y, written as a JSON escape. An instance holding the real
    // character then matches it, so a raw 0xFF must not be read as that character.
    const std::string enumSchema = "{\"properties\": {\"b\": {\"enum\": [\"x\\ufffdy\"]}}}";
    WriteFileBytes(dir / "schema.json", enumSchema);
    WriteFileBytes(dir / "refers.json", "{\"properties\": {\"b\": {\"$ref\": \"bad-schema.json\"}}}");
    // {"enum": ["x is twelve characters, so 0xFF stands at column 13, the place the schema
    // messages below expect.
    WriteFileBytes(dir / "bad-schema.json", "{\"enum\": [\"x\xFFy\"]}");
    WriteFileBytes(dir / "bad.json", "{\"a\": 1,\n \"b\": \"x\xFFy\"}");
    WriteFileBytes(dir / "good.json", "{\"b\": \"x\xEF\xBF\xBDy\"}");
    const std::string at = "Invalid UTF-8 byte sequence 0xFF at line ";
    struct SchemaCase {
        const char* name;
        const char* instance;
        const char* schema;
        bool done;
        std::string message; // general message, or the one record's text when done
    };
    const SchemaCase cases[] = {
        {"a bad byte in the instance", "bad.json", "schema.json", false,
         "Error on loading JSON instance:\n" + at + "2, column 9"},
        {"a written U+FFFD matches", "good.json", "schema.json", true, ""},
        {"a bad byte in the schema", "good.json", "bad-schema.json", false,
         "Error on loading JSON schema:\n" + at + "1, column 13"},
        // A schema that cannot be read is a reference to nothing: the instance is not checked.
        {"a bad byte in a referenced schema", "good.json", "refers.json", false,
         "Not checked: unresolvable JSON Reference: " + at + "1, column 13 (" +
             qv::U8(qv::FileUrlFromPath(U16Path(dir / "bad-schema.json"))) + ")"},
    };
    // Each case gets a fresh validator. A case that is not done is judged by its general message
    // alone.
    for (const SchemaCase& c : cases) {
        SCOPED_TRACE(c.name);
        LJSONSchemaFileValidator validator;
        LValidateItem item;
        item.m_path = U16Path(dir / c.instance);
        item.m_externalSchema = U16Path(dir / c.schema);
        auto results = validator.Validate(item);
        ASSERT_TRUE(results);
        EXPECT_EQ(results->m_done, c.done);
        if (!c.done) {
            EXPECT_EQ(qv::U8(results->m_generalMessage), c.message);
            continue;
        }
        EXPECT_EQ(results->m_valid, c.message.empty());
        std::string texts;
        for (const auto& record : results->GetRecords())
            texts += qv::U8(record->m_description) + "\n";
        if (!c.message.empty()) {
            EXPECT_NE(texts.find(c.message), std::string::npos) << texts;
        }
    }
    // The check of a schema document itself.
    LJSONSchemaFileValidator validator;
    LValidateItem item;
    item.m_path = U16Path(dir / "bad-schema.json");
    // ValidateSchema reads the schema file as the instance it checks, so its load error says JSON
    // instance and not JSON schema.
    auto results = validator.ValidateSchema(item);
    EXPECT_FALSE(results->m_done);
    EXPECT_EQ(qv::U8(results->m_generalMessage), "Error on loading JSON instance:\n" + at + "1, column 13");
}

// The file holds U+FFFD written in UTF-8. Both the syntax check and whitespace removal accept it
// without error.
TEST(JSONInvalidBytes, AWrittenReplacementCharacterIsText) {
    TempDir dir;
    WriteFileBytes(dir / "in.json", "[{\"a\": \"\xEF\xBF\xBD\"}]");
    const std::u16string path = U16Path(dir / "in.json");
    LJSONValidator validator;
    LValidateItem item;
    item.m_path = path;
    auto results = validator.CheckWellFormed(item);
    ASSERT_TRUE(results);
    EXPECT_TRUE(results->m_wellFormed);
    LMemChunkBuffer output;
    std::u16string error;
    EXPECT_TRUE(RemoveJSONWhitespace(u"", path, output, &error));
    EXPECT_EQ(error, u"");
}

} // namespace
