/*
 * Decides which paths named in batch settings count as relative, and resolves a log path against
 * the settings file's folder.
 */
#include "engine/batch/BatchPaths.h"

#include <algorithm>

#include "engine/util/PathUtils.h"

bool IsBatchRelativePath(std::u16string_view path) {
    return !path.empty() && (path[0] == u'\\' || IsRelativePath(path));
}

std::u16string WithoutLeadingSeparators(std::u16string_view path) {
    // find_first_not_of gives npos for a path made only of separators. min caps it at the size, so
    // "\\\\" becomes empty.
    path.remove_prefix(std::min(path.find_first_not_of(u"\\/"), path.size()));
    return std::u16string(path);
}

std::u16string ResolveBatchLogPath(std::u16string_view logPath, std::u16string_view settingsFolder) {
    if (!IsBatchRelativePath(logPath))
        return std::u16string(logPath);
    const std::u16string relative = WithoutLeadingSeparators(logPath);
    std::u16string resolved = ResolveRelativePath(settingsFolder, relative);
    // When resolving yields nothing, the stripped path is returned as is: "\log.xml" then gives
    // "log.xml".
    return resolved.empty() ? relative : resolved;
}
