#include "cli/LogTargets.h"

#include <cerrno>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "cli/LBatchValidation.h"
#include "engine/batch/LBatchSettings.h"
#include "engine/batch/LXercesValidatorOutput.h"
#include "platform/AbsolutePath.h"
#include "platform/AtomicFile.h"
#include "platform/FileKind.h"
#include "platform/SystemError.h"
#include "platform/Utf.h"

namespace {

using Identity = std::pair<dev_t, ino_t>;

// One file the batch writes its log to.
struct Target {
    std::u16string path; // as the messages name it
    std::string file;    // the file replaced: a link's target
    std::string folder;  // real path of its folder
    std::string name;
    bool exists = false;
    Identity identity{};
};

std::pair<std::string, std::string> SplitFolder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool Inspect(const std::u16string& path, Target& target, std::u16string& reason) {
    target.path = path;
    target.file = qv::ReplacedFile(qv::PathToNative(path));
    struct stat st {};
    if (stat(target.file.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            reason = u"not a regular file: " + qv::FileKindText(st.st_mode);
            return false;
        }
        target.exists = true;
        target.identity = {st.st_dev, st.st_ino};
    }
    std::string folder;
    std::tie(folder, target.name) = SplitFolder(target.file);
    if (target.name.empty()) {
        reason = qv::SystemErrorText(EISDIR);
        return false;
    }
    if (!qv::RealPath(folder, target.folder)) {
        reason = qv::SystemErrorText(errno);
        return false;
    }
    return true;
}

} // namespace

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
    std::vector<Target> targets(paths.size());
    std::u16string reason;
    for (std::size_t i = 0; i < paths.size(); ++i)
        if (!Inspect(paths[i], targets[i], reason))
            return fail(paths[i], reason);

    // The side files go to the log's folder: one look tells whether it takes new files.
    qv::AtomicFile probe;
    if (!probe.Open(targets.front().file))
        return fail(logPath, qv::SystemErrorText(probe.ErrorNumber()));
    probe.Discard();

    struct stat st {};
    const bool settingsKnown = stat(qv::PathToNative(settingsPath).c_str(), &st) == 0;
    std::map<Identity, const Target*> byIdentity;
    std::map<std::string, const Target*> byName;
    for (const Target& target : targets) {
        if (target.exists && settingsKnown && target.identity == Identity{st.st_dev, st.st_ino})
            return fail(target.path, u"it is the batch settings file");
        // Also a log that is not there yet: a later unit would find it.
        if (runner.WouldRead(settings, qv::NativeToPath(target.folder + "/" + target.name)))
            return fail(target.path, u"it is a file the batch checks");
        if (target.exists)
            byIdentity.emplace(target.identity, &target);
        byName.emplace(target.name, &target);
    }

    // The same file under another name (a link), and the outputs of conversions and signing.
    bool found = false;
    runner.VisitRunFiles(settings, [&](const std::u16string& path, bool output) {
        const std::string native = qv::PathToNative(path);
        const Target* hit = nullptr;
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
        found = true;
        fail(hit->path, output ? u"it is a file the batch writes" : u"it is a file the batch checks");
        return false;
    });
    return !found;
}
