#include "app/core/LExplorerRuns.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <exception>
#include <future>
#include <limits>
#include <mutex>
#include <set>
#include <thread>

#include "editor/core/DocumentChecks.h"
#include "editor/core/DocumentRules.h"
#include "editor/core/LFindInvalidBatchRun.h"
#include "editor/core/LTextViewRules.h"
#include "engine/catalog/LXMLCatalog.h"
#include "engine/lines/LLineDetector.h"
#include "engine/results/LValidateItem.h"
#include "engine/results/LValidateResult.h"
#include "engine/results/LValidateResults.h"
#include "engine/settings/LFileExtensionList.h"
#include "engine/util/LFileWalkerFolder.h"
#include "engine/util/OrderedWorkers.h"
#include "engine/util/PathUtils.h"
#include "engine/validation/LXercesValidator.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/FileKind.h"
#include "platform/Utf.h"
#include "json/validation/LJSONSchemaFileValidator.h"
#include "json/validation/LJSONValidator.h"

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

void MarkJSONFiles(std::vector<LExplorerRunItem>& items, const LExplorerJSONLookup& lookup) {
    for (LExplorerRunItem& item : items) {
        if (!item.isFile)
            continue;
        const std::u16string extension = FileExtension(item.path);
        const LFileExtensionRecord* record =
            lookup.extensions && !extension.empty() ? lookup.extensions->FindExtension(extension) : nullptr;
        const std::optional<LContentFormat> format = ContentFormatFromRecord(record);
        item.isJSON = format ? *format == LContentFormat::JSON
                             : textview::ChooseLexerFormat(false, item.path, {}) == LContentFormat::JSON;
        if (!item.isJSON)
            continue;
        LFileAssociation association;
        if (lookup.loadAssociation && !lookup.loadAssociation(item.path, association))
            association = {};
        item.isJSONSchema = association.m_isJSONSchema;
        item.jsonSchema = JSONSchemaPathFor(association, IsJSONLDRecord(record), lookup.jsonLDSchema);
    }
}

namespace {

// A JSON file's well-formedness check: its syntax, as F10 checks it.
std::unique_ptr<LValidateResults> CheckJSONFileSyntax(const LExplorerRunItem& item,
                                                      const LExplorerRunSettings& settings) {
    LValidateItem validateItem;
    validateItem.m_path = item.path;
    LJSONValidator json;
    return json.Init(nullptr, settings.loader, false) ? json.CheckWellFormed(validateItem) : nullptr;
}

// A JSON file's Validate: as F8 checks a JSON document in the editor.
std::unique_ptr<LValidateResults> ValidateJSONFile(const LExplorerRunItem& item,
                                                   const LExplorerRunSettings& settings) {
    if (!item.isJSONSchema && item.jsonSchema.empty())
        return CheckJSONFileSyntax(item, settings);
    LValidateItem validateItem;
    validateItem.m_path = item.path;
    validateItem.m_externalSchema = item.jsonSchema;
    LJSONSchemaFileValidator validator;
    validator.Init(settings.catalog, settings.loader, false);
    return item.isJSONSchema ? validator.ValidateSchema(validateItem) : validator.Validate(validateItem);
}

} // namespace

