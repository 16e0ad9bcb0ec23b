// The entry helpers' schema lookup as a program: what an element allows and its call tip, from
// the fixture schema (global and referenced elements, a local name under two parents,
// substitution group members, xs:all, an annotation with an entity).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"

namespace {

// Path of the helper program in the build tree; every case runs it as a separate process and reads
// only its exit code and output.
std::string Driver() {
    return (qv::test::BuildDir() / "bin" / "qv-schema-helpers").string();
}

// The fixture schema every lookup case reads; the bad-usage test swaps in other paths.
std::string Schema() {
    return (qv::test::DataDir() / "entryhelpers" / "orders.xsd").string();
}

// Each case passes the element name, then optionally its parent, after the schema path; the
// driver's output is matched piecewise, so a case lists only the lines it cares about.
TEST(SchemaHelpersDriver, LooksUpTheElementInItsParentAndWritesItsTip) {
    const struct {
        std::vector<std::string> names; // the element, then its parent
        int exitCode;
        std::vector<std::string> lines; // each found in the output, in this order
    } cases[] = {
        {{"order"},
         0,
         {"element: {urn:orders}order\n", "documentation: An order.\n", "compositor: sequence\n",
          "child: customer 1..1\nchild: item 1..unbounded\nchild: card 0..1\nchild: cash 0..1\n"
          "child: voucher 0..1\nchild: address 0..1\nchild: state 0..3\n",
          "attribute: id required\nattribute: channel values: web | phone\n",
          "tip:\nurn:orders:order\n\nAn order.\n"}},
        {{"customer", "order"},
         0,
         {"documentation: Buyer & payer\n", "child: name 1..1\n", "\nBuyer & payer\n"}},
        {{"name", "customer"},
         0,
         {"enumeration: Ann | Bo\n", "tip:\nurn:orders:name\n\nEnumeration:\nAnn, Bo"}},
        {{"name", "item"},
         0,
         {"type: skuNameType\n", "patterns: [A-Z]{3}-[0-9]+\n",
          "tip:\nurn:orders:name\nskuNameType\n\nPattern:\n[A-Z]{3}-[0-9]+\n"}},
        {{"address", "order"}, 0, {"compositor: all\n", "child: street 1..1\nchild: city 1..1\n"}},
        {{"voucher", "order"}, 0, {"element: {urn:orders}voucher\n", "type: string\n"}},
        // Two local declarations and no parent to choose between them.
        {{"name"}, 1, {"not found: name\n"}},
        {{"nothing", "order"}, 1, {"not found: nothing\n"}},
    };
    for (const auto& c : cases) {
        // The trace names only the element, not its parent, so the three name cases share one
        // label.
        SCOPED_TRACE(c.names.front());
        std::vector<std::string> argv{Driver(), Schema()};
        argv.insert(argv.end(), c.names.begin(), c.names.end());
        const qv::test::ProgramRun run = qv::test::RunProgram(argv);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        // from moves past each match, so every expected string must appear after the previous one:
        // in the order case the tip must follow the attributes. A string that is not found leaves
        // from unchanged, so the later strings are still checked.
        std::size_t from = 0;
        for (const std::string& line : c.lines) {
            const std::size_t at = run.out.find(line, from);
            EXPECT_NE(at, std::string::npos) << line << "\nin:\n" << run.out;
            if (at != std::string::npos)
                from = at + line.size();
        }
    }
}

// Exit 2 marks usage errors: no schema, no element, or three names where at most an element and
// its parent are taken. Exit 1 with the grammar message covers a schema that cannot be read.
TEST(SchemaHelpersDriver, BadUsageAndSchemasWithoutGrammar) {
    qv::test::TempDir dir;
    const std::string broken = (dir / "broken.xsd").string();
    // The root tag is never closed, so the file cannot be parsed as a schema.
    qv::test::WriteFileBytes(broken, "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"");
    EXPECT_EQ(qv::test::RunProgram({Driver()}).exitCode, 2);
    EXPECT_EQ(qv::test::RunProgram({Driver(), Schema()}).exitCode, 2);
    EXPECT_EQ(qv::test::RunProgram({Driver(), Schema(), "a", "b", "c"}).exitCode, 2);
    for (const std::string& schema : {broken, (dir / "missing.xsd").string()}) {
        const qv::test::ProgramRun run = qv::test::RunProgram({Driver(), schema, "order"});
        EXPECT_EQ(run.exitCode, 1) << schema;
        EXPECT_NE(run.err.find("gives no schema grammar"), std::string::npos) << run.err;
    }
}

} // namespace
