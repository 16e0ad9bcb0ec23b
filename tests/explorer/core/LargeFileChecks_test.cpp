// The checks of a file too large to load, as F7, F8 and F10 of the Large File Viewer run them on
// the file on disk: the first error's line for each check, Validate's external schema, and the
// message limit.
#include <gtest/gtest.h>

#include <string>

#include "engine/results/LValidateResult.h"
#include "engine/results/LValidateResults.h"
#include "explorer/core/LargeFileChecks.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace {

// The schema allows only an r root holding any number of empty a elements, so every b element in
// the Validate cases is a schema error while the file stays well-formed.
constexpr char kSchema[] = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="r"><xs:complexType><xs:sequence>
    <xs:element name="a" minOccurs="0" maxOccurs="unbounded"/>
  </xs:sequence></xs:complexType></xs:element>
</xs:schema>
)";

TEST(LargeFileChecks, EachCheckReadsTheFileFromDisk) {
    qv::test::TempDir dir;
    std::string manyWrong = "<r>\n";
    for (int i = 0; i < 150; ++i)
        manyWrong += "<b/>\n";
    manyWrong += "</r>\n";
    struct Case {
        const char* name;
        LLargeFileCheck check;
        std::string bytes;
        bool withSchema;
        bool wellFormed;              // the verdict of the two syntax checks
        std::uint32_t firstErrorLine; // 0: no message
    };
    const Case cases[] = {
        {"well-formed", LLargeFileCheck::WellFormed, "<r>\n<a/>\n</r>\n", false, true, 0},
        {"not well-formed", LLargeFileCheck::WellFormed, "<r>\n<a/>\n<b></c>\n</r>\n", false, false, 3},
        {"JSON", LLargeFileCheck::JSONSyntax, "{\n  \"a\": [1, 2]\n}\n", false, true, 0},
        {"JSON syntax error", LLargeFileCheck::JSONSyntax, "{\n  \"a\" 1\n}\n", false, false, 2},
        {"valid", LLargeFileCheck::Validate, "<r>\n<a/>\n</r>\n", true, true, 0},
        {"invalid", LLargeFileCheck::Validate, "<r>\n<a/>\n<b/>\n</r>\n", true, true, 3},
        {"many invalid", LLargeFileCheck::Validate, manyWrong, true, true, 2},
    };
    // The schema is written once and shared by every case that sets withSchema; f.txt is rewritten
    // for each case.
    const auto schema = dir / "r.xsd";
    qv::test::WriteFileBytes(schema, kSchema);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir / "f.txt";
        qv::test::WriteFileBytes(file, c.bytes);
        LLargeFileCheckOptions options;
        options.resultLimit = 100;
        if (c.withSchema)
            options.externalSchema = qv::test::U16Path(schema);
        // Each case gets its results from the file on disk, through its path.
        const std::unique_ptr<LValidateResults> results =
            CheckLargeFile(c.check, qv::test::U16Path(file), options);
        ASSERT_NE(results, nullptr);
        // m_wellFormed is compared only for the two syntax checks; the Validate cases carry true
        // there without it being checked.
        if (c.check != LLargeFileCheck::Validate) {
            EXPECT_EQ(results->m_wellFormed, c.wellFormed);
        }
        if (c.firstErrorLine == 0) {
            EXPECT_EQ(results->GetCount(), 0u);
            continue;
        }
        ASSERT_GT(results->GetCount(), 0u);
        // Results whose m_line is 0 are passed over, and the loop ends at the first result with a
        // nonzero line.
        std::uint32_t first = 0;
        for (std::uint32_t i = 0; i < results->GetCount() && first == 0; ++i)
            first = results->GetResult(i)->m_line;
        EXPECT_EQ(first, c.firstErrorLine);
        // With resultLimit 100, the 150 errors of "many invalid" must be cut to at most 100
        // messages.
        EXPECT_LE(results->GetCount(), 100u) << "the message limit";
    }
}

} // namespace
