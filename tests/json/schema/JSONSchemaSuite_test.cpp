// Runs the JSON-Schema-Test-Suite: drafts 3 and 4 from the Debian package, drafts 6, 7, 2019-09
// and 2020-12 from the package and the copy in tests/data. Every required case must pass; the
// optional ones are counted and listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "platform/Utf.h"
#include "tests/json/schema/SuiteSupport.h"
#include "tests/support/TestSupport.h"
#include "json/schema/LJSONSchemaValidator.h"
#include "json/schema/LJSONValueBuilder.h"

namespace fs = std::filesystem;
using qv::U16;
using qv::U8;

namespace {

using qv::test::kJSONSchemaSuite;

struct Outcome {
    int passed = 0, failed = 0;
    std::vector<std::string> failures;
    // Instances also parsed from UTF-8, whose report must be the same, byte for byte.
    int twins = 0;
    std::vector<std::string> twinDifferences;
};

// The draft a folder's schemas are read as when they do not name one.
int DefaultDraft(const std::string& draft) {
    if (draft == "draft2019-09")
        return 2019;
    if (draft == "draft2020-12")
        return 2020;
    if (draft == "draft6")
        return 6;
    if (draft == "draft7")
        return 7;
    return 4;
}

void RunFile(const fs::path& file, const std::string& draft, const LJSONSchemaValidator::Loader& loader,
             Outcome& out) {
    std::u16string error;
    auto doc = ParseJSONValueDocument(U16(qv::test::ReadFileBytes(file)), error);
    ASSERT_TRUE(doc) << file << ": " << U8(error);
    LJSONValue groups = doc->Root();
    for (std::uint32_t g = 0; g < groups.Size(); ++g) {
        LJSONValue group = groups.Item(g);
        std::string groupName = U8(group.Find(u"description").StringValue());
        auto schema = ParseJSONValueDocument(
            qv::test::WithSuiteDraft(SerializeJSONValue(group.Find(u"schema")), draft), error);
        ASSERT_TRUE(schema);
        LJSONSchemaValidator validator;
        validator.SetLoader(loader);
        validator.SetDefaultDraft(DefaultDraft(draft));
        LJSONValue tests = group.Find(u"tests");
        for (std::uint32_t t = 0; t < tests.Size(); ++t) {
            LJSONValue test = tests.Item(t);
            const std::u16string dataText = SerializeJSONValue(test.Find(u"data"));
            auto data = ParseJSONValueDocument(dataText, error);
            ASSERT_TRUE(data);
            LJSONSchemaReport report;
            validator.Validate(schema->Root(), u"", data->Root(), report);
            if (auto twin = qv::test::ParseUtf8Twin(dataText)) {
                // Each on a validator of its own: a validator reports some things once.
                LJSONSchemaValidator first, second;
                for (LJSONSchemaValidator* v : {&first, &second}) {
                    v->SetLoader(loader);
                    v->SetDefaultDraft(DefaultDraft(draft));
                }
                LJSONSchemaReport textReport, twinReport;
                first.Validate(schema->Root(), u"", data->Root(), textReport);
                second.Validate(schema->Root(), u"", twin->Root(), twinReport);
                ++out.twins;
                if (twinReport.ToJSON() != textReport.ToJSON())
                    out.twinDifferences.push_back(file.filename().string() + ": " + groupName + " / " +
                                                  U8(test.Find(u"description").StringValue()));
            }
            bool expected = test.Find(u"valid").BoolValue();
            if (report.IsSuccess() == expected) {
                ++out.passed;
            } else {
                ++out.failed;
                out.failures.push_back(file.filename().string() + ": " + groupName + " / " +
                                       U8(test.Find(u"description").StringValue()) + " -> " +
                                       U8(report.ToJSON()).substr(0, 300));
            }
        }
    }
}

void RunDraftIn(const std::string& draft, const fs::path& dir, const fs::path& remotes) {
    std::vector<fs::path> required, optional;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".json")
            required.push_back(e.path());
    if (fs::is_directory(dir / "optional"))
        for (auto& e : fs::recursive_directory_iterator(dir / "optional"))
            if (e.path().extension() == ".json")
                optional.push_back(e.path());
    std::sort(required.begin(), required.end());
    std::sort(optional.begin(), optional.end());
    LJSONSchemaValidator::Loader loader = [remotes](const std::u16string& uri, std::u16string& text,
                                                    std::u16string& error) {
        return qv::test::LoadRemoteFrom(remotes, uri, text, error);
    };
    Outcome req, opt;
    for (auto& f : required)
        RunFile(f, draft, loader, req);
    for (auto& f : optional)
        RunFile(f, draft, loader, opt);
    for (auto& f : req.failures)
        ADD_FAILURE() << f;
    std::cout << draft << ": required " << req.passed << " passed, " << req.failed << " failed; optional "
              << opt.passed << " passed, " << opt.failed << " failed\n";
    for (auto& f : opt.failures)
        std::cout << "  optional failing: " << f << "\n";
    for (const Outcome* outcome : {&req, &opt})
        for (auto& f : outcome->twinDifferences)
            ADD_FAILURE() << "parsed from UTF-8, another report: " << f;
    // Objects and arrays at the root take the UTF-8 parse; scalars stay with the UTF-16 one.
    EXPECT_GT(req.twins, (req.passed + req.failed) / 2);
}

void RunDraft(const std::string& draft) {
    fs::path dir = kJSONSchemaSuite / "tests" / draft;
    // The setup script installs the suite; its absence is a failure, not a reason to skip.
    ASSERT_TRUE(fs::exists(dir)) << "json-schema-test-suite is missing: run scripts/setup.sh";
    RunDraftIn(draft, dir, kJSONSchemaSuite / "remotes");
}

// The newer drafts: the Debian package has some of them, the copy in tests/data all.
void RunNewerDraft(const std::string& draft) {
    const std::vector<qv::test::SuiteDraftFolders> found = qv::test::FindSuiteDraft(draft);
    ASSERT_FALSE(found.empty()) << "no JSON Schema test suite for " << draft << " in "
                                << qv::test::JSONSchemaSuiteCopy();
    for (const auto& folders : found) {
        std::cout << draft << " from " << folders.tests << "\n";
        RunDraftIn(draft, folders.tests, folders.remotes);
    }
}

} // namespace

TEST(JSONSchemaSuite, Draft4) {
    RunDraft("draft4");
}
TEST(JSONSchemaSuite, Draft3) {
    RunDraft("draft3");
}
TEST(JSONSchemaSuite, Draft6) {
    RunNewerDraft("draft6");
}
TEST(JSONSchemaSuite, Draft7) {
    RunNewerDraft("draft7");
}
TEST(JSONSchemaSuite, Draft2019_09) {
    RunNewerDraft("draft2019-09");
}
TEST(JSONSchemaSuite, Draft2020_12) {
    RunNewerDraft("draft2020-12");
}
