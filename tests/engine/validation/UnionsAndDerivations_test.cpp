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

// Count of member types in the union. They are listed from t0 to t1999, so a value of the last
// member is tried against every other member's pattern before it matches.
constexpr int kMembers = 2000;

// Builds one string type per member, tN, whose pattern is 'v', then N, then two to five lower-case
// letters, then digits. The pattern must match the whole value, so "v1999abc12" fits t1999 only:
// t1, t19 and t199 each need a letter where that value has a 9.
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

// Puts each value in its own v element under r. The root names u.xsd by a relative location, so
// the document must sit in the schema's folder.
std::string UnionDocument(const std::vector<std::string>& values) {
    std::string text =
        "<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xsi:noNamespaceSchemaLocation='u.xsd'>";
    for (const std::string& value : values)
        text += "<v>" + value + "</v>";
    return text + "</r>";
}

enum class Chain { Elements, Groups, SimpleContent };

// A chain of `steps` extensions, each adding an element (directly or by a group reference) or,
// from a root of simple content, an attribute; and a document of its last type.
std::string ChainSchema(int steps, Chain kind) {
    // t0 is the chain's root: either simple content extending xs:int, or a sequence holding one
    // optional element e0.
    std::string text = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:complexType name='t0'>";
    text += kind == Chain::SimpleContent
                ? "<xs:simpleContent><xs:extension base='xs:int'/></xs:simpleContent>"
                : "<xs:sequence><xs:element name='e0' type='xs:string' "
                  "minOccurs='0'/></xs:sequence>";
    text += "</xs:complexType>";
    // Step i defines ti extending t(i-1), so steps 100 ends at t100 after 100 extensions. Every
    // added element is optional, so a document may leave out any of them.
    for (int i = 1; i <= steps; ++i) {
        const std::string n = std::to_string(i);
        const std::string element = "<xs:element name='e" + n + "' type='xs:string' minOccurs='0'/>";
        // Simple content can only be extended by attributes, so that kind adds attribute ai
        // instead of a sequence; the attribute has no type, so it takes xs:anySimpleType and
        // accepts any text.
        const std::string content = kind == Chain::SimpleContent ? "simpleContent" : "complexContent";
        std::string added = "<xs:sequence>" + element + "</xs:sequence>";
        if (kind == Chain::Groups) {
            text += "<xs:group name='g" + n + "'>" + added + "</xs:group>";
            added = "<xs:group ref='g" + n + "'/>";
        } else if (kind == Chain::SimpleContent) {
            added = "<xs:attribute name='a" + n + "'/>";
        }
        text += "<xs:complexType name='t" + n + "'><xs:" + content + "><xs:extension base='t" +
                std::to_string(i - 1) + "'>" + added + "</xs:extension></xs:" + content +
                "></xs:complexType>";
    }
    return text + "<xs:element name='r' type='t" + std::to_string(steps) + "'/></xs:schema>";
}

// What one validation reports: done is false when the check is refused, as with the "Not checked"
// messages; message is the general message in UTF-8.
struct Outcome {
    bool done;
    bool valid;
    std::string message;
};

// Each call uses a fresh validator with no catalog and no document loader, so no state carries
// over from an earlier case.
Outcome Validate(const std::filesystem::path& file) {
    LXercesValidator validator;
    EXPECT_TRUE(validator.Init(nullptr, nullptr, false));
    auto results = validator.ValidateFile(U16Path(file));
    return {results->m_done, results->m_valid, qv::U8(results->m_generalMessage)};
}

