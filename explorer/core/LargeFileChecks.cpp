#include "explorer/core/LargeFileChecks.h"

#include <ctime>

#include "engine/results/LValidateItem.h"
#include "engine/results/LValidateResults.h"
#include "engine/validation/LXercesValidator.h"
#include "json/validation/LJSONValidator.h"

std::unique_ptr<LValidateResults> CheckLargeFile(LLargeFileCheck check, const std::u16string& path,
                                                 const LLargeFileCheckOptions& options) {
    LValidateItem item;
    item.m_path = path;
    item.m_resultLimit = options.resultLimit;
    item.m_stop = options.stop;
    std::unique_ptr<LValidateResults> results;
    if (check == LLargeFileCheck::JSONSyntax) {
        LJSONValidator json;
        if (json.Init(nullptr, options.loader, false))
            results = json.CheckWellFormed(item);
        // The JSON engine cannot be stopped midway: asked meanwhile, its verdict is dropped.
        if (results && options.stop && options.stop->load()) {
            // Not done, with the reason as its message, as a file that cannot be read.
            results = std::make_unique<LValidateResults>();
            results->m_path = path;
            results->m_generalMessage = StoppedMessage(path);
        }
    } else {
        // The parser streams the file (SAX): its size does not matter.
        LXercesValidator validator;
        validator.SetSAXMode(true);
        const bool validate = check == LLargeFileCheck::Validate;
        if (!validator.Init(validate ? options.catalog : nullptr, validate ? options.loader : nullptr, false))
            return nullptr;
        validator.ApplyParserSettings();
        if (validate) {
            item.m_externalSchema = options.externalSchema;
            results = validator.Validate(item);
        } else {
            results = validator.CheckWellFormed(item);
        }
    }
    if (results)
        results->m_time = static_cast<std::int64_t>(std::time(nullptr));
    return results;
}
