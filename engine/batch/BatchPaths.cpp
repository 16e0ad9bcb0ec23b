#include "engine/batch/BatchPaths.h"

#include <algorithm>

#include "engine/util/PathUtils.h"

bool IsBatchRelativePath(std::u16string_view path) {
    return !path.empty() && (path[0] == u'\\' || IsRelativePath(path));
}

std::u16string ResolveBatchLogPath(std::u16string_view logPath, std::u16string_view settingsFolder) {
    if (!IsBatchRelativePath(logPath))
        return std::u16string(logPath);
    std::u16string relative(logPath);
    relative.erase(0, std::min(relative.find_first_not_of(u"\\/"), relative.size()));
    std::u16string resolved = ResolveRelativePath(settingsFolder, relative);
    return resolved.empty() ? relative : resolved;
}
