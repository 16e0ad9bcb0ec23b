// Validation of JSON documents against JSON Schemas and the check of a schema document itself,
// on the schema engine of json/schema (the draft its "$schema" names, draft 4 without). The report's
// messages become result records: severity, text, instance pointer and schema pointer with the
// keyword; nested reports follow their message with the "(schema pointer) - " prefix.
#pragma once

#include <memory>
#include <string>

#include "json/validation/LJSONValidatorBase.h"
#include "json/validation/LJSONValidatorResults.h"

// The stored setting that once named the class path of an outside validator library. Settings
// keep reading and writing it; validation no longer uses it.
inline constexpr char16_t kJSONSchemaValidatorClassPathSetting[] = u"JSONSchemaValidatorClassPath";

class LJSONSchemaFileValidator : public LJSONValidatorBase {
public:
    // The item's path is the instance, its external schema the schema (relative: to the
    // instance's folder).
    std::unique_ptr<LValidateResults> Validate(LValidateItem& item) override;
    // The same, for a caller that reads the JSON results' own fields.
    std::unique_ptr<LJSONValidatorResults> ValidateInstance(LValidateItem& item);
    // Checks the document at the item's path as a JSON Schema.
    std::unique_ptr<LJSONValidatorResults> ValidateSchema(LValidateItem& item);
    // Through the document loader when there is one, else from disk (up to 500,000,000 bytes;
    // UTF-8 bytes that form no character fail with their place, readCode kReadInvalidBytes).
    bool LoadValidatorText(const std::u16string& path, std::u16string& text, std::u16string& errorText,
                           int* readCode = nullptr);

    // A schema text to use instead of reading the schema file (empty: read the file).
    void SetSchemaText(std::u16string text) { m_schemaText = std::move(text); }
};
