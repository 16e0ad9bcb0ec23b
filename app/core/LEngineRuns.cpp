#include "app/core/LEngineRuns.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "app/core/EngineCommands.h"
#include "app/core/SessionEnvironment.h"
#include "engine/java/LJavaStop.h"
#include "engine/results/LValidateItem.h"
#include "engine/results/LValidateResults.h"
#include "engine/schematron/LSchematronSettings.h"
#include "engine/schematron/LSchematron_XSLEngine.h"
#include "engine/tasks/LTaskElementXSLTransformation.h"
#include "engine/util/OrderedWorkers.h"
#include "engine/util/PathUtils.h"
#include "engine/util/RunLedger.h"
#include "engine/validation/LRelaxNGValidator.h"
#include "engine/validation/LXercesValidator.h"
#include "engine/validation/SchemaReferences.h"
#include "engine/xml/LXMLInfo.h"
#include "engine/xml/ScanXMLInfo.h"
#include "engine/xslt/LXSLEngine.h"
#include "platform/AtomicFile.h"
#include "platform/AtomicFileGroup.h"
#include "platform/FileKind.h"
#include "platform/UiHooks.h"
#include "platform/Utf.h"

namespace {

std::int64_t Now(const LExplorerRunSettings& settings) {
    return settings.clock ? settings.clock() : static_cast<std::int64_t>(std::time(nullptr));
}

constexpr const char16_t* kInputOfTheRun = u"it is an input of the run";

void TellTransformFailure(const std::u16string& input, const std::u16string& reason) {
    qv::GetUiHooks().ShowMessage(u"Error on transforming: " + input + u"\n\n" + reason, u"",
                                 qv::MessageKind::Error);
}

// A file of the selection that is still there.
bool IsPresentFile(const LExplorerRunItem& item) {
    return item.isFile && !item.isFolder && PathExists(item.path);
}

// The report keeps copies: the records may change once the run has ended.
void ShowCopies(const std::u16string& caption, const std::vector<std::unique_ptr<LValidateResults>>& copies,
                LExplorerRunReport& report, LExplorerRunOutcome& outcome) {
    std::vector<const LValidateResults*> shown;
    for (const auto& copy : copies)
        shown.push_back(copy.get());
    report.ShowReport(caption, shown, false);
    outcome.reportShown = true;
}

} // namespace

