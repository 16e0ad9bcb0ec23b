#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>

#include <xercesc/parsers/XercesDOMParser.hpp>

#include "engine/xml/LDOMLSSerializerImpl.h"
#include "engine/xml/LStringInputSource.h"
#include "engine/xml/LXercesPlatform.h"
#include "engine/xml/PrettyPrintXML.h"
#include "platform/Utf.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

using namespace xercesc;

namespace {

std::string Pretty(const std::string& utf8, std::unique_ptr<LXercesValidateResults>* keep = nullptr) {
    std::u16string result = u"untouched", error;
    auto results = PrettyPrintXML(qv::U16(utf8), result, error);
    EXPECT_TRUE(results);
    EXPECT_TRUE(error.empty()) << qv::U8(error);
    if (keep)
        *keep = std::move(results);
    return qv::U8(result);
}

} // namespace

// Inputs and their pretty-printed forms are pinned by golden files (set QV_UPDATE_GOLDEN=1 to
// rewrite them after a deliberate change).
TEST(PrettyPrintXML, MatchesGoldenFiles) {
    for (const char* name : {"decl-iso", "no-decl", "xml11-standalone"}) {
        const auto input =
            qv::test::ReadFileBytes(qv::test::DataPath(std::string("xml/prettyprint/") + name + ".xml"));
        const auto goldenPath = qv::test::DataPath(std::string("xml/prettyprint/") + name + ".golden");
        const std::string out = Pretty(input);
        if (std::getenv("QV_UPDATE_GOLDEN"))
            qv::test::WriteFileBytes(goldenPath, out);
        EXPECT_EQ(out, qv::test::ReadFileBytes(goldenPath)) << name;
    }
}
// Only element-only content is laid out anew: mixed content, an element with
// xml:space="preserve" and a CDATA section keep their text, and the DOCTYPE its internal subset
// as written. Each result is well-formed (xmllint), and where xmllint --format keeps the same
// things the two agree.
TEST(PrettyPrintXML, LaysOutOnlyElementOnlyContent) {
    struct Case {
        const char* input;
        const char* expected;
        bool likeXmllintFormat;
    } cases[] = {
        {"<doc><f>mixed <i>it</i> tail</f><g><h/><!--c--></g></doc>",
         "<doc>\n  <f>mixed <i>it</i> tail</f>\n  <g>\n    <h/>\n    <!--c-->\n  </g>\n</doc>\n", true},
        {"<doc>\n<p>\n  Text <b>\n  <i>x</i>\n</b>\n</p>\n</doc>",
         "<doc>\n  <p>\n  Text <b>\n  <i>x</i>\n</b>\n</p>\n</doc>\n", false},
        {"<doc><pre xml:space=\"preserve\"><b/> <c/></pre><q xml:space=\"preserve\">\n  a\n</q></doc>",
         "<doc>\n  <pre xml:space=\"preserve\"><b/> <c/></pre>\n  <q xml:space=\"preserve\">\n  "
         "a\n</q>\n</doc>\n",
         false},
        {"<a>\n  <![CDATA[ x ]]>\n  <b/>\n</a>", "<a>\n  <![CDATA[ x ]]>\n  <b/>\n</a>\n", false},
        {"<!DOCTYPE d [\n<!ENTITY pub \"Ostrich &#38;#38; Co\">\n]><d><e>&pub;</e></d>",
         "<!DOCTYPE d [\n<!ENTITY pub \"Ostrich &#38;#38; Co\">\n]>\n<d>\n  <e>&pub;</e>\n</d>\n", false},
    };
    qv::test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const std::string out = Pretty(c.input);
        EXPECT_EQ(out, c.expected);
        qv::test::WriteFileBytes(dir / "in.xml", c.input);
        qv::test::WriteFileBytes(dir / "out.xml", out);
        const qv::test::ProgramRun check =
            qv::test::RunProgram({"xmllint", "--noout", (dir / "out.xml").string()});
        EXPECT_EQ(check.exitCode, 0) << check.err;
        if (c.likeXmllintFormat) {
            const qv::test::ProgramRun format =
                qv::test::RunProgram({"xmllint", "--format", (dir / "in.xml").string()});
            ASSERT_EQ(format.exitCode, 0) << format.err;
            // xmllint adds a declaration the text did not have.
            EXPECT_EQ(format.out.substr(format.out.find('\n') + 1), out);
        }
    }
}

