// A file that a run replaces whole (a batch log and its side files, a transformation's output),
// looked at before the run: it must name a regular file or nothing, in a folder that exists, and
// must not be a file the run depends on (also under another name, through a link). Replacing
// the settings, a stylesheet or an input would destroy them; replacing a FIFO or a device would
// hang the run or turn it into a file.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include <sys/types.h>

struct LOutputTarget {
    std::u16string path; // as messages name it
    std::string file;    // the file replaced: a link's target
    std::string folder;  // real path of its folder
    std::string name;
    bool exists = false;
    std::pair<dev_t, ino_t> identity{};
};

// A native path's folder ("." when it names none) and last step.
std::pair<std::string, std::string> SplitFolder(const std::string& path);

// False with the reason when path cannot be replaced whole ("not a regular file: a FIFO", a
// folder's name, a folder that does not exist).
bool InspectOutputTarget(const std::u16string& path, LOutputTarget& target, std::u16string& reason);

// How a refused output is told: "Unable to write <what> to <path>" and "Reason: <reason>".
std::u16string OutputRefusalText(std::u16string_view what, const std::u16string& path,
                                 const std::u16string& reason);
