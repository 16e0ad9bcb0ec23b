#include "cli/QuorvinMain.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <xercesc/util/XMLException.hpp>

#include "cli/BatchMode.h"
#include "cli/ConsoleOutput.h"
#include "cli/ExitCodes.h"
#include "cli/LBatchValidation.h"
#include "cli/LToolCommandLine.h"
#include "engine/batch/LBatchSettings.h"
#include "engine/catalog/LXMLCatalog.h"
#include "engine/results/LValidateItem.h"
#include "engine/results/LValidateResults.h"
#include "engine/tasks/LTaskElementFactory.h"
#include "engine/util/OrderedWorkers.h"
#include "engine/util/PathUtils.h"
#include "engine/validation/LXercesValidator.h"
#include "engine/validation/XercesHooks.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/AbsolutePath.h"
#include "platform/Utf.h"
#include "json/convert/JSONTaskElements.h"

using namespace qv::cli;

namespace {

constexpr std::string_view kBanner = "XML Ostrelin command-line Tool\n\n";
constexpr std::string_view kFinished = "\nFinished processing\n";
constexpr const char* kWorkersVariable = "QUORVIN_WORKERS";
// How far the workers may run ahead of the printing, per worker: enough that a slow file (or a
// worker the system set aside for a while) does not leave the others idle. The texts waiting to
// be printed are bounded apart from that (records of many files at their cap).
constexpr std::size_t kFilesAheadPerWorker = 1024;
constexpr std::size_t kTextAheadBytes = 16u * 1024u * 1024u;
constexpr std::u16string_view kDashHint = u" File names that begin with \"-\" go after \"--\".";

// A relative path made absolute against the given folder; unchanged when that is unknown.
std::u16string AbsoluteFrom(const std::u16string& folder, const std::u16string& path) {
    return folder.empty() ? path : qv::AbsolutePath(path, folder);
}

// The user catalog in the data folder; a missing or broken catalog leaves it empty.
void LoadUserCatalog(LXMLCatalog& catalog, std::u16string folder) {
    if (folder.empty())
        return;
    while (!folder.empty() && folder.back() == u'/')
        folder.pop_back();
    catalog.SetUserCatalogPath(folder + u"/validation_catalog.xml");
    catalog.Load();
}

// What every check of a run shares.
struct CheckOptions {
    LXMLCatalog* catalog = nullptr; // null when the parser could not start
    std::u16string workingFolder;   // relative files are taken from here
    std::u16string schema;          // -v -s: absolute
    unsigned workers = 1;           // threads that check files side by side
    // Compiled schemas shared by the checks of a run; null when every document compiles its own.
    LXercesGrammarCache* grammars = nullptr;
};

// A validator that one thread keeps between its files, where the mode allows it.
using ValidatorSlot = std::unique_ptr<LXercesValidator>;

// A validator set up as the tool uses it: the catalog, no document loader, no forced pool.
std::unique_ptr<LXercesValidator> MakeValidator(LXMLCatalog* catalog, bool saxMode) {
    auto validator = std::make_unique<LXercesValidator>(nullptr);
    validator->SetSAXMode(saxMode);
    validator->Init(catalog, nullptr, false);
    return validator;
}

std::unique_ptr<LValidateResults> ValidateOne(const std::u16string& file, const CheckOptions& options,
                                              ValidatorSlot& kept) {
    LValidateItem item;
    item.m_path = AbsoluteFrom(options.workingFolder, file);
    item.m_externalSchema = options.schema;
    if (!options.grammars) {
        // A fresh validator per file: no grammar or schema setting carries over to the next.
        return MakeValidator(options.catalog, true)->Validate(item);
    }
    // A thread keeps its validator: its parsers are reset by every validation, which
    // clears the schema settings it made, and the grammars it does not compile itself come
    // only from the shared cache, for documents that name the same unchanged schemas.
    if (!kept) {
        kept = MakeValidator(options.catalog, true);
        kept->SetGrammarCache(options.grammars);
    }
    return kept->Validate(item);
}

std::unique_ptr<LValidateResults> CheckWellFormedOne(const std::u16string& file, const CheckOptions& options,
                                                     ValidatorSlot& kept) {
    LValidateItem item;
    item.m_path = AbsoluteFrom(options.workingFolder, file);
    // One validator serves every file: each check builds its own reader and keeps no state,
    // and setting up parsers per file would cost more than checking a small file.
    if (!kept)
        kept = MakeValidator(options.catalog, false);
    return kept->CheckWellFormed(item);
}

using CheckFunction = std::unique_ptr<LValidateResults> (*)(const std::u16string&, const CheckOptions&,
                                                            ValidatorSlot&);

// The check of one file, apart from printing. An exception that escapes the engine (out of
// memory) leaves the file without results, which is reported, not lost.
std::unique_ptr<LValidateResults> CheckFile(CheckFunction check, const std::u16string& file,
                                            const CheckOptions& options, ValidatorSlot& kept) {
    if (!options.catalog)
        return nullptr;
    try {
        return check(file, options, kept);
    } catch (const std::bad_alloc&) {
    } catch (const xercesc::XMLException&) {
    }
    kept.reset(); // rebuilt for the next file after a failure
    return nullptr;
}

// The console's word for each outcome, by mode. A check that did not run to its end shows its
// general message, else the not-started text.
struct OutcomeWords {
    LValidateResults::Outcome outcome;
    std::u16string_view validation;
    std::u16string_view wellFormed;
};
constexpr OutcomeWords kOutcomeWords[] = {
    {LValidateResults::Outcome::Passed, u"valid", u"well-formed"},
    {LValidateResults::Outcome::Failed, u"invalid", u"failed"},
    {LValidateResults::Outcome::FailedWithoutReference, u"invalid", u"failed"},
    {LValidateResults::Outcome::NoReference, u"no schema/DTD reference", u"no schema/DTD reference"},
};

std::u16string StatusText(const LValidateResults* results, bool wellFormedCheck) {
    if (!results)
        return std::u16string(NotStartedText(wellFormedCheck));
    const LValidateResults::Outcome outcome = results->GetOutcome();
    for (const OutcomeWords& words : kOutcomeWords)
        if (words.outcome == outcome)
            return std::u16string(wellFormedCheck ? words.wellFormed : words.validation);
    return results->m_generalMessage.empty() ? std::u16string(NotStartedText(wellFormedCheck))
                                             : results->m_generalMessage;
}

// The line of one file, and its records with -verbose, appended to the text. False when the
// file did not pass.
bool FormatFile(std::string& text, const std::u16string& file, const LValidateResults* results,
                bool wellFormedCheck, bool verbose) {
    AppendLine(text, file + u": " + StatusText(results, wellFormedCheck));
    if (results && verbose && results->m_done)
        AppendValidationResults(text, *results);
    return results && results->Passed();
}

bool PrintFile(std::ostream& out, const std::u16string& file, const LValidateResults* results,
               bool wellFormedCheck, bool verbose) {
    std::string text;
    const bool passed = FormatFile(text, file, results, wellFormedCheck, verbose);
    out.write(text.data(), static_cast<std::streamsize>(text.size())).flush();
    return passed;
}

// What a worker hands over for one file: its text, ready to print.
struct FileText {
    std::string text;
    bool passed = false;
};

// Checks the files on several threads; each file's text is printed as soon as it and every file
// before it are checked, in command-line order: the output is that of one thread. The workers
// write the texts and free the results themselves: freeing another thread's memory contends for
// its allocator, and the printing thread would hold every worker up.
int RunChecksSideBySide(const LToolCommandLine& commandLine, const CheckOptions& options, std::ostream& out) {
    const bool wellFormedCheck = commandLine.m_mode == LToolCommandLine::Mode::WellFormed;
    const CheckFunction check = wellFormedCheck ? CheckWellFormedOne : ValidateOne;
    const std::vector<std::u16string>& files = commandLine.m_files;
    int exitCode = kExitOk;
    RunOrdered<FileText>(
        files.size(), options.workers,
        OrderedLimits{std::min(files.size(), std::size_t(options.workers) * kFilesAheadPerWorker),
                      kTextAheadBytes},
        [&] {
            return [&, kept = ValidatorSlot()](std::size_t index) mutable -> FileText {
                FileText result;
                try {
                    std::unique_ptr<LValidateResults> results = CheckFile(check, files[index], options, kept);
                    result.passed = FormatFile(result.text, files[index], results.get(), wellFormedCheck,
                                               commandLine.m_verbose);
                } catch (...) {
                    // Out of memory: the file shows as not checked.
                    kept.reset();
                    result = FileText();
                    try {
                        FormatFile(result.text, files[index], nullptr, wellFormedCheck,
                                   commandLine.m_verbose);
                    } catch (...) {
                    }
                }
                return result;
            };
        },
        [&](std::size_t, FileText&& result) {
            out.write(result.text.data(), static_cast<std::streamsize>(result.text.size()));
            if (!result.passed)
                exitCode = kExitFilesFailed;
        },
        // Written lines reach the console whenever the printing waits, and at the end.
        [&] { out.flush(); }, [](const FileText& result) { return result.text.size(); });
    out.flush();
    return exitCode;
}

// Checks every file, then prints every file's line in command-line order. Every file that did
// not pass makes the exit code kExitFilesFailed.
int RunChecks(const LToolCommandLine& commandLine, const CheckOptions& options, std::ostream& out) {
    if (options.workers > 1 && commandLine.m_files.size() > 1)
        return RunChecksSideBySide(commandLine, options, out);
    const bool wellFormedCheck = commandLine.m_mode == LToolCommandLine::Mode::WellFormed;
    const CheckFunction check = wellFormedCheck ? CheckWellFormedOne : ValidateOne;
    ValidatorSlot kept;
    std::vector<std::unique_ptr<LValidateResults>> collected;
    collected.reserve(commandLine.m_files.size());
    for (const std::u16string& file : commandLine.m_files)
        collected.push_back(CheckFile(check, file, options, kept));
    kept.reset();

    int exitCode = kExitOk;
    for (std::size_t i = 0; i < collected.size(); ++i) {
        if (!PrintFile(out, commandLine.m_files[i], collected[i].get(), wellFormedCheck,
                       commandLine.m_verbose))
            exitCode = kExitFilesFailed;
        collected[i].reset();
    }
    return exitCode;
}

// Hands a batch with signature units to the program that signs, with the same arguments and
// environment; returns only when that program cannot be started.
void HandOverToSigningProgram(const std::vector<std::u16string>& args, const std::u16string& program) {
    std::vector<std::string> native;
    native.reserve(args.size());
    for (const std::u16string& arg : args)
        native.push_back(qv::PathToNative(arg));
    std::vector<char*> argv;
    for (std::string& arg : native)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string path = qv::PathToNative(program);
    ::execv(path.c_str(), argv.data());
}

// The threads that check files: QUORVIN_WORKERS when it is set to a number from 1 to
// kMaxWorkers, else one per core this process may run on.
unsigned ResolveWorkers(const QuorvinEnvironment& environment, std::ostream& err) {
    if (environment.workers > 0)
        return environment.workers;
    const unsigned cores = UsableCores();
    const std::string& setting = environment.workersSetting;
    if (setting.empty())
        return cores;
    if (const unsigned value = ParseWorkerCount(setting))
        return value;
    WriteLine(err, "Warning: " + std::string(kWorkersVariable) + "=\"" + setting +
                       "\" is not a number from 1 to " + std::to_string(kMaxWorkers) + "; " +
                       WorkersCheckTheFiles(cores));
    return cores;
}

} // namespace

