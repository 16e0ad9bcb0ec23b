// Receives the files of a folder walk, one call per file.
#pragma once

#include <string>

class LFileWalkerCallBack {
public:
    virtual ~LFileWalkerCallBack() = default;
    // The result does not steer the walk; the walker's stop flag does.
    virtual bool OnFile(const std::u16string& path) = 0;
    // A folder below the walked one that cannot be listed; its files are not visited. reason is
    // the system's text.
    virtual void OnUnreadableFolder(const std::u16string& folder, const std::u16string& reason) {}
};
