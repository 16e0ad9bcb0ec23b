#include "app/core/LExplorerRuns.h"

#include <chrono>
#include <ctime>
#include <exception>
#include <future>
#include <set>
#include <thread>

#include "editor/core/LFindInvalidBatchRun.h"
#include "engine/catalog/LXMLCatalog.h"
#include "engine/lines/LLineDetector.h"
#include "engine/results/LValidateItem.h"
#include "engine/results/LValidateResult.h"
#include "engine/results/LValidateResults.h"
#include "engine/util/LFileWalkerFolder.h"
#include "engine/util/PathUtils.h"
#include "engine/validation/LXercesValidator.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/FileKind.h"
#include "platform/Utf.h"
#include "json/validation/LJSONValidator.h"
#include "json/validation/LJSONValidatorResults.h"

namespace {

std::int64_t Now(const LExplorerRunSettings& settings) {
    return settings.clock ? settings.clock() : static_cast<std::int64_t>(std::time(nullptr));
}

// The text of each line a message points at, so the report shows it without the file.
void ReadLineSnippets(LValidateResults& results) {
    if (!results.m_lineSnippets.empty() || results.m_path.empty())
        return;
    std::set<std::uint64_t> lines;
    for (std::uint32_t i = 0; i < results.GetCount(); ++i)
        if (const LValidateResultRef message = results.GetResult(i); message && message->m_line > 0)
            lines.insert(message->m_line);
    if (lines.empty())
        return;
    LLineDetector::LineTexts texts;
    LLineDetector::ReadLineTexts(results.m_path, {lines.begin(), lines.end()}, texts);
    for (const auto& [line, bytes] : texts) {
        // The captured bytes end in five zeros of their own.
        const std::size_t length = bytes.size() >= 5 ? bytes.size() - 5 : 0;
        LLineDetector::StoreCapturedLine(results, line, bytes.data(), length);
    }
}

class FindInvalidRun : public LFindInvalidBatchRun {
public:
    FindInvalidRun(const LExplorerRunSettings& settings, LFileWalkerFolder& walker, LExplorerRunPump& pump,
                   LExplorerRunStatus& status)
        : LFindInvalidBatchRun(settings.catalog, settings.resultLimit), m_walker(walker), m_pump(pump),
          m_status(status) {}

    void OnBeforeCheck(const std::u16string& path, const LXMLInfo&) override {
        m_status.SetStatusText((IsWellFormedOnly() ? u"Well-formed checking: " : u"Validating: ") + path);
        if (m_pump.PumpAndCheckCancel()) {
            m_cancelled = true;
            m_walker.SetStop();
        }
    }
    bool m_cancelled = false;

private:
    LFileWalkerFolder& m_walker;
    LExplorerRunPump& m_pump;
    LExplorerRunStatus& m_status;
};

} // namespace

LPumpedRunGuard::Scope::Scope(LPumpedRunGuard& guard) : m_guard(guard) {
    ++m_guard.m_depth;
}

LPumpedRunGuard::Scope::~Scope() {
    if (--m_guard.m_depth > 0)
        return;
    // An action may start another run (and defer again): take the list first.
    while (!m_guard.m_deferred.empty() && m_guard.m_depth == 0) {
        std::vector<std::function<void()>> actions;
        actions.swap(m_guard.m_deferred);
        for (auto& action : actions)
            action();
    }
}

void LPumpedRunGuard::RunOrDefer(std::function<void()> action) {
    if (IsRunning())
        m_deferred.push_back(std::move(action));
    else
        action();
}

std::unique_ptr<LValidateResults> IrregularFileResults(const std::u16string& path) {
    std::u16string reason = qv::NotRegularFileReason(qv::PathToNative(path));
    if (reason.empty())
        return nullptr;
    // Not done, with the reason as its message: never taken for a file without a schema.
    auto results = std::make_unique<LValidateResults>();
    results->m_path = path;
    results->m_generalMessage = std::move(reason);
    return results;
}

