/*
 * Tests LXPathEvaluator with a running Java runtime supplied by the SaxonTest fixture. Each
 * evaluation over UTF-16 text gives an Info row naming the context, one row per item up to a cap,
 * and a closing Error row when evaluation fails. Row flattens each row to kind|error
 * type|path|value, so whole answers compare as string lists. Answers are checked against expected
 * texts, against the DOM route EvaluateOn, and against xmllint, Saxon's own command line and the
 * qv-xpath driver. Further tests cover cut values, the item cap, parse failures, selecting a first
 * node, waiting for a VM that is still starting, and the VM thread staying usable after errors.
 */
#include <gtest/gtest.h>

#include <future>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/java/LJavaRuntime.h"
#include "engine/util/TextFiles.h"
#include "engine/xpath/LXPathEvaluator.h"
#include "platform/Utf.h"
#include "tests/engine/xpath/VariedDocument.h"
#include "tests/support/JavaTestEnv.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

using qv::U16;
using qv::U8;

namespace {

// A default namespace, a prefix and an entity; two a elements with b children.
const char16_t* const kDocument = u"<?xml version=\"1.0\"?>\n"
                                  u"<!DOCTYPE r [<!ENTITY who \"w\u00f6rld\">]>\n"
                                  u"<r xmlns=\"urn:x\" xmlns:p=\"urn:p\">"
                                  u"<a id=\"1\"><b>hello &who;</b><p:b>pb</p:b><b k=\"v\"/></a>"
                                  u"<a id=\"2\"><b>other \U0001F600</b></a></r>";

// Context paths in the long form the Info row uses: each step is matched by local name and
// namespace URI with its position, so the default namespace urn:x needs no prefix.
const char* const kR = "*[local-name() = 'r' and namespace-uri() = 'urn:x'][1]";
const char* const kA1 = "*[local-name() = 'a' and namespace-uri() = 'urn:x'][1]";

// Empty fields show as adjacent bars: a value with no error type and no path reads "Value|||7".
std::string Row(const LXPathResult& row) {
    return U8(XPathResultKindWord(row.m_kind)) + "|" + U8(row.m_errorType) + "|" + U8(row.m_xpath) + "|" +
           U8(row.m_value);
}

std::vector<std::string> Rows(const LXPathResults& results) {
    std::vector<std::string> rows;
    for (const LXPathResult& row : results.m_rows)
        rows.push_back(Row(row));
    return rows;
}

// shift moves the offset into the found text; a text that is absent gives -1.
std::int64_t OffsetOf(const std::u16string& text, std::u16string_view what, std::size_t shift = 0) {
    const std::size_t at = text.find(what);
    return at == std::u16string::npos ? -1 : static_cast<std::int64_t>(at + shift);
}

class XPathEvaluatorTest : public qv::test::SaxonTest {
protected:
    // The evaluator is built only when the base setup neither skipped nor failed fatally; in those
    // cases the test body does not run.
    void SetUp() override {
        SaxonTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            m_evaluator = std::make_unique<LXPathEvaluator>(&GetJavaRuntime());
    }
    void TearDown() override {
        // The evaluator holds a pointer to the runtime from GetJavaRuntime, so it is destroyed
        // before the base teardown.
        m_evaluator.reset();
        SaxonTest::TearDown();
    }

    // Every call through here must succeed and leave no parse records. cap limits the item rows
    // and does not count the Info row: with cap 2, "1 to 3" gives Info and two values.
    LXPathResults Evaluate(const std::u16string& text, std::u16string_view expression,
                           const LXPathContext& context = {}, std::int32_t cap = kXPathItemCap) {
        LXPathResults rows;
        std::unique_ptr<LXercesValidateResults> parse;
        EXPECT_TRUE(m_evaluator->Evaluate(text, expression, context, rows, parse, cap)) << U8(expression);
        EXPECT_EQ(parse, nullptr);
        return rows;
    }

