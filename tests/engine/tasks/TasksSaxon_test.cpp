// Tasks run with Saxon: the transformation task keeps an existing output when the stylesheet
// fails, and the schema documentation stylesheet documents a schema set with working links.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include <sys/stat.h>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMNodeList.hpp>

#include "engine/dom/DOMDocuments.h"
#include "engine/tasks/LTaskElementXSLTransformation.h"
#include "engine/tasks/LXS3PSchemaDocTask.h"
#include "engine/util/RunLedger.h"
#include "engine/xslt/LTransformXSL_Saxon.h"
#include "platform/Utf.h"
#include "tests/support/FifoBound.h"
#include "tests/support/JavaTestEnv.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace fs = std::filesystem;
using namespace xercesc;
using qv::U8;
using qv::test::U16Path;

namespace {

// Fixture for the Saxon tests. m_saxon is inherited from qv::test::SaxonTest and serves as
// task.m_engine in every test; this class adds only a scratch folder.
class TasksSaxon : public qv::test::SaxonTest {
protected:
    // Each test writes its inputs here and builds paths with operator/ on it.
    qv::test::TempDir m_dir;
};

// Gives the node's text as UTF-8 with newlines and tabs turned into spaces and runs of spaces
// collapsed, so text can be compared with one-line strings. A null node or null content gives "".
// Example: "a\n\t b" first becomes "a   b" (three spaces), then "a b".
std::string Text(const DOMNode* node) {
    // A null node is tolerated because item(0) on a section with no h3 returns null.
    const XMLCh* text = node ? node->getTextContent() : nullptr;
    std::string words, out;
    for (char c : U8(text ? text : u""))
        words += (c == '\n' || c == '\t') ? ' ' : c;
    // White space collapsed.
    bool blank = true;
    // blank starts true, so leading spaces are dropped; one trailing space can remain.
    for (char c : words) {
        if (c == ' ' && blank)
            continue;
        blank = c == ' ';
        out += c;
    }
    return out;
}

} // namespace

// A stylesheet that stops with terminate='yes' must leave out.txt byte-identical. The same task
// then runs a working stylesheet and replaces the file.
TEST_F(TasksSaxon, FailingStylesheetLeavesTheOutputAsItWas) {
    qv::test::WriteFileBytes(m_dir / "in.xml", "<a>x</a>");
    qv::test::WriteFileBytes(m_dir / "out.txt", "earlier result");
    qv::test::WriteFileBytes(m_dir / "bad.xsl",
                             "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                             "<xsl:output method='text'/><xsl:template match='/'>partial"
                             "<xsl:message terminate='yes'>stylesheet gave up</xsl:message>"
                             "</xsl:template></xsl:stylesheet>");
    qv::test::WriteFileBytes(
        m_dir / "good.xsl",
        "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
        "<xsl:output method='text'/><xsl:template match='/'>new <xsl:value-of select='a'/>"
        "</xsl:template></xsl:stylesheet>");
    LRunLedger run;
    LTaskElementXSLTransformation task;
    task.m_ledger = &run;
    task.m_engine = m_saxon.get();
    // The relative m_input, m_stylesheet and m_output set below are taken from this folder.
    task.SetBaseFolder(U16Path(m_dir.path()).c_str());
    task.m_input = u"in.xml";
    task.m_stylesheet = u"bad.xsl";
    task.m_output = u"out.txt";
    // The stylesheet emits "partial" before it terminates; the check on out.txt shows none of that
    // text got through.
    EXPECT_FALSE(task.Run());
    EXPECT_FALSE(task.m_message.empty());
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "out.txt"), "earlier result");

    // Only the stylesheet changes, so a failed Run does not stop the same task object from
    // succeeding later.
    task.m_stylesheet = u"good.xsl";
    EXPECT_TRUE(task.Run()) << U8(task.m_message);
    // "new " followed by the value of a, which is "x".
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "out.txt"), "new x");
}

