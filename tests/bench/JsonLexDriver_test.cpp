/*
 * Runs qv-json-lex on two small JSON files. It checks the whole per-line report, parts of the
 * schema-mode report, and that lexing again from a later line reproduces the tail of the whole
 * report. LinesFrom cuts an output down to the lines from a given one on, which is what a run with
 * --from must print. Failures are checked only by exit code, empty standard output and non-empty
 * standard error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"

using qv::test::WriteFileBytes;

namespace {

// The lines of an output from line `first` (1-based) on.
std::string LinesFrom(const std::string& out, int first) {
    std::size_t at = 0;
    // Skips first-1 newlines; if the output has too few, the result is empty. For "a\nb\n", first
    // 3 gives the empty text after the second newline, and first 4 stops at npos and also gives
    // empty.
    for (int line = 1; line < first && at != std::string::npos; ++line) {
        at = out.find('\n', at);
        if (at != std::string::npos)
            ++at;
    }
    return at == std::string::npos ? std::string() : out.substr(at);
}

} // namespace

// One line per text line: number, level without flags, H/W/-, one base-36 style digit per byte
// with the line end; --from lexes again from a line start and must give what the whole lex gave.
TEST(JsonLexDriver, PrintsLevelsAndStylesPerLineAndLexesAgainFromALine) {
    qv::test::TempDir dir;
    WriteFileBytes(dir / "a.json", "{\r\n  \"a\": [1,\n    2],\n  \"b\": null\n}\n");
    WriteFileBytes(dir / "s.json", "{\"type\": \"object\",\n \"properties\": {\n  \"type\": {}}}\n");
    const std::string driver = (qv::test::BuildDir() / "bin" / "qv-json-lex").string();
    const std::string a = (dir / "a.json").string();
    const std::string s = (dir / "s.json").string();

    const qv::test::ProgramRun json = qv::test::RunProgram({driver, a});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.out, "1\t1024\tH\t100\n"
                        "2\t1025\tH\t00020009000\n"
                        "3\t1025\t-\t00000900\n"
                        "4\t1025\t-\t0002000aaaa0\n"
                        "5\t1024\t-\t10\n"
                        "6\t1024\tW\t\n");

    // Schema mode: "type" outside "properties" is a keyword (b), inside it a user's name (2).
    const qv::test::ProgramRun schema = qv::test::RunProgram({driver, "--schema", s});
    ASSERT_EQ(schema.exitCode, 0) << schema.err;
    const std::string firstLine = schema.out.substr(0, schema.out.find('\n'));
    EXPECT_EQ(firstLine, "1\t1024\tH\t16bbbb6554444444466");
    EXPECT_NE(schema.out.find("\n3\t1024\t-\t666222265511110\n"), std::string::npos) << schema.out;

    // *mode is false for the empty mode, which adds no argument. Each --from value from 1 to 4
    // must match the whole run's lines from that point on.
    for (const auto& [file, mode] : {std::pair{a, ""}, std::pair{s, "--schema"}}) {
        const qv::test::ProgramRun whole = qv::test::RunProgram(
            *mode ? std::vector<std::string>{driver, mode, file} : std::vector<std::string>{driver, file});
        for (int from = 1; from <= 4; ++from) {
            std::vector<std::string> argv{driver};
            if (*mode)
                argv.push_back(mode);
            argv.insert(argv.end(), {"--from", std::to_string(from), file});
            const qv::test::ProgramRun again = qv::test::RunProgram(argv);
            EXPECT_EQ(again.exitCode, 0) << again.err;
            EXPECT_EQ(again.out, LinesFrom(whole.out, from)) << file << " --from " << from;
        }
    }

    struct Failure {
        std::vector<std::string> argv;
        int exitCode;
    };
    // Exit 2 for usage: no file, --from 0, --from not a number, or two files. Exit 1 for --from 9,
    // which is past a.json's six lines, and for a missing file.
    const Failure failures[] = {
        {{driver}, 2},       {{driver, "--from", "0", a}, 2}, {{driver, "--from", "x", a}, 2},
        {{driver, a, s}, 2}, {{driver, "--from", "9", a}, 1}, {{driver, (dir / "none.json").string()}, 1},
    };
    for (const Failure& f : failures) {
        const qv::test::ProgramRun run = qv::test::RunProgram(f.argv);
        EXPECT_EQ(run.exitCode, f.exitCode) << f.argv.back();
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(run.err.empty());
    }
}
