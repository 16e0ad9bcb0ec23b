#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"

// The editor's find and replace as a program: Replace and Replace All with a selection and the
// options, the regular expression's groups, a pattern that is not valid, usage.
TEST(FindReplaceDriver, ReplacesAsTheEditorDoes) {
    qv::test::TempDir dir;
    qv::test::WriteFileBytes(dir / "a.txt", "foo bar bar");
    // UTF-16 with its byte order mark: decoded as the editor decodes it, offsets in characters.
    qv::test::WriteFileBytes(dir / "w.txt", std::string("\xff\xfe\xe4\x00=\x00"
                                                        "1\x00",
                                                        8));
    const std::string driver = (qv::test::BuildDir() / "bin" / "qv-find-replace").string();
    const std::string a = (dir / "a.txt").string();
    const std::string w = (dir / "w.txt").string();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out;
        std::string err; // a part of standard error
    };
    const Case cases[] = {
        // The blank is no occurrence: Replace selects the first one, Replace All replaces both.
        {{"--select", "3:4", "bar", "baz", a}, 0, "foo bar bar", "replaced: 0, selection: 4:7"},
        {{"--select", "3:4", "--all", "bar", "baz", a}, 0, "foo baz baz", "replaced: 2"},
        {{"--select", "4:7", "bar", "baz", a}, 0, "foo baz bar", "replaced: 1, selection: 8:11"},
        {{"--select", "4:7", "--case", "BAR", "baz", a},
         0,
         "foo bar bar",
         "replaced: 0, selection: 0:0, asked: 2"},
        {{"--word", "--all", "ba", "x", a}, 0, "foo bar bar", "replaced: 0"},
        {{"--regex", "--all", "(\\w+) (\\w+)", "\\2 \\1", a}, 0, "bar foo bar", "replaced: 1"},
        {{"--all", "(\\w+)", "\\1", a}, 0, "foo bar bar", "replaced: 0"},
        {{"--regex", "--all", "(.)=(\\d)", "\\2=\\1", w}, 0, "1=\xc3\xa4", "replaced: 1"},
        {{"--select", "1:2", "--regex", "=", "-", w},
         0,
         "\xc3\xa4-1",
         "replaced: 1, selection: 0:0, asked: 2"},
        {{"--regex", "b(ar", "x", a}, 1, "", "not valid"},
        {{"bar", "x", (dir / "none.txt").string()}, 1, "", "cannot read"},
        {{"--select", "3:40", "bar", "x", a}, 2, "", "past the text's end"},
        {{"--select", "4", "bar", "x", a}, 2, "", "usage"},
        {{"bar", "x"}, 2, "", "usage"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{driver};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const qv::test::ProgramRun run = qv::test::RunProgram(argv);
        std::string shown;
        for (const std::string& arg : c.args)
            shown += arg + " ";
        SCOPED_TRACE(shown);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
}
