// Fuzz target over the JSON Schema engine: a (schema, instance) pair validated, and the schema
// checked on its own, in the draft the first byte chooses for a schema without "$schema".
// Input: one byte (the draft), the schema's UTF-8 text, a NUL byte, the instance's UTF-8 text.
// Every check must end (its budget bounds it) with a report the report reader can read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/Utf.h"
#include "json/schema/LJSONSchemaReportReader.h"
#include "json/schema/LJSONSchemaValidator.h"
#include "json/schema/LJSONValueBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > 64 * 1024)
        return 0;
    static const int kDrafts[] = {3, 4, 6, 7, 2019, 2020};
    const int draft = kDrafts[data[0] % 6];
    const char* text = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;
    const void* nul = std::memchr(text, 0, length);
    if (!nul)
        return 0;
    const std::size_t split = static_cast<const char*>(nul) - text;
    std::u16string error;
    auto schema = ParseJSONValueDocument(qv::Utf8ToUtf16(std::string(text, split)), error);
    auto instance =
        ParseJSONValueDocument(qv::Utf8ToUtf16(std::string(text + split + 1, length - split - 1)), error);
    if (!schema || !instance)
        return 0;
    std::vector<LJSONSchemaRecord> records;
    {
        LJSONSchemaValidator validator;
        validator.SetDefaultDraft(draft);
        LJSONSchemaReport report;
        validator.Validate(schema->Root(), u"", instance->Root(), report);
        ReadSchemaReport(report, records);
        // Once more on the same validator: what it kept must serve the next check alike.
        LJSONSchemaReport again;
        validator.Validate(schema->Root(), u"", instance->Root(), again);
        if (again.IsSuccess() != report.IsSuccess())
            __builtin_trap();
    }
    LJSONSchemaValidator checker;
    checker.SetDefaultDraft(draft);
    LJSONSchemaReport report;
    checker.CheckSchema(schema->Root(), u"", report);
    ReadSchemaReport(report, records);
    return 0;
}