LTransformRunOutcome RunExplorerTransform(const std::vector<LExplorerRunItem>& items,
                                          const LTransformOptions& options, LXSLEngine* engine,
                                          LExplorerRunPump& pump, LExplorerRunStatus& status,
                                          LTransformRunHost& host) {
    LTransformRunOutcome outcome;
    LTaskElementXSLTransformation task;
    task.m_engine = engine;
    task.m_stylesheet = options.stylesheet;
    task.m_interactive = true;
    task.m_askForOutput = options.askForOutput;
    task.m_outputFolder = options.outputFolder;
    task.m_outputName = options.outputName;
    task.m_outputExtension = options.outputExtension;
    task.m_createFolders = options.createFolders;
    task.m_takeInputName = options.takeInputName;
    // Every selected file is the run's before the first output is written: no output (main or
    // secondary) replaces a file the run transforms later or did before.
    LRunLedger ledger;
    for (const LExplorerRunItem& item : items)
        if (item.isFile && !item.isFolder)
            ledger.Add(item.path, kInputOfTheRun);
    // An output may be written before a later input is read: what each names (a DTD, an
    // entity, a schema) is the run's from the start.
    if (items.size() > 1)
        for (const LExplorerRunItem& item : items)
            if (item.isFile && !item.isFolder)
                EnterDocumentReferences(ledger, item.path);
    task.m_ledger = &ledger;

    // The outputs go in place in groups: one wait for the disk for many files. An output is
    // done (and opened) once its group is in place.
    qv::AtomicFileGroup group;
    struct Written {
        std::u16string input;
        std::u16string output;
    };
    std::vector<Written> waiting;
    if (engine)
        engine->SetOutputGroup(&group);
    auto commit = [&] {
        // Asked again as each takes its place: a later input may have read it meanwhile.
        const std::vector<qv::AtomicFileGroup::Failure> failures = group.Commit(
            [&ledger](const std::string& target) { return ledger.Refusal(qv::NativeToPath(target)); });
        for (const Written& written : waiting) {
            const std::string target = qv::ReplacedFile(qv::PathToNative(written.output));
            const auto failure = std::find_if(failures.begin(), failures.end(),
                                              [&](const auto& f) { return f.target == target; });
            if (failure != failures.end()) {
                ++outcome.failed;
                TellTransformFailure(written.input, failure->errorText);
                continue;
            }
            outcome.outputs.push_back(written.output);
            if (options.openInStandardApplication)
                host.OpenInStandardApplication(written.output);
            if (options.openInEditor)
                host.OpenInEditor(written.output);
        }
        waiting.clear();
    };

    // Save dialogs come one per file: no "Running" dialog in front of them.
    const bool showRunning = !options.askForOutput;
    if (showRunning)
        pump.Begin(u"XSL transformation in progress...");
    for (const LExplorerRunItem& item : items) {
        if (!IsPresentFile(item))
            continue;
        // A FIFO would block the run: told and passed over.
        if (const std::u16string refused = qv::NotRegularFileReason(qv::PathToNative(item.path));
            !refused.empty()) {
            ++outcome.failed;
            TellTransformFailure(item.path, refused);
            continue;
        }
        status.SetStatusText(u"Transforming: " + item.path);
        task.m_input = item.path;
        ++task.m_counter;
        task.m_output.clear();
        task.m_message.clear();
        if (task.Run()) {
            waiting.push_back({item.path, task.m_output});
            if (group.Pending() == 0 || group.Full())
                commit();
        } else {
            ++outcome.failed;
            TellTransformFailure(item.path, task.m_message);
        }
        if (pump.PumpAndCheckCancel()) {
            outcome.cancelled = true;
            break;
        }
    }
    commit();
    if (engine)
        engine->SetOutputGroup(nullptr);
    if (showRunning)
        pump.End();
    status.SetStatusText({});
    return outcome;
}

LTransformRunOutcome RunXSLTool(const CTool& tool, const std::vector<std::u16string>& selectedPaths,
                                LXSLEngine* engine, LExplorerRunPump& pump, LTransformRunHost& host) {
    LTransformRunOutcome outcome;
    const std::vector<LXSLToolStep> steps = PlanXSLToolRuns(tool, selectedPaths);
    if (steps.empty())
        return outcome;
    pump.Begin(u"Running " + tool.m_Title + u"...");
    LRunLedger ledger;
    for (const LXSLToolStep& step : steps)
        ledger.Add(step.input, kInputOfTheRun);
    for (const LXSLToolStep& step : steps) {
        if (const std::u16string refused = qv::NotRegularFileReason(qv::PathToNative(step.input));
            !refused.empty()) {
            ++outcome.failed;
            TellTransformFailure(step.input, refused);
            continue;
        }
        LTaskElementXSLTransformation task;
        task.m_engine = engine;
        task.m_ledger = &ledger;
        task.m_stylesheet = tool.m_XSL;
        task.m_interactive = true;
        // Without an output pattern the user names the output.
        task.m_askForOutput = step.output.empty();
        task.m_input = step.input;
        task.m_output = step.output;
        if (task.Run()) {
            outcome.outputs.push_back(task.m_output);
            host.OpenInStandardApplication(task.m_output);
        } else {
            ++outcome.failed;
            TellTransformFailure(step.input, task.m_message);
        }
        if (pump.PumpAndCheckCancel()) {
            outcome.cancelled = true;
            break;
        }
    }
    pump.End();
    return outcome;
}

