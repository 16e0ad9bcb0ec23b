// A walk over files that hands each file with a wanted extension to a callback.
#pragma once

#include <string>
#include <vector>

#include "engine/util/LFileWalkerCallBack.h"

class LFileWalkerBase {
public:
    virtual ~LFileWalkerBase() = default;
    virtual bool Walk() = 0;

    void SetCallBack(LFileWalkerCallBack* callBack) { m_callBack = callBack; }
    // Extensions without the dot, in lower case; empty lets every file with an extension pass.
    void SetExtensions(const std::vector<std::u16string>& extensions) { m_extensions = extensions; }
    // Ends the walk after the entry in hand; cleared when a walk starts.
    void SetStop(bool stop = true) { m_stop = stop; }
    bool IsStopped() const { return m_stop; }

    // Whether the walk hands a file at path to the callback: the text after the last dot of the
    // whole path (a dotted folder name counts when the file name has none), lower-cased, is in
    // extensions, or extensions is empty and the path has such a dot.
    static bool PassesExtensions(const std::u16string& path, const std::vector<std::u16string>& extensions);

protected:
    // Hands the file to the callback when its extension passes.
    void ProcessFile(const std::u16string& path);
    // Tells the callback of an entry that is not handed over, when its extension passes.
    void PassOver(const std::u16string& path, const std::u16string& reason);

    std::vector<std::u16string> m_extensions;
    std::vector<std::u16string> m_excludes; // kept for the settings that fill it; not consulted
    bool m_stop = false;
    LFileWalkerCallBack* m_callBack = nullptr;
};
