// Validates a JSON instance file against a JSON Schema file (or, with --schema-only, checks the
// schema itself) and prints the verdict, then one line per record with its severity, instance
// pointer, schema pointer and text. Exit 0 valid, 1 invalid or unreadable, 2 bad usage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "json/schema/LJSONSchemaFileLoader.h"
#include "json/schema/LJSONSchemaReportReader.h"
#include "json/schema/LJSONSchemaURI.h"
#include "json/schema/LJSONSchemaValidator.h"
#include "json/schema/LJSONValueBuilder.h"
#include "platform/Utf.h"

using qv::U16;
using qv::U8;

namespace {

std::unique_ptr<LJSONDocument> Load(const std::string& path, const char* what) {
    std::u16string text, error;
    if (!ReadJSONSchemaTextFile(U16(path), text, error)) {
        std::printf("%s: unreadable %s: %s\n", path.c_str(), what, U8(error).c_str());
        return nullptr;
    }
    std::uint32_t line = 0;
    std::int32_t column = 0;
    auto doc = ParseJSONValueDocument(text, error, &line, &column);
    if (!doc)
        std::printf("%s: error on loading JSON %s: %s\n", path.c_str(), what, U8(error).c_str());
    return doc;
}

const char* TypeName(int type) {
    switch (type) {
    case 1: return "warning";
    case 2: return "error";
    case 3: return "message";
    default: return "undefined";
    }
}

} // namespace

int main(int argc, char** argv) {
    bool schemaOnly = argc == 3 && std::strcmp(argv[1], "--schema-only") == 0;
    bool json = argc == 4 && std::strcmp(argv[1], "--json") == 0;
    if (argc != 3 && !json) {
        std::fprintf(stderr, "usage: qv-json-schema SCHEMA INSTANCE\n"
                             "       qv-json-schema --schema-only SCHEMA\n"
                             "       qv-json-schema --json SCHEMA INSTANCE   (the report as JSON)\n");
        return 2;
    }
    int first = json ? 2 : 1;
    std::string schemaPath = schemaOnly ? argv[2] : argv[first];
    char* real = realpath(schemaPath.c_str(), nullptr);
    std::u16string schemaURI = real ? LJSONSchemaURI::FileURLFromPath(U16(real)) : std::u16string();
    std::free(real);
    auto schema = Load(schemaPath, "schema");
    if (!schema)
        return 1;
    LJSONSchemaValidator validator;
    validator.SetLoader(MakeJSONSchemaFileLoader(ReadJSONSchemaTextFile));
    LJSONSchemaReport report;
    std::string shown;
    if (schemaOnly) {
        validator.CheckSchema(schema->Root(), schemaURI, report);
        shown = schemaPath;
    } else {
        shown = argv[first + 1];
        auto instance = Load(shown, "instance");
        if (!instance)
            return 1;
        validator.Validate(schema->Root(), schemaURI, instance->Root(), report);
    }
    if (json) {
        std::printf("%s\n", U8(report.ToJSON()).c_str());
        return report.IsSuccess() ? 0 : 1;
    }
    std::vector<LJSONSchemaRecord> records;
    ReadSchemaReport(report, records);
    std::printf("%s: %s\n", shown.c_str(), report.IsSuccess() ? "valid" : "invalid");
    for (const auto& r : records)
        std::printf("  %s [%s] [%s] %s\n", TypeName(r.type), U8(r.instancePointer).c_str(), U8(r.schemaPointer).c_str(),
                    U8(r.description).c_str());
    return report.IsSuccess() ? 0 : 1;
}
