// qv-validate [-wf] [--dom] [-s SCHEMA] [-c CATALOG] [-n LIMIT] [-t MS] FILE...: validates each
// file with the Xerces validator in SAX mode (or checks its well-formedness with -wf) and prints
// one line per file, the path and its verdict, then one line per record with line and column.
// -s: external schema; -c: a user catalog file; --dom: the DOM path; -n: result limit;
// -t: time-out in milliseconds. Exit 0 when every file passed, 1 when any did not, 2 on bad
// usage or when the parser cannot start.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/catalog/LXMLCatalog.h"
#include "engine/validation/LXercesValidator.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/Locale.h"
#include "platform/Utf.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: qv-validate [-wf] [--dom] [-s SCHEMA] [-c CATALOG] [-n LIMIT] [-t MS] FILE...\n");
    return 2;
}

const char* Kind(std::int32_t type) {
    switch (type) {
    case kResultWarning:
        return "warning";
    case kResultError:
        return "error";
    case kResultMessage:
        return "info";
    default:
        return "note";
    }
}

} // namespace

int main(int argc, char** argv) {
    qv::UseUtf8Locale();
    bool wellFormed = false, dom = false;
    std::u16string schema, catalogPath;
    int limit = 0, timeout = -1;
    std::vector<std::u16string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "-wf")
            wellFormed = true;
        else if (arg == "--dom")
            dom = true;
        else if (arg == "-s" && value(v))
            schema = qv::NativeToPath(v);
        else if (arg == "-c" && value(v))
            catalogPath = qv::NativeToPath(v);
        else if (arg == "-n" && value(v))
            limit = std::atoi(v.c_str());
        else if (arg == "-t" && value(v))
            timeout = std::atoi(v.c_str());
        else if (!arg.empty() && arg[0] == '-')
            return Usage();
        else
            files.push_back(qv::NativeToPath(arg));
    }
    if (files.empty())
        return Usage();

    LXercesPlatform::Scope xerces;
    if (!xerces.ok()) {
        std::fprintf(stderr, "qv-validate: %s\n", qv::U8(xerces.error()).c_str());
        return 2;
    }
    LXMLCatalog catalog;
    if (!catalogPath.empty()) {
        catalog.SetUserCatalogPath(catalogPath);
        if (!catalog.Load())
            std::fprintf(stderr, "qv-validate: cannot read the catalog %s\n", qv::U8(catalogPath).c_str());
    }
    LXercesValidator validator;
    validator.SetSAXMode(!dom);
    if (!validator.Init(&catalog, nullptr, false)) {
        std::fprintf(stderr, "qv-validate: the parser cannot start\n");
        return 2;
    }
    int status = 0;
    for (const auto& file : files) {
        LValidateItem item;
        item.m_path = file;
        item.m_resultLimit = limit;
        item.m_timeout = timeout;
        item.m_externalSchema = schema;
        auto results = wellFormed ? validator.CheckWellFormed(item) : validator.ValidateXerces(item);
        const bool passed = results && results->Passed();
        std::u16string summary;
        if (results)
            results->GetSummaryText(summary);
        else
            summary = file + u": " + std::u16string(NotStartedText(wellFormed));
        std::printf("%s: %s\n", passed ? "PASS" : "FAIL", qv::U8(summary).c_str());
        for (std::uint32_t i = 0; results && i < results->GetCount(); ++i) {
            const auto record = results->GetResult(i);
            std::printf("  %u:%u %s: %s\n", record->m_line, record->m_column, Kind(record->m_type),
                        qv::U8(record->GetText()).c_str());
        }
        if (!passed)
            status = 1;
    }
    return status;
}
