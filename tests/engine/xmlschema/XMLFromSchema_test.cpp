/*
 * Tests two things: building a skeleton XML document for a schema, and listing a loaded schema's
 * namespaces and global root elements. The skeleton tests compare whole texts built from a root
 * name, the root's namespace, the schema's target namespace, a schema path and a base folder. They
 * also check that a relative path is resolved and that attribute text is escaped. The schema test
 * reuses one LSchemaRootElements object across several loads: a failed load keeps the grammar
 * already held, and a successful one replaces it. The last test writes the skeletons into a folder
 * with an awkward name and runs them through xmllint and the program's console tool.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/xmlschema/LSchemaRootElements.h"
#include "engine/xmlschema/XMLFromSchema.h"
#include "platform/Utf.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace fs = std::filesystem;
using qv::U16;
using qv::U8;
using qv::test::U16Path;

namespace {

// Turns the UTF-16 lists into UTF-8 so gtest prints both sides of a failed comparison readably.
// Order is kept, so the comparisons below also check the order the schema object gives.
std::vector<std::string> Strings(const std::vector<std::u16string>& list) {
    std::vector<std::string> out;
    for (const auto& s : list)
        out.push_back(U8(s));
    return out;
}

} // namespace

TEST(CreateXMLFromSchema, SkeletonText) {
    // The fields follow CreateXMLFromSchema's arguments in order: the root name, the root's
    // namespace, the schema's target namespace, the schema path and the base folder; text is the
    // whole expected output.
    struct Case {
        const char* root;
        const char* rootNs;
        const char* ns;
        const char* path;
        const char* base;
        const char* text;
    };
    // With no namespace at all, xsi:noNamespaceSchemaLocation is written. With a target namespace,
    // an xsi:schemaLocation pair of that namespace and the file URL is written instead. In that
    // URL the blank becomes %20, ä becomes its UTF-8 bytes %C3%A4, and & becomes &amp;. The xmlns
    // attribute follows the root's namespace, not the schema's. An empty root or an empty path
    // gives an empty text.
    const std::vector<Case> cases = {
        {"order", "", "", "/s/order.xsd", "",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<order "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "\n\txsi:noNamespaceSchemaLocation=\"file:///s/order.xsd\">\n</order>"},
        {"a", "urn:x", "urn:x", "/x/y z/\u00e4&b.xsd", "",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "\n\txsi:schemaLocation=\"urn:x file:///x/y%20z/%C3%A4&amp;b.xsd\" \n\txmlns=\"urn:x\">\n</a>"},
        // A root of an imported namespace is in that namespace; the schema keeps its own.
        {"z", "urn:y", "urn:x", "/s/x.xsd", "",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<z "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "\n\txsi:schemaLocation=\"urn:x file:///s/x.xsd\" \n\txmlns=\"urn:y\">\n</z>"},
        {"n", "", "urn:x", "/s/x.xsd", "",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<n "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "\n\txsi:schemaLocation=\"urn:x file:///s/x.xsd\">\n</n>"},
        {"", "urn:x", "urn:x", "/s.xsd", "", ""},
        {"a", "urn:x", "urn:x", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(U8(CreateXMLFromSchema(U16(c.root), U16(c.rootNs), U16(c.ns), U16(c.path), U16(c.base))),
                  c.text);
    }
    // A relative path is made absolute before it becomes a URL; attribute values are escaped.
    EXPECT_NE(U8(CreateXMLFromSchema(u"order", u"", u"", u"schemas/../o.xsd", u"/base/dir"))
                  .find("xsi:noNamespaceSchemaLocation=\"file:///base/dir/o.xsd\">"),
              std::string::npos);
    // All three of &, " and < are escaped, in the schemaLocation pair and in the xmlns value
    // alike.
    EXPECT_NE(U8(CreateXMLFromSchema(u"a", u"urn:a&b\"<", u"urn:a&b\"<", u"/s.xsd", u""))
                  .find("xsi:schemaLocation=\"urn:a&amp;b&quot;&lt; file:///s.xsd\" "
                        "\n\txmlns=\"urn:a&amp;b&quot;&lt;\""),
              std::string::npos);
}

// Each step sees the grammar left by the load before it, so the order of the steps matters.
TEST(LSchemaRootElements, NamespacesAndRootElements) {
    LSchemaRootElements schema;
    EXPECT_FALSE(schema.HasGrammar());
    ASSERT_TRUE(schema.Load(U16Path(qv::test::DataPath("xmlschema/x.xsd"))));
    ASSERT_TRUE(schema.HasGrammar());
    EXPECT_EQ(U8(schema.GetTargetNamespace()), "urn:x");
    // Neither the schema-for-schemas namespace nor the pool's own placeholder.
    EXPECT_EQ(Strings(schema.GetNamespaces()), (std::vector<std::string>{"urn:x", "urn:y"}));
    // For one namespace only its roots are listed; u"" lists a, b and z together, and an unknown
    // namespace gives an empty list.
    EXPECT_EQ(Strings(schema.RootElements(u"urn:x")), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Strings(schema.RootElements(u"urn:y")), (std::vector<std::string>{"z"}));
    EXPECT_EQ(Strings(schema.RootElements(u"")), (std::vector<std::string>{"a", "b", "z"}));
    EXPECT_TRUE(schema.RootElements(u"urn:none").empty());
    // Listed for every namespace, each root keeps its own.
    EXPECT_EQ(schema.RootElementsWithNamespaces(u""),
              (std::vector<LSchemaRootElement>{{u"a", u"urn:x"}, {u"b", u"urn:x"}, {u"z", u"urn:y"}}));

    // A path that is not there changes nothing.
    EXPECT_FALSE(schema.Load(u"/nonexistent/schema.xsd"));
    // An empty path fails like a missing file, and urn:x stays loaded, as the two checks after it
    // show.
    EXPECT_FALSE(schema.Load(u""));
    EXPECT_EQ(U8(schema.GetTargetNamespace()), "urn:x");
    EXPECT_EQ(schema.GetNamespaces().size(), 2u);

    // Another schema replaces what was loaded.
    ASSERT_TRUE(schema.Load(U16Path(qv::test::DataPath("xmlschema/order.xsd"))));
    // order.xsd has no target namespace: the namespace list is empty rather than holding an empty
    // string, and its roots are listed under u"".
    EXPECT_EQ(schema.GetTargetNamespace(), u"");
    EXPECT_TRUE(schema.GetNamespaces().empty());
    EXPECT_EQ(Strings(schema.RootElements(u"")), (std::vector<std::string>{"item", "order"}));

    // A broken schema: its messages; the library still compiles what it could.
    qv::test::TempDir dir;
    // The type 'nope' names no type, so compiling reports an error. Load still returns true and
    // takes urn:q as the target namespace.
    qv::test::WriteFileBytes(dir / "broken.xsd",
                             "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:q'>"
                             "<xs:element name='e' type='nope'/></xs:schema>");
    LXercesValidateResults messages;
    ASSERT_TRUE(schema.Load(U16Path(dir / "broken.xsd"), &messages));
    EXPECT_EQ(U8(schema.GetTargetNamespace()), "urn:q");
    EXPECT_GE(messages.GetCount(), 1u);
}

// Every skeleton is well-formed for xmllint and valid for the console tool, which finds the
// schema through the location written into it (a URL with blanks and non-ASCII letters).
TEST(CreateXMLFromSchema, SkeletonsAreWellFormedAndValid) {
    qv::test::TempDir dir;
    // The folder name holds é, a blank and an ampersand, so the location written into each
    // skeleton needs both percent-encoding and attribute escaping to reach the file.
    const fs::path schemas = dir / "sch\u00e9mas & co";
    fs::create_directories(schemas);
    // plain.xsd imports y.xsd by a relative location, so y.xsd has to sit beside it in the new
    // folder.
    for (const char* name : {"order.xsd", "x.xsd", "y.xsd"})
        fs::copy_file(qv::test::DataPath(std::string("xmlschema/") + name), schemas / name);
    // No target namespace of its own, urn:y imported.
    qv::test::WriteFileBytes(schemas / "plain.xsd", "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
                                                    "<xs:import namespace='urn:y' schemaLocation='y.xsd'/>"
                                                    "<xs:element name='p' type='xs:string'/></xs:schema>");
    // ns is the root element's own namespace; the schema's target namespace is read from the
    // loaded file. For z under x.xsd the two differ: urn:y against urn:x.
    struct Case {
        const char* root;
        const char* ns;
        const char* schema;
    };
    const std::vector<Case> cases = {{"order", "", "order.xsd"}, {"item", "", "order.xsd"},
                                     {"a", "urn:x", "x.xsd"},    {"b", "urn:x", "x.xsd"},
                                     {"z", "urn:y", "x.xsd"},    {"p", "", "plain.xsd"},
                                     {"z", "urn:y", "plain.xsd"}};
    const fs::path documents = dir / "documents";
    fs::create_directories(documents);
    int n = 0;
    for (const Case& c : cases) {
        // The schema named relative to the folder above it, with the target namespace the dialog
        // reads from it.
        LSchemaRootElements schema;
        // A fresh object for each case, so no grammar from an earlier case is carried over.
        ASSERT_TRUE(schema.Load(U16Path(schemas / c.schema)));
        // The path is relative to dir, which is passed as the base folder, so it is made absolute
        // before it becomes the URL.
        const std::u16string text =
            CreateXMLFromSchema(U16(c.root), U16(c.ns), schema.GetTargetNamespace(),
                                U16Path(fs::path("sch\u00e9mas & co") / c.schema), U16Path(dir.path()));
        const fs::path file = documents / ("skeleton" + std::to_string(++n) + ".xml");
        qv::test::WriteFileBytes(file, U8(text));
        // --noout makes xmllint only parse, so exit code 0 means the skeleton is well-formed.
        const qv::test::ProgramRun lint = qv::test::RunProgram({"xmllint", "--noout", file.string()});
        EXPECT_EQ(lint.exitCode, 0) << U8(text) << lint.err;
        // The tool comes from the build's bin folder. Exit 0 is taken as the skeleton being valid
        // against the schema its location names.
        const qv::test::ProgramRun tool =
            qv::test::RunProgram({(qv::test::BuildDir() / "bin" / "quorvin").string(), "-v", file.string()});
        EXPECT_EQ(tool.exitCode, 0) << U8(text) << tool.out << tool.err;
    }
}
