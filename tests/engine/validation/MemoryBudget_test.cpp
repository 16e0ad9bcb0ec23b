// Documents and schemas that need more memory than the validator allows end with the general
// out-of-memory message on every parse path, and the same validator then works normally.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <xercesc/util/OutOfMemoryException.hpp>

#include "engine/validation/LBudgetMemoryManager.h"
#include "engine/validation/LXercesValidator.h"
#include "platform/Utf.h"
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

// One element of a million attributes (16.7 MB) passes the well-formedness check (the console
// tool's -wf) within the default budget.
TEST_F(MemoryBudget, AMillionAttributesOnOneElementFitTheBudget) {
    std::string xml = "<e";
    for (int i = 0; i < 1000000; ++i)
        xml += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    xml += "/>";
    WriteFileBytes(m_dir / "wide.xml", xml);
    LXercesValidator validator;
    ASSERT_TRUE(validator.Init(nullptr, nullptr, false));
    auto results = validator.CheckWellFormedFile(Path("wide.xml"));
    EXPECT_TRUE(results->m_done && results->m_wellFormed) << qv::U8(results->m_generalMessage);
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

// Small blocks share slabs: almost the whole budget holds payload (a header per block would
// take a third of it for 32-byte blocks), the refusal still comes at the budget, and blocks of
// every size, given back in any order, are reused and leave nothing counted.
TEST(LBudgetMemoryManager, SmallBlocksFillTheBudgetAndAreReused) {
    constexpr std::size_t kBudget = 1024 * 1024;
    LBudgetMemoryManager memory(kBudget);
    std::vector<void*> blocks;
    try {
        for (;;)
            blocks.push_back(memory.allocate(32));
    } catch (const xercesc::OutOfMemoryException&) {
    }
    EXPECT_TRUE(memory.BudgetExceeded());
    EXPECT_LE(memory.GetTakenBytes(), kBudget);
    EXPECT_GE(blocks.size() * 32, kBudget * 9 / 10);
    for (void* p : blocks)
        memory.deallocate(p);
    EXPECT_EQ(memory.GetLiveBytes(), 0u);
    // A few emptied slabs are kept for reuse, the rest went back.
    EXPECT_EQ(memory.GetTakenBytes(), LBudgetMemoryManager::kSpareSlabs * LBudgetMemoryManager::kSlabSize);

    LBudgetMemoryManager mixed;
    // Sizes across the small classes and beyond, freed interleaved; each block keeps its bytes.
    struct Block {
        unsigned char* p;
        std::size_t size;
        unsigned char tag;
    };
    std::vector<Block> live;
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xffffff; };
    auto intact = [](const Block& b) {
        for (std::size_t i = 0; i < b.size; ++i)
            if (b.p[i] != b.tag)
                return false;
        return true;
    };
    std::size_t peak[2] = {0, 0};
    for (int round = 0; round < 2; ++round) {
        seed = 12345;
        for (int i = 0; i < 20000; ++i) {
            if (!live.empty() && next() % 3 == 0) {
                const std::size_t at = next() % live.size();
                ASSERT_TRUE(intact(live[at])) << "block " << at << " of size " << live[at].size;
                mixed.deallocate(live[at].p);
                live[at] = live.back();
                live.pop_back();
                continue;
            }
            const std::size_t size = next() % 600;
            auto* p = static_cast<unsigned char*>(mixed.allocate(size));
            // Aligned for any object of that size: its size is a multiple of its alignment.
            const std::size_t lowBit = size & (~size + 1);
            const std::size_t need = size == 0 ? 1 : std::min(lowBit, alignof(std::max_align_t));
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % need, 0u) << size;
            const auto tag = static_cast<unsigned char>(i);
            std::memset(p, tag, size);
            live.push_back({p, size, tag});
            peak[round] = std::max(peak[round], mixed.GetLiveBytes());
        }
        for (const Block& b : live) {
            ASSERT_TRUE(intact(b)) << "size " << b.size;
            mixed.deallocate(b.p);
        }
        live.clear();
        EXPECT_EQ(mixed.GetLiveBytes(), 0u) << "round " << round;
    }
    // The same work twice takes no more the second time.
    EXPECT_EQ(peak[1], peak[0]);
    EXPECT_FALSE(mixed.BudgetExceeded());

    // Freed blocks of a slab serve the next requests of their size before a new slab is taken.
    std::vector<void*> half;
    for (int i = 0; i < 1000; ++i)
        half.push_back(mixed.allocate(48));
    const std::size_t filled = mixed.GetLiveBytes();
    for (std::size_t i = 0; i < half.size(); i += 2)
        mixed.deallocate(half[i]);
    for (std::size_t i = 0; i < half.size(); i += 2)
        half[i] = mixed.allocate(44);
    EXPECT_EQ(mixed.GetLiveBytes(), filled);
    for (void* p : half)
        mixed.deallocate(p);
    EXPECT_EQ(mixed.GetLiveBytes(), 0u);
}

} // namespace
