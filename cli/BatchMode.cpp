#include "cli/BatchMode.h"

#include <memory>

#include <sys/stat.h>

#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>

#include "cli/ConsoleOutput.h"
#include "cli/ExitCodes.h"
#include "cli/LBatchValidation.h"
#include "cli/LDeferredSaxonEngine.h"
#include "cli/LTaskEngine.h"
#include "cli/LogTargets.h"
#include "cli/QuorvinMain.h"
#include "engine/batch/BatchPaths.h"
#include "engine/batch/LBatchLog.h"
#include "engine/batch/LBatchSettings.h"
#include "engine/batch/LBatchUnit.h"
#include "engine/catalog/LXMLCatalog.h"
#include "engine/java/LJavaRuntime.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/tasks/LTaskElement.h"
#include "engine/tasks/LTaskElementXSLTransformation.h"
#include "engine/util/PathUtils.h"
#include "engine/util/RunLedger.h"
#include "platform/AbsolutePath.h"
#include "platform/Folders.h"
#include "platform/UiHooks.h"
#include "platform/Utf.h"

using namespace qv::cli;
XERCES_CPP_NAMESPACE_USE

namespace {

std::u16string AbsoluteSettingsPath(const std::u16string& path, const QuorvinEnvironment& environment) {
    if (!IsRelativePath(path) || environment.workingFolder.empty())
        return path;
    return qv::AbsolutePath(path, environment.workingFolder);
}

void WriteLogError(std::ostream& err, const std::u16string& path, const std::u16string& reason) {
    WriteLine(err, u"Error: Unable to write log file to " + path + u"\nReason: " + reason + u"\n");
}

// A Schematron unit with files to walk: it transforms as soon as it finds one.
bool RunsSchematron(const LBatchSettings& settings) {
    for (const auto& unit : settings.GetUnits())
        if (unit && (unit->GetType() & kBatchUnitValidation) && unit->GetFolderSettings() &&
            static_cast<const LValidationBatchUnit&>(*unit).GetValidatorKind() == kValidatorSchematron)
            return true;
    return false;
}

} // namespace

bool BatchNeedsSigningProgram(const std::u16string& settingsPath, LBatchSettingsRead* read) {
    // A file that is not there (an address, too) is refused by the batch at once: nothing to
    // fetch or wait for.
    if (GetSignatureBatchWork() || !PathExists(settingsPath))
        return false;
    LBatchSettingsRead own;
    LBatchSettingsRead& done = read ? *read : own;
    done.tried = true;
    done.settings = std::make_unique<LBatchSettings>();
    if (!done.settings->LoadFromFile(settingsPath, &done.refusal)) {
        done.settings.reset();
        return false;
    }
    bool needed = false;
    for (const auto& unit : done.settings->GetUnits())
        if (unit && (unit->GetType() & (kBatchUnitDSIGSign | kBatchUnitDSIGVerify)))
            needed = true;
    return needed;
}

