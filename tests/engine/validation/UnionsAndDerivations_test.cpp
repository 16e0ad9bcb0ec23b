// A union of thousands of pattern-restricted member types, and a long chain of derivations: a few
// values get their verdicts, many end "Not checked" with the reason on the check's one count of
// steps, and a chain past the bound is refused before its check of particles starts.
#include <gtest/gtest.h>

#include <string>

#include "engine/validation/LXercesValidator.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace {

using qv::test::U16Path;
using qv::test::WriteFileBytes;

constexpr int kMembers = 2000;

std::string UnionSchema() {
    std::string types, members;
    for (int i = 0; i < kMembers; ++i) {
        const std::string n = std::to_string(i);
        types += "<xs:simpleType name='t" + n + "'><xs:restriction base='xs:string'><xs:pattern value='v" +
                 n + "[a-z]{2,5}\\d+'/></xs:restriction></xs:simpleType>";
        members += " t" + n;
    }
    return "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>" + types +
           "<xs:simpleType name='u'><xs:union memberTypes='" + members +
           "'/></xs:simpleType><xs:element name='r'><xs:complexType><xs:sequence><xs:element name='v' "
           "type='u' "
           "maxOccurs='unbounded'/></xs:sequence></xs:complexType></xs:element></xs:schema>";
}

std::string UnionDocument(const std::vector<std::string>& values) {
    std::string text =
        "<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xsi:noNamespaceSchemaLocation='u.xsd'>";
    for (const std::string& value : values)
        text += "<v>" + value + "</v>";
    return text + "</r>";
}

// A chain of `steps` extensions, each adding an element, and a document of its last type.
std::string ChainSchema(int steps) {
    std::string text =
        "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:complexType name='t0'><xs:sequence>"
        "<xs:element name='e0' type='xs:string' minOccurs='0'/></xs:sequence></xs:complexType>";
    for (int i = 1; i <= steps; ++i) {
        const std::string n = std::to_string(i);
        text += "<xs:complexType name='t" + n + "'><xs:complexContent><xs:extension base='t" +
                std::to_string(i - 1) + "'><xs:sequence><xs:element name='e" + n +
                "' type='xs:string' "
                "minOccurs='0'/></xs:sequence></xs:extension></xs:complexContent></xs:complexType>";
    }
    return text + "<xs:element name='r' type='t" + std::to_string(steps) + "'/></xs:schema>";
}

struct Outcome {
    bool done;
    bool valid;
    std::string message;
};

Outcome Validate(const std::filesystem::path& file) {
    LXercesValidator validator;
    EXPECT_TRUE(validator.Init(nullptr, nullptr, false));
    auto results = validator.ValidateFile(U16Path(file));
    return {results->m_done, results->m_valid, qv::U8(results->m_generalMessage)};
}

TEST(UnionsAndDerivations, UnionOfManyPatternMembers) {
    qv::test::TempDir dir;
    WriteFileBytes(dir / "u.xsd", UnionSchema());
    std::vector<std::string> many;
    for (int i = 0; i < 400; ++i)
        many.push_back("v1999abc" + std::to_string(i)); // the last member's
    const struct {
        const char* name;
        std::vector<std::string> values;
        bool done;
        bool valid;
    } kCases[] = {
        {"a few values, each of some member", {"v1999abc12", "v0ab1", "v1000xyz9"}, true, true},
        {"a few values, one of no member", {"v1999abc12", "nomatch", "v1000xyz9"}, true, false},
        {"many values of the last member", many, false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(dir / "doc.xml", UnionDocument(c.values));
        const Outcome outcome = Validate(dir / "doc.xml");
        EXPECT_EQ(outcome.done, c.done) << outcome.message;
        EXPECT_EQ(outcome.valid, c.valid) << outcome.message;
        if (!c.done) {
            EXPECT_EQ(outcome.message.rfind("Not checked: ", 0), 0u) << outcome.message;
            EXPECT_NE(
                outcome.message.find("took more than 100000000 steps of pattern matching (a value of a union "
                                     "is tried against the patterns of its member types in turn"),
                std::string::npos)
                << outcome.message;
        }
    }
}

TEST(UnionsAndDerivations, ChainsOfExtensions) {
    qv::test::TempDir dir;
    const struct {
        int steps;
        const char* document;
        bool done;
        bool valid;
    } kCases[] = {
        {100, "<r><e0>a</e0><e7>b</e7><e100>c</e100></r>", true, true},
        {100, "<r><e7>b</e7><e0>a</e0></r>", true, false},
        {101, "<r><e0>a</e0></r>", false, false},
        {400, "<r><e0>a</e0></r>", false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.steps) + " steps: " + c.document);
        WriteFileBytes(dir / "c.xsd", ChainSchema(c.steps));
        std::string document = c.document;
        document.insert(
            2,
            " xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xsi:noNamespaceSchemaLocation='c.xsd'");
        WriteFileBytes(dir / "c.xml", document);
        const Outcome outcome = Validate(dir / "c.xml");
        EXPECT_EQ(outcome.done, c.done) << outcome.message;
        EXPECT_EQ(outcome.valid, c.valid) << outcome.message;
        if (!c.done) {
            EXPECT_EQ(outcome.message.rfind("Not checked: The type 't", 0), 0u) << outcome.message;
            EXPECT_NE(outcome.message.find(
                          "derives from its base through more than 100 steps of extension or restriction"),
                      std::string::npos)
                << outcome.message;
        }
    }
}

} // namespace
