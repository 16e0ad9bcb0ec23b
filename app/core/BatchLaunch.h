// Starting a batch from the desktop program: the settings the batch dialog built are saved as a
// file and the console tool `quorvin` (beside the desktop program) runs it. These are the
// decisions and the run without a window; LAppBatch (app/ui) shows the dialog and the messages
// and runs RunBatchTool off the GUI thread.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "grid/core/CommandIds.h"

class LBatchSettings;

inline constexpr std::u16string_view kBatchSettingsTempName = u"quorvin_tmp_settings.xml";
inline constexpr std::u16string_view kAltovaNotAvailableMessage = u"AltovaXML is not available!";
// How long the log's folder is watched for the log after a start that is not waited for.
inline constexpr int kBatchLogWaitMs = 30000;

// What the dialog says beyond its settings.
struct LBatchLaunchRequest {
    bool keepSettings = false;
    std::u16string settingsPath; // with keepSettings
    bool openLog = false;
    bool showMessage = false;
};

struct LBatchLaunchPlan {
    std::u16string settingsPath;    // where the settings are saved and what the tool reads
    std::u16string logPath;         // where the tool writes the log (absolute)
    bool wait = false;              // the run is waited for and its end told ("Show message box")
    bool openLog = false;           // the log opens once it is there
    bool needsAltova = false;       // a validation unit names AltovaXML, which is not on this platform
    bool temporarySettings = false; // the settings file is the launch's own, removed after the run
};

// A fresh private folder under tempFolder for one launch's settings file, so that two runs started
// at once never read each other's settings. tempFolder itself when none can be made.
std::u16string MakeBatchLaunchFolder(std::u16string_view tempFolder);
// Where PlanBatchLaunch may put the settings: tempFolder when the request's kept path is used,
// else a fresh launch folder (also for "keep" with an empty path).
std::u16string BatchSettingsFolder(const LBatchLaunchRequest& request, std::u16string_view tempFolder);
// Removes a temporary settings file and its launch folder once the tool has ended.
void RemoveBatchLaunchFiles(const LBatchLaunchPlan& plan);

// A relative path of the settings (log, kept settings file) made absolute as the batch sees it:
// beside the first unit's folder when it has a folder selection; without one only its leading
// separators go (it stays relative); unchanged when the settings hold no unit.
std::u16string MakeBatchPathAbsolute(const LBatchSettings& settings, std::u16string_view path);
// Where the console tool writes a log of that path when it reads the settings file at
// settingsPath (ResolveBatchLogPath): a relative log, or one with a leading backslash, is taken
// from the settings file's folder.
std::u16string BatchToolLogPath(std::u16string_view logPath, std::u16string_view settingsPath);

// Prepares the settings for the launch: the log path made absolute, notify_finish taken over by
// the desktop program (the tool has no window to tell it in). The settings file is the kept one
// or tempFolder + "quorvin_tmp_settings.xml".
LBatchLaunchPlan PlanBatchLaunch(LBatchSettings& settings, const LBatchLaunchRequest& request,
                                 std::u16string_view tempFolder);

// The console tool beside the running program (its executable's folder).
std::u16string BatchToolPath();

struct LBatchToolRun {
    bool started = false;
    bool ended = false; // ended on its own (not stopped)
    int exitCode = -1;
    std::u16string lastLines; // the last lines the tool wrote (standard output and error)
};
// Runs the tool on the settings file from an argument vector (no shell), drains its output and
// reaps it. stop, when set while it runs, ends the tool with its process group.
LBatchToolRun RunBatchTool(const std::u16string& toolPath, const std::u16string& settingsPath,
                           const std::atomic<bool>* stop = nullptr);
// The last lines (at most maxLines, each cut to 300 characters) of a tool's output.
std::u16string LastOutputLines(std::string_view output, std::size_t maxLines = 10);

inline constexpr std::u16string_view kBatchStartFailedMessage =
    u"Unspecified error on running the batch!\nPlease check if you can run the quorvin tool from the "
    u"command-line.";
// What to tell after a run: the start failure, a non-zero exit with its code and last lines, or,
// for a waited run, "has finished". Empty when nothing is to be told.
std::u16string BatchRunMessage(const LBatchToolRun& run, const std::u16string& logPath, bool waited);
