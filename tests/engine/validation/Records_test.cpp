// The records of one check are bounded whatever the document: a run of the same fatal error is
// one record with its count, at most 1000 records are kept, and the parse ends once they are
// full and the verdict is known. Before, 10 MiB of one bad byte made 10 million records (3 GB).
#include <gtest/gtest.h>

#include <string>

#include "engine/validation/LXercesValidator.h"
#include "engine/validation/SAXQuorvinErrorHandler.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace {

const auto* g_env = testing::AddGlobalTestEnvironment(new XercesTestEnv);

using qv::test::U16Path;
using qv::test::WriteFileBytes;

constexpr std::uint32_t kMax = SAXQuorvinErrorHandler::kMaxRecords;

std::string Repeat(const std::string& piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

std::string Describe(const LValidateResults& results) {
    std::string text;
    for (std::uint32_t i = 0; i < results.GetCount() && i < 5; ++i) {
        const auto r = results.GetResult(i);
        text += "\n  " + std::to_string(r->m_type) + " " + std::to_string(r->m_line) + ":" +
                std::to_string(r->m_column) + " " + qv::U8(r->GetDescription());
    }
    return text + "\n  (" + std::to_string(results.GetCount()) + " records)";
}

class Records : public testing::Test {
protected:
    Records() { EXPECT_TRUE(m_validator.Init(nullptr, nullptr, false)); }
    std::unique_ptr<LXercesValidateResults> CheckWellFormed(const std::string& name, const std::string& bytes,
                                                            std::int32_t limit = 0) {
        WriteFileBytes(m_dir / name, bytes);
        return m_validator.CheckWellFormedFile(U16Path(m_dir / name), limit);
    }
    std::u16string Description(const LValidateResults& results, std::uint32_t index) {
        return results.GetResult(index)->GetDescription();
    }

    qv::test::TempDir m_dir;
    LXercesValidator m_validator;
};

// Runs of one bad character: one record each, which says how often and where last; another
// error between two runs is a record of its own.
TEST_F(Records, RunOfOneFatalErrorIsOneRecord) {
    auto r =
        CheckWellFormed("runs.xml", "<r>" + std::string(10, '\x01') + "&;" + std::string(3, '\x02') + "</r>");
    SCOPED_TRACE(Describe(*r));
    EXPECT_TRUE(r->m_done);
    EXPECT_FALSE(r->m_wellFormed);
    ASSERT_EQ(r->GetCount(), 3u);
    EXPECT_EQ(Description(*r, 0),
              u"invalid character 0x1 (9 more times in a row, the last at line 1, column 14)");
    EXPECT_EQ(r->GetResult(1)->m_type, kResultError);
    EXPECT_EQ(Description(*r, 2),
              u"invalid character 0x2 (2 more times in a row, the last at line 1, column 19)");
}

// A run that does not end (10 MiB of one bad byte; an entity of a million NUL characters) ends
// the check after 1000 in a row: the verdict is known, and nothing new follows in it.
TEST_F(Records, EndlessRunEndsTheCheck) {
    WriteFileBytes(m_dir / "zeros.bin", std::string(1u << 20, '\0'));
    const std::pair<const char*, std::string> cases[] = {
        {"bytes.xml", "<r>" + std::string(10u << 20, '\x01') + "</r>"},
        {"entity.xml", "<!DOCTYPE r [<!ENTITY e SYSTEM 'zeros.bin'>]><r>&e;</r>"},
    };
    for (const auto& [name, bytes] : cases) {
        auto r = CheckWellFormed(name, bytes);
        SCOPED_TRACE(std::string(name) + Describe(*r));
        EXPECT_TRUE(r->m_done);
        EXPECT_FALSE(r->m_wellFormed);
        ASSERT_EQ(r->GetCount(), 2u);
        EXPECT_NE(Description(*r, 0).find(u" (1000 more times in a row, the last at line 1, column "),
                  std::u16string::npos);
        EXPECT_EQ(Description(*r, 1), SAXQuorvinErrorHandler::kStoppedText);
        EXPECT_EQ(r->GetResult(1)->m_type, kResultMessage);
    }
}

// The entity-expansion limit met at one reference after another: one record.
TEST_F(Records, RepeatedEntityLimitIsOneRecord) {
    const std::string dtd = "<!DOCTYPE r [<!ENTITY c 'xxxxxxxxxx'><!ENTITY b '" + Repeat("&c;", 10) +
                            "'><!ENTITY a '" + Repeat("&b;", 10) + "'>]>";
    auto r = CheckWellFormed("expansions.xml", dtd + "<r>" + Repeat("&a; ", 3000) + "</r>");
    SCOPED_TRACE(Describe(*r));
    EXPECT_FALSE(r->m_wellFormed);
    ASSERT_GE(r->GetCount(), 1u);
    EXPECT_LE(r->GetCount(), 2u);
    EXPECT_NE(Description(*r, 0).find(u"entity expansions"), std::u16string::npos);
}

// Distinct errors: 1000 records, then one that says the check stopped there.
TEST_F(Records, ManyErrorsStopAtTheCap) {
    const std::string doc =
        "<!DOCTYPE r [<!ELEMENT r (a)*><!ELEMENT a EMPTY>]><r>" + Repeat("<b/>\n", 3000) + "</r>";
    WriteFileBytes(m_dir / "undeclared.xml", doc);
    for (bool sax : {true, false}) {
        LXercesValidator validator;
        validator.SetSAXMode(sax);
        ASSERT_TRUE(validator.Init(nullptr, nullptr, false));
        auto r = validator.ValidateFile(U16Path(m_dir / "undeclared.xml"));
        SCOPED_TRACE(std::string(sax ? "SAX" : "DOM") + Describe(*r));
        EXPECT_TRUE(r->m_done);
        EXPECT_FALSE(r->m_valid);
        ASSERT_EQ(r->GetCount(), kMax + 1);
        EXPECT_EQ(r->GetErrorCount(), static_cast<std::int32_t>(kMax));
        EXPECT_EQ(Description(*r, kMax), SAXQuorvinErrorHandler::kStoppedText);
        // Stopped where the next error arose, well before the end of the document.
        EXPECT_LT(r->GetResult(kMax)->m_line, 1100u);
    }
}

// Warnings alone decide nothing: past the cap they are dropped (said once) and the check goes
// on, for an error still counts: it is kept and ends the check.
TEST_F(Records, WarningsPastTheCapDoNotHideAnError) {
    std::string dtd = "<!DOCTYPE r [<!ELEMENT r EMPTY>";
    for (int i = 0; i < 1500; ++i)
        dtd += "<!ATTLIST r a CDATA #IMPLIED>";
    dtd += "]>\n";
    auto clean = CheckWellFormed("warnings.xml", dtd + "<r/>");
    SCOPED_TRACE(Describe(*clean));
    EXPECT_TRUE(clean->m_done && clean->m_wellFormed);
    ASSERT_EQ(clean->GetCount(), kMax + 1);
    EXPECT_EQ(Description(*clean, kMax), SAXQuorvinErrorHandler::kWarningsDroppedText);

    auto broken = CheckWellFormed("warnings-then-error.xml", dtd + "<r></x>");
    EXPECT_TRUE(broken->m_done);
    EXPECT_FALSE(broken->m_wellFormed);
    // The warnings, the note that more were dropped, the error, and the end of the check.
    ASSERT_EQ(broken->GetCount(), kMax + 3);
    EXPECT_EQ(broken->GetResult(kMax + 1)->m_type, kResultError);
    EXPECT_EQ(Description(*broken, kMax + 2), SAXQuorvinErrorHandler::kStoppedText);
}

// A result limit filled by warnings keeps the first error all the same: without it the file
// would pass.
TEST_F(Records, ResultLimitKeepsTheFirstError) {
    const std::string dtd =
        "<!DOCTYPE r [<!ELEMENT r EMPTY><!ATTLIST r a CDATA #IMPLIED><!ATTLIST r a CDATA #IMPLIED>"
        "<!ATTLIST r a CDATA #IMPLIED>]>\n";
    auto r = CheckWellFormed("limited.xml", dtd + "<r></x><y>", 2);
    SCOPED_TRACE(Describe(*r));
    EXPECT_TRUE(r->m_done);
    EXPECT_FALSE(r->m_wellFormed);
    ASSERT_EQ(r->GetCount(), 3u);
    EXPECT_EQ(r->GetResult(2)->m_type, kResultError);
}

} // namespace
