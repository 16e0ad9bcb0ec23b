// Generated schemas and instances checked against python3-jsonschema's validators of drafts 4, 7
// and 2020-12: both must agree on valid or invalid.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/Utf.h"
#include "tests/json/schema/SuiteSupport.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "json/schema/LJSONSchemaValidator.h"
#include "json/schema/LJSONValueBuilder.h"

using qv::U16;
using qv::U8;

namespace {

void AgreeWithPython(const std::string& draft) {
    // Debian's interpreter, which python3-jsonschema is installed for (the setup script installs
    // it); another python3 earlier on PATH may lack the module.
    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    ASSERT_EQ(qv::test::ProgramStatus({python, "-c", "import jsonschema"}), 0)
        << "python3-jsonschema is missing: run scripts/setup.sh";
    const std::string script = qv::test::DataDir().parent_path() / "json/schema/differential_cases.py";
    const qv::test::ProgramRun run = qv::test::RunProgram({python, script, "20261214", "700", draft});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    int cases = 0, valid = 0, disagreements = 0, twins = 0;
    for (std::size_t at = 0, end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = run.out.substr(at, end - at + 1);
        std::u16string error;
        auto doc = ParseJSONValueDocument(U16(line), error);
        ASSERT_TRUE(doc) << U8(error) << "\n" << line;
        auto schema = ParseJSONValueDocument(SerializeJSONValue(doc->Root().Find(u"schema")), error);
        const std::u16string instanceText = SerializeJSONValue(doc->Root().Find(u"instance"));
        auto instance = ParseJSONValueDocument(instanceText, error);
        ASSERT_TRUE(schema && instance);
        bool expected = doc->Root().Find(u"valid").BoolValue();
        LJSONSchemaValidator validator;
        LJSONSchemaReport report;
        validator.Validate(schema->Root(), u"", instance->Root(), report);
        // Parsed from UTF-8 as files are, the instance gets the same report, byte for byte.
        if (auto twin = qv::test::ParseUtf8Twin(instanceText)) {
            LJSONSchemaReport twinReport;
            validator.Validate(schema->Root(), u"", twin->Root(), twinReport);
            ++twins;
            EXPECT_EQ(U8(twinReport.ToJSON()), U8(report.ToJSON())) << line;
        }
        ++cases;
        valid += expected;
        if (report.IsSuccess() != expected && ++disagreements <= 10)
            ADD_FAILURE() << "python says " << (expected ? "valid" : "invalid") << ": " << line
                          << U8(report.ToJSON());
    }
    EXPECT_EQ(disagreements, 0);
    EXPECT_GE(cases, 2000);
    EXPECT_GT(twins, cases / 4); // the others have a scalar at the root
    // Both verdicts must be well represented for the comparison to mean something.
    EXPECT_GT(valid, cases / 5);
    EXPECT_LT(valid, cases * 4 / 5);
}

} // namespace

TEST(JSONSchemaDifferential, AgreesWithPythonDraft4Validator) {
    AgreeWithPython("4");
}
TEST(JSONSchemaDifferential, AgreesWithPythonDraft7Validator) {
    AgreeWithPython("7");
}
TEST(JSONSchemaDifferential, AgreesWithPythonDraft202012Validator) {
    AgreeWithPython("2020");
}
