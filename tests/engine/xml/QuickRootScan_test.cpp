// The quick root scan must learn exactly what the parser's root scan learns, on every document it
// takes on; everything else it must leave to the parser.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <xercesc/framework/MemBufInputSource.hpp>

#include "engine/xml/LXMLInfo.h"
#include "engine/xml/ScanXMLInfo.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

using qv::U8;

namespace {

// Turns every field into a "name=value" line, so one EXPECT_EQ compares the whole info and a
// mismatch shows which line differs. List items are bracketed, so ["a","b"] prints as "[a][b]" and
// cannot be confused with ["ab"], which prints as "[ab]".
std::string Dump(const LXMLInfo& i) {
    std::string out;
    auto text = [&](const char* name, const std::u16string& value) {
        out += std::string(name) + "=" + U8(value) + "\n";
    };
    auto flag = [&](const char* name, bool value) {
        out += std::string(name) + "=" + (value ? "1" : "0") + "\n";
    };
    auto list = [&](const char* name, const LXMLInfo::TextList& values) {
        out += std::string(name) + "=";
        for (const auto& v : values)
            out += "[" + U8(v) + "]";
        out += "\n";
    };
    text("version", i.m_version);
    text("encoding", i.m_encoding);
    text("standalone", i.m_standalone);
    flag("declaration", i.m_hasXMLDeclaration);
    list("prefixes", i.m_namespacePrefixes);
    list("uris", i.m_namespaceURIs);
    list("declaring", i.m_declaringElements);
    // Only the number of processing instructions is compared, not their contents.
    out += "pis=" + std::to_string(i.m_processingInstructions.size()) + "\n";
    flag("xsi", i.m_usesSchemaInstanceNamespace);
    out += "xsiIndex=" + std::to_string(i.m_schemaInstanceAttributeIndex) + "\n";
    text("xsiPrefix", i.m_schemaInstancePrefix);
    text("xsiNamespace", i.m_schemaInstanceNamespace);
    flag("xs", i.m_declaresXMLSchema);
    list("slNames", i.m_schemaLocationNames);
    list("slValues", i.m_schemaLocationValues);
    list("nnslNames", i.m_noNamespaceSchemaLocationNames);
    list("nnslValues", i.m_noNamespaceSchemaLocationValues);
    text("target", i.m_targetNamespace);
    flag("doctype", i.m_hasDOCTYPE);
    flag("schematronPI", i.m_hasSchematronPI);
    flag("schematronInclude", i.m_hasSchematronInclude);
    flag("iso", i.m_usesISOSchematron);
    text("isoPrefix", i.m_isoSchematronPrefix);
    flag("signature", i.m_usesSignatureNamespace);
    out += "signatureKind=" + std::to_string(i.m_signatureKind) + "\n";
    flag("relaxng", i.m_declaresRelaxNG);
    flag("xslt", i.m_declaresXSLT);
    return out;
}

// What the parser's root scan of the bytes gives, as the validator runs it; empty when it fails.
std::string ParserScan(const std::string& bytes) {
    // The same virtual path serves both as the source's system id and as the path given to the
    // scan.
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(),
                                      u"/virtual/doc.xml");
    LXMLInfo info;
    if (!ScanXMLInfoFromSource(u"/virtual/doc.xml", &source, info, nullptr, true))
        return {};
    return Dump(info);
}

// Checks one document; true when the quick scan took it on.
bool Agrees(const std::string& bytes) {
    LXMLInfo info;
    // When the quick scan declines, nothing is compared and the parser is not run. Declining is
    // always allowed.
    if (!ScanXMLRootQuickly(bytes, info))
        return false;
    const std::string parser = ParserScan(bytes);
    // A text the quick scan accepts but the parser refuses counts as a failure, because the quick
    // scan must never accept a malformed document.
    EXPECT_FALSE(parser.empty()) << "the parser refuses what the quick scan took on:\n" << bytes;
    // After a refusal the dump is empty, and comparing against it would only add a second, less
    // useful failure.
    if (!parser.empty()) {
        EXPECT_EQ(Dump(info), parser) << bytes;
    }
    return true;
}