LExplorerRunOutcome RunExplorerSpecificSchema(const std::vector<LExplorerRunItem>& items,
                                              const std::u16string& schemaUrl, bool relaxNG,
                                              const LExplorerRunSettings& settings, LExplorerRunPump& pump,
                                              LExplorerRunStatus& status, LExplorerRunReport& report) {
    LExplorerRunOutcome outcome;
    LXercesValidator xerces;
    LRelaxNGValidator relax;
    LValidatorBase& validator = relaxNG ? static_cast<LValidatorBase&>(relax) : xerces;
    if (!relaxNG) {
        xerces.SetSAXMode(true);
        if (!xerces.Init(settings.catalog, settings.loader, false))
            return outcome;
        xerces.ApplyParserSettings();
    }
    pump.Begin(u"XML validation in progress...");
    std::vector<std::unique_ptr<LValidateResults>> copies;
    for (const LExplorerRunItem& item : items) {
        if (IsPresentFile(item)) {
            status.SetStatusText(u"Validating: " + item.path);
            LValidateItem validateItem;
            validateItem.m_path = item.path;
            validateItem.m_externalSchema = schemaUrl;
            std::unique_ptr<LValidateResults> results = IrregularFileResults(item.path);
            if (!results)
                results = validator.Validate(validateItem);
            if (results) {
                results->m_time = Now(settings);
                results->m_externalSchemaPath = schemaUrl;
                copies.push_back(results->Clone(-1));
                report.StoreResults(item, std::move(results));
                ++outcome.checked;
            }
        }
        if (pump.PumpAndCheckCancel()) {
            outcome.cancelled = true;
            break;
        }
    }
    pump.End();
    status.SetStatusText({});
    if (items.size() > 1 && !copies.empty())
        ShowCopies(u"Validation results", copies, report, outcome);
    return outcome;
}

