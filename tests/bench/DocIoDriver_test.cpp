/*
 * Runs qv-doc-io, which reads a document, writes it to a second path, and prints the encoding it
 * read and the one it wrote. A table of cases checks exit codes, output and a part of standard
 * error. The written files must then hold the input bytes unchanged, and a save that fails must
 * leave an existing output file as it was.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"

using qv::test::ReadFileBytes;
using qv::test::WriteFileBytes;

// Opens and saves as the editor does: both encodings printed, the same bytes back; a failure
// exits 1 with the program's message and leaves OUT alone.
TEST(DocIoDriver, PrintsEncodingsAndFailsWithTheMessage) {
    qv::test::TempDir dir;
    // The single byte 0xE4 in the declared single-byte encoding, with CRLF endings that must come
    // back too.
    const std::string latin = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<r>\xE4</r>\r\n";
    WriteFileBytes(dir / "a.xml", latin);
    // No declaration and a byte that is not UTF-8: the load fails by default and succeeds with
    // --default-cp 1252.
    WriteFileBytes(dir / "b.txt", "caf\xE9");
    // Six bytes: a UTF-8 BOM, then [1]. The BOM must survive the save.
    WriteFileBytes(dir / "c.json", std::string("\xEF\xBB\xBF[1]", 6));
    const std::string driver = (qv::test::BuildDir() / "bin" / "qv-doc-io").string();
    auto path = [&dir](const char* name) { return (dir / name).string(); };
    struct Case {
        std::vector<std::string> argv;
        int exitCode;
        std::string out;
        std::string err; // a part of standard error
    };
    const Case cases[] = {
        {{driver}, 2, "", "usage"},
        {{driver, path("a.xml"), path("a-out.xml")},
         0,
         "read: ISO-8859-1 Western European\nwritten: ISO-8859-1 Western European\n",
         ""},
        {{driver, path("b.txt"), path("b-out.txt")}, 1, "", "Unable to load document\n" + path("b.txt")},
        {{driver, "--default-cp", "1252", path("b.txt"), path("b-out.txt")},
         0,
         "read: Windows-1252 Western European\nwritten: Windows-1252 Western European\n",
         ""},
        {{driver, path("c.json"), path("c-out.json")}, 0, "read: UTF-8 +BOM\nwritten: UTF-8 +BOM\n", ""},
    };
    for (const auto& c : cases) {
        const qv::test::ProgramRun run = qv::test::RunProgram(c.argv);
        // Traced by the last argument, the output path, or the program itself when it has no
        // arguments.
        SCOPED_TRACE(c.argv.back());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        if (!c.out.empty()) {
            EXPECT_EQ(run.out, c.out);
        }
        // An empty part is always found, so that case leaves standard error unchecked.
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
    EXPECT_EQ(ReadFileBytes(dir / "a-out.xml"), latin);
    EXPECT_EQ(ReadFileBytes(dir / "b-out.txt"), "caf\xE9");
    EXPECT_EQ(ReadFileBytes(dir / "c-out.json"), std::string("\xEF\xBB\xBF[1]", 6));

    // A save that cannot be done leaves OUT as it was.
    WriteFileBytes(dir / "d.xml", "<?xml version=\"1.0\" encoding=\"EUC-JP\"?><r/>");
    // OUT already holds "old", so a failed save that touched it would show.
    WriteFileBytes(dir / "d-out.xml", "old");
    const qv::test::ProgramRun failed = qv::test::RunProgram({driver, path("d.xml"), path("d-out.xml")});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.err.find("Error on writing file: \n" + path("d-out.xml")), std::string::npos)
        << failed.err;
    EXPECT_NE(failed.err.find("EUC-JP"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(dir / "d-out.xml"), "old");
}
