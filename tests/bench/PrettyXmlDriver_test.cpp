/*
 * Runs the pretty-print program as a separate process once per case. Each run is checked for its
 * exit code, its exact standard output and a fragment that standard error must contain. The four
 * cases are a well-formed file with mixed content, a file with a mismatched end tag, a missing
 * file and no arguments, which together cover exit codes 0, 1 and 2.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"

// Pretty-print XML as a program: the reformatted text (mixed content kept), the parser's records
// for a text that keeps its form, usage.
TEST(PrettyXmlDriver, PrintsTheFormattedTextOrWhyNot) {
    qv::test::TempDir dir;
    qv::test::WriteFileBytes(dir / "a.xml", "<?xml version='1.0'?><r><f>mixed <i>it</i> tail</f></r>\n");
    // The <f> opened on the text's second line is closed by </r>, so the error is expected to name
    // that line as "2:".
    qv::test::WriteFileBytes(dir / "bad.xml", "<r>\n<f></r>\n");
    const std::string driver = (qv::test::BuildDir() / "bin" / "qv-pretty-xml").string();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out;
        std::string err; // a part of standard error
    };
    const Case cases[] = {
        {{(dir / "a.xml").string()},
         0,
         "<?xml version=\"1.0\"?>\n<r>\n  <f>mixed <i>it</i> tail</f>\n</r>\n",
         ""},
        {{(dir / "bad.xml").string()}, 1, "", "2:"},
        {{(dir / "none.xml").string()}, 1, "", "cannot read"},
        {{}, 2, "", "usage"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{driver};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const qv::test::ProgramRun run = qv::test::RunProgram(argv);
        // The last argument labels each case in failure output; the usage case has no argument, so
        // its label is empty.
        SCOPED_TRACE(c.args.empty() ? "" : c.args.back());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
}
