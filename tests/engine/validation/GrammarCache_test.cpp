// Compiled schemas shared between validations: a document served from the cache gets the same
// records as one that compiles its schemas itself; one compilation serves documents that name
// the same unchanged schemas; a changed schema document, an included one too, is compiled again;
// a schema that reports anything is never shared.
#include <gtest/gtest.h>

#include <string>

#include "engine/validation/LXercesGrammarCache.h"
#include "engine/validation/LXercesValidator.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace {

const auto* g_env = testing::AddGlobalTestEnvironment(new XercesTestEnv);

using qv::test::U16Path;
using qv::test::WriteFileBytes;

const std::string kSchemaStart =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
    "targetNamespace=\"urn:t\" xmlns=\"urn:t\" elementFormDefault=\"qualified\">";

std::string Describe(const LValidateResults* results) {
    if (!results)
        return "(none)";
    std::string text = results->m_valid ? "valid" : "invalid";
    text += results->m_done ? " done" : " not done: " + qv::U8(results->m_generalMessage);
    for (std::uint32_t i = 0; i < results->GetCount(); ++i) {
        const auto r = results->GetResult(i);
        text += "\n  " + std::to_string(r->m_type) + " " + std::to_string(r->m_line) + ":" +
                std::to_string(r->m_column) + " [" + qv::U8(r->m_file) + "] " + qv::U8(r->GetDescription());
    }
    return text;
}

class GrammarCache : public testing::Test {
protected:
    GrammarCache() {
        m_shared.SetSAXMode(true);
        EXPECT_TRUE(m_shared.Init(nullptr, nullptr, false));
        m_shared.SetGrammarCache(&m_cache);
        WriteFileBytes(m_dir / "t.xsd", kSchemaStart +
                                            "<xs:include schemaLocation=\"part.xsd\"/>"
                                            "<xs:element name=\"r\"><xs:complexType><xs:sequence>"
                                            "<xs:element name=\"v\" type=\"V\" maxOccurs=\"2\"/>"
                                            "</xs:sequence></xs:complexType></xs:element></xs:schema>");
        WritePart("xs:int");
    }
    void WritePart(const std::string& type) {
        WriteFileBytes(m_dir / "part.xsd", kSchemaStart +
                                               "<xs:simpleType name=\"V\"><xs:restriction base=\"" + type +
                                               "\"/></xs:simpleType></xs:schema>");
    }
    std::string Document(const std::string& name, const std::string& values,
                         const std::string& schema = "t.xsd") {
        std::string text = "<r xmlns=\"urn:t\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                           "xsi:schemaLocation=\"urn:t " +
                           schema + "\">";
        for (char c : values)
            text += std::string("<v>") + c + "</v>";
        WriteFileBytes(m_dir / name, text + "</r>");
        return name;
    }
    // The records of the validation through the cache, after checking them against those of a
    // fresh validator that compiles for itself.
    std::string Validate(const std::string& name) {
        const std::string shared = Describe(m_shared.ValidateFile(U16Path(m_dir / name)).get());
        LXercesValidator fresh;
        fresh.SetSAXMode(true);
        EXPECT_TRUE(fresh.Init(nullptr, nullptr, false));
        EXPECT_EQ(shared, Describe(fresh.ValidateFile(U16Path(m_dir / name)).get())) << name;
        return shared;
    }

    qv::test::TempDir m_dir;
    LXercesGrammarCache m_cache;
    LXercesValidator m_shared;
};

TEST_F(GrammarCache, OneCompilationServesEveryDocument) {
    for (int i = 0; i < 12; ++i) {
        // Valid, a value of the wrong type, one element too many.
        const std::string values = i % 3 == 0 ? "12" : i % 3 == 1 ? "1x" : "123";
        const std::string result = Validate(Document("d" + std::to_string(i) + ".xml", values));
        EXPECT_EQ(result.rfind(i % 3 == 0 ? "valid done" : "invalid done", 0), 0u) << result;
    }
    EXPECT_EQ(m_cache.GetBuildCount(), 1u);
}

TEST_F(GrammarCache, ChangedIncludedSchemaIsCompiledAgain) {
    const std::string doc = Document("d.xml", "12");
    EXPECT_EQ(Validate(doc).rfind("valid done", 0), 0u);
    WritePart("xs:boolean");
    EXPECT_EQ(Validate(doc).rfind("invalid done", 0), 0u);
    EXPECT_EQ(Validate(doc).rfind("invalid done", 0), 0u);
    EXPECT_EQ(m_cache.GetBuildCount(), 2u);
}

// Its errors belong to every document that names it: each compiles it and reports them.
TEST_F(GrammarCache, SchemaWithAnErrorIsNeverShared) {
    WriteFileBytes(m_dir / "broken.xsd", kSchemaStart + "<xs:element name=\"r\" type=\"nope\"/></xs:schema>");
    for (int i = 0; i < 3; ++i) {
        const std::string result = Validate(Document("b" + std::to_string(i) + ".xml", "1", "broken.xsd"));
        EXPECT_NE(result.find("broken.xsd]"), std::string::npos) << result;
    }
    EXPECT_EQ(m_cache.GetBuildCount(), 1u);
}

// A schema given for one document never reaches the next one, also when the validator and
// the cache serve both.
TEST_F(GrammarCache, ExternalSchemaStaysWithItsDocument) {
    WriteFileBytes(m_dir / "plain.xml", "<r xmlns=\"urn:t\"><v>1</v></r>");
    const std::u16string plain = U16Path(m_dir / "plain.xml");
    EXPECT_EQ(
        Describe(m_shared.ValidateFile(plain, 0, U16Path(m_dir / "t.xsd")).get()).rfind("valid done", 0), 0u);
    const std::string after = Describe(m_shared.ValidateFile(plain).get());
    EXPECT_EQ(after.rfind("invalid not done", 0), 0u) << after;
    EXPECT_NE(after.find("No schema reference found"), std::string::npos) << after;
}

} // namespace
