/*
 * Runs the JSON syntax check. CheckWellFormed takes the item's text from memory, from the document
 * loader or from a strict read of its file, then runs the parser with a listener that writes
 * records into results already published as the running results. The results are marked done only
 * when the parser run returns true, and well-formed only when no record was added. Validate checks
 * nothing.
 */
#include "json/validation/LJSONValidator.h"

#include <cstdint>
#include <string>

#include "engine/util/TextFiles.h"
#include "engine/validation/LDocumentLoader.h"
#include "json/parser/JSONParser.h"
#include "json/validation/LJSON_ANTLR_InterfaceValidatorImpl.h"

namespace {

// Two forms of the same size, 1000 million and 1,000,000,000 bytes: the first goes to the document
// loader, the second to the direct file read.
constexpr std::int32_t kSizeLimitMillions = 1000;
constexpr std::uint32_t kSizeLimitBytes = 1000000000u;

} // namespace

std::unique_ptr<LValidateResults> LJSONValidator::Validate(LValidateItem&) {
    return std::make_unique<LJSONValidatorResults>();
}

std::unique_ptr<LJSONValidatorResults> LJSONValidator::CheckWellFormed(const LValidateItem& item) {
    auto results = std::make_unique<LJSONValidatorResults>();
    // Published before any reading, so GetRunningResults gives this check's results even when it
    // returns early.
    m_runningResults = results.get();
    results->m_path = item.m_path;
    results->m_kind = LResultsKind::JsonSyntax;
    results->m_hasSchemaReference = false;
    results->m_isSchemaFile = IsSchemaFile(item, nullptr);
    results->m_usesExternalSchema = !item.m_externalSchema.empty();

    std::u16string loaded;
    const std::u16string* text = item.m_text;
    if (text == nullptr) {
        std::u16string errorText;
        if (m_loader != nullptr) {
            // When the loader fails, the results come back empty and not done, because errorText
            // is not copied into them.
            if (!m_loader->LoadDocumentText(item.m_path, loaded, errorText, false, kSizeLimitMillions)) {
                return results;
            }
        } else {
            std::uint64_t size = 0;
            if (!QueryFileSize(item.m_path, size)) {
                results->AddMessage(u"Error on retrieving file size.", 0, 0);
                return results;
            }
            int errorCode = 0;
            LTextEncoding code = kEncodingDetect;
            LInvalidBytes invalid;
            // In the strict read, bytes that form no character fail with kReadInvalidBytes and
            // leave their bytes, line and column in invalid.
            if (!ReadTextFileStrict(item.m_path, loaded, errorText, errorCode, code, kSizeLimitBytes,
                                    &invalid)) {
                // Any other read failure becomes a plain message and leaves the check not done.
                if (errorCode != kReadInvalidBytes) {
                    results->AddMessage(errorText.c_str(), 0, 0);
                    return results;
                }
                // Bytes that are no text: the check is done, and they are its one error.
                results->AddError(InvalidBytesText(kCodePageUtf8, invalid.bytes),
                                  static_cast<std::uint32_t>(invalid.line),
                                  static_cast<std::int32_t>(invalid.column));
                results->m_done = true;
                results->m_wellFormed = false;
                return results;
            }
        }
        text = &loaded;
    }

    LJSON_ANTLR_InterfaceValidatorImpl listener(results.get(), nullptr);
    // When the parser run returns false, the results come back not done, holding whatever records
    // the listener already added.
    if (!RunJSONParser(*text, listener, true, true)) {
        return results;
    }
    results->m_done = true;
    // Any record at all counts against well-formedness: for example, one syntax error gives
    // GetCount 1 and m_wellFormed false.
    results->m_wellFormed = results->GetCount() == 0;
    return results;
}