// A root of `count` namespace declarations, each with an attribute of one local name in its
// namespace, and what follows them in the tag.
std::string ManyNamespaces(int count, const std::string& more = "") {
    // For count 2 the tag is <r xmlns:xsi=… xsi:noNamespaceSchemaLocation="r.xsd"
    // xmlns:p0="urn:x0" p0:a="1" xmlns:p1="urn:x1" p1:a="1"/>. Every pN has its own URI, so all
    // the "a" attributes have different expanded names.
    std::string text =
        "<r xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:noNamespaceSchemaLocation=\"r.xsd\"";
    for (int i = 0; i < count; ++i)
        text += " xmlns:p" + std::to_string(i) + "=\"urn:x" + std::to_string(i) + "\" p" + std::to_string(i) +
                ":a=\"1\"";
    // `more` goes after every pair, so the cases built with it put their fault at the very end of
    // a long tag.
    return text + more + "/>";
}

// The three texts below are the normal cases and also the bases the damage test changes.
constexpr const char* kOrder = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<order "
                               "xmlns=\"urn:example:order\" xmlns:x=\"urn:example:extra\" "
                               "id=\"7\" x:flag=\"true\">\n  <item/>\n</order>\n";
constexpr const char* kItem =
    "<?xml version=\"1.0\"?>\n<item xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xsi:noNamespaceSchemaLocation=\"item.xsd\" id=\"i1\">\n  <name>Item</name>\n</item>\n";
// Starts with a comment, so the root is not the first '<', and puts a tab and a line feed inside
// the schemaLocation value.
constexpr const char* kPrefixed =
    "<!-- head --><p:root xmlns:p='urn:p' xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
    "xsi:schemaLocation='urn:p\tp.xsd\n urn:q q.xsd' p:a=\"1\"/>";

} // namespace

TEST(QuickRootScan, TakesOnPlainDocumentsAndLearnsWhatTheParserLearns) {
    struct Case {
        const char* name;
        std::string xml;
        bool quick; // whether the quick scan is meant to take it on
    } cases[] = {
        {"declaration, default and prefixed namespace", kOrder, true},
        {"no-namespace schema hint", kItem, true},
        {"comment before a prefixed root, tab and line feed in a value", kPrefixed, true},
        {"no declaration, empty root", "<a/>", true},
        {"byte order mark, standalone, blanks around =",
         "\xEF\xBB\xBF<?xml version = '1.0' encoding = 'utf-8' standalone = 'yes' ?>\r\n<a b = \"c\" ></a>",
         true},
        {"schema document",
         "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:t\"/>", true},
        {"Schematron include root",
         "<sch:include xmlns:sch=\"http://purl.oclc.org/dsdl/schematron\" href=\"a\"/>", true},
        {"signature namespace", "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"/>", true},
        {"default namespace undeclared", "<a xmlns=\"\"/>", true},
        {"processing instruction", "<?xml-stylesheet href=\"s.xsl\"?><a/>", false},
        {"DOCTYPE", "<!DOCTYPE a SYSTEM \"a.dtd\"><a/>", false},
        {"reference in a value", "<a b=\"&amp;\"/>", false},
        {"carriage return in a value", "<a b=\"x\ry\"/>", false},
        {"non-ASCII name", "<\xC3\xA5/>", false},
        {"non-ASCII value", "<a b=\"\xC3\xA5\"/>", false},
        {"xml: attribute", "<a xml:lang=\"en\"/>", false},
        {"version 1.1", "<?xml version=\"1.1\"?><a/>", false},
        {"other encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", false},
        {"undeclared prefix", "<a xsi:noNamespaceSchemaLocation=\"a.xsd\"/>", false},
        {"undeclared element prefix", "<p:a/>", false},
        {"empty prefixed declaration", "<a xmlns:p=\"\"/>", false},
        {"duplicate attribute", "<a b=\"1\" b=\"2\"/>", false},
        {"duplicate expanded name", "<a xmlns:p=\"urn:u\" xmlns:q=\"urn:u\" p:b=\"1\" q:b=\"2\"/>", false},
        {"attributes without a blank", "<a b=\"1\"c=\"2\"/>", false},
        {"blank before the declaration", " <?xml version=\"1.0\"?><a/>", false},
        {"double hyphen in a comment", "<!-- a -- b --><a/>", false},
        {"text before the root", "x<a/>", false},
        {"unfinished root tag", "<a b=\"1\"", false},
        {"nothing", "", false},
        {"empty root, then a comment", "<a/>\n<!-- c -->\n", true},
        {"empty root, then more", "<a/><b/>", false},
        {"bad UTF-8 after the root tag", "<a>\xC3(</a>", false},
        {"surrogate in UTF-8 after the root tag", "<a>\xED\xA0\x80</a>", false},
        {"UTF-16 without a byte order mark", std::string("<\0a\0/\0>\0", 8), false},
        {"many declarations", ManyNamespaces(3000), true},
        {"many declarations, an undeclared prefix last", ManyNamespaces(3000, " q:a=\"2\""), false},
        {"many declarations, a duplicate expanded name last",
         ManyNamespaces(3000, " xmlns:q=\"urn:x2999\" q:a=\"2\""), false},
        {"many declarations, a duplicate attribute last", ManyNamespaces(3000, " p7:a=\"2\""), false},
    };
    // In the many-declarations cases, " p7:a" repeats an attribute word for word, " q:a" uses an
    // undeclared prefix, and binding q to urn:x2999 gives q:a the same expanded name as p2999:a.
    // All three must be declined.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Agrees(c.xml), c.quick);
    }
}

