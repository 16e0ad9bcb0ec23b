// The qv-json-schema-model driver run as a program: its outputs and its exit codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"

namespace {

// Puts the built program's path in front of the arguments. The vector is taken by value, so the
// caller's list is left unchanged.
qv::test::ProgramRun Driver(std::vector<std::string> args) {
    args.insert(args.begin(), (qv::test::BuildDir() / "bin" / "qv-json-schema-model").string());
    return qv::test::RunProgram(args);
}

// --tip prints the tip, then a "schema path:" line, which is empty when the lookup fails. --text
// writes "required" before "properties", unlike the file. --model indents each node two spaces per
// level.
TEST(JSONSchemaModelDriver, Outputs) {
    qv::test::TempDir temp;
    const std::string schema = (temp / "s.json").string();
    qv::test::WriteFileBytes(
        schema,
        R"({"type": "object", "properties": {"a": {"type": "string", "description": "Alpha"}, "a😀": {}},
                   "required": ["a"]})");
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {{"--tip", schema, "a"},
         "Type: string\nDescription: Alpha\nSchema path: /properties/a\nschema path: /properties/a\n"},
        {{"--tip", schema, "a😀"}, "Schema path: /properties/a😀\nschema path: /properties/a😀\n"},
        {{"--tip", schema, "b", "c"},
         "Unable to resolve in assigned schema.\n\nStopped schema parsing at:\nb\nschema path: \n"},
        {{"--text", schema},
         "{\n\t\"type\": \"object\",\n\t\"required\": [ \"a\" ],\n\t\"properties\":\n\t{\n\t\t\"a\":\n\t\t{\n"
         "\t\t\t\"type\": \"string\",\n\t\t\t\"description\": "
         "\"Alpha\"\n\t\t},\n\t\t\"a😀\":\n\t\t{\n\n\t\t}\n\t}\n}\n"},
        {{"--model", schema},
         "plain \"\" root types=root\n"
         "  plain \"\" object types=object\n"
         "    properties object\n"
         "      plain \"a\" object types=string required description=\"Alpha\"\n"
         "      plain \"a😀\" object\n"},
    };
    for (const Case& c : cases) {
        // Labels the case by its first and last arguments: the option and the file or name.
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        const qv::test::ProgramRun run = Driver(c.args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
}

// Argument errors give 2 before any file is read: no arguments, a missing file, an unknown option,
// two files, or --tip without a name, even with a broken file given. A file that cannot be read or
// parsed gives 1.
TEST(JSONSchemaModelDriver, ExitCodes) {
    qv::test::TempDir temp;
    const std::string broken = (temp / "broken.json").string();
    const std::string empty = (temp / "empty.json").string();
    qv::test::WriteFileBytes(broken, "{\"type\": ");
    qv::test::WriteFileBytes(empty, "");
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    const Case cases[] = {
        {{}, 2},
        {{"--text"}, 2},
        {{"--html", broken}, 2},
        {{"--text", broken, broken}, 2},
        {{"--tip", broken}, 2},
        {{"--text", broken}, 1},
        {{"--svg", empty}, 1},
        {{"--model", (temp / "missing.json").string()}, 1},
        {{"--tip", broken, "a"}, 1},
    };
    for (const Case& c : cases) {
        const qv::test::ProgramRun run = Driver(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << (c.args.empty() ? "" : c.args.front()) << " " << run.err;
        if (c.exitCode != 0) {
            // A failing run prints nothing to standard output, and every case here fails.
            EXPECT_EQ(run.out, "");
        }
        // Each failure, usage or file, leaves a message on standard error.
        EXPECT_NE(run.err, "");
    }
}

} // namespace
