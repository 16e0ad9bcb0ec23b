// The checks of a file too large to load, read from disk rather than from the window of lines:
// the XML parser streams it; the JSON check reads it whole, up to the JSON engine's size limit
// ("Size of file exceeds limit.").
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class LDocumentLoader;
class LValidateResults;
class LXMLCatalog;

enum class LLargeFileCheck { Validate, WellFormed, JSONSyntax };

struct LLargeFileCheckOptions {
    LXMLCatalog* catalog = nullptr;    // Validate: the catalog of schemas (null: none)
    LDocumentLoader* loader = nullptr; // how referenced files are read (null: from disk)
    std::int32_t resultLimit = 100;    // messages kept at most
    std::u16string externalSchema;     // Validate: this schema instead of the file's own
};

// The check's results; null when the checker could not start.
std::unique_ptr<LValidateResults> CheckLargeFile(LLargeFileCheck check, const std::u16string& path,
                                                 const LLargeFileCheckOptions& options);
