/*
 * Runs qv-folder-list on a temporary folder holding a subfolder, an XML file, a text file and a
 * dotted XML file, and checks its tab-separated rows, sorting, XML facts and directory XML. Each
 * run goes through RunProgram and is judged by its exit code and by text found in standard output
 * or error. Names reduces a listing to its first column, so row order can be compared as a whole
 * vector.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"

using qv::test::WriteFileBytes;

namespace {

// Column 0 of every row after the heading line.
std::vector<std::string> Names(const std::string& out) {
    std::vector<std::string> names;
    std::istringstream lines(out);
    std::string line;
    // Lines starting with "# " are the heading and are dropped. A line without a tab is kept
    // whole, because find then returns npos and substr takes everything to the end.
    while (std::getline(lines, line))
        if (line.rfind("# ", 0) != 0)
            names.push_back(line.substr(0, line.find('\t')));
    return names;
}

} // namespace

// The rows as the list shows them (parent entry, folders, files; header clicks), each XML file's
// facts with --xml-info, the directory XML, and the failures with their exit codes.
TEST(FolderListDriver, RowsSortsDirectoryXmlAndFailures) {
    qv::test::TempDir dir;
    const auto folder = dir / "f";
    std::filesystem::create_directories(folder / "sub");
    WriteFileBytes(folder / "b.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<b xmlns=\"urn:b\"/>\n");
    WriteFileBytes(folder / "A.txt", "a");
    WriteFileBytes(folder / ".hidden.xml", "<h/>");
    const std::string driver = (qv::test::BuildDir() / "bin" / "qv-folder-list").string();

    const qv::test::ProgramRun plain = qv::test::RunProgram({driver, folder.string()});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out.rfind("# Filename/Path\tValid\tSize\tModified\tEncoding", 0), 0u) << plain.out;
    // Without --hidden the dotted file is left out, and the parent entry and the folder come
    // before the files.
    EXPECT_EQ(Names(plain.out), (std::vector<std::string>{"..", "sub", "A.txt", "b.xml"}));

    // Size twice: descending, the parent entry still first and the folder (size 0) last
    const qv::test::ProgramRun sorted =
        qv::test::RunProgram({driver, "--hidden", "--sort", "Size", "--sort", "2", folder.string()});
    ASSERT_EQ(sorted.exitCode, 0) << sorted.err;
    // Sizes traced: b.xml holds 58 bytes, .hidden.xml 4 and A.txt 1. Descending size gives that
    // order between the fixed parent row and the size-0 folder.
    EXPECT_EQ(Names(sorted.out), (std::vector<std::string>{"..", "b.xml", ".hidden.xml", "A.txt", "sub"}));

    const qv::test::ProgramRun info = qv::test::RunProgram({driver, "--xml-info", folder.string()});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    // The Valid column reads unchecked. The second find expects the encoding, then four empty
    // columns, then the root's namespace declaration.
    EXPECT_NE(info.out.find("b.xml\tunchecked\t"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("\tUTF-8\t\t\t\txmlns=\"urn:b\"\t"), std::string::npos) << info.out;

    const qv::test::ProgramRun tree =
        qv::test::RunProgram({driver, "--dir-xml", "names", "--recurse", "--hidden", folder.string()});
    ASSERT_EQ(tree.exitCode, 0) << tree.err;
    // The directory XML is written to a file so that xmllint can check that it is well-formed.
    // --hidden brings the dotted file in, and the parent entry must not appear.
    WriteFileBytes(dir / "tree.xml", tree.out);
    const qv::test::ProgramRun lint =
        qv::test::RunProgram({"xmllint", "--noout", (dir / "tree.xml").string()});
    EXPECT_EQ(lint.exitCode, 0) << lint.err << tree.out;
    EXPECT_NE(tree.out.find("name=\".hidden.xml\""), std::string::npos) << tree.out;
    EXPECT_EQ(tree.out.find("\"..\""), std::string::npos) << tree.out;

    struct Failure {
        std::vector<std::string> argv;
        int exitCode;
        std::string err;
    };
    // Usage mistakes exit with 2; a folder that cannot be listed exits with 1.
    const Failure failures[] = {
        {{driver}, 2, "usage"},
        {{driver, "--sort", "Colour", folder.string()}, 2, "no column Colour"},
        {{driver, "--dir-xml", "paths", folder.string()}, 2, "usage"},
        {{driver, "--fast", folder.string()}, 2, "unknown option --fast"},
        {{driver, (folder / "gone").string()}, 1, "cannot be listed: No such file or directory"},
    };
    for (const Failure& f : failures) {
        const qv::test::ProgramRun run = qv::test::RunProgram(f.argv);
        SCOPED_TRACE(f.argv.back());
        EXPECT_EQ(run.exitCode, f.exitCode);
        EXPECT_NE(run.err.find(f.err), std::string::npos) << run.err;
    }
}