    std::unique_ptr<LXPathEvaluator> m_evaluator;
};

std::string Ctx(const std::string& path) {
    return "Info|||Context: " + path;
}

} // namespace

TEST_F(XPathEvaluatorTest, DocumentContextAndExpressionGiveTheRows) {
    const std::u16string doc = kDocument;
    LXPathContext inA;
    // Shift 2 puts the caret right after "<a", inside the first a's start tag, so the context is
    // that element.
    inA.m_caretOffset = OffsetOf(doc, u"<a id=\"1\">", 2);
    LXPathContext inAttribute = inA;
    // Naming an attribute at the caret makes that attribute of the caret element the context.
    inAttribute.m_caretAttribute = u"id";
    LXPathContext secondA;
    // m_path takes the short path form that rows show, while the Info row answers in the long
    // form.
    secondA.m_path = u"r[1]/a[2]";
    LXPathContext attributeK;
    attributeK.m_path = u"r[1]/a[1]/b[2]/@k";
    LXPathContext afterEmoji;
    // Shift 2 steps past both code units of the emoji, just before </b>, so the context is the b
    // inside the second a.
    afterEmoji.m_caretOffset = OffsetOf(doc, u"\U0001F600</b>", 2);
    const std::string a1 = std::string(kR) + "/" + kA1;
    struct Case {
        const char* name;
        LXPathContext context;
        std::u16string expression;
        std::vector<std::string> rows;
    };
    // "count" gives 7: r, two a, three b and p:b. In "items before a dynamic error stay", a with
    // id 1 gives 10 idiv 1 = 10, then id 2 divides by zero; the 10 row is kept before the Error
    // row. The prefix case finds only p:b, because unprefixed b means urn:x.
    const std::vector<Case> cases = {
        {"count", {}, u"count(//*)", {Ctx("Document"), "Value|||7"}},
        // The context's default namespace names unprefixed elements; the document's prefixes
        // and xs are known.
        {"all b from inside a",
         inA,
         u"//b",
         {Ctx(a1), "Node||r[1]/a[1]/b[1]|<b xmlns=\"urn:x\">hello w\u00f6rld</b>",
          "Node||r[1]/a[1]/b[2]|<b xmlns=\"urn:x\" k=\"v\"/>",
          "Node||r[1]/a[2]/b[1]|<b xmlns=\"urn:x\">other \U0001F600</b>"}},
        {"relative b",
         inA,
         u"b",
         {Ctx(a1), "Node||r[1]/a[1]/b[1]|<b xmlns=\"urn:x\">hello w\u00f6rld</b>",
          "Node||r[1]/a[1]/b[2]|<b xmlns=\"urn:x\" k=\"v\"/>"}},
        {"prefix", inA, u"p:b", {Ctx(a1), "Node||r[1]/a[1]/p:b[1]|<p:b xmlns:p=\"urn:p\">pb</p:b>"}},
        {"entity text", {}, u"string((//b)[1])", {Ctx("Document"), "Value|||hello w\u00f6rld"}},
        {"attribute at the caret", inAttribute, u"@id", {Ctx(a1 + "/@id"), "Node||r[1]/a[1]/@id|id=\"1\""}},
        {"grid path",
         secondA,
         u".//b",
         {Ctx(std::string(kR) + "/*[local-name() = 'a' and namespace-uri() = 'urn:x'][2]"),
          "Node||r[1]/a[2]/b[1]|<b xmlns=\"urn:x\">other \U0001F600</b>"}},
        {"grid attribute",
         attributeK,
         u"@k",
         {Ctx(a1 + "/*[local-name() = 'b' and namespace-uri() = 'urn:x'][2]/@k"),
          "Node||r[1]/a[1]/b[2]/@k|k=\"v\""}},
        {"caret after a pair",
         afterEmoji,
         u"string(.)",
         {Ctx(std::string(kR) + "/*[local-name() = 'a' and "
                                "namespace-uri() = 'urn:x'][2]/*[local-name() = 'b' and "
                                "namespace-uri() = 'urn:x'][1]"),
          "Value|||other \U0001F600"}},
        {"xs prefix", {}, u"xs:integer('41') + 1", {Ctx("Document"), "Value|||42"}},
        {"values and nodes",
         {},
         u"(1.5, 'x', //a/@id)",
         {Ctx("Document"), "Value|||1.5", "Value|||x", "Node||r[1]/a[1]/@id|id=\"1\"",
          "Node||r[1]/a[2]/@id|id=\"2\""}},
        {"syntax error",
         {},
         u"1 +",
         {Ctx("Document"), "Error|XPST0003||Unexpected token \"<eof>\" at start of expression"}},
        {"items before a dynamic error stay",
         {},
         u"for $a in //a return 10 idiv (2 - xs:integer($a/@id))",
         {Ctx("Document"), "Value|||10", "Error|FOAR0001||Integer division by zero"}},
        {"nothing is fetched",
         {},
         u"doc('http://127.0.0.1:9/x.xml')",
         {Ctx("Document"), "Error|FODC0002||Documents are not loaded here: http://127.0.0.1:9/x.xml"}},
        {"empty", {}, u"//nothing", {Ctx("Document")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LXPathResults rows = Evaluate(doc, c.expression, c.context);
        EXPECT_EQ(Rows(rows), c.rows);
        // None of these answers reaches the cap.
        EXPECT_FALSE(rows.m_capped);
    }
}

TEST_F(XPathEvaluatorTest, LongValuesAreCutAtAThousand) {
    const std::u16string doc = u"<r><big>" + std::u16string(5000, u'x') + u"</big></r>";
    LXPathResults rows = Evaluate(doc, u"//big, string(//big)");
    ASSERT_EQ(rows.m_rows.size(), 3u);
    // A node value is cut at 1000 code units including its tag: "<big>" is 5 units plus 995 x,
    // then "...".
    EXPECT_EQ(rows.m_rows[1].m_value, u"<big>" + std::u16string(995, u'x') + u"...");
    EXPECT_EQ(rows.m_rows[1].m_xpath, u"r[1]/big[1]");
    EXPECT_EQ(rows.m_rows[2].m_value, std::u16string(1000, u'x') + u"...");
}

// The bridge reads the sequence lazily and stops at the cap: no list of 100 million is built.
TEST_F(XPathEvaluatorTest, HugeResultsStopAtTheCap) {
    LXPathResults rows = Evaluate(u"<r/>", u"1 to 100000000");
    // One Info row plus kXPathItemCap item rows; the last value "8002" shows the cap is 8002
    // items.
    ASSERT_EQ(rows.m_rows.size(), 1u + kXPathItemCap);
    EXPECT_TRUE(rows.m_capped);
    EXPECT_EQ(rows.m_rows.back().m_value, u"8002");
    bool tooMany = false;
    // Given the total row count, XPathRowsShown reports through tooMany that there were more than
    // it shows.
    EXPECT_EQ(XPathRowsShown(rows.m_rows.size(), tooMany), kXPathRowsShown);
    EXPECT_TRUE(tooMany);
    rows = Evaluate(u"<r/>", u"1 to 3", {}, 2);
    EXPECT_EQ(Rows(rows), (std::vector<std::string>{Ctx("Document"), "Value|||1", "Value|||2"}));
    EXPECT_TRUE(rows.m_capped);
}

TEST_F(XPathEvaluatorTest, NotWellFormedGivesTheParserRecordsAndNoRows) {
    LXPathResults rows;
    // A stale row is put in first; the failed evaluation leaves rows empty rather than appending
    // to it.
    rows.Add(LXPathResultKind::Info, u"old");
    std::unique_ptr<LXercesValidateResults> parse;
    EXPECT_FALSE(m_evaluator->Evaluate(u"<a>\n<b></a>", u"1", {}, rows, parse));
    EXPECT_TRUE(rows.m_rows.empty());
    ASSERT_NE(parse, nullptr);
    ASSERT_GE(parse->GetCount(), 1u);
    EXPECT_EQ(parse->GetResult(0)->m_line, 2u);
    LXPathContext caret;
    caret.m_caretOffset = 1;
    // With a caret context an unclosed text also fails and gives records.
    EXPECT_FALSE(m_evaluator->Evaluate(u"<a>", u"1", caret, rows, parse));
    EXPECT_NE(parse, nullptr);
    // The engine's nesting limit holds though Java's parser takes the text and no node is asked for.
    std::u16string nested;
    for (int i = 0; i < 10001; ++i)
        nested += u"<a>";
    for (int i = 0; i < 10001; ++i)
        nested += u"</a>";
    // 10001 nested a elements go past the limit, and the first record's text names 10000.
    EXPECT_FALSE(m_evaluator->Evaluate(nested, u"count(//*)", {}, rows, parse));
    ASSERT_NE(parse, nullptr);
    ASSERT_GE(parse->GetCount(), 1u);
    EXPECT_NE(U8(parse->GetResult(0)->GetDescription()).find("10000"), std::string::npos);
}

// From the document node the nodes of an answer are found without a DOM; the rows are those
// that the DOM gives, for every kind of node, in and out of document order, the document node
// among them.
TEST_F(XPathEvaluatorTest, NodesFromTheDocumentNodeAgreeWithTheDOM) {
    // With a document type the nodes are read from the whole text; without one they are cut out.
    for (const std::u16string& text : {VariedXPathDocument(), LateVariedXPathDocument()}) {
        // Parsed once per text, this DOM is the reference: EvaluateOn runs the same expression
        // with a null context node.
        LXPathDocument document;
        ASSERT_TRUE(document.Parse(text, false));
        const std::vector<std::u16string> expressions = {
            u"//node()",
            u"//@*",
            u"reverse(//text())",
            u"(//comment(), //processing-instruction())",
            u"(//*:b)[last()], (//*:item)[17]/@n, (//*:item)[1]",
            u"(/, //*:d/@flag)",
            u"(1, //*:mixed/node(), 'x')",
        };
        for (const std::u16string& expression : expressions) {
            SCOPED_TRACE(U8(expression));
            const LXPathResults scanned = Evaluate(text, expression);
            LXPathResults fromDom;
            m_evaluator->EvaluateOn(document, nullptr, {}, expression, fromDom);
            // More than two rows, so the comparison covers more than the Info row and a single
            // item.
            EXPECT_GT(scanned.m_rows.size(), 2u);
            EXPECT_EQ(Rows(scanned), Rows(fromDom));
        }
    }
}

// Selecting an XPath in a view: the first node of the result, an attribute's owner element.
TEST_F(XPathEvaluatorTest, FirstNodeForSelecting) {
    LXPathDocument document;
    ASSERT_TRUE(document.Parse(kDocument, true));
    struct Case {
        std::u16string expression;
        const char* path;
        const char* error;
    };
    // Atomic values before the first node are passed over. An attribute gives its owner element.
    // An answer with no node gives null and no error, and a syntax error gives null and its text.
    const std::vector<Case> cases = {
        {u"(1, 2, //b[@k])", "r[1]/a[1]/b[2]", ""},
        {u"//a[2]/@id", "r[1]/a[2]", ""},
        {u"count(//b)", "", ""},
        {u"1 +", "", "Unexpected token \"<eof>\" at start of expression"},
    };
    for (const Case& c : cases) {
        // Starting from "stale" shows FirstNode overwrites the error, clearing it when there is
        // none.
        std::u16string error = u"stale";
        const xercesc::DOMNode* node = m_evaluator->FirstNode(document, nullptr, c.expression, error);
        EXPECT_EQ(node ? U8(document.NodePath(node, u"", false)) : "", c.path) << U8(c.expression);
        EXPECT_EQ(U8(error), c.error);
        std::int32_t line = 0, column = 0;
        if (node) {
            EXPECT_TRUE(document.StartTagPosition(node, line, column));
        }
    }
    // From a context element.
    std::u16string error;
    // With a2 as the context node, the relative "b" finds a2's own child.
    const xercesc::DOMNode* a2 = document.NodeAtPath(u"r[1]/a[2]");
    const xercesc::DOMNode* node = m_evaluator->FirstNode(document, a2, u"b", error);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(document.NodePath(node, u"", false), u"r[1]/a[2]/b[1]");
}

// XPath 1.0 counts and string values agree with libxml2's.
TEST_F(XPathEvaluatorTest, OneDotZeroAnswersEqualXmllint) {
    const std::vector<std::string> files = {"xpath/catalog.xml", "xpath/plain.xml", "xslt/books.xml"};
    // These expressions mean the same in XPath 1.0 and 2.0, so xmllint's answers can serve as the
    // expected values.
    const std::vector<std::string> expressions = {"count(//*)",
                                                  "count(//@*)",
                                                  "count(//comment())",
                                                  "count(//processing-instruction())",
                                                  "count(/*/namespace::*)",
                                                  "string(/)",
                                                  "name(/*)",
                                                  "string((//*[last()])[1])",
                                                  "sum(//@n)",
                                                  "string-length(string(/))",
                                                  "normalize-space(/*)",
                                                  "count(//*[@id])",
                                                  "string((//*[@kind])[2]/@kind)",
                                                  "boolean(//em)"};
    for (const std::string& file : files) {
        std::u16string text, errorText;
        int errorCode = 0;
        // kEncodingDetect lets ReadTextFile find the file's encoding; xmllint reads the same file
        // by its path.
        LTextEncoding encoding = kEncodingDetect;
        ASSERT_TRUE(ReadTextFile(qv::test::U16Path(qv::test::DataPath(file)), text, errorText, errorCode,
                                 encoding, 0));
        for (const std::string& expression : expressions) {
            const qv::test::ProgramRun peer =
                qv::test::RunProgram({"xmllint", "--xpath", expression, qv::test::DataPath(file).string()});
            ASSERT_EQ(peer.exitCode, 0) << file << " " << expression << ": " << peer.err;
            // xmllint ends its answer with a newline, which is dropped before comparing.
            std::string expected = peer.out;
            if (!expected.empty() && expected.back() == '\n')
                expected.pop_back();
            LXPathResults rows = Evaluate(text, U16(expression));
            // Each expression gives one atomic value, so exactly the Info row and one Value row
            // come back.
            ASSERT_EQ(rows.m_rows.size(), 2u) << file << " " << expression;
            EXPECT_EQ(Row(rows.m_rows[1]), "Value|||" + expected) << file << " " << expression;
        }
    }
}

TEST_F(XPathEvaluatorTest, DriverPrintsARowPerResult) {
    qv::test::TempDir dir;
    qv::test::WriteFileBytes(dir / "doc.xml", U8(kDocument));
    qv::test::WriteFileBytes(dir / "broken.xml", "<a>\n<b></a>\n");
    const std::string driver = (qv::test::BuildDir() / "bin" / "qv-xpath").string();
    const std::string doc = (dir / "doc.xml").string();
    // The driver prints one line per row, with the columns of Row separated by tabs.
    qv::test::ProgramRun run = qv::test::RunProgram({driver, doc, "count(//*:b), //a[2]/b/text()"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "Info\t\t\tContext: Document\nValue\t\t\t4\nNode\t\tr[1]/a[2]/b[1]/text()\tother \U0001F600\n");
    // --from sets the context path and --max the cap: of the first a's three children, only b and
    // p:b are printed.
    run = qv::test::RunProgram({driver, "--from", "r[1]/a[1]", "--max", "2", doc, "*"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, std::string("Info\t\t\tContext: ") + kR + "/" + kA1 +
                           "\nNode\t\tr[1]/a[1]/b[1]\t<b xmlns=\"urn:x\">hello w\u00f6rld</b>"
                           "\nNode\t\tr[1]/a[1]/p:b[1]\t<p:b xmlns:p=\"urn:p\">pb</p:b>\n");
    // The C++ '\\' is one backslash in the XPath string; the driver writes tab, newline and
    // backslash in values as \t, \n and \\.
    run = qv::test::RunProgram({driver, doc, "concat('a', codepoints-to-string((9, 10)), '\\')"});
    EXPECT_EQ(run.out, "Info\t\t\tContext: Document\nValue\t\t\ta\\t\\n\\\\\n");
    run = qv::test::RunProgram({driver, doc, "1 +"});
    // An expression error gives exit code 1, with its Error row still printed.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("Error\tXPST0003\t\t"), std::string::npos) << run.out;
    run = qv::test::RunProgram({driver, (dir / "broken.xml").string(), "1"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("not well-formed"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("2:"), std::string::npos) << run.err;
    // Exit code 2 for a missing expression, a cap of 0 or a time-out of 0.
    EXPECT_EQ(qv::test::RunProgram({driver, doc}).exitCode, 2);
    EXPECT_EQ(qv::test::RunProgram({driver, "--max", "0", doc, "1"}).exitCode, 2);
    EXPECT_EQ(qv::test::RunProgram({driver, "--timeout-ms", "0", doc, "1"}).exitCode, 2);
    // An expression that would never end ends at the time limit, with a row saying so. (A loop
    // Saxon reduces to one built-in over the whole sequence checks no time-out on its way.)
    run = qv::test::RunProgram(
        {driver, "--timeout-ms", "300", doc, "sum(for $i in 1 to 1000000000 return $i * 2)"});
    // The answer is just the Info row and one Error row naming the limit given.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "Info\t\t\tContext: Document\nError\t\t\tThe time-out of 300 ms was reached.\n");
}

namespace {

// Saxon's own command line on the same file: items written by the adaptive method, split at a
// separator, strings unquoted.
std::vector<std::string> SaxonItems(const std::string& file, const std::string& query, std::string& error) {
    // The adaptive method writes each item by its kind; #~# is used as the separator because none
    // of the test's values contains it.
    const qv::test::ProgramRun run =
        qv::test::RunProgram({"java", "-cp", qv::U8(kDefaultSaxonJar), "net.sf.saxon.Query", "-s:" + file,
                              "-qs:" + query, "!method=adaptive", "!item-separator=#~#"});
    std::vector<std::string> items;
    error.clear();
    if (run.exitCode != 0) {
        // "  XPST0003: Unexpected token ..." names the first error.
        std::smatch match;
        // The pattern takes the first line that holds, after blanks, a code of four capitals and
        // four digits followed by its message. Without such a line the whole error output is kept.
        if (std::regex_search(run.err, match, std::regex(R"(\n\s*([A-Z]{4}[0-9]{4}): ([^\n]*))")))
            error = match[1].str() + "|" + match[2].str();
        else
            error = run.err;
        return items;
    }
    std::size_t from = 0;
    // The empty-output test makes an empty answer an empty list, not one empty item. Otherwise
    // each piece between separators is an item, and the last one runs to the end of the output.
    while (from <= run.out.size() && !run.out.empty()) {
        const std::size_t to = run.out.find("#~#", from);
        std::string item = run.out.substr(from, to == std::string::npos ? std::string::npos : to - from);
        // A quoted string item is unwrapped and its doubled quotes halved: "q""q" becomes q"q.
        if (item.size() >= 2 && item.front() == '"' && item.back() == '"')
            item = std::regex_replace(item.substr(1, item.size() - 2), std::regex("\"\""), "\"");
        items.push_back(item);
        if (to == std::string::npos)
            break;
        from = to + 3;
    }
    return items;
}

// Where namespace declarations go is the serializer's choice: compared without them.
std::string WithoutNamespaceDeclarations(const std::string& value) {
    // Matches a leading blank, xmlns or xmlns:prefix, and the quoted value.
    static const std::regex declaration(R"( xmlns(:[A-Za-z_][\w.-]*)?="[^"]*")");
    return std::regex_replace(value, declaration, "");
}

} // namespace

// Nodes, atomic values, errors and the cap, from the document node and from the caret, against
// Saxon's own command line on the same file.
TEST_F(XPathEvaluatorTest, RowsEqualSaxonsCommandLine) {
    // Without a java command Saxon's command line cannot run, so the test is skipped.
    if (!qv::test::ProgramStatus({"java", "-version"}))
        GTEST_SKIP() << "no java command";
    qv::test::TempDir dir;
    const std::string catalog = qv::test::DataPath("xpath/catalog.xml").string();
    const std::string doc = (dir / "doc.xml").string();
    qv::test::WriteFileBytes(doc, U8(kDocument));
    std::u16string catalogText, errorText;
    int errorCode = 0;
    LTextEncoding encoding = kEncodingDetect;
    ASSERT_TRUE(ReadTextFile(qv::test::U16Path(catalog), catalogText, errorText, errorCode, encoding, 0));
    const std::u16string docText = kDocument;
    LXPathContext inA;
    // Shift 3 puts the caret after "<a " in the first a's start tag.
    inA.m_caretOffset = OffsetOf(docText, u"<a id=\"1\">", 3);
    struct Case {
        const char* expression;
        bool atCaret;     // in doc.xml's first a (else from catalog.xml's document node)
        const char* peer; // what Saxon evaluates instead, when not the same
        bool fails = false;
    };
    const std::vector<Case> cases = {
        {"//item/@kind", false, nullptr},
        {"//*:name", false, nullptr},
        {"//p:price, //p:price/@currency", false, nullptr},
        {"(//comment(), //processing-instruction())", false, nullptr},
        {"//item[2]/name/text(), //name[1]/string-length()", false, nullptr},
        {"sum(//p:price) div 3, avg(//p:price)", false, nullptr},
        {"distinct-values(//item/@kind), string-join(//name, '|')", false, nullptr},
        {"xs:date('2024-02-28') + xs:dayTimeDuration('P1D'), 1 = 1, 'q\"q'", false, nullptr},
        {"reverse(//item)/@id", false, nullptr},
        {"1 to 100000000", false, "1 to 8002"},
        {"b", true, nullptr},
        {"..//b/@k", true, nullptr},
        {"string(.), count(preceding::*), count(following::*)", true, nullptr},
        {"following-sibling::a/b, p:b", true, nullptr},
        {"1 +", false, nullptr, true},
        {"xs:integer('x')", false, nullptr, true},
        {"//undeclared:x", false, nullptr, true},
        {"count(1, 2)", false, nullptr, true},
        {"10 idiv count(//nothing)", false, nullptr, true},
        {"zero-or-one(b)", true, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        // Atomic values by their string value, as the Value column shows them; an expression
        // that fails is given as it stands, so that the error's text is its own.
        const std::string given = c.peer ? c.peer : c.expression;
        // Wrapping turns each non-node item into its string, as the Value column shows it. A
        // failing expression is left unwrapped, so Saxon's error comes from the expression itself.
        const std::string expression =
            c.fails ? given
                    : "for $i in (" + given + ") return if ($i instance of node()) then $i else string($i)";
        // From the caret: the context's default namespace and prefixes, as the bridge declares them.
        const std::string query =
            c.atCaret ? "declare default element namespace 'urn:x'; declare namespace p = 'urn:p'; "
                        "(/*[1]/*[1]) ! (" +
                            expression + ")"
                      : "declare namespace p = 'urn:price'; " + expression;
        std::string peerError;
        const std::vector<std::string> expected = SaxonItems(c.atCaret ? doc : catalog, query, peerError);
        const LXPathResults rows =
            Evaluate(c.atCaret ? docText : catalogText, U16(c.expression), c.atCaret ? inA : LXPathContext());
        ASSERT_GE(rows.m_rows.size(), 1u);
        EXPECT_EQ(rows.m_rows[0].m_kind, LXPathResultKind::Info);
        const LXPathResult& last = rows.m_rows.back();
        // When Saxon failed, our last row must be an Error with the same code, and its message
        // must begin with Saxon's first sentence.
        if (!peerError.empty()) {
            EXPECT_EQ(last.m_kind, LXPathResultKind::Error);
            const std::size_t bar = peerError.find('|');
            EXPECT_EQ(U8(last.m_errorType), peerError.substr(0, bar));
            // The command line prints the message's first sentence only.
            EXPECT_EQ(U8(last.m_value).rfind(peerError.substr(bar + 1), 0), 0u)
                << U8(last.m_value) << " / " << peerError;
            continue;
        }
        std::vector<std::string> got;
        // Rows from index 1 on, past the Info row.
        for (std::size_t i = 1; i < rows.m_rows.size(); ++i)
            got.push_back(WithoutNamespaceDeclarations(U8(rows.m_rows[i].m_value)));
        std::vector<std::string> want;
        for (const std::string& item : expected)
            want.push_back(WithoutNamespaceDeclarations(item));
        EXPECT_EQ(got, want);
        // Only the case with a peer expression reaches the cap: Saxon evaluates 1 to 8002 while
        // ours stops there.
        EXPECT_EQ(rows.m_capped, c.peer != nullptr);
    }
}

// An evaluation asked for while the VM still starts waits for it, then answers.
TEST_F(XPathEvaluatorTest, AnEarlyCallWaitsForTheVm) {
    // asked tells the test that the runtime source was called; started releases that call.
    std::promise<void> asked, started;
    std::shared_future<void> vmReady = started.get_future().share();
    // The source blocks until started is set, as a VM that is still starting would.
    LXPathEvaluator evaluator([&asked, vmReady]() -> LJavaRuntime* {
        asked.set_value();
        vmReady.wait();
        return &GetJavaRuntime();
    });
    // Evaluate runs on its own thread, because the source blocks the thread that calls it.
    std::future<std::vector<std::string>> answer = std::async(std::launch::async, [&evaluator] {
        LXPathResults rows;
        std::unique_ptr<LXercesValidateResults> parse;
        evaluator.Evaluate(u"<r><a/><a/></r>", u"count(//a)", {}, rows, parse);
        return Rows(rows);
    });
    asked.get_future().wait();
    // Blocked in the runtime source: nothing can have been answered yet.
    EXPECT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    // Releasing the source lets the waiting evaluation finish with the count of 2.
    started.set_value();
    EXPECT_EQ(answer.get(), (std::vector<std::string>{Ctx("Document"), "Value|||2"}));
}

// A syntax error, a dynamic error and a type error end as Error rows;
// the VM's thread goes on answering.
TEST_F(XPathEvaluatorTest, ErrorsLeaveTheVmThreadWorking) {
    // One syntax error, one dynamic error and one type error, each given as Info plus an Error
    // row.
    const std::vector<std::u16string> failing = {u"1 +", u"error()", u"'a' + 1"};
    for (const std::u16string& expression : failing) {
        LXPathResults rows = Evaluate(u"<r/>", expression);
        ASSERT_EQ(rows.m_rows.size(), 2u) << U8(expression.substr(0, 40));
        EXPECT_EQ(rows.m_rows.back().m_kind, LXPathResultKind::Error) << U8(rows.m_rows.back().m_value);
        // After each failure a plain evaluation still answers, showing the VM thread is still
        // working.
        EXPECT_EQ(Rows(Evaluate(u"<r/>", u"name(/*)")),
                  (std::vector<std::string>{Ctx("Document"), "Value|||r"}));
    }
}
