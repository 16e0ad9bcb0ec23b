// qv-batch-launch [--test] [--keep PATH] [--wait] IN: launches the batch settings file IN the way
// the desktop program's batch dialog does after loading it: the unit it shows rebuilt, the other
// units kept as read, the log path made absolute beside the first unit's folder, the settings
// saved to PATH (--keep, relative ones beside the folder too) or to the temporary folder, and
// `quorvin` beside this program run on them. --test runs it as a test, --wait as "Show message
// box after finishing". Prints "settings: ", "log: " and "exit: " lines, then what the desktop
// program would tell. Exit 0 when the tool ended with 0, 1 when it did not (or IN could not be
// read or the settings not written), 2 on bad usage.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/core/BatchLaunch.h"
#include "app/core/QuickBatchModel.h"
#include "engine/batch/LBatchSettings.h"
#include "engine/dsig/LDSIGSignTask.h"
#include "engine/tasks/LTaskElementFactory.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/Folders.h"
#include "platform/Locale.h"
#include "platform/Utf.h"
#include "json/convert/JSONTaskElements.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: qv-batch-launch [--test] [--keep PATH] [--wait] IN\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    qv::UseUtf8Locale();
    bool test = false, wait = false;
    std::u16string keep, input;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--test") == 0)
            test = true;
        else if (std::strcmp(argv[i], "--wait") == 0)
            wait = true;
        else if (std::strcmp(argv[i], "--keep") == 0 && i + 1 < argc)
            keep = qv::NativeToPath(argv[++i]);
        else if (argv[i][0] == '-' || !input.empty())
            return Usage();
        else
            input = qv::NativeToPath(argv[i]);
    }
    if (input.empty())
        return Usage();
    LXercesPlatform::Scope xerces;
    if (!xerces.ok()) {
        std::fprintf(stderr, "qv-batch-launch: %s\n", qv::U8(xerces.error()).c_str());
        return 2;
    }
    RegisterEngineTaskElements();
    RegisterDSIGTaskElements();
    RegisterJSONTaskElements();

    LQuickBatchModel model;
    if (!model.LoadSettingsFile(input)) {
        std::fprintf(stderr, "Error: Unable to parse the settings xml file!\n");
        return 1;
    }
    LQuickBatchControls& controls = model.Controls();
    controls.keepSettings = !keep.empty();
    controls.settingsPath = keep;
    controls.showMessage = wait;
    if (!model.BuildBatchSettings()) {
        std::fprintf(stderr, "%s\n", qv::U8(kErrorLimitRangeMessage).c_str());
        return 1;
    }
    LBatchSettings& settings = model.GetSettings();
    if (test)
        settings.SetRunAsTest(true);
    model.MoveUnitsIntoSettings();
    LBatchLaunchRequest request;
    request.keepSettings = controls.keepSettings;
    request.settingsPath = controls.settingsPath;
    request.showMessage = wait;
    const LBatchLaunchPlan plan =
        PlanBatchLaunch(settings, request, BatchSettingsFolder(request, qv::TempFolder()));
    if (plan.needsAltova)
        std::printf("%s\n", qv::U8(kAltovaNotAvailableMessage).c_str());
    std::u16string error;
    if (!settings.SaveToFile(plan.settingsPath, error)) {
        std::fprintf(stderr, "%s\n", qv::U8(error).c_str());
        return 1;
    }
    std::printf("settings: %s\nlog: %s\n", qv::U8(plan.settingsPath).c_str(), qv::U8(plan.logPath).c_str());
    const LBatchToolRun run = RunBatchTool(BatchToolPath(), plan.settingsPath);
    RemoveBatchLaunchFiles(plan);
    std::printf("exit: %d\n", run.started ? run.exitCode : -1);
    const std::u16string message = BatchRunMessage(run, plan.logPath, plan.wait);
    if (!message.empty())
        std::printf("%s\n", qv::U8(message).c_str());
    return run.started && run.ended && run.exitCode == 0 ? 0 : 1;
}
