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

// Parameter entities build the values of others where the DTD declares them: a kilobyte of nested
// ones in an external DTD built values of gigabytes before anything in the document referred to
// them, until the memory budget ended the check with nothing but "OutOfMemory". The values of the
// parameter entities declared count as expanded text in the same limit, at the declaration that
// passes it; a DTD within it validates as before.
TEST(EntityExpansion, ParameterEntitiesBuiltInTheDTDCountToo) {
    // e0 of ten characters, each next one ten references to the one before: e6 holds ten million.
    auto nested = [](int levels) {
        std::string dtd = "<!ELEMENT r (#PCDATA)>\n<!ENTITY % e0 \"aaaaaaaaaa\">\n";
        for (int i = 1; i <= levels; ++i) {
            dtd += "<!ENTITY % e" + std::to_string(i) + " \"";
            for (int k = 0; k < 10; ++k)
                dtd += "%e" + std::to_string(i - 1) + ";";
            dtd += "\">\n";
        }
        return dtd;
    };
    qv::test::TempDir dir;
    qv::test::WriteFileBytes(dir / "doc.xml", "<!DOCTYPE r SYSTEM \"nested.dtd\">\n<r>x</r>\n");
    for (const bool sax : {true, false}) {
        SCOPED_TRACE(sax ? "SAX" : "DOM");
        qv::test::WriteFileBytes(dir / "nested.dtd", nested(6));
        std::unique_ptr<LValidateResults> keep;
        ParseOutcome outcome = ValidateOnPath(dir / "doc.xml", sax, keep);
        EXPECT_FALSE(outcome.accepted);
        ASSERT_EQ(keep->GetCount(), 1u);
        const auto record = keep->GetResult(0);
        EXPECT_EQ(record->GetDescription(), LEntityExpansionGuard::kMessage);
        // At e5, the declaration past a million characters.
        EXPECT_EQ(record->m_line, 7u);
        EXPECT_EQ(record->m_file, U16Path(dir / "nested.dtd"));
        // Up to e4, a hundred thousand characters, the document is valid.
        qv::test::WriteFileBytes(dir / "nested.dtd", nested(4));
        outcome = ValidateOnPath(dir / "doc.xml", sax, keep);
        EXPECT_TRUE(outcome.accepted)
            << (keep->GetCount() ? qv::U8(keep->GetResult(0)->GetDescription()) : "");
    }
}

} // namespace

// External entities are read from their files at every reference: a DTD referring to an external
// parameter entity again and again reads gigabytes. What a parse reads from referenced files is
// held to a budget (512 MB, as on the Java side; 1 MB here): past it the document is refused with
// the reason, on every path that reads the DTD; within it the document is read as ever.
TEST(EntityExpansion, ExternalEntitiesAreReadWithinABudget) {
    const std::size_t before = LEntityExpansionGuard::SetExternalByteBudget(1u << 20);
    EXPECT_EQ(before, LEntityExpansionGuard::kMaxExternalBytes);
    EXPECT_EQ(LEntityExpansionGuard::kMaxExternalBytes, std::size_t(512) << 20);
    qv::test::TempDir dir;
    // 64 kB of comment, which a DTD may hold anywhere.
    qv::test::WriteFileBytes(dir / "big.ent", "<!-- " + std::string(64 * 1024, 'x') + " -->\n");
    qv::test::WriteFileBytes(dir / "doc.xml", "<!DOCTYPE r SYSTEM \"r.dtd\">\n<r/>\n");
    const struct {
        const char* name;
        std::size_t references;
        bool accepted;
    } cases[] = {{"8 references of 64 kB", 8, true}, {"40 references of 64 kB", 40, false}};
    for (const auto& c : cases) {
        std::string dtd = "<!ELEMENT r EMPTY>\n<!ENTITY % big SYSTEM \"big.ent\">\n";
        for (std::size_t i = 0; i < c.references; ++i)
            dtd += "%big;\n";
        qv::test::WriteFileBytes(dir / "r.dtd", dtd);
        for (const ParsePath& path : ParsePaths()) {
            // The well-formedness check and the scan never read the DTD.
            if (!path.readsFile || std::string(path.name) == "information scan" ||
                std::string(path.name) == "well-formed check")
                continue;
            SCOPED_TRACE(std::string(c.name) + ", " + path.name);
            std::unique_ptr<LValidateResults> keep;
            const ParseOutcome outcome = path.run(dir / "doc.xml", u"", keep);
            EXPECT_EQ(outcome.accepted, c.accepted);
            if (!c.accepted && outcome.results) {
                std::string all;
                for (std::uint32_t i = 0; i < outcome.results->GetCount(); ++i)
                    all += qv::Utf16ToUtf8(outcome.results->GetResult(i)->GetText()) + "\n";
                EXPECT_NE(all.find(qv::Utf16ToUtf8(LEntityExpansionGuard::kExternalMessage)),
                          std::string::npos)
                    << all;
            }
        }
    }
    LEntityExpansionGuard::SetExternalByteBudget(before);
}
