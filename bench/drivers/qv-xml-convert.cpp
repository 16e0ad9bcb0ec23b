// qv-xml-convert [--strip-prefix] [--colon T] [--attr-prefix T] [--strings] [--attr-strings]
//                [--preserve] FILE
// Converts the XML file to JSON and writes it to standard output as UTF-8. Exit 0 done, 1 failed
// (the parser's messages on standard error; no JSON is written), 2 bad usage.
#include <cstdio>
#include <string>

#include "bench/drivers/DriverOutput.h"
#include "engine/results/LValidateResults.h"
#include "engine/xml/LXercesPlatform.h"
#include "json/convert/XMLToJSON.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: qv-xml-convert [--strip-prefix] [--colon T] [--attr-prefix T] [--strings] "
                         "[--attr-strings] [--preserve] FILE\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    LXML2JSONOptions options;
    const char* path = nullptr;
    // Options and the file may come in any order. A second file, or any other argument starting
    // with "--", ends in usage. So does "--colon" or "--attr-prefix" given as the last argument,
    // since it then has no value and falls through to the "--" check.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--strip-prefix") {
            options.m_stripNamespacePrefix = true;
        } else if (arg == "--colon" && i + 1 < argc) {
            options.m_colonReplacement = qv::U16(argv[++i]);
        } else if (arg == "--attr-prefix" && i + 1 < argc) {
            // Giving an attribute prefix also turns prefixing on, so the two settings never
            // disagree.
            options.m_addAttributePrefix = true;
            options.m_attributePrefix = qv::U16(argv[++i]);
        } else if (arg == "--strings") {
            options.m_allValuesAsStrings = true;
        } else if (arg == "--attr-strings") {
            options.m_attributeValuesAsStrings = true;
        } else if (arg == "--preserve") {
            options.m_preserveWhitespace = true;
        } else if (arg.rfind("--", 0) == 0 || path) {
            return Usage();
        } else {
            path = argv[i];
        }
    }
    if (!path)
        return Usage();
    // The Xerces platform has to stay up until the conversion is done. If it cannot start, the
    // program exits 1 with its error, not 2.
    LXercesPlatform::Scope xerces;
    if (!xerces.ok()) {
        std::fprintf(stderr, "%s\n", qv::U8(xerces.error()).c_str());
        return 1;
    }
    LMemChunkBuffer output;
    std::unique_ptr<LValidateResults> results;
    // The converter fills the memory buffer with the JSON. On failure it may hand back results
    // holding a general message and per-record line, column and description. These are printed
    // only when results is non-null, and the buffer is never written.
    const bool ok = ConvertXMLToJSON(nullptr, qv::NativeToPath(path), &output, results, &options);
    if (!ok) {
        std::fprintf(stderr, "%s: not converted\n", path);
        if (results) {
            if (!results->m_generalMessage.empty())
                std::fprintf(stderr, "%s\n", qv::U8(results->m_generalMessage).c_str());
            for (const auto& record : results->GetRecords())
                std::fprintf(stderr, "Line: %u, Col: %u : %s\n", record->m_line, record->m_column,
                             qv::U8(record->GetDescription()).c_str());
        }
        return 1;
    }
    // The buffer, a trailing newline and the flush run in that order, and the first failure skips
    // the rest. Any failure is reported as lost output with exit 1, so a truncated JSON never
    // passes as success.
    if (!qv::driver::WriteBuffer(output, stdout) || std::fputc('\n', stdout) == EOF ||
        std::fflush(stdout) != 0) {
        qv::driver::TellLostOutput();
        return 1;
    }
    return 0;
}