TEST(PrettyPrintXML, KeepsTheTextOnErrorsButNotOnWarnings) {
    struct Case {
        const char* input;
        bool changed;
        std::int32_t firstRecordType; // 0: no record
        bool errorText = false;
    } cases[] = {
        {"<a><b/></a>", true, 0},
        {"<a><b></a>", false, kResultError},
        // A DOCTYPE naming another root is only a warning here: the text is still reformatted.
        {"<!DOCTYPE x><a><b/></a>", true, 0},
        // An XML 1.1 restricted character is written as its reference stands (the library's
        // serializer could not write the character itself).
        {"<?xml version=\"1.1\"?><r>&#1;</r>", true, 0},
    };
    for (const auto& tc : cases) {
        std::u16string result = u"untouched", error;
        auto results = PrettyPrintXML(qv::U16(tc.input), result, error);
        ASSERT_TRUE(results);
        EXPECT_EQ(result != u"untouched", tc.changed) << tc.input;
        EXPECT_EQ(error.empty(), !tc.errorText) << tc.input;
        if (tc.firstRecordType) {
            ASSERT_GE(results->GetCount(), 1u) << tc.input;
        }
        if (results->GetCount()) {
            EXPECT_EQ(results->GetResult(0)->m_type, tc.firstRecordType ? tc.firstRecordType : kResultWarning)
                << tc.input;
        }
    }
}

// Every reference stays as written, whether or not a declaration the parse read names it: the
// external DTD is not read, and a missing one loses nothing either.
TEST(PrettyPrintXML, KeepsEveryEntityReferenceAsWritten) {
    qv::test::TempDir dir;
    qv::test::WriteFileBytes(dir / "article.dtd", "<!ELEMENT article (title)><!ELEMENT title (#PCDATA)>"
                                                  "<!ENTITY product \"Widget Pro\">");
    const std::string doctype = "<!DOCTYPE article SYSTEM \"" + (dir / "article.dtd").string() + "\">";
    struct Case {
        std::string input;
        std::string expected;
    } cases[] = {
        {doctype + "<article><title>Getting started with &product;</title></article>",
         doctype + "\n<article>\n  <title>Getting started with &product;</title>\n</article>\n"},
        {"<!DOCTYPE r SYSTEM \"missing.dtd\"><r t=\"x &p; y\"><a>Hello &p; and &amp;</a><b/></r>",
         "<!DOCTYPE r SYSTEM \"missing.dtd\">\n<r t=\"x &p; y\">\n  <a>Hello &p; and &amp;</a>\n  "
         "<b/>\n</r>\n"},
        // Character references and the predefined entities too, in text and attribute values;
        // a text that is only a reference is content, not layout.
        {"<!DOCTYPE r SYSTEM \"missing.dtd\"><r><a q='&quot;&#x26;\"'>&#10;</a>\n<b>&lt;&#233;</b></r>",
         "<!DOCTYPE r SYSTEM \"missing.dtd\">\n<r>\n  <a q=\"&quot;&#x26;&quot;\">&#10;</a>\n  "
         "<b>&lt;&#233;</b>\n</r>\n"},
        // A private use character of the text's own is not taken for a kept reference's '&'.
        {"<!DOCTYPE r SYSTEM \"m.dtd\"><r><a>\xEE\x80\x80&p;</a></r>",
         "<!DOCTYPE r SYSTEM \"m.dtd\">\n<r>\n  <a>\xEE\x80\x80&p;</a>\n</r>\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(Pretty(c.input), c.expected);
    }
}

TEST(LDOMLSSerializerImpl, WritesTheDeclarationInItsOwnForm) {
    std::u16string ignored, error;
    XercesDOMParser parser;
    LStringInputSource source(u"<?xml version='1.0' standalone='yes'?><r/>");
    parser.parse(source);
    DOMDocument* doc = parser.getDocument();
    ASSERT_TRUE(doc);
    for (bool omitStandalone : {false, true}) {
        LDOMLSSerializerImpl serializer(omitStandalone);
        MemBufFormatTarget target;
        DOMLSOutput* output = DOMImplementation::getImplementation()->createLSOutput();
        output->setByteStream(&target);
        output->setEncoding(u"UTF-8");
        EXPECT_TRUE(serializer.write(doc, output));
        output->release();
        const std::string text(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
        EXPECT_EQ(text, omitStandalone
                            ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r/>"
                            : "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<r/>");
        serializer.SetOmitXMLDeclaration(true);
        XMLCh* s = serializer.writeToString(doc);
        ASSERT_TRUE(s);
        EXPECT_EQ(std::u16string(s), u"<r/>");
        XMLString::release(&s);
    }
}