LExplorerRunOutcome RunExplorerSchematron(const std::vector<LExplorerRunItem>& items, LXSLEngine& engine,
                                          LSchematronSettings& schematronSettings,
                                          const LExplorerRunSettings& settings, LExplorerRunPump& pump,
                                          LExplorerRunStatus& status, LExplorerRunReport& report) {
    LExplorerRunOutcome outcome;
    const char16_t* target =
        schematronSettings.m_piName.empty() ? nullptr : schematronSettings.m_piName.c_str();
    std::vector<LExplorerRunItem> files = items;
    bool chosenSchema = false;
    LSchematron_XSLEngine chosen(&engine, &schematronSettings);
    chosen.m_writeTemporaryStylesheet = schematronSettings.m_transformFromDisk;
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (it->isFile && !it->isFolder && HasFileExtension(it->path, u"sch")) {
            chosen.SetSchema(it->path, true);
            LXMLInfo info;
            ScanXMLInfo(nullptr, it->path, info, target, true);
            chosen.SelectSkeletonXSL(info);
            if (chosen.GetSkeletonPath().empty()) {
                qv::GetUiHooks().ShowMessage(kNoSkeletonMessage, u"", qv::MessageKind::Information);
                return outcome;
            }
            files.erase(it);
            chosenSchema = true;
            break;
        }
    }
    qv::WaitCursor wait;
    pump.Begin(u"Schematron validation in progress...");

    // The files are checked on a thread of the run's own, whose runs of files with one schema
    // (all of them with a chosen schema, else the next files that name the same one) go to the
    // Java workers side by side, one per core, the validation stylesheet made once per run. The
    // GUI thread takes the results in the files' order and pumps meanwhile; Cancel (and the
    // session's end) raises the stop, which ends the checks in hand at their next step on every
    // worker, and nothing that comes after is taken.
    const unsigned workers = settings.workers ? settings.workers : UsableCores();
    LJavaStop stop;
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::pair<std::size_t, std::unique_ptr<LValidateResults>>> ready;
    bool finished = false;
    std::exception_ptr failure;
    auto hand = [&](std::size_t index, std::unique_ptr<LValidateResults> results) {
        if (!results)
            return;
        {
            std::lock_guard lock(mutex);
            ready.emplace_back(index, std::move(results));
        }
        arrived.notify_one();
    };
    std::thread checker([&] {
        try {
            std::vector<std::size_t> run; // places in files
            std::unique_ptr<LSchematron_XSLEngine> runValidator;
            auto check = [&] {
                // After a stop nothing more is checked: the stylesheet is not even made.
                if (run.empty() || stop.IsRequested()) {
                    run.clear();
                    runValidator.reset();
                    return;
                }
                std::vector<LValidateItem> checks(run.size());
                for (std::size_t k = 0; k < run.size(); ++k)
                    checks[k].m_path = files[run[k]].path;
                LSchematron_XSLEngine& validator = runValidator ? *runValidator : chosen;
                validator.ValidateEach(
                    checks, workers,
                    [&](std::size_t k, std::unique_ptr<LValidateResults> results) {
                        hand(run[k], std::move(results));
                    },
                    &stop);
                run.clear();
                runValidator.reset();
            };
            for (std::size_t i = 0; i < files.size() && !stop.IsRequested(); ++i) {
                const LExplorerRunItem& item = files[i];
                if (!IsPresentFile(item))
                    continue;
                // A FIFO would block the run: passed over with its reason.
                std::unique_ptr<LValidateResults> results = IrregularFileResults(item.path);
                // Without a chosen schema each file names its own: one file's schema never
                // serves a file that names another.
                std::unique_ptr<LSchematron_XSLEngine> own;
                if (!results && !chosenSchema) {
                    own = std::make_unique<LSchematron_XSLEngine>(&engine, &schematronSettings);
                    own->m_writeTemporaryStylesheet = schematronSettings.m_transformFromDisk;
                    if (!own->SetSchemaFromInstance(item.path))
                        results = MakeRulesResults(
                            item.path, u"Unable to resolve path to Schematron schema file.\n"
                                       u"No Processing Instruction available in the XML instance file.");
                }
                if (results) {
                    check();
                    hand(i, std::move(results));
                    continue;
                }
                if (own && runValidator && own->GetSchemaPath() != runValidator->GetSchemaPath())
                    check();
                if (own && !runValidator)
                    runValidator = std::move(own);
                run.push_back(i);
            }
            check();
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard lock(mutex);
            finished = true;
        }
        arrived.notify_one();
    });

    std::vector<std::unique_ptr<LValidateResults>> copies;
    for (;;) {
        std::deque<std::pair<std::size_t, std::unique_ptr<LValidateResults>>> taken;
        bool ended = false;
        {
            std::unique_lock lock(mutex);
            // The window paints and answers while a file takes long; after Cancel it does so
            // until the checks in hand have ended.
            arrived.wait_for(lock, std::chrono::milliseconds(20), [&] { return !ready.empty() || finished; });
            taken.swap(ready);
            ended = finished;
        }
        for (auto& [index, results] : taken) {
            if (outcome.cancelled)
                break;
            // Several files are checked at once on the workers: the status names each as its
            // results come in, the run's visible step.
            status.SetStatusText(u"Validating: " + files[index].path);
            results->m_time = Now(settings);
            copies.push_back(results->Clone(-1));
            report.StoreResults(files[index], std::move(results));
            ++outcome.checked;
        }
        if (ended)
            break;
        // Pumped on every pass: after Cancel the window still paints until the checks end.
        const bool cancel = pump.PumpAndCheckCancel() || IsSessionEnding();
        if (cancel && !outcome.cancelled) {
            outcome.cancelled = true;
            stop.Request();
        }
    }
    checker.join();
    pump.End();
    status.SetStatusText({});
    if (failure)
        std::rethrow_exception(failure);
    if (!copies.empty())
        ShowCopies(u"Schematron results", copies, report, outcome);
    return outcome;
}