TEST(UnionsAndDerivations, UnionOfManyPatternMembers) {
    qv::test::TempDir dir;
    WriteFileBytes(dir / "u.xsd", UnionSchema());
    // 400 values, "v1999abc0" to "v1999abc399", each fitting t1999 alone, so each is tried against
    // the 1999 members listed before it; together they pass the bound that the expected message
    // names.
    std::vector<std::string> many;
    for (int i = 0; i < 400; ++i)
        many.push_back("v1999abc" + std::to_string(i)); // the last member's
    // The first case's values fit t1999, t0 and t1000. "nomatch" fits no member, since every
    // pattern starts with 'v', so the second case is checked but invalid.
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

// A refused chain is neither done nor valid, and the message must start with the refusal naming
// the given type.
void ExpectChainRefused(const Outcome& outcome, const char* type) {
    EXPECT_FALSE(outcome.done);
    EXPECT_FALSE(outcome.valid);
    EXPECT_EQ(outcome.message.rfind(std::string("Not checked: The type '") + type +
                                        "' derives from its base "
                                        "through more than 100 steps of extension or restriction",
                                    0),
              0u)
        << outcome.message;
}

// Chains past the bound end before the library copies each base's declarations into the derived
// type (some N^3 look-ups: 1,000 steps took minutes), whichever way each step adds its content.
TEST(UnionsAndDerivations, ChainsOfExtensions) {
    qv::test::TempDir dir;
    // The bound is 100 steps: 100 is checked and 101 refused. Extension appends the derived
    // content after the base's, so the order is e0, e1 … e100 and e7 before e0 is invalid. On
    // simple content the value must still be an xs:int, so "five" fails.
    const struct {
        int steps;
        Chain kind;
        const char* document;
        bool done;
        bool valid;
    } kCases[] = {
        {100, Chain::Elements, "<r><e0>a</e0><e7>b</e7><e100>c</e100></r>", true, true},
        {100, Chain::Elements, "<r><e7>b</e7><e0>a</e0></r>", true, false},
        {101, Chain::Elements, "<r><e0>a</e0></r>", false, false},
        {400, Chain::Elements, "<r><e0>a</e0></r>", false, false},
        {1000, Chain::Elements, "<r><e0>a</e0></r>", false, false},
        {5000, Chain::Elements, "<r><e0>a</e0></r>", false, false},
        {100, Chain::Groups, "<r><e0>a</e0><e100>c</e100></r>", true, true},
        {1000, Chain::Groups, "<r><e0>a</e0></r>", false, false},
        {5000, Chain::Groups, "<r><e0>a</e0></r>", false, false},
        // The root's derivation from a simple type is no step.
        {100, Chain::SimpleContent, "<r a100='x'>5</r>", true, true},
        {100, Chain::SimpleContent, "<r>five</r>", true, false},
        {101, Chain::SimpleContent, "<r>5</r>", false, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.steps) + " steps (" + std::to_string(static_cast<int>(c.kind)) +
                     "): " + c.document);
        WriteFileBytes(dir / "c.xsd", ChainSchema(c.steps, c.kind));
        std::string document = c.document;
        // Every document starts with "<r", so inserting at offset 2 puts the namespace declaration
        // and schema location inside the root start tag, ahead of any attribute such as a100.
        document.insert(
            2,
            " xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' xsi:noNamespaceSchemaLocation='c.xsd'");
        WriteFileBytes(dir / "c.xml", document);
        const Outcome outcome = Validate(dir / "c.xml");
        if (c.done) {
            EXPECT_TRUE(outcome.done) << outcome.message;
            EXPECT_EQ(outcome.valid, c.valid) << outcome.message;
        } else {
            // Every refused length, from 101 up to 5000, names t101, the first type whose chain
            // from t0 passes 100 steps, not the chain's last type.
            ExpectChainRefused(outcome, "t101");
        }
    }
}

// Chains across documents, each redefining the type of the one before, or including the one
// before and extending its type: refused before the library reads them, the redefined type named
// as the schemas name it, not by the library's name of its redefined versions.
TEST(UnionsAndDerivations, ChainsAcrossDocuments) {
    const std::string xs = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>";
    const std::string sequence = "<xs:sequence><xs:element name='e0' minOccurs='0'/></xs:sequence>";
    // Two forms of a 1000-step chain: either each sN redefines s(N-1) and extends T, where base T
    // means the version being redefined, or each sN includes s(N-1) and extends T(N-1) into TN.
    for (const bool redefine : {true, false}) {
        SCOPED_TRACE(redefine ? "redefinitions" : "includes");
        qv::test::TempDir dir;
        constexpr int kSteps = 1000;
        WriteFileBytes(dir / "s0.xsd", xs + "<xs:complexType name='" + (redefine ? "T" : "T0") + "'>" +
                                           sequence + "</xs:complexType></xs:schema>");
        for (int i = 1; i <= kSteps; ++i) {
            const std::string n = std::to_string(i), before = std::to_string(i - 1);
            const std::string type =
                redefine ? "<xs:complexType name='T'><xs:complexContent><xs:extension base='T'>"
                         : "<xs:complexType name='T" + n + "'><xs:complexContent><xs:extension base='T" +
                               before + "'>";
            const std::string derived = type + "<xs:sequence><xs:element name='e" + n +
                                        "' minOccurs='0'/></xs:sequence></xs:extension></xs:complexContent>"
                                        "</xs:complexType>";
            WriteFileBytes(dir / ("s" + n + ".xsd"),
                           redefine ? xs + "<xs:redefine schemaLocation='s" + before + ".xsd'>" + derived +
                                          "</xs:redefine></xs:schema>"
                                    : xs + "<xs:include schemaLocation='s" + before + ".xsd'/>" + derived +
                                          "</xs:schema>");
        }
        // The type the refusal must name: T for redefinitions, as the schemas call it, and T1000
        // for includes.
        const std::string last = redefine ? "T" : "T" + std::to_string(kSteps);
        WriteFileBytes(dir / "c.xsd", xs + "<xs:include schemaLocation='s" + std::to_string(kSteps) +
                                          ".xsd'/><xs:element name='r' type='" + last + "'/></xs:schema>");
        // An empty r meets the last type, since every element is optional, so the refusal is the
        // only thing that can end the check.
        WriteFileBytes(dir / "c.xml", "<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
                                      "xsi:noNamespaceSchemaLocation='c.xsd'/>");
        ExpectChainRefused(Validate(dir / "c.xml"), last.c_str());
    }
}

} // namespace
