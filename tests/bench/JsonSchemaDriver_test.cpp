// qv-json-schema's line for a file it could not check: a schema that cannot be applied gives
// the validator's verdict as it stands, any other reason follows "not checked: ".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/json/schema/HostileSchemas.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(JsonSchemaDriver, NotCheckedLineTakesTheVerdictOrTheReason) {
    qv::test::TempDir dir;
    qv::test::WriteFileBytes(dir / "fault.json",
                             R"({"properties": {"a": {"$ref": "#/definitions/missing"}}})");
    qv::test::WriteFileBytes(dir / "s.json", R"({"type": "object"})");
    qv::test::WriteFileBytes(dir / "i.json", R"({"a": 1})");
    qv::test::WriteFileBytes(dir / "broken.json", R"({"a": )");
    const std::string driver = (qv::test::BuildDir() / "bin" / "qv-json-schema").string();
    const struct {
        std::string schema;
        std::string instance;
        std::string line; // how the output starts
    } cases[] = {
        {"fault.json", "i.json", "/i.json: Not checked: unresolvable JSON Reference"},
        {"s.json", "broken.json", "/broken.json: not checked: Error on loading JSON instance:\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.schema + " " + c.instance);
        const qv::test::ProgramRun run =
            qv::test::RunProgram({driver, (dir / c.schema).string(), (dir / c.instance).string()});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        const std::string want = dir.path().string() + c.line;
        EXPECT_EQ(run.out.substr(0, want.size()), want) << run.out;
    }
}

// The hostile schemas end as their bound says, within a memory limit of 1 GB of address space
// (the check keeps a budget of steps, depth, pattern work and records, whatever the machine).
TEST(JsonSchemaDriver, HostileSchemasEndAtTheirBoundWithinAGigabyte) {
    qv::test::TempDir dir;
    const std::string driver = (qv::test::BuildDir() / "bin" / "qv-json-schema").string();
    for (const auto& c : qv::test::HostileSchemaCases()) {
        SCOPED_TRACE(c.name);
        qv::test::WriteFileBytes(dir / "schema.json", c.schema);
        qv::test::WriteFileBytes(dir / "instance.json", c.instance);
        const qv::test::ProgramRun run =
            qv::test::RunProgram({"prlimit", "--as=1000000000", "--", driver, (dir / "schema.json").string(),
                                  (dir / "instance.json").string()});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        const std::string want = (dir / "instance.json").string() + ": " + c.outcome;
        EXPECT_EQ(run.out.substr(0, want.size()), want) << run.out.substr(0, 2000);
        if (!c.lastRecord.empty()) {
            const std::size_t last = run.out.rfind('\n', run.out.size() - 2);
            EXPECT_NE(run.out.find(c.lastRecord, last), std::string::npos) << run.out.substr(last);
            // The first thousand records, then the one that counts the rest.
            EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1 + 1000 + 1);
        }
    }
}

} // namespace
