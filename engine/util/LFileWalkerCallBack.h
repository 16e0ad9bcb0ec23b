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
    // An entry with a wanted extension that the walk does not hand over: no regular file (a FIFO,
    // a socket, a device, a folder it does not enter, a link to one of these) or a link that
    // leads nowhere. reason says which ("not a regular file: a FIFO", the system's text).
    virtual void OnPassedOver(const std::u16string& path, const std::u16string& reason) {}
};
