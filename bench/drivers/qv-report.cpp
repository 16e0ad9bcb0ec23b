// qv-report [-wf|--json] [-n LIMIT] [--xml] FILE...: runs the check that the desktop program's
// command runs on each file (XML validation, XML well-formedness with -wf, JSON syntax with
// --json) and prints what the report list shows. Per file, tab-separated:
//   FILE <path> <status word> <message count>
// then one line per row of the messages list, in list order:
//   ROW <column 1 text> <line> <column>
// The messages are those the Results pane shows: at most LIMIT (the default display limit of
// the settings; 0: all) and the line saying where it stopped. With --xml the `log` document
// that the pane copies, holding every file in order, is printed instead.
// Exit 0 when every file passed, 1 when any did not, 2 on bad usage.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "editor/core/LReportDisplay.h"
#include "editor/core/LReportFiles.h"
#include "editor/core/LReportLog.h"
#include "engine/catalog/LXMLCatalog.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/validation/LXercesValidator.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/Locale.h"
#include "platform/Utf.h"
#include "json/validation/LJSONValidator.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: qv-report [-wf|--json] [-n LIMIT] [--xml] FILE...\n");
    return 2;
}

// One row per line: line breaks and tabs of a text are shown as blanks.
std::string Cell(std::u16string_view text) {
    std::string bytes = qv::Utf16ToUtf8(text);
    for (char& c : bytes)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    qv::UseUtf8Locale();
    enum class Check { Validate, WellFormed, Json } check = Check::Validate;
    bool xml = false;
    const LAppSettingsData defaults;
    std::int32_t limit = defaults.m_MaxCountDisplayResults;
    std::vector<std::u16string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-wf")
            check = Check::WellFormed;
        else if (arg == "--json")
            check = Check::Json;
        else if (arg == "--xml")
            xml = true;
        else if (arg == "-n" && i + 1 < argc)
            limit = std::atoi(argv[++i]);
        else if (!arg.empty() && arg[0] == '-')
            return Usage();
        else
            files.push_back(qv::NativeToPath(arg));
    }
    if (files.empty())
        return Usage();

    LXercesPlatform::Scope xerces;
    if (!xerces.ok()) {
        std::fprintf(stderr, "qv-report: %s\n", qv::U8(xerces.error()).c_str());
        return 2;
    }
    LXMLCatalog catalog;
    std::vector<std::unique_ptr<LValidateResults>> owned;
    int status = 0;
    for (const auto& file : files) {
        LValidateItem item;
        item.m_path = file;
        item.m_resultLimit = defaults.m_MaxCountParserResults;
        std::unique_ptr<LValidateResults> results;
        if (check == Check::Json) {
            LJSONValidator validator;
            results = validator.CheckWellFormed(item);
        } else {
            LXercesValidator validator;
            validator.SetSAXMode(true);
            if (validator.Init(&catalog, nullptr, false))
                results =
                    check == Check::WellFormed ? validator.CheckWellFormed(item) : validator.Validate(item);
        }
        if (!results) {
            std::fprintf(stderr, "qv-report: %s was not checked\n", qv::U8(file).c_str());
            return 2;
        }
        results->m_time = static_cast<std::int64_t>(std::time(nullptr));
        if (!results->Passed())
            status = 1;
        owned.push_back(std::move(results));
    }

    if (xml) {
        std::vector<const LValidateResults*> list;
        for (const auto& results : owned)
            list.push_back(results.get());
        std::u16string text, error;
        if (!BuildReportLog(list, text, error)) {
            std::fprintf(stderr, "qv-report: %s\n", qv::U8(error).c_str());
            return 2;
        }
        std::fputs(qv::U8(text).c_str(), stdout);
        return status;
    }

    for (const auto& results : owned) {
        // The Results pane's copy, shown as its report window shows one results object.
        LReportDisplay display = MakeReportDisplay(results.get(), limit);
        std::vector<const LValidateResults*> shown{display.m_results.get()};
        LReportFilesModel model;
        model.GetOutput().SetNoTargetFrom(display.m_results.get(), display.m_stopIndex);
        model.SetResultsList(&shown);
        model.Refresh(false);
        std::printf("FILE\t%s\t%s\t%u\n", Cell(results->m_path).c_str(),
                    Cell(ReportStatusText(*results)).c_str(), results->GetCount());
        for (const LReportRow& row : model.GetOutput().GetRows())
            std::printf("ROW\t%s\t%s\t%s\n", Cell(row.m_text).c_str(), Cell(row.m_line).c_str(),
                        Cell(row.m_column).c_str());
    }
    return status;
}
