// Validates a JSON instance file against a JSON Schema file with LJSONSchemaFileValidator (or, with
// --schema-only, checks the schema itself) and prints the verdict, then one line per record: its
// severity, instance pointer, schema pointer and text. --json prints the engine's report as JSON.
// --via-text hands the instance over as text, as an editor does, rather than as a file (which is
// parsed from its UTF-8 bytes when it can be): the other parse, for comparing the two.
// Exit 0 valid, 1 invalid or not checked, 2 bad usage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/drivers/DriverOutput.h"
#include "engine/results/LValidateItem.h"
#include "platform/AbsolutePath.h"
#include "platform/FileUrl.h"
#include "platform/Utf.h"
#include "json/schema/LJSONSchemaFileLoader.h"
#include "json/schema/LJSONSchemaURI.h"
#include "json/schema/LJSONSchemaValidator.h"
#include "json/schema/LJSONValueBuilder.h"
#include "json/validation/LJSONSchemaFileValidator.h"
#include "json/validation/LJSONValidatorResults.h"

using qv::U16;
using qv::U8;

namespace {

const char* TypeName(int type) {
    switch (type) {
    case 1:
        return "warning";
    case 2:
        return "error";
    case 3:
        return "message";
    default:
        return "undefined";
    }
}

int Usage() {
    std::fprintf(stderr, "usage: qv-json-schema SCHEMA INSTANCE\n"
                         "       qv-json-schema [--via-text] SCHEMA INSTANCE\n"
                         "       qv-json-schema --schema-only SCHEMA\n"
                         "       qv-json-schema --json SCHEMA INSTANCE   (the engine's report as JSON)\n");
    return 2;
}

// The engine's report in its JSON form, for looking at the messages behind the records.
int PrintReport(const std::string& schemaPath, const std::string& instancePath) {
    std::u16string schemaText, instanceText, error;
    auto read = [&error](const std::string& path, std::u16string& text) {
        return qv::driver::ReadFifoText(path.c_str(), text) || ReadJSONSchemaTextFile(U16(path), text, error);
    };
    if (!read(schemaPath, schemaText) || !read(instancePath, instanceText)) {
        std::printf("unreadable: %s\n", U8(error).c_str());
        return 1;
    }
    auto schema = ParseJSONValueDocument(schemaText, error);
    auto instance = schema ? ParseJSONValueDocument(instanceText, error) : nullptr;
    if (!schema || !instance) {
        std::printf("not JSON: %s\n", U8(error).c_str());
        return 1;
    }
    char* real = realpath(schemaPath.c_str(), nullptr);
    std::u16string uri = real ? qv::FileUrlFromPath(qv::NativeToPath(real)) : std::u16string();
    std::free(real);
    LJSONSchemaValidator validator;
    validator.SetLoader(MakeJSONSchemaFileLoader(ReadJSONSchemaTextFile));
    LJSONSchemaReport report;
    validator.Validate(schema->Root(), uri, instance->Root(), report);
    std::printf("%s\n", U8(report.ToJSON()).c_str());
    return report.IsSuccess() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--json") == 0)
        return PrintReport(argv[2], argv[3]);
    const bool viaText = argc == 4 && std::strcmp(argv[1], "--via-text") == 0;
    if (viaText) {
        ++argv;
        --argc;
    }
    bool schemaOnly = argc == 3 && std::strcmp(argv[1], "--schema-only") == 0;
    if (argc != 3 || (!schemaOnly && argv[1][0] == '-'))
        return Usage();
    // Paths named on the command line are taken from the working folder.
    auto absolute = [](const char* path) { return qv::AbsolutePath(qv::NativeToPath(path)); };
    LJSONSchemaFileValidator validator;
    LValidateItem item;
    std::unique_ptr<LJSONValidatorResults> results;
    // A FIFO named here is read as named, once: its text goes to the validator.
    std::u16string instanceText;
    const bool instanceFifo = qv::driver::ReadFifoText(argv[2], instanceText);
    if (schemaOnly) {
        item.m_path = absolute(argv[2]);
        if (instanceFifo)
            item.m_text = &instanceText;
        results = validator.ValidateSchema(item);
    } else {
        item.m_externalSchema = absolute(argv[1]);
        item.m_path = absolute(argv[2]);
        std::u16string schemaText;
        if (qv::driver::ReadFifoText(argv[1], schemaText))
            validator.SetSchemaText(std::move(schemaText));
        std::u16string text, error;
        if (instanceFifo)
            item.m_text = &instanceText;
        else if (viaText && validator.LoadValidatorText(item.m_path, text, error))
            item.m_text = &text;
        results = validator.ValidateInstance(item);
    }
    item.m_text = nullptr;
    const LValidateResults::Outcome outcome = results->GetOutcome();
    switch (outcome) {
    case LValidateResults::Outcome::Passed:
        std::printf("%s: valid\n", U8(item.m_path).c_str());
        break;
    case LValidateResults::Outcome::Failed:
    case LValidateResults::Outcome::FailedWithoutReference:
        std::printf("%s: invalid\n", U8(item.m_path).c_str());
        break;
    case LValidateResults::Outcome::NoReference:
    case LValidateResults::Outcome::NotDone: {
        // A schema fault's message is the verdict itself.
        const std::string general = U8(results->m_generalMessage);
        if (results->m_schemaFault)
            std::printf("%s: %s\n", U8(item.m_path).c_str(), general.c_str());
        else
            std::printf("%s: not checked%s%s\n", U8(item.m_path).c_str(), general.empty() ? "" : ": ",
                        general.c_str());
        break;
    }
    }
    for (const auto& r : results->GetRecords())
        std::printf("  %s [%s] [%s] %s\n", TypeName(r->m_type), U8(r->m_instancePointer).c_str(),
                    U8(r->m_schemaPointer).c_str(), U8(r->m_description).c_str());
    return outcome == LValidateResults::Outcome::Passed ? 0 : 1;
}