bool PlanRecheck(const LValidateResults& results, LRecheckItem& item) {
    if (results.m_kind != kResultsValidation || results.m_rulesEngine)
        return false;
    item.path = results.m_path;
    item.externalSchema.clear();
    if (dynamic_cast<const LJSONValidatorResults*>(&results)) {
        // The syntax check; a JSON Schema check needs its schema, which the results do not keep.
        item.check = LExplorerCheck::JSONSyntax;
        return results.m_wellFormedCheck && !results.m_usesExternalSchema;
    }
    if (results.m_wellFormedCheck) {
        item.check = LExplorerCheck::WellFormed;
        return true;
    }
    item.check = LExplorerCheck::Validate;
    if (results.m_usesExternalSchema)
        item.externalSchema = results.m_externalSchemaPath;
    return !results.m_usesExternalSchema || !item.externalSchema.empty();
}

std::vector<LRecheckResult> RecheckFiles(const std::vector<LRecheckItem>& items,
                                         const LRecheckSettings& settings, const std::atomic<bool>& stop) {
    std::vector<LRecheckResult> out;
    // A worker left running at the exit keeps the XML library until it is done.
    LXercesPlatform::Scope xerces;
    if (!xerces.ok())
        return out;
    LXMLCatalog catalog;
    catalog.SetUserCatalogPath(settings.userCatalog);
    catalog.SetStandardCatalogPath(settings.standardCatalog);
    catalog.Load();
    LXercesValidator validator;
    validator.SetSAXMode(true);
    const bool xml = validator.Init(&catalog, nullptr, false);
    for (const LRecheckItem& item : items) {
        if (stop.load(std::memory_order_relaxed))
            break;
        std::unique_ptr<LValidateResults> results = IrregularFileResults(item.path);
        LValidateItem validateItem;
        validateItem.m_path = item.path;
        validateItem.m_resultLimit = settings.resultLimit;
        validateItem.m_externalSchema = item.externalSchema;
        validateItem.m_stop = &stop;
        if (!results && item.check == LExplorerCheck::JSONSyntax) {
            LJSONValidator json;
            if (json.Init(nullptr, nullptr, false))
                results = json.CheckWellFormed(validateItem);
        } else if (!results && xml) {
            results = item.check == LExplorerCheck::WellFormed ? validator.CheckWellFormed(validateItem)
                                                               : validator.Validate(validateItem);
            if (results && item.check == LExplorerCheck::Validate)
                ReadLineSnippets(*results);
        }
        if (!results)
            continue;
        if (!item.externalSchema.empty())
            results->m_externalSchemaPath = item.externalSchema;
        results->m_time = settings.clock ? settings.clock() : static_cast<std::int64_t>(std::time(nullptr));
        out.push_back({item.recordId, std::move(results)});
    }
    return out;
}

std::u16string RunningText(LExplorerCheck check) {
    switch (check) {
    case LExplorerCheck::Validate:
        return u"XML validation in progress...";
    case LExplorerCheck::WellFormed:
        return u"XML well-formed check in progress...";
    case LExplorerCheck::JSONSyntax:
        break;
    }
    return {};
}

std::u16string ReportCaption(LExplorerCheck check) {
    switch (check) {
    case LExplorerCheck::Validate:
        return u"XML Validation results";
    case LExplorerCheck::WellFormed:
        return u"XML well-formed results";
    case LExplorerCheck::JSONSyntax:
        break;
    }
    return u"JSON well-formed results";
}