std::unique_ptr<LValidateResults> CheckJSONRunItem(const LExplorerRunItem& item, bool validate,
                                                   const LExplorerRunSettings& settings) {
    return validate ? ValidateJSONFile(item, settings) : CheckJSONFileSyntax(item, settings);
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
    // A JSON Schema check needs its schema, which the results do not keep; Schematron and the
    // tasks are not run again.
    const LResultsKind kind = results.m_kind;
    if (kind != LResultsKind::Validation && kind != LResultsKind::WellFormed &&
        kind != LResultsKind::JsonSyntax)
        return false;
    item.path = results.m_path;
    item.externalSchema.clear();
    if (kind == LResultsKind::JsonSyntax) {
        item.check = LExplorerCheck::JSONSyntax;
        return !results.m_usesExternalSchema;
    }
    if (kind == LResultsKind::WellFormed) {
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

namespace {

// The report keeps copies: the records may change once the run has ended.
void ShowCheckReport(LExplorerCheck check, std::size_t itemCount,
                     const std::vector<std::unique_ptr<LValidateResults>>& copies, LExplorerRunReport& report,
                     LExplorerRunOutcome& outcome) {
    if (itemCount < 2 || copies.empty())
        return;
    std::vector<const LValidateResults*> shown;
    for (const auto& copy : copies)
        shown.push_back(copy.get());
    report.ShowReport(ReportCaption(check), shown, false);
    outcome.reportShown = true;
}

// The JSON check reads open documents through the loader: on the GUI thread, one file after
// the other, without the "Running" dialog.
LExplorerRunOutcome RunJSONCheck(const std::vector<LExplorerRunItem>& items,
                                 const LExplorerRunSettings& settings, LExplorerRunReport& report) {
    LExplorerRunOutcome outcome;
    std::vector<std::unique_ptr<LValidateResults>> copies;
    for (const LExplorerRunItem& item : items) {
        if (!item.isFile)
            continue;
        std::unique_ptr<LValidateResults> results = IrregularFileResults(item.path);
        if (!results)
            results = CheckJSONFileSyntax(item, settings);
        if (results) {
            results->m_time = Now(settings);
            copies.push_back(results->Clone(-1));
            report.StoreResults(item, std::move(results));
            ++outcome.checked;
        }
    }
    ShowCheckReport(LExplorerCheck::JSONSyntax, items.size(), copies, report, outcome);
    return outcome;
}

// What the workers hand over, in the order of the items: a file's results, null for an entry
// that is no file, a file not checked after Cancel, or one the engine gave up on.
struct CheckedEntry {
    std::unique_ptr<LValidateResults> results;
};

} // namespace

LExplorerRunOutcome RunExplorerCheck(LExplorerCheck check, const std::vector<LExplorerRunItem>& items,
                                     const LExplorerRunSettings& settings, LExplorerRunPump& pump,
                                     LExplorerRunStatus& status, LExplorerRunReport& report) {
    if (check == LExplorerCheck::JSONSyntax)
        return RunJSONCheck(items, settings, report);
    LExplorerRunOutcome outcome;
    const bool validate = check == LExplorerCheck::Validate;
    const std::size_t files =
        std::count_if(items.begin(), items.end(), [](const LExplorerRunItem& item) { return item.isFile; });
    // The files are checked side by side, one worker per core, as the console tool does; the
    // GUI thread takes their results in the items' order and pumps between them. Files that
    // name the same unchanged schemas the same way share their compiled grammars; any other
    // file compiles its own, as a single check does (declared before the validators, which
    // point to it). Each worker has a validator of its own, made here.
    LXercesGrammarCache grammars;
    const unsigned workers = static_cast<unsigned>(
        std::clamp<std::size_t>(files, 1, settings.workers ? settings.workers : UsableCores()));
    std::vector<std::unique_ptr<LXercesValidator>> validators;
    for (unsigned i = 0; i < workers; ++i) {
        auto validator = std::make_unique<LXercesValidator>();
        validator->SetSAXMode(true);
        if (validate)
            validator->SetGrammarCache(&grammars);
        // The files as they are on disk: an open document's text is the GUI thread's.
        if (!validator->Init(settings.catalog, nullptr, false))
            return outcome;
        validator->ApplyParserSettings();
        validators.push_back(std::move(validator));
    }
    pump.Begin(RunningText(check));

    // Cancel ends the run with the file in hand: the next one the results are awaited of. The
    // workers skip every file after it, and what they did beyond it is not taken.
    constexpr std::size_t kNoCancel = std::numeric_limits<std::size_t>::max();
    std::atomic<std::size_t> last{kNoCancel};
    std::size_t awaited = 0; // the entry whose results come next (GUI thread)
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::pair<std::size_t, CheckedEntry>> ready;
    bool finished = false;
    std::atomic<unsigned> nextValidator{0};
    std::thread deliverer([&] {
        RunOrdered<CheckedEntry>(
            items.size(), workers, OrderedLimits{std::size_t(workers) * 16},
            [&] {
                return [&, validator = validators[nextValidator++].get()](std::size_t index) {
                    CheckedEntry entry;
                    const LExplorerRunItem& item = items[index];
                    // A JSON file is checked as JSON: here, unless the check reads open documents
                    // (through the loader, on the GUI thread when its results are taken).
                    if (!item.isFile || index > last.load(std::memory_order_relaxed) ||
                        (item.isJSON && settings.loader))
                        return entry;
                    try {
                        if (item.isJSON) {
                            entry.results = IrregularFileResults(item.path);
                            if (!entry.results)
                                entry.results = validate ? ValidateJSONFile(item, settings)
                                                         : CheckJSONFileSyntax(item, settings);
                            if (entry.results && validate)
                                ReadLineSnippets(*entry.results);
                            return entry;
                        }
                        // A FIFO would block the run: such a row gets its reason instead of a check.
                        entry.results = IrregularFileResults(item.path);
                        if (!entry.results) {
                            LValidateItem validateItem;
                            validateItem.m_path = item.path;
                            validateItem.m_resultLimit = settings.resultLimit;
                            entry.results = validate ? validator->Validate(validateItem)
                                                     : validator->CheckWellFormed(validateItem);
                            if (entry.results && validate)
                                ReadLineSnippets(*entry.results);
                        }
                    } catch (...) {
                        // Out of memory: the file stays unchecked.
                        entry.results.reset();
                    }
                    return entry;
                };
            },
            [&](std::size_t index, CheckedEntry&& entry) {
                {
                    std::lock_guard lock(mutex);
                    ready.emplace_back(index, std::move(entry));
                }
                arrived.notify_one();
            },
            [] {}, [](const CheckedEntry&) { return std::size_t(0); });
        {
            std::lock_guard lock(mutex);
            finished = true;
        }
        arrived.notify_one();
    });

    std::vector<std::unique_ptr<LValidateResults>> copies;
    auto cancel = [&] {
        if (pump.PumpAndCheckCancel() && !outcome.cancelled) {
            outcome.cancelled = true;
            last = awaited;
        }
    };
    for (;;) {
        std::deque<std::pair<std::size_t, CheckedEntry>> taken;
        bool ended = false;
        {
            std::unique_lock lock(mutex);
            // The window paints and answers while a file takes long; after Cancel it does so
            // until the files in hand are done.
            arrived.wait_for(lock, std::chrono::milliseconds(20), [&] { return !ready.empty() || finished; });
            taken.swap(ready);
            ended = finished;
        }
        if (taken.empty() && !ended) {
            cancel();
            continue;
        }
        for (auto& [index, entry] : taken) {
            awaited = index + 1;
            if (index > last.load(std::memory_order_relaxed))
                continue;
            const LExplorerRunItem& item = items[index];
            if (item.isFile && item.isJSON && settings.loader) {
                entry.results = IrregularFileResults(item.path);
                if (!entry.results)
                    entry.results =
                        validate ? ValidateJSONFile(item, settings) : CheckJSONFileSyntax(item, settings);
                if (entry.results && validate)
                    ReadLineSnippets(*entry.results);
            }
            if (entry.results) {
                status.SetStatusText((validate ? u"Validating: " : u"Well-formed checking: ") + item.path);
                entry.results->m_time = Now(settings);
                copies.push_back(entry.results->Clone(-1));
                report.StoreResults(item, std::move(entry.results));
                ++outcome.checked;
            }
            // After every entry, checked or not.
            if (!outcome.cancelled)
                cancel();
        }
        if (ended)
            break;
    }
    deliverer.join();
    pump.End();
    status.SetStatusText({});
    ShowCheckReport(check, items.size(), copies, report, outcome);
    return outcome;
}

std::u16string FindInvalidNothingFoundMessage(bool wellFormed, std::int32_t checked, bool cancelled) {
    if (checked <= 0)
        return wellFormed ? u"No files found for well-formed check." : u"No files found to validate.";
    // Files were checked and none failed: say how many, so that it never reads as an empty walk.
    const std::u16string count = qv::Utf8ToUtf16(std::to_string(checked));
    return u"No invalid files among " + count + (checked == 1 ? u" file" : u" files") + u" checked" +
           (cancelled ? u" before Cancel." : u".");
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
        report.ShowMessage(
            FindInvalidNothingFoundMessage(wellFormed, run.GetCheckedCount(), outcome.cancelled));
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
    // A Cancel pressed as "Running" came up counts before the work starts.
    if (pump.PumpAndCheckCancel())
        stop = true;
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
