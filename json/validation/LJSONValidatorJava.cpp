/*
 * Validates a JSON instance against a JSON Schema, and checks a schema document on its own, with
 * the json/schema engine. Each text comes from memory, the document loader or disk. Validate reads
 * and parses the instance first, resolves the schema path against the instance's folder, and takes
 * either the preset schema text or the file. It then runs a new LJSONSchemaValidator whose loader
 * reads referenced schemas through LoadValidatorText. AddRecords turns each report into result
 * records; the results are done once the engine has run, and valid by the report's success. No
 * cache, deadline, stop signal or catalog is used here.
 */
#include "json/validation/LJSONValidatorJava.h"

#include "engine/util/PathUtils.h"
#include "engine/util/TextFiles.h"
#include "engine/validation/LDocumentLoader.h"
#include "platform/FileUrl.h"
#include "platform/Utf.h"
#include "json/schema/LJSONSchemaFileLoader.h"
#include "json/schema/LJSONSchemaReportReader.h"
#include "json/schema/LJSONSchemaValidator.h"
#include "json/schema/LJSONValueBuilder.h"

namespace {

// The byte bound for any file read from disk here, instance and schema alike.
constexpr std::uint32_t kSizeLimitBytes = 500'000'000u;

// Copies each record the report reader extracts into a result, moving its strings, with severity,
// description and both pointers carried over as they are.
void AddRecords(const LJSONSchemaReport& report, LJSONValidatorResults& results) {
    std::vector<LJSONSchemaRecord> records;
    ReadSchemaReport(report, records);
    for (auto& r : records) {
        auto record = std::make_unique<LJSONValidatorResult>();
        record->m_type = r.type;
        record->m_description = std::move(r.description);
        record->m_instancePointer = std::move(r.instancePointer);
        record->m_schemaPointer = std::move(r.schemaPointer);
        results.Add(std::move(record));
    }
}

// The file URL against which the schema's relative references resolve.
std::u16string SchemaURI(const std::u16string& schemaPath) {
    // An empty path gives an empty base URI rather than a file URL.
    if (schemaPath.empty())
        return {};
    return qv::FileUrlFromPath(schemaPath);
}

} // namespace

bool LJSONValidatorJava::LoadValidatorText(const std::u16string& path, std::u16string& text,
                                           std::u16string& errorText) {
    // With a document loader, the text comes from it alone and the disk bound below is not passed.
    if (m_loader)
        return m_loader->LoadDocumentText(path, text, errorText, false, -1);
    std::uint64_t size = 0;
    // The size query only shows that the file can be reached; the size itself is not used.
    if (!QueryFileSize(path, size)) {
        errorText = u"Unable to open file: " + path;
        return false;
    }
    int code = 0;
    LTextEncoding encoding = kEncodingDetect;
    // The encoding is detected from the file; the detected value and code are not kept.
    return ReadTextFile(path, text, errorText, code, encoding, kSizeLimitBytes);
}

std::unique_ptr<LValidateResults> LJSONValidatorJava::Validate(LValidateItem& item) {
    auto results = std::make_unique<LJSONValidatorResults>();
    results->m_path = item.m_path;
    results->m_usesExternalSchema = !item.m_externalSchema.empty();
    // Published first, so a caller sees this check's results even after an early return.
    m_runningResults = results.get();

    std::u16string loaded, error;
    const std::u16string* instanceText = item.m_text;
    // Text in item.m_text, such as an editor's, is used before the file.
    if (!instanceText) {
        if (!LoadValidatorText(item.m_path, loaded, error)) {
            results->AddMessage(error.c_str(), 0, 0);
            return results;
        }
        instanceText = &loaded;
    }

    // A relative schema path resolves against the instance's folder; with no folder it stays as
    // written, and a message is added while the check goes on.
    std::u16string schemaPath = item.m_externalSchema;
    if (IsRelativePath(schemaPath)) {
        std::u16string folder;
        SplitPath(item.m_path, folder);
        if (!folder.empty())
            schemaPath = ResolveRelativePath(folder, schemaPath);
        else
            results->AddMessage(u"Unable to resolve relative schema path. No base path is provided.", 0, 0);
    }

    std::uint32_t line = 0;
    std::int32_t column = 0;
    // A text read here moves into the tree, which reads its strings in place.
    auto instance = instanceText == &loaded
                        ? ParseJSONValueDocumentKeepingText(std::move(loaded), error, &line, &column)
                        : ParseJSONValueDocument(*instanceText, error, &line, &column);
    if (!instance) {
        results->m_generalMessage = u"Error on loading JSON instance:\n" + error;
        return results;
    }

    std::u16string schemaText = m_schemaText;
    // A failed schema read only adds a message; the check goes on with an empty text, and the
    // parse below then decides.
    if (schemaText.empty() && !LoadValidatorText(schemaPath, schemaText, error)) {
        results->AddMessage(error.c_str(), 0, 0);
        schemaText.clear();
    }
    auto schema = ParseJSONValueDocument(schemaText, error);
    if (!schema) {
        results->m_generalMessage = u"Error on loading JSON schema:\n" + error;
        return results;
    }

    // A new validator for each check, so referenced schemas are loaded afresh each time through
    // this object's LoadValidatorText, with the loader or the disk bound applying to them too.
    LJSONSchemaValidator validator;
    validator.SetLoader(
        MakeJSONSchemaFileLoader([this](const std::u16string& path, std::u16string& text,
                                        std::u16string& err) { return LoadValidatorText(path, text, err); }));
    LJSONSchemaReport report;
    validator.Validate(schema->Root(), SchemaURI(schemaPath), instance->Root(), report);
    // Done is set whatever the report holds; the verdict and the records both come from the same
    // report.
    results->m_done = true;
    results->m_valid = report.IsSuccess();
    AddRecords(report, *results);
    return results;
}

// The document at the item's path is the one checked, so its load and parse errors use the
// instance wording.
std::unique_ptr<LJSONValidatorResults> LJSONValidatorJava::ValidateSchema(LValidateItem& item) {
    auto results = std::make_unique<LJSONValidatorResults>();
    m_runningResults = results.get();
    results->m_path = item.m_path;

    std::u16string loaded, error;
    const std::u16string* text = item.m_text;
    if (!text) {
        if (!LoadValidatorText(item.m_path, loaded, error)) {
            results->AddMessage(error.c_str(), 0, 0);
            return results;
        }
        text = &loaded;
    }
    auto schema = ParseJSONValueDocument(*text, error);
    if (!schema) {
        results->m_generalMessage = u"Error on loading JSON instance:\n" + error;
        return results;
    }
    LJSONSchemaValidator validator;
    LJSONSchemaReport report;
    // The document's own file URL is the base for its relative references.
    validator.CheckSchema(schema->Root(), SchemaURI(item.m_path), report);
    results->m_done = true;
    results->m_valid = report.IsSuccess();
    AddRecords(report, *results);
    return results;
}