int RunBatchMode(const std::u16string& argument, const QuorvinEnvironment& environment, LXMLCatalog& catalog,
                 std::ostream& err, LBatchSettingsRead read) {
    const std::u16string settingsPath = AbsoluteSettingsPath(argument, environment);
    if (!PathExists(settingsPath)) {
        WriteLine(err, u"Error: Unable to find the settings xml file " + settingsPath + u"\n");
        return kExitSettingsNotFound;
    }

    LAppSettingsData record;
    LoadToolSettings(record);
    // As the desktop's start-up does: a machine where it never ran still finds its stylesheets.
    record.SetDefaultToolPaths(qv::ProgramFolder(), u"");

    // Java starts when a stylesheet first runs.
    LDeferredSaxonEngine xslEngine(record.m_JavaRuntimePath,
                                   MakeJavaClassPath(record.m_SaxonClassPath, qv::ProgramFolder()));

    if (!read.tried) {
        read.tried = true;
        read.settings = std::make_unique<LBatchSettings>();
        if (!read.settings->LoadFromFile(settingsPath, &read.refusal))
            read.settings.reset();
    }
    if (!read.settings) {
        WriteLine(err, u"Error: Unable to parse the settings xml file!\n" +
                           (read.refusal.empty() ? std::u16string() : u"Reason: " + read.refusal + u"\n"));
        return kExitSettingsUnreadable;
    }
    LBatchSettings& settings = *read.settings;
    for (const std::u16string& warning : settings.GetReadWarnings())
        WriteLine(err, u"Warning: " + warning + u"\n");
    std::u16string settingsFolder;
    SplitPath(settingsPath, settingsFolder);
    if (LTaskElement* task = settings.GetLogDocumentTask())
        task->SetBaseFolder(settingsFolder.c_str());
    if (settings.GetLogPath().empty()) {
        WriteLine(err,
                  std::string_view("Error: The settings xml does not specify a path for the log file!\n"));
        return kExitNoLogPath;
    }

    DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(u"LS");
    if (!implementation) {
        WriteLine(err, std::string_view("Internal error: Unable to access Xerces implementation.\n"));
        return kExitNoDomImplementation;
    }
    std::unique_ptr<DOMDocument, void (*)(DOMDocument*)> document(implementation->createDocument(),
                                                                  [](DOMDocument* d) { d->release(); });
    DOMElement* root = document->createElement(u"log");
    document->appendChild(root);
    LBatchLog log(document.get());
    log.SetRootElement(root);
    log.SetOmitTime(settings.GetOmitTime());
    log.SetUseXMLDateFormat(settings.GetUseXMLDateFormat());
    log.SetOmitResults(settings.GetOmitResults());
    log.SetErrorLimit(settings.GetErrorLimit());
    log.SetUseXInclude(settings.GetLogUseXInclude());
    // Nothing here reads the document: the entries of thousands of files stay text.
    log.SetEntriesAsTextOnly(true);
    const std::u16string logPath = ResolveBatchLogPath(settings.GetLogPath(), settingsFolder);
    log.SetLogPath(logPath);
    // A post-run transformation that names no input reads the finished log.
    if (LTaskElement* task = settings.GetLogDocumentTask(); task && task->GetType() == kTaskTransformXSL)
        if (auto& transform = static_cast<LTaskElementXSLTransformation&>(*task); transform.m_input.empty())
            transform.m_input = logPath;

    const LSignatureBatchWork* signing = GetSignatureBatchWork();
    std::unique_ptr<LTaskEngine> taskEngine = signing
                                                  ? signing->createTaskEngine(&xslEngine)
                                                  : std::make_unique<LNoCertificateTaskEngine>(&xslEngine);
    LBatchValidation runner(taskEngine.get());
    runner.m_workers = environment.workers > 0 ? environment.workers : 1;
    // One ledger of the run's files: every output (the log, a unit's conversion, the post-run
    // task's, every secondary output) is checked against it before it is written.
    LRunLedger ledger;
    // Java's start (a good part of a second) runs beside the ledger and the walks.
    if (RunsSchematron(settings))
        xslEngine.StartAhead();
    EnterBatchFiles(settings, settingsPath, runner, ledger);
    ledger.Add(catalog.GetUserCatalogPath(), LRunLedger::kCatalogFile);
    ledger.Add(catalog.GetStandardCatalogPath(), LRunLedger::kCatalogFile);
    // Before anything runs: a log that would destroy a file or cannot be written at all.
    if (LLogTargetProblem problem; !CheckLogTargets(settings, logPath, ledger, problem)) {
        WriteLogError(err, problem.path, problem.reason);
        return kExitLogNotWritten;
    }
    // What the run reads meanwhile (a DTD, an entity, a schema a document names) is asked again
    // at each write of the log. A file at the log path before the run may be one that a later
    // document names and reads: saves during the run leave it to the final write, which knows
    // everything the run read.
    struct stat logBefore {};
    const bool logWasThere = stat(qv::PathToNative(logPath).c_str(), &logBefore) == 0;
    log.SetWriteCheck([&ledger, logWasThere](const std::u16string& path, bool save) -> std::u16string {
        if (save && logWasThere)
            return u"a file was there before the run: it is replaced only at the end";
        return ledger.Reason(path, LRunLedger::Writer::Log);
    });
    runner.m_settingsPath = settingsPath;
    runner.m_logPath = logPath;
    runner.m_ledger = &ledger;
    xslEngine.SetRunLedger(&ledger);
    if (LTaskElement* task = settings.GetLogDocumentTask())
        task->m_ledger = &ledger;
    LBatchLog::RemoveStaleSpareFiles(logPath);
    runner.m_xsvFolder = record.m_XSVFolder;
    runner.m_workFolder = environment.dataFolder;
    runner.m_signingUnavailableText =
        u"Signing and verifying need the program " +
        (environment.signingProgram.empty() ? std::u16string(kSigningProgramName)
                                            : environment.signingProgram) +
        u", which is not installed.";

    int exitCode = kExitOk;
    // The log is complete before the log document's task reads it.
    runner.m_beforeLogTask = [&] {
        std::u16string errorText;
        if (!log.WriteLog(logPath, errorText)) {
            WriteLogError(err, logPath, errorText);
            exitCode = kExitLogNotWritten;
            return false;
        }
        if (!log.GetFailedSideFile().empty()) {
            WriteLogError(err, log.GetFailedSideFile(), log.GetSideFileError());
            exitCode = kExitLogNotWritten;
            return false;
        }
        return true;
    };
    if (!runner.Run(settings, log, record.m_SchematronSettings, catalog) && exitCode == kExitOk) {
        WriteLine(err, u"Error: The batch run returned a general error:\n" + runner.m_errorText + u"\n");
        exitCode = kExitBatchFailed;
    }
    // Files whose checks could not run because Java did not are in the log, but the run failed.
    if (const std::u16string problem = xslEngine.GetStartProblem(); !problem.empty() && exitCode == kExitOk) {
        WriteLine(err, u"Error: The batch run returned a general error:\n" + problem + u"\n");
        exitCode = kExitBatchFailed;
    }

    if (settings.GetNotifyFinish())
        qv::GetUiHooks().ShowMessage(u"The batch writing the following log document has finished:\n\n" +
                                         settings.GetLogPath(),
                                     u"Quorvin", qv::MessageKind::Information);
    return exitCode;
}
