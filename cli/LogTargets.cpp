#include "cli/LogTargets.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "cli/LBatchValidation.h"
#include "engine/batch/LBatchSettings.h"
#include "engine/batch/LXercesValidatorOutput.h"
#include "platform/AbsolutePath.h"
#include "platform/AtomicFile.h"
#include "platform/SystemError.h"
#include "platform/Utf.h"

namespace {

using Identity = std::pair<dev_t, ino_t>;

} // namespace

const LOutputTarget* FindBatchFile(const LBatchSettings& settings, const LBatchValidation& runner,
                                   const std::vector<LOutputTarget>& targets, std::u16string& reason) {
    std::map<Identity, const LOutputTarget*> byIdentity;
    std::map<std::string, const LOutputTarget*> byName;
    for (const LOutputTarget& target : targets) {
        // Also a file that is not there yet: a later unit would find it.
        if (runner.WouldRead(settings, qv::NativeToPath(target.folder + "/" + target.name))) {
            reason = u"it is a file the batch checks";
            return &target;
        }
        if (target.exists)
            byIdentity.emplace(target.identity, &target);
        byName.emplace(target.name, &target);
    }

    // The same file under another name (a link), and the outputs of conversions and signing.
    const LOutputTarget* found = nullptr;
    runner.VisitRunFiles(settings, [&](const std::u16string& path, bool output) {
        const std::string native = qv::PathToNative(path);
        const LOutputTarget* hit = nullptr;
        struct stat file {};
        if (!byIdentity.empty() && stat(native.c_str(), &file) == 0) {
            const auto it = byIdentity.find({file.st_dev, file.st_ino});
            if (it != byIdentity.end())
                hit = it->second;
        }
        const auto [folder, name] = SplitFolder(native);
        if (const auto it = byName.find(name); !hit && it != byName.end()) {
            std::string real;
            if (qv::RealPath(folder, real) && real == it->second->folder)
                hit = it->second;
        }
        if (!hit)
            return true;
        found = hit;
        reason = output ? u"it is a file the batch writes" : u"it is a file the batch checks";
        return false;
    });
    return found;
}

bool CheckLogTargets(const LBatchSettings& settings, const std::u16string& settingsPath,
                     const std::u16string& logPath, const LBatchValidation& runner,
                     LLogTargetProblem& problem) {
    auto fail = [&](const std::u16string& path, std::u16string reason) {
        problem = {path, std::move(reason)};
        return false;
    };
    std::vector<std::u16string> paths{logPath};
    if (settings.GetLogUseXInclude()) {
        std::int32_t counter = 0;
        for (const auto& unit : settings.GetUnits())
            if (unit)
                paths.push_back(LXercesValidatorOutput::SideFilePath(logPath, ++counter));
    }
    std::vector<LOutputTarget> targets(paths.size());
    std::u16string reason;
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (!InspectOutputTarget(paths[i], targets[i], reason))
            return fail(paths[i], reason);

    // The side files go to the log's folder: one look tells whether it takes new files.
    qv::AtomicFile probe;
    if (!probe.Open(targets.front().file))
        return fail(logPath, qv::SystemErrorText(probe.ErrorNumber()));
    probe.Discard();

    for (const LOutputTarget& target : targets)
        if (target.IsNamedBy(settingsPath))
            return fail(target.path, u"it is the batch settings file");
    if (const LOutputTarget* hit = FindBatchFile(settings, runner, targets, reason))
        return fail(hit->path, reason);
    return true;
}
