#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"

// The grid view of a document as a program: the text it writes back, every box's pointer or
// XPath, edits by location path with the rules of the end of an edit, the view switch's round
// trip and whether it changed the text, the refusal of a text that is neither JSON nor XML,
// usage.
TEST(GridDocDriver, WritesBackListsPathsAndRefuses) {
    qv::test::TempDir dir;
    qv::test::WriteFileBytes(dir / "a.json", R"({"a/b": [1], "~": {"0": null}})");
    qv::test::WriteFileBytes(dir / "x.xml", "<?xml version=\"1.0\"?>\n<r k=\"1\"><i>a &amp; b</i><i/></r>\n");
    qv::test::WriteFileBytes(dir / "bad.xml", "<r><i></r>");
    qv::test::WriteFileBytes(dir / "kept.xml", "<doc>\n\t<p>Hello <b>world</b>!</p>\n</doc>\n");
    qv::test::WriteFileBytes(dir / "typed.xml",
                             "<!DOCTYPE doc [<!ENTITY e \"x\">]>\n<doc><p>&e;</p><?p d?><p/></doc>\n");
    qv::test::WriteFileBytes(dir / "q.json", R"({"num": 1, "quote": "q"})");
    const std::string driver = (qv::test::BuildDir() / "bin" / "qv-grid-doc").string();
    const std::string json = (dir / "a.json").string();
    const std::string xml = (dir / "x.xml").string();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out;
        std::string err; // a part of standard error
    };
    const Case cases[] = {
        {{json}, 0, "{\n\t\"a/b\": \n\t[\n\t\t1\n\t],\n\t\"~\": \n\t{\n\t\t\"0\": null\n\t}\n}", ""},
        {{"--pointers", json}, 0, "\n/a~1b\n/a~1b/0\n/~0\n/~0/0\n", ""},
        {{xml}, 0, "<?xml version=\"1.0\"?>\n<r k=\"1\">\n\t<i>a &amp; b</i>\n\t<i/>\n</r>\n", ""},
        {{"--xpaths", xml}, 0, "/\n/\nr\nr/@k\nr/i\nr/i[2]\n", ""},
        // Only elements count: the document type is no "doc" before the root.
        {{"--xpaths", (dir / "typed.xml").string()}, 0, "/\ndoc\ndoc/p\ndoc\ndoc/p[2]\n", ""},
        // Edits by location path, as the window's in-place edits end; an attribute never named
        // goes again.
        {{"--set", "r/i=x<y", "--rename", "r/i[2]=j", "--add-attribute", "r=", xml},
         0,
         "<?xml version=\"1.0\"?>\n<r k=\"1\">\n\t<i>x&lt;y</i>\n\t<j/>\n</r>\n",
         ""},
        {{"--add-attribute", "r=z", xml},
         0,
         "<?xml version=\"1.0\"?>\n<r k=\"1\" z=\"\">\n\t<i>a &amp; b</i>\n\t<i/>\n</r>\n",
         ""},
        // A name is taken as typed or refused with the reason.
        {{"--rename", "r/i[2]=j k", xml},
         1,
         "<?xml version=\"1.0\"?>\n<r k=\"1\">\n\t<i>a &amp; b</i>\n\t<i/>\n</r>\n",
         "\"r/i[2]\": \"j k\" is not an XML name"},
        {{"--rename", "r/i=q:z", xml},
         1,
         "<?xml version=\"1.0\"?>\n<r k=\"1\">\n\t<i>a &amp; b</i>\n\t<i/>\n</r>\n",
         "The prefix \"q\" of \"q:z\" is not declared here"},
        {{"--rename", "/num=quote", (dir / "q.json").string()},
         1,
         "{\n\t\"num\": 1,\n\t\"quote\": \"q\"\n}",
         "\"/num\": The object already has a member \"quote\": the name was left as it was."},
        {{"--add-attribute", "r=k", "--rename", "r/@k=", xml},
         1,
         "<?xml version=\"1.0\"?>\n<r k=\"1\">\n\t<i>a &amp; b</i>\n\t<i/>\n</r>\n",
         "\"r\": The element already has an attribute \"k\""},
        {{"--set", "/a~1b/0=one", json},
         0,
         "{\n\t\"a/b\": \n\t[\n\t\t\"one\"\n\t],\n\t\"~\": \n\t{\n\t\t\"0\": null\n\t}\n}",
         ""},
        {{"--set", "r/x=1", xml},
         1,
         "<?xml version=\"1.0\"?>\n<r k=\"1\">\n\t<i>a &amp; b</i>\n\t<i/>\n</r>\n",
         "no box at \"r/x\""},
        // The view switch gives back the text as it was, in the grid's layout or not: the grid
        // changed nothing.
        {{"--roundtrip", (dir / "kept.xml").string()},
         0,
         "<doc>\n\t<p>Hello <b>world</b>!</p>\n</doc>\n",
         ""},
        {{"--roundtrip", xml}, 0, "<?xml version=\"1.0\"?>\n<r k=\"1\"><i>a &amp; b</i><i/></r>\n", ""},
        // An edit undone by another is no change either; a real one changes what it edited.
        {{"--roundtrip", "--set", "r/i=x", "--set", "r/i=a & b", xml},
         0,
         "<?xml version=\"1.0\"?>\n<r k=\"1\"><i>a &amp; b</i><i/></r>\n",
         ""},
        {{"--roundtrip", "--set", "r/i=x", xml},
         3,
         "<?xml version=\"1.0\"?>\n<r k=\"1\"><i>x</i><i/></r>\n",
         ""},
        {{(dir / "bad.xml").string()}, 1, "", "neither JSON nor well-formed XML"},
        {{(dir / "none.xml").string()}, 1, "", "cannot read"},
        {{}, 2, "", "usage"},
        {{"--pointers", "--xpaths", xml}, 2, "", "usage"},
        {{"--set", "r", xml}, 2, "", "usage"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{driver};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const qv::test::ProgramRun run = qv::test::RunProgram(argv);
        SCOPED_TRACE(c.args.empty() ? "" : c.args.back());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
}
