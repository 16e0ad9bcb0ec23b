/*
 * Turns the batch dialog's settings into a launch plan, runs the console tool on a saved settings
 * file and words the outcome. PlanBatchLaunch changes the settings it is given: it makes the log
 * path absolute and clears the finish notice. It also picks the settings file's path, so the
 * settings are to be saved at plan.settingsPath after it runs. RunBatchTool blocks while the tool
 * runs, BatchRunMessage turns its result into text, and RemoveBatchLaunchFiles clears a temporary
 * settings file together with its launch folder.
 */
#include "app/core/BatchLaunch.h"

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/core/QuickBatchModel.h"
#include "engine/batch/BatchPaths.h"
#include "engine/batch/LBatchSettings.h"
#include "engine/util/PathUtils.h"
#include "platform/AbsolutePath.h"
#include "platform/ProcessRunner.h"
#include "platform/Utf.h"

namespace {

// Output lines longer than this many UTF-16 characters are cut and marked with "...".
constexpr std::size_t kMaxLineLength = 300;

} // namespace

// Only relative paths are touched, and only when there is a first unit; that unit's folder
// selection, when present and non-empty, is the base. With no folder, a path made only of
// separators would strip to nothing, so it is returned as given.
std::u16string MakeBatchPathAbsolute(const LBatchSettings& settings, std::u16string_view path) {
    if (!IsBatchRelativePath(path) || settings.GetUnits().empty())
        return std::u16string(path);
    const LBatchFolderSettings* folder = settings.GetUnits().front()->GetFolderSettings();
    if (folder && !folder->m_folder.empty())
        return ResolveBesideFolder(path, folder->m_folder);
    // Nothing to place it beside: the leading separators still go, so that "\log.xml" (written
    // for another system) is the relative "log.xml", not a file named with a backslash.
    const std::u16string relative = WithoutLeadingSeparators(path);
    return relative.empty() ? std::u16string(path) : relative;
}

// Absolute log paths pass through unchanged; otherwise qv::AbsolutePath finishes what
// ResolveBatchLogPath builds from the folder SplitPath takes from settingsPath.
std::u16string BatchToolLogPath(std::u16string_view logPath, std::u16string_view settingsPath) {
    if (!IsBatchRelativePath(logPath))
        return std::u16string(logPath);
    // As the tool resolves it: from the settings file's folder.
    std::u16string folder;
    SplitPath(settingsPath, folder);
    return qv::AbsolutePath(ResolveBatchLogPath(logPath, folder));
}

LBatchLaunchPlan PlanBatchLaunch(LBatchSettings& settings, const LBatchLaunchRequest& request,
                                 std::u16string_view tempFolder) {
    LBatchLaunchPlan plan;
    // needsAltova becomes true if any validation unit names AltovaXML; units of other kinds fail
    // the dynamic_cast and are skipped.
    for (const auto& unit : settings.GetUnits())
        if (const auto* validation = dynamic_cast<const LValidationBatchUnit*>(unit.get()))
            plan.needsAltova = plan.needsAltova || validation->GetValidatorKind() == kValidatorAltovaXML;
    // The log path is made absolute in the settings first, so plan.logPath below only has to
    // resolve what this step left relative, against the settings file's folder.
    settings.SetLogPath(MakeBatchPathAbsolute(settings, settings.GetLogPath()));
    // The saved settings must not ask the tool to notify; the flag moves into plan.wait, so the
    // desktop program waits and tells of the end itself.
    if (settings.GetNotifyFinish()) {
        settings.SetNotifyFinish(false);
        plan.wait = true;
    }
    // keepSettings with an empty path falls back to the temporary file, matching
    // BatchSettingsFolder's choice of a fresh folder in that case.
    if (request.keepSettings && !request.settingsPath.empty())
        plan.settingsPath = MakeBatchPathAbsolute(settings, request.settingsPath);
    else {
        // Only this branch marks the file temporary, so RemoveBatchLaunchFiles never deletes a
        // kept settings file.
        plan.settingsPath = CombinePath(tempFolder, kBatchSettingsTempName);
        plan.temporarySettings = true;
    }
    plan.logPath = BatchToolLogPath(settings.GetLogPath(), plan.settingsPath);
    plan.openLog = request.openLog;
    return plan;
}

