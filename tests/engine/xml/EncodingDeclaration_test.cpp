// An encoding declaration that contradicts the document's bytes (UTF-16 declared in ASCII bytes)
// is a fatal error, as xmllint has it: the library only warned, and warnings decide no verdict.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/validation/LXercesValidator.h"
#include "platform/Utf.h"
#include "tests/engine/xml/ParsePaths.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace {

using qv::test::U16Path;

// Widens each ASCII character to one UTF-16 code unit by pairing it with a zero byte, zero first
// when bigEndian, and puts the byte order mark for that order in front when mark is set; "<a"
// little-endian without a mark becomes the four bytes '<', 0, 'a', 0.
std::string Utf16(const std::string& ascii, bool bigEndian, bool mark) {
    std::string bytes =
        mark ? (bigEndian ? std::string("\xFE\xFF") : std::string("\xFF\xFE")) : std::string();
    for (char c : ascii)
        bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    return bytes;
}

// Builds a whole one-element document whose declaration names the given encoding, so that cases
// differ only in that name and in how the text is encoded.
std::string Declared(const std::string& encoding) {
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?><root/>";
}

// Message expected when a UTF-16 declaration stands in single-byte text; it is shared by the
// document, schema and external entity checks below.
const std::u16string kUtf16InAscii =
    u"encoding 'UTF-16' in the XML declaration contradicts the encoding of the document's bytes";

// Each case is written to its own file and judged twice, by the validator's well-formedness check
// and by xmllint, so the two verdicts are compared case by case.
TEST(EncodingDeclaration, VerdictsAgreeWithXmllint) {
    struct Case {
        const char* name;
        std::string bytes;
        bool wellFormed;
        // XML 1.0 (4.3.3) makes a declaration that names another encoding than the bytes' a
        // fatal error; xmllint lets a UTF-8 declaration in UTF-16 bytes pass.
        bool xmllintDiffers;
    };
    // UTF-32 and UCS-4 declared in single-byte text fail as UTF-16 does, and so does an unknown
    // name, while UTF-16 text without a mark is still accepted under a UTF-16 declaration.
    const Case cases[] = {
        {"ASCII declared UTF-16", Declared("UTF-16"), false, false},
        {"ASCII declared UTF-32", Declared("UTF-32"), false, false},
        {"ASCII declared UCS-4", Declared("ISO-10646-UCS-4"), false, false},
        {"UTF-8 mark declared UTF-16", "\xEF\xBB\xBF" + Declared("UTF-16"), false, false},
        {"ASCII declared UTF-8", Declared("UTF-8"), true, false},
        {"ASCII declared ISO-8859-1", Declared("ISO-8859-1"), true, false},
        {"ASCII declared unknown", Declared("X-NO-SUCH"), false, false},
        {"UTF-16LE with mark declared UTF-16", Utf16(Declared("UTF-16"), false, true), true, false},
        {"UTF-16BE with mark declared UTF-16", Utf16(Declared("UTF-16"), true, true), true, false},
        {"UTF-16LE without mark declared UTF-16", Utf16(Declared("UTF-16"), false, false), true, false},
        {"UTF-16LE with mark, no declaration", Utf16("<root/>", false, true), true, false},
        {"UTF-16LE with mark declared ISO-8859-1", Utf16(Declared("ISO-8859-1"), false, true), false, false},
        {"UTF-16LE with mark declared UTF-8", Utf16(Declared("UTF-8"), false, true), false, true},
    };
    qv::test::TempDir dir;
    LXercesValidator validator;
    ASSERT_TRUE(validator.Init(nullptr, nullptr, false));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir / ("case" + std::to_string(++n) + ".xml");
        qv::test::WriteFileBytes(file, c.bytes);
        auto results = validator.CheckWellFormedFile(U16Path(file));
        EXPECT_TRUE(results->m_done);
        EXPECT_EQ(results->m_wellFormed, c.wellFormed);
        const qv::test::ProgramRun xmllint = qv::test::RunProgram({"xmllint", "--noout", file.string()});
        // xmllint should exit 0 exactly when wellFormed and xmllintDiffers disagree: for UTF-8
        // declared in UTF-16 bytes, wellFormed is false and xmllintDiffers is true, so xmllint is
        // expected to accept; its stderr is printed on a mismatch.
        EXPECT_EQ(xmllint.exitCode == 0, c.wellFormed != c.xmllintDiffers) << xmllint.err;
    }
}

