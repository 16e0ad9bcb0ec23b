// qv-convert-task xml2json|json2xml [--overwrite] IN OUT
// Runs the XML to JSON or JSON to XML task, built by the task factory as a batch run builds it,
// and prints one line per record of its results: the severity, line:column and the text.
// Exit 0 when the task succeeded, 1 when it failed, 2 bad usage.
#include <cstdio>
#include <string>

#include "engine/results/LValidateResults.h"
#include "engine/tasks/LTaskElementFactory.h"
#include "engine/util/RunLedger.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/Utf.h"
#include "json/convert/JSONTaskElements.h"
#include "json/convert/LJSON2XMLConvertTask.h"
#include "json/convert/LXML2JSONConvertTask.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: qv-convert-task xml2json|json2xml [--overwrite] IN OUT\n");
    return 2;
}

const char* Severity(std::int32_t type) {
    switch (type) {
    case kResultWarning:
        return "warning";
    case kResultError:
        return "error";
    case kResultMessage:
        return "message";
    default:
        return "undefined";
    }
}

} // namespace

int main(int argc, char** argv) {
    int i = 1;
    if (argc < 2)
        return Usage();
    const std::string kind = argv[i++];
    bool overwrite = false;
    if (i < argc && std::string(argv[i]) == "--overwrite") {
        overwrite = true;
        ++i;
    }
    if (argc - i != 2 || (kind != "xml2json" && kind != "json2xml"))
        return Usage();
    const std::u16string input = qv::NativeToPath(argv[i]);
    const std::u16string output = qv::NativeToPath(argv[i + 1]);

    LXercesPlatform::Scope xerces;
    if (!xerces.ok()) {
        std::fprintf(stderr, "%s\n", qv::U8(xerces.error()).c_str());
        return 1;
    }
    RegisterEngineTaskElements();
    RegisterJSONTaskElements();
    std::unique_ptr<LTaskElement> task =
        CreateTaskElement(kind == "xml2json" ? kTaskXML2JSON : kTaskJSON2XML);
    if (!task) {
        std::fprintf(stderr, "no task of type %s\n", kind.c_str());
        return 1;
    }
    LValidateResults* results = nullptr;
    if (auto* toJSON = dynamic_cast<LXML2JSONConvertTask*>(task.get())) {
        toJSON->m_input = input;
        toJSON->m_output = output;
        toJSON->m_overwrite = overwrite;
        results = &toJSON->GetResults();
    } else if (auto* toXML = dynamic_cast<LJSON2XMLConvertTask*>(task.get())) {
        toXML->m_input = input;
        toXML->m_output = output;
        toXML->m_overwrite = overwrite;
        results = &toXML->GetResults();
    }
    // The run's ledger: the conversion enters its input and what its parser reads.
    LRunLedger ledger;
    task->m_ledger = &ledger;
    const bool ok = task->Run();
    for (const auto& record : results->GetRecords())
        std::printf("%s %u:%u %s\n", Severity(record->m_type), record->m_line, record->m_column,
                    qv::U8(record->GetDescription()).c_str());
    return ok ? 0 : 1;
}
