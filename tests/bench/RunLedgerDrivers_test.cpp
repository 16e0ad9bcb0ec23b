// Every writer of a run, as a program, against every kind of file of the run's ledger: an input
// of the selection (also under another name), a file the run reads later (a module, an included
// schema), the task file, a FIFO. Each is refused with "Unable to write output file to
// PATH" and the reason, whatever overwrite says, and the file stays as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// A stylesheet that writes <o/>, and from an input <r/> also a secondary output to href.
std::string SideStylesheet(const std::string& href) {
    return "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
           "<xsl:include href='part.xsl'/><xsl:template match='/'><o/><xsl:if test='/r'>"
           "<xsl:result-document href='" +
           href + "'><x/></xsl:result-document></xsl:if></xsl:template></xsl:stylesheet>";
}

TEST(RunLedgerDrivers, EveryWriterRefusesEveryKindOfFileTheRunReads) {
    const std::string bin = (qv::test::BuildDir() / "bin").string() + "/";
    struct Case {
        std::string name;
        // Makes the files (dir: the case's folder) and gives the command.
        std::function<std::vector<std::string>(const fs::path& dir)> prepare;
        std::string refused; // below dir
        std::string reason;
    };
    const std::string inputOfTheRun = "it is an input of the run";
    const std::vector<Case> cases = {
        {"qv-xslt: a secondary output over the next input",
         [&](const fs::path& dir) {
             qv::test::WriteFileBytes(dir / "s.xsl", SideStylesheet("file://" + (dir / "in2.xml").string()));
             return std::vector<std::string>{bin + "qv-xslt",           "-o",
                                             (dir / "outd").string(),   (dir / "s.xsl").string(),
                                             (dir / "in.xml").string(), (dir / "in2.xml").string()};
         },
         "in2.xml", inputOfTheRun},
        {"qv-xslt: a secondary output over a link to the next input",
         [&](const fs::path& dir) {
             fs::create_symlink(dir / "in2.xml", dir / "link.xml");
             qv::test::WriteFileBytes(dir / "s.xsl", SideStylesheet("file://" + (dir / "link.xml").string()));
             return std::vector<std::string>{bin + "qv-xslt",           "-o",
                                             (dir / "outd").string(),   (dir / "s.xsl").string(),
                                             (dir / "in.xml").string(), (dir / "in2.xml").string()};
         },
         "link.xml", inputOfTheRun},
        {"qv-explorer-transform: a secondary output over the next input",
         [&](const fs::path& dir) {
             qv::test::WriteFileBytes(dir / "s.xsl", SideStylesheet("file://" + (dir / "in2.xml").string()));
             return std::vector<std::string>{bin + "qv-explorer-transform", "-o",
                                             (dir / "outd").string(),       (dir / "s.xsl").string(),
                                             (dir / "in.xml").string(),     (dir / "in2.xml").string()};
         },
         "in2.xml", inputOfTheRun},
        {"qv-explorer-transform: a main output named after one input over another",
         [&](const fs::path& dir) {
             // a.txt's output is a.xml, a selected file.
             qv::test::WriteFileBytes(dir / "s.xsl", SideStylesheet("side.xml"));
             qv::test::WriteFileBytes(dir / "a.txt", "<t/>");
             return std::vector<std::string>{bin + "qv-explorer-transform",
                                             "-o",
                                             dir.string(),
                                             (dir / "s.xsl").string(),
                                             (dir / "a.txt").string(),
                                             (dir / "a.xml").string()};
         },
         "a.xml", inputOfTheRun},
        {"qv-task transformxsl: a module read while compiling",
         [&](const fs::path& dir) {
             qv::test::WriteFileBytes(dir / "s.xsl", SideStylesheet("side.xml"));
             qv::test::WriteFileBytes(
                 dir / "task.xml", "<task type='transformxsl'><parameters input='in2.xml' stylesheet='s.xsl' "
                                   "output='part.xsl'/></task>");
             return std::vector<std::string>{bin + "qv-task", "--base", dir.string(),
                                             (dir / "task.xml").string()};
         },
         "part.xsl", "it is a module of the transformation's stylesheet"},
        {"qv-task transformxsl: the task file",
         [&](const fs::path& dir) {
             qv::test::WriteFileBytes(dir / "s.xsl", SideStylesheet("side.xml"));
             qv::test::WriteFileBytes(
                 dir / "task.xml", "<task type='transformxsl'><parameters input='in2.xml' stylesheet='s.xsl' "
                                   "output='task.xml'/></task>");
             return std::vector<std::string>{bin + "qv-task", "--base", dir.string(),
                                             (dir / "task.xml").string()};
         },
         "task.xml", "it is the task file"},
        {"qv-task xs3p_schemadoc: a schema the documented one includes",
         [&](const fs::path& dir) {
             qv::test::WriteFileBytes(dir / "task.xml", "<task type='xs3p_schemadoc'><parameters output='" +
                                                            (dir / "part.xsd").string() + "' schema='" +
                                                            (dir / "main.xsd").string() + "'/></task>");
             return std::vector<std::string>{bin + "qv-task", (dir / "task.xml").string()};
         },
         "part.xsd", "it is a file the run reads"},
        {"qv-explorer-convert json2xml: a.json's output over the selected a.xml",
         [&](const fs::path& dir) {
             return std::vector<std::string>{bin + "qv-explorer-convert", "json2xml",
                                             (dir / "a.json").string(), (dir / "a.xml").string()};
         },
         "a.xml", inputOfTheRun},
        {"qv-convert-task xml2json --overwrite: a FIFO",
         [&](const fs::path& dir) {
             return std::vector<std::string>{bin + "qv-convert-task", "xml2json", "--overwrite",
                                             (dir / "in.xml").string(), (dir / "fifo").string()};
         },
         "fifo", "not a regular file: a FIFO"},
        {"qv-convert-task json2xml --overwrite: a FIFO",
         [&](const fs::path& dir) {
             return std::vector<std::string>{bin + "qv-convert-task", "json2xml", "--overwrite",
                                             (dir / "a.json").string(), (dir / "fifo").string()};
         },
         "fifo", "not a regular file: a FIFO"},
    };
    const std::vector<std::pair<std::string, std::string>> files = {
        {"in.xml", "<r/>"},
        {"in2.xml", "<r2/>"},
        {"a.xml", "<a/>"},
        {"a.json", R"({"a": 1})"},
        {"part.xsl", "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'/>"},
        {"main.xsd",
         "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:include schemaLocation='part.xsd'/>"
         "<xs:element name='r' type='t'/></xs:schema>"},
        {"part.xsd",
         "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:complexType name='t'/></xs:schema>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qv::test::TempDir dir;
        for (const auto& [name, bytes] : files)
            qv::test::WriteFileBytes(dir / name, bytes);
        ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
        fs::create_directory(dir / "outd");
        const std::vector<std::string> argv = c.prepare(dir.path());
        qv::test::ProgramOptions options;
        options.cwd = dir.path();
        const qv::test::ProgramRun run = qv::test::RunProgram(argv, options);
        EXPECT_NE(run.exitCode, 0) << run.out << run.err;
        const std::string said = run.out + run.err;
        EXPECT_NE(said.find("Unable to write output file to " + (dir / c.refused).string()),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        for (const auto& [name, bytes] : files)
            EXPECT_EQ(qv::test::ReadFileBytes(dir / name), bytes) << name;
        EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    }
}

} // namespace
