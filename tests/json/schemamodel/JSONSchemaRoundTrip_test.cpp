// Every schema of the JSON-Schema-Test-Suite package (draft3 and draft4, optional tests
// included) written back from its model: the text parses, writing it again changes nothing, and
// every instance of the group gets the same verdict under the written schema as under the
// original. Its diagram page is well-formed XML.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "engine/util/LMemChunkBuffer.h"
#include "platform/Utf.h"
#include "tests/json/JSONTestSupport.h"
#include "tests/json/schema/SuiteSupport.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "json/convert/JSONToTree.h"
#include "json/schema/LJSONSchemaValidator.h"
#include "json/schema/LJSONValueBuilder.h"
#include "json/schemamodel/LJSONSchemaNode.h"
#include "json/schemamodel/SchemaOutput.h"

namespace fs = std::filesystem;
using qv::U16;
using qv::U8;

namespace {

// The schema text written back from the model of a schema text; false when the text does not
// parse or gives no model.
bool Rewrite(const std::u16string& schema, std::u16string& text, std::u16string* page = nullptr) {
    bool ok = false;
    auto tree = ParseJSONToTree(schema, false, ok);
    if (!tree || !ok)
        return false;
    auto model = BuildJSONSchemaTree(tree.get());
    if (!model || model->GetChildCount() != 1)
        return false;
    LMemChunkBuffer out;
    WriteJSONSchemaText(*model->GetChild(0), out);
    text = qv::test::BufferText(out);
    if (page) {
        LMemChunkBuffer drawing;
        WriteJSONSchemaPage(*model->GetChild(0), drawing);
        *page = qv::test::BufferText(drawing);
    }
    return true;
}

bool Verdict(const LJSONValue& schema, const LJSONValue& instance) {
    LJSONSchemaValidator validator;
    validator.SetLoader(qv::test::LoadSuiteRemote);
    LJSONSchemaReport report;
    validator.Validate(schema, u"", instance, report);
    return report.IsSuccess();
}

struct Counts {
    int groups = 0;
    int instances = 0;
};

void RunFile(const fs::path& file, const std::string& draft, const fs::path& pages, Counts& counts) {
    std::u16string error;
    auto doc = ParseJSONValueDocument(U16(qv::test::ReadFileBytes(file)), error);
    ASSERT_TRUE(doc) << file << ": " << U8(error);
    LJSONValue groups = doc->Root();
    for (std::uint32_t g = 0; g < groups.Size(); ++g) {
        LJSONValue group = groups.Item(g);
        SCOPED_TRACE(file.filename().string() + ": " + U8(group.Find(u"description").StringValue()));
        const std::u16string schemaText =
            qv::test::WithSuiteDraft(SerializeJSONValue(group.Find(u"schema")), draft);
        std::u16string written, again, page;
        ASSERT_TRUE(Rewrite(schemaText, written, &page)) << U8(schemaText);
        ASSERT_TRUE(Rewrite(written, again)) << "the written schema does not parse:\n" << U8(written);
        EXPECT_EQ(U8(again), U8(written)) << "from " << U8(schemaText);
        qv::test::WriteFileBytes(
            pages / (draft + "-" + file.stem().string() + "-" + std::to_string(g) + ".html"), U8(page));

        auto original = ParseJSONValueDocument(schemaText, error);
        auto rewritten = ParseJSONValueDocument(written, error);
        ASSERT_TRUE(original && rewritten) << U8(error);
        LJSONValue tests = group.Find(u"tests");
        for (std::uint32_t t = 0; t < tests.Size(); ++t) {
            LJSONValue test = tests.Item(t);
            auto data = ParseJSONValueDocument(SerializeJSONValue(test.Find(u"data")), error);
            ASSERT_TRUE(data);
            EXPECT_EQ(Verdict(rewritten->Root(), data->Root()), Verdict(original->Root(), data->Root()))
                << U8(test.Find(u"description").StringValue()) << "\nwritten schema:\n"
                << U8(written);
            ++counts.instances;
        }
        ++counts.groups;
    }
}

TEST(JSONSchemaRoundTrip, SuiteSchemasWrittenBack) {
    qv::test::TempDir pages;
    Counts counts;
    for (const std::string draft : {"draft3", "draft4"}) {
        const fs::path dir = qv::test::kJSONSchemaSuite / "tests" / draft;
        // The setup script installs the suite; its absence is a failure, not a reason to skip.
        ASSERT_TRUE(fs::exists(dir)) << "json-schema-test-suite is missing: run scripts/setup.sh";
        std::vector<fs::path> files;
        for (const fs::path& folder : {dir, dir / "optional"})
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.path().extension() == ".json")
                    files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files)
            RunFile(file, draft, pages.path(), counts);
    }
    std::cout << counts.groups << " schemas written back, " << counts.instances << " instances validated\n";
    EXPECT_GT(counts.instances, 600);

    // Every page at once through xmllint.
    std::vector<std::string> argv{"xmllint", "--noout"};
    for (const std::string& name : qv::test::FolderEntries(pages.path()))
        argv.push_back((pages.path() / name).string());
    const qv::test::ProgramRun run = qv::test::RunProgram(argv);
    EXPECT_EQ(run.exitCode, 0) << run.err.substr(0, 2000);
}

} // namespace
