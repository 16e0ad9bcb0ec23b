/*
 * Runs the report program on small XML and JSON files and checks its tab-separated FILE and ROW
 * lines, its exit codes and its XML log. For each XML file, xmllint's exit codes fix the expected
 * well-formedness and validity verdicts, so the report is compared with a separate parser. Further
 * cases cover the row limit -n, the --json and --xml modes, and exit code 2 for a missing or
 * unknown option.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"

using qv::test::RunProgram;
using qv::test::WriteFileBytes;

namespace {

// Path of the program under test, rebuilt from the build folder on each call.
std::string Driver() {
    return (qv::test::BuildDir() / "bin" / "qv-report").string();
}

} // namespace

// The report's verdict of each file agrees with xmllint's, and the rows are those of the list.
TEST(ReportDriver, VerdictsAgreeWithXmllintAndRowsFollowTheList) {
    qv::test::TempDir dir;
    const std::string dtd = "<!DOCTYPE r [<!ELEMENT r (a)*><!ELEMENT a EMPTY>]>\n";
    WriteFileBytes(dir / "valid.xml", dtd + "<r><a/></r>\n");
    WriteFileBytes(dir / "invalid.xml", dtd + "<r>\n<b/></r>\n");
    WriteFileBytes(dir / "broken.xml", "<r>\n  <a>\xC3\xA9</r>\n");
    // Has no DOCTYPE, so xmllint --valid rejects it although it is well-formed.
    WriteFileBytes(dir / "plain.xml", "<p/>\n");
    struct Case {
        const char* file;
        bool wellFormed; // xmllint --noout
        bool valid;      // xmllint --noout --valid
    };
    const Case cases[] = {
        {"valid.xml", true, true},
        {"invalid.xml", true, false},
        {"broken.xml", false, false},
        {"plain.xml", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = (dir / c.file).string();
        // ASSERT rather than EXPECT: if xmllint disagrees with the table, the report checks below
        // would be measured against a wrong expectation.
        ASSERT_EQ(RunProgram({"xmllint", "--noout", path}).exitCode == 0, c.wellFormed);
        ASSERT_EQ(RunProgram({"xmllint", "--noout", "--valid", path}).exitCode == 0, c.valid);
        // -wf asks only for well-formedness, so its exit code follows the wellFormed column.
        const auto wf = RunProgram({Driver(), "-wf", path});
        EXPECT_EQ(wf.exitCode, c.wellFormed ? 0 : 1) << wf.err;
        // rfind from position 0 can match only at the start, so this checks that the output begins
        // with the FILE line for this path and verdict.
        EXPECT_EQ(
            wf.out.rfind("FILE\t" + path + "\t" + (c.wellFormed ? "well-formed" : "not well-formed"), 0), 0u)
            << wf.out;
        // Without -wf the report judges validity, so its exit code follows the valid column.
        const auto v = RunProgram({Driver(), path});
        EXPECT_EQ(v.exitCode, c.valid ? 0 : 1) << v.err;
    }

    // Two files in one run give one FILE block each, in the order given: the verdict and error
    // count, then that file's rows; a valid file gets a single message row whose line and column
    // fields are empty.
    const auto run = RunProgram({Driver(), (dir / "invalid.xml").string(), (dir / "valid.xml").string()});
    EXPECT_EQ(run.out, "FILE\t" + (dir / "invalid.xml").string() +
                           "\tnot valid\t2\n"
                           "ROW\tError\t3\t5\n"
                           "ROW\tError\t3\t9\n"
                           "FILE\t" +
                           (dir / "valid.xml").string() +
                           "\tvalid\t0\n"
                           "ROW\tThe file is valid.\t\t\n");
    const auto broken = RunProgram({Driver(), "-wf", (dir / "broken.xml").string()});
    EXPECT_NE(broken.out.find("ROW\tError\t3\t"), std::string::npos) << broken.out;
    // A file that is not well-formed must get no success row.
    EXPECT_EQ(broken.out.find("The file is"), std::string::npos);
}

TEST(ReportDriver, LimitJsonXmlAndUsage) {
    qv::test::TempDir dir;
    // The DTD declares r EMPTY, so every <x/> child breaks the declaration and adds an error.
    std::string many = "<!DOCTYPE r [<!ELEMENT r EMPTY>]><r>";
    for (int i = 0; i < 5; ++i)
        many += "<x/>";
    WriteFileBytes(dir / "many.xml", many + "</r>");
    // The trailing comma in the array makes a.json not well-formed; b.json is well-formed.
    WriteFileBytes(dir / "a.json", "{\"a\": [1, 2,]}");
    WriteFileBytes(dir / "b.json", "{\"a\": 1}");
    const std::string manyPath = (dir / "many.xml").string();

    // -n 2 caps the error rows; the run still fails, and a Message row with empty line and column
    // fields marks the cut.
    const auto limited = RunProgram({Driver(), "-n", "2", manyPath});
    EXPECT_EQ(limited.exitCode, 1);
    EXPECT_NE(limited.out.find("ROW\tMessage\t\t\n"), std::string::npos) << limited.out;
    // find and rfind agree only if the Message row is the last ROW line of the output.
    EXPECT_EQ(limited.out.find("ROW\tMessage"), limited.out.rfind("ROW\t"));
    // -n 0 lifts the limit, so no Message row appears.
    const auto all = RunProgram({Driver(), "-n", "0", manyPath});
    EXPECT_EQ(all.out.find("ROW\tMessage"), std::string::npos) << all.out;

    // --json checks each file as JSON; one bad file is enough to make the exit code 1.
    const auto json = RunProgram({Driver(), "--json", (dir / "a.json").string(), (dir / "b.json").string()});
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_NE(json.out.find("\tnot well-formed\t1\nROW\tError\t1\t"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("b.json\twell-formed\t0\nROW\tThe file is well-formed.\t\t\n"), std::string::npos)
        << json.out;

    // The same file twice in XML log form, still capped at 2 rows; xmllint then parses the log to
    // count file elements and the first file's result elements.
    const auto xml = RunProgram({Driver(), "--xml", "-n", "2", manyPath, (dir / "many.xml").string()});
    WriteFileBytes(dir / "log.xml", xml.out);
    const auto count =
        RunProgram({"xmllint", "--xpath", "concat(count(/log/file), ' ', count(/log/file[1]/results/result))",
                    (dir / "log.xml").string()});
    EXPECT_EQ(count.exitCode, 0) << count.err << xml.out;
    EXPECT_EQ(count.out, "2 6\n");

    // No file, or an unknown option, gives the usage exit code 2.
    EXPECT_EQ(RunProgram({Driver()}).exitCode, 2);
    EXPECT_EQ(RunProgram({Driver(), "--bogus", manyPath}).exitCode, 2);
}