LExplorerRunOutcome RunExplorerCheck(LExplorerCheck check, const std::vector<LExplorerRunItem>& items,
                                     const LExplorerRunSettings& settings, LExplorerRunPump& pump,
                                     LExplorerRunStatus& status, LExplorerRunReport& report) {
    LExplorerRunOutcome outcome;
    const bool xml = check != LExplorerCheck::JSONSyntax;
    // One validator for the run. Files that name the same unchanged schemas the same way share
    // their compiled grammars; any other file compiles its own, as a single check does (declared
    // before the validator, which points to it).
    LXercesGrammarCache grammars;
    LXercesValidator validator;
    if (xml) {
        validator.SetSAXMode(true);
        if (check == LExplorerCheck::Validate)
            validator.SetGrammarCache(&grammars);
        if (!validator.Init(settings.catalog, check == LExplorerCheck::Validate ? settings.loader : nullptr,
                            false))
            return outcome;
        validator.ApplyParserSettings();
        pump.Begin(RunningText(check));
    }
    // The report keeps copies: the records may change once the run has ended.
    std::vector<std::unique_ptr<LValidateResults>> copies;
    for (const LExplorerRunItem& item : items) {
        if (item.isFile) {
            LValidateItem validateItem;
            validateItem.m_path = item.path;
            // A FIFO would block the run: such a row gets its reason instead of a check.
            std::unique_ptr<LValidateResults> results = IrregularFileResults(item.path);
            if (!results && check == LExplorerCheck::Validate) {
                status.SetStatusText(u"Validating: " + item.path);
                validateItem.m_resultLimit = settings.resultLimit;
                results = validator.Validate(validateItem);
                if (results)
                    ReadLineSnippets(*results);
            } else if (!results && check == LExplorerCheck::WellFormed) {
                status.SetStatusText(u"Well-formed checking: " + item.path);
                validateItem.m_resultLimit = settings.resultLimit;
                results = validator.CheckWellFormed(validateItem);
            } else if (!results) {
                LJSONValidator json;
                if (json.Init(nullptr, settings.loader, false))
                    results = json.CheckWellFormed(validateItem);
            }
            if (results) {
                results->m_time = Now(settings);
                copies.push_back(results->Clone(-1));
                report.StoreResults(item, std::move(results));
                ++outcome.checked;
            }
        }
        if (xml && pump.PumpAndCheckCancel()) {
            outcome.cancelled = true;
            break;
        }
    }
    if (xml) {
        pump.End();
        status.SetStatusText({});
    }
    if (items.size() >= 2 && !copies.empty()) {
        std::vector<const LValidateResults*> shown;
        for (const auto& copy : copies)
            shown.push_back(copy.get());
        report.ShowReport(ReportCaption(check), shown, false);
        outcome.reportShown = true;
    }
    return outcome;
}

LExplorerRunOutcome RunFindInvalid(const std::u16string& folder, const LFindInvalidOptions& options,
                                   bool wellFormed, const LExplorerRunSettings& settings,
                                   LExplorerRunPump& pump, LExplorerRunStatus& status,
                                   LExplorerRunReport& report) {
    LExplorerRunOutcome outcome;
    LFileWalkerFolder walker;
    FindInvalidRun run(settings, walker, pump, status);
    run.SetWellFormedOnly(wellFormed);
    if (settings.clock)
        run.SetClock(settings.clock);
    std::u16string extensions = options.extensions;
    ParseExtensionList(extensions, run.GetExtensions());
    walker.SetFolder(folder);
    walker.SetRecursive(options.subfolders);
    walker.SetCallBack(&run);

    pump.Begin(wellFormed ? u"Checking for well-formed XML in progress..."
                          : u"Find invalid XML in progress...");
    walker.Walk();
    pump.End();
    outcome.cancelled = run.m_cancelled;

    const std::vector<std::unique_ptr<LValidateResults>> found = run.TakeResults();
    outcome.checked = found.size();
    if (found.empty()) {
        status.SetStatusText({});
        report.ShowMessage(wellFormed ? u"No files found for well-formed check."
                                      : u"No files found to validate.");
        return outcome;
    }
    status.SetStatusText(u"Displaying results...");
    std::vector<const LValidateResults*> shown;
    for (const auto& results : found)
        shown.push_back(results.get());
    status.SetStatusText({});
    report.ShowReport(wellFormed ? u"Checking for well-formed XML" : u"Find invalid XML", shown, true);
    outcome.reportShown = true;
    if (options.fillReports)
        for (const auto& results : found)
            report.AddToReportsPage(*results);
    return outcome;
}

bool RunPumpedWork(LExplorerRunPump& pump, const std::u16string& text,
                   const std::function<void(const std::atomic<bool>& stop)>& work) {
    std::atomic<bool> stop{false};
    std::exception_ptr failure;
    std::promise<void> ended;
    std::future<void> done = ended.get_future();
    pump.Begin(text);
    std::thread worker([&] {
        try {
            work(stop);
        } catch (...) {
            failure = std::current_exception();
        }
        ended.set_value();
    });
    // The window paints and answers between waits; after Cancel it does so until the work ends.
    while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        if (pump.PumpAndCheckCancel())
            stop = true;
    worker.join();
    pump.End();
    if (failure)
        std::rethrow_exception(failure);
    return stop;
}