// Documents shop.xsd in a folder whose name is not ASCII. The output is checked for an exact
// prefix, well-formed XHTML, internal links only, one section per global component, and specific
// text.
TEST_F(TasksSaxon, SchemaDocumentationOfASchemaSet) {
    const fs::path folder = m_dir / "schémas";
    // The copy is recursive, so the files shop.xsd includes and imports come along with it.
    fs::copy(qv::test::DataPath("xs3p"), folder, fs::copy_options::recursive);
    LRunLedger run;
    LXS3PSchemaDocTask task;
    task.m_ledger = &run;
    task.m_engine = m_saxon.get();
    task.m_stylesheet = U16Path(qv::test::BuildDir() / "share/quorvin/xs3p/xs3p.xsl");
    task.m_schema = U16Path(folder / "shop.xsd");
    task.m_output = U16Path(folder / "shop.html");
    ASSERT_TRUE(task.Run()) << U8(task.m_message);

    const std::string bytes = qv::test::ReadFileBytes(folder / "shop.html");
    // rfind with position 0 is a prefix test: the file must begin exactly with the XML
    // declaration, followed directly by the doctype.
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE html>", 0), 0u);
    std::u16string error;
    // Parsing the page is also the well-formedness check; error receives the reason on failure.
    LDOMDocumentPtr page = LoadDOMDocument(U16Path(folder / "shop.html"), error);
    ASSERT_TRUE(page) << "well-formed XHTML: " << U8(error);
    EXPECT_EQ(std::u16string(page->getDocumentElement()->getNamespaceURI()), u"http://www.w3.org/1999/xhtml");

    // Every anchor once; every link goes to one; nothing refers outside the page.
    std::set<std::string> ids;
    std::vector<std::string> links;
    std::map<std::string, std::string> sections; // id -> heading
    // "*" returns every element in document order, so each element passes through the checks
    // below.
    DOMNodeList* all = page->getElementsByTagName(u"*");
    for (XMLSize_t i = 0; i < all->getLength(); ++i) {
        auto* element = static_cast<DOMElement*>(all->item(i));
        const std::string id = U8(element->getAttribute(u"id"));
        if (!id.empty()) {
            // insert().second is false when the id was already seen.
            EXPECT_TRUE(ids.insert(id).second) << "duplicate id " << id;
        }
        if (element->hasAttribute(u"href"))
            links.push_back(U8(element->getAttribute(u"href")));
        // No src attributes and no link elements: the page loads nothing from outside itself.
        EXPECT_FALSE(element->hasAttribute(u"src")) << U8(element->getTagName());
        if (std::u16string(element->getLocalName()) == u"link")
            ADD_FAILURE() << "a link element";
        // The heading is the collapsed text of the first h3 below the section.
        if (std::u16string(element->getLocalName()) == u"section")
            sections[id] = Text(element->getElementsByTagName(u"h3")->item(0));
    }
    // A lower bound, so the link checks below cover more than a handful of links.
    EXPECT_GE(links.size(), 40u);
    for (const auto& link : links) {
        ASSERT_FALSE(link.empty());
        // Each href must be "#id", and substr(1) drops the '#' before the lookup in ids.
        EXPECT_EQ(link[0], '#') << link;
        EXPECT_TRUE(ids.count(link.substr(1))) << "dangling link " << link;
    }

    // One section per global component of the schema and its include.
    const std::map<std::string, std::string> expected = {
        {"element_order", "Element order"},
        {"element_note", "Element note"},
        {"element_remark", "Element remark"},
        {"type_OrderType", "Complex type OrderType"},
        {"type_RushOrderType", "Complex type RushOrderType"},
        {"type_LineType", "Complex type LineType"},
        {"type_Sku", "Simple type Sku"},
        {"type_Price", "Simple type Price"},
        {"type_Currency", "Simple type Currency"},
        {"type_OrderId", "Simple type OrderId"},
        {"type_Skus", "Simple type Skus"},
        {"type_CurrencyOrCode", "Simple type CurrencyOrCode"},
        {"attribute_source", "Attribute source"},
        {"attributeGroup_tracking", "Attribute group tracking"},
        {"group_extras", "Model group extras"},
    };
    // Exact map equality: an extra section, a missing one, or a heading worded differently after
    // collapsing fails.
    EXPECT_EQ(sections, expected);

    // The whole page's text is collapsed once; the phrases below are searched as substrings of it.
    const std::string text = Text(page->getDocumentElement());
    for (const char* wanted : {
             "Bestellungen für Kunden — Größe, Menge und Preis.",
             "Orders of the café: 注文 and commandes.",
             "Artikelnummer: drei Buchstaben, Bindestrich, Ziffern (ÄÖÜ erlaubt).",
             "Euro (€)",
             "Eine Zeile je Artikel.",
             "addr:address (imported from urn:example:address)",
             "addr:Channel (imported from urn:example:address)",
             "xs:positiveInteger (built-in)",
             "types.xsd urn:example:shop included",
             "pattern [A-ZÄÖÜ]{3}-\\d+",
             "Extends shop:OrderType",
         })
        EXPECT_NE(text.find(wanted), std::string::npos) << wanted;
    // The stylesheet's text for an unresolved reference must not appear anywhere in the page.
    EXPECT_EQ(text.find("not found"), std::string::npos) << "every reference resolves";
}

