// Walks the regular files of a folder (and, when recursive, of its subfolders, depth first).
// Entries are visited sorted by name so that logs are reproducible; dot files are included;
// symbolic links to folders are not followed, so a link loop cannot trap the walk.
#pragma once

#include <string>
#include <string_view>

#include "engine/util/LFileWalkerBase.h"

class LFileWalkerFolder : public LFileWalkerBase {
public:
    void SetFolder(std::u16string_view folder) { m_folder = folder; }
    void SetRecursive(bool recursive) { m_recursive = recursive; }
    const std::u16string& GetFolder() const { return m_folder; }
    bool IsRecursive() const { return m_recursive; }

    // True when the folder exists and was walked (also when the walk was stopped).
    bool Walk() override;

private:
    void WalkFolder(const std::string& folder);

    std::u16string m_folder;
    bool m_recursive = false;
};
