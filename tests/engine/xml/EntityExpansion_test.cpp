// Entity references that expand to more than ten times the document's own text (past the
// first million characters) are refused on every parse path that expands them: an error at the reference that
// passes the bound, and the parse ends there. 100,000 references to an entity of 100 kB took up
// to a minute before the library's count of references stopped them.
#include <gtest/gtest.h>

#include <string>

#include "engine/validation/LXercesValidator.h"
#include "engine/xml/LEntityExpansionGuard.h"
#include "platform/Utf.h"
#include "tests/engine/xml/ParsePaths.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace {

using qv::test::U16Path;

// <r> holding `own` characters of its own text, then `references` references to an entity of
// `entitySize` characters; the DOCTYPE is line 1, the content line 2.
std::string Amplified(std::size_t entitySize, std::size_t references, std::size_t own = 0) {
    std::string text =
        "<!DOCTYPE r [<!ELEMENT r (#PCDATA)><!ENTITY e \"" + std::string(entitySize, 'x') + "\">]>\n<r>";
    text += std::string(own, 'o');
    for (std::size_t i = 0; i < references; ++i)
        text += "&e;";
    return text + "</r>\n";
}

TEST(EntityExpansion, AmplificationIsRefusedOnEveryPath) {
    constexpr std::size_t kEntity = 100000;
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
        std::uint32_t column; // of the refused reference's end
    };
    // The eleventh reference of 100 kB passes a million characters.
    const std::uint32_t eleventh = 4 + 11 * 3;
    const Case cases[] = {
        {"100,000 references of 100 kB", Amplified(kEntity, 100000), false, eleventh},
        {"ten references of 100 kB", Amplified(kEntity, 10), true, 0},
        {"900 references of 1 kB", Amplified(1000, 900), true, 0},
        // 200 kB of its own text: two million characters are within ten times that.
        {"own text for ten times it", Amplified(kEntity, 20, 200000), true, 0},
        {"own text for less", Amplified(kEntity, 30, 200000), false, 4 + 200000 + 21 * 3},
    };
    qv::test::TempDir dir;
    for (const Case& c : cases) {
        const auto file = dir / "amplified.xml";
        qv::test::WriteFileBytes(file, c.text);
        const std::u16string text = qv::Utf8ToUtf16(c.text);
        for (const ParsePath& path : ParsePaths()) {
            SCOPED_TRACE(std::string(c.name) + ", " + path.name);
            std::unique_ptr<LValidateResults> keep;
            const ParseOutcome outcome = path.run(file, text, keep);
            // Kept references expand to nothing.
            EXPECT_EQ(outcome.accepted, c.accepted || !path.expandsEntities);
            if (!path.expandsEntities)
                continue;
            if (c.accepted || !path.keepsRecords)
                continue;
            ASSERT_NE(outcome.results, nullptr);
            ASSERT_EQ(outcome.results->GetCount(), 1u);
            const auto record = outcome.results->GetResult(0);
            EXPECT_EQ(record->GetDescription(), LEntityExpansionGuard::kMessage);
            EXPECT_EQ(record->m_type, kResultError);
            EXPECT_EQ(record->m_line, 2u);
            EXPECT_EQ(record->m_column, c.column);
        }
    }
}

// Nested entities count at every level: a "billion laughs" ends at the bound too.
TEST(EntityExpansion, NestedExpansionsAddUp) {
    std::string text = "<!DOCTYPE r [<!ENTITY a \"" + std::string(1000, 'a') + "\">";
    const char* previous = "a";
    for (const char* name : {"b", "c", "d", "e"}) {
        text += std::string("<!ENTITY ") + name + " \"";
        for (int i = 0; i < 10; ++i)
            text += std::string("&") + previous + ";";
        text += "\">";
        previous = name;
    }
    text += "]>\n<r>&e;</r>\n";
    qv::test::TempDir dir;
    qv::test::WriteFileBytes(dir / "laughs.xml", text);
    LXercesValidator validator;
    ASSERT_TRUE(validator.Init(nullptr, nullptr, false));
    auto results = validator.CheckWellFormedFile(U16Path(dir / "laughs.xml"));
    EXPECT_FALSE(results->m_wellFormed);
    ASSERT_EQ(results->GetCount(), 1u);
    EXPECT_EQ(results->GetResult(0)->GetDescription(), LEntityExpansionGuard::kMessage);
    // The same validator checks the next document as usual.
    qv::test::WriteFileBytes(dir / "plain.xml", Amplified(10, 10));
    EXPECT_TRUE(validator.CheckWellFormedFile(U16Path(dir / "plain.xml"))->m_wellFormed);
}

} // namespace
