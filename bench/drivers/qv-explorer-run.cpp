// qv-explorer-run --validate|--wf|--find-invalid EXTS [--recurse] PATH...: the File Explorer's
// checks without a window. --validate and --wf check the files named as a selection of several
// files does (folders are skipped); --find-invalid walks each folder named (with its subfolders
// with --recurse) for the listed extensions ("xml, xsd") and prints what it finds. One line per
// file: the verdict and the path, then one line per record with line and column (or, for a file
// not checked, the reason: a FIFO is passed over as "not a regular file: a FIFO"). JSON files are
// checked as JSON by the File Explorer's rule (their extension's record, else ".json"). Exit 0 when
// every file passed (nothing found), 1 when any did not, 2 on bad usage.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/core/LExplorerRuns.h"
#include "engine/results/LValidateResult.h"
#include "engine/results/LValidateResults.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LFileExtensionList.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/Locale.h"
#include "platform/Utf.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: qv-explorer-run --validate|--wf|--find-invalid EXTS [--recurse] PATH...\n");
    return 2;
}

const char* Verdict(const LValidateResults& results) {
    switch (results.GetOutcome()) {
    case LValidateResults::Outcome::Passed:
        return results.IsWellFormedCheck() ? "well-formed" : "valid";
    case LValidateResults::Outcome::Failed:
    case LValidateResults::Outcome::FailedWithoutReference:
        return results.IsWellFormedCheck() ? "not-well-formed" : "invalid";
    case LValidateResults::Outcome::NoReference:
        return "no-schema";
    case LValidateResults::Outcome::NotDone:
        break;
    }
    return "not-done";
}

// Prints as the results arrive; never cancels.
class ConsoleHost : public LExplorerRunPump, public LExplorerRunStatus, public LExplorerRunReport {
public:
    void Begin(const std::u16string&) override {}
    bool PumpAndCheckCancel() override { return false; }
    void End() override {}
    void SetStatusText(const std::u16string&) override {}
    void StoreResults(const LExplorerRunItem&, std::unique_ptr<LValidateResults> results) override {
        Print(*results);
    }
    void ShowReport(const std::u16string&, const std::vector<const LValidateResults*>& results,
                    bool found) override {
        if (found)
            for (const LValidateResults* r : results)
                Print(*r);
    }
    void AddToReportsPage(const LValidateResults&) override {}
    void ShowMessage(const std::u16string& text) override { std::printf("%s\n", qv::U8(text).c_str()); }

    bool allPassed = true;

private:
    void Print(const LValidateResults& results) {
        if (!results.Passed())
            allPassed = false;
        std::string out = std::string(Verdict(results)) + " " + qv::U8(results.m_path) + "\n";
        // A file not checked says why (a FIFO passed over: "not a regular file: a FIFO").
        if (!results.m_done && !results.m_generalMessage.empty())
            out += "  " + qv::U8(results.m_generalMessage) + "\n";
        for (std::uint32_t i = 0; i < results.GetCount(); ++i)
            if (const LValidateResultRef r = results.GetResult(i))
                out += "  " + std::to_string(r->m_line) + ":" + std::to_string(r->m_column) + ": " +
                       qv::U8(r->GetText()) + "\n";
        std::fputs(out.c_str(), stdout);
    }
};

} // namespace

int main(int argc, char** argv) {
    qv::UseUtf8Locale();
    if (argc < 3)
        return Usage();
    const std::string mode = argv[1];
    int i = 2;
    LFindInvalidOptions options;
    options.subfolders = false;
    options.fillReports = false;
    if (mode == "--find-invalid") {
        options.extensions = qv::NativeToPath(argv[i++]);
    } else if (mode != "--validate" && mode != "--wf") {
        return Usage();
    }
    if (i < argc && std::string(argv[i]) == "--recurse") {
        options.subfolders = true;
        ++i;
    }
    if (i >= argc)
        return Usage();

    LXercesPlatform::Scope xerces;
    if (!xerces.ok()) {
        std::fprintf(stderr, "qv-explorer-run: %s\n", qv::U8(xerces.error()).c_str());
        return 2;
    }
    ConsoleHost host;
    LExplorerRunSettings settings;
    settings.resultLimit = 200;
    if (mode == "--find-invalid") {
        bool found = false;
        for (; i < argc; ++i) {
            const auto outcome =
                RunFindInvalid(qv::NativeToPath(argv[i]), options, false, settings, host, host, host);
            found = found || outcome.checked > 0;
        }
        return found ? 1 : 0;
    }
    std::vector<LExplorerRunItem> items;
    for (; i < argc; ++i) {
        std::error_code error;
        const bool folder = std::filesystem::is_directory(argv[i], error);
        items.push_back({0, qv::NativeToPath(argv[i]), !folder, folder});
    }
    // JSON files are checked as JSON, by the File Explorer's rule.
    LAppSettingsData record;
    LoadToolSettings(record);
    LFileExtensionList extensions;
    LoadAndSeedFileExtensionList(extensions, kSettingsRegistryKey);
    LExplorerJSONLookup lookup;
    lookup.extensions = &extensions;
    lookup.jsonLDSchema = record.m_JSONSchemaForJSONLD;
    MarkJSONFiles(items, lookup);
    RunExplorerCheck(mode == "--wf" ? LExplorerCheck::WellFormed : LExplorerCheck::Validate, items, settings,
                     host, host, host);
    return host.allPassed ? 0 : 1;
}