// Runs the contradicting files through each parse path that reads a file, checking the verdict
// and, where the path keeps records, the first record's text, type and position.
TEST(EncodingDeclaration, ContradictionIsAnErrorOnEveryPathThatReadsTheBytes) {
    qv::test::TempDir dir;
    // A DTD, so that validation has a grammar to validate against.
    const std::string doctype = "<!DOCTYPE root [<!ELEMENT root EMPTY>]>";
    qv::test::WriteFileBytes(dir / "utf16.xml",
                             "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + doctype + "<root/>");
    qv::test::WriteFileBytes(dir / "utf8.xml",
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + doctype + "<root/>");
    // The other way round: the library took the declaration and read UTF-16 bytes as UTF-8.
    qv::test::WriteFileBytes(
        dir / "utf8-in-utf16.xml",
        Utf16("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + doctype + "<root/>", false, true));
    struct Contradiction {
        const char* file;
        std::u16string message;
        std::uint32_t column;
    };
    // Columns follow the declaration's length: the UTF-16 declaration is 39 characters, so the
    // error lands at column 40; the UTF-8 one is one character shorter, giving 39.
    const Contradiction contradictions[] = {
        {"utf16.xml", kUtf16InAscii, 40},
        {"utf8-in-utf16.xml",
         u"encoding 'UTF-8' in the XML declaration contradicts the encoding of the document's bytes", 39},
    };
    for (const ParsePath& path : ParsePaths()) {
        // Paths that do not read the file are left out, since the contradiction lies between the
        // declaration and the bytes on disk.
        if (!path.readsFile)
            continue;
        SCOPED_TRACE(path.name);
        std::unique_ptr<LValidateResults> keep;
        // Control: the same DTD and root under a matching UTF-8 declaration must be accepted, so a
        // refusal below comes from the encoding and not from the doctype or the path.
        EXPECT_TRUE(path.run(dir / "utf8.xml", u"", keep).accepted);
        for (const Contradiction& c : contradictions) {
            SCOPED_TRACE(c.file);
            const ParseOutcome outcome = path.run(dir / c.file, u"", keep);
            EXPECT_FALSE(outcome.accepted);
            // Paths that keep no records give only a verdict, so the record checks apply to the
            // other paths alone.
            if (!path.keepsRecords)
                continue;
            ASSERT_NE(outcome.results, nullptr);
            ASSERT_GE(outcome.results->GetCount(), 1u);
            const auto record = outcome.results->GetResult(0);
            EXPECT_EQ(record->GetDescription(), c.message);
            EXPECT_EQ(record->m_type, kResultError);
            EXPECT_EQ(record->m_line, 1u);
            EXPECT_EQ(record->m_column, c.column);
        }
    }
}

// A schema document and an external entity are read through the same parsers: a text
// declaration that contradicts their bytes fails the document that uses them.
TEST(EncodingDeclaration, SchemasAndExternalEntitiesToo) {
    qv::test::TempDir dir;
    qv::test::WriteFileBytes(dir / "doc.xsd", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>"
                                              "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
                                              "<xs:element name='doc'/></xs:schema>");
    qv::test::WriteFileBytes(dir / "doc.xml", "<doc xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
                                              "xsi:noNamespaceSchemaLocation='doc.xsd'/>");
    qv::test::WriteFileBytes(dir / "part.ent", "<?xml encoding=\"UTF-16\"?><part/>");
    qv::test::WriteFileBytes(dir / "whole.xml", "<!DOCTYPE whole [<!ENTITY part SYSTEM 'part.ent'>]>\n"
                                                "<whole>&part;</whole>");
    LXercesValidator validator;
    validator.SetSAXMode(true);
    ASSERT_TRUE(validator.Init(nullptr, nullptr, false));

    // The instance document itself is plain, so the failure must come from the schema it names,
    // and the record's file is the schema's path, not the document's.
    auto schema = validator.ValidateFile(U16Path(dir / "doc.xml"));
    EXPECT_FALSE(schema->m_valid);
    ASSERT_GE(schema->GetCount(), 1u);
    EXPECT_EQ(schema->GetResult(0)->GetDescription(), kUtf16InAscii);
    EXPECT_EQ(schema->GetResult(0)->m_file, U16Path(dir / "doc.xsd"));

    // The entity's text declaration names UTF-16 over single-byte content; the check must fail,
    // and its first record names part.ent as its file.
    auto entity = validator.CheckWellFormedFile(U16Path(dir / "whole.xml"));
    EXPECT_FALSE(entity->m_wellFormed);
    ASSERT_GE(entity->GetCount(), 1u);
    EXPECT_EQ(entity->GetResult(0)->GetDescription(), kUtf16InAscii);
    EXPECT_EQ(entity->GetResult(0)->m_file, U16Path(dir / "part.ent"));
}

} // namespace
