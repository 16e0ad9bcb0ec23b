// Walks the regular files of a folder (and, when recursive, of its subfolders, depth first).
// Entries are visited sorted by name so that logs are reproducible; dot files are included;
// symbolic links to folders are not followed, so a link loop cannot trap the walk. What it does
// not hand over although its name passes (a FIFO, a socket, a device, a folder it does not enter,
// a link that leads nowhere) goes to the callback's OnPassedOver with the reason.
#pragma once

#include <string>
#include <string_view>

#include "engine/util/LFileWalkerBase.h"

class LFileWalkerFolder : public LFileWalkerBase {
public:
    void SetFolder(std::u16string_view folder) { m_folder = folder; }
    void SetRecursive(bool recursive) { m_recursive = recursive; }
    const std::u16string& GetFolder() const { return m_folder; }

    // True when the folder exists and was walked (also when the walk was stopped). False when
    // it is missing (GetError empty) or cannot be listed (GetError says why). Subfolders that
    // cannot be listed go to the callback's OnUnreadableFolder.
    bool Walk() override;
    const std::u16string& GetError() const { return m_error; }

private:
    // False with errno when the folder cannot be listed.
    bool WalkFolder(const std::string& folder);

    std::u16string m_folder;
    std::u16string m_error;
    bool m_recursive = false;
};
