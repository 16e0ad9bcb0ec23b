/*
 * Decides whether an output target must not be written, and why, by checking it in order against
 * the settings file, the log files, any file a unit's walk would read even if it is not there yet,
 * and the files the walks find now. Those walk files are matched by device and inode or by real
 * folder and name. They are listed once, under the mutex, on the first call to Reason.
 */
#include "cli/LBatchOutputJudge.h"

#include <sys/stat.h>

#include "cli/LBatchValidation.h"
#include "engine/util/OutputTarget.h"
#include "platform/AbsolutePath.h"
#include "platform/Utf.h"

void LBatchOutputJudge::List() const {
    m_logFiles = m_runner.LogFiles(m_settings);
    m_runner.VisitRunFiles(m_settings, [&](const std::u16string& path, bool output) {
        const std::string native = qv::PathToNative(path);
        struct stat st {};
        if (stat(native.c_str(), &st) == 0)
            m_byIdentity[{st.st_dev, st.st_ino}] |= output;
        const auto [folder, name] = SplitFolder(native);
        std::string real;
        // Keying on the resolved folder lets a target named through a linked folder still match.
        if (qv::RealPath(folder, real))
            m_byName[{real, name}] |= output;
        return true;
    });
    m_listed = true;
}

std::u16string LBatchOutputJudge::Reason(const LOutputTarget& target) const {
    if (!m_runner.m_settingsPath.empty() && target.IsNamedBy(m_runner.m_settingsPath))
        return u"it is the batch settings file";
    std::lock_guard lock(m_mutex);
    // List runs while the lock is held, so threads that ask at the same time share one walk.
    if (!m_listed)
        List();
    for (const std::u16string& file : m_logFiles)
        if (target.IsNamedBy(file))
            return u"it is the batch log";
    // Also a file that is not there yet: a unit would find it.
    if (m_runner.WouldRead(m_settings, qv::NativeToPath(target.folder + "/" + target.name)))
        return u"it is a file the batch checks";
    auto reason = [](bool output) {
        return output ? u"it is a file the batch writes" : u"it is a file the batch checks";
    };
    if (target.exists)
        if (const auto it = m_byIdentity.find(target.identity); it != m_byIdentity.end())
            return reason(it->second);
    if (const auto it = m_byName.find({target.folder, target.name}); it != m_byName.end())
        return reason(it->second);
    return {};
}