std::u16string MakeBatchLaunchFolder(std::u16string_view tempFolder) {
    // mkdtemp replaces the XXXXXX in place and creates the folder with owner-only access; on
    // failure the shared tempFolder is used. The returned path ends with a separator.
    std::string pattern = qv::PathToNative(CombinePath(tempFolder, u"batch-XXXXXX"));
    if (!mkdtemp(pattern.data()))
        return std::u16string(tempFolder);
    return qv::NativeToPath(pattern + "/");
}

std::u16string BatchSettingsFolder(const LBatchLaunchRequest& request, std::u16string_view tempFolder) {
    if (request.keepSettings && !request.settingsPath.empty())
        return std::u16string(tempFolder);
    return MakeBatchLaunchFolder(tempFolder);
}

void RemoveBatchLaunchFiles(const LBatchLaunchPlan& plan) {
    if (!plan.temporarySettings)
        return;
    // Removal errors go into error rather than being thrown, so a file that is already gone does
    // not stop the cleanup.
    const std::filesystem::path file = qv::PathToNative(plan.settingsPath);
    std::error_code error;
    std::filesystem::remove(file, error);
    // Only an emptied launch folder goes; the shared temporary folder is never empty of others'.
    if (file.parent_path().filename().string().rfind("batch-", 0) == 0)
        std::filesystem::remove(file.parent_path(), error);
}

std::u16string BatchToolPath() {
    std::error_code error;
    // The tool is looked for beside the running executable through /proc/self/exe; if that link
    // can't be read, the bare tool name is returned instead.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return u"quorvin";
    return qv::NativeToPath((self.parent_path() / "quorvin").string());
}

std::u16string LastOutputLines(std::string_view output, std::size_t maxLines) {
    // Trailing line breaks are dropped first, so a final newline doesn't count as an empty last
    // line. For example, "a\nb\nc\n" with maxLines 2 is trimmed to "a\nb\nc"; scanning back finds
    // the breaks at 3 and 1, and the second sets start to 2, giving "b\nc". With fewer breaks than
    // maxLines, start stays 0 and every line is kept.
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.remove_suffix(1);
    // Back from the end until maxLines line breaks were passed.
    std::size_t start = 0;
    std::size_t lines = 0;
    for (std::size_t at = output.size(); at > 0;) {
        const std::size_t newline = output.rfind('\n', at - 1);
        if (newline == std::string_view::npos)
            break;
        if (++lines == maxLines) {
            start = newline + 1;
            break;
        }
        at = newline;
    }
    std::u16string text;
    std::string_view rest = output.substr(start);
    // Each line loses a trailing \r from CRLF output, is cut to kMaxLineLength and is joined with
    // '\n'. The last line has no break, so end is rest.size() and the min keeps remove_prefix
    // within the string.
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        std::u16string line = qv::U16(rest.substr(0, end));
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
        if (line.size() > kMaxLineLength)
            line = line.substr(0, kMaxLineLength) + u"...";
        if (!text.empty())
            text += u'\n';
        text += line;
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return text;
}

LBatchToolRun RunBatchTool(const std::u16string& toolPath, const std::u16string& settingsPath,
                           const std::atomic<bool>* stop) {
    LBatchToolRun run;
    qv::RunProcessOptions options;
    // The call blocks until the tool ends or stop ends it. The runner does not report a failed
    // start, because BatchRunMessage words that from run.started.
    options.wait = true;
    options.reportStartFailure = false;
    options.cancel = stop;
    std::unique_ptr<char[]> output;
    std::size_t size = 0;
    qv::ProcessStatus status;
    qv::RunProcess({toolPath, settingsPath}, output, options, &size, &status);
    run.started = status.started;
    run.ended = status.ended;
    run.exitCode = status.exitCode;
    // When no output buffer came back, lastLines stays empty.
    if (output)
        run.lastLines = LastOutputLines(std::string_view(output.get(), size));
    return run;
}

std::u16string BatchRunMessage(const LBatchToolRun& run, const std::u16string& logPath, bool waited) {
    // The checks go in order: a failed start, then a run that did not end on its own (nothing to
    // say), then a non-zero exit with its last output; only a clean exit that was waited for
    // reports its finish.
    if (!run.started)
        return std::u16string(kBatchStartFailedMessage);
    if (!run.ended)
        return {};
    if (run.exitCode != 0) {
        std::u16string text = u"The batch run writing the log file " + logPath +
                              u" has failed with exit code " + qv::U16(std::to_string(run.exitCode)) + u".";
        if (!run.lastLines.empty())
            text += u"\n\nLast output:\n" + run.lastLines;
        return text;
    }
    if (waited)
        return u"The batch run writing the log file " + logPath + u" has finished.";
    return {};
}