// An XML file that is not a schema still produces a page saying so. A missing file makes Run fail
// with an exact message.
TEST_F(TasksSaxon, SchemaDocumentationOfSomethingElse) {
    qv::test::WriteFileBytes(m_dir / "plain.xml", "<notes><n>x</n></notes>");
    LRunLedger run;
    LXS3PSchemaDocTask task;
    task.m_ledger = &run;
    task.m_engine = m_saxon.get();
    task.m_stylesheet = U16Path(qv::test::BuildDir() / "share/quorvin/xs3p/xs3p.xsl");
    task.m_schema = U16Path(m_dir / "plain.xml");
    task.m_output = U16Path(m_dir / "plain.html");
    ASSERT_TRUE(task.Run()) << U8(task.m_message);
    EXPECT_NE(qv::test::ReadFileBytes(m_dir / "plain.html").find("not an XML Schema"), std::string::npos);

    // The same task is reused; the message is "Unable to create source from " followed by the
    // native path.
    task.m_schema = U16Path(m_dir / "missing.xsd");
    EXPECT_FALSE(task.Run());
    EXPECT_EQ(U8(task.m_message), "Unable to create source from " + (m_dir / "missing.xsd").string());
}

// An output the run depends on is refused before the stylesheet runs, as a batch log is: its own
// stylesheet (also through a link) or a module it includes, the task file, a FIFO; a secondary
// output (xsl:result-document) obeys the same guards when the stylesheet opens it. Every file
// stays as it was, and a refused run writes no main output.
TEST_F(TasksSaxon, OutputsThatWouldHarmAFileAreRefused) {
    // The stylesheet includes part.xsl. It always writes <copied/>, and when the root a has a side
    // attribute it also writes "side" to that path through xsl:result-document.
    const std::string stylesheet =
        "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
        "<xsl:include href='part.xsl'/>"
        "<xsl:template match='/'><copied/><xsl:if test='/a/@side'><xsl:result-document href='{/a/@side}' "
        "method='text'>side</xsl:result-document></xsl:if></xsl:template></xsl:stylesheet>";
    const std::string part =
        "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'/>";
    qv::test::WriteFileBytes(m_dir / "style.xsl", stylesheet);
    qv::test::WriteFileBytes(m_dir / "part.xsl", part);
    qv::test::WriteFileBytes(m_dir / "task.xml", "<task type='transformxsl'/>");
    // Through these links a refusal must also catch a stylesheet or module reached by a link; the
    // expected message names the link path, not its target.
    fs::create_symlink(m_dir / "style.xsl", m_dir / "link.xsl");
    fs::create_symlink(m_dir / "part.xsl", m_dir / "part-link.xsl");
    // A named pipe, readable and writable by the owner only.
    ASSERT_EQ(mkfifo((m_dir / "fifo").c_str(), 0600), 0);
    // refused is the path the message must name, and reason is the text after "Reason: ".
    const struct {
        const char* output; // the task's output
        const char* side;   // a secondary output, or none
        const char* refused;
        const char* reason;
    } cases[] = {
        {"style.xsl", nullptr, "style.xsl", "it is the transformation's stylesheet"},
        {"link.xsl", nullptr, "link.xsl", "it is the transformation's stylesheet"},
        {"part.xsl", nullptr, "part.xsl", "it is a module of the transformation's stylesheet"},
        {"part-link.xsl", nullptr, "part-link.xsl", "it is a module of the transformation's stylesheet"},
        {"task.xml", nullptr, "task.xml", "it is the task file"},
        {"fifo", nullptr, "fifo", "not a regular file: a FIFO"},
        {"out.xml", "style.xsl", "style.xsl", "it is the transformation's stylesheet"},
        {"out.xml", "part.xsl", "part.xsl", "it is a module of the transformation's stylesheet"},
        {"out.xml", "in.xml", "in.xml", "it is the transformation's input"},
        {"out.xml", "task.xml", "task.xml", "it is the task file"},
        {"out.xml", "fifo", "fifo", "not a regular file: a FIFO"},
    };
    // Each case rewrites in.xml and removes out.xml, so the final check on out.xml reflects this
    // run alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.output) + " " + (c.side ? c.side : ""));
        const std::string input = c.side ? std::string("<a side='") + c.side + "'/>" : "<a/>";
        qv::test::WriteFileBytes(m_dir / "in.xml", input);
        fs::remove(m_dir / "out.xml");
        LTaskElementXSLTransformation task;
        task.m_engine = m_saxon.get();
        task.m_input = U16Path(m_dir / "in.xml");
        task.m_stylesheet = U16Path(m_dir / "style.xsl");
        task.m_output = U16Path(m_dir / c.output);
        LRunLedger ledger;
        // task.xml becomes guarded only through this ledger entry; its reason string is the text
        // expected in the message for the task.xml cases.
        ledger.Add(U16Path(m_dir / "task.xml"), u"it is the task file");
        task.m_ledger = &ledger;
        EXPECT_FALSE(qv::test::RunFreeingFifos({m_dir / "fifo"}, [&] { return task.Run(); }));
        // Example: output link.xsl gives "Unable to write output file to <m_dir>/link.xsl\nReason:
        // it is the transformation's stylesheet".
        EXPECT_EQ(U8(task.m_message),
                  "Unable to write output file to " + (m_dir / c.refused).string() + "\nReason: " + c.reason);
        // After every refusal the guarded files are byte-identical, and the FIFO is still a FIFO.
        EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "style.xsl"), stylesheet);
        EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "part.xsl"), part);
        EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "in.xml"), input);
        EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "task.xml"), "<task type='transformxsl'/>");
        EXPECT_TRUE(fs::is_fifo(m_dir / "fifo"));
        EXPECT_FALSE(fs::exists(m_dir / "out.xml"));
    }
    // Any other output is written, and so is a secondary output beside it.
    qv::test::WriteFileBytes(m_dir / "in.xml", "<a side='side.txt'/>");
    LRunLedger run;
    LTaskElementXSLTransformation task;
    task.m_ledger = &run;
    task.m_engine = m_saxon.get();
    task.m_input = U16Path(m_dir / "in.xml");
    task.m_stylesheet = U16Path(m_dir / "style.xsl");
    task.m_output = U16Path(m_dir / "out.xml");
    EXPECT_TRUE(task.Run()) << U8(task.m_message);
    EXPECT_NE(qv::test::ReadFileBytes(m_dir / "out.xml").find("<copied/>"), std::string::npos);
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "side.txt"), "side");
}
