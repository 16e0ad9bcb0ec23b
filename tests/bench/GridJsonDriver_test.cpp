/*
 * Runs qv-grid-json on a small JSON file under each set of options and checks the exit code, the
 * whole standard output and a piece of standard error. Edits name their box by JSON Pointer, so
 * the key "b~/" is written /b~0~1. Some refusals still print the document with the other edits
 * applied, while others print nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"

// The grid's JSON as a program: values and types set by pointer, undone, written compact or
// tab-indented; bad pointers, files and usage.
TEST(GridJsonDriver, SetsTypesUndoesAndWrites) {
    qv::test::TempDir dir;
    qv::test::WriteFileBytes(dir / "a.json", R"({"a": [1, "x"], "b~/": {"c": null}})");
    // Cut off after a colon, so it cannot parse as JSON.
    qv::test::WriteFileBytes(dir / "bad.json", R"({"a": )");
    const std::string driver = (qv::test::BuildDir() / "bin" / "qv-grid-json").string();
    const std::string file = (dir / "a.json").string();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out;
        std::string err; // a part of standard error
    };
    // Worked cases: --set splits at the first "=", so /b~0~1/c=n=1 stores "n=1". --undo 1 takes
    // back only the last edit, the type change, which leaves 2 in /a/0. --undo 5 asks for more
    // than the single edit made and gives back the original document.
    const Case cases[] = {
        {{"--compact", file}, 0, "{\"a\":[1,\"x\"],\"b~/\":{\"c\":null}}\n", ""},
        {{file},
         0,
         "{\n\t\"a\": \n\t[\n\t\t1,\n\t\t\"x\"\n\t],\n\t\"b~/\": \n\t{\n\t\t\"c\": null\n\t}\n}\n",
         ""},
        {{"--compact", "--set", "/a/1=say \"hi\"", "--type", "/b~0~1/c=T", "--set", "/b~0~1/c=n=1", file},
         0,
         "{\"a\":[1,\"say \\\"hi\\\"\"],\"b~/\":{\"c\":\"n=1\"}}\n",
         ""},
        {{"--compact", "--set", "/a/0=2", "--type", "/a/0=T", "--undo", "1", file},
         0,
         "{\"a\":[2,\"x\"],\"b~/\":{\"c\":null}}\n",
         ""},
        {{"--compact", "--set", "/a/0=2", "--undo", "5", file},
         0,
         "{\"a\":[1,\"x\"],\"b~/\":{\"c\":null}}\n",
         ""},
        // A number takes only a number: typed text makes it a string, a type its text does
        // not fit is refused.
        {{"--compact", "--set", "/a/0=C:\\temp\\new", "--type", "/a/1=#", file},
         1,
         "{\"a\":[\"C:\\\\temp\\\\new\",\"x\"],\"b~/\":{\"c\":null}}\n",
         "\"/a/1\": \"x\" is not a number"},
        {{"--set", "/a/7=1", file}, 1, "", "no box at \"/a/7\""},
        {{"--type", "/a=T", file}, 1, "", "\"/a\" is not a value"},
        {{(dir / "bad.json").string()}, 1, "", "is not JSON"},
        {{(dir / "none.json").string()}, 1, "", "cannot read"},
        {{}, 2, "", "usage"},
        {{"--type", "/a/0=X", file}, 2, "", "usage"},
        {{"--set", "no-equals", file}, 2, "", "usage"},
        {{"--undo", "-1", file}, 2, "", "usage"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{driver};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const qv::test::ProgramRun run = qv::test::RunProgram(argv);
        // The first argument names the case in a failure's trace; it is empty when there are no
        // arguments.
        SCOPED_TRACE(c.args.empty() ? "" : c.args.front());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
}
