// A NUL byte in a JSON file is a character like any other: the text after it is checked, and
// reading and writing such a file keeps every byte.
#include <gtest/gtest.h>

#include <string>

#include "engine/util/LMemChunkBuffer.h"
#include "engine/util/TextFiles.h"
#include "platform/Utf.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "json/format/JSONFormat.h"
#include "json/validation/LJSONValidator.h"

namespace {

using qv::test::DataPath;
using qv::test::U16Path;

const char* const kFixtures[] = {"json/nul/letter-after-nul.json", "json/nul/object-after-nul.json"};

TEST(JSONNulByte, TextAfterANulIsNotWellFormed) {
    for (const char* fixture : kFixtures) {
        SCOPED_TRACE(fixture);
        const std::u16string path = U16Path(DataPath(fixture));
        LJSONValidator validator;
        LValidateItem item;
        item.m_path = path;
        auto results = validator.CheckWellFormed(item);
        ASSERT_TRUE(results && results->m_done);
        EXPECT_FALSE(results->m_wellFormed);
        ASSERT_FALSE(results->GetRecords().empty());
        EXPECT_EQ(results->GetRecords().front()->m_line, 1u);
        EXPECT_EQ(results->GetRecords().front()->m_column, 4u); // at the NUL

        LMemChunkBuffer output;
        EXPECT_FALSE(RemoveJSONWhitespace(u"", path, output));
    }
}

// Runs the built check and convert programs: both must exit with 1, the check printing the path
// and "not well-formed" on its first line and the strip writing "strip failed" to stderr.
TEST(JSONNulByte, DriversFailOnTextAfterANul) {
    const std::string bin = (qv::test::BuildDir() / "bin").string();
    for (const char* fixture : kFixtures) {
        SCOPED_TRACE(fixture);
        const std::string path = DataPath(fixture).string();
        const auto check = qv::test::RunProgram({bin + "/qv-json-check", path});
        EXPECT_EQ(check.exitCode, 1);
        EXPECT_EQ(check.out.substr(0, check.out.find('\n')), path + ": not well-formed");
        const auto strip = qv::test::RunProgram({bin + "/qv-json-convert", "--strip", path});
        EXPECT_EQ(strip.exitCode, 1);
        EXPECT_NE(strip.err.find("strip failed"), std::string::npos) << strip.err;
    }
}

// Reading detects UTF-8 and gives as many UTF-16 units as there are bytes, so the NUL does not end
// the text; writing it back with that encoding must reproduce the exact bytes.
TEST(JSONNulByte, ReadThenWriteKeepsEveryByte) {
    qv::test::TempDir dir;
    for (const char* fixture : kFixtures) {
        SCOPED_TRACE(fixture);
        const std::string bytes = qv::test::ReadFileBytes(DataPath(fixture));
        std::u16string text, error;
        int errorCode = -1;
        LTextEncoding code = kEncodingDetect;
        ASSERT_TRUE(ReadTextFile(U16Path(DataPath(fixture)), text, error, errorCode, code, 0));
        EXPECT_EQ(code, kEncodingUtf8);
        EXPECT_EQ(text.size(), bytes.size());
        const auto copy = dir / "copy.json";
        ASSERT_TRUE(WriteTextFile(text, nullptr, code, U16Path(copy), error, false)) << qv::U8(error);
        EXPECT_EQ(qv::test::ReadFileBytes(copy), bytes);
    }
}

} // namespace