int QuorvinMain(const std::vector<std::u16string>& args, std::ostream& out, std::ostream& err,
                const QuorvinEnvironment& environment) {
    // The task types that batch files may name.
    RegisterEngineTaskElements();
    RegisterJSONTaskElements();

    // Without the parser every check reports that it did not start. The signature library is
    // not started here: only signing and verifying need it, and scripts that run the tool once
    // per file pay for every library the start-up touches.
    const bool xmlReady = LXercesPlatform::Initialize();

    const LToolCommandLine commandLine(args);
    // A build whose XML library bypasses the engine's hooks would check by the library's own code.
    if (xmlReady && commandLine.m_mode != LToolCommandLine::Mode::Usage &&
        commandLine.m_mode != LToolCommandLine::Mode::Help && !xerceshooks::Took()) {
        WriteLine(err, u"Error: " + xerceshooks::RunSelfTest().refusal);
        LXercesPlatform::Terminate();
        return kExitHooksNotTaken;
    }
    // A batch with signature units runs whole in the program that signs, before anything is
    // printed here. Otherwise the settings read for that question are the batch's own.
    LBatchSettingsRead batchSettings;
    if (xmlReady && commandLine.m_mode == LToolCommandLine::Mode::Batch &&
        !environment.signingProgram.empty() &&
        BatchNeedsSigningProgram(AbsoluteFrom(environment.workingFolder, commandLine.m_settingsPath),
                                 &batchSettings)) {
        out.flush();
        err.flush();
        HandOverToSigningProgram(args, environment.signingProgram);
    }

    WriteLine(out, kBanner);
    int exitCode = kExitOk;
    {
        // Loaded when a validation or a batch runs: nothing else reads it.
        LXMLCatalog catalog;

        switch (commandLine.m_mode) {
        case LToolCommandLine::Mode::Usage:
            if (!commandLine.m_optionWithoutMode.empty())
                WriteLine(err,
                          u"Error: No file to check: \"" + commandLine.m_optionWithoutMode +
                              u"\" needs -v or -wf before it (a settings file of that name is given as \"./" +
                              commandLine.m_optionWithoutMode + u"\").");
            PrintUsage(err, commandLine.m_programName);
            exitCode = kExitUsage;
            break;
        case LToolCommandLine::Mode::Help:
            // Asked for: the answer, on standard output.
            PrintUsage(out, commandLine.m_programName);
            break;
        case LToolCommandLine::Mode::Batch:
            if (!xmlReady) {
                WriteLine(err, std::string_view("Internal error: Unable to access Xerces implementation.\n"));
                exitCode = kExitNoDomImplementation;
                break;
            }
            LoadUserCatalog(catalog, environment.dataFolder);
            {
                QuorvinEnvironment batch = environment;
                batch.workers = ResolveWorkers(environment, err);
                exitCode =
                    RunBatchMode(commandLine.m_settingsPath, batch, catalog, err, std::move(batchSettings));
            }
            break;
        case LToolCommandLine::Mode::Validate:
        case LToolCommandLine::Mode::WellFormed: {
            for (const std::u16string& option : commandLine.m_ignoredOptions)
                WriteLine(err, u"Warning: Unknown option \"" + option + u"\" ignored." +
                                   std::u16string(kDashHint));
            if (commandLine.m_files.empty()) {
                // Checking nothing is no success: a script would take it for one.
                WriteLine(err, u"Error: No file to check." + std::u16string(kDashHint));
                PrintUsage(err, commandLine.m_programName);
                exitCode = kExitUsage;
                break;
            }
            if (xmlReady && commandLine.m_mode == LToolCommandLine::Mode::Validate)
                LoadUserCatalog(catalog, environment.dataFolder);
            CheckOptions options;
            options.catalog = xmlReady ? &catalog : nullptr;
            options.workingFolder = environment.workingFolder;
            // The schema is resolved once, so that every file uses the same one.
            if (commandLine.m_schemaFlag && !commandLine.m_schemaPath.empty())
                options.schema = AbsoluteFrom(environment.workingFolder, commandLine.m_schemaPath);
            options.workers = ResolveWorkers(environment, err);
            std::unique_ptr<LXercesGrammarCache> grammars;
            // On one thread too: compiling a schema costs more than checking a small document.
            if (xmlReady && environment.shareGrammars && commandLine.m_files.size() > 1 &&
                commandLine.m_mode == LToolCommandLine::Mode::Validate) {
                grammars = std::make_unique<LXercesGrammarCache>();
                options.grammars = grammars.get();
            }
            exitCode = RunChecks(commandLine, options, out);
            break;
        }
        }
    }

    WriteLine(out, kFinished);
    if (xmlReady)
        LXercesPlatform::Terminate();
    // Results cut short (a full disk, a file-size limit, a closed pipe) must not pass for the
    // whole: the stream keeps the failure of any write since the start.
    out.flush();
    if (!out) {
        WriteLine(err, std::string_view("Error: The results could not all be written to the output."));
        exitCode = kExitOutputNotWritten;
    }
    return exitCode;
}

int QuorvinMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const QuorvinEnvironment& environment) {
    std::vector<std::u16string> wide;
    wide.reserve(args.size());
    for (const std::string& arg : args)
        wide.push_back(qv::NativeToPath(arg));
    return QuorvinMain(wide, out, err, environment);
}

QuorvinEnvironment QuorvinEnvironment::FromProcess() {
    QuorvinEnvironment environment;
    environment.workingFolder = qv::CurrentFolder();
    environment.dataFolder = GetAppDataFolder(u"Ostrelin");
    if (const char* workers = std::getenv(kWorkersVariable))
        environment.workersSetting = workers;
    // Beside this program; the program that signs hands nothing over.
    if (!GetSignatureBatchWork()) {
        std::error_code ec;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec)
            environment.signingProgram =
                qv::NativeToPath((self.parent_path() / qv::PathToNative(kSigningProgramName)).string());
    }
    return environment;
}