// Small damage anywhere in the prolog or the root tag: whatever the quick scan still takes on,
// the parser must read the same way.
TEST(QuickRootScan, DamagedDocumentsAreLeftToTheParserOrReadAlike) {
    // The empty entry means deleting a character; every other entry is inserted at the position.
    const std::string inserts[] = {"", " ", "\"", "'", "<", ">", ":", "=", "&", "-", "/", "?", "\t", "x"};
    std::size_t taken = 0, tried = 0;
    for (const std::string base : {kOrder, kItem, kPrefixed}) {
        // Up to just past the root start tag: the first '<' before a letter opens it.
        std::size_t root = 0;
        // Skips "<?xml" and "<!--", because those are followed by '?' or '!' rather than a letter;
        // every base has a root, so the loop stops inside the string.
        while (!(base[root] == '<' && std::isalpha(static_cast<unsigned char>(base[root + 1]))))
            ++root;
        // Works because no value in these bases holds a '>', so the first '>' after the root opens
        // is the end of its start tag.
        const std::size_t rootEnd = base.find('>', root);
        // Goes one step past the '>' to also damage the text just after the tag; in every base
        // that position is still inside the string.
        for (std::size_t at = 0; at <= rootEnd + 1; ++at) {
            for (const std::string& insert : inserts) {
                std::string damaged = base;
                if (insert.empty()) {
                    // A deletion at or beyond the end has nothing to remove, so it is skipped.
                    if (at >= damaged.size())
                        continue;
                    damaged.erase(at, 1); // a character lost
                } else {
                    damaged.insert(at, insert);
                }
                ++tried;
                if (Agrees(damaged))
                    ++taken;
                // Stops at the first damaged text that fails, so one fault does not flood the
                // output with hundreds of failures.
                if (HasFailure())
                    return;
            }
        }
    }
    // Most damage is harmless (a blank, a letter in a name): the quick scan keeps taking those on.
    EXPECT_GT(taken, tried / 10);
}

// The fixtures of every test: whatever of them the quick scan takes on, it reads as the parser.
TEST(QuickRootScan, FixtureFilesAreReadAlike) {
    std::size_t taken = 0;
    // Walks every fixture under the test data directory. It skips anything that is not a regular
    // .xml or .xsd file and anything over 1 MiB.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(qv::test::DataDir())) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".xml" && extension != ".xsd") ||
            entry.file_size() > 1024 * 1024)
            continue;
        SCOPED_TRACE(entry.path().string());
        std::ifstream file(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        if (Agrees(bytes.str()))
            ++taken;
    }
    // Makes sure real comparisons took place, since a scan that declined every fixture would
    // otherwise pass.
    EXPECT_GT(taken, 10u);
}
