// qv-explorer-convert xml2json|json2xml FILE...
// Converts the files as the File Explorer's conversion commands do for a selection: each into a
// file beside it (the extension replaced), never over an existing file. Prints one line per
// file with an error or passed over ("error PATH: TEXT") and a last line "files N errors M". Exit 0 when
// every file converted, 1 otherwise, 2 bad usage.
#include <cstdio>
#include <string>
#include <vector>

#include "app/core/ConversionCommands.h"
#include "engine/results/LValidateResult.h"
#include "engine/results/LValidateResults.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/Utf.h"

int main(int argc, char** argv) {
    if (argc < 3)
        return std::fprintf(stderr, "usage: qv-explorer-convert xml2json|json2xml FILE...\n"), 2;
    const std::string mode = argv[1];
    if (mode != "xml2json" && mode != "json2xml")
        return std::fprintf(stderr, "usage: qv-explorer-convert xml2json|json2xml FILE...\n"), 2;
    LXercesPlatform::Scope xerces;
    if (!xerces.ok()) {
        std::fprintf(stderr, "%s\n", qv::U8(xerces.error()).c_str());
        return 1;
    }
    std::vector<LConversionInput> inputs;
    for (int i = 2; i < argc; ++i)
        inputs.push_back({i - 2, qv::NativeToPath(argv[i]), true});
    const auto results =
        ConvertFiles(mode == "xml2json" ? LFileConversion::XMLToJSON : LFileConversion::JSONToXML, inputs,
                     LXML2JSONOptions{}, LJSON2CSVOptions{});
    int errors = 0;
    for (const auto& fileResults : results) {
        // A file passed over (a FIFO, a device) has no error record, only its reason.
        if (fileResults->GetOutcome() == LValidateResults::Outcome::NotDone &&
            fileResults->GetErrorCount() == 0) {
            ++errors;
            std::printf("error %s: %s\n", qv::U8(fileResults->m_path).c_str(),
                        qv::U8(fileResults->m_generalMessage).c_str());
            continue;
        }
        if (fileResults->GetErrorCount() == 0)
            continue;
        ++errors;
        for (const auto& record : fileResults->GetRecords())
            if (record->m_type == kResultError)
                std::printf("error %s: %s\n", qv::U8(fileResults->m_path).c_str(),
                            qv::U8(record->GetDescription()).c_str());
    }
    std::printf("files %zu errors %d\n", results.size(), errors);
    return errors == 0 ? 0 : 1;
}
