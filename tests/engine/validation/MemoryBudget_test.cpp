// Documents and schemas that need more memory than the validator allows end with the general
// out-of-memory message on every parse path, and the same validator then works normally.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include <xercesc/util/OutOfMemoryException.hpp>

#include "engine/validation/LBudgetMemoryManager.h"
#include "engine/validation/LXercesValidator.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace {

const auto* g_env = testing::AddGlobalTestEnvironment(new XercesTestEnv);

using qv::test::U16Path;
using qv::test::WriteFileBytes;

constexpr const char* kPlainSchema = R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="doc"><xs:complexType><xs:sequence>
    <xs:element name="a" minOccurs="0" maxOccurs="3"/>
  </xs:sequence></xs:complexType></xs:element>
</xs:schema>
)";

std::string Instance(const char* schema) {
    return std::string("<doc xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
                       "xsi:noNamespaceSchemaLocation='") +
           schema + "'><a/></doc>";
}

class MemoryBudget : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy_file(qv::test::DataPath("limits/maxoccurs-huge.xsd"), m_dir / "explode.xsd");
        WriteFileBytes(m_dir / "plain.xsd", kPlainSchema);
        WriteFileBytes(m_dir / "explode.xml", Instance("explode.xsd"));
        WriteFileBytes(m_dir / "plain.xml", Instance("plain.xsd"));
        WriteFileBytes(m_dir / "bare.xml", "<doc><a/></doc>");
    }
    std::u16string Path(const char* name) const { return U16Path(m_dir / name); }

    // The failure the library's memory exception gives, and a validator still usable after it.
    void ExpectOutOfMemory(LXercesValidator& validator, const LXercesValidateResults* results,
                           const char* what) {
        ASSERT_NE(results, nullptr) << what;
        EXPECT_FALSE(results->m_done) << what;
        EXPECT_FALSE(results->m_valid) << what;
        EXPECT_NE(results->m_generalMessage.find(u"Memory Exception message is:\n OutOfMemory"),
                  std::u16string::npos)
            << what;
        auto next = validator.ValidateFile(Path("plain.xml"));
        EXPECT_TRUE(next->m_valid) << "validation after " << what;
        auto wellFormed = validator.CheckWellFormedFile(Path("plain.xml"));
        EXPECT_TRUE(wellFormed->m_done && wellFormed->m_wellFormed) << "check after " << what;
    }

    qv::test::TempDir m_dir;
};

TEST_F(MemoryBudget, ExplodingContentModelIsReportedOnEveryPath) {
    for (bool sax : {true, false}) {
        LXercesValidator validator;
        validator.SetSAXMode(sax);
        validator.SetMemoryBudget(64u * 1024 * 1024);
        ASSERT_TRUE(validator.Init(nullptr, nullptr, false));
        const char* path = sax ? "SAX path" : "DOM path";
        auto byHint = validator.ValidateFile(Path("explode.xml"));
        ExpectOutOfMemory(validator, byHint.get(), path);
        if (sax) {
            auto external = validator.ValidateFile(Path("bare.xml"), 0, Path("explode.xsd"));
            ExpectOutOfMemory(validator, external.get(), "external schema");
        }
        // The schema file itself, compiled as a grammar.
        auto compiled = validator.ValidateFile(Path("explode.xsd"));
        ExpectOutOfMemory(validator, compiled.get(), "schema file");
    }
}

// An attribute value the parser must hold whole (4 M characters, 8 MB as UTF-16) is over the
// budget for every check: the well-formedness check, and validation whether the root names a
// schema or not (the look at the root that tells which is held to the budget too).
TEST_F(MemoryBudget, DocumentOverBudgetIsReportedByEveryCheck) {
    const std::string value(4u << 20, 'x');
    WriteFileBytes(m_dir / "big-attribute.xml", "<r a='" + value + "'/>");
    WriteFileBytes(m_dir / "big-attribute-schema.xml",
                   "<doc xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
                   "xsi:noNamespaceSchemaLocation='plain.xsd' b='" +
                       value + "'><a/></doc>");
    const struct {
        const char* name;
        const char* file;
        bool wellFormedness;
    } kCases[] = {
        {"well-formedness", "big-attribute.xml", true},
        {"validation without a schema", "big-attribute.xml", false},
        {"validation with a schema", "big-attribute-schema.xml", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        LXercesValidator validator;
        validator.SetSAXMode(true);
        validator.SetMemoryBudget(2u * 1024 * 1024);
        ASSERT_TRUE(validator.Init(nullptr, nullptr, false));
        auto results = c.wellFormedness ? validator.CheckWellFormedFile(Path(c.file))
                                        : validator.ValidateFile(Path(c.file));
        ExpectOutOfMemory(validator, results.get(), c.name);
    }
}

// The manager itself: one refusal per operation, never while an exception unwinds, and a
// reserve for the clean-up after it.
TEST(LBudgetMemoryManager, RefusesOnceAndServesTheCleanUp) {
    LBudgetMemoryManager memory(1024);
    void* kept = memory.allocate(1000);
    EXPECT_THROW(memory.allocate(100), xercesc::OutOfMemoryException);
    EXPECT_TRUE(memory.BudgetExceeded());
    // After the refusal: the clean-up allocates beyond the budget.
    void* cleanup = memory.allocate(100);
    memory.deallocate(cleanup);
    // ...but not without bound.
    EXPECT_THROW(memory.allocate(LBudgetMemoryManager::kCleanupReserve + 1), xercesc::OutOfMemoryException);

    memory.ResetFailure();
    struct AllocatesWhileUnwinding {
        LBudgetMemoryManager& m;
        ~AllocatesWhileUnwinding() { m.deallocate(m.allocate(4096)); }
    };
    // A destructor that allocates past the budget while an exception unwinds: a throw there
    // would terminate the process.
    EXPECT_THROW(
        {
            AllocatesWhileUnwinding guard{memory};
            throw std::runtime_error("unwinding");
        },
        std::runtime_error);
    memory.deallocate(kept);
    EXPECT_EQ(memory.GetLiveBytes(), 0u);
}

} // namespace
