// What only the real program shows: the exit status the shell sees, and the start-up that makes
// non-ASCII file names work whatever locale the environment names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

struct Work {
    qv::test::TempDir temp;
    fs::path folder = temp / "work";
    Work() { fs::copy(qv::test::DataPath("cli"), folder, fs::copy_options::recursive); }
};

TEST(QuorvinProgram, FailedFilesExitWithStatus255) {
    Work work;
    const qv::test::ProgramRun run =
        qv::test::RunProgram({QV_TOOL_PATH, "-v", "valid.xml", "noref.xml"},
                             {.cwd = work.folder, .env = {"XDG_DATA_HOME=" + (work.temp / "data").string()}});
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(run.out, "XML Ostrelin command-line Tool\n\n\n"
                       "valid.xml: valid\n"
                       "noref.xml: no schema/DTD reference\n"
                       "\nFinished processing\n\n");
    EXPECT_EQ(run.err, "");
}

TEST(QuorvinProgram, NonAsciiPathsUnderThePlainCLocale) {
    Work work;
    const qv::test::ProgramRun run = qv::test::RunProgram(
        {QV_TOOL_PATH, "-v", "dossier été/note ü.xml"},
        {.cwd = work.folder,
         .env = {"LC_ALL=C", "LANG=C", "XDG_DATA_HOME=" + (work.temp / "data").string()}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "XML Ostrelin command-line Tool\n\n\n"
                       "dossier été/note ü.xml: valid\n"
                       "\nFinished processing\n\n");
    EXPECT_EQ(run.err, "");
}

// libcurl is not mapped at start-up but loaded at the first fetch: a DTD over http still comes.
TEST(QuorvinProgram, FetchesARemoteDtd) {
    qv::test::RunningProgram peer({QV_PYTHON3, QV_NET_PEER});
    const std::string ports = peer.ReadLine();
    const std::size_t at = ports.find("\"http\": ");
    ASSERT_NE(at, std::string::npos) << "the loopback peer did not start: " << ports;
    const std::string port = std::to_string(std::atoi(ports.c_str() + at + 8));
    Work work;
    qv::test::WriteFileBytes(work.folder / "remote.xml", "<!DOCTYPE doc SYSTEM \"http://127.0.0.1:" + port +
                                                             "/doc.dtd\">\n<doc>&greet;</doc>\n");
    const qv::test::ProgramRun run =
        qv::test::RunProgram({QV_TOOL_PATH, "-v", "-verbose", "remote.xml"},
                             {.cwd = work.folder, .env = {"XDG_DATA_HOME=" + (work.temp / "data").string()}});
    EXPECT_EQ(run.out, "XML Ostrelin command-line Tool\n\n\n"
                       "remote.xml: valid\n"
                       "\n"
                       "\nFinished processing\n\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exitCode, 0);
}

// The console tool builds the regular expressions' Unicode tables when a schema first needs them;
// the program that signs (shared XML library) builds them at start. Both give the same verdicts
// and messages for patterns of every kind of character class, in one run and file by file.
TEST(QuorvinProgram, PatternsCheckedAsWithTablesBuiltAtStart) {
    Work work;
    qv::test::WriteFileBytes(work.folder / "p.xsd",
                             R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:simpleType name="t"><xs:restriction base="xs:string">
    <xs:pattern value="\p{Lu}\p{IsBasicLatin}*-\p{L}+\d{2}/\w+/\i\c*/[^\s]\P{Nd}.\S"/>
  </xs:restriction></xs:simpleType>
  <xs:element name="r"><xs:complexType><xs:sequence>
    <xs:element name="v" type="t" maxOccurs="unbounded"/>
    <xs:element name="l" type="xs:language" minOccurs="0"/>
    <xs:element name="n" type="xs:NCName" minOccurs="0"/>
  </xs:sequence></xs:complexType></xs:element>
</xs:schema>
)");
    // Verdicts as xmllint gives them.
    const char* const documents[][2] = {
        {"ok.xml",
         "<r><v>Ab-\u00e9t42/x9/x:y/!zq#</v><v>Z-a99/\u00e9/_a.b/#cd-</v><l>en-GB</l><n>a.b</n></r>"},
        {"bad1.xml", "<r><v>ab-x42/x/x/!zq#</v><l>english-language</l></r>"},
        {"bad2.xml", "<r><v>A-x4/x/x/!zq#</v><v>A-x42/x/1x/!zq#</v><v>A-x42/x/x/!z1 </v><n>1a</n></r>"},
    };
    std::vector<std::string> args{"-v", "-verbose", "-s", "p.xsd"};
    for (const auto& [name, text] : documents) {
        qv::test::WriteFileBytes(work.folder / name, text);
        args.push_back(name);
    }
    auto run = [&](const char* program, std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), program);
        return qv::test::RunProgram(
            arguments, {.cwd = work.folder,
                        .env = {"XDG_DATA_HOME=" + (work.temp / "data").string(), "QUORVIN_WORKERS=1"}});
    };
    const qv::test::ProgramRun lazy = run(QV_TOOL_PATH, args);
    const qv::test::ProgramRun eager = run(QV_BATCH_TOOL_PATH, args);
    EXPECT_EQ(lazy.out, eager.out);
    EXPECT_EQ(lazy.err, eager.err);
    EXPECT_EQ(lazy.exitCode, eager.exitCode);
    EXPECT_NE(lazy.out.find("ok.xml: valid\n"), std::string::npos) << lazy.out;
    EXPECT_NE(lazy.out.find("bad1.xml: invalid\n"), std::string::npos) << lazy.out;
    EXPECT_NE(lazy.out.find("bad2.xml: invalid\n"), std::string::npos) << lazy.out;
    // One file per start: each start builds the tables when its schema needs them.
    for (const char* file : {"ok.xml", "bad2.xml"}) {
        const qv::test::ProgramRun one = run(QV_TOOL_PATH, {"-v", "-verbose", "-s", "p.xsd", file});
        EXPECT_EQ(one.out, run(QV_BATCH_TOOL_PATH, {"-v", "-verbose", "-s", "p.xsd", file}).out);
    }
}

} // namespace
